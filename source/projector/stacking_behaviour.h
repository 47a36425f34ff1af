// What the projector object does with its stack of identical machines: it keeps the machines that
// stand already in place when rows or columns change (the stack reference point 60025), refuses a
// stack the lens shift cannot serve, resets the body box a custom frame is sized to (9044) and
// lists the stacked units for drawing and building. Geometry from optics/stack_geometry.h.
// Caller's thread (message reactions and passes on the main thread; the scene build and drawing
// may call StackUnitOffsets elsewhere).
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "optics/projector_stacking.h"
#include "projector/model_record.h"

namespace cinema {

// One stacked machine as the projector draws and builds it, in the slot order of StackingLayout.
struct StackUnit {
  Int32 row = 0;     // 0-based
  Int32 column = 0;  // 0-based
  Vector offset;     // cm from the stack centre, z = 0
  Float shiftX = 0;  // lens shift this machine uses (image widths)
  Float shiftY = 0;
  Float residualX = 0;  // needed minus used shift (image widths)
  Float residualY = 0;
};

// The stack reference point in local axes (cm): (0, (rows - 1) / 2 x row pitch, 0) for a stacked
// grid, else zero.
Vector StackReferencePoint(const vellum_core::StackInfo& stack);
// The reference stored in 60025 or, without one, the one derived from the anchor row 7002 with the
// given column pitch (zero without 7002 or with fewer than two machines). A non-finite 60025 reads
// as absent. False in `stored` when 60025 was not used.
Vector PreviousStackReference(const BaseContainer& data, const vellum_core::StackInfo& stack, Float columnPitch,
                              Bool* stored = nullptr);

// True when the lens shift can serve every machine from where the projector would stand after
// re-anchoring, or when there is nothing to test (not stacked, no usable envelope, no object).
// `model` is the projector's valid record or null.
Bool IsStackReachable(const BaseObject* object, const ModelRecord* model);

// After an edit of 7001, 7007 or 7009: when stacking is on and the stack is not reachable, switches
// stacking off (7007) or lowers the edited count one at a time (first clamped to the 64 the grid is
// read with) until it is reachable or 1, marks the description changed and shows why through
// ShowMessageLater once the mouse button is up. Nothing otherwise. Main thread.
void RefuseStackChange(BaseObject* object, Int32 editedId, const ModelRecord* model);

// 9044 = (5102, 5103, 5104), each replaced by 80, 40 or 110 when not above 0 (or not finite).
// Nothing without the object's data.
void ResetCustomFrameBox(BaseObject* object);

// Replaces `units` with the stacked machines of `stack` at `width` (callers pass at least 0.001)
// around the base shift (2009, 2010); empty without an object or when the stack is not stacked.
void StackUnitOffsets(const BaseObject* object, const ModelRecord* model, const vellum_core::StackInfo& stack,
                      Float width, Bool skipEnvelopeTest, std::vector<StackUnit>& units);

}  // namespace cinema
