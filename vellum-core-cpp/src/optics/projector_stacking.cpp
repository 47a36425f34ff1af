// Stacking record of a projector: frame first (it may set the row pitch), then grid, row pitch and
// column pitch.
#include "optics/projector_stacking.h"

#include <algorithm>

namespace vellum_core {

// Settles a projector's stack from its parameters and an optional model record. Frame choice 1
// selects the custom frame outright, while 0 leaves it to the flag. ResolveStacking starts from
// the datasheet row pitch, lets a frame replace it, and only for an enabled stack falls back to a
// typed pitch or the body height. rowPitchSource carries the decision from step to step, so the
// order matters.
bool ChoosesCustomFrame(int32_t frameChoice, bool customFrameOn) {
  return frameChoice == 1 || (frameChoice == 0 && customFrameOn);
}

StackInfo ResolveStacking(const StackingParams& params, const StackingModel* model) {
  StackInfo stack;
  // A custom projector ignores any model passed in; from here on a non-null record means that
  // catalogue values apply.
  const StackingModel* record = params.custom ? nullptr : model;
  if (record != nullptr) {
    stack.modelStackLimit = record->stackMaxWNF;
    if (record->stackHeightWNF > 0) {
      stack.rowPitch = 100.0 * record->stackHeightWNF;
      stack.rowPitchSource = RowPitchDatasheet;
    }
  }

  bool catalogueFrame = false;
  if (ChoosesCustomFrame(params.frameChoice, params.customFrameOn)) {
    stack.hasFrame = true;
    stack.customFrame = true;
    stack.frameName = "Custom frame";
    // Either kind of frame clears the model's own limit; a catalogue frame supplies its two stack
    // limits instead.
    stack.modelStackLimit = 0;
    // A frame height below 1 sets no pitch, so a datasheet pitch found above stays in force.
    if (params.customFrameHeight >= 1) {
      stack.rowPitch = params.customFrameHeight;
      stack.rowPitchSource = RowPitchCustomFrame;
    }
  } else if (record != nullptr && record->hasCatalogueFrame && params.frameChoice >= 1001 &&
             record->frameAccessoryId == params.frameChoice - 1000) {
    // The choice is the accessory id plus 1000, so 1007 matches id 7. This flag is set only with a
    // non-null record, which the later reads through record rely on.
    catalogueFrame = true;
    stack.hasFrame = true;
    stack.frameName = record->frameName;
    stack.frameStackMaxTable = record->frameStackMaxTable;
    stack.frameStackMaxCeiling = record->frameStackMaxCeiling;
    stack.modelStackLimit = 0;
    if (record->frameStackHeight > 0) {
      stack.rowPitch = 100.0 * record->frameStackHeight;
      stack.rowPitchSource = RowPitchFrame;
    }
  }

  stack.enabled = params.enabled;
  // A disabled stack still reports its frame, limits and any pitch found so far; rows, columns,
  // widths and machine count keep their StackInfo defaults.
  if (!stack.enabled) return stack;
  stack.rows = std::clamp(params.rows, 1, kMaxStackRows);
  stack.columns = std::clamp(params.columns, 1, kMaxStackColumns);

  if (stack.rowPitchSource != RowPitchDatasheet && stack.rowPitchSource != RowPitchFrame &&
      stack.rowPitchSource != RowPitchCustomFrame) {
    const double typed = std::max(params.typedRowPitch, 0.0);
    // A typed pitch below 1 counts as not given, and the body height, at least 1, takes over.
    if (typed >= 1) {
      stack.rowPitch = typed;
      stack.rowPitchSource = RowPitchTyped;
    } else {
      const double height = record != nullptr ? record->bodyHeight : std::max(params.customBodyHeight, 0.0);
      stack.rowPitch = std::max(height, 1.0);
      stack.rowPitchSource = RowPitchBodyHeight;
    }
    // A catalogue frame's box only raises a typed or body-height pitch.
    if (catalogueFrame && record->hasFrameMesh && record->frameBoxHeight > 1) {
      // A typed pitch of 30 with a box height of 45 becomes 45, while the source still says typed.
      stack.rowPitch = std::max(stack.rowPitch, record->frameBoxHeight);
    }
  }

  double width = std::max(record != nullptr ? record->bodyWidth : std::max(params.customBodyWidth, 0.0), 1.0);
  if (stack.customFrame) {
    // A frame narrower than the body does not shrink the unit, so neighbouring bodies cannot
    // overlap.
    width = std::max(params.customFrameWidth, width);
  } else if (catalogueFrame && record->hasFrameMesh && record->frameBoxWidth > 1) {
    width = std::max(width, record->frameBoxWidth);
  }
  stack.unitWidth = width;
  // A negative gap counts as 0: width 50 with gap 10 gives 60, with gap -10 it stays 50.
  stack.columnPitch = width + std::max(params.columnGap, 0.0);
  stack.machineCount = static_cast<double>(stack.rows) * static_cast<double>(stack.columns);
  return stack;
}

}  // namespace vellum_core
