// Limits a catalogue connection sets on its own work, so that a crafted catalogue (a record table
// that is an endlessly recursive view, say) cannot run or grow without bound. Real catalogues stay
// far below both: loading one takes about 0.2 virtual-machine steps per database byte.
#pragma once

#include <cstdint>
#include <functional>

#include "catalogue/packed_container.h"

struct sqlite3;

namespace vellum_core {

// Steps of SQLite's virtual machine a connection may run over its whole life: a fixed base plus a
// share per byte of the database it reads.
constexpr uint64_t kCatalogueBaseWorkSteps = 20'000'000;
constexpr uint64_t kCatalogueWorkStepsPerByte = 32;

// Most temporary data (the spilled runs of a sort, transient tables of DISTINCT, GROUP BY and
// materialised subqueries) all catalogue connections of the process hold at once. It is held in
// memory, never in the temporary folder, so it stays within the catalogue's own bound (the largest
// unpacked image): sorting a table never needs more than the table, and a real sort takes a small
// share of it.
constexpr uint64_t kCatalogueTemporaryDataLimit = kMaxUnpackedImageBytes;

// Longest text or blob any value on a catalogue connection may have (SQLITE_LIMIT_LENGTH): a
// catalogue's largest values, model documents and texture pictures, are a few megabytes, so only a
// crafted expression comes near it, and it then fails at once instead of building gigabytes.
constexpr int kCatalogueMaxValueBytes = 128 * 1024 * 1024;

// The step budget of a connection over a database of `databaseBytes` bytes.
uint64_t CatalogueWorkBudget(uint64_t databaseBytes);

// Name of the file-system layer every catalogue connection opens through: the default layer, with
// temporary files kept in memory (so no temporary folder, its path's length or a kill can fail a read
// or leave a file behind) and refused growth past the temporary-data limit (the statement fails with
// SQLITE_FULL), and a database opened read-only opened without waiting, refused (SQLITE_CANTOPEN)
// unless the opened file is a regular file, and read through that descriptor as an immutable file.
// Registered on first use; any thread may call it.
const char* CatalogueVfsName();

// Replaces the temporary-data limit and returns the previous one. Tests lower it to show the limit
// without holding hundreds of megabytes; the catalogue code never calls it.
uint64_t SetCatalogueTemporaryDataLimit(uint64_t bytes);

// Bytes of temporary data the catalogue connections of the process hold now, and the number of
// temporary files they have opened so far. For tests and diagnostics.
uint64_t CatalogueTemporaryDataHeld();
uint64_t CatalogueTemporaryFileCount();

// Asked while a catalogue is read (between blocks of steps, and between its deciphering and its
// reading); true ends the read as a failure. Empty: the read runs to its end.
using CatalogueStopRequest = std::function<bool()>;

// Counts the steps a connection runs, in blocks of a thousand, and once `budget` is spent interrupts
// the running statement and every later one at its first block (SQLITE_INTERRUPT); so does a `stop`
// that answers true, which sets `stopped`. `state` must outlive the connection's statements.
struct CatalogueWorkMeter {
  uint64_t budget = 0;
  uint64_t spent = 0;
  bool exhausted = false;
  CatalogueStopRequest stop;
  bool stopped = false;
};
void InstallCatalogueWorkMeter(sqlite3* handle, CatalogueWorkMeter* state);

}  // namespace vellum_core
