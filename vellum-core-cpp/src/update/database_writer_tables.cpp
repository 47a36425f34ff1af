// The catalogue writer's table operations: one prepared statement per operation, prepared once per
// connection and reset after each row, with values bound by the column rules (unknown markers become
// NULL), and the row readers that updates start from.
// Inserts are upserts "ON CONFLICT(key) DO UPDATE": unlike INSERT OR REPLACE they never delete the old
// row, so the foreign-key cascades (an accessory's frame and conflicts, a relation's conflicts) stay.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "update/database_writer.h"

namespace vellum_core {
namespace {

// The out-parameter is optional across this writer: a null error pointer drops the message, and
// the method's return value alone tells of the failure.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Binds values placeholder by placeholder.
class Binder {
 public:
  explicit Binder(sqlite3_stmt* statement) : statement_(statement) {}
  Binder& Int(int32_t value) {
    // SQLite numbers placeholders from 1 while index_ starts at 0, hence the increment before use.
    sqlite3_bind_int(statement_, ++index_, value);
    return *this;
  }
  // Ids count from 1 here, so 0 and negative values mean no reference and become NULL. Where 0 or
  // a negative number must reach the table as it is, the callers use Int instead.
  Binder& Id(int32_t value) { return value <= 0 ? Null() : Int(value); }
  // Zero is a real count and is stored; a negative value is the unknown marker. So 0 binds 0 and
  // -1 binds NULL, where Id would turn both into NULL.
  Binder& Count(int32_t value) { return value < 0 ? Null() : Int(value); }
  Binder& Real(double value) {
    sqlite3_bind_double(statement_, ++index_, value);
    return *this;
  }
  // The same rule as Count for floating-point values: 0.0 is stored and -1 becomes NULL. It suits
  // only quantities that cannot be negative; a signed value such as a lens centre has to go
  // through Real or it would be lost.
  Binder& Measure(double value) { return value < 0 ? Null() : Real(value); }
  Binder& Text(const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the string may change or be
    // destroyed before the statement is stepped. The explicit length keeps embedded zero bytes,
    // and an empty string is stored as an empty text, not as NULL.
    sqlite3_bind_text(statement_, ++index_, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // For columns where an empty string means absent. ColumnText turns the NULL back into an empty
  // string, so the record comes back the same after a write and a load.
  Binder& OptText(const std::string& value) { return value.empty() ? Null() : Text(value); }
  // A decimal id held as text: read from its start like strtol; NULL without a digit or beyond int32.
  Binder& NumText(const std::string& value) {
    if (value.empty()) return Null();
    const char* start = value.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE from
    // elsewhere would make a good number look out of range.
    errno = 0;
    const long long number = std::strtoll(start, &end, 10);
    // Examples: "12" and "12abc" give 12, "abc" leaves end at start and gives NULL, and
    // "3000000000" fits a long long but exceeds INT32_MAX, so it gives NULL too. "0" binds 0,
    // unlike Id, which would make it NULL.
    if (end == start || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return Null();
    return Int(static_cast<int32_t>(number));
  }
  Binder& Null() {
    // The index advances for NULL as well; otherwise the values that follow would land one column
    // too early.
    sqlite3_bind_null(statement_, ++index_);
    return *this;
  }

 private:
  sqlite3_stmt* statement_;
  int index_ = 0;
};

// Column readers for the row loaders: NULL gives the record's unknown marker.
int32_t ColumnId(sqlite3_stmt* s, int i) { return sqlite3_column_type(s, i) == SQLITE_NULL ? 0 : sqlite3_column_int(s, i); }
// Counterpart of Binder::Count. The type is tested first because sqlite3_column_int returns 0 for
// NULL, which would make an unknown count look like a real zero.
int32_t ColumnCount(sqlite3_stmt* s, int i) {
  return sqlite3_column_type(s, i) == SQLITE_NULL ? -1 : sqlite3_column_int(s, i);
}
// NULL reads as 0.0 here, with no unknown marker. Columns written with Measure need ColumnMeasure,
// or the difference between zero and unknown is lost.
double ColumnReal(sqlite3_stmt* s, int i) { return sqlite3_column_double(s, i); }
// Counterpart of Binder::Measure: NULL comes back as -1, which Measure writes as NULL again, so a
// load followed by an update leaves an unknown value unknown.
double ColumnMeasure(sqlite3_stmt* s, int i) {
  return sqlite3_column_type(s, i) == SQLITE_NULL ? -1 : sqlite3_column_double(s, i);
}
std::string ColumnText(sqlite3_stmt* s, int i) {
  // sqlite3_column_text comes before sqlite3_column_bytes because it may convert the value, and
  // the byte count must describe the converted text. An integer column thus reads as decimal text,
  // 7 as "7", which is the form NumText accepts on the way back. The pointer belongs to SQLite and
  // lasts only until the statement moves on or is reset, so the bytes are copied into the result.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

// The projector columns after IdProjector, in table order, each with its binding rule.
struct ProjectorColumn {
  const char* name;
  void (*bind)(Binder&, const ProjectorRecord&);
};
// The single source of the column order for the projector INSERT, UPDATE and SELECT. Adding or
// moving a rule changes all of these at once, but two places follow by hand: the placeholder count
// in AddProjector and the sequence of reads in LoadProjector. IdBrand is bound with Int, so a 0
// stays 0 here, while lenses and accessories store NULL for it.
const ProjectorColumn kProjectorColumnRules[] = {
    {"IdBrand", [](Binder& b, const ProjectorRecord& r) { b.Int(r.IdBrand); }},
    {"Label", [](Binder& b, const ProjectorRecord& r) { b.Text(r.Label); }},
    {"Ref", [](Binder& b, const ProjectorRecord& r) { b.Text(r.Ref); }},
    {"MatrixH", [](Binder& b, const ProjectorRecord& r) { b.Int(r.MatrixH); }},
    {"MatrixV", [](Binder& b, const ProjectorRecord& r) { b.Int(r.MatrixV); }},
    {"Width", [](Binder& b, const ProjectorRecord& r) { b.Real(r.Width); }},
    {"Height", [](Binder& b, const ProjectorRecord& r) { b.Real(r.Height); }},
    {"Depth", [](Binder& b, const ProjectorRecord& r) { b.Real(r.Depth); }},
    {"Model3DName", [](Binder& b, const ProjectorRecord& r) { b.OptText(r.Model3DName); }},
    {"StackMaxWNF", [](Binder& b, const ProjectorRecord& r) { b.Int(r.StackMaxWNF); }},
    {"IdChipTechnology", [](Binder& b, const ProjectorRecord& r) { b.NumText(r.IdChipTechnology); }},
    {"ChipSizeD", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.ChipSizeD); }},
    {"IdLampType", [](Binder& b, const ProjectorRecord& r) { b.NumText(r.IdLampType); }},
    {"LumensNormalISO", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.LumensNormalISO); }},
    {"LumensNormalANSI", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.LumensNormalANSI); }},
    {"LumensEcoISO", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.LumensEcoISO); }},
    {"LumensEcoANSI", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.LumensEcoANSI); }},
    {"ImageRatioH", [](Binder& b, const ProjectorRecord& r) { b.Real(r.ImageRatioH); }},
    {"ImageRatioV", [](Binder& b, const ProjectorRecord& r) { b.Real(r.ImageRatioV); }},
    {"Weight", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.Weight); }},
    {"PowerNormal220", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.PowerNormal220); }},
    {"PowerEco220", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.PowerEco220); }},
    {"HasQuadPixelDrive", [](Binder& b, const ProjectorRecord& r) { b.Int(r.HasQuadPixelDrive ? 1 : 0); }},
    {"IdPbrMaterial", [](Binder& b, const ProjectorRecord& r) { b.Id(r.IdPbrMaterial); }},
    {"RefreshRate", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.RefreshRate); }},
    {"ContrastRatio", [](Binder& b, const ProjectorRecord& r) { b.Count(r.ContrastRatio); }},
    {"VInclination", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.VInclination); }},
    {"HInclination", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.HInclination); }},
    {"PowerStrike220", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.PowerStrike220); }},
    {"ChipSizeL", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.ChipSizeL); }},
    {"StackHeightWNF", [](Binder& b, const ProjectorRecord& r) { b.Measure(r.StackHeightWNF); }},
    {"IdChassisColor", [](Binder& b, const ProjectorRecord& r) { b.Id(r.IdChassisColor); }},
    {"IdLensMounting", [](Binder& b, const ProjectorRecord& r) { b.Id(r.IdLensMounting); }},
    {"IdSerie", [](Binder& b, const ProjectorRecord& r) { b.Id(r.IdSerie); }},
};

// "IdBrand, Label, ..." in the order of kProjectorColumnRules.
const std::string& ProjectorColumnList() {
  // Built on the first call and then shared; C++ guarantees that a function-local static is
  // initialised once even when threads race to it. The statements below that are built from it
  // rely on its ", " separator.
  static const std::string list = [] {
    std::string out;
    for (const ProjectorColumn& column : kProjectorColumnRules) out += (out.empty() ? "" : ", ") + std::string(column.name);
    return out;
  }();
  return list;
}

// Fills 34 consecutive placeholders from wherever the Binder stands. AddProjector binds the id
// before this call and UpdateProjector binds it after, because the id comes first in VALUES but
// last in the WHERE form.
void BindProjector(Binder& b, const ProjectorRecord& r) {
  for (const ProjectorColumn& column : kProjectorColumnRules) column.bind(b, r);
}

// Covers the nine lens columns after IdLens, in the order shared by the INSERT and the UPDATE. An
// empty Ref becomes NULL while an empty Label stays an empty text.
void BindLens(Binder& b, const LensRecord& r) {
  b.OptText(r.Ref).Text(r.Label).OptText(r.Model3DName).Id(r.IdBrand).Measure(r.Weight).Id(r.IdPbrMaterial)
      .Id(r.IdLensType).Real(r.MinFValue).Real(r.MaxFValue);
}

// Relation columns 3 to 15.
void BindRelationValues(Binder& b, const RelationRecord& r) {
  // The lens centre goes through Real, so negative offsets survive; only the two luminosity losses
  // treat a negative number as unknown. The formula and polygon texts are stored even when empty.
  b.Real(r.CommercialRatioMin).Real(r.CommercialRatioMax).Text(r.FormulaRatioLWSW).Text(r.FormulaRatioLTSW)
      .Text(r.FormulaRatioLWL).Text(r.FormulaRatioLTL).Text(r.ImageCirclePolygon).Int(r.IsDefault ? 1 : 0)
      .Real(r.CenterLensX).Real(r.CenterLensY).Int(r.PriorityLensesRange).Measure(r.LuminosityLossW)
      .Measure(r.LuminosityLossT);
}

// Accessory columns 2 to 8.
void BindAccessoryValues(Binder& b, const AccessoryRecord& r) {
  b.Text(r.Label).OptText(r.Ref).Id(r.IdAccessoryType).Id(r.IdBrand).OptText(r.Model3DName).Id(r.IdPbrMaterial)
      .Measure(r.Weight);
}

// "a=excluded.a, b=excluded.b" for a comma-separated column list.
std::string ExcludedAssignments(const std::string& columns) {
  std::string out;
  size_t start = 0;
  while (start < columns.size()) {
    size_t end = columns.find(',', start);
    if (end == std::string::npos) end = columns.size();
    std::string column = columns.substr(start, end - start);
    // Splitting at the comma leaves the space of ", " at the front of the second and later names;
    // it is removed so that it does not end up after "excluded.".
    column.erase(0, column.find_first_not_of(' '));
    if (!out.empty()) out += ", ";
    out += column + "=excluded." + column;
    start = end + 1;
  }
  return out;
}

// A count of 3 gives "?,?,?"; zero or less gives an empty string.
std::string Placeholders(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += i ? ",?" : "?";
  return out;
}

}  // namespace

// The id is bound with Int, so the caller's number is used as the key even when it is 0 or
// negative; no id is generated as in AddProjector.
bool DatabaseWriter::UpsertBrand(int32_t idBrand, const std::string& label, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "INSERT INTO Brands (IdBrand, Label) VALUES (?, ?) ON CONFLICT(IdBrand) DO UPDATE SET Label=excluded.Label;",
      error);
  if (!s) return false;
  Binder(s).Int(idBrand).Text(label);
  return StepAndReset(s, error);
}

// Label is bound first because the placeholders follow the SQL text, where the WHERE clause comes
// last. SQLite does not treat an UPDATE that matches no row as an error, so an absent brand is not
// reported as one by the statement itself.
bool DatabaseWriter::UpdateBrand(int32_t idBrand, const std::string& label, std::string* error) {
  sqlite3_stmt* s = Prepare("UPDATE Brands SET Label=? WHERE IdBrand=?;", error);
  if (!s) return false;
  Binder(s).Text(label).Int(idBrand);
  return StepAndReset(s, error);
}

// Deleting an id that has no row is not an SQLite error, so repeating the delete does no harm. The
// same holds for the other Delete methods.
bool DatabaseWriter::DeleteBrand(int32_t idBrand, std::string* error) {
  sqlite3_stmt* s = Prepare("DELETE FROM Brands WHERE IdBrand=?;", error);
  if (!s) return false;
  Binder(s).Int(idBrand);
  return StepAndReset(s, error);
}

// Returns the projector's id, or -1 on failure. A positive IdProjector inserts or overwrites that
// row; 0 or less is bound as NULL, which cannot conflict and leaves the id to SQLite. On
// overwriting, the columns take the record's values as a whole, so a field left at its unknown
// marker replaces a stored value with NULL.
int64_t DatabaseWriter::AddProjector(const ProjectorRecord& record, std::string* error) {
  // The 35 placeholders are IdProjector plus the 34 rules. If the numbers of columns and values
  // differ, SQLite refuses to prepare the statement.
  static const std::string sql = "INSERT INTO Projectors (IdProjector, " + ProjectorColumnList() + ") VALUES (" +
                                 Placeholders(35) + ") ON CONFLICT(IdProjector) DO UPDATE SET " +
                                 ExcludedAssignments(ProjectorColumnList()) + ";";
  sqlite3_stmt* s = Prepare(sql.c_str(), error);
  if (!s) return -1;
  Binder b(s);
  b.Id(record.IdProjector);
  BindProjector(b, record);
  if (!StepAndReset(s, error)) return -1;
  // A given id is returned directly because the update branch of an upsert does not change
  // sqlite3_last_insert_rowid, which would then still hold the id of some earlier insert. A
  // generated id must be read here, before another insert on this connection replaces it.
  return record.IdProjector > 0 ? record.IdProjector : sqlite3_last_insert_rowid(db_);
}

// Rewrites all 34 columns, so the record should be complete, for example one filled by
// LoadProjector and then changed. The row is chosen by the idProjector argument;
// record.IdProjector is not used.
bool DatabaseWriter::UpdateProjector(int32_t idProjector, const ProjectorRecord& record, std::string* error) {
  static const std::string sql = [] {
    std::string assignments = ExcludedAssignments(ProjectorColumnList());
    // "a=excluded.a" becomes "a=?".
    std::string out;
    size_t at = 0;
    while (at < assignments.size()) {
      size_t end = assignments.find(", ", at);
      if (end == std::string::npos) end = assignments.size();
      const std::string part = assignments.substr(at, end - at);
      // Keeps the name in front of the equals sign: "IdBrand=excluded.IdBrand,
      // Label=excluded.Label" becomes "IdBrand=?, Label=?". Splitting at ", " works because the
      // column names contain neither commas nor equals signs.
      out += (out.empty() ? "" : ", ") + part.substr(0, part.find('=')) + "=?";
      // Steps over the two characters of the separator; after the last part this lands beyond the
      // end and stops the loop.
      at = end + 2;
    }
    return "UPDATE Projectors SET " + out + " WHERE IdProjector=?;";
  }();
  sqlite3_stmt* s = Prepare(sql.c_str(), error);
  if (!s) return false;
  Binder b(s);
  BindProjector(b, record);
  b.Int(idProjector);
  return StepAndReset(s, error);
}

// Updates just the named columns and leaves the others as stored, so the record needs valid values
// only for those. With {"Weight", "Label", "Weight"} the statement becomes "UPDATE Projectors SET
// Label=?, Weight=? WHERE IdProjector=?;": rule order, with the repeated name used once.
bool DatabaseWriter::UpdateProjectorColumns(int32_t idProjector, const ProjectorRecord& record,
                                            const std::vector<std::string>& columns, std::string* error) {
  // Tested before the column list is looked at; otherwise a call with no columns would return true
  // on a closed database.
  if (!db_) {
    SetError(error, "database not open");
    return false;
  }
  // The named columns are marked by their place among the rules, so the statement lists them in the
  // rules' order whatever the order of `columns`.
  static const std::unordered_map<std::string_view, size_t> places = [] {
    std::unordered_map<std::string_view, size_t> out;
    for (size_t i = 0; i < std::size(kProjectorColumnRules); ++i) out.emplace(kProjectorColumnRules[i].name, i);
    return out;
  }();
  bool named[std::size(kProjectorColumnRules)] = {};
  for (const std::string& column : columns) {
    const auto place = places.find(column);
    // A name without a rule is passed over and is not an error. This also means that only names
    // from the rule table get into the SQL text, never the caller's strings. IdProjector has no
    // rule, so the key cannot be changed this way.
    if (place != places.end()) named[place->second] = true;
  }
  // Collects the rules in the same pass that writes their names, so the binding loop below meets
  // the placeholders in the same order.
  std::vector<const ProjectorColumn*> chosen;
  std::string sql = "UPDATE Projectors SET ";
  for (size_t i = 0; i < std::size(kProjectorColumnRules); ++i) {
    if (!named[i]) continue;
    const ProjectorColumn& column = kProjectorColumnRules[i];
    sql += (chosen.empty() ? "" : ", ") + std::string(column.name) + "=?";
    chosen.push_back(&column);
  }
  // With nothing to set, the SQL would have an empty SET list and not parse, so the call succeeds
  // without touching the database.
  if (chosen.empty()) return true;
  sql += " WHERE IdProjector=?;";
  sqlite3_stmt* s = Prepare(sql.c_str(), error);
  if (!s) return false;
  Binder b(s);
  for (const ProjectorColumn* column : chosen) column->bind(b, record);
  b.Int(idProjector);
  return StepAndReset(s, error);
}

bool DatabaseWriter::DeleteProjector(int32_t idProjector, std::string* error) {
  sqlite3_stmt* s = Prepare("DELETE FROM Projectors WHERE IdProjector=?;", error);
  if (!s) return false;
  Binder(s).Int(idProjector);
  return StepAndReset(s, error);
}

// Follows AddProjector: a positive IdLens inserts or overwrites, 0 or less lets SQLite choose the
// id, and the result is the id or -1.
int64_t DatabaseWriter::AddLens(const LensRecord& record, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "INSERT INTO Lenses (IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial, IdLensType, MinFValue, "
      "MaxFValue) VALUES (?,?,?,?,?,?,?,?,?,?) ON CONFLICT(IdLens) DO UPDATE SET Ref=excluded.Ref, "
      "Label=excluded.Label, Model3DName=excluded.Model3DName, IdBrand=excluded.IdBrand, Weight=excluded.Weight, "
      "IdPbrMaterial=excluded.IdPbrMaterial, IdLensType=excluded.IdLensType, MinFValue=excluded.MinFValue, "
      "MaxFValue=excluded.MaxFValue;",
      error);
  if (!s) return -1;
  Binder b(s);
  b.Id(record.IdLens);
  BindLens(b, record);
  if (!StepAndReset(s, error)) return -1;
  return record.IdLens > 0 ? record.IdLens : sqlite3_last_insert_rowid(db_);
}

// The lens to change is the idLens argument, and record.IdLens is not read. All nine columns are
// replaced, with unknown markers written as NULL.
bool DatabaseWriter::UpdateLens(int32_t idLens, const LensRecord& record, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "UPDATE Lenses SET Ref=?, Label=?, Model3DName=?, IdBrand=?, Weight=?, IdPbrMaterial=?, IdLensType=?, "
      "MinFValue=?, MaxFValue=? WHERE IdLens=?;",
      error);
  if (!s) return false;
  Binder b(s);
  BindLens(b, record);
  b.Int(idLens);
  return StepAndReset(s, error);
}

bool DatabaseWriter::DeleteLens(int32_t idLens, std::string* error) {
  sqlite3_stmt* s = Prepare("DELETE FROM Lenses WHERE IdLens=?;", error);
  if (!s) return false;
  Binder(s).Int(idLens);
  return StepAndReset(s, error);
}

// The key is the pair of ids, so one projector can have many lenses but a single row for each of
// them. Both ids are bound with Int: a relation has no generated key, and a 0 is passed on as 0.
bool DatabaseWriter::UpsertRelation(const RelationRecord& record, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW, "
      "FormulaRatioLTSW, FormulaRatioLWL, FormulaRatioLTL, ImageCirclePolygon, IsDefault, CenterLensX, CenterLensY, "
      "PriorityLensesRange, LuminosityLossW, LuminosityLossT) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
      "ON CONFLICT(IdProjector, IdLens) DO UPDATE SET CommercialRatioMin=excluded.CommercialRatioMin, "
      "CommercialRatioMax=excluded.CommercialRatioMax, FormulaRatioLWSW=excluded.FormulaRatioLWSW, "
      "FormulaRatioLTSW=excluded.FormulaRatioLTSW, FormulaRatioLWL=excluded.FormulaRatioLWL, "
      "FormulaRatioLTL=excluded.FormulaRatioLTL, ImageCirclePolygon=excluded.ImageCirclePolygon, "
      "IsDefault=excluded.IsDefault, CenterLensX=excluded.CenterLensX, CenterLensY=excluded.CenterLensY, "
      "PriorityLensesRange=excluded.PriorityLensesRange, LuminosityLossW=excluded.LuminosityLossW, "
      "LuminosityLossT=excluded.LuminosityLossT;",
      error);
  if (!s) return false;
  Binder b(s);
  b.Int(record.IdProjector).Int(record.IdLens);
  BindRelationValues(b, record);
  return StepAndReset(s, error);
}

// The pair in the arguments selects the row and the ids inside the record are ignored, so this
// cannot move a relation to another projector or lens.
bool DatabaseWriter::UpdateRelation(int32_t idProjector, int32_t idLens, const RelationRecord& record,
                                    std::string* error) {
  sqlite3_stmt* s = Prepare(
      "UPDATE Relations SET CommercialRatioMin=?, CommercialRatioMax=?, FormulaRatioLWSW=?, FormulaRatioLTSW=?, "
      "FormulaRatioLWL=?, FormulaRatioLTL=?, ImageCirclePolygon=?, IsDefault=?, CenterLensX=?, CenterLensY=?, "
      "PriorityLensesRange=?, LuminosityLossW=?, LuminosityLossT=? WHERE IdProjector=? AND IdLens=?;",
      error);
  if (!s) return false;
  Binder b(s);
  BindRelationValues(b, record);
  b.Int(idProjector).Int(idLens);
  return StepAndReset(s, error);
}

bool DatabaseWriter::DeleteRelation(int32_t idProjector, int32_t idLens, std::string* error) {
  sqlite3_stmt* s = Prepare("DELETE FROM Relations WHERE IdProjector=? AND IdLens=?;", error);
  if (!s) return false;
  Binder(s).Int(idProjector).Int(idLens);
  return StepAndReset(s, error);
}

// The key comes from the idAccessory argument, not from record.IdAccessory, and is bound as given;
// the caller chooses the id and none is returned.
bool DatabaseWriter::UpsertAccessory(int32_t idAccessory, const AccessoryRecord& record, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "INSERT INTO Accessories (IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, "
      "Weight) VALUES (?,?,?,?,?,?,?,?) ON CONFLICT(IdAccessory) DO UPDATE SET Label=excluded.Label, "
      "Ref=excluded.Ref, IdAccessoryType=excluded.IdAccessoryType, IdBrand=excluded.IdBrand, "
      "Model3DName=excluded.Model3DName, IdPbrMaterial=excluded.IdPbrMaterial, Weight=excluded.Weight;",
      error);
  if (!s) return false;
  Binder b(s);
  b.Int(idAccessory);
  BindAccessoryValues(b, record);
  return StepAndReset(s, error);
}

// Replaces the seven value columns but not the id, which again comes from the argument. An empty
// Ref or Model3DName clears the stored text to NULL.
bool DatabaseWriter::UpdateAccessory(int32_t idAccessory, const AccessoryRecord& record, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "UPDATE Accessories SET Label=?, Ref=?, IdAccessoryType=?, IdBrand=?, Model3DName=?, IdPbrMaterial=?, "
      "Weight=? WHERE IdAccessory=?;",
      error);
  if (!s) return false;
  Binder b(s);
  BindAccessoryValues(b, record);
  b.Int(idAccessory);
  return StepAndReset(s, error);
}

bool DatabaseWriter::DeleteAccessory(int32_t idAccessory, std::string* error) {
  sqlite3_stmt* s = Prepare("DELETE FROM Accessories WHERE IdAccessory=?;", error);
  if (!s) return false;
  Binder(s).Int(idAccessory);
  return StepAndReset(s, error);
}

// The row consists of nothing but the three ids, so there is nothing to update when it already
// exists, and adding the same link twice succeeds. DO NOTHING covers uniqueness conflicts only; a
// foreign-key violation would still fail.
bool DatabaseWriter::UpsertRelationAccessory(const RelationAccessoryRecord& record, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "INSERT INTO RelationAccessories (IdProjector, IdLens, IdAccessory) VALUES (?,?,?) ON CONFLICT DO NOTHING;",
      error);
  if (!s) return false;
  Binder(s).Int(record.IdProjector).Int(record.IdLens).Int(record.IdAccessory);
  return StepAndReset(s, error);
}

bool DatabaseWriter::DeleteRelationAccessory(int32_t idProjector, int32_t idLens, int32_t idAccessory,
                                             std::string* error) {
  sqlite3_stmt* s =
      Prepare("DELETE FROM RelationAccessories WHERE IdProjector=? AND IdLens=? AND IdAccessory=?;", error);
  if (!s) return false;
  Binder(s).Int(idProjector).Int(idLens).Int(idAccessory);
  return StepAndReset(s, error);
}

// Links an accessory to a projector as a whole, without a lens; an existing link is left as it is.
bool DatabaseWriter::UpsertProjectorAccessory(const ProjectorAccessoryRecord& record, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "INSERT INTO ProjectorAccessories (IdProjector, IdAccessory) VALUES (?,?) ON CONFLICT DO NOTHING;", error);
  if (!s) return false;
  Binder(s).Int(record.IdProjector).Int(record.IdAccessory);
  return StepAndReset(s, error);
}

bool DatabaseWriter::DeleteProjectorAccessory(int32_t idProjector, int32_t idAccessory, std::string* error) {
  sqlite3_stmt* s = Prepare("DELETE FROM ProjectorAccessories WHERE IdProjector=? AND IdAccessory=?;", error);
  if (!s) return false;
  Binder(s).Int(idProjector).Int(idAccessory);
  return StepAndReset(s, error);
}

// Checks the record before preparing anything, so a refused frame leaves the stored one unchanged
// and the caller gets a message naming the field. For a table limit of 3, a ceiling limit of -1
// and a height of -1, the row gets 3, NULL and NULL.
bool DatabaseWriter::UpsertAccessoryFrame(const AccessoryFrameRecord& record, std::string* error) {
  if (!db_) {
    SetError(error, "database not open");
    return false;
  }
  // IdFrameType is required, so it is refused here and not turned into NULL as Id would do with 0.
  if (record.IdFrameType <= 0) {
    SetError(error, "IdFrameType must name a FrameType row, got " + std::to_string(record.IdFrameType));
    return false;
  }
  // Only 0 is refused, because Count would store it as a real limit. Any negative number passes
  // and becomes NULL, so -5 has the same effect as -1.
  if (record.StackMaxTableMount == 0) {
    SetError(error, "StackMaxTableMount must be at least 1, or -1 when unknown, got 0");
    return false;
  }
  if (record.StackMaxCeilingMount == 0) {
    SetError(error, "StackMaxCeilingMount must be at least 1, or -1 when unknown, got 0");
    return false;
  }
  sqlite3_stmt* s = Prepare(
      "INSERT INTO AccessoryFrame (IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, StackHeight) "
      "VALUES (?,?,?,?,?) ON CONFLICT(IdAccessory) DO UPDATE SET IdFrameType=excluded.IdFrameType, "
      "StackMaxTableMount=excluded.StackMaxTableMount, StackMaxCeilingMount=excluded.StackMaxCeilingMount, "
      "StackHeight=excluded.StackHeight;",
      error);
  if (!s) return false;
  Binder(s)
      .Int(record.IdAccessory)
      .Int(record.IdFrameType)
      .Count(record.StackMaxTableMount)
      .Count(record.StackMaxCeilingMount)
      .Measure(record.StackHeight);
  return StepAndReset(s, error);
}

bool DatabaseWriter::DeleteAccessoryFrame(int32_t idAccessory, std::string* error) {
  sqlite3_stmt* s = Prepare("DELETE FROM AccessoryFrame WHERE IdAccessory=?;", error);
  if (!s) return false;
  Binder(s).Int(idAccessory);
  return StepAndReset(s, error);
}

// One accessory has at most one conflict type per relation: writing type 2 over a stored type 1
// replaces it and does not add a second row.
bool DatabaseWriter::UpsertAccessoryConflict(const AccessoryConflictRecord& record, std::string* error) {
  if (!db_) {
    SetError(error, "database not open");
    return false;
  }
  // Other values stop here with a message that shows the number, before the statement is prepared.
  if (record.ConflictType != 1 && record.ConflictType != 2) {
    SetError(error, "ConflictType must be 1 (shadow) or 2 (body), got " + std::to_string(record.ConflictType));
    return false;
  }
  sqlite3_stmt* s = Prepare(
      "INSERT INTO RelationAccessoryConflict (IdProjector, IdLens, IdAccessory, ConflictType) VALUES (?,?,?,?) "
      "ON CONFLICT(IdProjector, IdLens, IdAccessory) DO UPDATE SET ConflictType=excluded.ConflictType;",
      error);
  if (!s) return false;
  Binder(s).Int(record.IdProjector).Int(record.IdLens).Int(record.IdAccessory).Int(record.ConflictType);
  return StepAndReset(s, error);
}

bool DatabaseWriter::DeleteAccessoryConflict(int32_t idProjector, int32_t idLens, int32_t idAccessory,
                                             std::string* error) {
  sqlite3_stmt* s =
      Prepare("DELETE FROM RelationAccessoryConflict WHERE IdProjector=? AND IdLens=? AND IdAccessory=?;", error);
  if (!s) return false;
  Binder(s).Int(idProjector).Int(idLens).Int(idAccessory);
  return StepAndReset(s, error);
}

// Row loaders: one SELECT each; `read` fills the record from the row.
namespace {

// The statement comes from Prepare and is reset for its next use.
template <typename Read>
bool LoadRow(sqlite3* db, sqlite3_stmt* s, bool& found, std::string* error, Read read) {
  found = false;
  const int step = sqlite3_step(s);
  if (step == SQLITE_ROW) {
    found = true;
    // The row has to be read before the reset below, since its column values are gone afterwards.
    read(s);
  }
  // The message is fetched before sqlite3_reset, as later calls on the connection can replace it.
  if (step != SQLITE_ROW && step != SQLITE_DONE) SetError(error, sqlite3_errmsg(db));
  sqlite3_reset(s);
  return step == SQLITE_ROW || step == SQLITE_DONE;
}

}  // namespace

// If Prepare fails, found is not written, so callers must check the returned value before they
// look at found. This applies to the other loaders as well.
bool DatabaseWriter::LoadBrandLabel(int32_t idBrand, std::string& label, bool& found, std::string* error) {
  sqlite3_stmt* s = Prepare("SELECT Label FROM Brands WHERE IdBrand=?;", error);
  if (!s) return false;
  Binder(s).Int(idBrand);
  return LoadRow(db_, s, found, error, [&](sqlite3_stmt* row) { label = ColumnText(row, 0); });
}

// Fills a complete record that can be changed and handed to UpdateProjector. The readers mirror
// the binding rules, so NULLs become 0, -1 or empty text according to the column and turn into
// NULL again on writing.
bool DatabaseWriter::LoadProjector(int32_t idProjector, ProjectorRecord& r, bool& found, std::string* error) {
  static const std::string sql =
      "SELECT " + ProjectorColumnList() + " FROM Projectors WHERE IdProjector=?;";
  sqlite3_stmt* s = Prepare(sql.c_str(), error);
  if (!s) return false;
  Binder(s).Int(idProjector);
  return LoadRow(db_, s, found, error, [&](sqlite3_stmt* row) {
    // The index advances once per statement, so the reads must stay in the order of
    // kProjectorColumnRules; a line out of place would shift values into the wrong fields without
    // any error from SQLite. Model3DName, for example, is the ninth rule and is read at index 8.
    int i = 0;
    // The id is not among the selected columns, so it is taken from the argument.
    r.IdProjector = idProjector;
    r.IdBrand = ColumnId(row, i++);
    r.Label = ColumnText(row, i++);
    r.Ref = ColumnText(row, i++);
    r.MatrixH = sqlite3_column_int(row, i++);
    r.MatrixV = sqlite3_column_int(row, i++);
    r.Width = ColumnReal(row, i++);
    r.Height = ColumnReal(row, i++);
    r.Depth = ColumnReal(row, i++);
    r.Model3DName = ColumnText(row, i++);
    r.StackMaxWNF = sqlite3_column_int(row, i++);
    // Stays text in the record although NumText writes it as a number: a stored 4 loads as "4" and
    // a NULL as an empty string.
    r.IdChipTechnology = ColumnText(row, i++);
    r.ChipSizeD = ColumnMeasure(row, i++);
    r.IdLampType = ColumnText(row, i++);
    r.LumensNormalISO = ColumnMeasure(row, i++);
    r.LumensNormalANSI = ColumnMeasure(row, i++);
    r.LumensEcoISO = ColumnMeasure(row, i++);
    r.LumensEcoANSI = ColumnMeasure(row, i++);
    r.ImageRatioH = ColumnReal(row, i++);
    r.ImageRatioV = ColumnReal(row, i++);
    r.Weight = ColumnMeasure(row, i++);
    r.PowerNormal220 = ColumnMeasure(row, i++);
    r.PowerEco220 = ColumnMeasure(row, i++);
    r.HasQuadPixelDrive = sqlite3_column_int(row, i++) != 0;
    r.IdPbrMaterial = ColumnId(row, i++);
    r.RefreshRate = ColumnMeasure(row, i++);
    r.ContrastRatio = ColumnCount(row, i++);
    r.VInclination = ColumnMeasure(row, i++);
    r.HInclination = ColumnMeasure(row, i++);
    r.PowerStrike220 = ColumnMeasure(row, i++);
    r.ChipSizeL = ColumnMeasure(row, i++);
    r.StackHeightWNF = ColumnMeasure(row, i++);
    r.IdChassisColor = ColumnId(row, i++);
    r.IdLensMounting = ColumnId(row, i++);
    r.IdSerie = ColumnId(row, i++);
  });
}

// The numbers in the reads are positions in this SELECT, which lists the same nine columns in the
// same order as BindLens.
bool DatabaseWriter::LoadLens(int32_t idLens, LensRecord& r, bool& found, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "SELECT Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial, IdLensType, MinFValue, MaxFValue FROM Lenses "
      "WHERE IdLens=?;",
      error);
  if (!s) return false;
  Binder(s).Int(idLens);
  return LoadRow(db_, s, found, error, [&](sqlite3_stmt* row) {
    r.IdLens = idLens;
    r.Ref = ColumnText(row, 0);
    r.Label = ColumnText(row, 1);
    r.Model3DName = ColumnText(row, 2);
    r.IdBrand = ColumnId(row, 3);
    r.Weight = ColumnMeasure(row, 4);
    r.IdPbrMaterial = ColumnId(row, 5);
    r.IdLensType = ColumnId(row, 6);
    r.MinFValue = ColumnReal(row, 7);
    r.MaxFValue = ColumnReal(row, 8);
  });
}

// Reads back the 13 columns that BindRelationValues writes; the two ids come from the arguments.
bool DatabaseWriter::LoadRelation(int32_t idProjector, int32_t idLens, RelationRecord& r, bool& found,
                                  std::string* error) {
  sqlite3_stmt* s = Prepare(
      "SELECT CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW, FormulaRatioLTSW, FormulaRatioLWL, "
      "FormulaRatioLTL, ImageCirclePolygon, IsDefault, CenterLensX, CenterLensY, PriorityLensesRange, "
      "LuminosityLossW, LuminosityLossT FROM Relations WHERE IdProjector=? AND IdLens=?;",
      error);
  if (!s) return false;
  Binder(s).Int(idProjector).Int(idLens);
  return LoadRow(db_, s, found, error, [&](sqlite3_stmt* row) {
    r.IdProjector = idProjector;
    r.IdLens = idLens;
    r.CommercialRatioMin = ColumnReal(row, 0);
    r.CommercialRatioMax = ColumnReal(row, 1);
    r.FormulaRatioLWSW = ColumnText(row, 2);
    r.FormulaRatioLTSW = ColumnText(row, 3);
    r.FormulaRatioLWL = ColumnText(row, 4);
    r.FormulaRatioLTL = ColumnText(row, 5);
    r.ImageCirclePolygon = ColumnText(row, 6);
    // The flag is stored as 0 or 1; any non-zero number counts as true, and NULL reads as false.
    r.IsDefault = sqlite3_column_int(row, 7) != 0;
    r.CenterLensX = ColumnReal(row, 8);
    r.CenterLensY = ColumnReal(row, 9);
    r.PriorityLensesRange = sqlite3_column_int(row, 10);
    r.LuminosityLossW = ColumnMeasure(row, 11);
    r.LuminosityLossT = ColumnMeasure(row, 12);
  });
}

// The counterpart of BindAccessoryValues. A missing brand, type or material loads as 0, which Id
// writes as NULL again.
bool DatabaseWriter::LoadAccessory(int32_t idAccessory, AccessoryRecord& r, bool& found, std::string* error) {
  sqlite3_stmt* s = Prepare(
      "SELECT Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight FROM Accessories WHERE "
      "IdAccessory=?;",
      error);
  if (!s) return false;
  Binder(s).Int(idAccessory);
  return LoadRow(db_, s, found, error, [&](sqlite3_stmt* row) {
    r.IdAccessory = idAccessory;
    r.Label = ColumnText(row, 0);
    r.Ref = ColumnText(row, 1);
    r.IdAccessoryType = ColumnId(row, 2);
    r.IdBrand = ColumnId(row, 3);
    r.Model3DName = ColumnText(row, 4);
    r.IdPbrMaterial = ColumnId(row, 5);
    r.Weight = ColumnMeasure(row, 6);
  });
}

// Unknown stack limits load as -1 and not as 0, so a loaded frame passes the zero checks in
// UpsertAccessoryFrame when it is written back.
bool DatabaseWriter::LoadAccessoryFrame(int32_t idAccessory, AccessoryFrameRecord& r, bool& found,
                                        std::string* error) {
  sqlite3_stmt* s = Prepare(
      "SELECT IdFrameType, StackMaxTableMount, StackMaxCeilingMount, StackHeight FROM AccessoryFrame WHERE "
      "IdAccessory=?;",
      error);
  if (!s) return false;
  Binder(s).Int(idAccessory);
  return LoadRow(db_, s, found, error, [&](sqlite3_stmt* row) {
    r.IdAccessory = idAccessory;
    r.IdFrameType = ColumnId(row, 0);
    r.StackMaxTableMount = ColumnCount(row, 1);
    r.StackMaxCeilingMount = ColumnCount(row, 2);
    r.StackHeight = ColumnMeasure(row, 3);
  });
}

}  // namespace vellum_core
