// Pagination: page breaks, keep-with-next, repeated table headings, footer, and the editor's sheet.
#include <gtest/gtest.h>

#include "report/layout/report_pagination.h"
#include "report/layout/report_text_metrics.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// Builds a flow item from bare numbers. repeat is the index, within the flow, of the heading item
// to show again when this item starts a page; -1 names none.
RbFlowItem Item(double space, double height, bool keep = false, int repeat = -1, bool pageBreak = false) {
  RbFlowItem item;
  item.spaceBefore = space;
  item.height = height;
  item.keepWithNext = keep;
  item.repeatItem = repeat;
  item.pageBreakBefore = pageBreak;
  return item;
}

// Reduces a pagination to the item indexes on its pages. A repeated heading is a placement of its
// own, so its index can turn up on more than one page.
std::vector<std::vector<int>> ItemsPerPage(const RbPagination& pagination) {
  std::vector<std::vector<int>> pages;
  for (const auto& page : pagination.pages) {
    pages.emplace_back();
    for (const RbPlacement& placement : page) pages.back().push_back(placement.item);
  }
  return pages;
}

// With the header off, the first section begins right at the top margin, which the exact positions
// and operation counts below depend on.
RbReport HeaderlessPaginationReport() {
  RbReport report = NewReport();
  report.showHeader = false;
  return report;
}

// Takes a fresh id from the report and returns the stored section. The reference points into
// report.sections, so adding another section may invalidate it; use it at once or index the vector
// again.
RbSection& AddPaginationSection(RbReport& report, const std::string& title, bool newPage = false) {
  RbSection section;
  section.id = report.nextId++;
  section.title = title;
  section.newPage = newPage;
  report.sections.push_back(section);
  return report.sections.back();
}

}  // namespace

TEST(ReportPagination, ItemsFillPagesAndExactFitsStay) {
  // 8 + 676 = 684 fits exactly; the next item opens page 2 and drops its space before.
  const std::vector<RbFlowItem> flow = {Item(8, 676), Item(8, 10), Item(24, 700), Item(0, 5)};
  const RbPagination pagination = Paginate(flow);
  // Item 2 is 700 high and exceeds the 684 of a page by itself. It still gets placed, alone on
  // page 3, and item 3 has to open page 4.
  EXPECT_EQ(ItemsPerPage(pagination), (std::vector<std::vector<int>>{{0}, {1}, {2}, {3}}));
  // startedPage holds the one-based page an item opens, and 0 for an item that opens none. The
  // very first item also gets 0, although page 1 begins with it.
  EXPECT_EQ(pagination.startedPage, (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(pagination.pages[1][0].y, 0);
  EXPECT_EQ(pagination.pages[0][0].y, 0);

  // The fill counts the first item's space although its position drops it.
  const RbPagination counted = Paginate({Item(10, 670), Item(0, 5)});
  // 10 + 670 + 5 = 685 is over 684. Without the dropped space it would be 675 and fit on one page.
  EXPECT_EQ(counted.pages.size(), 2u);
}

TEST(ReportPagination, KeepWithNextMovesAHeadingToTheNextPage) {
  // The heading alone would fit, as 600 + 24 + 30 = 654, but its follower brings the sum to 654 +
  // 8 + 40 = 702, so both move.
  const std::vector<RbFlowItem> flow = {Item(0, 600), Item(24, 30, true), Item(8, 40)};
  const RbPagination pagination = Paginate(flow);
  EXPECT_EQ(ItemsPerPage(pagination), (std::vector<std::vector<int>>{{0}, {1, 2}}));
  // The heading lands at y 0 without its 24 of space; only the space of the item after it still
  // counts.
  EXPECT_EQ(pagination.pages[1][1].y, 30 + 8);
}

TEST(ReportPagination, ForcedBreaksNeverMakeAnEmptyPage) {
  // The first forced break finds a page with nothing on it and has no effect. The second opens
  // page 2 although there is plenty of room left.
  const std::vector<RbFlowItem> flow = {Item(24, 30, false, -1, true), Item(24, 30, false, -1, true)};
  const RbPagination pagination = Paginate(flow);
  EXPECT_EQ(ItemsPerPage(pagination), (std::vector<std::vector<int>>{{0}, {1}}));
  EXPECT_EQ(pagination.startedPage, (std::vector<int>{0, 2}));
}

TEST(ReportPagination, RowsThatStartAPageRepeatTheTableHeading) {
  std::vector<RbFlowItem> flow = {Item(0, 300), Item(8, 20, true)};
  // The last argument is the heading's index in this flow: item 1, behind the 300 high item.
  for (int i = 0; i < 40; ++i) flow.push_back(Item(0, 25, false, 1));
  const RbPagination pagination = Paginate(flow);
  ASSERT_EQ(pagination.pages.size(), 2u);
  const auto& second = pagination.pages[1];
  EXPECT_EQ(second[0].item, 1);  // the heading again, at y 0
  EXPECT_EQ(second[0].y, 0);
  EXPECT_EQ(second[1].y, 20);
  // Page 1: 300 + 8 + 20 + 14 rows (350) = 678; the 15th row opens page 2.
  EXPECT_EQ(pagination.startedPage[2 + 14], 2);
  // The other 40 - 14 = 26 rows need 20 + 26 x 25 = 670 with the repeated heading, so they fit on
  // this page.
  EXPECT_EQ(second.size(), 1u + 26u);
}

TEST(ReportPagination, EmptyReportIsOnePageWithBackgroundAndFooter) {
  const RbReport report = HeaderlessPaginationReport();
  const std::vector<RbPage> pages = LayoutPages(report, RbSceneData{}, {});
  ASSERT_EQ(pages.size(), 1u);
  const auto& ops = pages[0].ops;
  // The drawing order is background, footer rule, title, page label. The background must come
  // first or it would cover the rest.
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, kRbOpFill);
  EXPECT_EQ(ops[0].colour, RbPaper);
  EXPECT_NEAR(ops[0].w, 595.276, 1e-9);
  EXPECT_EQ(ops[1].kind, kRbOpRule);
  EXPECT_NEAR(ops[1].y, 748.6 * RbPointsPerUnit, 1e-9);
  EXPECT_EQ(ops[2].text, report.title);
  EXPECT_EQ(ops[3].text, "1 / 1");
  // 516 = 44 + 472 is the right edge of the text area: the label is placed by where it ends, not
  // where it starts.
  EXPECT_NEAR(ops[3].x + ops[3].w, 516 * RbPointsPerUnit, 1e-9);

  const RbSheet sheet = LayoutSheet(report, RbSceneData{}, {});
  EXPECT_TRUE(sheet.items.empty());
  // An empty sheet is just its two margins: (44 + 44) x 1.06299 = 93.543.
  EXPECT_NEAR(sheet.height, 93.543, 1e-3);
}

TEST(ReportPagination, OperationsAreConvertedToPoints) {
  RbReport report = HeaderlessPaginationReport();
  AddPaginationSection(report, "");
  const std::vector<RbPage> pages = LayoutPages(report, RbSceneData{}, {});
  const auto rules = OpsOfKind(pages[0].ops, kRbOpRule);
  ASSERT_EQ(rules.size(), 2u);  // the section rule, then the footer rule
  EXPECT_NEAR(rules[0]->x, 46.772, 1e-3);
  // The section's 24 of space before is dropped at the page top, so the rule sits 25.5 below the
  // margin of 44.
  EXPECT_NEAR(rules[0]->y, (44 + 25.5) * RbPointsPerUnit, 1e-9);
  EXPECT_NEAR(rules[0]->w, 501.733, 1e-3);
  EXPECT_NEAR(rules[0]->lineWidth, 1.063, 1e-3);
  const RbPageOp* number = FindText(pages[0].ops, "01");
  EXPECT_NEAR(number->fontSize, 15 * RbPointsPerUnit, 1e-12);
}

TEST(ReportPagination, FooterRightAlignsThePageLabelAndShortensTheTitle) {
  RbReport report = HeaderlessPaginationReport();
  // At size 8 this title is about 485.6 wide and has about 436 of room, so it must be cut. The
  // two-byte characters make byte and character counts differ.
  report.title = "Caf\xC3\xA9 " + std::string(60, 'W') + "\xC3\xA9\xC3\xA9\xC3\xA9";
  // Every section asks for a new page, yet twelve sections give twelve pages, because the first
  // break falls on an empty page.
  for (int i = 0; i < 12; ++i) AddPaginationSection(report, "Part " + std::to_string(i + 1), true);
  const std::vector<RbPage> pages = LayoutPages(report, RbSceneData{}, {});
  ASSERT_EQ(pages.size(), 12u);
  const RbPageOp* label = FindText(pages[2].ops, "3 / 12");
  ASSERT_NE(label, nullptr);
  EXPECT_NEAR(label->x + label->w, 548.504, 1e-3);
  EXPECT_NEAR(label->y, 764.44 * RbPointsPerUnit, 1e-9);

  // The footer adds the title and then the label as the last two operations, so the title is the
  // last but one.
  const RbPageOp& title = pages[2].ops[pages[2].ops.size() - 2];
  ASSERT_EQ(title.kind, kRbOpText);
  EXPECT_EQ(title.text.size() >= 3 ? title.text.substr(title.text.size() - 3) : "", kEllipsis);
  // The room depends on the page label: a longer label such as "10 / 12" leaves less for the
  // title. 16 is the gap between them.
  const double room = 472 - RbTextWidth("3 / 12", 8, false) - 16;
  EXPECT_LE(RbTextWidth(title.text, 8, false), room);
  EXPECT_EQ(title.text, FooterTitle(report.title, room));
}

TEST(ReportPagination, FooterTitleCutsBetweenWholeCharacters) {
  const std::string title = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // four e acute, 5.56 points wide each at 8
  EXPECT_EQ(FooterTitle(title, 100), title);
  // 2 x 4.448 + 8 = 16.896 fits 17; three would need 21.344.
  EXPECT_EQ(FooterTitle(title, 17), "\xC3\xA9\xC3\xA9" + kEllipsis);
  // The ellipsis is 8 wide and does not fit into 1 either, but it is the shortest result for a
  // title that has to be cut.
  EXPECT_EQ(FooterTitle(title, 1), kEllipsis);
  EXPECT_EQ(FooterTitle("", 0), "");
}

TEST(ReportPagination, SheetKeepsSpacesAndRecordsStartedPages) {
  RbReport report = HeaderlessPaginationReport();
  AppendTextBlock(report, AddPaginationSection(report, "First"), "Short text");
  AddPaginationSection(report, "Second", true);
  AppendTextBlock(report, report.sections[1], "More text");
  AppendTextBlock(report, report.sections[1], "And more");
  // These references are taken only after both sections exist, since adding a section can move the
  // earlier ones.
  const RbSection& first = report.sections[0];
  const RbSection& second = report.sections[1];
  const RbSheet sheet = LayoutSheet(report, RbSceneData{}, {});
  ASSERT_EQ(sheet.items.size(), 5u);
  EXPECT_NEAR(sheet.items[0].y, (24 + 44) * RbPointsPerUnit, 1e-9);
  // Unlike on a page, the first space counts here: margin 44, space 24, heading 26.5, then the
  // text block's own space of 8.
  EXPECT_NEAR(sheet.items[1].y, (24 + 26.5 + 8 + 44) * RbPointsPerUnit, 1e-9);
  EXPECT_NEAR(sheet.items[0].spaceBefore, 24 * RbPointsPerUnit, 1e-9);
  EXPECT_EQ(sheet.PageOfSection(second.id), 2);
  // 0 means that nothing of this section opens a page after the first.
  EXPECT_EQ(sheet.PageOfSection(first.id), 0);
  EXPECT_EQ(sheet.PageOfBlock(second.blocks[0].id), 0);  // its heading starts the page, not the block
  EXPECT_EQ(sheet.PageOfBlock(12345), 0);
  EXPECT_EQ(sheet.PageOfSection(second.blocks[0].id), 0);  // only heading items count
  const RbPageOp* heading = FindText(sheet.items[2].ops, "Second");
  // The operations of a sheet item carry sheet coordinates: the item's y is already added to them.
  EXPECT_NEAR(heading->y, sheet.items[2].y + 14.7 * RbPointsPerUnit, 1e-9);
  double bottom = 0;
  // The items run from top to bottom, so the value left after the loop is the bottom of the last
  // one.
  for (const RbSheetItem& item : sheet.items) bottom = item.y + item.height;
  EXPECT_NEAR(sheet.height, bottom + 44 * RbPointsPerUnit, 1e-9);
}

TEST(ReportPagination, LongTableRepeatsItsHeadingOnPagesButNotOnTheSheet) {
  RbSceneData scene;
  RbSceneProjector p = MakeProjector(1);
  MakeRig(p, 6, 10, 40, 80);
  scene.projectors = {p};
  RbReport report = HeaderlessPaginationReport();
  RbSection& section = AddPaginationSection(report, "Rigs");
  RbBlock table = MakeReportBlock(report, kRbBlockTable);
  table.tableSource = 4;
  section.blocks.push_back(table);

  const std::vector<RbPage> pages = LayoutPages(report, scene, {});
  ASSERT_GE(pages.size(), 3u);
  // The first page is left out because its table heading stands below the section title, not at
  // the top margin.
  for (size_t k = 1; k < pages.size(); ++k) {
    const RbPageOp* heading = FindText(pages[k].ops, "HOW IT LANDS");
    ASSERT_NE(heading, nullptr) << "page " << k + 1;
    EXPECT_NEAR(heading->y, (44 + 3 + 8.2875) * RbPointsPerUnit, 1e-9);
  }
  const RbSheet sheet = LayoutSheet(report, scene, {});
  int headings = 0;
  for (const RbSheetItem& item : sheet.items) headings += FindText(item.ops, "HOW IT LANDS") != nullptr;
  EXPECT_EQ(headings, 1);
  EXPECT_EQ(sheet.PageOfBlock(table.id), 0);
  int started = 0;
  for (const RbSheetItem& item : sheet.items) started += item.startedPage > 0;
  // One item opens each page after the first, so the count of marked items is the page count less
  // one.
  EXPECT_EQ(started, static_cast<int>(pages.size()) - 1);
}
