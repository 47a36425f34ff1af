// The main job under a temporary folder (TMPDIR) that is short or whose path is far longer than
// SQLite's temporary file names may be: a served catalogue larger than SQLite's page cache is
// downloaded, checked and installed, the stage's projectors then show their catalogue models, no
// temporary file of SQLite's is ever made in the temporary folder, and nothing is left there.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/catalogue_key_source.h"
#include "catalogue_file_forms.h"
#include "catalogue_key_file.h"
#include "manifest_writer.h"
#include "sample_catalogue.h"
#include "shell_command.h"
#include "runner_on_test_root.h"
#include "update_test_support.h"

namespace runner_temporary_folder_test {

using namespace update_test;

// Release 2025.3: the sample catalogue with 5000 more models whose 600-character references make the
// load's sort of the Projectors table (about 3.5 MB) pass SQLite's 2 MB page cache, enciphered with
// the releases' key.
Release LargeRelease(const fs::path& folder) {
  const fs::path plain = folder / "large.db", served = folder / "large.db.enc", manifest = folder / "large.manifest";
  vellum_core::CatalogueKeyMaterial keys;
  std::string error;
  EXPECT_TRUE(catalogue_maker::LoadOrCreateKeyFile(std::getenv(vellum_core::kCatalogueKeyFileVariable), false, keys,
                                                   &error))
      << error;
  EXPECT_TRUE(catalogue_maker::WriteSampleCatalogue(plain, {}, &error)) << error;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(plain.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref) WITH RECURSIVE n(x) AS (SELECT "
                         "100001 UNION ALL SELECT x + 1 FROM n LIMIT 5000) SELECT x, 1, 'Model ' || x, "
                         "printf('%0600d', x) FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_TRUE(catalogue_maker::WriteCatalogueFile(plain, catalogue_maker::CatalogueFileForm::Enciphered, &keys, served,
                                                  &error))
      << error;
  EXPECT_TRUE(catalogue_maker::WriteCatalogueManifest(manifest, plain, served, "2025.3", true, &error)) << error;
  return Release{ReadFile(served), ReadFile(manifest), "2025.3"};
}

// The names of the creation events waiting on the inotify descriptor `watch`.
std::vector<std::string> NamesMade(int watch) {
  std::vector<std::string> names;
  alignas(inotify_event) char events[64 * 1024];
  ssize_t got;
  while ((got = ::read(watch, events, sizeof(events))) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      names.emplace_back(event->len > 0 ? event->name : "");
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return names;
}

class RunnerTemporaryFolder : public integration_test::RunnerOnTestRoot {};

TEST_F(RunnerTemporaryFolder, ALargeCatalogueIsInstalledAndReadUnderALongTemporaryFolder) {
  const Release large = LargeRelease(root_.Path());
  for (const size_t length : {100, 600, 3000}) {
    InstallRelease(root_, ReleaseA());
    fs::path tmpdir = root_.Path() / ("tmp" + std::to_string(length));
    while (tmpdir.string().size() < length)
      tmpdir /= std::string(std::min<size_t>(200, length - tmpdir.string().size()), 't');
    fs::create_directories(tmpdir);
    ScopedEnv tmpdirSetting("TMPDIR", tmpdir.string());
    // Every name made there, even one removed at once (which a kill at the wrong moment would leave).
    const int made = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(made, 0);
    ASSERT_GE(::inotify_add_watch(made, tmpdir.c_str(), IN_CREATE), 0);
    std::string output;
    {
      UpdateServer server(&certificates_);
      server.ServeRelease(large);
      ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
      ASSERT_EQ(Run("", output), 0) << output;
    }
    EXPECT_NE(output.find("[Projector] database ready (2025.3, "), std::string::npos) << length << ":\n" << output;
    EXPECT_EQ(Sha256Hex(ReadFile(root_.InstalledCatalogue())), Sha256Hex(large.catalogue)) << length;

    // The installed catalogue is read for the stage's projectors.
    output.clear();
    ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", std::nullopt);
    ASSERT_EQ(Run("--scene '" + std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json' --output '" +
                      (root_.Path() / "run").string() + "'",
                  output),
              0)
        << output;
    for (const std::string projector : {"Projector left", "Projector centre stack"}) {
      EXPECT_NE(output.find(projector + ": Model "), std::string::npos) << length << ":\n" << output;
      EXPECT_EQ(output.find(projector + ": Model (none)"), std::string::npos) << length << ":\n" << output;
    }
    EXPECT_EQ(output.find("cannot be read"), std::string::npos) << length << ":\n" << output;
    // The runs made only their work folders there, never one of SQLite's temporary files (etilqs_...),
    // and left nothing.
    for (const std::string& name : NamesMade(made))
      EXPECT_EQ(name.rfind("vellum-core-", 0), 0u) << length << ": " << name;
    ::close(made);
    EXPECT_TRUE(fs::is_empty(tmpdir)) << length;
  }
}

}  // namespace runner_temporary_folder_test
