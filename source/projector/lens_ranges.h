// The throw-ratio range a projector's lens choice allows and the candidate lenses of a catalogue
// projector at an image width, read from the projector's parameters, its model record and the
// shared catalogue. Caller's thread; nothing is cached.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "optics/lens_candidates.h"
#include "projector/model_record.h"

namespace cinema {

// The range to use: over every candidate for an automatic lens, the record's lens (with its
// formulas when 2012 is on) for a locked one, else the custom range (5004, 5005). `modelRecord` may be null
// (the record is then filled from the catalogue); it is never changed. Both outputs are always
// written; (1, 1) and false for a null object or when no range applies.
Bool ThrowRatioRangeAtWidth(const BaseObject* object, const ModelRecord* modelRecord, Float widthCm, Float& outMin, Float& outMax);

// Replaces `out` with the projector's candidate lenses and their ranges at the width (or, in
// distance mode, at the throw distance 2003). False, with `out` empty, for a null object, a
// projector id below 1 or without a catalogue; true otherwise, even with an empty list.
Bool CollectLensCandidates(const BaseObject* object, Float widthCm, Int32 resolutionH, Int32 resolutionV,
                           std::vector<vellum_core::LensThrowRange>& out);

}  // namespace cinema
