// Projection surfaces and power budget tables.
#include <gtest/gtest.h>

#include "report/tables/report_tables.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// Checks the surfaces table, which gathers projectors by group name, and the power budget table,
// which adds up the whole scene. Member builds a projector with a chosen group, image size in
// centimetres and illuminance, and Column collects one column of the finished rows for comparison.
// The expected texts carry the rounding and the decimal comma, so a change in formatting fails
// here as much as a change in the sums.
std::vector<std::string> Column(const RbTable& table, size_t column) {
  std::vector<std::string> texts;
  for (const RbTableRow& row : table.rows) texts.push_back(row.cells.at(column).text);
  return texts;
}

RbSceneProjector Member(int place, const std::string& group, double width, double height, double lux) {
  RbSceneProjector p = MakeProjector(place);
  p.groupName = group;
  p.imageWidth = width;
  p.imageHeight = height;
  p.lux = lux;
  return p;
}

}  // namespace

TEST(ReportSurfacesTable, OneLinePerGroupInOrderOfFirstMember) {
  // Stage appears at places 1 and 3 with another group between them, so the lines must follow the
  // first member and not the run of neighbours. An empty group name is shown as Ungrouped.
  RbSceneData scene;
  scene.projectors = {Member(1, "Stage", 400, 225, 640), Member(2, "", 450, 253.125, 812.3),
                      Member(3, "Stage", 300, 168.75, 910)};
  const RbTable table = BuildSurfacesTable(scene);
  EXPECT_EQ(table.headers, (std::vector<std::string>{"Surface", "Projectors", "Images", "Area", "Illuminance"}));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"Stage", "Ungrouped"}));
  EXPECT_EQ(Column(table, 1), (std::vector<std::string>{"P1, P3", "P2"}));
  EXPECT_EQ(Column(table, 2), (std::vector<std::string>{"2 images, up to 4 " + kTimes + " 2,25 m",
                                                         "4,5 " + kTimes + " 2,53 m"}));
  // Areas are summed over the group before rounding: 4 x 2.25 plus 3 x 1.6875 is 14.06, shown as
  // 14. The single image has 4.5 x 2.53, about 11.4, shown as 11.
  EXPECT_EQ(Column(table, 3), (std::vector<std::string>{"14 m\xC2\xB2", "11 m\xC2\xB2"}));
  // Two different values print as a range from lowest to highest, a single one as a rounded figure
  // with a tilde.
  EXPECT_EQ(Column(table, 4), (std::vector<std::string>{"640" + kEnDash + "910 lux", "~812 lux"}));
}

TEST(ReportSurfacesTable, WidestImageUsesTheFirstHeightAndUnlitGroupsReadOff) {
  RbSceneData scene;
  RbSceneProjector off = Member(3, "Tower", 500, 100, 900);
  off.projecting = false;
  off.active = false;
  // Three images tie at 500 cm width, so the height shown is that of the first, 281.25, and not
  // the larger 300. The switched-off member still counts as an image, but its 900 lux is left out.
  scene.projectors = {Member(1, "Tower", 500, 281.25, 0), Member(2, "Tower", 500, 300, 0), off,
                      Member(4, "Dark", 0, 0, 0)};
  const RbTable table = BuildSurfacesTable(scene);
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].cells[2].text, "3 images, up to 5 " + kTimes + " 2,81 m");
  EXPECT_EQ(table.rows[0].cells[4].text, "off");  // the only lit member is switched off
  // A width and height of zero give a dash for both image and area.
  EXPECT_EQ(table.rows[1].cells[2].text, kEmDash);
  EXPECT_EQ(table.rows[1].cells[3].text, kEmDash);
  EXPECT_EQ(table.rows[1].cells[4].text, "off");
  EXPECT_TRUE(BuildSurfacesTable(RbSceneData{}).rows.empty());
}

TEST(ReportPowerBudgetTable, RigAndCustomProjectorAddUpUnitsPowerAndHeat) {
  RbSceneData scene;
  RbSceneProjector single = MakeProjector(1);
  RbSceneProjector rig = MakeProjector(2);
  // Two rows make this one projector two machines, so three projectors count as four units.
  rig.rows = 2;
  RbSceneProjector custom = MakeProjector(3);
  custom.custom = true;
  scene.projectors = {single, rig, custom};

  const RbTable table = BuildPowerBudgetTable(scene);
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"Projectors", "Total power", "Current at 230 V",
                                                         "16 A circuits", "Heat output", "Per hour of operation"}));
  // The custom projector counts as a unit but adds no watts: three units at 450 W give 1350 W.
  // From that follow 1350 / 230 = 5,9 A, about 3.412 BTU/h per watt and 1,35 kWh for an hour.
  EXPECT_EQ(Column(table, 1),
            (std::vector<std::string>{"3 active of 3 (4 units)", "1" + kNbsp + "350 W (1 without a published figure)",
                                      "5,9 A", "1 dedicated", "~ 4" + kNbsp + "606 BTU/h", "~ 1,35 kWh"}));
}

TEST(ReportPowerBudgetTable, InactiveProjectorsAndTheCircuitBoundary) {
  RbSceneData scene;
  RbSceneProjector idle = MakeProjector(1);
  idle.active = false;
  scene.projectors = {idle};
  EXPECT_EQ(Column(BuildPowerBudgetTable(scene), 1),
            (std::vector<std::string>{"0 active of 1", "0 W", "0,0 A", "0 dedicated", "~ 0 BTU/h", "~ 0,00 kWh"}));

  struct Case {
    double watts;
    std::string circuits;
  };
  // 2944 W at 230 V is 12.8 A, which is 80 % of 16 A. Exactly that load still fits one circuit,
  // and one watt more needs a second. The 0 W case must stay last, because the check after the
  // loop reuses the scene it leaves behind.
  for (const Case& c : {Case{2944, "1 dedicated"}, Case{2945, "2 dedicated"}, Case{0, "0 dedicated"}}) {
    RbSceneProjector p = MakeProjector(1);
    p.power = c.watts;
    scene.projectors = {p};
    const RbTable table = BuildPowerBudgetTable(scene);
    EXPECT_EQ(table.rows[3].cells[1].text, c.circuits) << c.watts;
    EXPECT_EQ(table.rows[1].cells[1].text.find("without"), std::string::npos);  // 0 W is a published figure
  }
  EXPECT_EQ(BuildPowerBudgetTable(scene).rows[2].cells[1].text, "0,0 A");
  scene.projectors[0].power = 2944;
  EXPECT_EQ(BuildPowerBudgetTable(scene).rows[2].cells[1].text, "12,8 A");

  const RbTable empty = BuildPowerBudgetTable(RbSceneData{});
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.note, "No projector in the scene.");
}
