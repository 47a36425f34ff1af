// Table block layout. Column edges come from the relative widths (or equal columns), with a label
// column widened to its widest label; every cell wraps inside its column, and a table taller than
// a page is split into rows whose heading is repeated by pagination at the top of each page it
// continues on.
#include "report/layout/report_table_blocks.h"

#include <algorithm>

#include "report/tables/report_tables.h"
#include "report/layout/report_text_metrics.h"
#include "report/layout/report_wrap.h"

namespace cinema {

namespace {

// Converts a table into flow items that share one set of column edges. The edges are computed,
// then adjusted for the label column, and only then used to wrap heading and rows, because
// wrapping determines the heights. The sum of these heights decides between one merged item and
// separate rows that point back to their heading. Red cells seen on the way are collected in one
// flag, which adds the legend at the end.
std::vector<double> ColumnEdges(const RbTable& table) {
  const size_t n = table.headers.size();
  double sum = 0;
  for (double w : table.columnWidths) sum += w;
  // Relative widths count only when there is one per header and their sum is not practically zero;
  // otherwise the columns are equal.
  const bool useWidths = table.columnWidths.size() == n && sum > 1e-6;
  std::vector<double> edges{0};
  for (size_t i = 0; i < n; ++i) {
    // Widths 1, 1, 2 become 118, 118 and 236, giving the edges 0, 118, 236, 472.
    const double w = useWidths ? table.columnWidths[i] / sum * kRbTextWidth : kRbTextWidth / static_cast<double>(n);
    edges.push_back(edges.back() + w);
  }
  return edges;
}

bool RowShown(const RbTableRow& row, const RbBlock& block) {
  return row.kind != kRbRowDetail || block.expandStacks;
}

// Widens the label column to its widest shown label (cell text, the cell padding of 8 and a detail
// row's indent) when it is narrower, taking the difference from the widest other column, which
// gives up at most half its width.
void WidenLabelColumn(const RbTable& table, const RbBlock& block, std::vector<double>& edges) {
  const int label = table.labelColumn;
  const int n = static_cast<int>(edges.size()) - 1;
  // At least two columns are needed, since the extra width has to come from another one.
  if (label < 0 || label >= n || n < 2) return;
  double needed = 0;
  for (const RbTableRow& row : table.rows) {
    // Note rows span the table and hidden rows are not drawn, so neither may influence the width.
    if (row.kind == kRbRowNote || !RowShown(row, block) || static_cast<int>(row.cells.size()) <= label) continue;
    // Must match the indent and the padding that RowItem subtracts before wrapping, or a label
    // could still break.
    const double indent = row.kind == kRbRowDetail && label == 0 ? 12 : 0;
    needed = std::max(needed, RbTextWidth(row.cells[label].text, 9, false) + 8 + indent);
  }
  std::vector<double> widths(n);
  for (int i = 0; i < n; ++i) widths[i] = edges[i + 1] - edges[i];
  needed += 0.01;  // so the wrapper's comparison never loses the label to rounding
  if (needed <= widths[label]) return;

  // The search must start from a column other than the label column.
  int donor = label == 0 ? 1 : 0;
  for (int i = 0; i < n; ++i) {
    if (i != label && widths[i] > widths[donor]) donor = i;
  }
  // Widths 100, 200, 172 with 150.01 needed in the first become 150.01, 149.99, 172. When the
  // half-width limit applies, long labels still wrap.
  const double delta = std::min(needed - widths[label], widths[donor] / 2);
  widths[label] += delta;
  widths[donor] -= delta;
  for (int i = 0; i < n; ++i) edges[i + 1] = edges[i] + widths[i];
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    // Bytes of multi-byte UTF-8 characters lie above this range, so they pass through intact and
    // accented letters keep their case.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

RbFlowItem HeadingItem(const RbTable& table, const std::vector<double>& e) {
  RbFlowItem item;
  size_t mostLines = 0;
  for (size_t j = 0; j < table.headers.size(); ++j) {
    const auto lines = RbWrap(UpperAscii(table.headers[j]), 7.5, true, e[j + 1] - e[j] - 8);
    for (size_t k = 0; k < lines.size(); ++k) {
      EmitText(item.ops, e[j] + 4, 3 + 11.625 * static_cast<double>(k) + 8.2875, lines[k], 7.5, true, RbMuted);
    }
    mostLines = std::max(mostLines, lines.size());
  }
  // At least one line high, even if all headers are empty.
  const double hh = std::max(11.625, 11.625 * static_cast<double>(mostLines));
  EmitRule(item.ops, hh + 6, RbLineGrey);
  // 3 above the text, 3 below it and 1 for the rule: a one-line heading is 18.625 high.
  item.height = hh + 7;
  return item;
}

RbFlowItem EmptyTableItem(const RbTable& table) {
  RbFlowItem item;
  const auto lines = RbWrap(table.note, 9, false, 464);
  for (size_t k = 0; k < lines.size(); ++k) {
    EmitText(item.ops, 4, 3 + 13.95 * static_cast<double>(k) + 9.945, lines[k], 9, false, RbMuted);
  }
  const double ch = 13.95 * static_cast<double>(lines.size());
  EmitRule(item.ops, ch + 6, RbHairlineGrey);
  item.height = ch + 7;
  return item;
}

RbFlowItem RowItem(const RbTableRow& row, const RbBlock& block, const std::vector<double>& e, bool& anyRed) {
  RbFlowItem item;
  double ch = 0;
  if (row.kind == kRbRowNote) {
    const std::string text = row.cells.empty() ? std::string() : row.cells[0].text;
    // Starting at 16, a width of 452 ends at 468, which leaves the usual 4 units at the right
    // edge.
    const auto lines = RbWrap(text, 8, false, 452);
    for (size_t k = 0; k < lines.size(); ++k) {
      EmitText(item.ops, 16, 3 + 12.4 * static_cast<double>(k) + 8.84, lines[k], 8, false, RbAccentDark);
    }
    ch = 12.4 * static_cast<double>(lines.size());
  } else {
    const bool detail = row.kind == kRbRowDetail;
    ch = 13.95;
    const size_t columns = e.size() - 1;
    item.ops.reserve(std::min(columns, row.cells.size()) + 1);  // a line per cell and the rule
    // A short row leaves its last columns blank, and cells beyond the headers are ignored.
    for (size_t j = 0; j < columns && j < row.cells.size(); ++j) {
      const RbTableCell& cell = row.cells[j];
      const bool red = block.flagRange && cell.red;
      // Only ever set, never cleared, so one flag can collect over all rows.
      if (red) anyRed = true;
      const RbColor& colour = red ? RbAlert : (detail ? RbMuted : RbInk);
      const double indent = detail && j == 0 ? 12 : 0;
      auto lines = RbWrap(cell.text, 9, false, e[j + 1] - e[j] - 8 - indent);
      for (size_t l = 0; l < lines.size(); ++l) {
        EmitText(item.ops, e[j] + 4 + indent, 3 + 13.95 * static_cast<double>(l) + 9.945, std::move(lines[l]), 9, false,
                 colour);
      }
      // The tallest cell sets the row height. Two lines give 27.9, so the rule lies at 33.9 and
      // the row is 34.9 high.
      ch = std::max(ch, 13.95 * static_cast<double>(lines.size()));
    }
  }
  EmitRule(item.ops, ch + 6, RbHairlineGrey);
  item.height = ch + 7;
  return item;
}

}  // namespace

void AppendTableItems(const RbTable& table, const RbBlock& block, std::vector<RbFlowItem>& flow) {
  if (table.headers.empty()) return;
  std::vector<double> e = ColumnEdges(table);
  WidenLabelColumn(table, block, e);

  RbFlowItem heading = HeadingItem(table, e);
  std::vector<RbFlowItem> rows;
  bool anyRed = false;
  if (table.rows.empty()) {
    rows.push_back(EmptyTableItem(table));
  } else {
    rows.reserve(table.rows.size());
    for (const RbTableRow& row : table.rows) {
      // Skipped rows add neither height nor a red flag. If every row is hidden, the heading stands
      // alone.
      if (!RowShown(row, block)) continue;
      rows.push_back(RowItem(row, block, e, anyRed));
    }
  }

  double total = heading.height;
  for (const RbFlowItem& row : rows) total += row.height;

  // The 8 is the space set above the table. With one-line heading and rows of 20.95, 31 rows make
  // 676.08 and stay whole, while 32 make 697.03 and are split.
  if (total + 8 <= kRbBodyHeight) {
    RbFlowItem whole = std::move(heading);
    whole.spaceBefore = 8;
    double y = whole.height;
    for (RbFlowItem& row : rows) {
      for (RbPageOp& op : row.ops) {
        // Row operations count from the row's own top, so they are shifted below what is already
        // merged.
        OffsetOp(op, 0, y);
        whole.ops.push_back(std::move(op));
      }
      y += row.height;
    }
    whole.height = total;
    flow.push_back(std::move(whole));
  } else {
    heading.spaceBefore = 8;
    // Keeps the heading from being left at the foot of a page without its first row.
    heading.keepWithNext = true;
    // Taken before the heading is appended, so it is the heading's own index. Inserting items
    // ahead of it in the flow later would make every repeatItem point to the wrong place.
    const int h = static_cast<int>(flow.size());
    // Room for the heading, the rows, the legend and what usually follows a long table.
    const size_t need = flow.size() + rows.size() + 2;
    // Growing at least twofold keeps many long tables in one flow from reallocating it each time.
    if (flow.capacity() < need) flow.reserve(std::max(need + need / 2, 2 * flow.capacity()));
    flow.push_back(std::move(heading));
    for (RbFlowItem& row : rows) {
      row.repeatItem = h;
      flow.push_back(std::move(row));
    }
  }
  // The legend is its own item in both cases, so it can land on the page after the table.
  RigLegend(anyRed, flow);
}

void AppendTableBlock(const RbBlock& block, const RbSceneData& scene, std::vector<RbFlowItem>& flow) {
  AppendTableItems(BuildReportTable(block.tableSource, scene), block, flow);
}

void RigLegend(bool flag, std::vector<RbFlowItem>& flow) {
  if (!flag) return;
  RbFlowItem item;
  item.spaceBefore = 4;
  const auto lines = RbWrap(
      "In red: the lens ran out on that axis. The figure IS what the machine is dialled to \xE2\x80\x94 it is "
      "the end of the shift's travel \xE2\x80\x94 and the machine stays parallel to the others, so its image "
      "lands off the one they share.",
      8, false, kRbTextWidth);
  for (size_t i = 0; i < lines.size(); ++i) {
    EmitText(item.ops, 0, 12.4 * static_cast<double>(i) + 8.84, lines[i], 8, false, RbAlert);
  }
  item.height = 12.4 * static_cast<double>(lines.size());
  flow.push_back(std::move(item));
}

}  // namespace cinema
