// The host runner's catalogue update end to end: the built runner and module on a plugin root of
// their own, against an HTTPS server on 127.0.0.1 whose certificate comes from a test authority;
// old leftovers of killed writers removed by the next install, a server setting with user
// information and manifest versions that climb folders, have blanks around them or pass every real
// version refused with the reason, a setting without a host and a manifest answered with 204 named as
// such, a served catalogue the module cannot read refused before it replaces the working one, and
// installed catalogues that cannot be read (generated labels, empty, cut short, bit-flipped, another
// key, a value over the cap) refused with one console line each and left in place; a FIFO in place of
// the catalogue or the manifest refused without waiting on it; a served manifest whose other keys end
// in "version" installs its own version; a folder in the catalogue's place named once with nothing
// downloaded; a first run under umask 077 making folders others can read; two runners starting
// together on one plugin root against two servers; what the install would refuse (a lock file the
// host cannot write, a folder it cannot write, a file where the catalogue's folder should be) said
// before the catalogue is requested, at start and by Force Database Update; a start as root leaving a
// lock file under which the plugin folder's owner installs.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "catalogue/catalogue_key_source.h"
#include "catalogue/catalogue_work_limits.h"
#include "update/database_update_checker.h"
#include "catalogue_file_forms.h"
#include "catalogue_key_file.h"
#include "manifest_writer.h"
#include "update_test_support.h"
#include "shell_command.h"

using namespace update_test;

namespace {

const std::string kCataloguePath = std::string(kChannelPath) + "/full/projectors.db.enc";
const std::string kManifestPath = std::string(kChannelPath) + "/manifest/projectors.manifest";
constexpr const char* kDropRootTool = "/usr/bin/setpriv";

// The name of the user the runner runs as (this process's).
std::string RunnersUserName() {
  const struct passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : "uid " + std::to_string(::geteuid());
}

// A plugin root with the built module and resources, and the catalogue files of the test's own.
class RunnerUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseA();  // makes the releases and points the key setting at their key
    integration_test::LinkBuiltModule(root_.PluginRoot());
  }

  // Runs the runner on the test's plugin root; returns its exit status and output.
  int Run(const std::string& arguments, std::string& output) {
    const std::string command = std::string(KESTROVE_RUNNER) + " --plugin-root " + root_.PluginRoot().string() + " " +
                                arguments + " 2>&1";
    return integration_test::RunShellCommand(command, output);
  }
  // As Run, but killed by the guard when it does not end within a minute (a run that waits for ever).
  int RunGuarded(const std::string& arguments, std::string& output) {
    const std::string command = integration_test::GuardedCommandPrefix() + KESTROVE_RUNNER + " --plugin-root " +
                                root_.PluginRoot().string() + " " + arguments + " 2>&1";
    return integration_test::RunShellCommand(command, output);
  }
  // As RunGuarded, as a host without root: as root, the capabilities that pass over permission bits
  // are dropped (kDropRootTool).
  int RunWithoutRoot(const std::string& arguments, std::string& output) {
    const std::string withoutRoot =
        ::geteuid() == 0 ? std::string(kDropRootTool) + " --bounding-set=-dac_override,-dac_read_search,-fowner " : "";
    const std::string command = integration_test::GuardedCommandPrefix() + withoutRoot + KESTROVE_RUNNER +
                                " --plugin-root " + root_.PluginRoot().string() + " " + arguments + " 2>&1";
    return integration_test::RunShellCommand(command, output);
  }
  std::string InstalledHash() const { return Sha256Hex(ReadFile(root_.InstalledCatalogue())); }

  // Runs the runner on the example stage, whose projectors read the catalogue when the plan is shown.
  int RunStage(std::string& output) {
    return Run("--scene '" + std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json' --output '" +
                   (root_.Path() / "run").string() + "'",
               output);
  }

  // A plain database file made from `sql`.
  fs::path MakePlainDatabase(const std::string& sql) {
    const fs::path plain = root_.Path() / "made.db";
    fs::remove(plain);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(plain.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    EXPECT_EQ(rc, SQLITE_OK) << why;
    return plain;
  }

  // Installs a plain database made from `sql`, enciphered with the releases' key, as version 2025.2.
  void InstallCatalogueFromSql(const std::string& sql) {
    const fs::path plain = MakePlainDatabase(sql);
    vellum_core::CatalogueKeyMaterial keys;
    std::string error;
    ASSERT_TRUE(catalogue_maker::LoadOrCreateKeyFile(std::getenv(vellum_core::kCatalogueKeyFileVariable), false, keys,
                                                     &error))
        << error;
    fs::create_directories(root_.InstalledCatalogue().parent_path());
    ASSERT_TRUE(catalogue_maker::WriteCatalogueFile(plain, catalogue_maker::CatalogueFileForm::Enciphered, &keys,
                                                    root_.InstalledCatalogue(), &error))
        << error;
    ASSERT_TRUE(catalogue_maker::WriteCatalogueManifest(root_.InstalledManifest(), plain, root_.InstalledCatalogue(),
                                                        "2025.2", true, &error))
        << error;
  }

  TestRoot root_;
  TestCertificates certificates_{root_.Path()};
  ScopedEnv caSetting_{"KESTROVE_UPDATE_CA_FILE", certificates_.CaFile().string()};
  ScopedEnv tokenSetting_{"KESTROVE_UPDATE_TOKEN", std::nullopt};
};

}  // namespace

TEST_F(RunnerUpdate, StartUpInstallsTheServedCatalogueAndAFailedRunKeepsIt) {
  InstallRelease(root_, ReleaseA());
  std::string output;
  {
    UpdateServer server(&certificates_);
    server.ServeRelease(ReleaseB());
    ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
    ASSERT_EQ(Run("", output), 0) << output;
    const auto paths = server.RequestedPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), kCataloguePath), 1);
  }
  EXPECT_NE(output.find("Waiting up to 120 s for background work to finish: projector database update\n"),
            std::string::npos) << output;
  EXPECT_NE(output.find("[Projector] database ready (2025.2, 0 change(s))\n"), std::string::npos) << output;
  EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseB().catalogue));
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseB().manifest);

  // The server is down: the run fails, says so, and the installed pair stays.
  output.clear();
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", "https://127.0.0.1:" + std::to_string(ClosedPort()));
  ASSERT_EQ(Run("", output), 0) << output;
  EXPECT_NE(output.find("[Projector] db sync failed: "), std::string::npos) << output;
  EXPECT_EQ(output.find("[message box]"), std::string::npos) << output;  // not a first run: no dialog
  EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseB().catalogue));
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseB().manifest);
}

TEST_F(RunnerUpdate, TheNextInstallRemovesOldTemporaryFilesThatKilledWritersLeft) {
  InstallRelease(root_, ReleaseA());
  const fs::path folder = root_.InstalledCatalogue().parent_path();
  const fs::path killed = folder / ".vellum-0123456789abcdef.tmp", running = folder / ".vellum-00000000000000aa.tmp";
  WriteFile(killed, "half a manifest");
  WriteFile(running, "");
  fs::last_write_time(killed, fs::file_time_type::clock::now() - std::chrono::hours(1));
  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseB());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  std::string output;
  ASSERT_EQ(Run("", output), 0) << output;
  EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseB().catalogue));
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running));
}

TEST_F(RunnerUpdate, ABackupThatAKilledInstallLeftIsPutBackAtStartAndReadOffline) {
  // What an earlier version's install killed between its two renames left: release B moved aside.
  InstallRelease(root_, ReleaseB());
  fs::rename(root_.InstalledCatalogue(), root_.InstalledCatalogue().string() + ".bak");
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", "https://127.0.0.1:" + std::to_string(ClosedPort()));
  std::string output;
  ASSERT_EQ(RunStage(output), 0) << output;
  EXPECT_EQ(output.find("[message box]"), std::string::npos) << output;  // not taken for a first run
  // Release B's models, read from the catalogue put back before the scene was loaded.
  EXPECT_NE(output.find("Projector left: Model Aurelis Studio 13.7K,"), std::string::npos) << output;
  EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseB().catalogue));
  EXPECT_FALSE(fs::exists(root_.InstalledCatalogue().string() + ".bak"));
}

TEST_F(RunnerUpdate, ServerSettingsAndManifestsThatCannotBeUsedSayWhyAndKeepTheInstalledPair) {
  InstallRelease(root_, ReleaseA());
  UpdateServer server(&certificates_);
  Release evil = ReleaseB();
  evil.manifest = WithManifestValue(evil.manifest, "version", "2026.0/../../evil");
  server.ServeRelease(evil);
  const struct {
    std::string origin;
    std::string line;
  } cases[] = {
      {server.Origin(),
       "[Projector] db sync failed: Server manifest refused: its version is not 1 to 64 characters of "
       "[0-9A-Za-z._-] and slashes, not starting with . and with no . or .. between slashes.\n"},
      {"https://user:pw@127.0.0.1:" + std::to_string(server.Port()), "user information (user@ or user:password@)"},
  };
  for (const auto& c : cases) {
    ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", c.origin);
    std::string output;
    EXPECT_EQ(Run("", output), 0) << output;
    EXPECT_NE(output.find(c.line), std::string::npos) << output;
    EXPECT_EQ(output.find("port is not"), std::string::npos) << output;
    EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseA().catalogue));
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
  }
  const auto paths = server.RequestedPaths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), kCataloguePath), 0);
}

TEST_F(RunnerUpdate, ServerVersionsThatAreNotBoundedNumbersAreRefusedAndLaterReleasesStillInstall) {
  const struct {
    std::string version;
    std::string line;
  } cases[] = {
      {" 2026.7 ", std::string("[Projector] db sync failed: Server manifest refused: its version is not ") +
                       vellum_core::kVersionTextRule + ".\n"},
      {"99999999999999999999999.9",
       "[Projector] db sync failed: Server manifest refused: its version 99999999999999999999999.9 is not one to "
       "three numbers from 0 to 99999 joined by dots (as 2026.5).\n"},
  };
  for (const auto& c : cases) {
    InstallRelease(root_, ReleaseA());
    UpdateServer server(&certificates_);
    Release offered = ReleaseB();
    offered.manifest = WithManifestValue(offered.manifest, "version", c.version);
    server.ServeRelease(offered);
    ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
    std::string output;
    ASSERT_EQ(Run("", output), 0) << output;
    EXPECT_NE(output.find(c.line), std::string::npos) << output;
    EXPECT_EQ(output.find("database ready"), std::string::npos) << output;
    EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseA().catalogue));
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
    const auto paths = server.RequestedPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), kCataloguePath), 0);

    // The next real release is newer than what stays installed.
    offered.manifest = WithManifestValue(offered.manifest, "version", "2026.8");
    server.ServeRelease(offered);
    output.clear();
    ASSERT_EQ(Run("", output), 0) << output;
    EXPECT_NE(output.find("[Projector] database ready (2026.8, 0 change(s))\n"), std::string::npos) << output;
    EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseB().catalogue));
  }
}

// A server setting with a scheme and no host says so, and a server answering the manifest with a
// status that is no redirect and has no body (204) is named by that status; the installed pair stays.
TEST_F(RunnerUpdate, ASettingWithoutHostAndAnAnswerWithoutBodySayWhatTheyAre) {
  InstallRelease(root_, ReleaseA());
  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseB());
  server.Serve(kManifestPath, {204, ""});
  const struct {
    std::string origin;
    std::string line;
  } cases[] = {
      {"https://",
       "[Projector] db sync failed: The update server setting KESTROVE_UPDATE_SERVER is not usable: the update "
       "server has no host (name one, as in https://updates.example.net).\n"},
      {"https://:443", "is not usable: the update server has no host (name one"},
      {server.Origin(), "[Projector] db sync failed: Failed to fetch remote manifest (HTTP 204): \n"},
  };
  for (const auto& c : cases) {
    ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", c.origin);
    std::string output;
    EXPECT_EQ(Run("", output), 0) << output;
    EXPECT_NE(output.find(c.line), std::string::npos) << c.origin << "\n" << output;
    EXPECT_EQ(output.find("must be an https origin"), std::string::npos) << output;
    EXPECT_EQ(output.find("Too many redirects"), std::string::npos) << output;
    EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseA().catalogue));
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
  }
}

TEST_F(RunnerUpdate, AnInstalledCatalogueThatComputesItsLabelsIsRefusedAndStays) {
  // A few hundred bytes of schema that would build a 100 MB brand label per row on every read.
  InstallCatalogueFromSql(
      "PRAGMA user_version = 1010;"
      "CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, "
      "Label TEXT GENERATED ALWAYS AS (printf('%.*c', 100000000, 'x')) VIRTUAL);"
      "INSERT INTO Brands (IdBrand) VALUES (1), (2);");
  const std::string installed = InstalledHash();
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", "https://127.0.0.1:" + std::to_string(ClosedPort()));
  std::string output;
  ASSERT_EQ(RunStage(output), 0) << output;
  EXPECT_NE(output.find("[Projector] database " + root_.InstalledCatalogue().string() +
                        " cannot be read: its record table Brands has generated or hidden columns\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(InstalledHash(), installed);
  EXPECT_TRUE(fs::exists(root_.Path() / "run" / "viewport.png"));
}

TEST_F(RunnerUpdate, EachRefusedCatalogueLoadSaysOnceWhichFileAndWhy) {
  const std::string good = ReleaseB().catalogue;
  std::string flipped = good;
  // The last byte of the padding block comes out as 0x11, which no padding has.
  flipped[flipped.size() - 17] ^= 1;
  std::string plainFlipped = ReadFile(MakePlainDatabase("CREATE TABLE Brands (IdBrand INTEGER, Label TEXT);"));
  plainFlipped[100] = '\x7f';  // page 1's b-tree page type
  const std::string longValue = ReadFile(MakePlainDatabase(
      "PRAGMA user_version = 1010; CREATE TABLE Brands (IdBrand INTEGER, Label TEXT);"
      "INSERT INTO Brands VALUES (1, zeroblob(" + std::to_string(vellum_core::kCatalogueMaxValueBytes + 1) + "));"));
  const std::string undecipherable = "it cannot be deciphered with the configured key: AES decryption failed";
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"cut short", good.substr(0, good.size() - 7),
       "it is cut short: its " + std::to_string(good.size() - 7) +
           " bytes are not a whole number of 16-byte cipher blocks"},
      {"bit flipped", flipped, undecipherable},
      {"another key", ReleaseBWithAnotherKey(), undecipherable},
      {"plain, bit flipped", plainFlipped, "it is not a readable catalogue database (database disk image is malformed)"},
      {"value over the cap", longValue,
       "it holds a value longer than the " + std::to_string(vellum_core::kCatalogueMaxValueBytes) +
           " bytes any catalogue value may have"},
  };
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", "https://127.0.0.1:" + std::to_string(ClosedPort()));
  const std::string start = "[Projector] database " + root_.InstalledCatalogue().string() + " cannot be read: ";
  for (const auto& c : cases) {
    InstallRelease(root_, ReleaseB());
    WriteFile(root_.InstalledCatalogue(), c.bytes);
    std::string output;
    ASSERT_EQ(RunStage(output), 0) << output;
    // The stage's projectors look the catalogue up many times; the failed load is remembered.
    size_t lines = 0;
    for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << c.name << "\n" << output;
    EXPECT_NE(output.find(start + c.reason + "\n"), std::string::npos) << c.name << "\n" << output;
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), c.bytes) << c.name;
  }
}

TEST_F(RunnerUpdate, AFifoInPlaceOfTheCatalogueOrTheManifestIsRefusedAndTheRunEnds) {
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", "https://127.0.0.1:" + std::to_string(ClosedPort()));
  const struct {
    fs::path fifo;
    std::string line;
  } cases[] = {
      {root_.InstalledCatalogue(), "[Projector] database " + root_.InstalledCatalogue().string() +
                                       " cannot be read: it is a FIFO, not a regular file\n"},
      {root_.InstalledManifest(), "unable to open manifest file " + root_.InstalledManifest().string() +
                                      ": a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    InstallRelease(root_, ReleaseB());
    fs::remove(c.fifo);
    ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0600), 0);
    std::string output;
    // With no writer, an open that waits on the FIFO would never end; the guard then kills the run.
    EXPECT_EQ(RunGuarded("--scene '" + std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json' --output '" +
                             (root_.Path() / "run").string() + "' --wait-limit 20",
                         output),
              0)
        << output;
    EXPECT_NE(output.find(c.line), std::string::npos) << c.fifo << "\n" << output;
    EXPECT_EQ(output.find("still"), std::string::npos) << c.fifo << "\n" << output;
    EXPECT_EQ(fs::status(c.fifo).type(), fs::file_type::fifo) << c.fifo;
    fs::remove(c.fifo);
  }
}

TEST_F(RunnerUpdate, AServedManifestWhoseOtherKeysEndInVersionInstallsItsOwnVersion) {
  for (const char* above : {"min_client_version=9999.1\n", "old_version=1.0\n"}) {
    InstallRelease(root_, ReleaseA());
    UpdateServer server(&certificates_);
    Release offered = ReleaseB();
    offered.manifest = above + WithManifestValue(offered.manifest, "version", "2026.5");
    server.ServeRelease(offered);
    ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
    std::string output;
    ASSERT_EQ(Run("", output), 0) << output;
    EXPECT_NE(output.find("[Projector] database ready (2026.5, 0 change(s))\n"), std::string::npos)
        << above << output;
    EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseB().catalogue)) << above;
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), offered.manifest) << above;

    // A later release is still newer than what was installed.
    offered = ReleaseA();
    offered.manifest = above + WithManifestValue(offered.manifest, "version", "2026.6");
    server.ServeRelease(offered);
    output.clear();
    ASSERT_EQ(Run("", output), 0) << output;
    EXPECT_NE(output.find("[Projector] database ready (2026.6, 0 change(s))\n"), std::string::npos)
        << above << output;
    EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseA().catalogue)) << above;
  }
}

TEST_F(RunnerUpdate, ServedCatalogueTheModuleCannotReadIsRefusedAndTheWorkingOneStays) {
  const struct {
    const char* name;
    std::string catalogue;
    std::string reason;
  } cases[] = {
      {"another key", ReleaseBWithAnotherKey(), "it cannot be deciphered with the configured key: AES decryption failed"},
      {"noise", std::string(4099, '\x5a'),
       "it is cut short: its 4099 bytes are not a whole number of 16-byte cipher blocks"},
  };
  for (const auto& c : cases) {
    InstallRelease(root_, ReleaseA());
    std::string output;
    {
      UpdateServer server(&certificates_);
      server.ServeRelease(WithServedCatalogue(ReleaseB(), c.catalogue));
      ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
      ASSERT_EQ(Run("", output), 0) << output;
    }
    EXPECT_NE(output.find("[Projector] db sync failed: Failed to install encrypted DB: downloaded catalogue cannot be "
                          "read: " + c.reason + "\n"),
              std::string::npos)
        << c.name << "\n" << output;
    EXPECT_EQ(output.find("database ready"), std::string::npos) << c.name << "\n" << output;
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue) << c.name;
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest) << c.name;
    for (const auto& entry : fs::directory_iterator(root_.InstalledCatalogue().parent_path()))
      EXPECT_NE(entry.path().filename().string().rfind("projectors.db.enc.new", 0), 0u) << c.name << entry.path();

    // The next start still reads the catalogue it had.
    output.clear();
    ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", "https://127.0.0.1:" + std::to_string(ClosedPort()));
    ASSERT_EQ(RunStage(output), 0) << output;
    EXPECT_EQ(output.find("cannot be read"), std::string::npos) << c.name << "\n" << output;
  }
}

TEST_F(RunnerUpdate, FirstRunWithoutAServerShowsTheDownloadFailedMessage) {
  std::string output;
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", "https://127.0.0.1:" + std::to_string(ClosedPort()));
  ASSERT_EQ(Run("", output), 0) << output;
  EXPECT_NE(output.find("[message box] Kestrove could not download the projector database.\n\n"), std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists(root_.InstalledCatalogue()));
}

TEST_F(RunnerUpdate, AFolderInTheCataloguesPlaceIsNamedOnceAndNothingIsDownloaded) {
  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseB());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  WriteFile(root_.InstalledCatalogue() / "somebody's file", "kept");
  std::string output;
  ASSERT_EQ(Run("", output), 0) << output;
  const std::string line = "[Projector] db sync failed: Cannot install the database: " +
                           root_.InstalledCatalogue().string() + " is a folder, not a file\n";
  const size_t at = output.find(line);
  EXPECT_NE(at, std::string::npos) << output;
  EXPECT_EQ(output.find(line, at + 1), std::string::npos) << output;
  EXPECT_EQ(output.find("first run"), std::string::npos) << output;
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue() / "somebody's file"), "kept");
}

TEST_F(RunnerUpdate, AFirstRunUnderARestrictiveUmaskMakesTheCataloguesFoldersReadableByOthers) {
  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseA());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  std::string output;
  const std::string command = "umask 077 && " + std::string(KESTROVE_RUNNER) + " --plugin-root " +
                              root_.PluginRoot().string() + " 2>&1";
  ASSERT_EQ(integration_test::RunShellCommand(command, output), 0) << output;
  ASSERT_EQ(InstalledHash(), Sha256Hex(ReleaseA().catalogue)) << output;
  const fs::path db = root_.InstalledCatalogue().parent_path();
  for (const fs::path& folder : {db.parent_path().parent_path().parent_path(), db.parent_path().parent_path(),
                                 db.parent_path(), db}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0755u) << folder;
  }
  for (const fs::path& file : {root_.InstalledCatalogue(), root_.InstalledManifest()}) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0644u) << file;
  }
}

TEST_F(RunnerUpdate, ForceDatabaseUpdateFromTheCommandLineReplacesACatalogueTheCheckCallsCurrent) {
  // The manifest says 2025.2, so the start-up check finds nothing to do; the file is 2025.1's.
  WriteFile(root_.InstalledCatalogue(), ReleaseA().catalogue);
  WriteFile(root_.InstalledManifest(), ReleaseB().manifest);
  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseB());
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  std::string output;
  ASSERT_EQ(Run("--command \"Force Database Update\"", output), 0) << output;
  const size_t ready = output.find("[Projector] database ready (2025.2, 0 change(s))\n");
  const size_t running = output.find("Running command Force Database Update\n");
  const size_t updated = output.find("[message box] Projector database updated to version 2025.2.\n");
  EXPECT_NE(ready, std::string::npos) << output;
  EXPECT_NE(updated, std::string::npos) << output;
  EXPECT_LT(ready, running);
  EXPECT_LT(running, updated);
  EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseB().catalogue));

  output.clear();
  EXPECT_NE(Run("--command \"No Such Command\"", output), 0);
  EXPECT_NE(output.find("no command named No Such Command"), std::string::npos) << output;
}

TEST_F(RunnerUpdate, WaitLimitEndsTheHostWhileTheDownloadStalls) {
  UpdateServer server(&certificates_);
  server.Serve(std::string(kChannelPath) + "/manifest/projectors.manifest", Route(200, ReleaseB().manifest));
  server.Serve(kCataloguePath, Route(200, ReleaseB().catalogue, BodyMode::StallHalfway));
  ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  std::string output;
  ASSERT_EQ(Run("--wait-limit 1", output), 0) << output;
  EXPECT_NE(output.find("Background work still running after 1 s, ending the host: projector database update\n"),
            std::string::npos) << output;
  EXPECT_NE(output.find("[Projector] db sync failed: Failed to download full DB: Transfer cancelled."),
            std::string::npos) << output;
  EXPECT_FALSE(fs::exists(root_.InstalledCatalogue()));

  output.clear();
  EXPECT_EQ(Run("--wait-limit soon", output), 2);
}

TEST_F(RunnerUpdate, TwoRunnersStartingTogetherOnOnePluginRootEndWithTheNewestConsistentPair) {
  // One server offers a newer release, the other an older one with another catalogue.
  Release newer = ReleaseB(), older = ReleaseA();
  newer.manifest = WithManifestValue(newer.manifest, "version", "2027.1");
  older.manifest = WithManifestValue(older.manifest, "version", "2026.1");
  UpdateServer newerServer(&certificates_), olderServer(&certificates_);
  newerServer.ServeRelease(newer);
  olderServer.ServeRelease(older);
  const std::string base = std::string(KESTROVE_RUNNER) + " --plugin-root " + root_.PluginRoot().string();
  for (int round = 0; round < 6; ++round) {
    InstallRelease(root_, ReleaseA());  // 2025.1
    // Even rounds: one temporary folder for both, as one user's instances have; odd: one each.
    std::string tmp[2] = {root_.Tmp().string(), root_.Tmp().string()};
    if (round % 2 == 1) {
      for (int i = 0; i < 2; ++i) {
        tmp[i] = (root_.Tmp() / ("own" + std::to_string(i))).string();
        fs::create_directories(tmp[i]);
      }
    }
    const fs::path out[2] = {root_.Path() / "newer.out", root_.Path() / "older.out"};
    const std::string origins[2] = {newerServer.Origin(), olderServer.Origin()};
    std::string command = "(";
    for (int i = 0; i < 2; ++i)
      command += "TMPDIR='" + tmp[i] + "' KESTROVE_UPDATE_SERVER='" + origins[i] + "' " + base + " > '" +
                 out[i].string() + "' 2>&1 & ";
    command += "wait)";
    std::string ignored;
    ASSERT_EQ(integration_test::RunShellCommand(command, ignored), 0);
    const std::string newerOutput = ReadFile(out[0]), olderOutput = ReadFile(out[1]);
    for (const std::string* output : {&newerOutput, &olderOutput}) {
      EXPECT_EQ(output->find("db sync failed"), std::string::npos) << "round " << round << "\n" << *output;
      EXPECT_NE(output->find("[Projector] database ready ("), std::string::npos) << "round " << round << "\n"
                                                                                  << *output;
    }
    EXPECT_NE(newerOutput.find("[Projector] database ready (2027.1, 0 change(s))\n"), std::string::npos)
        << "round " << round << "\n" << newerOutput;
    // The older runner says what it left installed: its own release when it came first, else the newer
    // one (after a line saying its download was dropped, when it had downloaded it).
    const bool olderFirst = olderOutput.find("[Projector] database ready (2026.1, 0 change(s))\n") != std::string::npos;
    const bool olderSawNewer = olderOutput.find("[Projector] database ready (2027.1, 0 change(s))\n") != std::string::npos;
    EXPECT_TRUE(olderFirst || olderSawNewer) << "round " << round << "\n" << olderOutput;
    if (olderOutput.find("dropped") != std::string::npos) {
      EXPECT_NE(olderOutput.find("[Projector] db sync: the download of 2026.1 was dropped: 2027.1 was installed "
                                 "meanwhile\n[Projector] database ready (2027.1, 0 change(s))\n"),
                std::string::npos)
          << olderOutput;
    }
    const std::string manifest = ReadFile(root_.InstalledManifest());
    EXPECT_EQ(manifest, newer.manifest) << "round " << round;
    EXPECT_EQ(InstalledHash(), Sha256Hex(newer.catalogue)) << "round " << round;
    for (const auto& entry : fs::directory_iterator(root_.InstalledCatalogue().parent_path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "projectors.db.enc" || name == "projectors.manifest" || name == "projectors.lock")
          << "round " << round << ": " << name;
    }
    if (HasFailure()) break;
  }
}

TEST_F(RunnerUpdate, WhatTheInstallWouldRefuseIsSaidBeforeTheCatalogueIsRequested) {
  if (::geteuid() == 0 && ::access(kDropRootTool, X_OK) != 0)
    GTEST_SKIP() << "needs " << kDropRootTool << " to run the runner as a host without root";
  const fs::path folder = root_.InstalledCatalogue().parent_path();
  const fs::path lockFile = folder / "projectors.lock";
  const std::string cannotLock = "the catalogue folder " + folder.string() + " cannot be locked: ";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string reason;
  } cases[] = {
      {"a lock file this host cannot write",
       [&] {
         InstallRelease(root_, ReleaseA());
         WriteFile(lockFile, "");
         fs::permissions(lockFile, fs::perms(0444));
       },
       cannotLock + "projectors.lock belongs to " + RunnersUserName() + " and cannot be written by this user"},
      {"a folder this host cannot write, with a lock file it can",
       [&] {
         InstallRelease(root_, ReleaseA());
         WriteFile(lockFile, "");
         fs::permissions(folder, fs::perms(0555));
       },
       "the catalogue folder " + folder.string() + " cannot be written: Permission denied"},
      {"a folder this host cannot write, without a lock file",
       [&] {
         InstallRelease(root_, ReleaseA());
         fs::permissions(folder, fs::perms(0555));
       },
       cannotLock + "Permission denied"},
      {"a file where the catalogue's folder should be", [&] { WriteFile(folder, "somebody's file"); },
       "unable to create target directory: Not a directory"},
  };
  const std::string catalogueRequest = std::string(kChannelPath) + "/full/projectors.db.enc";
  for (const auto& c : cases) {
    if (fs::is_directory(folder)) fs::permissions(folder, fs::perms(0755));
    fs::remove_all(folder);
    c.make();
    UpdateServer server(&certificates_);
    server.ServeRelease(ReleaseB());
    ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
    const std::string said = "Cannot install the database: " + c.reason;

    std::string output;
    ASSERT_EQ(RunWithoutRoot("", output), 0) << c.name << ":\n" << output;
    EXPECT_NE(output.find("[Projector] db sync failed: " + said + "\n"), std::string::npos) << c.name << ":\n"
                                                                                           << output;
    output.clear();
    ASSERT_EQ(RunWithoutRoot("--command \"Force Database Update\"", output), 0) << c.name << ":\n" << output;
    EXPECT_NE(output.find("[message box] Failed to download the projector database:\n" + said + "\n"),
              std::string::npos)
        << c.name << ":\n"
        << output;

    const std::vector<std::string> requested = server.RequestedPaths();
    EXPECT_EQ(std::count(requested.begin(), requested.end(), catalogueRequest), 0) << c.name;
    if (fs::is_directory(folder)) fs::permissions(folder, fs::perms(0755));
    if (fs::is_regular_file(root_.InstalledCatalogue()))
      EXPECT_EQ(Sha256Hex(ReadFile(root_.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue)) << c.name;
  }
}

TEST_F(RunnerUpdate, AStartAsRootLeavesALockFileUnderWhichThePluginFoldersOwnerInstalls) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a start as root, then one as the plugin folder's owner";
  if (::access(kDropRootTool, X_OK) != 0) GTEST_SKIP() << "needs " << kDropRootTool << " to start as another user";
  constexpr uid_t kOwner = 65534;
  InstallRelease(root_, ReleaseA());
  // The plugin's data belong to its owner, who may use the temporary folder and read the key.
  const fs::path data = root_.PluginRoot() / "modules";
  ASSERT_EQ(::lchown(data.c_str(), kOwner, kOwner), 0);
  for (const auto& entry : fs::recursive_directory_iterator(data))
    ASSERT_EQ(::lchown(entry.path().c_str(), kOwner, kOwner), 0) << entry.path();
  ASSERT_EQ(::chown(root_.Tmp().c_str(), kOwner, kOwner), 0);
  const fs::path key = root_.Path() / "catalogue.key";
  WriteFile(key, ReadFile(std::getenv(vellum_core::kCatalogueKeyFileVariable)));
  const ScopedEnv keySetting(vellum_core::kCatalogueKeyFileVariable, key.string());

  std::string output;
  {
    // A plain start as root (as sudo starts it), without an update server.
    const ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", std::nullopt);
    ASSERT_EQ(RunGuarded("", output), 0) << output;
  }
  const fs::path lockFile = root_.InstalledCatalogue().parent_path() / "projectors.lock";
  struct stat st {};
  ASSERT_EQ(::lstat(lockFile.c_str(), &st), 0) << output;
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  UpdateServer server(&certificates_);
  server.ServeRelease(ReleaseB());
  const ScopedEnv serverSetting("KESTROVE_UPDATE_SERVER", server.Origin());
  output.clear();
  const std::string asOwner = std::string(kDropRootTool) + " --reuid=" + std::to_string(kOwner) +
                              " --regid=" + std::to_string(kOwner) + " --clear-groups ";
  const std::string command = integration_test::GuardedCommandPrefix() + asOwner + KESTROVE_RUNNER +
                              " --plugin-root " + root_.PluginRoot().string() + " 2>&1";
  ASSERT_EQ(integration_test::RunShellCommand(command, output), 0) << output;
  EXPECT_NE(output.find("[Projector] database ready (2025.2, 0 change(s))\n"), std::string::npos) << output;
  EXPECT_EQ(InstalledHash(), Sha256Hex(ReleaseB().catalogue));
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseB().manifest);
}
