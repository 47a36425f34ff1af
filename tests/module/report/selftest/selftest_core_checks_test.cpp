// The core self-checks: 32 editor lines then 21 core lines that all pass on the built report code,
// the storage round trip judged against the largest saved id, and a storage document that cannot
// be made reported as a failure instead of missing lines.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host_control.h"
#include "report/model/report_demo.h"
#include "report/model/report_storage.h"
#include "report/selftest/selftest_core_checks.h"
#include "report/selftest/selftest_log.h"
#include "report_test_support.h"

using namespace cinema;

namespace {

// Labels stand in the order the checks write them, without the "PASS  " verdict, because the tests
// pair them with log lines by index. The first 18 (0 to 17) need no storage document. The last
// three come from the storage round trip and give way to a single failure line when no document
// can be made, so a label added before them also shifts the 17 and 18 used below.
const std::vector<std::string> kCoreLabels = {
    "RbFixed(12.5, 2) == 12.50",
    "RbFixed(-0.004, 2) == 0.00 (no negative zero)",
    "RbFixed rounds",
    "WinAnsi: e acute, en dash, times",
    "WinAnsi: minus sign folds to hyphen",
    "Helvetica metrics: 'Helvetica' at 10 pt",
    "RbWrap keeps every line inside the width",
    "RbWrap keeps hard breaks and empty lines",
    "Hero layout has three frames",
    "Hero main frame has its projector's shape (3840 x 2400)",
    "Hero small frame spans two columns",
    "a single frame 'from projector' has exactly the projector's shape",
    "a single 16:9 frame is exactly 16:9",
    "a machine the lens could not reach is printed in red",
    "and the table says underneath what the red means",
    "an expanded rig prints its note and a line per machine",
    "'Flag shifts out of lens range' off: no red, and no legend either",
    "a folded rig keeps the note that says it is several machines",
    "report loads back from the document",
    "every section and block survives the round trip",
    "new ids stay clear of the loaded ones",
};

// The scene is a member, so each test gets its own copy, built while the fixture is constructed
// and therefore before SetUp resets the host.
class CoreChecksTest : public ::testing::Test {
 protected:
  void SetUp() override { cinema_test::Host::Reset(); }
  RbSceneData scene = report_test::DemoScene();
};

TEST_F(CoreChecksTest, EditorLinesThenTwentyOneCoreLinesAllPass) {
  TestLog log;
  RunCoreSelfChecks(log, scene);
  const std::vector<std::string> lines = report_test::SplitLines(log.text);
  // The count is asserted rather than expected because both loops below index into the lines. With
  // 32 editor and 21 core lines it is 53.
  ASSERT_EQ(lines.size(), 32u + kCoreLabels.size()) << log.text;
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // line has this prefix. The exact editor texts are pinned in the editor checks' own test.
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(lines[i].rfind("PASS  editor: ", 0), 0u) << lines[i];
  for (size_t i = 0; i < kCoreLabels.size(); ++i) EXPECT_EQ(lines[32 + i], "PASS  " + kCoreLabels[i]);
  EXPECT_EQ(log.failures, 0);
}

// The fault stops just the storage part: the 18 checks before it must still report, and the
// failure must be counted once, not once for each of the three checks that could not run.
TEST_F(CoreChecksTest, NoStorageDocumentIsOneFailureInPlaceOfTheStorageLines) {
  cinema_test::Faults::Arm("BaseDocument.Alloc");
  TestLog log;
  RunCoreSelfChecks(log, scene);
  const std::vector<std::string> lines = report_test::SplitLines(log.text);
  // 32 editor lines, the 18 core lines that need no document and one storage line make 51.
  ASSERT_EQ(lines.size(), 32u + 18u + 1u) << log.text;
  // Index 49 is the last line before the storage part. Checking it shows that the failure line was
  // added after the full set and did not displace one of its members.
  EXPECT_EQ(lines[32 + 17], "PASS  " + kCoreLabels[17]);
  EXPECT_EQ(lines.back(), "FAIL  storage: a document can be made");
  EXPECT_EQ(log.failures, 1);
}

// The report as the storage checks save it: the demo with the second section's reserved flag and
// a rigs Table block appended to the first section, which takes the demo's next id.
RbReport SavedDemo(const RbSceneData& scene) {
  // Takes the scene's demo and makes it harder to store: a flag set on one section and a late
  // block in an early section, so that the largest id is no longer at the end of the report.
  RbReport demo = MakeDemoReport(scene);
  demo.sections[1].reservedFlag = true;
  // The block is made from the demo itself so that it draws on the same id counter. It gets 15
  // although the last section ends with 14.
  RbBlock table = MakeReportBlock(demo, kRbBlockTable);
  table.tableSource = 4;
  demo.sections[0].blocks.push_back(table);
  return demo;
}

// A check that looked only at the last block of the last section would see 14 and accept a next id
// of 15, which the appended block already has. The test feeds in that very value first, then the
// smallest one that is clear.
TEST_F(CoreChecksTest, NewIdsAreJudgedAgainstTheLargestSavedId) {
  const RbReport saved = SavedDemo(scene);
  // These two ids are the premise of the test. If the demo gains or loses a block they change, and
  // the 15 and 16 below must move with them.
  ASSERT_EQ(saved.sections.back().blocks.back().id, 14);
  ASSERT_EQ(saved.sections[0].blocks.back().id, 15);
  RbReport loaded = saved;
  loaded.nextId = 15;  // above the last block of the last section, but the appended block has 15
  EXPECT_FALSE(LoadedIdsStayClear(saved, loaded));
  loaded.nextId = 16;
  EXPECT_TRUE(LoadedIdsStayClear(saved, loaded));

  // The real storage raises the next id above every loaded id.
  BaseDocument* document = BaseDocument::Alloc();
  ASSERT_NE(document, nullptr);
  RbReport stale = saved;
  // 3 lies far below the saved ids, so the check after loading can pass only if storage corrects
  // the counter and does not just hand back what was saved.
  stale.nextId = 3;
  SaveReport(document, stale);
  RbReport back;
  ASSERT_TRUE(LoadReport(document, back));
  EXPECT_TRUE(LoadedIdsStayClear(saved, back));
  // The document was never inserted into the host's list, so the test frees it itself.
  BaseDocument::Free(document);
}

// Each case applies one change to a fresh copy of the saved report and states whether the two
// still count as equal. The true cases matter as much as the false ones: they fix which fields the
// comparison must leave out.
TEST_F(CoreChecksTest, RoundTripComparesWhatStorageCarriesAndNothingElse) {
  const RbReport saved = SavedDemo(scene);
  struct Case {
    const char* what;
    std::function<void(RbReport&)> change;
    bool same;
  };
  // The explicit reference return is needed: without it the lambda would return a copy and the
  // changes below would never reach the loaded report.
  const auto hero = [](RbReport& r) -> RbBlock& { return r.sections[0].blocks[1]; };
  // A false case works only while its new value differs from the one in the saved demo. Clearing
  // the reserved flag, for example, is a change only because SavedDemo sets it. If a demo default
  // moves to the value used here, the case turns into a no-op and fails.
  const std::vector<Case> cases = {
      {"unchanged", [](RbReport&) {}, true},
      {"title", [](RbReport& r) { r.title += "!"; }, false},
      {"a section fewer", [](RbReport& r) { r.sections.pop_back(); }, false},
      {"section title", [](RbReport& r) { r.sections[2].title = "x"; }, false},
      {"reserved flag", [](RbReport& r) { r.sections[1].reservedFlag = false; }, false},
      {"a block fewer", [](RbReport& r) { r.sections[0].blocks.pop_back(); }, false},
      {"block id", [&](RbReport& r) { hero(r).id = 99; }, false},
      {"kind", [&](RbReport& r) { hero(r).kind = kRbBlockAllViews; }, false},
      {"text", [&](RbReport& r) { hero(r).text = "x"; }, false},
      {"caption", [&](RbReport& r) { hero(r).caption = "x"; }, false},
      {"layout", [&](RbReport& r) { hero(r).layout = 1; }, false},
      {"aspect", [&](RbReport& r) { hero(r).aspect = 2; }, false},
      {"quality", [&](RbReport& r) { hero(r).quality = 1; }, false},
      {"a camera", [&](RbReport& r) { hero(r).cameras[2] = "top"; }, false},
      {"a camera fewer", [&](RbReport& r) { hero(r).cameras.pop_back(); }, false},
      {"a pattern bit", [&](RbReport& r) { hero(r).patternBits[0] = true; }, false},
      {"a solo bit more", [&](RbReport& r) { hero(r).soloBits.push_back(false); }, false},
      {"table source", [&](RbReport& r) { hero(r).tableSource = 3; }, false},
      {"solo on all", [&](RbReport& r) { hero(r).soloOnAll = true; }, false},
      {"pattern on all", [&](RbReport& r) { hero(r).patternOnAll = false; }, false},
      {"columns", [&](RbReport& r) { hero(r).columns = 3; }, false},
      {"expand rigs", [&](RbReport& r) { hero(r).expandStacks = false; }, false},
      {"flag range", [&](RbReport& r) { hero(r).flagRange = false; }, false},
      {"section id is not compared", [](RbReport& r) { r.sections[0].id = 77; }, true},
      {"new page is not compared", [](RbReport& r) { r.sections[0].newPage = true; }, true},
      {"other header texts are not compared", [](RbReport& r) { r.place = r.summary = "x"; }, true},
      {"header flag is not compared", [](RbReport& r) { r.showHeader = false; }, true},
      {"next id is not compared", [](RbReport& r) { r.nextId = 400; }, true},
  };
  for (const Case& c : cases) {
    RbReport loaded = saved;
    c.change(loaded);
    EXPECT_EQ(SameStoredContent(saved, loaded), c.same) << c.what;
  }
}

}  // namespace
