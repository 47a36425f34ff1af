// The catalogue fixture builder shared by the catalogue tests: temporary folders, key files named by
// the key variable, sample catalogues in every file form, small catalogues from SQL, and a text
// fingerprint of a loaded snapshot for comparing records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue_file_forms.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/catalogue_key_source.h"
#include "catalogue/projector_database.h"
#include "sample_catalogue.h"

namespace catalogue_test {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A random key written to a key file that KESTROVE_CATALOGUE_KEY_FILE names while the object lives
// (the variable's previous value is restored afterwards).
class ScopedCatalogueKey {
 public:
  explicit ScopedCatalogueKey(const std::filesystem::path& folder);
  ~ScopedCatalogueKey();
  const vellum_core::CatalogueKeyMaterial& Keys() const { return keys_; }
  const std::filesystem::path& KeyFile() const { return keyFile_; }

 private:
  vellum_core::CatalogueKeyMaterial keys_;
  std::filesystem::path keyFile_;
  bool hadPrevious_ = false;
  std::string previous_;
};

// KESTROVE_CATALOGUE_KEY_FILE names `keyFile` while the object lives (the previous value is restored).
class ScopedCatalogueKeyFile {
 public:
  explicit ScopedCatalogueKeyFile(const std::filesystem::path& keyFile);
  ~ScopedCatalogueKeyFile();

 private:
  bool hadPrevious_ = false;
  std::string previous_;
};

// Collects the catalogue library's console lines while the object lives (the sink is removed after).
class CapturedCatalogueLog {
 public:
  CapturedCatalogueLog();
  ~CapturedCatalogueLog();
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Writes the sample catalogue (small unless `options` says otherwise) at `path` in `form`.
void MakeSampleCatalogue(const std::filesystem::path& path, catalogue_maker::CatalogueFileForm form,
                         const vellum_core::CatalogueKeyMaterial* keys,
                         const catalogue_maker::SampleCatalogueOptions& options = {});

// A plain catalogue made by running `sql` on a new database file.
void WriteDatabaseFromSql(const std::filesystem::path& path, const std::string& sql);
// Runs `sql` on an existing database file.
void ExecuteSql(const std::filesystem::path& path, const std::string& sql);
// A plain catalogue over the current schema and version holding the rows `recordsSql` inserts, at
// `path` (folders made).
void WriteCurrentCatalogue(const std::filesystem::path& path, const std::string& recordsSql);
// The catalogue of WriteCurrentCatalogue loaded from a temporary file (a failed load fails the test).
std::unique_ptr<vellum_core::ProjectorDatabase> LoadCurrentCatalogue(const std::string& recordsSql);

// Enciphers `plain` with `keys` into `path`.
void WriteEnciphered(const std::filesystem::path& path, const std::vector<uint8_t>& plain,
                     const vellum_core::CatalogueKeyMaterial& keys);

// Moves the file's write time `seconds` forward, so a replacement is seen as a change.
void BumpWriteTime(const std::filesystem::path& path, int seconds = 10);

// Every record of a loaded snapshot as text, field by field.
std::string SnapshotFingerprint(const vellum_core::ProjectorDatabase& database);

// A loaded snapshot of `path` (Load's result in `loaded`).
std::unique_ptr<vellum_core::ProjectorDatabase> LoadSnapshot(const std::filesystem::path& path, bool* loaded = nullptr);

// CREATE TABLE of Projectors with the columns every generation shares (the oldest names when
// `oldestNames`), followed by `extraColumns` (", IdLensMounting INTEGER" and the like).
std::string ProjectorsTableSql(const std::string& extraColumns, bool oldestNames = false);

// Quotes `text` as an SQL string literal.
std::string SqlText(const std::string& text);

// A plugin root in a temporary folder, with a key file and the catalogue folder made, for tests of
// the shared handle; the prefetch is stopped and the root cleared afterwards.
class InstalledCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path Catalogue() const { return folder_.Path() / vellum_core::kInstalledCatalogueRelativePath; }

  TempFolder folder_;
  ScopedCatalogueKey key_{folder_.Path()};
};

}  // namespace catalogue_test
