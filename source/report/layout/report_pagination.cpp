// Pagination: placing flow items on pages (keep-with-next, forced breaks, repeated table
// headings), the page background and footer, and the editor's continuous sheet.
#include "report/layout/report_pagination.h"

#include "report/layout/report_flow.h"
#include "report/layout/report_text_metrics.h"

namespace cinema {

// Decides where each flow item goes and then turns those placements into finished output. Paginate
// reads only heights, spaces and flags, so both layouts can run it before they move the operations
// out of the flow. LayoutPages uses its placements; LayoutSheet takes just the page numbers from
// it and stacks the items itself. Operations stay in layout units until their offset is applied
// and are scaled last.
RbPagination Paginate(const std::vector<RbFlowItem>& flow) {
  RbPagination result;
  result.pages.emplace_back();
  result.startedPage.assign(flow.size(), 0);
  // p is where the next item is drawn, f is how full the page counts as. They differ because f
  // includes a space dropped at the page top: a first item with space 8 and height 100 leaves p at
  // 100 and f at 108.
  double p = 0, f = 0;
  const int count = static_cast<int>(flow.size());

  for (int i = 0; i < count; ++i) {
    const RbFlowItem& item = flow[i];
    // Looks ahead one item only. With f at 600, an item of 30 and a next one of 60 make 690, over
    // 684, so both move although the first alone would fit.
    const double next =
        item.keepWithNext && i + 1 < count ? flow[i + 1].spaceBefore + flow[i + 1].height : 0;
    const double c = item.spaceBefore + item.height;

    // The test for an empty page stops an oversized item or a forced break from leaving a blank
    // page behind.
    if ((item.pageBreakBefore || f + c + next > kRbBodyHeight) && !result.pages.back().empty()) {
      result.pages.emplace_back();
      // Set only at a break, so the item that opens page 1 keeps 0.
      result.startedPage[i] = static_cast<int>(result.pages.size());
      p = 0;
      f = 0;
      if (item.repeatItem >= 0 && item.repeatItem < count) {
        // The repeated heading goes in first, which makes the page non-empty, so the item below it
        // keeps its space.
        result.pages.back().push_back({item.repeatItem, 0});
        p = f = flow[item.repeatItem].height;
      }
    }
    const double d = result.pages.back().empty() ? 0 : item.spaceBefore;
    result.pages.back().push_back({i, p + d});
    p += d + item.height;
    f += c;
  }
  return result;
}

std::string FooterTitle(const std::string& title, double maxWidth) {
  if (RbTextWidth(title, 8, false) <= maxWidth) return title;
  // t + "…" measures the characters of t as followed by more text plus the ellipsis; that only
  // grows with t, so the longest t that fits is found in one forward scan.
  const long long ellipsis = WinAnsiUnits(0x85, false);
  long long units = 0;
  size_t keep = 0, pos = 0;
  while (pos < title.size()) {
    const size_t end = NextSegmentEnd(title, pos);
    units += SegmentUnits(std::string_view(title).substr(pos, end - pos), false, false);
    // Widths are in thousandths of the font size. If not even the first character fits, keep stays
    // 0 and the result is the ellipsis alone.
    if (static_cast<double>(units + ellipsis) * 8 / 1000 > maxWidth) break;
    keep = end;
    pos = end;
  }
  return title.substr(0, keep) + "\xE2\x80\xA6";
}

namespace {

void AppendFooter(std::vector<RbPageOp>& ops, const std::string& title, int page, int pages) {
  std::vector<RbPageOp> footer;
  EmitRule(footer, kRbFooterRuleY, RbLineGrey);
  const std::string label = std::to_string(page) + " / " + std::to_string(pages);
  const double v = RbTextWidth(label, 8, false);
  // The title gets what the page label leaves, less a gap of 16. For "1 / 3" the label is 15.57
  // wide, so the title may take 440.43.
  EmitText(footer, 0, kRbFooterBaseline, FooterTitle(title, kRbTextWidth - v - 16), 8, false, RbMuted);
  EmitText(footer, kRbTextWidth - v, kRbFooterBaseline, label, 8, false, RbMuted);
  for (RbPageOp& op : footer) {
    // Only x moves, since the footer's y values are already measured from the page top.
    OffsetOp(op, kRbMargin, 0);
    ops.push_back(std::move(op));
  }
}

}  // namespace

std::vector<RbPage> LayoutPages(const RbReport& report, const RbSceneData& scene, const RbFrameState& state) {
  std::vector<RbFlowItem> flow = BuildFlow(report, scene, state);
  const RbPagination pagination = Paginate(flow);
  const int count = static_cast<int>(pagination.pages.size());

  // An item's operations are moved onto the page that places it last; only a repeated table
  // heading is placed more than once, and copied for its earlier places.
  std::vector<int> placesLeft(flow.size(), 0);
  for (const std::vector<RbPlacement>& page : pagination.pages) {
    for (const RbPlacement& placement : page) ++placesLeft[placement.item];
  }

  std::vector<RbPage> pages(pagination.pages.size());
  for (int k = 0; k < count; ++k) {
    std::vector<RbPageOp>& ops = pages[k].ops;
    // Starts at 1 for the background rectangle, which must be drawn before everything else.
    size_t size = 1;
    for (const RbPlacement& placement : pagination.pages[k]) size += flow[placement.item].ops.size();
    ops.reserve(size + 3);  // and the footer's rule and two texts
    EmitRect(ops, 0, 0, kRbPageWidth, kRbPageHeight, RbPaper);
    for (const RbPlacement& placement : pagination.pages[k]) {
      std::vector<RbPageOp>& itemOps = flow[placement.item].ops;
      // A heading placed on three pages is copied for the first two and moved on the third. The
      // copy is offset, not the source, so the item's own coordinates remain valid for the next
      // place.
      const bool last = --placesLeft[placement.item] == 0;
      for (RbPageOp& itemOp : itemOps) {
        ops.push_back(last ? std::move(itemOp) : itemOp);
        OffsetOp(ops.back(), kRbMargin, kRbMargin + placement.y);
      }
    }
    AppendFooter(ops, report.title, k + 1, count);
    for (RbPageOp& op : ops) ScaleOpToPoints(op);
  }
  return pages;
}

RbSheet LayoutSheet(const RbReport& report, const RbSceneData& scene, const RbFrameState& state) {
  std::vector<RbFlowItem> flow = BuildFlow(report, scene, state);
  const RbPagination pagination = Paginate(flow);

  RbSheet sheet;
  sheet.items.reserve(flow.size());
  double p = 0;
  for (size_t i = 0; i < flow.size(); ++i) {
    RbFlowItem& item = flow[i];
    p += item.spaceBefore;
    RbSheetItem out;
    out.sectionId = item.sectionId;
    out.blockId = item.blockId;
    // Taken after the space is added, so y is the top of the item itself. A first item with space
    // 8 lies at (8 + 44) x 1.063 = 55.28 points.
    out.y = (p + kRbMargin) * RbPointsPerUnit;
    out.height = item.height * RbPointsPerUnit;
    out.spaceBefore = item.spaceBefore * RbPointsPerUnit;
    out.startedPage = pagination.startedPage[i];
    out.ops = std::move(item.ops);
    for (RbPageOp& op : out.ops) {
      OffsetOp(op, kRbMargin, p + kRbMargin);
      ScaleOpToPoints(op);
    }
    sheet.items.push_back(std::move(out));
    p += item.height;
  }
  // Adds the top and bottom margins, so an empty flow still gives a sheet of 88 units.
  sheet.height = (p + 2 * kRbMargin) * RbPointsPerUnit;
  return sheet;
}

int RbSheet::PageOfSection(int sectionId) const {
  for (const RbSheetItem& item : items) {
    if (item.sectionId == sectionId && item.blockId == 0) return item.startedPage;
  }
  return 0;
}

int RbSheet::PageOfBlock(int blockId) const {
  for (const RbSheetItem& item : items) {
    // The first match decides, even when it starts no page and a later item of the same block
    // does.
    if (item.blockId == blockId) return item.startedPage;
  }
  return 0;
}

}  // namespace cinema
