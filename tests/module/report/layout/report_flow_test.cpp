// Report flow: title block, section headings, text blocks and the ids every item carries.
#include <gtest/gtest.h>

#include "report/layout/report_flow.h"
#include "report/layout/report_text_metrics.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

RbReport HeaderlessReport() {
  RbReport report = NewReport();
  report.showHeader = false;
  return report;
}

// The returned reference points into report.sections, so another AddSection on the same report may
// reallocate the vector and leave it dangling. The tests that go on using it add a single section.
RbSection& AddSection(RbReport& report, const std::string& title) {
  RbSection section;
  section.id = report.nextId++;
  section.title = title;
  report.sections.push_back(section);
  return report.sections.back();
}

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "\nline " : "line ") + std::to_string(i);
  return text;
}

}  // namespace

TEST(ReportFlow, HeaderlessReportWithoutSectionsIsEmpty) {
  EXPECT_TRUE(BuildFlow(HeaderlessReport(), RbSceneData{}, {}).empty());
}

TEST(ReportFlow, TitleBlockPlacesKickerTitleSummaryAndHeaderColumns) {
  RbReport report = NewReport();
  report.summary = "A short summary.";
  report.place = "Old Market Hall of the Harbour, Aldmere";
  const auto flow = BuildFlow(report, RbSceneData{}, {});
  ASSERT_EQ(flow.size(), 1u);
  const RbFlowItem& title = flow[0];
  EXPECT_EQ(title.sectionId, 0);
  EXPECT_EQ(title.blockId, 0);
  EXPECT_EQ(title.ops[0].kind, kRbOpFill);
  EXPECT_EQ(title.ops[0].colour, RbAccent);
  const RbPageOp* kicker = FindText(title.ops, "VIDEO INSTALLATION REPORT");
  ASSERT_NE(kicker, nullptr);
  EXPECT_TRUE(kicker->bold);
  EXPECT_EQ(kicker->colour, RbAccentDark);
  const RbPageOp* heading = FindText(title.ops, "Untitled installation report");
  ASSERT_NE(heading, nullptr);
  EXPECT_NEAR(heading->y, 18.4 + 21.72, 1e-9);
  // The title's line box starts at 18.4 and is 27.6 high; a gap of 6 then puts the top of the
  // summary at c = 52.
  const double c = 27.6 + 18.4 + 6;
  EXPECT_NEAR(FindText(title.ops, "A short summary.")->y, c + 12.155, 1e-9);
  // One summary line of 17.05 and a gap of 16 follow, so the labels start at top = 85.05. The
  // summary has to stay on one line for the values below to hold.
  const double top = c + 17.05 + 16;
  const char* labels[] = {"VENUE", "CLIENT", "DATES", "VERSION"};
  for (int k = 0; k < 4; ++k) {
    const RbPageOp* label = FindText(title.ops, labels[k]);
    ASSERT_NE(label, nullptr) << labels[k];
    // Four columns of 110.5 with three gaps of 10 fill the width of 472, which makes the step from
    // column to column 120.5.
    EXPECT_NEAR(label->x, 120.5 * k, 1e-9);
    EXPECT_NEAR(label->y, top + 8.2875, 1e-9);
  }
  // The place wraps to two lines in its 110.5 wide column; the version takes one.
  int valueLines = 0;
  // Only the first column starts at x 0, so this counts the value lines of the place alone; the
  // comparison adds 1 for each match.
  for (const RbPageOp& op : title.ops) valueLines += op.fontSize == 9.5 && op.x == 0;
  EXPECT_EQ(valueLines, 2);
  // The tallest column sets the height: 85.05, 11.625 for the label and two value lines of 14.725
  // make 126.125.
  EXPECT_NEAR(title.height, top + 11.625 + 2 * 14.725, 1e-9);

  report.place.clear();
  report.version.clear();
  const auto bare = BuildFlow(report, RbSceneData{}, {});
  EXPECT_NEAR(bare[0].height, top + 11.625, 1e-9);
  for (const char* label : labels) EXPECT_NE(FindText(bare[0].ops, label), nullptr);
}

TEST(ReportFlow, EmptyTitleKeepsTheLineBoxOfOneLine) {
  RbReport report = NewReport();
  report.summary = "Summary";
  const double withTitle = FindText(BuildFlow(report, RbSceneData{}, {})[0].ops, "Summary")->y;
  report.title.clear();
  const double withoutTitle = FindText(BuildFlow(report, RbSceneData{}, {})[0].ops, "Summary")->y;
  EXPECT_DOUBLE_EQ(withTitle, withoutTitle);
}

TEST(ReportFlow, LongTitlesAreBalancedOverTheirLines) {
  RbReport report = NewReport();
  report.title = "Lights on the Hall and the Clock Tower of the Old Town Square";
  const auto ops = BuildFlow(report, RbSceneData{}, {})[0].ops;
  std::vector<double> widths;
  for (const RbPageOp& op : ops) {
    if (op.kind == kRbOpText && op.fontSize == 24) widths.push_back(op.w);
  }
  ASSERT_EQ(widths.size(), 2u);  // greedy wrapping at 472 gives two lines as well
  // Greedy wrapping would fill the first line and leave a shorter second one. Similar widths, with
  // the first below 377.6 of the 472 available, show that the break was moved to even the lines
  // out.
  EXPECT_LT(std::abs(widths[0] - widths[1]), 80);
  EXPECT_LT(widths[0], 472 * 0.8);
}

TEST(ReportFlow, SectionHeadingsAreNumberedByPosition) {
  RbReport report = HeaderlessReport();
  for (int i = 0; i < 100; ++i) AddSection(report, i == 2 ? "" : "Section");
  report.sections[4].newPage = true;
  const auto flow = BuildFlow(report, RbSceneData{}, {});
  ASSERT_EQ(flow.size(), 100u);
  // Numbers come from the position in the report and are padded to two digits: index 0 gives 01,
  // index 99 gives 100.
  EXPECT_NE(FindText(flow[0].ops, "01"), nullptr);
  EXPECT_NE(FindText(flow[2].ops, "03"), nullptr);
  EXPECT_NE(FindText(flow[99].ops, "100"), nullptr);
  EXPECT_NEAR(flow[2].height, 26.5, 1e-12);  // an empty title still has its line box and rule
  EXPECT_EQ(OpsOfKind(flow[2].ops, kRbOpRule).size(), 1u);
  EXPECT_EQ(flow[2].ops.size(), 2u);
  const RbPageOp* title = FindText(flow[0].ops, "Section");
  EXPECT_NEAR(title->x, RbTextWidth("01", 15, true) + 6, 1e-12);
  for (const RbFlowItem& item : flow) {
    EXPECT_EQ(item.spaceBefore, 24);
    EXPECT_FALSE(item.keepWithNext);  // sections without blocks do not keep with the next heading
    EXPECT_EQ(item.blockId, 0);
  }
  EXPECT_TRUE(flow[4].pageBreakBefore);
  EXPECT_FALSE(flow[3].pageBreakBefore);
}

TEST(ReportFlow, TextBlocksStayWholeUpToFortyOneLines) {
  RbReport report = HeaderlessReport();
  RbSection& section = AddSection(report, "Texts");
  AppendTextBlock(report, section, "");
  AppendTextBlock(report, section, Lines(41));
  AppendTextBlock(report, section, Lines(42));
  const auto flow = BuildFlow(report, RbSceneData{}, {});
  // One heading, one item for the empty text, one for the 41 lines, then one per line for the 42
  // lines: a single line more turns one item into 42.
  ASSERT_EQ(flow.size(), 1u + 1u + 1u + 42u);
  EXPECT_TRUE(flow[0].keepWithNext);

  EXPECT_EQ(flow[1].spaceBefore, 8);
  EXPECT_EQ(flow[1].height, 0);
  EXPECT_TRUE(flow[1].ops.empty());

  EXPECT_NEAR(flow[2].height, 41 * 16.275, 1e-9);
  EXPECT_EQ(flow[2].ops.size(), 41u);
  // Inside a whole block the lines are placed from the item's top, so the second baseline is
  // 16.275 + 11.6025 = 27.8775. In a split block each line is an item of its own and its baseline
  // starts again at 11.6025.
  EXPECT_NEAR(flow[2].ops[1].y, 16.275 + 11.6025, 1e-12);
  EXPECT_EQ(flow[2].ops[0].fontSize, 10.5);

  for (int i = 0; i < 42; ++i) {
    const RbFlowItem& line = flow[3 + i];
    // Only the first line carries the block's space before it; on the others it would open gaps
    // within the text.
    EXPECT_EQ(line.spaceBefore, i == 0 ? 8 : 0);
    EXPECT_NEAR(line.height, 16.275, 1e-12);
    EXPECT_EQ(line.ops.at(0).text, "line " + std::to_string(i));
    EXPECT_NEAR(line.ops[0].y, 11.6025, 1e-12);
    EXPECT_EQ(line.blockId, section.blocks[2].id);
    EXPECT_EQ(line.sectionId, section.id);
  }
}

TEST(ReportFlow, EveryItemOfABlockCarriesItsIdsIncludingTheLegend) {
  RbSceneData scene = DemoScene();
  RbReport report = HeaderlessReport();
  RbSection& section = AddSection(report, "Rigs");
  RbBlock table = MakeReportBlock(report, kRbBlockTable);
  table.tableSource = 4;
  section.blocks.push_back(table);
  RbBlock frames = MakeReportBlock(report, kRbBlockRenderFrames);
  section.blocks.push_back(frames);
  RbBlock unknown = MakeReportBlock(report, 9);
  section.blocks.push_back(unknown);

  const auto flow = BuildFlow(report, scene, {});
  ASSERT_EQ(flow.size(), 4u);  // heading, table, legend, frames; the unknown kind adds nothing
  // The legend is an item of its own after the table, recognised here by the colour of its first
  // operation. It repeats the table's block id, so one block can own several items.
  EXPECT_EQ(flow[2].ops.at(0).colour, RbAlert);
  EXPECT_EQ(flow[1].blockId, table.id);
  EXPECT_EQ(flow[2].blockId, table.id);
  EXPECT_EQ(flow[3].blockId, frames.id);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(flow[i].sectionId, section.id);
  EXPECT_TRUE(flow[0].keepWithNext);
}
