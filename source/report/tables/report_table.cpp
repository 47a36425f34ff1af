// Operations of the report table record.
#include "report/tables/report_table.h"

namespace cinema {

// Rows are appended in display order, and Clear puts the whole record back to its default state
// for refilling.
void RbTable::Clear() {
  headers.clear();
  columnWidths.clear();
  rows.clear();
  note.clear();
  labelColumn = -1;
}

void RbTable::AddRow(std::vector<RbTableCell>&& cells) {
  rows.push_back(RbTableRow{kRbRowPlain, std::move(cells)});
  // A moved-from vector has no guaranteed content, hence the explicit clear.
  cells.clear();
}

void RbTable::AddNote(const std::string& text) {
  rows.push_back(RbTableRow{kRbRowNote, {RbTableCell{text, false}}});
}

}  // namespace cinema
