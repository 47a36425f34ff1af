// Keeps a projector's stored parameters consistent: shift limits of older versions converted, a
// custom projector's range, lens and shift kept sane, a catalogue projector's throw ratio and shift
// kept inside its lens's limits. Writes the projector's container directly; caller's thread.
#pragma once

#include "cinema/cinema.h"
#include "projector/model_record.h"

namespace cinema {

// Converts shift limits stored in the old form (marked by 5214 or 5215) and removes the marks;
// nothing for a null object or without a mark.
void MigrateLegacyShift(BaseObject* object);

// Migrates, then sanitises the projector's parameters. `modelRecord` is its model record or null (then
// filled from the catalogue); a catalogue projector without a valid record and relation is left as it is.
void SanitizeProjectorParams(BaseObject* object, const ModelRecord* modelRecord);

}  // namespace cinema
