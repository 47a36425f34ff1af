// DatabaseWriter: the one read-write connection to a plain SQLite catalogue. Opening it brings an
// older catalogue schema up to the current one (a fixed list of steps, each harmless when repeated);
// its table operations write one row each with bound values. The delta update uses it on a private
// copy of the installed catalogue, never on the installed file itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_records.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vellum_core {

// A conflict of an accessory with one projector-lens pair: ConflictType 1 shadow, 2 body.
using AccessoryConflictRecord = RelationAccessoryConflictRecord;

// How the writer opens its file.
struct DatabaseWriterOptions {
  // Rollback journal instead of WAL: the file is complete on its own once closed (no -wal/-shm
  // companions), so it can be renamed into place.
  bool rollbackJournal = false;
  // Refuse to create a missing file ("unable to open database file").
  bool mustExist = false;
  // Commits without syncing (SQLite's synchronous=OFF), for a private copy that the caller syncs
  // after Close and discards after a crash: the delta's staged file. A crash may then leave the file
  // itself broken, never an installed catalogue.
  bool callerSyncs = false;
};

class DatabaseWriter {
 public:
  explicit DatabaseWriter(std::filesystem::path path, DatabaseWriterOptions options = {});
  ~DatabaseWriter();  // closes
  DatabaseWriter(const DatabaseWriter&) = delete;
  DatabaseWriter& operator=(const DatabaseWriter&) = delete;

  // Opens the file (created when missing, unless options say otherwise) and runs the migrations; a
  // failing migration step is skipped. True at once when already open. False with SQLite's message
  // (or "unable to open database") and the writer closed. `error` may be null.
  bool Open(std::string* error);
  // Closes the connection if open; harmless when closed.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // Runs one or more statements without results. False with SQLite's message or "unknown error".
  bool Exec(const std::string& sql, std::string* error);
  // Steps `statement` once and finalises it; true only for SQLITE_DONE, else false with the
  // connection's message.
  bool StepAndFinalize(sqlite3_stmt* statement, std::string* error);
  bool BeginTransaction(std::string* error);
  bool CommitTransaction(std::string* error);
  bool RollbackTransaction(std::string* error);

  // WriteManifest (verified_update.h) for the writer's own file, with the encrypted flag off.
  bool WriteManifest(const std::filesystem::path& manifestPath, const std::string& version, std::string* error);

  // Table operations. Each returns false (the two add operations -1) with "database not open", a
  // record check's text or SQLite's message; the connection stays usable. Inserts of rows whose key
  // exists update that row in place (an upsert that never deletes, so no cascade runs); an update or
  // delete that matches no row succeeds.
  bool UpsertBrand(int32_t idBrand, const std::string& label, std::string* error);
  bool UpdateBrand(int32_t idBrand, const std::string& label, std::string* error);
  bool DeleteBrand(int32_t idBrand, std::string* error);
  // Writes the record's IdProjector when it is above 0 (SQLite chooses one otherwise); the row's id.
  int64_t AddProjector(const ProjectorRecord& record, std::string* error);
  bool UpdateProjector(int32_t idProjector, const ProjectorRecord& record, std::string* error);
  // Writes only the named columns of `record` (each by its column's rule) to the row `idProjector`,
  // leaving every other column as stored; names that are not Projectors columns (after IdProjector)
  // are ignored, and with none left nothing is written.
  bool UpdateProjectorColumns(int32_t idProjector, const ProjectorRecord& record,
                              const std::vector<std::string>& columns, std::string* error);
  bool DeleteProjector(int32_t idProjector, std::string* error);
  // Writes the record's IdLens when it is above 0 (SQLite chooses one otherwise); the row's id.
  int64_t AddLens(const LensRecord& record, std::string* error);
  bool UpdateLens(int32_t idLens, const LensRecord& record, std::string* error);
  bool DeleteLens(int32_t idLens, std::string* error);
  bool UpsertRelation(const RelationRecord& record, std::string* error);
  bool UpdateRelation(int32_t idProjector, int32_t idLens, const RelationRecord& record, std::string* error);
  bool DeleteRelation(int32_t idProjector, int32_t idLens, std::string* error);
  bool UpsertAccessory(int32_t idAccessory, const AccessoryRecord& record, std::string* error);
  bool UpdateAccessory(int32_t idAccessory, const AccessoryRecord& record, std::string* error);
  bool DeleteAccessory(int32_t idAccessory, std::string* error);
  bool UpsertRelationAccessory(const RelationAccessoryRecord& record, std::string* error);
  bool DeleteRelationAccessory(int32_t idProjector, int32_t idLens, int32_t idAccessory, std::string* error);
  bool UpsertProjectorAccessory(const ProjectorAccessoryRecord& record, std::string* error);
  bool DeleteProjectorAccessory(int32_t idProjector, int32_t idAccessory, std::string* error);
  // Checks first: IdFrameType above 0, neither stack maximum 0 (negative means unknown, written NULL).
  bool UpsertAccessoryFrame(const AccessoryFrameRecord& record, std::string* error);
  bool DeleteAccessoryFrame(int32_t idAccessory, std::string* error);
  // Checks first: ConflictType 1 or 2.
  bool UpsertAccessoryConflict(const AccessoryConflictRecord& record, std::string* error);
  bool DeleteAccessoryConflict(int32_t idProjector, int32_t idLens, int32_t idAccessory, std::string* error);

  // Reads a stored row into `record` (NULL reads as the record's unknown marker), so that an update
  // can change only the columns it carries. `found` is false when no row has the key. False with
  // "database not open" or SQLite's message.
  bool LoadBrandLabel(int32_t idBrand, std::string& label, bool& found, std::string* error);
  bool LoadProjector(int32_t idProjector, ProjectorRecord& record, bool& found, std::string* error);
  bool LoadLens(int32_t idLens, LensRecord& record, bool& found, std::string* error);
  bool LoadRelation(int32_t idProjector, int32_t idLens, RelationRecord& record, bool& found, std::string* error);
  bool LoadAccessory(int32_t idAccessory, AccessoryRecord& record, bool& found, std::string* error);
  bool LoadAccessoryFrame(int32_t idAccessory, AccessoryFrameRecord& record, bool& found, std::string* error);

 private:
  void RunMigrations();
  void MigrateFrameStacking();
  void MigrateLuminosityLoss();
  bool HasColumn(const char* table, const char* column, bool mustBeNotNull);
  // The prepared statement of `sql`, made on first use and kept until Close (at most 64 are kept),
  // with its bindings cleared; valid until the next Prepare; null with the connection's message (or "database not open"). A delta runs the same few
  // statements once per row, so preparing each only once keeps the parser out of the per-row cost.
  sqlite3_stmt* Prepare(const char* sql, std::string* error);
  // Steps a statement from Prepare once and resets it for its next use; true only for SQLITE_DONE,
  // else false with the connection's message.
  bool StepAndReset(sqlite3_stmt* statement, std::string* error);

  std::filesystem::path path_;
  DatabaseWriterOptions options_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;  // by SQL text; finalised by Close
};

}  // namespace vellum_core
