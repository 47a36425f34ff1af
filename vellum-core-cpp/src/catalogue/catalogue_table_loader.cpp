// ProjectorDatabase::LoadAll: reads every catalogue table through one connection, with the fallback
// statements of older schema generations. A missing table or column reads as empty; a database that
// cannot be read (not a database, a corrupt page, a step error) fails the whole load, and so does one
// whose record tables are not plain tables of stored columns or whose reading runs past the
// connection's work limits. Every failure comes with the reason that Load puts on the console.
#include <sqlite3.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "catalogue/catalogue_columns.h"
#include "catalogue/projector_database.h"

namespace vellum_core {
namespace {

// Owns one prepared statement and finalizes it on scope exit, so the early returns of the load
// need no cleanup of their own. Copying is deleted because two owners would finalize the same
// handle twice. Finalizing a null pointer does nothing, which covers a statement that never
// prepared.
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }
  // Gives SQLite the address to store the handle in. Whatever is held there is overwritten without
  // being finalized, so it may be used again only after a failed prepare, which leaves the pointer
  // null. PrepareFirst relies on this when it reuses one Statement for several attempts.
  sqlite3_stmt** out() { return &statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// Missing lets the caller try an older statement or leave the table empty, while Fatal has to end
// the load. Keeping the two apart stops a damaged file from passing as an old one with fewer
// tables.
enum class Prepared { Ok, Missing, Fatal };

// A statement that refers to a missing table or column fails with the plain SQLITE_ERROR; any other
// failure (not a database, corruption, out of memory) means the catalogue cannot be read.
Prepared Prepare(sqlite3* db, const std::string& sql, Statement& statement) {
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, statement.out(), nullptr);
  // SQLITE_OK with a null handle is what SQLite gives for text that holds no statement. It falls
  // through to the next line, where code 0 differs from SQLITE_ERROR and so counts as Fatal.
  if (rc == SQLITE_OK && statement.get() != nullptr) return Prepared::Ok;
  // The mask keeps the low byte, the primary result code, so an extended variant of SQLITE_ERROR
  // is classified the same way as the plain one.
  return (rc & 0xff) == SQLITE_ERROR ? Prepared::Missing : Prepared::Fatal;
}

// Tries `statements` in order; `chosen` receives the index of the first that prepares.
Prepared PrepareFirst(sqlite3* db, std::initializer_list<std::string> statements, Statement& statement,
                      size_t& chosen) {
  // The index counts the attempts that came back Missing, so 2 means that the third statement
  // prepared. It equals the length of the list when none did, and callers use it to tell which
  // columns a row has.
  chosen = 0;
  for (const std::string& sql : statements) {
    const Prepared result = Prepare(db, sql, statement);
    // Both Ok and Fatal stop the search. Going on after Fatal could let a later statement hide a
    // real read error.
    if (result != Prepared::Missing) return result;
    ++chosen;
  }
  return Prepared::Missing;
}

// Steps every row into `read`; false when a step fails.
template <typename Read>
bool StepRows(sqlite3_stmt* statement, Read read) {
  // The loop ends on the first code that is not a row. Rows handed to the callback before a
  // failing step are not taken back, so the target may be partly filled when this returns false.
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) read(statement);
  return rc == SQLITE_DONE;
}

// Outcome of one table: false only when the catalogue cannot be read.
template <typename Read>
bool ReadTable(sqlite3* db, const std::string& sql, Read read) {
  Statement statement;
  switch (Prepare(db, sql, statement)) {
    case Prepared::Missing:
      // A missing table is a success with no rows: the callback never runs and the target vector
      // stays as it was.
      return true;
    case Prepared::Fatal:
      return false;
    case Prepared::Ok:
      break;
  }
  return StepRows(statement.get(), read);
}

bool ReadLookupTable(sqlite3* db, const std::string& sql, std::vector<LookupItem>& items) {
  return ReadTable(db, sql, [&items](sqlite3_stmt* s) { items.push_back({ColumnInt32(s, 0, 0), ReadTextColumn(s, 1)}); });
}

// The shared column list fixes positions 0 to 31, which ReadProjectorRow reads by number. A column
// added or moved here needs the same change in the oldest list and in that function. Newer columns
// are appended after these, from position 32 on.
const std::string kProjectorColumns =
    "SELECT IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, StackMaxWNF, "
    "IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, LumensEcoISO, LumensEcoANSI, "
    "ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, HasQuadPixelDrive, IdPbrMaterial, RefreshRate, "
    "ContrastRatio, VInclination, HInclination, PowerStrike220, ChipSizeL, StackHeightWNF";
// Differs from the list above in two names only: StackMax at position 10 and HauteurStackSF at
// position 31. Both stand where StackMaxWNF and StackHeightWNF stand there, so one row reader
// serves both lists.
const std::string kOldestProjectorColumns =
    "SELECT IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, StackMax, "
    "IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, LumensEcoISO, LumensEcoANSI, "
    "ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, HasQuadPixelDrive, IdPbrMaterial, RefreshRate, "
    "ContrastRatio, VInclination, HInclination, PowerStrike220, ChipSizeL, HauteurStackSF";
const std::string kProjectorEnd = " FROM Projectors ORDER BY Ref";

// `columnSet` is the index PrepareFirst chose, and it decides what the positions after 31 mean.
// The reads before the switch hold for every set. The defaults differ by field: -1 marks a measure
// as unknown where 0 could be a stored value, while ids, matrix counts and outer dimensions fall
// back to 0.
ProjectorRecord ReadProjectorRow(sqlite3_stmt* s, size_t columnSet) {
  ProjectorRecord r;
  r.IdProjector = ColumnInt32(s, 0, 0);
  r.IdBrand = ColumnInt32(s, 1, 0);
  r.Label = ReadTextColumn(s, 2);
  r.Ref = ReadTextColumn(s, 3);
  r.MatrixH = ColumnInt32(s, 4, 0);
  r.MatrixV = ColumnInt32(s, 5, 0);
  r.Width = ColumnDouble(s, 6, 0);
  r.Height = ColumnDouble(s, 7, 0);
  r.Depth = ColumnDouble(s, 8, 0);
  r.Model3DName = ReadTextColumn(s, 9);
  r.StackMaxWNF = ColumnInt32(s, 10, 0);
  r.IdChipTechnology = ReadTextColumn(s, 11);
  r.ChipSizeD = ColumnDouble(s, 12, -1);
  r.IdLampType = ReadTextColumn(s, 13);
  r.LumensNormalISO = ColumnDouble(s, 14, -1);
  r.LumensNormalANSI = ColumnDouble(s, 15, -1);
  r.LumensEcoISO = ColumnDouble(s, 16, -1);
  r.LumensEcoANSI = ColumnDouble(s, 17, -1);
  r.ImageRatioH = ColumnDouble(s, 18, 0);
  r.ImageRatioV = ColumnDouble(s, 19, 0);
  r.Weight = ColumnDouble(s, 20, -1);
  r.PowerNormal220 = ColumnDouble(s, 21, -1);
  r.PowerEco220 = ColumnDouble(s, 22, -1);
  r.HasQuadPixelDrive = ColumnBool(s, 23);
  r.IdPbrMaterial = ColumnInt32(s, 24, 0);
  r.RefreshRate = ColumnDouble(s, 25, -1);
  r.ContrastRatio = ColumnInt32(s, 26, -1);
  r.VInclination = ColumnDouble(s, 27, -1);
  r.HInclination = ColumnDouble(s, 28, -1);
  r.PowerStrike220 = ColumnDouble(s, 29, -1);
  r.ChipSizeL = ColumnDouble(s, 30, -1);
  r.StackHeightWNF = ColumnDouble(s, 31, -1);
  // The same position carries different columns in different sets: 32 is IdChassisColor in sets 0
  // and 1 but IdLensMounting in set 2. Reordering the statements in LoadAll without changing these
  // cases would put ids into the wrong fields.
  switch (columnSet) {
    case 0:  // IdChassisColor, IdLensMounting, IdSerie
      r.IdChassisColor = ColumnInt32(s, 32, 0);
      r.IdLensMounting = ColumnInt32(s, 33, 0);
      r.IdSerie = ColumnInt32(s, 34, 0);
      break;
    case 1:  // IdChassisColor, IdLensMounting
      r.IdChassisColor = ColumnInt32(s, 32, 0);
      r.IdLensMounting = ColumnInt32(s, 33, 0);
      break;
    case 2:  // IdLensMounting
      r.IdLensMounting = ColumnInt32(s, 32, 0);
      break;
    // Sets 3 and 4 select nothing past position 31, so the three ids keep the values a new
    // ProjectorRecord starts with.
    default:
      break;
  }
  return r;
}

using LensLossTable = std::unordered_map<int32_t, std::pair<double, double>>;

// Every table the snapshot reads, at load or on demand. Each must be a plain table of stored
// columns: a view or a virtual table runs code of the file's choosing on every read (a recursive view
// never ends), and so does a generated column (one printf can build a gigabyte per row).
const char* const kRecordTables[] = {
    "Brands",       "ChassisColor",        "LensMounting",         "Series",         "ChipTechnology",
    "LampType",     "LensType",            "AccessoryType",        "Projectors",     "Lenses",
    "Relations",    "Accessories",         "RelationAccessories",  "ProjectorAccessories",
    "FrameType",    "AccessoryFrame",      "RelationAccessoryConflict", "PbrMaterial", "Model3DMaterial",
    "Model3D",      "Texture"};

// Refused means the schema was read and holds something that is not accepted; Unreadable means the
// question itself could not be answered. LoadAll words the two failures differently.
enum class TableCheck { Ok, Refused, Unreadable };

// The first name (in name order) the query gives into `name`; Refused when there is one.
TableCheck FirstNamed(sqlite3* db, const std::string& sql, std::string& name) {
  Statement statement;
  // Missing counts as a failure here, unlike in ReadTable: these queries name only SQLite's own
  // schema objects, so an old catalogue is no reason for them not to prepare.
  if (Prepare(db, sql, statement) != Prepared::Ok) return TableCheck::Unreadable;
  const int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_ROW) {
    // The name is copied out before the return, because the column text belongs to the statement,
    // which is finalized when this function ends.
    name = ReadTextColumn(statement.get(), 0);
    return TableCheck::Refused;
  }
  return rc == SQLITE_DONE ? TableCheck::Ok : TableCheck::Unreadable;
}

// Looks the record tables up in the schema (names compare without case, as SQLite's do); `why`
// receives what is wrong with the first that exists but is not a plain table of stored columns.
TableCheck CheckRecordTables(sqlite3* db, std::string& why) {
  std::string names;
  // Builds a list such as lower('Brands'), lower('ChassisColor') for the IN clauses of both
  // queries below. The separator is left out while the string is still empty, that is, before the
  // first name.
  for (const char* table : kRecordTables) names += std::string(names.empty() ? "" : ", ") + "lower('" + table + "')";
  std::string table;
  // A virtual table is also listed with type 'table', so only its stored CREATE text tells it
  // apart. The type test catches views, and any index or trigger that bears one of these names. A
  // record table that does not exist gives no row and so passes.
  TableCheck check = FirstNamed(db,
                                "SELECT name FROM sqlite_schema WHERE lower(name) IN (" + names +
                                    ") AND (type <> 'table' OR sql LIKE 'CREATE VIRTUAL%') ORDER BY name LIMIT 1",
                                table);
  if (check == TableCheck::Refused) why = "its record table " + table + " is not a plain table";
  // The column query below runs only once each record table present is known to be a plain one, so
  // it does not ask a view or a virtual table for its columns.
  if (check != TableCheck::Ok) return check;
  // Generated columns are hidden from table_info but listed by table_xinfo with a hidden kind.
  check = FirstNamed(db,
                     "SELECT m.name FROM sqlite_schema AS m, pragma_table_xinfo(m.name) AS c WHERE lower(m.name) IN (" +
                         names + ") AND m.type = 'table' AND c.hidden <> 0 ORDER BY m.name LIMIT 1",
                     table);
  if (check == TableCheck::Refused) why = "its record table " + table + " has generated or hidden columns";
  return check;
}

}  // namespace

// The steps depend on their order: the schema version and the shape of the tables are settled
// before any record is read, and lenses come before relations. On failure, `why` and status_ are
// set and the records read so far stay in the members, so false means the object's contents are
// incomplete. Success leaves status_ untouched.
bool ProjectorDatabase::LoadAll(ImageCacheUse cacheUse, std::string& why) {
  // The connection is declared before every Statement, and each Statement lives in an inner scope
  // or a helper, so all of them are finalized before the connection goes away.
  const std::unique_ptr<CatalogueConnection> connection = OpenConnection(path_, &why, cacheUse, stop_);
  if (!connection) {
    std::error_code ec;
    // An error while asking about the path counts as absence. The reason OpenConnection was given
    // a place for is then replaced, as it also is for a file of zero bytes; otherwise it is kept.
    const bool exists = std::filesystem::exists(path_, ec) && !ec;
    status_ = !exists || IsPlainSqliteFile(path_) ? kDatabaseStatusNotFound : kDatabaseStatusUnreadable;
    if (!exists) why = "the file does not exist";
    else if (std::filesystem::file_size(path_, ec) == 0 && !ec) why = "the file is empty";
    return false;
  }
  sqlite3* db = connection->Handle();
  // Returns false so that a caller can record the reason and leave in one statement, as in `return
  // refuse(...)`.
  const auto refuse = [&](const std::string& reason) {
    why = reason;
    status_ = kDatabaseStatusUnreadable;
    return false;
  };
  // A failed read: the connection's work limits, the value cap, or content that is no database.
  const auto unreadable = [&]() {
    // Stop and budget are asked about before the error code, because the work meter ends a
    // statement in the same way for both and SQLite reports each as an interrupt. The code alone
    // could not tell which of them happened.
    if (connection->Stopped()) return refuse(kCatalogueReadStoppedText);
    if (connection->WorkBudgetSpent()) return refuse("reading it takes far more work than any catalogue needs");
    // This is the code of the latest failed call on the connection, so the lambda has to run
    // before any other statement is tried. The SQLITE_FULL case is what the in-memory temporary
    // files return when a write would pass the temporary-data limit.
    switch (sqlite3_errcode(db)) {
      case SQLITE_FULL:
        return refuse("reading it needs more temporary storage than any catalogue");
      case SQLITE_NOMEM:
        return refuse("there is not enough memory to read it");
      case SQLITE_TOOBIG:
        return refuse("it holds a value longer than the " + std::to_string(kCatalogueMaxValueBytes) +
                      " bytes any catalogue value may have");
      default:
        return refuse(std::string("it is not a readable catalogue database (") + sqlite3_errmsg(db) + ")");
    }
  };

  // The schema check is also the first read of the image: content that is not a database fails here.
  {
    Statement statement;
    if (Prepare(db, "PRAGMA user_version;", statement) != Prepared::Ok) return unreadable();
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) schema_ = SchemaVersionFromUserVersion(sqlite3_column_int64(statement.get(), 0));
    else if (rc != SQLITE_DONE) return unreadable();
  }
  // Only the major number decides. Differences within one major version are left to the fallback
  // statements below, and this refusal gets its own status so that it can be told from an
  // unreadable file.
  if (schema_.major != kSupportedSchemaMajor) {
    why = "it uses schema " + std::to_string(schema_.major) + "." + std::to_string(schema_.minor) +
          " but this plugin supports schema " + std::to_string(kSupportedSchemaMajor) + ".x";
    status_ = kDatabaseStatusSchemaRefused;
    return false;
  }
  {
    // This local string hides the parameter on purpose of scope: CheckRecordTables fills it, and
    // `refuse`, which captured the outer one, copies it there.
    std::string why;
    switch (CheckRecordTables(db, why)) {
      case TableCheck::Ok:
        break;
      case TableCheck::Refused:
        return refuse(why);
      case TableCheck::Unreadable:
        return unreadable();
    }
  }

  // The chain stops at the first table that cannot be read, so no later statement replaces the
  // error that `unreadable` reports. A missing table yields true and the chain goes on.
  if (!ReadLookupTable(db, "SELECT IdBrand, Label FROM Brands ORDER BY Label", brands_) ||
      !ReadLookupTable(db, "SELECT IdChassisColor, Label FROM ChassisColor ORDER BY Label", chassisColors_) ||
      !ReadLookupTable(db, "SELECT IdLensMounting, Label FROM LensMounting ORDER BY Label", lensMountings_) ||
      !ReadTable(db, "SELECT IdSerie, IdBrand, Label FROM Series ORDER BY Label",
                 [this](sqlite3_stmt* s) {
                   series_.push_back({ColumnInt32(s, 0, 0), ColumnInt32(s, 1, 0), ReadTextColumn(s, 2)});
                 }) ||
      !ReadLookupTable(db, "SELECT IdChipTechnology, Label FROM ChipTechnology ORDER BY Label", chipTechnologies_) ||
      !ReadLookupTable(db, "SELECT IdLampType, Label FROM LampType ORDER BY Label", lampTypes_) ||
      !ReadLookupTable(db, "SELECT IdLensType, Label FROM LensType ORDER BY Label", lensTypes_) ||
      !ReadLookupTable(db, "SELECT IdAccessoryType, Label FROM AccessoryType ORDER BY Label", accessoryTypes_)) {
    return unreadable();
  }

  // Projectors: five column sets, newest first.
  {
    Statement statement;
    size_t columnSet = 0;
    // Newest first matters: a current catalogue also satisfies the shorter statements, and trying
    // one of those earlier would silently drop IdSerie or the other added ids. If none prepares,
    // projectors_ stays empty and the load continues.
    const Prepared prepared = PrepareFirst(
        db,
        {kProjectorColumns + ", IdChassisColor, IdLensMounting, IdSerie" + kProjectorEnd,
         kProjectorColumns + ", IdChassisColor, IdLensMounting" + kProjectorEnd,
         kProjectorColumns + ", IdLensMounting" + kProjectorEnd, kProjectorColumns + kProjectorEnd,
         kOldestProjectorColumns + kProjectorEnd},
        statement, columnSet);
    if (prepared == Prepared::Fatal) return unreadable();
    if (prepared == Prepared::Ok &&
        !StepRows(statement.get(), [&](sqlite3_stmt* s) { projectors_.push_back(ReadProjectorRow(s, columnSet)); })) {
      return unreadable();
    }
  }

  // Lenses: five attempts; their loss values feed the relations of older catalogues.
  LensLossTable lensLosses;
  {
    const std::string head = "SELECT IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial";
    const std::string middle = ", IdLensType, MinFValue, MaxFValue";
    // A lens without a Ref is sorted by its Label instead, among the Refs of the others, rather
    // than being grouped with the NULLs.
    const std::string end = " FROM Lenses ORDER BY COALESCE(Ref, Label)";
    Statement statement;
    size_t attempt = 0;
    // Attempts 0 to 3 share positions 0 to 9 and differ in the loss columns: 0 has W, T and the
    // single loss, 1 has W and T, 2 the single loss, 3 none. Attempt 4 also lacks the lens type
    // and F values.
    const Prepared prepared =
        PrepareFirst(db,
                     {head + middle + ", LuminosityLossW, LuminosityLossT, LuminosityLoss" + end,
                      head + middle + ", LuminosityLossW, LuminosityLossT" + end, head + middle + ", LuminosityLoss" + end,
                      head + middle + end, head + end},
                     statement, attempt);
    if (prepared == Prepared::Fatal) return unreadable();
    const auto readLens = [&](sqlite3_stmt* s) {
      LensRecord lens;
      lens.IdLens = ColumnInt32(s, 0, 0);
      lens.Ref = ReadTextColumn(s, 1);
      lens.Label = ReadTextColumn(s, 2);
      lens.Model3DName = ReadTextColumn(s, 3);
      lens.IdBrand = ColumnInt32(s, 4, 0);
      lens.Weight = ColumnDouble(s, 5, -1);
      lens.IdPbrMaterial = ColumnInt32(s, 6, 0);
      double lossW = -1;
      double lossT = -1;
      if (attempt <= 3) {
        lens.IdLensType = ColumnInt32(s, 7, 0);
        lens.MinFValue = ColumnDouble(s, 8, 0);
        lens.MaxFValue = ColumnDouble(s, 9, 0);
      }
      if (attempt == 0 || attempt == 1) {
        lossW = ColumnDouble(s, 10, -1);
        lossT = ColumnDouble(s, 11, -1);
      }
      // The single loss sits at position 12 after W and T, but at position 10 in attempt 2, where
      // those two are not selected.
      if (attempt == 0) lens.LuminosityLoss = ColumnDouble(s, 12, 0);
      if (attempt == 2) lens.LuminosityLoss = ColumnDouble(s, 10, 0);
      // One known value is enough to keep the pair, with -1 left for the other. Otherwise a
      // positive single loss serves for both: 0.2 is stored as {0.2, 0.2}. A single loss of 0
      // stores nothing, so relations of that lens find no entry. If an IdLens repeats, the last
      // row that has a loss wins.
      if (lossW >= 0 || lossT >= 0) {
        lensLosses[lens.IdLens] = {lossW, lossT};
      } else if (lens.LuminosityLoss > 0) {
        lensLosses[lens.IdLens] = {lens.LuminosityLoss, lens.LuminosityLoss};
      }
      // Moving the record comes last, since the loss table above still reads its fields.
      lenses_.push_back(std::move(lens));
    };
    if (prepared == Prepared::Ok && !StepRows(statement.get(), readLens)) return unreadable();
  }

  // Relations: three attempts; older ones take their losses from the lenses.
  {
    const std::string head =
        "SELECT IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW, FormulaRatioLTSW, "
        "FormulaRatioLWL, FormulaRatioLTL, ImageCirclePolygon, IsDefault, CenterLensX, CenterLensY";
    const std::string end = " FROM Relations ORDER BY IdProjector, IdLens";
    Statement statement;
    size_t attempt = 0;
    // Again newest first. Only the first statement has losses per relation; the other two depend
    // on lensLosses, which is why the lens block has to run before this one.
    const Prepared prepared =
        PrepareFirst(db,
                     {head + ", PriorityLensesRange, LuminosityLossW, LuminosityLossT" + end,
                      head + ", PriorityLensesRange" + end, head + end},
                     statement, attempt);
    if (prepared == Prepared::Fatal) return unreadable();
    const auto readRelation = [&](sqlite3_stmt* s) {
      RelationRecord r;
      r.IdProjector = ColumnInt32(s, 0, 0);
      r.IdLens = ColumnInt32(s, 1, 0);
      r.CommercialRatioMin = ColumnDouble(s, 2, 0);
      r.CommercialRatioMax = ColumnDouble(s, 3, 0);
      r.FormulaRatioLWSW = ReadTextColumn(s, 4);
      r.FormulaRatioLTSW = ReadTextColumn(s, 5);
      r.FormulaRatioLWL = ReadTextColumn(s, 6);
      r.FormulaRatioLTL = ReadTextColumn(s, 7);
      r.ImageCirclePolygon = ReadTextColumn(s, 8);
      r.IsDefault = ColumnBool(s, 9);
      r.CenterLensX = ColumnDouble(s, 10, 0);
      r.CenterLensY = ColumnDouble(s, 11, 0);
      if (attempt <= 1) {
        const int32_t priority = ColumnInt32(s, 12, 0);
        // Values below 1 all become 0, so -3 and 0 read the same, while 2 stays 2.
        r.PriorityLensesRange = priority < 1 ? 0 : priority;
      }
      // When the relation table has its own loss columns they are final, even where they read as
      // -1: the lens values are not consulted. In older catalogues a lens without an entry leaves
      // both fields at the record's initial values.
      if (attempt == 0) {
        r.LuminosityLossW = ColumnDouble(s, 13, -1);
        r.LuminosityLossT = ColumnDouble(s, 14, -1);
      } else if (const auto loss = lensLosses.find(r.IdLens); loss != lensLosses.end()) {
        r.LuminosityLossW = loss->second.first;
        r.LuminosityLossT = loss->second.second;
      }
      relations_.push_back(std::move(r));
    };
    if (prepared == Prepared::Ok && !StepRows(statement.get(), readRelation)) return unreadable();
  }

  // Image-circle points: one statement over the bound polygon text, reset per relation. Malformed
  // JSON ends that relation's points only.
  {
    Statement statement;
    // Missing here means that SQLite offers no such JSON functions. The relations then keep their
    // polygon text but get no points, and the load goes on.
    const Prepared prepared = Prepare(
        db, "SELECT json_extract(value, '$.x'), json_extract(value, '$.y') FROM json_each(?)", statement);
    if (prepared == Prepared::Fatal) return unreadable();
    if (prepared == Prepared::Ok) {
      sqlite3_stmt* s = statement.get();
      for (RelationRecord& relation : relations_) {
        if (relation.ImageCirclePolygon.empty()) continue;
        // A statement that has been stepped must be reset before it accepts a new binding. The
        // result of the reset is not looked at, because it would only repeat the failure of the
        // previous relation's steps.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        sqlite3_bind_text(s, 1, relation.ImageCirclePolygon.data(), static_cast<int>(relation.ImageCirclePolygon.size()),
                          SQLITE_TRANSIENT);
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
          // An element that lacks a coordinate gives NULL and is skipped alone:
          // [{"x":0.1,"y":0.2},{"x":0.3}] yields the single point (0.1, 0.2).
          if (sqlite3_column_type(s, 0) == SQLITE_NULL || sqlite3_column_type(s, 1) == SQLITE_NULL) continue;
          const double x = ColumnDouble(s, 0, NAN);
          const double y = ColumnDouble(s, 1, NAN);
          // The NAN default and this test work together: a coordinate that cannot be used as a
          // finite number drops the point instead of entering the polygon.
          if (std::isfinite(x) && std::isfinite(y)) relation.ImageCirclePoints.push_back({x, y});
        }
        // Malformed JSON ends this relation's points only; running out of limits ends the load.
        if (connection->WorkBudgetSpent() || (rc & 0xff) == SQLITE_FULL) return unreadable();
      }
    }
  }

  if (!ReadTable(db,
                 "SELECT IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight "
                 "FROM Accessories ORDER BY Label",
                 [this](sqlite3_stmt* s) {
                   AccessoryRecord r;
                   r.IdAccessory = ColumnInt32(s, 0, 0);
                   r.Label = ReadTextColumn(s, 1);
                   r.Ref = ReadTextColumn(s, 2);
                   r.IdAccessoryType = ColumnInt32(s, 3, 0);
                   r.IdBrand = ColumnInt32(s, 4, 0);
                   r.Model3DName = ReadTextColumn(s, 5);
                   r.IdPbrMaterial = ColumnInt32(s, 6, 0);
                   r.Weight = ColumnDouble(s, 7, -1);
                   accessories_.push_back(std::move(r));
                 }) ||
      !ReadTable(db,
                 "SELECT IdProjector, IdLens, IdAccessory FROM RelationAccessories ORDER BY IdProjector, IdLens, "
                 "IdAccessory",
                 [this](sqlite3_stmt* s) {
                   relationAccessories_.push_back({ColumnInt32(s, 0, 0), ColumnInt32(s, 1, 0), ColumnInt32(s, 2, 0)});
                 }) ||
      !ReadTable(db, "SELECT IdProjector, IdAccessory FROM ProjectorAccessories ORDER BY IdProjector, IdAccessory",
                 [this](sqlite3_stmt* s) {
                   projectorAccessories_.push_back({ColumnInt32(s, 0, 0), ColumnInt32(s, 1, 0)});
                 }) ||
      !ReadLookupTable(db, "SELECT IdFrameType, Label FROM FrameType ORDER BY IdFrameType", frameTypes_)) {
    return unreadable();
  }

  // AccessoryFrame: two stack limits, one older StackMax, or the oldest FrameType code.
  {
    Statement statement;
    size_t attempt = 0;
    // The two older statements select StackMax twice, so the single old limit fills both the table
    // and the ceiling field and positions 2 to 4 mean the same in every attempt. Only position 1
    // changes meaning, in the last one.
    const Prepared prepared = PrepareFirst(
        db,
        {"SELECT IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, StackHeight FROM AccessoryFrame "
         "ORDER BY IdAccessory",
         "SELECT IdAccessory, IdFrameType, StackMax, StackMax, StackHeight FROM AccessoryFrame ORDER BY IdAccessory",
         "SELECT IdAccessory, FrameType, StackMax, StackMax, StackHeight FROM AccessoryFrame ORDER BY IdAccessory"},
        statement, attempt);
    if (prepared == Prepared::Fatal) return unreadable();
    const auto readFrame = [&](sqlite3_stmt* s) {
      AccessoryFrameRecord r;
      r.IdAccessory = ColumnInt32(s, 0, 0);
      if (attempt == 2) {
        // Old code 2 is today's type 1; anything else, NULL included, is type 2.
        const bool oldTwo = sqlite3_column_type(s, 1) != SQLITE_NULL && ColumnInt32(s, 1, 0) == 2;
        r.IdFrameType = oldTwo ? 1 : 2;
      } else {
        // From attempt 1 back to 0 the column already holds a type id, so it is taken as it is,
        // with 0 as the default.
        r.IdFrameType = ColumnInt32(s, 1, 0);
      }
      r.StackMaxTableMount = ColumnInt32(s, 2, -1);
      r.StackMaxCeilingMount = ColumnInt32(s, 3, -1);
      r.StackHeight = ColumnDouble(s, 4, -1);
      accessoryFrames_.push_back(r);
    };
    if (prepared == Prepared::Ok && !StepRows(statement.get(), readFrame)) return unreadable();
  }

  if (!ReadTable(db,
                 "SELECT IdProjector, IdLens, IdAccessory, ConflictType FROM RelationAccessoryConflict ORDER BY "
                 "IdProjector, IdLens, IdAccessory",
                 [this](sqlite3_stmt* s) {
                   conflicts_.push_back(
                       {ColumnInt32(s, 0, 0), ColumnInt32(s, 1, 0), ColumnInt32(s, 2, 0), ColumnInt32(s, 3, 0)});
                 }) ||
      !ReadTable(db,
                 "SELECT IdPbrMaterial, Label, AlbedoTextureId, AlbedoColor, NormalTextureId, RoughnessTextureId, "
                 "RoughnessValue, MetalnessTextureId, MetalnessValue, OcclusionTextureId, EmissiveTextureId, "
                 "EmissiveColor, EmissiveIntensity FROM PbrMaterial ORDER BY IdPbrMaterial",
                 [this](sqlite3_stmt* s) {
                   PbrMaterialRecord r;
                   r.IdPbrMaterial = ColumnInt32(s, 0, 0);
                   r.Label = ReadTextColumn(s, 1);
                   r.AlbedoTextureId = ColumnInt32(s, 2, 0);
                   r.AlbedoColor = ReadTextColumn(s, 3);
                   r.NormalTextureId = ColumnInt32(s, 4, 0);
                   r.RoughnessTextureId = ColumnInt32(s, 5, 0);
                   // Roughness and metalness default to -1, which keeps an absent value distinct
                   // from a stored 0. The emissive intensity below defaults to 1 instead, a factor
                   // that leaves a colour unchanged.
                   r.RoughnessValue = ColumnDouble(s, 6, -1);
                   r.MetalnessTextureId = ColumnInt32(s, 7, 0);
                   r.MetalnessValue = ColumnDouble(s, 8, -1);
                   r.OcclusionTextureId = ColumnInt32(s, 9, 0);
                   r.EmissiveTextureId = ColumnInt32(s, 10, 0);
                   r.EmissiveColor = ReadTextColumn(s, 11);
                   r.EmissiveIntensity = ColumnDouble(s, 12, 1);
                   pbrMaterials_.push_back(std::move(r));
                 }) ||
      !ReadTable(db,
                 "SELECT Model3DName, SlotIndex, SlotName, IdPbrMaterial, IdPbrMaterialOn FROM Model3DMaterial ORDER "
                 "BY Model3DName, SlotIndex",
                 [this](sqlite3_stmt* s) {
                   model3DMaterials_.push_back({ReadTextColumn(s, 0), ColumnInt32(s, 1, 0), ReadTextColumn(s, 2),
                                                ColumnInt32(s, 3, 0), ColumnInt32(s, 4, 0)});
                 })) {
    return unreadable();
  }
  // A stop that interrupted a statement whose failure reads as a missing table still ends the read.
  if (connection->Stopped()) return refuse(kCatalogueReadStoppedText);
  return true;
}

}  // namespace vellum_core
