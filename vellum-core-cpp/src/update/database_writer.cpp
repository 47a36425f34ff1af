// The catalogue writer's connection: opening with the migration list, statements and transactions.
// Every migration step is written so that a second run changes nothing; a step that fails (a table
// missing on an empty file, a column already there) is skipped.
#include "update/database_writer.h"

#include <sqlite3.h>

#include "update/verified_update.h"

namespace vellum_core {
namespace {

// A null error pointer means the caller wants no text, so callers here can pass theirs on without
// testing it.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

constexpr size_t kMaxCachedStatements = 64;

// The columns of AccessoryFrame, shared by its creation and its rebuild.
const std::string& AccessoryFrameColumns() {
  // IdAccessory is both primary key and foreign key, so an accessory has at most one frame row,
  // which is deleted with it. The creation and the rebuild in MigrateFrameStacking must use this
  // same text, or old and new files would end up with different tables.
  static const std::string columns =
      "(IdAccessory INTEGER PRIMARY KEY REFERENCES Accessories(IdAccessory) ON DELETE CASCADE, "
      "IdFrameType INTEGER NOT NULL DEFAULT 1 REFERENCES FrameType(IdFrameType), "
      "StackMaxTableMount INTEGER, StackMaxCeilingMount INTEGER, StackHeight REAL)";
  return columns;
}

}  // namespace

// Nothing touches the file here; it is opened or created by Open.
DatabaseWriter::DatabaseWriter(std::filesystem::path path, DatabaseWriterOptions options)
    : path_(std::move(path)), options_(options) {}

DatabaseWriter::~DatabaseWriter() { Close(); }

bool DatabaseWriter::Open(std::string* error) {
  if (db_) return true;
  sqlite3* db = nullptr;
  // Without the create flag SQLite fails on a missing file instead of making an empty one.
  const int flags = SQLITE_OPEN_READWRITE | (options_.mustExist ? 0 : SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. It holds the message, so
    // that is read first, and it must still be closed.
    SetError(error, db ? sqlite3_errmsg(db) : "unable to open database");
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  // The migrations report nothing back: Open succeeds even when steps were skipped, and a schema
  // problem shows up only in a later statement.
  RunMigrations();
  return true;
}

void DatabaseWriter::Close() {
  if (!db_) return;
  // Statements go before their connection: sqlite3_close_v2 with unfinalised statements would
  // succeed but keep the connection, and with it the file, open until the last one is finalised.
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool DatabaseWriter::Exec(const std::string& sql, std::string* error) {
  if (!db_) {
    SetError(error, "database not open");
    return false;
  }
  // SQLite allocates this text, so it must be released with sqlite3_free once copied. In a list of
  // statements the run stops at the first failure, and outside a transaction the ones before it
  // stay applied.
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  SetError(error, message ? message : "unknown error");
  sqlite3_free(message);
  return false;
}

// Takes ownership of the statement, so it must not be given one from Prepare: the cache would keep
// a dangling pointer and finalise it again. A statement that yields a row counts as failed.
bool DatabaseWriter::StepAndFinalize(sqlite3_stmt* statement, std::string* error) {
  const int step = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (step == SQLITE_DONE) return true;
  SetError(error, sqlite3_errmsg(db_));
  return false;
}

// SQLite does not nest BEGIN, so this fails while a transaction is already open.
bool DatabaseWriter::BeginTransaction(std::string* error) { return Exec("BEGIN TRANSACTION;", error); }
bool DatabaseWriter::CommitTransaction(std::string* error) { return Exec("COMMIT;", error); }
bool DatabaseWriter::RollbackTransaction(std::string* error) { return Exec("ROLLBACK;", error); }

bool DatabaseWriter::WriteManifest(const std::filesystem::path& manifestPath, const std::string& version,
                                   std::string* error) {
  // The qualified name is needed because the member of the same name hides the free function.
  return vellum_core::WriteManifest(path_, manifestPath, version, false, error);
}

sqlite3_stmt* DatabaseWriter::Prepare(const char* sql, std::string* error) {
  if (!db_) {
    SetError(error, "database not open");
    return nullptr;
  }
  auto cached = statements_.find(sql);
  if (cached != statements_.end()) {
    // Resetting a statement keeps its bindings. Clearing them makes a parameter the caller leaves
    // unbound NULL instead of the previous row's value.
    sqlite3_clear_bindings(cached->second);
    return cached->second;
  }
  // Updates of chosen columns make one statement per column set; a package cannot grow the cache
  // without bound. Every kept statement is reset here, so none is in use.
  if (statements_.size() >= kMaxCachedStatements) {
    // With 64 texts kept, a 65th new one empties the whole cache and becomes its only entry.
    // Statement pointers handed out earlier are dead from here on.
    for (auto& [text, kept] : statements_) sqlite3_finalize(kept);
    statements_.clear();
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    // A text that fails to prepare is not cached, so the next call with it tries again. Finalising
    // the null statement is harmless.
    SetError(error, sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return nullptr;
  }
  statements_.emplace(sql, statement);
  return statement;
}

// The reset runs on success and failure alike, so the cached statement can be bound and stepped
// again. Unlike StepAndFinalize, the cache keeps ownership.
bool DatabaseWriter::StepAndReset(sqlite3_stmt* statement, std::string* error) {
  const int step = sqlite3_step(statement);
  if (step != SQLITE_DONE) SetError(error, sqlite3_errmsg(db_));
  sqlite3_reset(statement);
  return step == SQLITE_DONE;
}

// The table name is pasted into the SQL, so pass only fixed names; the column is bound and
// compared case-sensitively. A missing table has no columns and gives false. The statement is
// finalised before returning, since one still reading could block the table changes that follow.
bool DatabaseWriter::HasColumn(const char* table, const char* column, bool mustBeNotNull) {
  const std::string sql = std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?" +
                          (mustBeNotNull ? " AND \"notnull\" = 1;" : ";");
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  sqlite3_bind_text(statement, 1, column, -1, SQLITE_TRANSIENT);
  const bool present = sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  return present;
}

void DatabaseWriter::RunMigrations() {
  const auto run = [this](const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); };
  run(options_.rollbackJournal ? "PRAGMA journal_mode=DELETE;" : "PRAGMA journal_mode=WAL;");
  if (options_.callerSyncs) run("PRAGMA synchronous=OFF;");
  run("PRAGMA foreign_keys=ON;");
  // The renames must precede the creation of ChassisColor: if that table existed already, the
  // rename would fail and the old colours would stay behind in ProjectorColor. On an up-to-date or
  // empty file all three fail and change nothing.
  run("ALTER TABLE ProjectorColor RENAME TO ChassisColor;");
  run("ALTER TABLE ChassisColor RENAME COLUMN IdProjectorColor TO IdChassisColor;");
  run("ALTER TABLE Projectors RENAME COLUMN IdProjectorColor TO IdChassisColor;");
  run("CREATE TABLE IF NOT EXISTS ChassisColor (IdChassisColor INTEGER PRIMARY KEY AUTOINCREMENT, "
      "Label TEXT NOT NULL UNIQUE);");
  // With foreign keys on, SQLite accepts an added REFERENCES column only if its default is NULL,
  // so existing projectors start without a colour.
  run("ALTER TABLE Projectors ADD COLUMN IdChassisColor INTEGER REFERENCES ChassisColor(IdChassisColor);");
  // Seeds go in only when missing: a statement that writes nothing commits nothing, so opening an
  // up-to-date file costs no journal or sync, and the tables' AUTOINCREMENT counters stay as they are.
  run("INSERT INTO ChassisColor (Label) SELECT column1 FROM (VALUES ('Black'), ('White')) "
      "WHERE column1 NOT IN (SELECT Label FROM ChassisColor);");
  run("CREATE TABLE IF NOT EXISTS LensMounting (IdLensMounting INTEGER PRIMARY KEY AUTOINCREMENT, "
      "Label TEXT NOT NULL UNIQUE);");
  run("ALTER TABLE Projectors ADD COLUMN IdLensMounting INTEGER REFERENCES LensMounting(IdLensMounting);");
  run("INSERT INTO LensMounting (Label) SELECT column1 FROM (VALUES ('Interchangeable'), ('Built-In')) "
      "WHERE column1 NOT IN (SELECT Label FROM LensMounting);");
  run("CREATE TABLE IF NOT EXISTS Series (IdSerie INTEGER PRIMARY KEY AUTOINCREMENT, "
      "IdBrand INTEGER NOT NULL REFERENCES Brands(IdBrand), Label TEXT NOT NULL, UNIQUE(IdBrand, Label));");
  run("ALTER TABLE Projectors ADD COLUMN IdSerie INTEGER REFERENCES Series(IdSerie);");
  // SQLite requires a non-null default to add a NOT NULL column; existing relations read 0.
  run("ALTER TABLE Relations ADD COLUMN PriorityLensesRange INTEGER NOT NULL DEFAULT 0;");
  run("CREATE TABLE IF NOT EXISTS Model3DMaterial (Model3DName TEXT NOT NULL, SlotIndex INTEGER NOT NULL, "
      "SlotName TEXT, IdPbrMaterial INTEGER, IdPbrMaterialOn INTEGER, PRIMARY KEY (Model3DName, SlotIndex));");
  // For tables made before this column existed; on a table just created above it fails as a
  // duplicate and is skipped.
  run("ALTER TABLE Model3DMaterial ADD COLUMN IdPbrMaterialOn INTEGER;");
  run("CREATE INDEX IF NOT EXISTS idx_Model3DMaterial_IdPbrMaterial ON Model3DMaterial (IdPbrMaterial);");
  MigrateFrameStacking();
  // Must exist before MigrateLuminosityLoss, whose script updates this table and would otherwise
  // fail and be rolled back whole.
  run("CREATE TABLE IF NOT EXISTS SchemaMetadata (TableName TEXT NOT NULL, ColumnName TEXT NOT NULL, "
      "Description TEXT, PRIMARY KEY (TableName, ColumnName));");
  MigrateLuminosityLoss();
}

void DatabaseWriter::MigrateFrameStacking() {
  const auto run = [this](const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  run("CREATE TABLE IF NOT EXISTS FrameType (IdFrameType INTEGER PRIMARY KEY AUTOINCREMENT, "
      "Label TEXT NOT NULL UNIQUE);");
  // The ids are fixed because AccessoryFrame defaults to 1 and the rebuild below writes 1 and 2.
  run("INSERT OR IGNORE INTO FrameType (IdFrameType, Label) VALUES (1, 'Full frame'), (2, 'Half frame');");
  run("CREATE TABLE IF NOT EXISTS AccessoryFrame " + AccessoryFrameColumns() + ";");

  std::string stackSource;
  // Chooses the source of the two maxima and whether to rebuild at all. A single StackMax serves
  // both mounts, so 4 becomes 4 and 4. Otherwise a NOT NULL maximum forces a rebuild so that it
  // can hold NULL. A table in the current shape leaves this empty.
  if (HasColumn("AccessoryFrame", "StackMax", false)) stackSource = "StackMax, StackMax";
  else if (HasColumn("AccessoryFrame", "StackMaxTableMount", true) ||
           HasColumn("AccessoryFrame", "StackMaxCeilingMount", true))
    stackSource = "StackMaxTableMount, StackMaxCeilingMount";
  if (!stackSource.empty()) {
    // The old FrameType numbering is the reverse of the new ids: 2 becomes 1 (full frame), and any
    // other value, NULL included, becomes 2 (half frame).
    const std::string frameSource =
        HasColumn("AccessoryFrame", "FrameType", false) ? "CASE FrameType WHEN 2 THEN 1 ELSE 2 END" : "IdFrameType";
    const std::string script =
        "SAVEPOINT frame_stack_19;"
        "CREATE TABLE AccessoryFrame_19 " + AccessoryFrameColumns() + ";"
        "INSERT INTO AccessoryFrame_19 (IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, "
        "StackHeight) SELECT IdAccessory, " + frameSource + ", " + stackSource + ", StackHeight FROM AccessoryFrame;"
        "DROP TABLE AccessoryFrame;"
        "ALTER TABLE AccessoryFrame_19 RENAME TO AccessoryFrame;"
        "RELEASE frame_stack_19;";
    // The script stops at its first error with the savepoint still open. ROLLBACK TO restores the
    // old table but keeps the savepoint, so RELEASE must follow or the transaction would stay
    // open.
    if (!run(script)) run("ROLLBACK TO frame_stack_19; RELEASE frame_stack_19;");
  }
  run("CREATE TABLE IF NOT EXISTS RelationAccessoryConflict (IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL, "
      "IdAccessory INTEGER NOT NULL REFERENCES Accessories(IdAccessory) ON DELETE CASCADE, "
      "ConflictType INTEGER NOT NULL, PRIMARY KEY (IdProjector, IdLens, IdAccessory), "
      "FOREIGN KEY (IdProjector, IdLens) REFERENCES Relations(IdProjector, IdLens) ON DELETE CASCADE);");
  // The primary key starts with IdProjector and cannot serve a lookup by accessory, which the
  // cascade from Accessories needs.
  run("CREATE INDEX IF NOT EXISTS idx_RelationAccessoryConflict_IdAccessory ON RelationAccessoryConflict "
      "(IdAccessory);");
  // One call per column, because a joined script would stop at the first column already gone. The
  // dropped values are not kept anywhere.
  run("ALTER TABLE Accessories DROP COLUMN Width;");
  run("ALTER TABLE Accessories DROP COLUMN Height;");
  run("ALTER TABLE Accessories DROP COLUMN Depth;");
  run("ALTER TABLE RelationAccessories DROP COLUMN IsRequired;");
  run("ALTER TABLE RelationAccessories DROP COLUMN IsDefault;");
  run("ALTER TABLE ProjectorAccessories DROP COLUMN IsDefault;");
}

void DatabaseWriter::MigrateLuminosityLoss() {
  const auto run = [this](const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  // The target columns must exist before the script below copies lens values into them.
  run("ALTER TABLE Relations ADD COLUMN LuminosityLossW REAL;");
  run("ALTER TABLE Relations ADD COLUMN LuminosityLossT REAL;");
  const auto lensHas = [this](const char* column) { return HasColumn("Lenses", column, false); };
  const bool perEnd = lensHas("LuminosityLossW") || lensHas("LuminosityLossT");
  const bool single = lensHas("LuminosityLoss");
  // A file already migrated leaves here, before any write.
  if (!perEnd && !single) return;
  std::string script = "SAVEPOINT lens_loss_110;";
  if (perEnd) {
    // Each relation takes the values of its lens, but only where both of its own are NULL, so
    // values already set on a relation win.
    script +=
        "UPDATE Relations SET LuminosityLossW = (SELECT l.LuminosityLossW FROM Lenses l WHERE l.IdLens = "
        "Relations.IdLens), LuminosityLossT = (SELECT l.LuminosityLossT FROM Lenses l WHERE l.IdLens = "
        "Relations.IdLens) WHERE LuminosityLossW IS NULL AND LuminosityLossT IS NULL;";
  }
  // Runs after the per-end copy, so it fills only what that left NULL. A lens loss of 15 gives its
  // relations 15 and 15; 0 or NULL leaves them NULL.
  if (single) {
    script +=
        "UPDATE Relations SET LuminosityLossW = (SELECT l.LuminosityLoss FROM Lenses l WHERE l.IdLens = "
        "Relations.IdLens), LuminosityLossT = (SELECT l.LuminosityLoss FROM Lenses l WHERE l.IdLens = "
        "Relations.IdLens) WHERE LuminosityLossW IS NULL AND LuminosityLossT IS NULL AND (SELECT l.LuminosityLoss "
        "FROM Lenses l WHERE l.IdLens = Relations.IdLens) > 0;";
  }
  // The columns go only after the copies, in the same savepoint. Each is tested because one drop
  // of a missing column would undo the whole script.
  if (lensHas("LuminosityLossW")) script += "ALTER TABLE Lenses DROP COLUMN LuminosityLossW;";
  if (lensHas("LuminosityLossT")) script += "ALTER TABLE Lenses DROP COLUMN LuminosityLossT;";
  if (single) script += "ALTER TABLE Lenses DROP COLUMN LuminosityLoss;";
  // The column descriptions move along with the columns. Where relations already has one, the
  // update skips that row and the delete removes the leftover under lenses.
  script +=
      "UPDATE OR IGNORE SchemaMetadata SET TableName = 'relations' WHERE TableName = 'lenses' AND ColumnName IN "
      "('LuminosityLossW', 'LuminosityLossT');DELETE FROM SchemaMetadata WHERE TableName = 'lenses' AND ColumnName "
      "IN ('LuminosityLossW', 'LuminosityLossT');RELEASE lens_loss_110;";
  if (!run(script)) run("ROLLBACK TO lens_loss_110; RELEASE lens_loss_110;");
}

}  // namespace vellum_core
