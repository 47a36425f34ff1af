// A projector's stacking record: row-pitch sources, frames, widths and the bounds on the grid.
#include "optics/projector_stacking.h"

#include <gtest/gtest.h>

namespace vellum_core {
namespace {

// Leaves `custom` and the frame choice at their defaults, so a test that adds nothing resolves its
// sizes from the model it passes.
StackingParams Stacked(int rows, int columns) {
  StackingParams p;
  p.enabled = true;
  p.rows = rows;
  p.columns = columns;
  return p;
}

// The stack height 0.45 comes out as a row pitch of 45, a factor of 100, while the body sizes are
// used unscaled. Pitch 45 and body height 30 differ on purpose of the checks: a wrong source shows
// in the number as well as in the enum.
StackingModel Model() {
  StackingModel m;
  m.stackMaxWNF = 3;
  m.stackHeightWNF = 0.45;
  m.bodyWidth = 50;
  m.bodyHeight = 30;
  return m;
}

TEST(ProjectorStacking, DatasheetPitchAndGapGiveTheGrid) {
  StackingParams p = Stacked(2, 3);
  p.columnGap = 2;
  const StackingModel model = Model();
  const StackInfo s = ResolveStacking(p, &model);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.rows, 2);
  EXPECT_EQ(s.columns, 3);
  EXPECT_DOUBLE_EQ(s.rowPitch, 45);
  EXPECT_EQ(s.rowPitchSource, RowPitchDatasheet);
  EXPECT_EQ(s.unitWidth, 50);
  // Unit width plus gap: 50 + 2.
  EXPECT_EQ(s.columnPitch, 52);
  EXPECT_EQ(s.machineCount, 6);
  EXPECT_EQ(s.modelStackLimit, 3);
  EXPECT_FALSE(s.hasFrame);
  // Passed as its grid.
  const StackGrid& grid = s;
  // Positions are centred on the grid, so with three columns the first one lies a whole column
  // pitch left of the middle.
  EXPECT_DOUBLE_EQ(grid.SlotPositionOffset(0, 0).x, -52);
}

TEST(ProjectorStacking, RowPitchSources) {
  struct Case {
    const char* name;
    StackingParams params;
    bool withModel;
    StackingModel model;
    double pitch;
    RowPitchSource source;
  };
  StackingModel noDatasheet = Model();
  // A negative stack height stands for no datasheet value, which lets the typed pitch or the body
  // height through.
  noDatasheet.stackHeightWNF = -1;
  StackingParams typed = Stacked(2, 1);
  typed.typedRowPitch = 33;
  StackingParams customFrameLow = Stacked(2, 1);
  // Choice 1 selects the custom frame, as the expected source of the tall case shows.
  customFrameLow.frameChoice = 1;
  customFrameLow.customFrameHeight = 0.5;
  customFrameLow.custom = true;
  customFrameLow.customBodyHeight = 25;
  StackingParams customFrameTall = customFrameLow;
  customFrameTall.customFrameHeight = 60;
  StackingParams catalogueCustomFrame = customFrameLow;
  // With `custom` off the model counts again, so its datasheet pitch 45 replaces the custom body
  // height 25.
  catalogueCustomFrame.custom = false;
  const Case cases[] = {
      {"body height without datasheet or typed pitch", Stacked(2, 1), true, noDatasheet, 30, RowPitchBodyHeight},
      {"typed pitch", typed, true, noDatasheet, 33, RowPitchTyped},
      {"datasheet wins over typed", typed, true, Model(), 45, RowPitchDatasheet},
      {"custom frame below 1 cm falls to the body height", customFrameLow, false, {}, 25, RowPitchBodyHeight},
      {"custom frame height", customFrameTall, false, {}, 60, RowPitchCustomFrame},
      {"catalogue model keeps its datasheet pitch under a low custom frame", catalogueCustomFrame, true, Model(), 45,
       RowPitchDatasheet},
  };
  for (const Case& c : cases) {
    // The cases for custom projectors pass null, so their result has to come from the parameters
    // alone.
    const StackInfo s = ResolveStacking(c.params, c.withModel ? &c.model : nullptr);
    EXPECT_DOUBLE_EQ(s.rowPitch, c.pitch) << c.name;
    EXPECT_EQ(s.rowPitchSource, c.source) << c.name;
  }
}

TEST(ProjectorStacking, CatalogueFrameSetsLimitsAndItsBoxOnlyRaisesTypedOrBodyPitches) {
  StackingModel model = Model();
  model.hasCatalogueFrame = true;
  model.frameAccessoryId = 12;
  model.frameName = "Rig frame";
  model.frameStackMaxTable = 2;
  model.frameStackMaxCeiling = 3;
  model.hasFrameMesh = true;
  model.frameBoxWidth = 70;
  model.frameBoxHeight = 90;
  StackingParams p = Stacked(2, 2);
  // A catalogue frame is chosen as 1000 plus its accessory id, here 1000 + 12.
  p.frameChoice = 1012;

  StackInfo s = ResolveStacking(p, &model);
  EXPECT_TRUE(s.hasFrame);
  EXPECT_FALSE(s.customFrame);
  EXPECT_EQ(s.frameName, "Rig frame");
  EXPECT_EQ(s.frameStackMaxTable, 2);
  EXPECT_EQ(s.frameStackMaxCeiling, 3);
  // With a frame in use the model's own limit of 3 is reported as 0, and the frame's table and
  // ceiling limits stand in its place.
  EXPECT_EQ(s.modelStackLimit, 0);
  EXPECT_DOUBLE_EQ(s.rowPitch, 45);  // the datasheet pitch is not raised by the box
  // The wider of body (50) and frame box (70) sets the unit width.
  EXPECT_EQ(s.unitWidth, 70);

  model.stackHeightWNF = -1;
  s = ResolveStacking(p, &model);
  EXPECT_DOUBLE_EQ(s.rowPitch, 90);  // body height 30 raised to the box height
  EXPECT_EQ(s.rowPitchSource, RowPitchBodyHeight);

  // The frame's own stack height, scaled to 50, takes precedence over the body height and is not
  // raised to the box height of 90. The datasheet value is still absent here; with it present this
  // step would not show the frame as source.
  model.frameStackHeight = 0.5;
  s = ResolveStacking(p, &model);
  EXPECT_DOUBLE_EQ(s.rowPitch, 50);
  EXPECT_EQ(s.rowPitchSource, RowPitchFrame);

  p.frameChoice = 1013;  // another accessory: no frame
  s = ResolveStacking(p, &model);
  EXPECT_FALSE(s.hasFrame);
  EXPECT_EQ(s.modelStackLimit, 3);
}

TEST(ProjectorStacking, CustomFrameWidensTheUnitAndCustomProjectorsIgnoreTheModel) {
  StackingParams p = Stacked(1, 2);
  p.customFrameOn = true;  // frame choice 0 with the custom frame on
  p.customFrameWidth = 95;
  p.columnGap = -4;  // a negative gap reads 0
  const StackingModel model = Model();
  StackInfo s = ResolveStacking(p, &model);
  EXPECT_TRUE(s.customFrame);
  EXPECT_EQ(s.frameName, "Custom frame");
  EXPECT_EQ(s.modelStackLimit, 0);
  EXPECT_EQ(s.unitWidth, 95);
  // The frame is wider than the body (95 against 50), and the gap of -4 adds nothing instead of
  // making the units overlap.
  EXPECT_EQ(s.columnPitch, 95);

  p.custom = true;
  p.customFrameOn = false;
  p.customBodyWidth = 0.2;  // below 1 cm reads 1
  s = ResolveStacking(p, &model);
  EXPECT_EQ(s.unitWidth, 1);
  // The model is still passed in, yet neither its width 50 nor its limit 3 comes through once the
  // projector is custom.
  EXPECT_EQ(s.modelStackLimit, 0);
}

TEST(ProjectorStacking, StackingOffIsOneMachineWhateverTheGridHolds) {
  StackingParams p = Stacked(4, 5);
  p.enabled = false;
  const StackingModel model = Model();
  const StackInfo s = ResolveStacking(p, &model);
  EXPECT_EQ(s.rows, 1);
  EXPECT_EQ(s.columns, 1);
  EXPECT_EQ(s.machineCount, 1);
  // Only the grid collapses to one machine; the row pitch is still resolved from the datasheet.
  EXPECT_DOUBLE_EQ(s.rowPitch, 45);
}

TEST(ProjectorStacking, RowsAndColumnsAreBounded) {
  const StackInfo huge = ResolveStacking(Stacked(2147483647, 1000000), nullptr);
  EXPECT_EQ(huge.rows, kMaxStackRows);
  EXPECT_EQ(huge.columns, kMaxStackColumns);
  // One factor is cast first, so the expected product is formed in double and not in int.
  EXPECT_EQ(huge.machineCount, static_cast<double>(kMaxStackRows) * kMaxStackColumns);
  // Zero and negative counts are raised to 1, so a stack has at least one machine.
  const StackInfo none = ResolveStacking(Stacked(0, -3), nullptr);
  EXPECT_EQ(none.rows, 1);
  EXPECT_EQ(none.columns, 1);
}

}  // namespace
}  // namespace vellum_core
