// The shared catalogue fixture builder; uses make_catalogue's writer code for the sample content.
#include "catalogue_fixture.h"

#include "catalogue/catalogue_log.h"
#include "catalogue/lens_prefetch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "catalogue_key_file.h"
#include "catalogue_schema.h"

namespace catalogue_test {

// Builds what the catalogue tests run on: temporary folders, key files, SQLite databases, plain or
// enciphered catalogues, and a text form of a loaded database for comparing two loads. Databases
// written from SQL end in ExecuteSql, and LoadSnapshot opens the result as the code under test
// would. The scoped helpers and InstalledCatalogueTest change state of the whole process (an
// environment variable, the log sink, the plugin root), so their lifetimes must nest and not
// overlap across threads. A failed ASSERT in a void helper returns from that helper only, and the
// calling test runs on.
TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The process id separates test programs running side by side; the counter separates folders
  // made within one process, even when two threads read the same clock value.
  path_ = std::filesystem::temp_directory_path() /
          ("vellum_core_test_" + std::to_string(::getpid()) + "_" + std::to_string(stamp) + "_" +
           std::to_string(counter.fetch_add(1)));
  std::filesystem::create_directories(path_);
}

// The error_code overload keeps a failed removal from throwing out of a destructor, which would
// end the test run.
TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Saves the variable's old value, writes a fresh key file into the folder, and only then points
// the variable at it. EXPECT is used because a fatal ASSERT cannot return from a constructor.
ScopedCatalogueKey::ScopedCatalogueKey(const std::filesystem::path& folder) : keyFile_(folder / "catalogue.key") {
  if (const char* previous = std::getenv(vellum_core::kCatalogueKeyFileVariable)) {
    hadPrevious_ = true;
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // run.
    previous_ = previous;
  }
  EXPECT_TRUE(catalogue_maker::GenerateKeyMaterial(keys_));
  EXPECT_TRUE(catalogue_maker::WriteKeyFile(keyFile_, keys_));
  setenv(vellum_core::kCatalogueKeyFileVariable, keyFile_.c_str(), 1);
}

// A variable that was unset before is unset again rather than set to an empty string, since getenv
// tells the two apart.
ScopedCatalogueKey::~ScopedCatalogueKey() {
  if (hadPrevious_) setenv(vellum_core::kCatalogueKeyFileVariable, previous_.c_str(), 1);
  else unsetenv(vellum_core::kCatalogueKeyFileVariable);
}

// Unlike ScopedCatalogueKey, this writes no key file: it only points the variable at the given
// path, so the caller provides the file, such as one holding a wrong key.
ScopedCatalogueKeyFile::ScopedCatalogueKeyFile(const std::filesystem::path& keyFile) {
  if (const char* previous = std::getenv(vellum_core::kCatalogueKeyFileVariable)) {
    hadPrevious_ = true;
    previous_ = previous;
  }
  setenv(vellum_core::kCatalogueKeyFileVariable, keyFile.c_str(), 1);
}

ScopedCatalogueKeyFile::~ScopedCatalogueKeyFile() {
  if (hadPrevious_) setenv(vellum_core::kCatalogueKeyFileVariable, previous_.c_str(), 1);
  else unsetenv(vellum_core::kCatalogueKeyFileVariable);
}

// The sink holds this object's address, so the object must stay where it is until its destructor
// clears the sink. The mutex lets lines arrive from other threads while a test reads them.
CapturedCatalogueLog::CapturedCatalogueLog() {
  vellum_core::SetCatalogueLogSink([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  });
}

// Clears the sink rather than restoring an earlier one, so two captures must not be alive at once.
CapturedCatalogueLog::~CapturedCatalogueLog() { vellum_core::SetCatalogueLogSink(nullptr); }

// Returns a copy made under the lock, so a test can walk through it while logging goes on.
std::vector<std::string> CapturedCatalogueLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void MakeSampleCatalogue(const std::filesystem::path& path, catalogue_maker::CatalogueFileForm form,
                         const vellum_core::CatalogueKeyMaterial* keys,
                         const catalogue_maker::SampleCatalogueOptions& options) {
  std::filesystem::path plain = path;
  // Appends to the file name, so c.enc is built from c.enc.plain in the same folder.
  plain += ".plain";
  std::string error;
  ASSERT_TRUE(catalogue_maker::WriteSampleCatalogue(plain, options, &error)) << error;
  ASSERT_TRUE(catalogue_maker::WriteCatalogueFile(plain, form, keys, path, &error)) << error;
  std::filesystem::remove(plain);
}

// Starts from no file, so CREATE TABLE cannot collide with tables from an earlier write. Call
// ExecuteSql directly to alter an existing database.
void WriteDatabaseFromSql(const std::filesystem::path& path, const std::string& sql) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  ExecuteSql(path, sql);
}

// The records run last in one script, after the schema has made the tables they insert into.
void WriteCurrentCatalogue(const std::filesystem::path& path, const std::string& recordsSql) {
  std::filesystem::create_directories(path.parent_path());
  WriteDatabaseFromSql(path, std::string(catalogue_maker::CurrentCatalogueSchemaSql()) + "PRAGMA user_version = " +
                                 std::to_string(catalogue_maker::kCurrentUserVersion) + ";" + recordsSql);
}

// The folder and its file are deleted on return, so the database must answer from what Load has
// read; nothing can open its path afterwards.
std::unique_ptr<vellum_core::ProjectorDatabase> LoadCurrentCatalogue(const std::string& recordsSql) {
  TempFolder folder;
  WriteCurrentCatalogue(folder / "catalogue.db", recordsSql);
  bool loaded = false;
  auto database = LoadSnapshot(folder / "catalogue.db", &loaded);
  EXPECT_TRUE(loaded);
  return database;
}

// Creates the file if it is absent. A failing statement stops the script, but statements already
// committed before it stay in the file.
void ExecuteSql(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // The message is null on success, and is copied before it is freed. The assertion waits until
  // the connection is closed, so a failing script leaves no handle open.
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

// The plaintext need not be a database: tests also pass repeated bytes, or none at all.
void WriteEnciphered(const std::filesystem::path& path, const std::vector<uint8_t>& plain,
                     const vellum_core::CatalogueKeyMaterial& keys) {
  std::vector<uint8_t> cipher;
  ASSERT_TRUE(catalogue_maker::EncipherBytes(plain, keys, cipher));
  ASSERT_TRUE(catalogue_maker::WriteFileBytes(path, cipher));
}

// Two quick writes can carry the same time on a file system with coarse timestamps; moving the
// time on from the file's own makes a replacement visibly newer.
void BumpWriteTime(const std::filesystem::path& path, int seconds) {
  const auto time = std::filesystem::last_write_time(path);
  std::filesystem::last_write_time(path, time + std::chrono::seconds(seconds));
}

namespace {

// The closing bar keeps neighbours apart: 1 and 23 give 1|23|, while 12 and 3 give 12|3|.
template <typename T>
void Put(std::ostringstream& out, const T& value) {
  out << value << '|';
}

}  // namespace

// Rows are written in the order the getters return them, so the same rows in another order give a
// different text. A new field must be added here, or a difference in it goes unnoticed.
std::string SnapshotFingerprint(const vellum_core::ProjectorDatabase& d) {
  std::ostringstream out;
  // 17 significant digits tell any two different doubles apart; with the default of 6, 1.2345678
  // and 1.2345679 would both print as 1.23457.
  out.precision(17);
  const auto lookup = [&out](const char* name, const std::vector<vellum_core::LookupItem>& items) {
    out << name << ':';
    for (const auto& item : items) out << item.id << '=' << item.Label << ';';
    out << '\n';
  };
  lookup("brands", d.GetBrands());
  lookup("chassis", d.GetChassisColors());
  lookup("mountings", d.GetLensMountings());
  lookup("chips", d.GetChipTechnologies());
  lookup("lamps", d.GetLampTypes());
  lookup("lenstypes", d.GetLensTypes());
  lookup("accessorytypes", d.GetAccessoryTypes());
  lookup("frametypes", d.GetFrameTypes());
  for (const auto& s : d.GetSeries()) out << "series:" << s.IdSerie << '|' << s.IdBrand << '|' << s.Label << '\n';
  for (const auto& p : d.GetProjectors()) {
    out << "projector:";
    Put(out, p.IdProjector), Put(out, p.IdBrand), Put(out, p.Label), Put(out, p.Ref), Put(out, p.MatrixH);
    Put(out, p.MatrixV), Put(out, p.Width), Put(out, p.Height), Put(out, p.Depth), Put(out, p.Model3DName);
    Put(out, p.StackMaxWNF), Put(out, p.StackHeightWNF), Put(out, p.IdChipTechnology), Put(out, p.ChipSizeD);
    Put(out, p.ChipSizeL), Put(out, p.IdLampType), Put(out, p.LumensNormalISO), Put(out, p.LumensNormalANSI);
    Put(out, p.LumensEcoISO), Put(out, p.LumensEcoANSI), Put(out, p.ImageRatioH), Put(out, p.ImageRatioV);
    Put(out, p.Weight), Put(out, p.PowerNormal220), Put(out, p.PowerEco220), Put(out, p.HasQuadPixelDrive);
    Put(out, p.IdPbrMaterial), Put(out, p.RefreshRate), Put(out, p.ContrastRatio), Put(out, p.VInclination);
    Put(out, p.HInclination), Put(out, p.PowerStrike220), Put(out, p.IdChassisColor), Put(out, p.IdLensMounting);
    Put(out, p.IdSerie);
    out << '\n';
  }
  for (const auto& l : d.GetLenses()) {
    out << "lens:";
    Put(out, l.IdLens), Put(out, l.Ref), Put(out, l.Label), Put(out, l.Model3DName), Put(out, l.IdBrand);
    Put(out, l.Weight), Put(out, l.IdPbrMaterial), Put(out, l.IdLensType), Put(out, l.MinFValue);
    Put(out, l.MaxFValue), Put(out, l.LuminosityLoss);
    out << '\n';
  }
  for (const auto& r : d.GetRelations()) {
    out << "relation:";
    Put(out, r.IdProjector), Put(out, r.IdLens), Put(out, r.CommercialRatioMin), Put(out, r.CommercialRatioMax);
    Put(out, r.FormulaRatioLWSW), Put(out, r.FormulaRatioLTSW), Put(out, r.FormulaRatioLWL), Put(out, r.FormulaRatioLTL);
    Put(out, r.ImageCirclePolygon);
    // Both the polygon and its points are written, so a difference in either shows. Points (1,2)
    // and (3,4) give 1,2;3,4; and the next field follows directly.
    for (const auto& point : r.ImageCirclePoints) out << point[0] << ',' << point[1] << ';';
    Put(out, r.IsDefault), Put(out, r.CenterLensX), Put(out, r.CenterLensY), Put(out, r.PriorityLensesRange);
    Put(out, r.LuminosityLossW), Put(out, r.LuminosityLossT);
    out << '\n';
  }
  for (const auto& a : d.GetAccessories()) {
    out << "accessory:" << a.IdAccessory << '|' << a.Label << '|' << a.Ref << '|' << a.IdAccessoryType << '|'
        << a.IdBrand << '|' << a.Model3DName << '|' << a.IdPbrMaterial << '|' << a.Weight << '\n';
  }
  for (const auto& r : d.GetAllRelationAccessories()) {
    out << "relacc:" << r.IdProjector << '|' << r.IdLens << '|' << r.IdAccessory << '\n';
  }
  for (const auto& r : d.GetAllProjectorAccessories()) out << "projacc:" << r.IdProjector << '|' << r.IdAccessory << '\n';
  for (const auto& f : d.GetAccessoryFrames()) {
    out << "frame:" << f.IdAccessory << '|' << f.IdFrameType << '|' << f.StackMaxTableMount << '|'
        << f.StackMaxCeilingMount << '|' << f.StackHeight << '\n';
  }
  for (const auto& c : d.GetAllConflicts()) {
    out << "conflict:" << c.IdProjector << '|' << c.IdLens << '|' << c.IdAccessory << '|' << c.ConflictType << '\n';
  }
  for (const auto& m : d.GetPbrMaterials()) {
    out << "material:" << m.IdPbrMaterial << '|' << m.Label << '|' << m.AlbedoTextureId << '|' << m.AlbedoColor << '|'
        << m.NormalTextureId << '|' << m.RoughnessTextureId << '|' << m.RoughnessValue << '|' << m.MetalnessTextureId
        << '|' << m.MetalnessValue << '|' << m.OcclusionTextureId << '|' << m.EmissiveTextureId << '|'
        << m.EmissiveColor << '|' << m.EmissiveIntensity << '\n';
  }
  for (const auto& s : d.GetModel3DMaterials()) {
    out << "slot:" << s.Model3DName << '|' << s.SlotIndex << '|' << s.SlotName << '|' << s.IdPbrMaterial << '|'
        << s.IdPbrMaterialOn << '\n';
  }
  return out.str();
}

// Returns the database even when Load fails, so a test can still check its GetStatus. The result
// flag may be null.
std::unique_ptr<vellum_core::ProjectorDatabase> LoadSnapshot(const std::filesystem::path& path, bool* loaded) {
  auto database = std::make_unique<vellum_core::ProjectorDatabase>(path);
  const bool ok = database->Load();
  if (loaded) *loaded = ok;
  return database;
}

// The extra columns follow the last column directly, so they must bring their own leading comma:
// ", IdSerie INTEGER" ends the statement with "StackHeightWNF REAL, IdSerie INTEGER);".
std::string ProjectorsTableSql(const std::string& extraColumns, bool oldestNames) {
  return std::string("CREATE TABLE Projectors (IdProjector INTEGER, IdBrand INTEGER, Label TEXT, Ref TEXT, "
                     "MatrixH INTEGER, MatrixV INTEGER, Width REAL, Height REAL, Depth REAL, Model3DName TEXT, ") +
         (oldestNames ? "StackMax INTEGER, " : "StackMaxWNF INTEGER, ") +
         "IdChipTechnology TEXT, ChipSizeD REAL, IdLampType TEXT, LumensNormalISO REAL, LumensNormalANSI REAL, "
         "LumensEcoISO REAL, LumensEcoANSI REAL, ImageRatioH REAL, ImageRatioV REAL, Weight REAL, "
         "PowerNormal220 REAL, PowerEco220 REAL, HasQuadPixelDrive INTEGER, IdPbrMaterial INTEGER, RefreshRate REAL, "
         "ContrastRatio INTEGER, VInclination REAL, HInclination REAL, PowerStrike220 REAL, ChipSizeL REAL, " +
         (oldestNames ? "HauteurStackSF REAL" : "StackHeightWNF REAL") + extraColumns + ");";
}

// Doubles each single quote, so O'Neil becomes 'O''Neil'. A zero byte in the text would cut the
// script short, as ExecuteSql passes it on as a C string.
std::string SqlText(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

// Makes only the catalogue's folder; the catalogue itself is left for the test to write.
void InstalledCatalogueTest::SetUp() {
  vellum_core::SetPluginRootFolder(folder_.Path().string());
  std::filesystem::create_directories(Catalogue().parent_path());
}

// The prefetch is stopped first, while the root is still set and folder_ still exists; folder_ is
// removed only when the fixture is destroyed, after this.
void InstalledCatalogueTest::TearDown() {
  vellum_core::StopLensPrefetch();
  vellum_core::SetPluginRootFolder("");
}

}  // namespace catalogue_test
