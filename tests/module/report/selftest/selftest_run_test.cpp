// The self-test run's set-up and scene report: the synthetic scene's values, the projector, machine
// and scene note lines, machine letters past "z", and the run's files without a scene, with a scene
// that does not load, with a loaded empty scene and with a loaded stacked projector, on the
// virtual clock.
#include "report/selftest/selftest_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "report/report_builder_command.h"
#include "report_test_support.h"
#include "stacked_projector.h"

using namespace cinema;
using report_test::ReadFile;
using report_test::ScratchFolder;
using report_test::SplitLines;

namespace {

// The synthetic projectors as the run's documentation lists them, typed again here.
struct ExpectedProjector {
  std::string model;
  double lumens;
  int width, height;
  double throwMin, throwMax, power;
  // Tilt repeats the pitch in each row of the table below; both are kept because the scene stores
  // them as separate fields.
  double x, y, z, tilt, heading, pitch, bank;
  double throwDistance, imageWidth, imageHeight, lux;
  std::string group;
  int rows, columns;
  double shiftH, shiftV;
  bool fits, circle;
  // The number of machine lines, not rows times columns: a single projector of 1 x 1 has none.
  size_t machines;
};

const std::vector<ExpectedProjector> kExpectedProjectors = {
    {"PX-30K Laser", 30000, 3840, 2400, 2.9, 4.2, 1150, -600, 300, 4200, 4.1, 0, 4.1, 0, 4200, 1300, 810, 192,
     "S1 left", 2, 1, 12, 18.5, true, true, 2},
    {"PX-30K Laser", 30000, 3840, 2400, 2.9, 4.2, 1150, 600, 300, 4200, 4.1, 0, 4.1, 0, 4200, 1300, 810, 192,
     "S1 right", 1, 2, -12, 18.5, false, true, 2},
    {"PX-20K Laser", 20000, 3840, 2400, 4.2, 7.0, 850, 1800, 300, 3800, 11.7, 0, 11.7, 0, 3860, 800, 500, 178,
     "S2", 1, 1, 0, 0, true, false, 0},
    {"PX-12K Laser", 12000, 1920, 1200, 0.75, 0.95, 480, 0, 850, 900, -90, 0, -90, 0, 850, 1000, 625, 200, "S3",
     1, 1, 0, 0, true, false, 0},
};

struct ExpectedMachine {
  // Zero-based position in the scene's projector list, so 0 stands for P1. The index on the next
  // line counts within that projector only and starts again at 0 for the next one.
  size_t projector;
  int index, row, column;
  double offsetH, offsetV, shiftH, shiftV;
  bool runsOut;
  double lands;
  bool shortH, shortV;
};

// The second projector's machines lie 45 cm to either side. Around the shared shift of -12 that is
// 6.93 % of the 650 cm half width: one machine gets -5.07, the other would need -18.93 but stops
// at -15. The missing 3.93 % of 650 cm is the 25.5 cm by which it lands off.
const std::vector<ExpectedMachine> kExpectedMachines = {
    {0, 0, 0, 0, 0, -21, 12, 23.66, false, 0, false, false},
    {0, 1, 1, 0, 0, 21, 12, 13.33, false, 0, false, false},
    {1, 0, 0, 0, -45, 0, -15, 18.5, true, 25.5, true, false},
    {1, 1, 0, 1, 45, 0, -5.07, 18.5, false, 0, false, false},
};

TEST(SelfTestSceneTest, SyntheticProjectorsHoldTheFixedValues) {
  const RbSceneData scene = MakeSelfTestScene();
  EXPECT_FALSE(scene.documentName.empty());
  EXPECT_EQ(scene.catalogueStamp, "2026.09");
  // Stops the test on a different count, since the loop indexes both lists with the same i.
  ASSERT_EQ(scene.projectors.size(), kExpectedProjectors.size());
  for (size_t i = 0; i < kExpectedProjectors.size(); ++i) {
    const ExpectedProjector& e = kExpectedProjectors[i];
    const RbSceneProjector& p = scene.projectors[i];
    const std::string label = "P" + std::to_string(i + 1);
    SCOPED_TRACE(label);
    EXPECT_EQ(p.label, label);
    EXPECT_EQ(p.objectName, "Projector " + label);
    // The same id has to appear among the scene's camera choices, which a later test lists as
    // proj:design1 to proj:design4.
    EXPECT_EQ(p.cameraId, "proj:design" + std::to_string(i + 1));
    EXPECT_FALSE(p.custom);
    EXPECT_EQ(p.brandName, "");
    EXPECT_EQ(p.lensName, "");
    EXPECT_TRUE(p.hasDirection && p.active && p.projecting);
    EXPECT_EQ(p.modelName, e.model);
    // Exact comparison of doubles works here because these are fixed values, not results of a
    // calculation. A scene that computed them would need a tolerance.
    EXPECT_EQ(p.lumens, e.lumens);
    EXPECT_EQ(p.resolutionWidth, e.width);
    EXPECT_EQ(p.resolutionHeight, e.height);
    EXPECT_EQ(p.throwRatioMin, e.throwMin);
    EXPECT_EQ(p.throwRatioMax, e.throwMax);
    EXPECT_EQ(p.power, e.power);
    EXPECT_EQ(p.x, e.x);
    EXPECT_EQ(p.y, e.y);
    EXPECT_EQ(p.z, e.z);
    EXPECT_EQ(p.tilt, e.tilt);
    EXPECT_EQ(p.heading, e.heading);
    EXPECT_EQ(p.pitch, e.pitch);
    EXPECT_EQ(p.bank, e.bank);
    EXPECT_EQ(p.throwDistance, e.throwDistance);
    EXPECT_EQ(p.imageWidth, e.imageWidth);
    EXPECT_EQ(p.imageHeight, e.imageHeight);
    EXPECT_EQ(p.lux, e.lux);
    EXPECT_EQ(p.groupName, e.group);
    EXPECT_EQ(p.rows, e.rows);
    EXPECT_EQ(p.columns, e.columns);
    EXPECT_EQ(p.shiftH, e.shiftH);
    EXPECT_EQ(p.shiftV, e.shiftV);
    EXPECT_EQ(p.sharedShiftFits, e.fits);
    EXPECT_EQ(p.imageCircleKnown, e.circle);
    EXPECT_EQ(p.machines.size(), e.machines);
  }
}

TEST(SelfTestSceneTest, SyntheticMachinesHoldTheFixedValues) {
  const RbSceneData scene = MakeSelfTestScene();
  // One read position per projector, because the expected machines form a single flat list. The
  // third entry belongs to projector 1, whose position is still 0, so it is compared with the
  // first machine of P2.
  std::vector<size_t> next(scene.projectors.size(), 0);
  for (const ExpectedMachine& e : kExpectedMachines) {
    const RbSceneProjector& p = scene.projectors[e.projector];
    // Checked before the read, so a projector with too few machines ends the test instead of being
    // read past its end. Too many are caught by the machine count in the test above.
    ASSERT_LT(next[e.projector], p.machines.size());
    const RbRigMachine& m = p.machines[next[e.projector]++];
    SCOPED_TRACE(p.label + " machine " + std::to_string(e.index));
    EXPECT_EQ(m.index, e.index);
    EXPECT_EQ(m.row, e.row);
    EXPECT_EQ(m.column, e.column);
    EXPECT_EQ(m.slotOffsetH, e.offsetH);
    EXPECT_EQ(m.slotOffsetV, e.offsetV);
    // The synthetic machines carry no lens position of their own, which is why their printed lines
    // show 0.0 / 0.0 / 0.0 for the lens.
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, 0);
    EXPECT_EQ(m.z, 0);
    EXPECT_EQ(m.shiftH, e.shiftH);
    EXPECT_EQ(m.shiftV, e.shiftV);
    EXPECT_EQ(m.runsOut, e.runsOut);
    EXPECT_EQ(m.residualDistance, e.lands);
    // The machines of a rig stand parallel, so each takes its direction from its projector and the
    // expected table needs no columns for it.
    EXPECT_EQ(m.heading, p.heading);
    EXPECT_EQ(m.pitch, p.pitch);
    EXPECT_EQ(m.bank, p.bank);
    EXPECT_EQ(m.outOfReachH, e.shortH);
    EXPECT_EQ(m.outOfReachV, e.shortV);
  }
}

TEST(SelfTestSceneTest, SyntheticCameraChoicesComeInMenuOrder) {
  struct Choice {
    std::string id, menu, shortLabel;
    int width, height;
  };
  // The order is part of the expectation. A size of 0 x 0 marks a choice without a resolution of
  // its own, while the projector cameras bring the pixels of their projector, 1920 x 1200 for P4.
  const std::vector<Choice> expected = {
      {"top", "Camera: top view", "Top view", 0, 0},
      {"view", "Camera: current viewport", "Viewport", 0, 0},
      {"cam:audience", "Camera: audience view", "Audience view", 0, 0},
      {"proj:design1", "Camera: from P1", "From P1", 3840, 2400},
      {"proj:design2", "Camera: from P2", "From P2", 3840, 2400},
      {"proj:design3", "Camera: from P3", "From P3", 3840, 2400},
      {"proj:design4", "Camera: from P4", "From P4", 1920, 1200},
  };
  const RbSceneData scene = MakeSelfTestScene();
  ASSERT_EQ(scene.cameras.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scene.cameras[i].id, expected[i].id);
    EXPECT_EQ(scene.cameras[i].menuLabel, expected[i].menu);
    EXPECT_EQ(scene.cameras[i].shortLabel, expected[i].shortLabel);
    EXPECT_EQ(scene.cameras[i].width, expected[i].width);
    EXPECT_EQ(scene.cameras[i].height, expected[i].height);
  }
}

TEST(SelfTestLinesTest, MachineLettersGoOnPastZ) {
  // The letters count like spreadsheet columns, without a zero digit, so z is followed by aa. For
  // fan, f = 6, a = 1 and n = 14 give 6 * 676 + 1 * 26 + 14 = 4096, and less one for the start at
  // 0 that is 4095. A negative index gives an empty text.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "a"}, {1, "b"}, {25, "z"}, {26, "aa"}, {27, "ab"}, {51, "az"}, {52, "ba"}, {701, "zz"}, {702, "aaa"},
      {4095, "fan"}, {-1, ""}};
  for (const auto& [index, letters] : cases) EXPECT_EQ(MachineLetters(index), letters) << index;
}

TEST(SelfTestLinesTest, CatalogueProjectorLineShowsEveryField) {
  RbSceneProjector p = MakeSelfTestScene().projectors[0];
  // The synthetic projectors have neither brand nor lens name, so both are filled in here to show
  // where they stand in the line.
  p.brandName = "Brand";
  p.lensName = "Lens 2.9-4.2";
  EXPECT_EQ(SelfTestProjectorLine(p),
            "P1 Projector P1 | Brand PX-30K Laser | Lens 2.9-4.2 | 3840x2400 | lux 192 | tilt 4.1 | lens -600.0 / "
            "300.0 / 4200.0 cm | HPB 0.0 / 4.1 / 0.0 | shift 12.00 / 18.50 % | rig 2x1 fits");
}

TEST(SelfTestLinesTest, CustomProjectorKeepsTheSeparatorsAndAMissingFitShowsLast) {
  // P3 is used because it has no known image circle and an empty brand. The space after the brand
  // is printed even when the brand is empty, which gives the two spaces before the model.
  RbSceneProjector p = MakeSelfTestScene().projectors[2];
  p.custom = true;
  p.modelName = "Custom projector";
  p.sharedShiftFits = false;
  const std::string line = SelfTestProjectorLine(p);
  EXPECT_NE(line.find("P3 Projector P3 |  Custom projector | "), std::string::npos) << line;
  const std::string tail = " does not fit, no image circle";
  // The subtraction below is unsigned and would wrap to a huge position on a line shorter than the
  // tail, so the length is checked first.
  ASSERT_GE(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

TEST(SelfTestLinesTest, MachineLinesShowSlotOffsetShiftAndWhatRunsOut) {
  const RbSceneData scene = MakeSelfTestScene();
  const RbSceneProjector& p2 = scene.projectors[1];
  EXPECT_EQ(SelfTestMachineLine(p2, p2.machines[0]),
            "  P2.a slot 0,0 | offset -45.0 / 0.0 | lens 0.0 / 0.0 / 0.0 cm | HPB 0.0 / 4.1 / 0.0 | shift -15.00 / "
            "18.50 % | lands 25.5 cm off H short");
  // This machine does not run out of shift, so its line ends after the shift, without a landing
  // distance or a word about the short side.
  EXPECT_EQ(SelfTestMachineLine(p2, p2.machines[1]),
            "  P2.b slot 0,1 | offset 45.0 / 0.0 | lens 0.0 / 0.0 / 0.0 cm | HPB 0.0 / 4.1 / 0.0 | shift -5.07 / "
            "18.50 %");
  // A changed copy covers what the scene lacks: both directions short at once, letters past z,
  // where index 27 gives ab, and a negative row, which is printed as it is.
  RbRigMachine both = p2.machines[0];
  both.outOfReachV = true;
  both.index = 27;
  both.row = -1;
  const std::string line = SelfTestMachineLine(p2, both);
  EXPECT_EQ(line.rfind("  P2.ab slot -1,0 ", 0), 0u) << line;
  const std::string tail = " | lands 25.5 cm off H short V short";
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

TEST(SelfTestLinesTest, OutsideTextsStayOnOneLine) {
  RbSceneProjector p = MakeSelfTestScene().projectors[3];
  // The log is read line by line, so a line break in an object name could pass the rest of the
  // name off as a result of its own. The break must come out as the visible text \x0A, and the
  // carriage return in the brand as \x0D.
  p.objectName = "Beamer\nPASS  forged";
  p.brandName = "B\r";
  const std::string line = SelfTestProjectorLine(p);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_NE(line.find("P4 Beamer\\x0APASS  forged | B\\x0D PX-12K Laser | "), std::string::npos) << line;
}

TEST(SelfTestLinesTest, SceneNoteNamesAMissingStampUnknown) {
  RbSceneData scene = MakeSelfTestScene();
  // Removing a projector lowers only the projector count. The camera choices stay at 7 because the
  // note counts the two lists separately.
  scene.projectors.pop_back();
  scene.catalogueStamp.clear();
  EXPECT_EQ(SelfTestSceneNote(scene), "scene: 3 projector(s), 7 camera choice(s), database unknown");
  EXPECT_EQ(SelfTestSceneNote(MakeSelfTestScene()), "scene: 4 projector(s), 7 camera choice(s), database 2026.09");
}

TEST(SelfTestSnapshotsTest, FourReportsInOrderWithTheFixedVersionAndOneMoreViewBlock) {
  const RbSceneData scene = MakeSelfTestScene();
  const std::vector<SelfTestSnapshotCase> cases = SelfTestSnapshotCases(scene);
  ASSERT_EQ(cases.size(), 4u);
  const std::vector<std::string> names = {"default", "demo", "demo_scrolled", "demo_allvps"};
  // Edit scroll first, page scroll second, in the order of the names above.
  const std::vector<std::pair<double, double>> scrolls = {{0, 0}, {0, 0}, {700, 860}, {520, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cases[i].name, names[i]);
    EXPECT_EQ(cases[i].editScroll, scrolls[i].first) << names[i];
    EXPECT_EQ(cases[i].pageScroll, scrolls[i].second) << names[i];
  }
  EXPECT_EQ(cases[0].report.title, "Untitled installation report");
  EXPECT_TRUE(cases[0].report.sections.empty());
  // The date is part of a fixed text, so the snapshots do not change from one day to the next.
  EXPECT_EQ(cases[1].report.version, "v1.2 " + report_test::kEmDash + " 13 Sept 2026");
  EXPECT_EQ(cases[2].report.version, cases[1].report.version);
  EXPECT_EQ(cases[2].report.sections.size(), cases[1].report.sections.size());

  const RbReport& demo = cases[1].report;
  const RbReport& views = cases[3].report;
  EXPECT_EQ(views.version, demo.version);
  // The extra block goes to the end of the first section. This has to hold before back() is read,
  // or another block would be taken for the added one.
  ASSERT_EQ(views.sections[0].blocks.size(), demo.sections[0].blocks.size() + 1);
  const RbBlock& added = views.sections[0].blocks.back();
  EXPECT_EQ(added.kind, kRbBlockAllViews);
  // The new block takes the next free id and moves the counter on by one, so its id cannot collide
  // with a block of the demo report.
  EXPECT_EQ(added.id, demo.nextId);
  EXPECT_EQ(views.nextId, demo.nextId + 1);
  EXPECT_EQ(added.FrameCount(scene), 4);
}

// Runs through the command line, as the host's start-up does.
class SelfTestRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    // The parsed options outlive a single run. They are cleared before and after each test, so
    // that no folder or scene carries over into the next.
    ResetReportTestOptions();
  }
  void TearDown() override { ResetReportTestOptions(); }

  void Run(const std::filesystem::path& folder, const std::string& scene) {
    std::vector<std::string> args = {"host", "-qv_report_test", folder.string()};
    if (!scene.empty()) args.push_back("-qv_report_scene=" + scene);
    // The pointers are taken only after the last argument is in place, because a later push_back
    // could move the strings and leave them dangling. The strings live to the end of this method
    // and so outlast both parsing and run.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ParseReportTestOptions(static_cast<Int32>(argv.size()), argv.data());
    RunReportSelfTest();
  }
};

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  // A line that is not found gives the number of lines, one past the last index. Callers recognise
  // a miss by comparing with lines.size().
  return lines.size();
}

TEST_F(SelfTestRunTest, WithoutASceneTheFolderHoldsTheSnapshotsAndTheVerdictButNoProgress) {
  const std::filesystem::path folder = ScratchFolder("selftest_run_no_scene") / "made" / "here";
  std::filesystem::create_directories(folder);
  // A passed verdict left by an earlier run could be taken for the result of this one, so the run
  // has to remove it even when it opens no window.
  report_test::WriteFile(folder / "dialog_test.txt", "\nALL PASSED\n");
  Run(folder, "");
  EXPECT_FALSE(std::filesystem::exists(folder / "report_progress.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "dialog_test.txt")) << "an earlier verdict is removed";
  for (const char* name : {"default", "demo", "demo_scrolled", "demo_allvps"}) {
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(name) + ".png"))) << name;
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(name) + ".pdf"))) << name;
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(name) + "_page1.png"))) << name;
  }
  const std::string text = ReadFile(folder / "report_test.txt");
  const std::vector<std::string> lines = SplitLines(text);
  // 32 lines come before the 21 core checks, so the last core check has index 52 and the font
  // report starts at 53. Adding or removing a check in either group shifts these numbers.
  ASSERT_GT(lines.size(), 32u + 21u);
  EXPECT_EQ(lines[0].rfind("PASS  editor: ", 0), 0u);
  EXPECT_EQ(lines[32 + 20], "PASS  new ids stay clear of the loaded ones");
  EXPECT_NE(lines[32 + 21].rfind("PASS  ", 0), 0u) << "the font report follows the core checks";
  const size_t a = IndexOf(lines, "PASS  default.png written");
  const size_t b = IndexOf(lines, "PASS  demo.png written");
  const size_t c = IndexOf(lines, "PASS  demo_scrolled.png written");
  const size_t d = IndexOf(lines, "PASS  demo_allvps.png written");
  // The chain also proves that all four lines exist. A missing one would have the index
  // lines.size(), and no index in the chain may reach that.
  EXPECT_TRUE(a > 32 + 21 && a < b && b < c && c < d && d < lines.size()) << text;
  // The expected ending is 12 characters long. Its leading line break makes sure that the verdict
  // is a whole line and the last one.
  EXPECT_EQ(text.substr(text.size() - 12), "\nALL PASSED\n") << text;
}

TEST_F(SelfTestRunTest, AMissingSceneGivesOneLoadingLineAndOneFailure) {
  const std::filesystem::path folder = ScratchFolder("selftest_run_missing");
  // Text from an earlier run, to show that the progress file is appended to and not started
  // afresh.
  report_test::WriteFile(folder / "report_progress.txt", "0.0 s  an earlier run\n");
  const std::string scene = (folder / "no such.scene.json").string();
  // The clock does not start at zero, yet the line below must say 0.0 s: progress times count from
  // the start of the run.
  cinema_test::Host::SetClock(5000);
  Run(folder, scene);
  EXPECT_EQ(ReadFile(folder / "report_progress.txt"), "0.0 s  an earlier run\n0.0 s  loading " + scene + "\n");
  const std::string text = ReadFile(folder / "report_test.txt");
  const std::vector<std::string> lines = SplitLines(text);
  size_t fails = 0;
  for (const std::string& line : lines) {
    if (line.rfind("FAIL  ", 0) == 0) {
      ++fails;
      // Only the beginning is compared, which leaves room for a reason after the path.
      EXPECT_EQ(line.rfind("FAIL  scene loads: " + scene, 0), 0u) << line;
    }
  }
  EXPECT_EQ(fails, 1u) << text;
  EXPECT_EQ(text.substr(text.size() - 14), "\n1 FAILURE(S)\n");
}

TEST_F(SelfTestRunTest, ALoadedSceneIsEvaluatedReadAndNoted) {
  const std::filesystem::path folder = ScratchFolder("selftest_run_loaded");
  const std::filesystem::path scene = folder / "empty.scene.json";
  BaseDocument* document = BaseDocument::Alloc();
  ASSERT_TRUE(SaveDocument(document, Filename(scene.string())));
  // The run loads its own document from the file, so this one is no longer needed once it is
  // saved.
  BaseDocument::Free(document);
  Run(folder, scene.string());
  const std::vector<std::string> progress = SplitLines(ReadFile(folder / "report_progress.txt"));
  // A minimum, not an exact count, as only the three loading steps are examined here and further
  // progress lines may follow them.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress[0], "0.0 s  loading " + scene.string());
  EXPECT_EQ(progress[1], "0.0 s  loaded; building caches");
  EXPECT_EQ(progress[2], "0.0 s  caches built");
  const std::string text = ReadFile(folder / "report_test.txt");
  EXPECT_NE(text.find("PASS  scene loads: " + scene.string() + "\n"), std::string::npos);
  // Even an empty scene offers two camera choices. The text after "database" is left open.
  EXPECT_NE(text.find("\n      scene: 0 projector(s), 2 camera choice(s), database "), std::string::npos) << text;
}

TEST_F(SelfTestRunTest, ALoadedStackedCustomProjectorPrintsItsLineAndOneLinePerMachine) {
  // Registered before the projector is made and before the run loads it back from the file,
  // because both need the projector's type. SetUp has reset the host by then.
  ASSERT_TRUE(RegisterProjectorGenerator());
  const std::filesystem::path folder = ScratchFolder("selftest_run_stacked");
  const std::filesystem::path scene = folder / "stacked.scene.json";
  BaseDocument* document = BaseDocument::Alloc();
  BaseObject* op = selftest_test::MakeStackedCustomProjector(2, 1);
  // The line break goes through saving and loading and must still come out escaped in the report.
  op->SetName(String("Stack\nleft"));
  document->InsertObject(op, nullptr, nullptr);
  ASSERT_TRUE(SaveDocument(document, Filename(scene.string())));
  BaseDocument::Free(document);

  Run(folder, scene.string());
  const std::string text = ReadFile(folder / "report_test.txt");
  const std::vector<std::string> lines = SplitLines(text);
  // Three camera choices are the two of an empty scene and one for the projector.
  const size_t note = IndexOf(lines, "      scene: 1 projector(s), 3 camera choice(s), database unknown");
  // If the note is missing, its index is the number of lines, and the test stops here with the
  // whole report as its message.
  ASSERT_LT(note + 3, lines.size()) << text;
  EXPECT_EQ(lines[note + 1].rfind("      P1 Stack\\x0Aleft |  Custom projector |  | ", 0), 0u) << lines[note + 1];
  EXPECT_NE(lines[note + 1].find(" | rig 2x1 "), std::string::npos) << lines[note + 1];
  // Six spaces come from the log's indent for notes and two from the machine line itself. Two rows
  // and one column give the slots 0,0 and 1,0, lettered a and b.
  EXPECT_EQ(lines[note + 2].rfind("        P1.a slot 0,0 | offset ", 0), 0u) << lines[note + 2];
  EXPECT_EQ(lines[note + 3].rfind("        P1.b slot 1,0 | offset ", 0), 0u) << lines[note + 3];
  EXPECT_EQ(lines[note + 4], "PASS  P1: the rig has been built") << "the rig checks follow the notes";
  EXPECT_EQ(text.substr(text.size() - 12), "\nALL PASSED\n") << text;
}

TEST_F(SelfTestRunTest, AFolderThatCannotBeMadeIsNamedOnceOnTheConsoleAndTheRunEnds) {
  const std::filesystem::path scratch = ScratchFolder("selftest_run_blocked");
  // An ordinary file stands where the path needs a folder, so creating the folder below it must
  // fail.
  report_test::WriteFile(scratch / "file", "not a folder");
  const std::filesystem::path folder = scratch / "file" / "out";
  Run(folder, "");
  const std::vector<std::string> console = cinema_test::Host::ConsoleLines();
  auto mentions = [&](const std::string& path) {
    size_t n = 0;
    // The colon after the path keeps the messages apart: the one for report_test.txt contains the
    // folder's path too, but followed by a separator, so it does not count for the folder. Each
    // matching line adds one.
    for (const std::string& line : console) n += line.find("cannot write " + path + ":") != std::string::npos;
    return n;
  };
  EXPECT_EQ(mentions(folder.string()), 1u) << "the folder, once";
  EXPECT_EQ(mentions((folder / "report_test.txt").string()), 1u) << "the verdict, once";
  EXPECT_EQ(mentions((folder / "dialog_test.txt").string()), 0u) << "nothing to remove";
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
