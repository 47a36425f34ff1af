// Placement table: projector lines, rig notes and machine detail lines with their red shifts.
#include <gtest/gtest.h>

#include "report/tables/report_tables.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

// Checks the cells of the placement table, from single projectors to rigs. A projector gives one
// plain line; a rig with enough machine records adds a note line and then one detail line per
// machine, so row indexes are counted through the projectors before it. Lengths go in as
// centimetres and come out as metres with a decimal comma.
TEST(ReportPlacementTable, ProjectorLinePrintsPositionAimThrowShiftAndLux) {
  RbSceneData scene;
  RbSceneProjector p = MakeProjector(1);
  // 150 cm prints as "+1,5" and -40 cm as "−0,4", while the height of 200 cm is a plain "2"
  // without a sign.
  p.x = 150;
  p.y = 200;
  p.z = -40;
  // Angles are rounded to one decimal, 1.24 to "+1,2" and -3.06 to "−3,1"; a zero carries no sign.
  p.heading = 1.24;
  p.pitch = 0;
  p.bank = -3.06;
  p.throwDistance = 1234;
  p.shiftH = 12.5;
  p.shiftV = -3;
  p.lux = 1250;
  scene.projectors = {p};

  const RbTable table = BuildPlacementTable(scene);
  EXPECT_EQ(table.headers.size(), 8u);
  // The eight widths add up to 100, so a changed column must be balanced by another.
  EXPECT_EQ(table.columnWidths, (std::vector<double>{9.5, 9.5, 20, 20, 10, 10.5, 10.5, 10}));
  ASSERT_EQ(table.rows.size(), 1u);
  const auto& c = table.rows[0].cells;
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].text, "P1");
  EXPECT_EQ(c[1].text, kEmDash);
  EXPECT_EQ(c[2].text, "+1,5 / 2 / " + kMinus + "0,4");
  EXPECT_EQ(c[3].text, "+1,2 / 0 / " + kMinus + "3,1");
  EXPECT_EQ(c[4].text, "12,3 m");
  EXPECT_EQ(c[5].text, "+12,5" + kNbsp + "%");
  EXPECT_EQ(c[6].text, kMinus + "3" + kNbsp + "%");
  EXPECT_EQ(c[7].text, "~1" + kNbsp + "250");
}

TEST(ReportPlacementTable, IlluminanceAndDistanceFallbacks) {
  RbSceneData scene;
  RbSceneProjector off = MakeProjector(1);
  // Two ways of giving no light have their own texts: an inactive projector reads "off", an active
  // one that does not project "lamp off".
  off.active = false;
  RbSceneProjector lampOff = MakeProjector(2);
  lampOff.projecting = false;
  lampOff.throwDistance = 0;
  lampOff.groupName = "Tower";
  scene.projectors = {off, lampOff};
  const RbTable table = BuildPlacementTable(scene);
  EXPECT_EQ(table.rows[0].cells[7].text, "off");
  EXPECT_EQ(table.rows[1].cells[7].text, "lamp off");
  EXPECT_EQ(table.rows[1].cells[4].text, kEmDash);
  EXPECT_EQ(table.rows[1].cells[1].text, "Tower");
  EXPECT_TRUE(BuildPlacementTable(RbSceneData{}).rows.empty());
}

TEST(ReportPlacementTable, RigGetsSummaryNoteAndOneDetailLinePerMachine) {
  RbSceneData scene;
  RbSceneProjector p = MakeProjector(1);
  // Two rows 44 cm apart and two columns 120 cm apart. Machine a lies half a step from the centre
  // each way: 150 - 60 = 90 cm and 600 - 22 = 578 cm.
  MakeRig(p, 2, 2, 44, 120);
  p.shiftH = 90;  // projector lines never turn red
  // Machine b is out of reach sideways and machine c both ways, so the loop below sees each shift
  // cell red and not red on its own.
  p.machines[1].outOfReachH = true;
  p.machines[2].outOfReachH = true;
  p.machines[2].outOfReachV = true;
  scene.projectors = {p};

  const RbTable table = BuildPlacementTable(scene);
  // One projector line, one note and four machine lines; machine i is therefore row 2 + i.
  ASSERT_EQ(table.rows.size(), 6u);
  EXPECT_EQ(table.rows[0].kind, kRbRowPlain);
  for (const RbTableCell& cell : table.rows[0].cells) EXPECT_FALSE(cell.red);
  EXPECT_EQ(table.rows[1].kind, kRbRowNote);
  EXPECT_EQ(table.rows[1].cells[0].text.rfind("Rig 2 " + kTimes + " 2", 0), 0u);
  const char letters[] = {'a', 'b', 'c', 'd'};
  for (int i = 0; i < 4; ++i) {
    const RbTableRow& row = table.rows[2 + i];
    EXPECT_EQ(row.kind, kRbRowDetail);
    ASSERT_EQ(row.cells.size(), 8u);
    EXPECT_EQ(row.cells[0].text, "P1" + kNbsp + kMiddot + kNbsp + letters[i]);
    EXPECT_TRUE(row.cells[1].text.empty() && row.cells[4].text.empty() && row.cells[7].text.empty());
    EXPECT_EQ(row.cells[5].red, p.machines[i].outOfReachH);
    EXPECT_EQ(row.cells[6].red, p.machines[i].outOfReachV);
    for (int j : {0, 1, 2, 3, 4, 7}) EXPECT_FALSE(row.cells[j].red);
  }
  // Machine a sits at x 150 - 60 cm, y 600 - 22 cm: two decimals on machine lines.
  EXPECT_EQ(table.rows[2].cells[2].text, "+0,9 / 5,78 / " + kMinus + "12");
}

TEST(ReportPlacementTable, RigWithoutEnoughRecordsAndLateUnitsPrintAsDigits) {
  RbSceneData scene;
  RbSceneProjector few = MakeProjector(1);
  few.rows = 2;
  // One record for two rows is too few, so this rig gets its projector line only.
  few.machines.resize(1);
  RbSceneProjector big = MakeProjector(2);
  MakeRig(big, 1, 28, 0, 50);
  scene.projectors = {few, big};
  const RbTable table = BuildPlacementTable(scene);
  ASSERT_EQ(table.rows.size(), 1u + 1u + 1u + 28u);
  EXPECT_EQ(table.rows[1].kind, kRbRowPlain);  // no note for the rig without records
  // Rows 0 and 1 are the two projectors and row 2 the note, so machine lines begin at 3. Index 25
  // is the last letter, "z"; index 26 prints its number counted from one, "27".
  EXPECT_EQ(table.rows[3 + 25].cells[0].text, "P2" + kNbsp + kMiddot + kNbsp + "z");
  EXPECT_EQ(table.rows[3 + 26].cells[0].text, "P2" + kNbsp + kMiddot + kNbsp + "27");
  EXPECT_EQ(RigUnitLetter(26), "27");
  EXPECT_EQ(RigUnitLetter(0), "a");
}
