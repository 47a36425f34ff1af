// Column readers with range and finiteness checks.
#include "catalogue/catalogue_columns.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace vellum_core {

int32_t ColumnInt32(sqlite3_stmt* statement, int column, int32_t nullValue) {
  // The type is asked before any value is read, because SQLite leaves it undefined after a
  // conversion.
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return nullValue;
    case SQLITE_FLOAT: {
      // Truncating before the range test lets 2147483647.9 pass as 2147483647, while 2147483648.0
      // gives nullValue.
      const double value = std::trunc(sqlite3_column_double(statement, column));
      if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
        return nullValue;
      }
      return static_cast<int32_t>(value);
    }
    default: {
      // Text and blobs also land here, so text that is no number converts to 0, not nullValue.
      const sqlite3_int64 value = sqlite3_column_int64(statement, column);
      // Tested in 64 bits, since narrowing first would turn 4294967296 into 0.
      if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return nullValue;
      return static_cast<int32_t>(value);
    }
  }
}

double ColumnDouble(sqlite3_stmt* statement, int column, double nullValue) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return nullValue;
  const double value = sqlite3_column_double(statement, column);
  return std::isfinite(value) ? value : nullValue;
}

bool ColumnBool(sqlite3_stmt* statement, int column) {
  // A REAL is truncated by this conversion, so 0.5 reads as false.
  return sqlite3_column_int64(statement, column) != 0;
}

}  // namespace vellum_core
