// Frame blocks: frame rectangles of the layout presets and All VPs view, placeholders, pictures
// and captions.
#include <gtest/gtest.h>

#include "report/layout/report_frame_blocks.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// A scene with one projector of the given resolution (its camera is scene.projectors[0].cameraId).
RbSceneData SceneWithResolution(int width, int height) {
  RbSceneData scene;
  RbSceneProjector p = MakeProjector(1);
  p.resolutionWidth = width;
  p.resolutionHeight = height;
  scene.projectors = {p};
  AddCameraChoices(scene, 0);
  return scene;
}

RbBlock FramesBlock(int layout, int aspect, std::vector<std::string> cameras) {
  RbBlock block;
  block.id = 9;
  block.kind = kRbBlockRenderFrames;
  block.layout = layout;
  block.aspect = aspect;
  block.cameras = std::move(cameras);
  return block;
}

// A failed size check returns from this helper alone: it keeps the loop from indexing past the
// end, while the calling test goes on. The tolerance allows for expected values rounded to three
// decimals, such as 312.667.
void ExpectRects(const std::vector<RbRect>& actual, const std::vector<RbRect>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3) << "frame " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3) << "frame " << i;
    EXPECT_NEAR(actual[i].w, expected[i].w, 1e-3) << "frame " << i;
    EXPECT_NEAR(actual[i].h, expected[i].h, 1e-3) << "frame " << i;
  }
}

}  // namespace

TEST(ReportFrameBlocks, PresetRectanglesKeepTheMainFramesAspect) {
  const RbSceneData wide = SceneWithResolution(3840, 2400);
  double height = 0;

  // Aspect 1 means 16:9 even though the projector has 1.6: 472 * 9 / 16 = 265.5.
  ExpectRects(FrameRects(FramesBlock(0, 1, {}), wide, height), {{0, 0, 472, 265.5}});
  EXPECT_NEAR(height, 265.5, 1e-9);

  ExpectRects(FrameRects(FramesBlock(1, 1, {}), wide, height), {{0, 0, 233, 131.0625}, {239, 0, 233, 131.0625}});

  // On a grid of three columns of 460 / 3, the main frame spans two columns and the gap between
  // them, 312.667, and is 312.667 / 1.6 = 195.417 high. The side frames split that height less the
  // gap of 6, 94.708 each, so their own aspect does not count.
  ExpectRects(FrameRects(FramesBlock(2, 0, {"top", wide.projectors[0].cameraId}), wide, height),
              {{0, 0, 312.667, 195.417}, {318.667, 0, 153.333, 94.708}, {318.667, 100.708, 153.333, 94.708}});
  EXPECT_NEAR(height, 195.417, 1e-3);

  // The mirrored layout lists the two small frames first and the main frame last, at x = 153.333 +
  // 6.
  ExpectRects(FrameRects(FramesBlock(3, 1, {}), wide, height),
              {{0, 0, 153.333, 84.938}, {0, 90.938, 153.333, 84.938}, {159.333, 0, 312.667, 175.875}});
}

TEST(ReportFrameBlocks, ExtremeAspectsAreBounded) {
  double height = 0;
  const RbSceneData tall = SceneWithResolution(100, 1000);  // 0.1, raised to 0.25
  ExpectRects(FrameRects(FramesBlock(0, 0, {tall.projectors[0].cameraId}), tall, height), {{0, 0, 472, 1888}});
  const RbSceneData flat = SceneWithResolution(10000, 10);  // row height floor of 10
  FrameRects(FramesBlock(0, 0, {flat.projectors[0].cameraId}), flat, height);
  // The ratio of 1000 would make the frame less than half a unit high; 26 is two rows of the floor
  // of 10 with the gap of 6 between them.
  EXPECT_DOUBLE_EQ(height, 26);
}

TEST(ReportFrameBlocks, AllViewsLaysOutOneFramePerProjectorInRows) {
  RbSceneData scene;
  scene.projectors = {MakeProjector(1), MakeProjector(2), MakeProjector(3)};
  scene.projectors[0].resolutionWidth = 1920;
  scene.projectors[0].resolutionHeight = 1080;
  scene.projectors[1].resolutionWidth = 0;  // no resolution: 1.6
  RbBlock block;
  block.kind = kRbBlockAllViews;
  double height = 0;

  // Each frame keeps its own projector's aspect, so heights differ within a row. The next row
  // starts 6 below the taller frame, at 145.625 + 6 = 151.625.
  ExpectRects(FrameRects(block, scene, height),
              {{0, 0, 233, 131.0625}, {239, 0, 233, 145.625}, {0, 151.625, 233, 145.625}});
  EXPECT_NEAR(height, 151.625 + 145.625, 1e-9);

  // Column counts are bounded: 0 gives one column of the full 472, and 7 gives three for these
  // three projectors, so the third frame starts at 2 * 159.333 = 318.667.
  block.columns = 0;
  EXPECT_NEAR(FrameRects(block, scene, height)[0].w, 472, 1e-9);
  block.columns = 7;
  EXPECT_NEAR(FrameRects(block, scene, height)[2].x, 2 * (460.0 / 3 + 6), 1e-9);

  std::vector<RbFlowItem> flow;
  block.caption = "View from each projector";
  // A scene without projectors has no frames, but the caption still makes an item: a gap of 4 and
  // its line of 13.95.
  AppendFrameBlock(block, RbSceneData{}, {}, flow);
  ASSERT_EQ(flow.size(), 1u);
  EXPECT_DOUBLE_EQ(flow[0].height, 4 + 13.95);
  EXPECT_EQ(flow[0].spaceBefore, 8);
}

TEST(ReportFrameBlocks, PlaceholdersNameTheCameraAndTheFrameState) {
  RbSceneData scene = SceneWithResolution(1920, 1080);
  RbBlock block = FramesBlock(2, 0, {"cam:" + ObjectHexId(77), scene.projectors[0].cameraId, "top"});
  block.patternBits = {false, true};
  block.soloBits = {false, true};
  block.caption = "Three views";
  // Frame 2 of block 9, the id set by FramesBlock, is queued (1); the other two are not rendered
  // (0).
  const RbFrameState state = [](int blockId, int frame) { return blockId == 9 && frame == 2 ? 1 : 0; };

  std::vector<RbFlowItem> flow;
  AppendFrameBlock(block, scene, state, flow);
  ASSERT_EQ(flow.size(), 1u);
  const auto& ops = flow[0].ops;
  EXPECT_NE(FindText(ops, "C4D render " + kMiddot + " Missing camera"), nullptr);
  const std::string second = "C4D render " + kMiddot + " From P1 " + kMiddot + " test pattern " + kMiddot + " alone";
  // The second frame is narrow: its placeholder may wrap, so join its lines.
  std::string joined;
  for (const RbPageOp& op : ops) {
    // The clip rectangle tells which frame a line belongs to: x above 300 is the side column, y
    // below 10 its upper frame.
    if (op.kind == kRbOpText && op.clip && op.clipX > 300 && op.clipY < 10) joined += (joined.empty() ? "" : " ") + op.text;
  }
  EXPECT_EQ(joined, second);
  EXPECT_NE(FindText(ops, "Rendering\xE2\x80\xA6 " + kMiddot + " Top view"), nullptr);
  EXPECT_NE(FindText(ops, "Three views"), nullptr);

  // Queued frame: grey fill under a dashed outline; every frame operation clips to its frame.
  const auto fills = OpsOfKind(ops, kRbOpFill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->colour, RbHairlineGrey);
  for (const RbPageOp* stroke : OpsOfKind(ops, kRbOpStroke)) {
    EXPECT_TRUE(stroke->dashed);
    EXPECT_EQ(stroke->lineWidth, 1);
    EXPECT_EQ(stroke->colour, RbLineGrey);
  }
  for (const RbPageOp& op : ops) EXPECT_EQ(op.clip, op.text != "Three views") << op.text;

  // The placeholder's last line box ends 5 above the frame's bottom edge.
  double height = 0;
  const RbRect first = FrameRects(block, scene, height)[0];
  const RbPageOp* missing = FindText(ops, "C4D render " + kMiddot + " Missing camera");
  // The baseline lies 8.84 down a line box of 12.4, which puts it 5 + 12.4 - 8.84 = 8.56 above the
  // frame's bottom edge.
  EXPECT_NEAR(missing->y, first.y + first.h - 5 - 12.4 + 8.84, 1e-9);
  EXPECT_NEAR(missing->x, 7, 1e-9);
  const RbPageOp* caption = FindText(ops, "Three views");
  EXPECT_NEAR(caption->y, height + 4 + 9.945, 1e-9);
  EXPECT_NEAR(flow[0].height, height + 4 + 13.95, 1e-9);
}

TEST(ReportFrameBlocks, RenderedFramesShowThePictureUnderASolidOutline) {
  const RbSceneData scene = SceneWithResolution(1920, 1080);
  RbBlock block = FramesBlock(1, 1, {"top", "view"});
  std::vector<RbFlowItem> flow;
  AppendFrameBlock(block, scene, [](int, int) { return 2; }, flow);
  const auto& ops = flow[0].ops;
  // Each frame gives its picture first and then its outline, so the outline lies on top. The exact
  // count also guards the indexing below.
  ASSERT_EQ(ops.size(), 4u);
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(ops[2 * f].kind, kRbOpPicture);
    EXPECT_EQ(ops[2 * f].pictureBlockId, 9);
    EXPECT_EQ(ops[2 * f].pictureFrameIndex, f);
    EXPECT_EQ(ops[2 * f + 1].kind, kRbOpStroke);
    EXPECT_FALSE(ops[2 * f + 1].dashed);
  }
  EXPECT_TRUE(OpsOfKind(ops, kRbOpText).empty());
}

TEST(ReportFrameBlocks, RectanglesInPoints) {
  // Aspect 1 needs no projector, so an empty scene will do. Width and height grow by the same
  // factor of about 1.063: 472 becomes 501.733 and 265.5 becomes 282.225.
  const std::vector<RbRect> rects = FrameRectsPt(FramesBlock(0, 1, {}), RbSceneData{});
  ExpectRects(rects, {{0, 0, 501.733, 282.225}});
}
