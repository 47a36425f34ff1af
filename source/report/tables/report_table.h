// The report table record that every table builder fills and the table block layout draws:
// headers, relative column widths, rows of cells with a red mark, and the note of an empty table.
#pragma once

#include <string>
#include <vector>

namespace cinema {

// Row kinds.
constexpr int kRbRowPlain = 0;
constexpr int kRbRowNote = 1;    // the first cell's text spans the table
constexpr int kRbRowDetail = 2;  // one machine of a rig; shown only when the block expands stacks

struct RbTableCell {
  std::string text;
  bool red = false;  // out of the lens's range; drawn red only when the block flags the range
};

struct RbTableRow {
  int kind = kRbRowPlain;
  std::vector<RbTableCell> cells;  // from the left; may be fewer than the columns
};

struct RbTable {
  std::vector<std::string> headers;   // one per column
  std::vector<double> columnWidths;   // relative; used only with one per column and a sum > 1e-6
  std::vector<RbTableRow> rows;
  std::string note;                   // shown in place of the rows when there is no row at all
  // A column of row labels (such as "P1 · 27") that a line break would misread as two: the layout
  // makes it at least as wide as its widest shown label, taking the width from the widest column.
  // -1: none.
  int labelColumn = -1;

  // Empties headers, widths, rows and the note, and sets no label column.
  void Clear();
  // Appends a plain row; the table takes the cells over and the caller's vector is left empty.
  void AddRow(std::vector<RbTableCell>&& cells);
  // Appends a note row with one cell holding the text, not red.
  void AddNote(const std::string& text);
};

}  // namespace cinema
