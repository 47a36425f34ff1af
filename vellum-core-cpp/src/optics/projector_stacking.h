// The stacking record of a projector: grid size, row and column pitch and where the row pitch comes
// from, frame and stack limits, resolved from the projector's parameters and its model record.
// Pure function over plain values; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "optics/stack_geometry.h"

namespace vellum_core {

enum RowPitchSource : int32_t {
  RowPitchDatasheet = 0,  // the model's stacking height
  RowPitchTyped = 1,      // typed by the user
  RowPitchBodyHeight = 2,
  RowPitchFrame = 3,        // the catalogue frame's stacking height
  RowPitchCustomFrame = 4,  // the custom frame's height
};

// Begins with the five grid fields (enabled, rows, columns, row pitch, column pitch with the gap),
// so a StackInfo is passed wherever a StackGrid is taken.
struct StackInfo : StackGrid {
  double unitWidth = 0;  // cm, one machine or frame, gap excluded
  RowPitchSource rowPitchSource = RowPitchBodyHeight;
  int32_t modelStackLimit = 0;  // the model's largest stack without a frame; 0 when a frame is chosen
  bool hasFrame = false;
  bool customFrame = false;
  std::string frameName;
  int32_t frameStackMaxTable = -1;
  int32_t frameStackMaxCeiling = -1;
  double machineCount = 1;  // rows x columns
};

// The projector parameters that decide its stacking (ids in brackets; lengths in cm).
struct StackingParams {
  bool custom = false;           // 5000 = 1: the model record is ignored
  bool enabled = false;          // 7007
  int32_t rows = 1;              // 7001
  int32_t columns = 1;           // 7009
  double typedRowPitch = 0;      // 7004
  double columnGap = 0;          // 7013
  int32_t frameChoice = 0;       // 7030: 0 none, 1 custom frame, 1000 + accessory id
  bool customFrameOn = false;    // 5301
  double customFrameWidth = 0;   // 5302
  double customFrameHeight = 0;  // 5303
  double customBodyWidth = 0;    // 5102, read when there is no model record
  double customBodyHeight = 0;   // 5103
};

// What stacking reads of a valid model record (stack heights in metres, sizes in cm).
struct StackingModel {
  int32_t stackMaxWNF = 0;
  double stackHeightWNF = -1;
  double bodyWidth = 80;
  double bodyHeight = 40;
  bool hasCatalogueFrame = false;
  int32_t frameAccessoryId = 0;
  std::string frameName;
  int32_t frameStackMaxTable = -1;
  int32_t frameStackMaxCeiling = -1;
  double frameStackHeight = -1;
  bool hasFrameMesh = false;
  double frameBoxWidth = 0;
  double frameBoxHeight = 0;
};

// The frame choice 7030 names the custom frame: 1, or 0 while the custom frame is switched on.
bool ChoosesCustomFrame(int32_t frameChoice, bool customFrameOn);

// Resolves the stacking record; `model` is null without a valid model record. Rows and columns are
// read as at least 1 and at most kMaxStackRows / kMaxStackColumns. With stacking off, rows,
// columns and the count stay 1.
StackInfo ResolveStacking(const StackingParams& params, const StackingModel* model);

}  // namespace vellum_core
