// Projector labels and rig summary lines, and the table record's operations.
#include <gtest/gtest.h>

#include "report/model/report_labels.h"
#include "report/tables/report_table.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

TEST(ReportLabels, ProjectorLabelNamesBrandModelAndRigSize) {
  RbSceneProjector p = MakeProjector(1);
  // A projector that is no rig gets the brand and model alone. With an empty brand the space
  // before the model goes too, and the rig size appears once rows times columns is above 1, as in
  // 1 x 3.
  EXPECT_EQ(ProjectorLabel(p), "Lumora LX-10");
  p.brandName.clear();
  p.modelName = "Custom projector";
  p.rows = 1;
  p.columns = 3;
  EXPECT_EQ(ProjectorLabel(p), "Custom projector (rig of 3)");
  // A grid of 0 x 0 reads as a single projector, not as a rig of 0.
  p.rows = 0;
  p.columns = 0;
  EXPECT_EQ(ProjectorLabel(p), "Custom projector");
}

TEST(ReportLabels, RigSummaryGivesGridSpacingAndTotalBrightness) {
  RbSceneProjector p = MakeProjector(1);
  MakeRig(p, 2, 2, 44, 120);  // first machine at -60 / -22 cm, last at +60 / +22 cm
  // Spacing and width come from the machine positions: 22 - (-22) = 44 cm between rows and 60 -
  // (-60) = 120 cm across, shown in metres. The total is 4 x 20 000 lm.
  EXPECT_EQ(RigSummaryLine(p), "Rig 2 " + kTimes + " 2 " + kEmDash + " 4 machines, 0,44 m apart, 1,20 m across " +
                                   kMiddot + " 4 " + kTimes + " 20" + kNbsp + "000 = 80" + kNbsp + "000 lm");

  MakeRig(p, 1, 3, 0, 150);
  // Unknown brightness drops the whole lumen part. A single row has no spacing to name and, in the
  // next rig, a single column has no width, so each of those parts drops out too.
  p.lumens = 0;
  EXPECT_EQ(RigSummaryLine(p), "Rig 1 " + kTimes + " 3 " + kEmDash + " 3 machines, 1,50 m across");
  MakeRig(p, 3, 1, 40, 0);
  EXPECT_EQ(RigSummaryLine(p), "Rig 3 " + kTimes + " 1 " + kEmDash + " 3 machines, 0,40 m apart");

  // The grid still says 3 x 1, so the line keeps its three machines. Only the spacing needs the
  // records, and it must not read past the one that is left.
  p.machines.resize(1);  // too few records: spacing 0
  EXPECT_EQ(RigSummaryLine(p), "Rig 3 " + kTimes + " 1 " + kEmDash + " 3 machines, 0,00 m apart");
}

TEST(ReportTableRecord, NotesAndRowsKeepTheirOrderAndClearEmptiesAll) {
  RbTable table;
  table.headers = {"A", "B"};
  table.columnWidths = {1, 2};
  // This field is separate from the note row added next: the row takes its place among the rows,
  // while the field does not count as one.
  table.note = "empty";
  table.AddNote("a note");
  std::vector<RbTableCell> cells = {{"x"}, {"y", true}};
  table.AddRow(std::move(cells));
  // The row takes over the caller's cells, so the vector passed in is left empty.
  EXPECT_TRUE(cells.empty());
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].kind, kRbRowNote);
  ASSERT_EQ(table.rows[0].cells.size(), 1u);
  EXPECT_EQ(table.rows[0].cells[0].text, "a note");
  EXPECT_FALSE(table.rows[0].cells[0].red);
  EXPECT_EQ(table.rows[1].kind, kRbRowPlain);
  EXPECT_TRUE(table.rows[1].cells[1].red);

  table.Clear();
  EXPECT_TRUE(table.headers.empty() && table.columnWidths.empty() && table.rows.empty() && table.note.empty());
}
