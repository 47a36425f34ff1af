// A catalogue larger than SQLite's page cache, read in a process whose temporary folder (TMPDIR, which
// SQLite reads once, when the process starts) is short, or has a path far longer than SQLite's
// temporary file names may be: the load and the check of a downloaded copy spill their sorts into
// temporary data held in memory, give it all back, and never make a file in the temporary folder.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue_fixture.h"
#include "catalogue/catalogue_work_limits.h"
#include "catalogue/projector_database.h"
#include "../update/child_test_process.h"

namespace {

using catalogue_maker::CatalogueFileForm;

// The sample catalogue's 48 models and 5000 more with 600-character references: the load's sort of
// the Projectors table, about 3.5 MB, passes SQLite's 2 MB page cache.
constexpr int kLargeCatalogueProjectors = 48 + 5000;
const char* const kMoreProjectorsSql =
    "INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref) WITH RECURSIVE n(x) AS (SELECT 100001 UNION ALL "
    "SELECT x + 1 FROM n LIMIT 5000) SELECT x, 1, 'Model ' || x, printf('%0600d', x) FROM n";

// A folder below `base` whose path has at least `length` characters, made of nested names of up to
// 200 characters.
std::filesystem::path MakeLongFolder(const std::filesystem::path& base, size_t length) {
  std::filesystem::path folder = base;
  while (folder.string().size() < length)
    folder /= std::string(std::min<size_t>(200, length - folder.string().size()), 't');
  std::filesystem::create_directories(folder);
  return folder;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(CatalogueTemporaryFolder, ALargeCatalogueIsReadAndCheckedWhateverTheTemporaryFolder) {
  catalogue_test::TempFolder folder;
  const catalogue_test::ScopedCatalogueKey key(folder.Path());
  const std::filesystem::path plain = folder / "projectors.db";
  const std::filesystem::path enciphered = folder / "projectors.db.enc";
  catalogue_test::MakeSampleCatalogue(plain, CatalogueFileForm::Plain, nullptr);
  catalogue_test::ExecuteSql(plain, kMoreProjectorsSql);
  std::string error;
  ASSERT_TRUE(catalogue_maker::WriteCatalogueFile(plain, CatalogueFileForm::PackedEnciphered, &key.Keys(), enciphered,
                                                  &error))
      << error;
  for (const std::filesystem::path& catalogue : {plain, enciphered}) {
    for (const size_t length : {100, 600, 3000}) {
      const std::filesystem::path temporary = MakeLongFolder(folder / ("tmp" + std::to_string(length)), length);
      const std::filesystem::path log = folder / "child.log";
      // Every file made there, even one removed at once (which a kill at the wrong moment would leave).
      const int made = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(made, 0);
      ASSERT_GE(::inotify_add_watch(made, temporary.c_str(), IN_CREATE), 0);
      const pid_t child = update_test::SpawnChildTest("CatalogueTemporaryFolder.DISABLED_ReadsAndChecksTheCatalogue",
                                                      {{"TMPDIR", temporary.string()},
                                                       {"CATALOGUE_UNDER_TEST", catalogue.string()}},
                                                      log);
      ASSERT_GT(child, 0);
      EXPECT_EQ(update_test::WaitForChild(child), 0) << catalogue << " under " << length << ":\n" << ReadText(log);
      // No temporary file of SQLite's (etilqs_...) was made there, so none can be left by a kill.
      char event[4096];
      EXPECT_LT(::read(made, event, sizeof(event)), 0) << catalogue << " under " << length << ": a file was made";
      ::close(made);
      EXPECT_TRUE(std::filesystem::is_empty(temporary)) << catalogue << " under " << length;
      std::filesystem::remove_all(folder / ("tmp" + std::to_string(length)));
    }
  }
}

// Run by the test above in a process of its own whose TMPDIR it sets.
TEST(CatalogueTemporaryFolder, DISABLED_ReadsAndChecksTheCatalogue) {
  const std::filesystem::path catalogue = update_test::ChildParameter("CATALOGUE_UNDER_TEST");
  ASSERT_FALSE(catalogue.empty());
  const catalogue_test::CapturedCatalogueLog log;
  vellum_core::ProjectorDatabase database(catalogue);
  const bool loaded = database.Load();
  EXPECT_TRUE(loaded) << (log.Lines().empty() ? std::string() : log.Lines().front());
  EXPECT_EQ(database.GetProjectors().size(), static_cast<size_t>(kLargeCatalogueProjectors));
  // The install's check of a download reads the file as a private snapshot.
  std::string why;
  EXPECT_TRUE(vellum_core::ProjectorDatabase::CheckFile(catalogue, &why)) << why;
  // The reads spilled past the page cache, and gave back every byte they held.
  EXPECT_GT(vellum_core::CatalogueTemporaryFileCount(), 0u);
  EXPECT_EQ(vellum_core::CatalogueTemporaryDataHeld(), 0u);
}
