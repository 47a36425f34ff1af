// Report document: new report and blocks, layout presets, option names and the frame queries.
#include <gtest/gtest.h>

#include "report/model/report_document.h"
#include "report/layout/report_layout_presets.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// A scene with one 1920 x 1080 projector and no scene camera.
RbSceneData OneProjectorScene() {
  // The projector is number 2 although it is alone, so its label P2 in the aspect explanation must
  // come from the projector and not from its position in the list.
  RbSceneData scene;
  RbSceneProjector p = MakeProjector(2);
  p.resolutionWidth = 1920;
  p.resolutionHeight = 1080;
  scene.projectors.push_back(p);
  // Added after the projector, so that the choices include its camera.
  AddCameraChoices(scene, 0);
  return scene;
}

}  // namespace

TEST(ReportDocument, NewReportHasTheDefaultHeaderAndNoSections) {
  const RbReport report = NewReport();
  EXPECT_EQ(report.title, "Untitled installation report");
  EXPECT_EQ(report.version, "v0.1");
  EXPECT_TRUE(report.place.empty() && report.client.empty() && report.dates.empty() && report.summary.empty());
  EXPECT_TRUE(report.sections.empty());
  EXPECT_EQ(report.nextId, 1);
  EXPECT_TRUE(report.showHeader);
}

TEST(ReportDocument, BlocksTakeConsecutiveIdsAndKindDefaults) {
  RbReport report = NewReport();
  // Creating a block advances the report's counter even though the block is not yet in any
  // section, so ids stay unique when a block is dropped.
  const RbBlock frames = MakeReportBlock(report, kRbBlockRenderFrames);
  const RbBlock views = MakeReportBlock(report, kRbBlockAllViews);
  EXPECT_EQ(frames.id, 1);
  EXPECT_EQ(views.id, 2);
  EXPECT_EQ(report.nextId, 3);
  EXPECT_EQ(frames.cameras, std::vector<std::string>{"top"});
  EXPECT_EQ(views.caption, "View from each projector");
  EXPECT_TRUE(views.cameras.empty());
  EXPECT_EQ(views.columns, 2);
  EXPECT_TRUE(views.patternOnAll);
  EXPECT_FALSE(views.soloOnAll);
  EXPECT_TRUE(frames.expandStacks && frames.flagRange);

  RbSection section;
  // The appended block continues the same counter: after the two blocks above it takes id 3 and
  // leaves 4.
  AppendTextBlock(report, section, "Hello");
  ASSERT_EQ(section.blocks.size(), 1u);
  EXPECT_EQ(section.blocks[0].id, 3);
  EXPECT_EQ(section.blocks[0].kind, kRbBlockText);
  EXPECT_EQ(section.blocks[0].text, "Hello");
  EXPECT_TRUE(section.blocks[0].caption.empty());
  EXPECT_EQ(report.nextId, 4);
}

TEST(ReportDocument, UnknownPresetIdsFallBackToOneFrame) {
  // Four presets with ids 0 to 3; 7 and -1 lie outside on either side and both give the single
  // frame.
  ASSERT_EQ(LayoutPresets().size(), 4u);
  EXPECT_EQ(FindLayoutPreset(7).name, "1 frame");
  EXPECT_EQ(FindLayoutPreset(-1).name, "1 frame");
  EXPECT_EQ(FindLayoutPreset(3).name, "2 small + 1 large");
  RbReport report = NewReport();
  RbBlock block = MakeReportBlock(report, kRbBlockRenderFrames);
  block.layout = 2;
  // The preset alone sets the count: the block lists one camera and the scene is empty, yet layout
  // 2 has three frames.
  EXPECT_EQ(block.FrameCount(RbSceneData{}), 3);
}

TEST(ReportDocument, MissingOrEmptyCamerasReadTop) {
  const RbSceneData scene = OneProjectorScene();
  RbReport report = NewReport();
  RbBlock block = MakeReportBlock(report, kRbBlockRenderFrames);
  block.cameras = {"top", ""};
  // Index 0 is stored as "top", 1 is an empty text, 5 lies past the list and -1 before it. All
  // four read the same, so callers need no range check of their own.
  for (int i : {0, 1, 5, -1}) EXPECT_EQ(block.FrameCamera(scene, i), "top") << i;

  RbBlock views = MakeReportBlock(report, kRbBlockAllViews);
  // An all-views block has no camera list of its own: frame i looks through projector i of the
  // scene, and the frame count is the number of projectors. Index 1 is past the only projector and
  // falls back to the top view.
  EXPECT_EQ(views.FrameCamera(scene, 0), scene.projectors[0].cameraId);
  EXPECT_EQ(views.FrameCamera(scene, 1), "top");
  EXPECT_EQ(views.FrameCount(scene), 1);
}

TEST(ReportDocument, PatternAndSoloNeedAProjectorCamera) {
  const RbSceneData scene = OneProjectorScene();
  RbReport report = NewReport();
  RbBlock block = MakeReportBlock(report, kRbBlockRenderFrames);
  block.layout = 1;
  block.cameras = {"cam:" + ObjectHexId(5), scene.projectors[0].cameraId};
  // One bit for two frames: the missing second bit reads as off. The solo list is full, so the
  // results for frame 0 can only come from its camera not being a projector's.
  block.patternBits = {true};
  block.soloBits = {true, true};
  EXPECT_FALSE(block.FramePattern(scene, 0));  // a scene camera, bit set
  EXPECT_FALSE(block.FrameSolo(scene, 0));
  EXPECT_FALSE(block.FramePattern(scene, 1));  // a projector camera, no bit
  EXPECT_TRUE(block.FrameSolo(scene, 1));

  RbBlock views = MakeReportBlock(report, kRbBlockAllViews);
  // All-views blocks use one switch for all frames instead of bits per frame. The pattern is on by
  // default and solo is off, so only solo is set here before both are expected on.
  views.soloOnAll = true;
  EXPECT_TRUE(views.FramePattern(scene, 0));
  EXPECT_TRUE(views.FrameSolo(scene, 0));
  views.patternOnAll = false;
  EXPECT_FALSE(views.FramePattern(scene, 0));
}

TEST(ReportDocument, AspectComesFromTheOptionOrTheFirstProjectorCamera) {
  const RbSceneData scene = OneProjectorScene();
  RbReport report = NewReport();
  RbBlock block = MakeReportBlock(report, kRbBlockRenderFrames);
  // Starts with old text to show that a fixed aspect clears the explanation rather than leaving it
  // as it was. The pointer may also be left out, as some calls below do.
  std::string explanation = "stale";

  block.aspect = 1;
  EXPECT_DOUBLE_EQ(block.Aspect(scene, &explanation), 16.0 / 9.0);
  EXPECT_TRUE(explanation.empty());
  block.aspect = 3;
  EXPECT_DOUBLE_EQ(block.Aspect(scene), 7.0 / 3.0);

  block.aspect = 0;
  block.layout = 1;
  // The top view has no resolution to inherit, so the search passes over it to the projector in
  // the second frame.
  block.cameras = {"top", scene.projectors[0].cameraId};
  // 1920 / 1080 is 1.77778, which differs from 1.7777 by about 0.00008 and so just fits the
  // tolerance of 0.0001.
  EXPECT_NEAR(block.Aspect(scene, &explanation), 1.7777, 1e-4);
  EXPECT_EQ(explanation, "Aspect from P2 resolution (1920 " + kTimes + " 1080)");

  block.aspect = 7;  // out of range: computed as From projector
  EXPECT_NEAR(block.Aspect(scene), 1.7777, 1e-4);
  EXPECT_EQ(AspectName(7), "From projector");

  block.aspect = 0;
  // Neither choice is a projector camera, so the aspect stays at 16 / 10 = 1.6 and the explanation
  // asks for a projector camera.
  block.cameras = {"top", "view"};
  EXPECT_DOUBLE_EQ(block.Aspect(scene, &explanation), 1.6);
  EXPECT_EQ(explanation, "Pick a projector camera to inherit its aspect (16:10 for now)");

  // A block without frames gets the same 1.6 instead of an error.
  RbBlock text = MakeReportBlock(report, kRbBlockText);
  EXPECT_DOUBLE_EQ(text.Aspect(scene), 1.6);
}

TEST(ReportDocument, OptionNamesFallBackToTheirFirstRow) {
  // The named aspects end at 3, so 4 is the first number out of range and returns the name of row
  // 0. The other option lists follow the same rule, also for a negative number.
  EXPECT_EQ(AspectName(4), "From projector");
  EXPECT_EQ(AspectName(3), "Panoramic");
  EXPECT_EQ(QualityName(2), "Viewport");
  EXPECT_EQ(QualityName(1), "Realistic");
  EXPECT_EQ(TableSourceName(9), "Database: projector inventory");
  EXPECT_EQ(TableSourceName(4), "Scene: rigs (a line per machine)");
  EXPECT_EQ(BlockKindName(-1), "Text");
  EXPECT_EQ(BlockKindName(3), "All VPs view");
}

TEST(ReportSceneData, HexIdsAndCameraLookup) {
  // Ids are padded to 16 lowercase digits, the full width of 64 bits, so equal ids give equal
  // texts and can be compared as camera ids.
  EXPECT_EQ(ObjectHexId(255), "00000000000000ff");
  EXPECT_EQ(ObjectHexId(~0ull), "ffffffffffffffff");
  const RbSceneData scene = DemoScene();
  EXPECT_EQ(scene.FindCamera("proj:nothing"), nullptr);
  const RbCameraChoice* cam = scene.FindCamera("cam:" + ObjectHexId(0xC001));
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->shortLabel, "Cam1");
  // A beginning of "top" finds nothing: ids match only in full.
  EXPECT_EQ(scene.FindCamera("to"), nullptr);
}
