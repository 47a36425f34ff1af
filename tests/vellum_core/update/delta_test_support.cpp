// The delta-path fixtures over the catalogue maker, the delta maker and SQLite.
#include "delta_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "catalogue_file_forms.h"
#include "catalogue_key_file.h"
#include "delta_maker.h"
#include "manifest_writer.h"
#include "sample_catalogue.h"

namespace update_test {

// Builds the costly fixtures on first use and hands out shared references to them. The accessors
// pull in what they depend on: the genuine delta needs both releases, and the releases need the
// keys they are enciphered with. InstallPlainRelease writes copies into a test's own root, so
// tests can damage installed files without touching the shared release. A failing step is reported
// by EXPECT and does not stop the construction, so the first failure in the output is the one to
// look at.
const DeltaKeys& TestDeltaKeys() {
  static const DeltaKeys keys = [] {
    DeltaKeys made;
    vellum_core::CatalogueKeyMaterial material;
    EXPECT_TRUE(catalogue_maker::GenerateKeyMaterial(material));
    made.key = material.key;
    made.iv = material.iv;
    EXPECT_TRUE(delta_maker::GenerateSigningKey(made.signingPem, made.publicPem));
    return made;
  }();
  return keys;
}

PlainRelease MakePlainRelease(const fs::path& folder, const std::string& version, int revision, int scale) {
  fs::create_directories(folder);
  PlainRelease release;
  release.version = version;
  // Version and scale keep the files apart in a shared folder, as in plain_2025.1_0.db. The
  // revision is not in the name, so two revisions under one version and scale would write to the
  // same paths.
  release.plainFile = folder / ("plain_" + version + "_" + std::to_string(scale) + ".db");
  const fs::path enciphered = folder / ("enciphered_" + version + "_" + std::to_string(scale) + ".db.enc");
  const fs::path manifest = folder / ("manifest_" + version + "_" + std::to_string(scale));
  catalogue_maker::SampleCatalogueOptions options;
  if (scale > 0) options = catalogue_maker::ScaledCatalogueOptions(scale);
  else options.projectorCount = 6;
  // Set after the branch, because the scaled options replace the whole struct and would wipe a
  // revision set earlier.
  options.revision = revision;
  vellum_core::CatalogueKeyMaterial keys;
  keys.key = TestDeltaKeys().key;
  keys.iv = TestDeltaKeys().iv;
  std::string error;
  EXPECT_TRUE(catalogue_maker::WriteSampleCatalogue(release.plainFile, options, &error)) << error;
  EXPECT_TRUE(catalogue_maker::WriteCatalogueFile(release.plainFile, catalogue_maker::CatalogueFileForm::Enciphered,
                                                  &keys, enciphered, &error))
      << error;
  // Comes last since the manifest describes both files, which must be complete by then.
  EXPECT_TRUE(catalogue_maker::WriteCatalogueManifest(manifest, release.plainFile, enciphered, version, true, &error))
      << error;
  // The bytes are kept in memory for installing and serving, while the plain file stays on disk
  // for the diff and the row dumps, which need a path.
  release.plain = ReadFile(release.plainFile);
  release.manifest = ReadFile(manifest);
  release.enciphered = ReadFile(enciphered);
  return release;
}

namespace {
// The temporary folder before any test changed TMPDIR.
const fs::path g_baseTemp = fs::temp_directory_path();

// The plain releases live until the process ends.
struct PlainFolder {
  // The process id keeps test programs that run at the same time out of each other's folder.
  fs::path path = g_baseTemp / ("update_tests_plain_" + std::to_string(::getpid()));
  ~PlainFolder() {
    // The overload with an error code does not throw on a file system error, which in a destructor
    // would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
fs::path PlainReleaseFolder() {
  static PlainFolder folder;
  return folder.path;
}
}  // namespace

const PlainRelease& PlainReleaseOne() {
  static const PlainRelease release = MakePlainRelease(PlainReleaseFolder(), "2025.1", 1);
  return release;
}

const PlainRelease& PlainReleaseTwo() {
  static const PlainRelease release = MakePlainRelease(PlainReleaseFolder(), "2025.2", 2);
  return release;
}

std::string DeltaPackageWith(const std::string& document, const std::vector<uint8_t>& key,
                             const std::vector<uint8_t>& iv, const std::string& signingPem, bool dataDescriptor,
                             const std::string& comment) {
  std::vector<uint8_t> package;
  std::string error;
  delta_maker::ZipOptions zip;
  zip.dataDescriptor = dataDescriptor;
  zip.comment = comment;
  EXPECT_TRUE(delta_maker::BuildDeltaPackage(document, key, iv, signingPem, package, &error, zip)) << error;
  return std::string(package.begin(), package.end());
}

std::string DeltaPackage(const std::string& document) {
  const DeltaKeys& keys = TestDeltaKeys();
  return DeltaPackageWith(document, keys.key, keys.iv, keys.signingPem);
}

const std::string& GenuineDeltaOneToTwo() {
  static const std::string package = [] {
    std::string changes, error;
    EXPECT_TRUE(delta_maker::DiffCatalogues(PlainReleaseOne().plainFile, PlainReleaseTwo().plainFile, changes, &error))
        << error;
    // The versions signed into the document must equal those of the installed and the served
    // manifest, or the client refuses the package.
    return DeltaPackage(delta_maker::MakeDeltaDocument("2025.1", "2025.2", "1.10", changes));
  }();
  return package;
}

void InstallPlainRelease(const TestRoot& root, const PlainRelease& release) {
  WriteFile(root.InstalledCatalogue(), release.plain);
  WriteFile(root.InstalledManifest(), release.manifest);
}

std::string CatalogueRowsText(const fs::path& database) {
  // Sorting by the leading columns makes the text independent of the order in which rows were
  // written.
  static const char* const kQueries[] = {
      "SELECT * FROM Brands ORDER BY 1",
      "SELECT * FROM Lenses ORDER BY 1",
      "SELECT * FROM Projectors ORDER BY 1",
      "SELECT * FROM Relations ORDER BY 1, 2",
      "SELECT * FROM Accessories ORDER BY 1",
      "SELECT * FROM AccessoryFrame ORDER BY 1",
      "SELECT * FROM RelationAccessories ORDER BY 1, 2, 3",
      "SELECT * FROM ProjectorAccessories ORDER BY 1, 2",
      "SELECT * FROM RelationAccessoryConflict ORDER BY 1, 2, 3",
  };
  sqlite3* db = nullptr;
  std::string text;
  // SQLite usually hands out a handle even when opening fails, so it is closed on this path too;
  // closing null does nothing.
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + database.string();
  }
  for (const char* query : kQueries) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &s, nullptr) != SQLITE_OK) {
      // An unreadable table leaves a line in the text, so it shows up as a difference from a file
      // where the table can be read.
      text += std::string("cannot read: ") + query + "\n";
      continue;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        // The type is read before the text, because converting a value to text can leave its
        // reported type undefined.
        const int type = sqlite3_column_type(s, i);
        // The storage class goes in front of the value, so the integer 1 gives "1:1|" and the text
        // '1' gives "3:1|". NULL and an empty text stay distinct as well, as "NULL|" and "3:|".
        text += type == SQLITE_NULL ? std::string("NULL") : std::to_string(type) + ":";
        if (type != SQLITE_NULL) {
          const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
          text += value ? value : "";
        }
        text += "|";
      }
      text += "\n";
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return text;
}

}  // namespace update_test
