// Projector inventory table and the choice of table by source.
#include <gtest/gtest.h>

#include "report/tables/report_tables.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// Builds scenes from a few projectors and compares the cell texts of the inventory table, and
// checks which table a source number selects. Scene wraps the projectors and Texts flattens a row,
// so a whole line is compared at once. The projectors start from the shared MakeProjector and then
// lose or change single figures, so each fallback text can be traced to one field.
std::vector<std::string> Texts(const RbTableRow& row) {
  std::vector<std::string> texts;
  for (const RbTableCell& cell : row.cells) texts.push_back(cell.text);
  return texts;
}

RbSceneData Scene(std::vector<RbSceneProjector> projectors) {
  RbSceneData scene;
  scene.projectors = std::move(projectors);
  return scene;
}

}  // namespace

TEST(ReportInventoryTable, OutOfRangeSourcesGiveTheInventory) {
  const std::vector<std::string> headers{"ID", "Model", "Brightness", "Resolution", "Lens", "Power"};
  // 1 to 4 choose the other tables, as the header checks below show; 0 is the inventory's place,
  // and 7 and -1 fall back to it. An empty scene gives no rows but a note.
  for (int source : {0, 7, -1}) {
    const RbTable table = BuildReportTable(source, RbSceneData{});
    EXPECT_EQ(table.headers, headers) << source;
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(table.columnWidths.empty());
    EXPECT_EQ(table.note, "No projector in the scene.");
  }
  EXPECT_EQ(BuildReportTable(1, RbSceneData{}).headers[2], "Position X/Y/Z (m)");
  EXPECT_EQ(BuildReportTable(2, RbSceneData{}).headers[0], "Surface");
  EXPECT_EQ(BuildReportTable(3, RbSceneData{}).headers[0], "Item");
  EXPECT_EQ(BuildReportTable(4, RbSceneData{}).headers[0], "Rig");
}

TEST(ReportInventoryTable, RowsPrintCatalogueFiguresPerProjector) {
  RbSceneProjector rig = MakeProjector(1);
  rig.rows = 1;
  // One row of two machines: the brightness keeps the factor, "2 × 20 000 lm", while the power is
  // summed, 2 x 450 = 900 W.
  rig.columns = 2;  // 2 x 20000 lm, 2 x 450 W
  rig.throwRatioMin = 0.8;
  rig.throwRatioMax = 1.5;

  RbSceneProjector fixed = MakeProjector(2);
  fixed.lensName.clear();
  // Equal ends print as one ratio, "1,2:1", and without a lens name the separating dot goes too. A
  // height of 0 turns the whole resolution into a dash.
  fixed.throwRatioMin = fixed.throwRatioMax = 1.2;
  fixed.resolutionHeight = 0;
  fixed.lumens = 0;

  RbSceneProjector custom = MakeProjector(3);
  custom.custom = true;
  custom.brandName.clear();
  custom.modelName = "Custom projector";
  custom.lumens = -1;
  custom.lensName.clear();
  // The ends differ, but both round to 1,00 at two decimals, so one figure is printed and not
  // "1,00–1,00:1".
  custom.throwRatioMin = 0.999;
  custom.throwRatioMax = 1.003;

  // Only the label is set: the model stays empty, brightness and power read "unknown", and
  // resolution and throw ratio are dashes.
  RbSceneProjector unknown;  // a catalogue id the catalogue does not hold
  unknown.label = "P4";

  const RbTable table = BuildInventoryTable(Scene({rig, fixed, custom, unknown}));
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_EQ(Texts(table.rows[0]),
            (std::vector<std::string>{"P1", "Lumora LX-10 (rig of 2)", "2 " + kTimes + " 20" + kNbsp + "000 lm",
                                      "1920" + kTimes + "1200",
                                      "Standard zoom " + kMiddot + " 0,80" + kEnDash + "1,50:1", "900 W"}));
  EXPECT_EQ(Texts(table.rows[1]),
            (std::vector<std::string>{"P2", "Lumora LX-20", "unknown", kEmDash, "1,2:1", "450 W"}));
  EXPECT_EQ(Texts(table.rows[2]),
            (std::vector<std::string>{"P3", "Custom projector", "unknown", "1920" + kTimes + "1200", "1,00:1",
                                      "unknown"}));
  EXPECT_EQ(Texts(table.rows[3]), (std::vector<std::string>{"P4", "", "unknown", kEmDash, kEmDash, "unknown"}));
  for (const RbTableRow& row : table.rows) {
    EXPECT_EQ(row.kind, kRbRowPlain);
    for (const RbTableCell& cell : row.cells) EXPECT_FALSE(cell.red);
  }
}
