// Column readers shared by the catalogue readers: NULL gives the field's NULL value, and a number that
// is not finite or does not fit the field's integer type is refused the same way.
#pragma once

#include <cstdint>

struct sqlite3_stmt;

namespace vellum_core {

// An int32 field; REAL values are truncated toward zero.
int32_t ColumnInt32(sqlite3_stmt* statement, int column, int32_t nullValue);
// A double field.
double ColumnDouble(sqlite3_stmt* statement, int column, double nullValue);
// A bool field: true when the integer value is not 0; NULL is false.
bool ColumnBool(sqlite3_stmt* statement, int column);

}  // namespace vellum_core
