// Keeping a stacked or single projector inside its lens-shift envelope during the derived-values
// pass: the column gap narrowed to what the lens shift can make up (7013, held flag 60026), the lens
// shift pulled back into the envelope (2009, 2010) and the stack's shift feasibility (60019).
// Caller's thread; the geometry is the optics library's.
#pragma once

#include "cinema/cinema.h"
#include "optics/projector_stacking.h"
#include "projector/model_record.h"

namespace cinema {

// Narrows the column gap when the lens shift cannot make up the distance between the columns and
// keeps 60026 in step. True when it changed 7013 (the caller resolves the stack again). `modelData` is
// the valid record or null. False for a null object.
Bool AdjustStackGap(BaseObject* object, const ModelRecord* modelData, const vellum_core::StackInfo& stack, Float widthCm);

// Moves the lens shift back along a straight line from a feasible shift until every machine's image
// fits, rounded to the shift steps when the rounded shift still fits. A single custom projector is
// never pulled in. Nothing for a null object or when no shift fits.
void PullShiftIntoEnvelope(BaseObject* object, const ModelRecord* modelData, const vellum_core::StackInfo& stack, Float widthCm);

// Writes 60019: whether some common lens shift lets every machine's image fit (true when there is
// nothing to check).
void UpdateShiftFeasibility(BaseObject* object, const ModelRecord* modelData, const vellum_core::StackInfo& stack, Float widthCm);

}  // namespace cinema
