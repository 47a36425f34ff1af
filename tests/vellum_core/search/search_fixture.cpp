// Search test catalogues: the sample written by the catalogue maker, and small catalogues written
// record by record through prepared inserts into the current schema.
#include "search_fixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <deque>
#include <variant>

#include <gtest/gtest.h>

#include "catalogue_schema.h"
#include "sample_catalogue.h"

namespace search_test {
namespace {

using vellum_core::AccessoryRecord;
using vellum_core::LensRecord;
using vellum_core::ProjectorDatabase;
using vellum_core::ProjectorRecord;
using vellum_core::RelationRecord;

using Value = std::variant<int64_t, double, std::string>;

// mkdtemp writes the final name over the X characters in place, so the pattern has to be a mutable
// string, which is then returned as the path. A failure is recorded but does not stop the caller.
std::filesystem::path NewTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "search_test_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
  return pattern;
}

// Owns one SQLite connection for a block of writes and closes it at the end of the scope. Errors
// are reported as test failures, not returned.
class Database {
 public:
  explicit Database(const std::filesystem::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
  // sqlite3_close refuses to close while a statement is open, so Insert finalizes its own before
  // it returns.
  ~Database() { sqlite3_close(db_); }

  void Exec(const std::string& sql) {
    char* message = nullptr;
    // The message stays null when all goes well, hence the fallback text; sqlite3_free accepts
    // null too.
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
  }

  // The SQL names no columns, so the values must come in the table's column order and be complete.
  // Three values give "VALUES (?, ?, ?)".
  void Insert(const std::string& table, const std::vector<Value>& values) {
    std::string sql = "INSERT INTO " + table + " VALUES (";
    for (size_t i = 0; i < values.size(); ++i) sql += i ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt* statement = nullptr;
    // A fatal check: it leaves the function before anything is bound to a statement that was not
    // prepared.
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    for (size_t i = 0; i < values.size(); ++i) {
      // SQLite counts parameters from 1, the vector from 0.
      const int index = static_cast<int>(i) + 1;
      if (const auto* n = std::get_if<int64_t>(&values[i])) sqlite3_bind_int64(statement, index, *n);
      else if (const auto* d = std::get_if<double>(&values[i])) sqlite3_bind_double(statement, index, *d);
      else {
        const std::string& text = std::get<std::string>(values[i]);
        // The explicit length keeps bytes after a NUL, and SQLITE_TRANSIENT makes SQLite take its
        // own copy of the text.
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
    // An INSERT returns no rows, so one step completes it. The error text is read before the
    // statement is finalized.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
  }

 private:
  sqlite3* db_ = nullptr;
};

// These helpers fix the variant's type at the call, so ids and flags bind as integers and a double
// with a whole value still binds as a real.
Value I(int64_t v) { return Value(v); }
Value D(double v) { return Value(v); }
Value T(const std::string& v) { return Value(v); }

}  // namespace

// Built once, on the first call, and shared by all later callers until the program ends, so tests
// have to treat it as read-only.
const ProjectorDatabase& SampleCatalogue() {
  static const std::unique_ptr<ProjectorDatabase> sample = [] {
    const std::filesystem::path folder = NewTempFolder();
    const std::filesystem::path path = folder / "projectors.db";
    std::string error;
    EXPECT_TRUE(catalogue_maker::WriteSampleCatalogue(path, catalogue_maker::SampleCatalogueOptions{}, &error)) << error;
    auto database = std::make_unique<ProjectorDatabase>(path);
    EXPECT_TRUE(database->Load());
    std::error_code ec;
    // The file goes as soon as Load has read it, so later lookups can't depend on its path. The
    // error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(folder, ec);
    return database;
  }();
  return *sample;
}

struct SmallCatalogue::Impl {
  std::filesystem::path folder = NewTempFolder();
  // Plain rows are kept as table name and values, since callers get no reference to them and can't
  // change them later.
  std::vector<std::pair<std::string, std::vector<Value>>> rows;
  // Deques, not vectors: callers hold references to earlier records while adding more, and
  // emplace_back on a deque leaves those references valid.
  std::deque<ProjectorRecord> projectors;
  std::deque<LensRecord> lenses;
  std::deque<RelationRecord> relations;
  std::deque<AccessoryRecord> accessories;
  std::unique_ptr<ProjectorDatabase> database;
};

SmallCatalogue::SmallCatalogue() : impl_(std::make_unique<Impl>()) {}

SmallCatalogue::~SmallCatalogue() {
  // The database is released before its folder is deleted.
  impl_->database.reset();
  std::error_code ec;
  std::filesystem::remove_all(impl_->folder, ec);
}

void SmallCatalogue::Brand(int id, const std::string& label) { impl_->rows.push_back({"Brands", {I(id), T(label)}}); }

void SmallCatalogue::Series(int id, int brand, const std::string& label) {
  impl_->rows.push_back({"Series", {I(id), I(brand), T(label)}});
}

void SmallCatalogue::Lookup(const std::string& table, int id, const std::string& label) {
  impl_->rows.push_back({table, {I(id), T(label)}});
}

// Returns the stored record so that the caller can set further fields. Changes count only up to
// Load, which copies the fields into the file.
ProjectorRecord& SmallCatalogue::Projector(int id, const std::string& label, int brand) {
  ProjectorRecord& r = impl_->projectors.emplace_back();
  r.IdProjector = id;
  r.Label = label;
  r.IdBrand = brand;
  // Gives each id its own reference, such as "REF-1001" for id 1; a caller may overwrite it.
  r.Ref = "REF-" + std::to_string(1000 + id);
  return r;
}

LensRecord& SmallCatalogue::Lens(int id, const std::string& label, int lensType) {
  LensRecord& r = impl_->lenses.emplace_back();
  r.IdLens = id;
  r.Label = label;
  r.IdLensType = lensType;
  r.Ref = "L-" + std::to_string(100 + id);
  return r;
}

RelationRecord& SmallCatalogue::Relation(int projector, int lens, double min, double max, int priority, bool isDefault) {
  RelationRecord& r = impl_->relations.emplace_back();
  r.IdProjector = projector;
  r.IdLens = lens;
  r.CommercialRatioMin = min;
  r.CommercialRatioMax = max;
  r.PriorityLensesRange = priority;
  r.IsDefault = isDefault;
  return r;
}

AccessoryRecord& SmallCatalogue::Accessory(int id, const std::string& label, int type) {
  AccessoryRecord& r = impl_->accessories.emplace_back();
  r.IdAccessory = id;
  r.Label = label;
  r.IdAccessoryType = type;
  return r;
}

void SmallCatalogue::ProjectorAccessory(int projector, int accessory) {
  impl_->rows.push_back({"ProjectorAccessories", {I(projector), I(accessory)}});
}

// Ties the accessory to one projector-lens pair, where ProjectorAccessory ties it to the projector
// whatever the lens.
void SmallCatalogue::RelationAccessory(int projector, int lens, int accessory) {
  impl_->rows.push_back({"RelationAccessories", {I(projector), I(lens), I(accessory)}});
}

void SmallCatalogue::Conflict(int projector, int lens, int accessory, int type) {
  impl_->rows.push_back({"RelationAccessoryConflict", {I(projector), I(lens), I(accessory), I(type)}});
}

// Writes everything collected to a new file, then reads it back through ProjectorDatabase, so
// tests run on data that passed through the real loading code. The reference is valid while this
// object lives and until another call replaces the database.
const ProjectorDatabase& SmallCatalogue::Load() {
  const std::filesystem::path path = impl_->folder / "small.db";
  {
    // The inner block closes the writing connection before the file is opened for reading.
    Database db(path);
    db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;");
    db.Exec(catalogue_maker::CurrentCatalogueSchemaSql());
    db.Exec("PRAGMA user_version = " + std::to_string(catalogue_maker::kCurrentUserVersion) + ";");
    for (const auto& [table, values] : impl_->rows) db.Insert(table, values);
    for (const ProjectorRecord& r : impl_->projectors) {
      // Values are matched to columns by position alone, so a change in the schema's column order
      // has to be repeated here.
      db.Insert("Projectors",
                {I(r.IdProjector), I(r.IdBrand), T(r.Label), T(r.Ref), I(r.MatrixH), I(r.MatrixV), D(r.Width),
                 D(r.Height), D(r.Depth), T(r.Model3DName), I(r.StackMaxWNF), T(r.IdChipTechnology), D(r.ChipSizeD),
                 T(r.IdLampType), D(r.LumensNormalISO), D(r.LumensNormalANSI), D(r.LumensEcoISO), D(r.LumensEcoANSI),
                 D(r.ImageRatioH), D(r.ImageRatioV), D(r.Weight), D(r.PowerNormal220), D(r.PowerEco220),
                 I(r.HasQuadPixelDrive), I(r.IdPbrMaterial), D(r.RefreshRate), I(r.ContrastRatio), D(r.VInclination),
                 D(r.HInclination), D(r.PowerStrike220), D(r.ChipSizeL), D(r.StackHeightWNF), I(r.IdChassisColor),
                 I(r.IdLensMounting), I(r.IdSerie)});
    }
    for (const LensRecord& r : impl_->lenses) {
      db.Insert("Lenses", {I(r.IdLens), T(r.Ref), T(r.Label), T(r.Model3DName), I(r.IdBrand), D(r.Weight),
                           I(r.IdPbrMaterial), I(r.IdLensType), D(r.MinFValue), D(r.MaxFValue)});
    }
    for (const RelationRecord& r : impl_->relations) {
      // Ids, ratios, default flag, priority and luminosity losses come from the record; the
      // remaining columns get fixed values.
      db.Insert("Relations", {I(r.IdProjector), I(r.IdLens), D(r.CommercialRatioMin), D(r.CommercialRatioMax), T(""),
                              T(""), T(""), T(""), T("[]"), I(r.IsDefault), D(0), D(0), I(r.PriorityLensesRange),
                              D(r.LuminosityLossW), D(r.LuminosityLossT)});
    }
    for (const AccessoryRecord& r : impl_->accessories) {
      db.Insert("Accessories", {I(r.IdAccessory), T(r.Label), T(r.Ref), I(r.IdAccessoryType), I(r.IdBrand),
                                T(r.Model3DName), I(r.IdPbrMaterial), D(r.Weight)});
    }
    // Without the commit, closing the connection would roll back the schema and all the rows.
    db.Exec("COMMIT;");
  }
  impl_->database = std::make_unique<ProjectorDatabase>(path);
  EXPECT_TRUE(impl_->database->Load());
  return *impl_->database;
}

}  // namespace search_test
