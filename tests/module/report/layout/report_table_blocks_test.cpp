// Table blocks: column edges, heading, rows, detail and red cells, the legend, and the split of a
// table taller than a page.
#include <gtest/gtest.h>

#include "report/layout/report_pagination.h"
#include "report/layout/report_table_blocks.h"
#include "report/pdf/report_pdf_writer.h"
#include "report/layout/report_text_metrics.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// The note is carried by every table built here, but it is only laid out when the table has no
// rows.
RbTable Table(std::vector<std::string> headers, std::vector<double> widths = {}) {
  RbTable table;
  table.headers = std::move(headers);
  table.columnWidths = std::move(widths);
  table.note = "No projector in the scene.";
  return table;
}

RbTableRow Row(int kind, std::vector<RbTableCell> cells) { return RbTableRow{kind, std::move(cells)}; }

// Lays out a ready-made table without a scene. The flow starts empty, so the table's first item
// has index 0, which the repeatItem checks rely on.
std::vector<RbFlowItem> LayOut(const RbTable& table, bool expand = true, bool flag = true) {
  RbBlock block;
  block.kind = kRbBlockTable;
  block.expandStacks = expand;
  block.flagRange = flag;
  std::vector<RbFlowItem> flow;
  AppendTableItems(table, block, flow);
  return flow;
}

const std::string kLegendStart = "In red: the lens ran out on that axis.";

// The legend is the last flow item and its text may wrap over several operations, so only the
// start of the first one is compared.
bool HasLegend(const std::vector<RbFlowItem>& flow) {
  return !flow.empty() && !flow.back().ops.empty() && flow.back().ops[0].text.rfind(kLegendStart, 0) == 0;
}

}  // namespace

TEST(ReportTableBlocks, ColumnEdgesFollowRelativeWidthsOrFallBackToEqualColumns) {
  struct Case {
    std::vector<double> widths;
    std::vector<double> headerX;
  };
  // Widths are shares of 472: 1, 1, 2 put the edges at 0, 118 and 236, and the cell padding adds
  // 4. Two widths for three columns, or widths that sum to zero, give equal columns of 472 / 3.
  const Case cases[] = {{{1, 1, 2}, {4, 122, 240}},
                        {{1, 1}, {4, 4 + 472.0 / 3, 4 + 2 * 472.0 / 3}},
                        {{0, 0, 0}, {4, 4 + 472.0 / 3, 4 + 2 * 472.0 / 3}}};
  for (const Case& c : cases) {
    const auto flow = LayOut(Table({"A", "B", "C"}, c.widths));
    ASSERT_EQ(flow.size(), 1u);
    for (size_t j = 0; j < 3; ++j) {
      const RbPageOp* header = FindText(flow[0].ops, std::string(1, static_cast<char>('A' + j)));
      ASSERT_NE(header, nullptr);
      EXPECT_NEAR(header->x, c.headerX[j], 1e-9);
      EXPECT_NEAR(header->y, 3 + 8.2875, 1e-12);
      EXPECT_TRUE(header->bold);
      EXPECT_EQ(header->fontSize, 7.5);
    }
  }
}

TEST(ReportTableBlocks, EmptyTableShowsHeadingAndNoteOverAHairline) {
  // The literal is split in two because a hex escape takes in every hex digit that follows, and
  // "e" is one.
  const auto flow = LayOut(Table({"Lens", "Dur\xC3\xA9" "e"}));
  ASSERT_EQ(flow.size(), 1u);
  const RbFlowItem& item = flow[0];
  EXPECT_EQ(item.spaceBefore, 8);
  EXPECT_NE(FindText(item.ops, "LENS"), nullptr);
  EXPECT_NE(FindText(item.ops, "DUR\xC3\xA9" "E"), nullptr);
  const RbPageOp* note = FindText(item.ops, "No projector in the scene.");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->colour, RbMuted);
  EXPECT_NEAR(note->x, 4, 1e-12);
  // The note's baseline is the heading's 18.625, then 3 of padding, then 9.945 down to the
  // baseline of size 9 text.
  EXPECT_NEAR(note->y, 18.625 + 3 + 9.945, 1e-9);
  const auto rules = OpsOfKind(item.ops, kRbOpRule);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0]->colour, RbLineGrey);
  EXPECT_NEAR(rules[0]->y, 11.625 + 6, 1e-12);
  EXPECT_EQ(rules[1]->colour, RbHairlineGrey);
  // The note takes up a row like body text does: one line of 13.95 plus 7 around it.
  EXPECT_NEAR(item.height, 18.625 + 13.95 + 7, 1e-9);
  EXPECT_TRUE(LayOut(RbTable{}).empty());  // no headers: nothing
}

TEST(ReportTableBlocks, DetailRowsAndRedCellsFollowTheBlockFlags) {
  RbTable table = Table({"ID", "Shift"});
  table.AddRow({{"P1"}, {"+3 %"}});
  table.AddNote("Rig summary");
  // The second member of a cell marks it as out of range. It only turns red if the block's
  // flagRange is set.
  table.rows.push_back(Row(kRbRowDetail, {{"P1 a"}, {"+90 %", true}}));

  const auto shown = LayOut(table);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(HasLegend(shown));
  EXPECT_EQ(shown[1].spaceBefore, 4);
  EXPECT_EQ(shown[1].ops[0].colour, RbAlert);
  // The legend has one operation per wrapped line, and a line is 12.4 high.
  EXPECT_NEAR(shown[1].height, 12.4 * static_cast<double>(shown[1].ops.size()), 1e-9);
  const RbPageOp* red = FindText(shown[0].ops, "+90 %");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->colour, RbAlert);
  const RbPageOp* detail = FindText(shown[0].ops, "P1 a");
  EXPECT_EQ(detail->colour, RbMuted);
  // Detail rows are indented by 12 on top of the cell padding of 4, as are the notes between rows.
  EXPECT_NEAR(detail->x, 4 + 12, 1e-12);
  const RbPageOp* note = FindText(shown[0].ops, "Rig summary");
  EXPECT_EQ(note->colour, RbAccentDark);
  EXPECT_NEAR(note->x, 16, 1e-12);
  EXPECT_EQ(FindText(shown[0].ops, "P1")->colour, RbInk);

  const auto unflagged = LayOut(table, true, false);
  ASSERT_EQ(unflagged.size(), 1u);
  // Without flagging, the cell falls back to the muted colour of its detail row, and the legend
  // goes too.
  EXPECT_EQ(FindText(unflagged[0].ops, "+90 %")->colour, RbMuted);

  const auto folded = LayOut(table, false, true);
  ASSERT_EQ(folded.size(), 1u);  // the red cell is hidden, so no legend either
  EXPECT_EQ(FindText(folded[0].ops, "+90 %"), nullptr);
  EXPECT_LT(folded[0].height, shown[0].height);

  RbTable onlyDetails = Table({"ID"});
  onlyDetails.rows.push_back(Row(kRbRowDetail, {{"x"}}));
  const auto heading = LayOut(onlyDetails, false);
  ASSERT_EQ(heading.size(), 1u);
  // A table whose rows are all hidden is not an empty table: only the heading's 18.625 remains,
  // and the note for empty tables does not appear.
  EXPECT_NEAR(heading[0].height, 18.625, 1e-12);
}

TEST(ReportTableBlocks, PlacementLabelsOfALargeRigNeverBreak) {
  RbSceneData scene;
  scene.projectors.push_back(MakeProjector(1));
  // 3 x 9 gives 27 units, one more than the alphabet has letters, so the last label ends in a
  // number.
  MakeRig(scene.projectors[0], 3, 9, 30, 40);
  RbBlock block;
  block.kind = kRbBlockTable;
  block.tableSource = 1;
  std::vector<RbFlowItem> flow;
  AppendTableBlock(block, scene, flow);
  ASSERT_FALSE(flow.empty());
  const std::vector<RbPageOp>& ops = flow[0].ops;

  for (const std::string unit : {"a", "z", "27"}) {
    // The parts are joined by no-break spaces, so the label offers the wrapper no blank to break
    // at; only a column that is too narrow could cut it.
    const std::string label = "P1" + kNbsp + kMiddot + kNbsp + unit;
    const RbPageOp* cell = FindText(ops, label);
    ASSERT_NE(cell, nullptr) << unit;
    EXPECT_NEAR(cell->x, 4 + 12, 1e-12);
  }
  // A "27" cut between its digits would leave a lone "7" on the next line.
  EXPECT_EQ(FindText(ops, "7"), nullptr);
  // The ID column grew by what the widest column gave up: the table keeps its width.
  const RbPageOp* lux = FindText(ops, "LUX");
  ASSERT_NE(lux, nullptr);
  // The last column still starts at 0.9 of the table width, so widening the ID column did not push
  // it to the right.
  EXPECT_NEAR(lux->x, 472 * 0.9 + 4, 1e-9);
  const RbPageOp* surface = FindText(ops, "SURFACE");
  // The label's width at size 9, plus 4 of padding on both sides and the detail indent of 12.
  const double labelNeeds = RbTextWidth("P1" + kNbsp + kMiddot + kNbsp + "27", 9, false) + 8 + 12;
  // A column's text starts 4 after its edge, so x - 4 is the width of the ID column. It must
  // exceed the need, but by less than 0.1.
  EXPECT_GT(surface->x - 4, labelNeeds);
  EXPECT_LT(surface->x - 4, labelNeeds + 0.1);

  // For people to look at.
  RbReport report = NewReport();
  report.title = "Placement of a rig of 27";
  RbSection section;
  section.id = report.nextId++;
  section.title = "Placement";
  block.id = report.nextId++;
  // The section gets a copy of the block, so the change to expandStacks further down does not
  // affect this report.
  section.blocks.push_back(block);
  report.sections.push_back(section);
  std::string error;
  EXPECT_TRUE(WritePdf(OutputFolder() / "placement_rig_of_27.pdf", LayoutPages(report, scene, {}), report, {}, error));

  // Without the rig's detail lines the labels fit the column as it was given.
  block.expandStacks = false;
  // AppendTableBlock adds to the flow it is given, so the second layout needs an empty one to have
  // its table at index 0.
  std::vector<RbFlowItem> folded;
  AppendTableBlock(block, scene, folded);
  // The ID column keeps its given share, 0.095 x 472 = 44.84.
  EXPECT_NEAR(FindText(folded[0].ops, "SURFACE")->x, 472 * 0.095 + 4, 1e-9);
}

TEST(ReportTableBlocks, CellsWrapInsideTheirColumnAndExtraCellsAreIgnored) {
  RbTable table = Table({"A", "B"}, {1, 3});
  table.AddRow({{"one two three four five six seven eight"}, {"b"}, {"ignored"}});
  const auto flow = LayOut(table);
  ASSERT_EQ(flow.size(), 1u);
  EXPECT_EQ(FindText(flow[0].ops, "ignored"), nullptr);
  int lines = 0;
  for (const RbPageOp& op : flow[0].ops) {
    // Only body text has size 9 (the heading has 7.5), and x 4 is the first column, so this counts
    // the wrapped lines of the long cell.
    if (op.kind == kRbOpText && op.x == 4 && op.fontSize == 9) {
      ++lines;
      // A share of 1 in 4 makes the column 118 wide, less 4 of padding on both sides.
      EXPECT_LE(op.w, 118 - 8);
    }
  }
  EXPECT_GT(lines, 1);
  // The tallest cell sets the row height; the one-line "b" next to it adds nothing.
  EXPECT_NEAR(flow[0].height, 18.625 + 13.95 * lines + 7, 1e-9);
}

TEST(ReportTableBlocks, TableJustWithinAPageStaysWholeAndOneJustOverIsSplit) {
  // 18.625 + 22 x 19.4 + 11 x 20.95 = 675.875: stays one item.
  RbTable fits = Table({"A"});
  // A one-line note is 12.4 + 7 = 19.4 high and a one-line row 13.95 + 7 = 20.95. With the 8 of
  // space before, the table reaches 683.875 of the page's 684.
  for (int i = 0; i < 22; ++i) fits.AddNote("n");
  for (int i = 0; i < 11; ++i) fits.AddRow({{"r"}});
  const auto whole = LayOut(fits);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_NEAR(whole[0].height, 675.875, 1e-9);

  // 18.625 + 31.8 + 2 x 44.2 + 11 x 48.85 = 676.175: split into heading and rows.
  RbTable over = Table({"A"});
  // Line feeds in a cell force lines: two note lines make 2 x 12.4 + 7 = 31.8 and three make 44.2.
  over.AddNote("a\nb");
  over.AddNote("a\nb\nc");
  over.AddNote("a\nb\nc");
  for (int i = 0; i < 11; ++i) over.AddRow({{"a\nb\nc"}});
  const auto split = LayOut(over);
  // The heading, three notes and eleven rows become items of their own. With the space before, the
  // table would need 684.175.
  ASSERT_EQ(split.size(), 15u);
  // Keeps the heading from standing alone at the foot of a page, with its first row on the next.
  EXPECT_TRUE(split[0].keepWithNext);
  EXPECT_EQ(split[0].spaceBefore, 8);
  EXPECT_NEAR(split[0].height, 18.625, 1e-12);
  for (size_t i = 1; i < split.size(); ++i) {
    EXPECT_EQ(split[i].repeatItem, 0);
    EXPECT_EQ(split[i].spaceBefore, 0);
  }
  double total = 0;
  for (const RbFlowItem& item : split) total += item.height;
  // Splitting adds no height: the parts sum to what the whole table would have measured.
  EXPECT_NEAR(total, 676.175, 1e-9);
}
