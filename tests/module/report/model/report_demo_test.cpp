// Demo report: header, sections, ids and the cameras picked from the scene.
#include <gtest/gtest.h>

#include "report/model/report_demo.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// Projectors are numbered from 1. The camera choices come last because the list also holds one
// entry for each projector already in the scene.
RbSceneData SceneWithProjectors(int count, int sceneCameras) {
  RbSceneData scene;
  for (int i = 1; i <= count; ++i) scene.projectors.push_back(MakeProjector(i));
  AddCameraChoices(scene, sceneCameras);
  return scene;
}

// Searches the sections in order and throws for an unknown id, so a missing block fails the test
// instead of giving a null to check. The result refers into the report, which must outlive it:
// pass a named report, not a temporary one.
const RbBlock& Block(const RbReport& report, int id) {
  for (const RbSection& s : report.sections) {
    for (const RbBlock& b : s.blocks) {
      if (b.id == id) return b;
    }
  }
  throw std::runtime_error("no block " + std::to_string(id));
}

}  // namespace

TEST(ReportDemo, FiveSectionsWithIdsOneToFourteen) {
  const RbReport report = MakeDemoReport(SceneWithProjectors(3, 1));
  ASSERT_EQ(report.sections.size(), 5u);
  EXPECT_EQ(report.nextId, 15);
  // Sections and blocks share one counter in document order: section 1 holds blocks 2 and 3,
  // section 4 holds block 5, section 6 holds 7 and 8, section 9 holds 10 to 12, and section 13
  // holds 14. The next free id is therefore 15, and adding a block shifts every later number.
  const int sectionIds[] = {1, 4, 6, 9, 13};
  const char* titles[] = {"The scene", "Projection surfaces", "Projector inventory", "Placement", "Power budget"};
  std::vector<int> blockIds;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(report.sections[i].id, sectionIds[i]);
    EXPECT_EQ(report.sections[i].title, titles[i]);
    EXPECT_FALSE(report.sections[i].newPage || report.sections[i].reservedFlag);
    for (const RbBlock& b : report.sections[i].blocks) blockIds.push_back(b.id);
  }
  EXPECT_EQ(blockIds, (std::vector<int>{2, 3, 5, 7, 8, 10, 11, 12, 14}));
  EXPECT_EQ(Block(report, 5).tableSource, 2);
  EXPECT_EQ(Block(report, 8).tableSource, 0);
  EXPECT_EQ(Block(report, 11).tableSource, 1);
  EXPECT_EQ(Block(report, 14).tableSource, 3);
  EXPECT_EQ(report.title, "Lights on the Hall " + kEmDash + " Sound & Light Show 2026");
  EXPECT_EQ(report.dates, "12 " + kEnDash + " 21 December 2026");
  // The prefix is 8 characters long, which is the 8 taken off in the comparison below: what
  // remains of the client must equal a tail of the same length in the place.
  EXPECT_EQ(report.client.rfind("City of ", 0), 0u);
  // The client is the city named at the end of the place.
  EXPECT_EQ(report.place.substr(report.place.size() - (report.client.size() - 8)), report.client.substr(8));
  EXPECT_EQ(report.version.rfind("v1.2 " + kEmDash + " ", 0), 0u);
  EXPECT_TRUE(report.showHeader);
}

TEST(ReportDemo, FramesLookThroughTheScenesProjectorsAndFirstSceneCamera) {
  struct Case {
    int projectors;
    std::vector<int> expected;  // 0 = "top", n = projector n
  };
  // With one projector its camera serves both later frames. With four the third frame looks
  // through P3, so it is neither the second projector nor the last.
  for (const Case& c : {Case{0, {0, 0, 0}}, Case{1, {0, 1, 1}}, Case{2, {0, 1, 2}}, Case{4, {0, 1, 3}}}) {
    const RbSceneData scene = SceneWithProjectors(c.projectors, 0);
    const RbReport report = MakeDemoReport(scene);
    const RbBlock& frames = Block(report, 3);
    ASSERT_EQ(frames.cameras.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      // Projector n sits at index n - 1; the 0 that stands for the top view must be sorted out
      // first, as it would index before the list.
      const std::string expected = c.expected[i] == 0 ? "top" : scene.projectors[c.expected[i] - 1].cameraId;
      EXPECT_EQ(frames.cameras[i], expected) << c.projectors << " projectors, frame " << i;
    }
    EXPECT_EQ(frames.layout, 2);
    EXPECT_EQ(frames.patternBits, (std::vector<bool>{false, true, true}));
  }

  // Without a scene camera the audience frame falls back to the current viewport.
  const RbReport bare = MakeDemoReport(SceneWithProjectors(0, 0));
  EXPECT_EQ(Block(bare, 12).cameras, std::vector<std::string>{"view"});
  RbSceneData scene = SceneWithProjectors(1, 2);  // top, view, Cam1, Cam2, projector: Cam1 comes first
  // Moves a projector camera to the place where the first scene camera stood. The expected choice
  // is then Cam2 at index 3, which shows that the pick goes by kind and list order, not by a fixed
  // position or by the lowest name.
  std::swap(scene.cameras[2], scene.cameras[4]);  // top, view, projector, Cam2, Cam1
  const RbReport report = MakeDemoReport(scene);
  const RbBlock& audience = Block(report, 12);
  EXPECT_EQ(audience.cameras, std::vector<std::string>{scene.cameras[3].id});
  EXPECT_EQ(audience.quality, 1);
  EXPECT_EQ(audience.aspect, 3);
  EXPECT_EQ(audience.layout, 0);
  EXPECT_EQ(audience.caption, "View from the audience");
}

TEST(ReportDemo, DateTextNamesTheMonthInEnglish) {
  // Months count from 0, so 2 is March and 11 is December. Values outside 0 to 11 are held to the
  // nearest end: 12 still reads December and -1 reads January.
  EXPECT_EQ(ReportDateText(5, 2, 2027), "5 March 2027");
  EXPECT_EQ(ReportDateText(21, 11, 2026), "21 December 2026");
  EXPECT_EQ(ReportDateText(1, 12, 2026), "1 December 2026");
  EXPECT_EQ(ReportDateText(1, -1, 2026), "1 January 2026");
}
