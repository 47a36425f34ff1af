// The report flow: the title block with its balanced title and header columns, section headings
// with their numbers, text blocks, and the frame and table blocks of their own files.
#include "report/layout/report_flow.h"

#include <algorithm>
#include <cstdio>

#include "report/layout/report_table_blocks.h"
#include "report/layout/report_text_metrics.h"
#include "report/layout/report_wrap.h"

namespace cinema {

namespace {

// Wraps a title that needs several lines at the narrowest width (to 18 halvings) that keeps its
// line count, so its lines come out of similar length.
std::vector<std::string> BalancedTitle(const std::string& title) {
  std::vector<std::string> lines = RbWrap(title, 24, true, kRbTextWidth);
  if (lines.size() <= 1) return lines;
  // The search keeps hi at a width that still gives the original line count, while lo moves up to
  // widths that need more lines.
  double lo = 0, hi = kRbTextWidth;
  for (int i = 0; i < 18; ++i) {
    const double mid = (lo + hi) / 2;
    if (RbWrap(title, 24, true, mid).size() <= lines.size()) hi = mid;
    else lo = mid;
  }
  // Wraps at hi, not at the last mid, because that one may have needed an extra line.
  return RbWrap(title, 24, true, hi);
}

// Positions are measured down from the item's top, and a running offset carries the height of the
// title and summary to the header columns.
RbFlowItem TitleBlock(const RbReport& report) {
  RbFlowItem item;
  EmitRect(item.ops, 0, 5.2, 20, 2, RbAccent);
  EmitText(item.ops, 26, 8.84, "VIDEO INSTALLATION REPORT", 8, true, RbAccentDark);

  const std::vector<std::string> title = BalancedTitle(report.title);
  for (size_t j = 0; j < title.size(); ++j) {
    EmitText(item.ops, 0, 18.4 + 27.6 * static_cast<double>(j) + 21.72, title[j], 24, true, RbInk);
  }
  // The bottom of the title plus a gap of 6: one line gives 52, two lines give 79.6.
  double c = 27.6 * static_cast<double>(title.size()) + 18.4 + 6;

  if (!report.summary.empty()) {
    const std::vector<std::string> lines = RbWrap(report.summary, 11, false, 366.96);
    for (size_t j = 0; j < lines.size(); ++j) {
      EmitText(item.ops, 0, c + 17.05 * static_cast<double>(j) + 12.155, lines[j], 11, false, RbMuted);
    }
    c += 17.05 * static_cast<double>(lines.size());
  }

  const double top = c + 16;
  const char* labels[4] = {"VENUE", "CLIENT", "DATES", "VERSION"};
  const std::string* values[4] = {&report.place, &report.client, &report.dates, &report.version};
  double tallest = 0;
  for (int k = 0; k < 4; ++k) {
    // Columns start 120.5 apart and their text wraps at 110.5, leaving a gutter of 10.
    const double x = 120.5 * k;
    EmitText(item.ops, x, top + 8.2875, labels[k], 7.5, true, RbMuted);
    // The label is already drawn, so an empty value leaves its heading in place and adds no
    // height.
    if (values[k]->empty()) continue;
    const std::vector<std::string> lines = RbWrap(*values[k], 9.5, false, 110.5);
    for (size_t j = 0; j < lines.size(); ++j) {
      EmitText(item.ops, x, top + 11.625 + 14.725 * static_cast<double>(j) + 10.4975, lines[j], 9.5, false, RbInk);
    }
    tallest = std::max(tallest, 14.725 * static_cast<double>(lines.size()));
  }
  // The tallest column sets the height. With a one-line title and no summary, top is 68; the block
  // is 79.625 high without values and 94.35 with one-line values.
  item.height = top + 11.625 + tallest;
  return item;
}

RbFlowItem SectionHeading(const RbSection& section, int position) {
  RbFlowItem item;
  item.spaceBefore = 24;
  item.keepWithNext = true;
  item.sectionId = section.id;
  item.pageBreakBefore = section.newPage;

  char number[16];
  // Pads to two digits: 1 becomes 01, while 100 keeps its three.
  std::snprintf(number, sizeof number, "%02d", position);
  const double nw = RbTextWidth(number, 15, true);
  EmitText(item.ops, 0, 14.7, number, 15, true, RbAccentDark);

  // The first line is narrowed by the number and its gap of 6; later lines start at the left edge
  // and use the full width.
  const std::vector<std::string> lines = RbWrap(section.title, 15, true, kRbTextWidth - (nw + 6), kRbTextWidth);
  for (size_t j = 0; j < lines.size(); ++j) {
    EmitText(item.ops, j == 0 ? nw + 6 : 0, 19.5 * static_cast<double>(j) + 14.7, lines[j], 15, true, RbInk);
  }
  // Counts at least one line, so an empty title still leaves room for the number. One line puts
  // the rule at 25.5 and the height at 26.5.
  const double n = static_cast<double>(std::max<size_t>(1, lines.size()));
  EmitRule(item.ops, 19.5 * n + 6, RbLineGrey);
  item.height = 19.5 * n + 7;
  return item;
}

void AppendTextItems(const RbBlock& block, std::vector<RbFlowItem>& flow) {
  std::vector<std::string> lines;
  // Empty text gives no lines but still yields one item of height 0 below, so the block keeps a
  // place in the flow.
  if (!block.text.empty()) lines = RbWrap(block.text, 10.5, false, 408.66);
  const double height = 16.275 * static_cast<double>(lines.size());

  // The 8 is the item's own spaceBefore, which must fit on the page with the text. Ten lines need
  // 162.75 + 8 = 170.75.
  if (height + 8 <= kRbBodyHeight) {
    RbFlowItem item;
    item.spaceBefore = 8;
    item.height = height;
    for (size_t j = 0; j < lines.size(); ++j) {
      EmitText(item.ops, 0, 16.275 * static_cast<double>(j) + 11.6025, lines[j], 10.5, false, RbInk);
    }
    flow.push_back(std::move(item));
    return;
  }
  // Too tall for one page: one item per line, so the text can break between any two lines.
  for (size_t j = 0; j < lines.size(); ++j) {
    RbFlowItem item;
    // Only the first line carries the gap, so the split text takes up the same total height as a
    // single item would.
    item.spaceBefore = j == 0 ? 8 : 0;
    item.height = 16.275;
    EmitText(item.ops, 0, 11.6025, lines[j], 10.5, false, RbInk);
    flow.push_back(std::move(item));
  }
}

}  // namespace

std::vector<RbFlowItem> BuildFlow(const RbReport& report, const RbSceneData& scene, const RbFrameState& state) {
  std::vector<RbFlowItem> flow;
  if (report.showHeader) flow.push_back(TitleBlock(report));

  for (size_t s = 0; s < report.sections.size(); ++s) {
    const RbSection& section = report.sections[s];
    // The printed number is the section's place in the report, not its id, so reordering sections
    // renumbers them.
    flow.push_back(SectionHeading(section, static_cast<int>(s) + 1));
    // Kept as an index because the blocks append to flow, which may move its items and invalidate
    // a reference.
    const size_t headingIndex = flow.size() - 1;

    for (const RbBlock& block : section.blocks) {
      const size_t before = flow.size();
      switch (block.kind) {
        case kRbBlockText: AppendTextItems(block, flow); break;
        case kRbBlockRenderFrames:
        case kRbBlockAllViews: AppendFrameBlock(block, scene, state, flow); break;
        case kRbBlockTable: AppendTableBlock(block, scene, flow); break;
        default: break;
      }
      // Stamps just the items this block added, however many there were, so the append functions
      // need not set the ids. The title block and headings get no block id here.
      for (size_t i = before; i < flow.size(); ++i) {
        flow[i].sectionId = section.id;
        flow[i].blockId = block.id;
      }
    }
    // The heading is still the last item, so its blocks added nothing. Left set, the flag would
    // tie it to the next section's heading.
    if (flow.size() - 1 == headingIndex) flow[headingIndex].keepWithNext = false;
  }
  return flow;
}

}  // namespace cinema
