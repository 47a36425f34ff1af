// A projector's stacking record and lens-shift envelope, gathered from its parameters and model
// record for the stacking and shift geometry. The generator's envelope copy is kept up to date by
// its members (projector_generator.h). Caller's thread.
#pragma once

#include <memory>

#include "cinema/cinema.h"
#include "projector/model_record.h"
#include "optics/projector_stacking.h"
#include "optics/stack_geometry.h"

namespace cinema {

// The stacking of the projector; defaults for a null object. `modelRecord` may be null; a custom projector
// ignores it.
vellum_core::StackInfo ResolveStacking(const BaseObject* object, const ModelRecord* modelRecord);

// The envelope the lens shift must stay in: the octagon of a custom projector's largest shifts, or
// the catalogue image circle of a valid record (no points, meaning no constraint, without one).
vellum_core::ShiftEnvelope BuildShiftEnvelope(const BaseObject* object, const ModelRecord* modelRecord);
// The same envelope, shared: a catalogue image circle's envelope is made once per circle and aspect
// on this thread and handed out again while they stay the same (the derived pass asks several times).
std::shared_ptr<const vellum_core::ShiftEnvelope> SharedShiftEnvelope(const BaseObject* object,
                                                                      const ModelRecord* modelRecord);

// The custom octagon from the projector's resolution and largest shifts (5001, 5002, 5206-5209).
vellum_core::ShiftEnvelope CustomShiftEnvelope(const BaseContainer& data);

}  // namespace cinema
