// The projector's plain-sentence explanations: stacking (7010), frame (7031), photometry (7011),
// weight and power (7012) and the slot table of stacked machines (7020 to 7027). Runs at the end of
// the derived-values pass and at initialisation, on the caller's thread; writes only those texts.
#pragma once

#include <array>
#include <string>

#include "cinema/cinema.h"
#include "optics/projector_stacking.h"
#include "optics/stack_geometry.h"
#include "projector/model_record.h"

namespace cinema {

// The slot-table lines of a stack: one line per machine with its shift in percent of the half image
// (and the correction when the lens runs out), at most 8 lines, the eighth naming how many machines
// are left out; one line for a single machine. Empty lines pad to 8.
std::array<std::string, 8> SlotTableLines(const vellum_core::StackInfo& stack, Float widthCm, Float shiftX, Float shiftY,
                                         const vellum_core::ShiftEnvelope& envelope, Bool feasible, Int32 pixelsH,
                                         Int32 pixelsV);

// The frame sentence (7031) of a frame choice; `essentials` is the essentials record (may be null or
// not valid).
std::string FrameLine(const BaseContainer& data, const ModelRecord* essentials);

// Fills 7010, 7011, 7012, 7031 and 7020 to 7027. Nothing without an object or its data container.
void BuildStackingExplanation(BaseObject* object);
// The same with the projector's valid model record already at hand (the derived-values pass): it
// stands for both the essentials and the stacking record. Null: both are looked up.
void BuildStackingExplanationWith(BaseObject* object, const ModelRecord* validRecord);

}  // namespace cinema
