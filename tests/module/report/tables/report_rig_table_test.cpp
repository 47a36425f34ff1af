// Rig table: notes naming each rig, machine lines with slot, offset, shift and landing, and the
// warning when no single shift serves every machine.
#include <gtest/gtest.h>

#include "report/tables/report_tables.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// Checks the text and the red marks that BuildRigTable gives for hand-made scenes. MakeProjector
// and MakeRig from the shared support set up the machines, a test then changes the flags it is
// about, and the finished rows are compared cell by cell. A rig comes out as one heading line, one
// detail line per machine and, when no shared shift fits, a closing note line. Column reads one
// column from the lines of a single kind, so headings and notes stay out of the comparison.
std::vector<std::string> Column(const RbTable& table, size_t column, int kind) {
  std::vector<std::string> texts;
  for (const RbTableRow& row : table.rows) {
    if (row.kind == kind) texts.push_back(row.cells.at(column).text);
  }
  return texts;
}

}  // namespace

// Two projectors without a rig still give headers and widths, but no rows. The note then says why
// the table is empty.
TEST(ReportRigTable, SingleMachinesAddNothing) {
  RbSceneData scene;
  scene.projectors = {MakeProjector(1), MakeProjector(2)};
  const RbTable table = BuildRigTable(scene);
  EXPECT_EQ(table.headers, (std::vector<std::string>{"Rig", "Unit", "Slot", "Offset", "Shift H", "Shift V",
                                                      "How it lands"}));
  EXPECT_EQ(table.columnWidths, (std::vector<double>{8, 8, 16, 11, 11, 11, 35}));
  EXPECT_TRUE(table.rows.empty());
  EXPECT_EQ(table.note, "No rig in the scene: every projector is a single machine.");
}

TEST(ReportRigTable, RowOfThreeNamesColumnsAndOffsetsAcross) {
  RbSceneData scene;
  RbSceneProjector p = MakeProjector(1);
  // One row of three machines, 60 cm apart, puts them at -60, 0 and +60 cm, which the table prints
  // in metres.
  MakeRig(p, 1, 3, 0, 60);
  scene.projectors = {p};
  const RbTable table = BuildRigTable(scene);
  // One heading line and three machine lines. The heading multiplies the light of one machine: 3
  // times 20 000 gives 60 000 lm.
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_EQ(table.rows[0].cells[0].text, "P1 " + kMiddot + " Lumora LX-10 (rig of 3) " + kEmDash + " Rig 1 " + kTimes +
                                             " 3 " + kEmDash + " 3 machines, 0,60 m across " + kMiddot + " 3 " +
                                             kTimes + " 20" + kNbsp + "000 = 60" + kNbsp + "000 lm");
  EXPECT_EQ(Column(table, 2, kRbRowDetail), (std::vector<std::string>{"col 1", "col 2", "col 3"}));
  // The middle machine has no offset on either axis, so a dash stands there instead of a zero.
  EXPECT_EQ(Column(table, 3, kRbRowDetail),
            (std::vector<std::string>{kMinus + "0,6 across m", kEmDash, "+0,6 across m"}));
  EXPECT_EQ(Column(table, 6, kRbRowDetail), std::vector<std::string>(3, "lens shift " + kEmDash + " on the shared image"));
}

TEST(ReportRigTable, TwoByTwoRigWithAMachineThatRunsOut) {
  RbSceneData scene;
  RbSceneProjector p = MakeProjector(1);
  // Spacings of 44 and 120 cm over two rows and two columns put each machine half a spacing from
  // the centre: 0,22 m up or down and 0,6 m across.
  MakeRig(p, 2, 2, 44, 120);
  p.imageWidth = 480;
  p.sharedShiftFits = false;
  p.machines[3].runsOut = true;
  p.machines[3].outOfReachV = true;
  p.machines[3].residualDistance = 8.83;
  p.machines[2].runsOut = true;
  p.machines[2].residualDistance = 12.0;
  scene.projectors = {p};

  const RbTable table = BuildRigTable(scene);
  // Heading, four machines and the closing note. The heading comes first, so machines[3] is read
  // from rows[4] and machines[2] from rows[3].
  ASSERT_EQ(table.rows.size(), 6u);
  EXPECT_EQ(Column(table, 2, kRbRowDetail),
            (std::vector<std::string>{"row 1, col 1", "row 1, col 2", "row 2, col 1", "row 2, col 2"}));
  EXPECT_EQ(table.rows[1].cells[3].text, kMinus + "0,22 up, " + kMinus + "0,6 across m");
  EXPECT_EQ(table.rows[4].cells[3].text, "+0,22 up, +0,6 across m");
  // The distance keeps one decimal when it has one, so 8.83 becomes 8,8, while 12.0 further down
  // prints as plain 12.
  EXPECT_EQ(table.rows[4].cells[6].text, "shift runs out " + kEmDash + " this one lands 8,8 cm off the shared image");
  EXPECT_TRUE(table.rows[4].cells[6].red);
  // The shift cells turn red by axis. This machine is out of reach vertically alone, so column 5
  // is red and column 4 is not.
  EXPECT_TRUE(table.rows[4].cells[5].red);
  EXPECT_FALSE(table.rows[4].cells[4].red);
  EXPECT_EQ(table.rows[3].cells[6].text, "shift runs out " + kEmDash + " this one lands 12 cm off the shared image");
  EXPECT_FALSE(table.rows[1].cells[6].red);
  EXPECT_EQ(table.rows[5].kind, kRbRowNote);
  EXPECT_EQ(table.rows[5].cells[0].text,
            "The lens cannot span this frame at 4,80 m of image: no single shift puts every machine on the same "
            "rectangle, and the machines stay parallel, so their pictures land apart. Tighten the frame, or change "
            "the lens.");
}

TEST(ReportRigTable, WithoutImageCircleEveryLineIsRedWhateverItsShift) {
  RbSceneData scene;
  RbSceneProjector p = MakeProjector(1);
  MakeRig(p, 2, 1, 40, 0);
  p.imageCircleKnown = false;
  p.machines[0].outOfReachH = true;
  scene.projectors = {p};
  const RbTable table = BuildRigTable(scene);
  ASSERT_EQ(table.rows.size(), 3u);  // the shared shift fits: no warning
  for (int i : {1, 2}) {
    EXPECT_EQ(table.rows[i].cells[6].text, "no image circle for this model " + kEmDash +
                                               " this is what the slot demands, not what the lens reaches");
    EXPECT_TRUE(table.rows[i].cells[6].red);
    EXPECT_EQ(table.rows[i].cells[2].text, i == 1 ? "row 1" : "row 2");
  }
  // The landing text is red on both lines, but a shift cell still follows its own machine's flag,
  // and just the first machine has outOfReachH set.
  EXPECT_TRUE(table.rows[1].cells[4].red);
  EXPECT_FALSE(table.rows[2].cells[4].red);
  EXPECT_EQ(Column(table, 1, kRbRowDetail), (std::vector<std::string>{"a", "b"}));
}
