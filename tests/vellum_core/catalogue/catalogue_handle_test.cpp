// The shared catalogue snapshot: found below the plugin root, rebuilt when the file changes, a failed
// load remembered until then, and old holders keeping their snapshot.
#include "catalogue/catalogue_handle.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "catalogue_key_file.h"
#include "catalogue/lens_prefetch.h"

namespace {

using namespace vellum_core;
using catalogue_maker::CatalogueFileForm;
using catalogue_test::TempFolder;

using HandleTest = catalogue_test::InstalledCatalogueTest;

// The fixture makes the catalogue folder but no file, so the first calls find nothing. That null
// answer must not stick: once the file exists, the next call loads it with no reset in between.
TEST_F(HandleTest, NullWithoutAFileAndLoadedOnceItAppears) {
  EXPECT_EQ(GetDatabase(), nullptr);
  EXPECT_EQ(GetDatabasePath(), std::filesystem::path());
  std::filesystem::path found;
  EXPECT_FALSE(FindDatabasePath(found));

  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &key_.Keys());
  auto db = GetDatabase();
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(db->IsLoaded());
  EXPECT_EQ(GetDatabasePath(), Catalogue());
  EXPECT_EQ(GetDatabase(), db);  // unchanged file: the same snapshot
}

// The two catalogues differ in record count, 48 by default and 60 in the replacement, so each
// snapshot can be told by its size.
TEST_F(HandleTest, ReplacedFileGivesANewSnapshotWhileOldHoldersKeepTheirs) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &key_.Keys());
  auto first = GetDatabase();
  ASSERT_NE(first, nullptr);
  catalogue_maker::SampleCatalogueOptions bigger;
  bigger.projectorCount = 60;
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &key_.Keys(), bigger);
  // Both writes may fall within one tick of the file clock, so the write time is moved 10 seconds
  // on to make the change certain to show.
  catalogue_test::BumpWriteTime(Catalogue());
  auto second = GetDatabase();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // The shared pointer in `first` keeps the old records alive after the handle has moved on, so
  // sizes and lookups through it still answer from the 48.
  EXPECT_EQ(first->GetProjectors().size(), 48u);
  EXPECT_EQ(second->GetProjectors().size(), 60u);
  EXPECT_NE(first->FindProjector(1), nullptr);
}

TEST_F(HandleTest, FailedLoadIsRememberedUntilTheWriteTimeChanges) {
  CatalogueKeyMaterial otherKey;
  ASSERT_TRUE(catalogue_maker::GenerateKeyMaterial(otherKey));
  // Enciphered with a key other than the one the key variable names, so the file is found but its
  // load fails.
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &otherKey);
  // The decryption count keeps running across loads, so the test compares against this starting
  // value instead of zero.
  const uint64_t before = CatalogueDecryptionCount();
  EXPECT_EQ(GetDatabase(), nullptr);
  EXPECT_EQ(GetDatabase(), nullptr);
  EXPECT_EQ(GetDatabase(), nullptr);
  // Three calls cost one decryption: the failed attempt counts, and the two calls after it are
  // answered from the remembered failure.
  EXPECT_EQ(CatalogueDecryptionCount(), before + 1);
  // The path is still reported, because finding the file does not depend on loading it.
  EXPECT_EQ(GetDatabasePath(), Catalogue());

  // The right file arrives at the same path (as an update installs it): the next call loads it.
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &key_.Keys());
  catalogue_test::BumpWriteTime(Catalogue());
  auto db = GetDatabase();
  ASSERT_NE(db, nullptr);
  // One failed attempt and one successful one make two.
  EXPECT_EQ(CatalogueDecryptionCount(), before + 2);
}

TEST_F(HandleTest, RemovedFileEmptiesTheHandle) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::Plain, nullptr);
  auto held = GetDatabase();
  ASSERT_NE(held, nullptr);
  std::filesystem::remove(Catalogue());
  EXPECT_EQ(GetDatabase(), nullptr);
  EXPECT_EQ(GetDatabasePath(), std::filesystem::path());
  EXPECT_FALSE(held->GetProjectors().empty());
}

TEST_F(HandleTest, ForeignSchemaAtTheInstalledPathIsNotUsed) {
  // This is a readable, unenciphered SQLite file, so it is turned down for its tables and version
  // and not for a missing key.
  catalogue_test::WriteDatabaseFromSql(Catalogue(), "CREATE TABLE Brands (IdBrand, Label); PRAGMA user_version = 2000;");
  std::filesystem::path found = "unchanged";
  EXPECT_FALSE(FindDatabasePath(found));
  // A failed search leaves the output argument as it was; the preset value would show a path that
  // had been cleared or half filled.
  EXPECT_EQ(found, std::filesystem::path("unchanged"));
  EXPECT_EQ(GetDatabase(), nullptr);
}

TEST_F(HandleTest, ChangingTheRootDropsTheSnapshot) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::Plain, nullptr);
  ASSERT_NE(GetDatabase(), nullptr);
  TempFolder elsewhere;
  // The catalogue below the old root is still on disk, so the null that follows can only come from
  // the change of root.
  SetPluginRootFolder(elsewhere.Path().string());
  EXPECT_EQ(GetPluginRootFolder(), elsewhere.Path());
  EXPECT_EQ(GetDatabase(), nullptr);
}

// No call in the test comes before the threads, so they race for the first load. A caller handed
// null while another thread is loading would lower the count: 8 threads times 20 calls must give
// exactly 160.
TEST_F(HandleTest, ConcurrentCallersAllGetALoadedSnapshot) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &key_.Keys());
  std::vector<std::thread> threads;
  std::atomic<int> loaded{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 20; ++j) {
        auto db = GetDatabase();
        if (db && db->IsLoaded() && !db->GetProjectors().empty()) loaded.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(loaded.load(), 160);
}

TEST(InstalledSampleCatalogue, LoadsWithTheBuildsKeyFile) {
  const std::filesystem::path root = KESTROVE_PLUGIN_ROOT;
  const std::filesystem::path catalogue = root / kInstalledCatalogueRelativePath;
  ASSERT_TRUE(std::filesystem::exists(catalogue)) << catalogue;
  ASSERT_TRUE(std::filesystem::exists(catalogue.parent_path() / "projectors.manifest"));
  const char* previous = std::getenv(kCatalogueKeyFileVariable);
  // Copied before setenv, which may invalidate the pointer getenv returned; afterwards `previous`
  // only tells whether the variable was set.
  const std::string saved = previous ? previous : "";
  setenv(kCatalogueKeyFileVariable, KESTROVE_SAMPLE_KEY_FILE, 1);
  bool loaded = false;
  auto db = catalogue_test::LoadSnapshot(catalogue, &loaded);
  // Put back before the first assertion on the result, since a failing ASSERT returns at once and
  // would leave the variable changed for later tests.
  if (previous) setenv(kCatalogueKeyFileVariable, saved.c_str(), 1);
  else unsetenv(kCatalogueKeyFileVariable);
  ASSERT_TRUE(loaded) << "status " << db->GetStatus();
  EXPECT_FALSE(db->GetProjectors().empty());
  DatabaseManifest manifest;
  ASSERT_TRUE(ReadManifest(catalogue.parent_path() / "projectors.manifest", manifest, nullptr));
  EXPECT_TRUE(manifest.encrypted);
  EXPECT_EQ(manifest.schema.minor, 10);
  EXPECT_EQ(manifest.payload_bytes, std::filesystem::file_size(catalogue));
}

}  // namespace
