// The start-up sync, its messages and the Force Database Update command through the module's code
// on the host stand-in, against a local server: log lines, first and later runs, the server setting,
// the channel variable, the download-running flag, the stop at module end, failures inside a run, the
// first run's reading of the installed pair and a folder in the catalogue's place.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalog/database_sync.h"
#include "catalog/force_database_download_command.h"
#include "catalog/startup_update.h"
#include "update/catalogue_install.h"
#include "core/plugin_main.h"
#include "host_control.h"
#include "update_test_support.h"

using namespace cinema;
using namespace update_test;
using cinema_test::Host;
using cinema_test::Modals;

namespace {

// Distinctive enough that finding it in a console line or a request path cannot be a coincidence.
const std::string kToken = "tok-SECRET-123";
// The box shown after a failed first run is this text, then the error of the run, then
// kDownloadFailedEnd. Tests put the three together, so an empty or altered error shows up as a
// different message.
const std::string kDownloadFailedStart = "Kestrove could not download the projector database.\n\n";
const std::string kDownloadFailedEnd = "\n\nCheck your connection, then use Extensions > Force Database Update.";
const std::string kNewerPluginMessage =
    "A newer projector database is available, but it requires a newer version of the Kestrove plugin.\n\n"
    "Your current database keeps working. Update the plugin to receive the latest projector data.";

// Returns the texts of the recorded boxes in order, so one comparison with a list checks their
// number, order and wording together.
std::vector<std::string> ModalTexts() {
  std::vector<std::string> texts;
  for (const auto& record : Modals::Records()) texts.push_back(record.text);
  return texts;
}

// Each test runs the started module against its own plugin root and its own local server. Tests
// change what is installed under root_ and what server_ offers, run the sync directly or through
// the start-up thread, then read back the console lines, the boxes and the installed pair.
class DatabaseSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    Modals::Clear();
    cinema_test::Config::Clear();
    // Start-up state that lasts for the whole process, such as a message already shown once, would
    // otherwise carry over from one test to the next.
    ResetStartupUpdateForTesting();
    // The path has to be set before PluginStart, because the module's start already looks at the
    // installed catalogue to put a backup back.
    Host::SetPluginPath(root_.PluginRoot().string());
    ASSERT_TRUE(PluginStart());
    // Removes the lines of the start itself, so that tests can compare the complete console output
    // of a sync.
    Host::ClearLog();
  }
  void TearDown() override {
    // Comes first because it stops and joins a start-up worker that may still be using root_ and
    // server_. Both are destroyed after TearDown.
    PluginEnd();
    // The hook is shared by the whole process and may refer to locals of the test that set it. It
    // is cleared here too, for tests that leave it set or return early at a failed ASSERT.
    vellum_core::SetInstallStepHookForTesting(nullptr);
    Host::Reset();
    Modals::Clear();
    cinema_test::Config::Clear();
  }

  // The start-up thread's body on a thread of its own, then the main thread's jobs.
  void RunStartupThread() {
    // Joining at once makes the run deterministic: the worker has posted all its jobs before
    // DrainJobs executes them on the test's thread, which is where message boxes must be shown.
    std::thread worker(StartupUpdateThread);
    worker.join();
    Host::DrainJobs();
  }
  // The run dropped its download of release A for release B, which another instance installed, and
  // said so last; release B is installed whole.
  void ExpectReleaseADroppedForReleaseB() {
    const auto lines = Host::ConsoleLines();
    // Guards the iterator arithmetic below, since end() - 2 is invalid on a shorter list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{
                  "[Projector] db sync: the download of 2025.1 was dropped: 2025.2 was installed meanwhile",
                  "[Projector] database ready (2025.2, 0 change(s))"}));
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseB().manifest);
  }
  // The line that opens the log of a sync, also of one that fails before it contacts the server.
  std::string RootLine() const { return "[Projector] db sync -- plugin root: " + root_.PluginRoot().string(); }

  TestRoot root_;
  // Members are constructed from top to bottom, so the server is listening before serverSetting_
  // asks for its origin. They are destroyed in reverse, so the settings are put back before the
  // server goes away.
  UpdateServer server_;
  ScopedEnv serverSetting_{"KESTROVE_UPDATE_SERVER", server_.Origin()};
  ScopedEnv tokenSetting_{"KESTROVE_UPDATE_TOKEN", kToken};
  // No value means the variable is unset, so a CA file configured on the machine running the tests
  // cannot influence them.
  ScopedEnv caSetting_{"KESTROVE_UPDATE_CA_FILE", std::nullopt};
};

}  // namespace

TEST_F(DatabaseSyncTest, FirstRunDownloadsWithoutComparingVersionsAndLogsEachStep) {
  // A manifest without its catalogue: still a first run, and the older release is installed.
  WriteFile(root_.InstalledManifest(), ReleaseB().manifest);
  // The manifest on disk says 2025.2 and the server offers 2025.1. A comparison of versions would
  // refuse that, so a successful install shows that none was made.
  server_.ServeRelease(ReleaseA());
  const DatabaseSyncResult result = SyncProjectorDatabase();
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.firstRun);
  EXPECT_EQ(result.version, "2025.1");
  EXPECT_EQ(result.changeCount, 0);
  const std::string base = server_.ChannelUrl();
  // The whole list is compared, so an extra, missing or reordered line fails.
  EXPECT_EQ(Host::ConsoleLines(), (std::vector<std::string>{
                                      RootLine(),
                                      "[Projector] db sync -- env: prod (" + base + ")",
                                      "[Projector] first run: no database yet, downloading from " + base,
                                      "[Projector] database ready (2025.1, 0 change(s))",
                                  }));
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue);
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
  // The token went to the server as a header only, and never to the console.
  for (const RecordedRequest& request : server_.Requests()) {
    EXPECT_EQ(request.Header("authorization"), "Bearer " + kToken);
    EXPECT_EQ(request.path.find(kToken), std::string::npos);
  }
  for (const std::string& line : Host::ConsoleLines()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST_F(DatabaseSyncTest, LaterRunAlreadyUpToDateOnlyLogs) {
  InstallRelease(root_, ReleaseA());
  server_.ServeRelease(ReleaseA());
  RunStartupThread();
  const auto lines = Host::ConsoleLines();
  // Three lines: the plugin root, the channel in use and the final state. No download line comes
  // between them.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "[Projector] database ready (2025.1, 0 change(s))");
  // The manifest is the one file requested: a run that finds itself up to date stops before the
  // catalogue.
  EXPECT_EQ(server_.RequestedPaths(), std::vector<std::string>{std::string(kChannelPath) + "/manifest/projectors.manifest"});
  EXPECT_TRUE(Modals::Records().empty());
}

TEST_F(DatabaseSyncTest, StartupThreadShowsTheDownloadFailedMessageOnlyAfterAFailedFirstRun) {
  // First run against a server without the files.
  RunStartupThread();
  // Nothing follows the last colon because the 404 answer adds no detail of its own.
  const std::string error = "Failed to download remote manifest for full-DB verify (HTTP 404): ";
  EXPECT_EQ(ModalTexts(), std::vector<std::string>{kDownloadFailedStart + error + kDownloadFailedEnd});
  ASSERT_EQ(Modals::Records().size(), 1u);
  // The box was asked for by the worker but has to be opened from a job on the main thread.
  EXPECT_TRUE(Modals::Records()[0].mainThread);
  EXPECT_EQ(Host::ConsoleLines().back(), "[Projector] db sync failed: " + error);

  // A later run whose catalogue has no manifest (an update the install repairs) fails in the log only.
  Modals::Clear();
  Host::ClearLog();
  // The presence of the catalogue alone decides that this is a later run. The user still has data
  // to work with, so the failure opens no box.
  WriteFile(root_.InstalledCatalogue(), ReleaseA().catalogue);
  RunStartupThread();
  EXPECT_TRUE(Modals::Records().empty());
  EXPECT_EQ(Host::ConsoleLines().back(), "[Projector] db sync failed: Failed to fetch remote manifest (HTTP 404): ");
  EXPECT_EQ(Host::CountOf("threadViolation"), 0);
}

TEST_F(DatabaseSyncTest, NewerServerSchemaShowsTheNewerPluginMessageOncePerProcess) {
  Release newer = ReleaseB();
  // Schema 2.0 lies above the 1.10 this client supports, so the release must be refused whatever
  // its version.
  newer.manifest = WithManifestValue(newer.manifest, "schema", "2.0");
  server_.ServeRelease(newer);

  // First run: nothing installed, the newer-plugin message rather than the download-failed one.
  RunStartupThread();
  EXPECT_FALSE(fs::exists(root_.InstalledCatalogue()));
  EXPECT_EQ(ModalTexts(), std::vector<std::string>{kNewerPluginMessage});

  // Later runs: the skip is logged, the catalogue kept, and the message not shown again.
  InstallRelease(root_, ReleaseA());
  Host::ClearLog();
  const DatabaseSyncResult result = SyncProjectorDatabase();
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.newerClientRequired);
  // The version reported is the one installed, not the 2025.2 on offer.
  EXPECT_EQ(result.version, "2025.1");
  EXPECT_EQ(result.error, "The server database uses a newer format than this version of the plugin supports.");
  EXPECT_EQ(Host::ConsoleLines().back(), "[Projector] db sync skipped: server schema requires a newer plugin");
  RunStartupThread();
  // The records have not been cleared since the first run, so a list of one proves that neither
  // the direct sync nor this start opened another box.
  EXPECT_EQ(ModalTexts(), std::vector<std::string>{kNewerPluginMessage});
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue);
}

TEST_F(DatabaseSyncTest, WithoutAUsableServerSettingTheSyncFailsAndInstallsNothing) {
  struct Case {
    std::optional<std::string> setting;
    std::string error;
  };
  // One case has no setting at all and one uses plain http to an address outside loopback. Both
  // have to be refused before any request is sent.
  const Case cases[] = {
      {std::nullopt, "No update server is configured (KESTROVE_UPDATE_SERVER is not set)."},
      {"http://192.0.2.10", "The update server setting KESTROVE_UPDATE_SERVER is not usable: the update server must "
                            "use https (plain http is accepted for loopback addresses only)."},
  };
  for (const Case& c : cases) {
    // Overrides the fixture's setting for one pass of the loop and puts it back at the end of the
    // pass.
    ScopedEnv setting("KESTROVE_UPDATE_SERVER", c.setting);
    Host::ClearLog();
    Modals::Clear();
    const DatabaseSyncResult result = SyncProjectorDatabase();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.firstRun);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(Host::ConsoleLines(), (std::vector<std::string>{RootLine(), "[Projector] db sync failed: " + c.error}));
    RunStartupThread();
    EXPECT_EQ(ModalTexts(), std::vector<std::string>{kDownloadFailedStart + c.error + kDownloadFailedEnd});
    std::string version, error;
    // Starts at a value other than the expected 0, which proves that the call writes it on failure
    // too.
    Int32 reason = 5;
    EXPECT_FALSE(ForceDatabaseDownload(version, error, reason));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(reason, 0);
  }
  // The fixture's server was listening the whole time, so an empty list means that no case fell
  // back to it.
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_FALSE(fs::exists(root_.InstalledCatalogue()));
}

TEST_F(DatabaseSyncTest, BetaVariableRoutesTheSyncToTheTestChannel) {
  const auto variable = cinema_test::Config::Find(kBetaDatabaseVariable);
  ASSERT_TRUE(variable.has_value());
  EXPECT_EQ(variable->category, 1);
  EXPECT_FALSE(variable->defaultValue);
  EXPECT_EQ(variable->help, "Route the projector database update check to the beta/test CDN instead of production.");

  cinema_test::Config::SetBool(kBetaDatabaseVariable, true);
  // The release is offered under the test channel only, so a sync that used the production path
  // would get a 404 and fail.
  server_.ServeRelease(ReleaseB(), "/api/downloads/db/test");
  const DatabaseSyncResult result = SyncProjectorDatabase();
  EXPECT_TRUE(result.ok) << result.error;
  // Index 1 is the line after the plugin root, where the sync names its channel.
  EXPECT_EQ(Host::ConsoleLines()[1], "[Projector] db sync -- env: beta (" + server_.Origin() + "/api/downloads/db/test)");
  // rfind with start position 0 can match at the beginning only, so a result of 0 means that the
  // path starts with the channel's prefix.
  for (const std::string& path : server_.RequestedPaths()) EXPECT_EQ(path.rfind("/api/downloads/db/test/", 0), 0u);
}

TEST_F(DatabaseSyncTest, TheCommandIsRegisteredWithItsNameIconAndHelpText) {
  int found = 0;
  for (const auto& r : Host::Registrations()) {
    if (r.kind != "command" || r.id != 1069365) continue;
    // The loop goes on after a match, so a command registered twice fails the count below.
    ++found;
    EXPECT_EQ(r.name, "Force Database Update");
    EXPECT_EQ(r.info, 0);
    EXPECT_TRUE(r.hasIcon);
    EXPECT_EQ(r.description, "Force download the latest projector database from the server, bypassing the version check.");
  }
  EXPECT_EQ(found, 1);
}

TEST_F(DatabaseSyncTest, CommandShowsExactlyOneMessagePerRun) {
  InstallRelease(root_, ReleaseA());
  Release newer = ReleaseB();
  newer.manifest = WithManifestValue(newer.manifest, "schema", "2.0");
  struct Case {
    // Null stands for a server that offers no files and answers 404.
    const Release* offered;
    std::string message;
  };
  // The order matters, because each case starts from what the one before left installed. The two
  // refused downloads leave release A in place, the third installs A over itself, and the last
  // moves on to B.
  const Case cases[] = {
      {&newer,
       "The server database uses a newer format than this version of the plugin supports.\n\nThe server database "
       "uses schema 2.0 but this client supports schema 1.10. Update the plugin to receive database updates.\n\nYour "
       "current database keeps working. Update the Kestrove plugin to receive database updates."},
      {nullptr,
       "Failed to download the projector database:\nFailed to download remote manifest for full-DB verify (HTTP 404): "},
      {&ReleaseA(), "Projector database updated to version 2025.1."},  // no version check: the same one again
      {&ReleaseB(), "Projector database updated to version 2025.2."},
  };
  ForceDatabaseDownloadCommand command;
  for (const Case& c : cases) {
    // A new server for each case, so that the release of the previous case is no longer on offer.
    UpdateServer server;
    ScopedEnv setting("KESTROVE_UPDATE_SERVER", server.Origin());
    if (c.offered) server.ServeRelease(*c.offered);
    Modals::Clear();
    // Execute returns true for a failed download as well; the user learns the outcome from the
    // box.
    EXPECT_TRUE(command.Execute(nullptr, nullptr));
    EXPECT_EQ(ModalTexts(), std::vector<std::string>{c.message});
  }
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
}

TEST_F(DatabaseSyncTest, ADownloadOvertakenByAnotherInstancesNewerInstallSaysWhatIsInstalled) {
  // While this instance downloads 2025.2, another one installs 2025.3 (release A's catalogue).
  Release overtaking = ReleaseA();
  // Release A's catalogue under the number 2025.3. It is newer than the download yet has different
  // contents from release B, so the files on disk show which of the two installs won.
  overtaking.manifest = WithManifestValue(overtaking.manifest, "version", "2025.3");
  server_.ServeRelease(ReleaseB());
  const std::string dropped = "[Projector] db sync: the download of 2025.2 was dropped: 2025.3 was installed meanwhile";
  // The start-up sync and the command both have to notice the other install, but they report it in
  // different places.
  for (const bool command : {false, true}) {
    // Puts 2025.1 back, so the second pass does not begin with the 2025.3 left by the first.
    InstallRelease(root_, ReleaseA());
    vellum_core::SetInstallStepHookForTesting([&](vellum_core::InstallStep step) {
      // At this step the download has arrived but is not installed yet, which is the moment
      // another instance can get in between. Returning false lets the run carry on.
      if (step == vellum_core::InstallStep::HashDownload) InstallRelease(root_, overtaking);
      return false;
    });
    Host::ClearLog();
    Modals::Clear();
    if (command) {
      ForceDatabaseDownloadCommand().Execute(nullptr, nullptr);
      // The box names what is installed now, 2025.3, and not the 2025.2 that this command
      // downloaded.
      EXPECT_EQ(ModalTexts(), std::vector<std::string>{"Projector database updated to version 2025.3."});
      // Run from the command, the download logs neither the root line nor the ready line, so the
      // dropped download is its whole output.
      EXPECT_EQ(Host::ConsoleLines(), std::vector<std::string>{dropped});
    } else {
      RunStartupThread();
      const auto lines = Host::ConsoleLines();
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
                (std::vector<std::string>{dropped, "[Projector] database ready (2025.3, 0 change(s))"}));
      EXPECT_TRUE(Modals::Records().empty());
    }
    vellum_core::SetInstallStepHookForTesting(nullptr);
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), overtaking.catalogue) << command;
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), overtaking.manifest) << command;
  }
}

TEST_F(DatabaseSyncTest, AFirstRunsDownloadNeverGoesOverACatalogueInstalledMeanwhile) {
  // Release B's manifest without its catalogue: a first run, which downloads the older release A
  // while another instance installs release B whole.
  WriteFile(root_.InstalledManifest(), ReleaseB().manifest);
  server_.ServeRelease(ReleaseA());
  // The catalogue appears after the run was classed as a first run. Skipping the version check on
  // that ground would put 2025.1 over 2025.2, so the install has to look at the disk again.
  vellum_core::SetInstallStepHookForTesting([&](vellum_core::InstallStep step) {
    if (step == vellum_core::InstallStep::HashDownload) InstallRelease(root_, ReleaseB());
    return false;
  });
  RunStartupThread();
  ExpectReleaseADroppedForReleaseB();
}

// Another instance installs release B after this sync read the pair (no catalogue yet) and before
// its client starts: the first run's install compares with the sync's reading, so it sees B.
TEST_F(DatabaseSyncTest, AFirstRunsInstallComparesWithThePairTheSyncReadNotOneReadWhenItsClientStarted) {
  server_.ServeRelease(ReleaseA());
  vellum_core::SetInstallStepHookForTesting([&](vellum_core::InstallStep step) {
    // An earlier step than in the tests above: the pair has been read and found absent, but
    // nothing has been requested yet.
    if (step == vellum_core::InstallStep::SyncRead) InstallRelease(root_, ReleaseB());
    return false;
  });
  const DatabaseSyncResult result = SyncProjectorDatabase();
  vellum_core::SetInstallStepHookForTesting(nullptr);
  // Dropping its own download is no failure for the sync: a whole and newer release is installed,
  // and its version is the one returned.
  EXPECT_TRUE(result.ok) << result.error;
  // Remains true although a catalogue now exists, because it reflects what the sync read at its
  // beginning.
  EXPECT_TRUE(result.firstRun);
  EXPECT_EQ(result.version, "2025.2");
  ExpectReleaseADroppedForReleaseB();
}

// A folder in the catalogue's place, which every install refuses: each start says so once, naming
// it, before any download, and downloads nothing while it stands there.
TEST_F(DatabaseSyncTest, AFolderInTheCataloguesPlaceIsNamedOnceAtEachStartAndNothingIsDownloaded) {
  server_.ServeRelease(ReleaseB());
  const fs::path target = root_.InstalledCatalogue();
  // Writing a file below the catalogue's path turns that path into a folder. Its contents must
  // survive, which is checked after both starts.
  WriteFile(target / "somebody's file", "kept");
  const std::string error = "Cannot install the database: " + target.string() + " is a folder, not a file";
  // Two rounds show that the message returns at every start, unlike the newer-plugin message,
  // which appears once per process.
  for (int start = 0; start < 2; ++start) {
    Host::ClearLog();
    Modals::Clear();
    RunStartupThread();
    // There is no channel line between these two, as the folder is noticed before the sync gets as
    // far as the server.
    EXPECT_EQ(Host::ConsoleLines(), (std::vector<std::string>{RootLine(), "[Projector] db sync failed: " + error}));
    EXPECT_EQ(ModalTexts(), std::vector<std::string>{kDownloadFailedStart + error + kDownloadFailedEnd});
  }
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(ReadFile(target / "somebody's file"), "kept");
  // Once the folder is gone, the next start installs the release.
  fs::remove_all(target);
  EXPECT_TRUE(SyncProjectorDatabase().ok);
  EXPECT_EQ(ReadFile(target), ReleaseB().catalogue);
}

TEST_F(DatabaseSyncTest, AStartPutsBackTheBackupAKilledInstallLeftAndChecksInsteadOfAFirstRun) {
  // What an earlier version's install killed between its two renames left: release B moved aside.
  InstallRelease(root_, ReleaseB());
  // The manifest stays and the catalogue is gone, which looks like a first run until the backup is
  // put back.
  fs::rename(root_.InstalledCatalogue(), root_.InstalledCatalogue().string() + ".bak");
  server_.ServeRelease(ReleaseA());  // older: a first run would install it
  RunStartupThread();
  EXPECT_EQ(Host::ConsoleLines().back(), "[Projector] database ready (2025.2, 0 change(s))");
  // The final line alone would not show whether the run took the first-run path on its way, so
  // every line is searched.
  for (const std::string& line : Host::ConsoleLines()) EXPECT_EQ(line.find("first run"), std::string::npos) << line;
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
  EXPECT_FALSE(fs::exists(root_.InstalledCatalogue().string() + ".bak"));
  EXPECT_TRUE(Modals::Records().empty());
}

TEST_F(DatabaseSyncTest, TheModulesStartPutsBackTheBackupBeforeAnythingReadsTheCatalogue) {
  // SetUp has already started the module, without a backup in place. It is ended and the host
  // reset so that a second start meets the prepared folder.
  PluginEnd();
  Host::Reset();
  InstallRelease(root_, ReleaseB());
  fs::rename(root_.InstalledCatalogue(), root_.InstalledCatalogue().string() + ".bak");
  // Host::Reset came after the path was set in SetUp, so the path is given again before the start.
  Host::SetPluginPath(root_.PluginRoot().string());
  ASSERT_TRUE(PluginStart());
  // No sync ran yet: the module's start did it.
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
  EXPECT_FALSE(fs::exists(root_.InstalledCatalogue().string() + ".bak"));
}

TEST_F(DatabaseSyncTest, EveryStartRemovesWhatKilledInstallsLeftAlsoWhenNothingIsDownloaded) {
  InstallRelease(root_, ReleaseA());
  server_.ServeRelease(ReleaseA());
  const std::string catalogue = root_.InstalledCatalogue().string();
  const std::string manifest = root_.InstalledManifest().string();
  // Two half-written files with random endings, and a backup. Here the catalogue itself is
  // present, so the backup is deleted; it would be put back only if the catalogue were missing.
  const std::vector<std::string> leftovers = {catalogue + ".new-Ab12Cd", manifest + ".new-Ef34Gh", catalogue + ".bak"};
  for (const std::string& name : leftovers) WriteFile(name, "stale");
  RunStartupThread();
  EXPECT_EQ(Host::ConsoleLines().back(), "[Projector] database ready (2025.1, 0 change(s))");
  for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(name)) << name;
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue);
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
}

TEST_F(DatabaseSyncTest, CommandDuringTheStartupDownloadIsRefusedAndModuleEndStopsTheWorker) {
  server_.Serve(std::string(kChannelPath) + "/manifest/projectors.manifest", Route(200, ReleaseB().manifest));
  const std::string cataloguePath = std::string(kChannelPath) + "/full/projectors.db.enc";
  // The body stops halfway, which holds the worker inside its download for as long as the test
  // needs.
  server_.Serve(cataloguePath, Route(200, ReleaseB().catalogue, BodyMode::StallHalfway));
  PluginMessage(C4DPL_PROGRAM_STARTED, nullptr);
  // Once the catalogue has been requested the worker is surely in the middle of its run, so the
  // second run below cannot overtake it. The ten seconds are an upper limit, not a delay.
  ASSERT_TRUE(server_.WaitForRequest(cataloguePath, std::chrono::seconds(10)));

  // A second run while the worker downloads.
  const DatabaseSyncResult second = SyncProjectorDatabase();
  // Returns at once with an error and does not wait for the worker; waiting would hang here on the
  // stalled transfer.
  EXPECT_TRUE(second.alreadyRunning);
  EXPECT_EQ(second.error, "A database download is already running.");
  ForceDatabaseDownloadCommand command;
  EXPECT_TRUE(command.Execute(nullptr, nullptr));
  EXPECT_EQ(ModalTexts(),
            std::vector<std::string>{"Failed to download the projector database:\nA database download is already running."});

  // The module ends: the stalled transfer is interrupted (its read time-out is 60 s) and joined.
  const auto start = std::chrono::steady_clock::now();
  PluginEnd();
  // Far below the read time-out, so the end of the module must have cancelled the transfer and not
  // merely outlasted it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Host::DrainJobs(), 0);  // nothing posted for a module that is going away
  // The one box is the refused command's. The cancelled first run opens none, although a failed
  // first run normally does.
  EXPECT_EQ(Modals::Records().size(), 1u);
  EXPECT_EQ(Host::ConsoleLines().back(), "[Projector] db sync failed: Failed to download full DB: Transfer cancelled.");
  EXPECT_FALSE(fs::exists(root_.InstalledCatalogue()));

  // The flag was released: the next download runs.
  server_.Serve(cataloguePath, Route(200, ReleaseB().catalogue));
  std::string version, error;
  Int32 reason = 0;
  // Runs after PluginEnd, so the download itself does not need a started module. TearDown then
  // calls PluginEnd a second time, which must do no harm.
  EXPECT_TRUE(ForceDatabaseDownload(version, error, reason)) << error;
  EXPECT_EQ(version, "2025.2");
}

TEST_F(DatabaseSyncTest, AnExceptionInsideARunIsAFailedRunThatReleasesTheFlag) {
  server_.ServeRelease(ReleaseA());
  vellum_core::SetInstallStepHookForTesting([](vellum_core::InstallStep step) -> bool {
    // Thrown on the worker thread, where an exception that escaped the thread's function would end
    // the process. The run has to catch it and turn it into an ordinary error.
    if (step == vellum_core::InstallStep::HashDownload) throw std::runtime_error("injected failure");
    return false;
  });
  RunStartupThread();
  EXPECT_EQ(Host::ConsoleLines().back(), "[Projector] db sync failed: Unexpected failure: injected failure");
  EXPECT_EQ(ModalTexts(), std::vector<std::string>{kDownloadFailedStart + "Unexpected failure: injected failure" +
                                                   kDownloadFailedEnd});
  // The exception comes after the download, so its temporary file existed by then. No file with
  // that prefix may be left in the temporary folder.
  for (const auto& entry : fs::directory_iterator(root_.Tmp()))
    EXPECT_NE(entry.path().filename().string().rfind("vellum-core-", 0), 0u) << entry.path();

  vellum_core::SetInstallStepHookForTesting(nullptr);
  // Succeeds only if the failed run gave the running flag back; otherwise this one would be
  // refused as already running.
  EXPECT_TRUE(SyncProjectorDatabase().ok);
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue);
}

TEST_F(DatabaseSyncTest, HttpsServerTrustedThroughTheCaSetting) {
  TestCertificates certificates(root_.Path());
  UpdateServer secure(&certificates);
  secure.ServeRelease(ReleaseB());
  ScopedEnv setting("KESTROVE_UPDATE_SERVER", secure.Origin() + "/");  // a trailing slash is dropped
  {
    // The certificate comes from the test's own authority, which is unknown until the CA setting
    // names it. The status -1 marks a connection that failed before any HTTP answer.
    const DatabaseSyncResult untrusted = SyncProjectorDatabase();
    EXPECT_FALSE(untrusted.ok);
    EXPECT_EQ(untrusted.error.rfind("Failed to download remote manifest for full-DB verify (HTTP -1): Network error: ", 0),
              0u)
        << untrusted.error;
  }
  // Set within the same process and used by the very next sync, so the setting is read for each
  // run and not once at start.
  ScopedEnv ca("KESTROVE_UPDATE_CA_FILE", certificates.CaFile().string());
  const DatabaseSyncResult result = SyncProjectorDatabase();
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.version, "2025.2");
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
  // The token is sent over https in the same header as over plain http to loopback.
  EXPECT_EQ(secure.Requests().back().Header("authorization"), "Bearer " + kToken);
}
