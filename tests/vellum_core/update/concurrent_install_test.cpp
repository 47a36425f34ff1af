// Processes that install into one catalogue folder at once: updates of different releases in many
// rounds, an install killed while it holds the folder lock, a load during another process's swap and
// one beside a holder that never resumes. Each other process is this test program run again for one
// of the disabled child tests below (one update run, or one install that stops at a step), its
// parameters in the environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "catalogue/catalogue_folder_lock.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/database_manifest.h"
#include "catalogue/projector_database.h"
#include "update/catalogue_install.h"
#include "update/database_update_checker.h"
#include "update_test_support.h"

extern char** environ;

using namespace vellum_core;
using namespace update_test;

namespace {

// The child's parameters.
constexpr const char* kUrlVariable = "VELLUM_TEST_CHILD_URL";
constexpr const char* kCatalogueVariable = "VELLUM_TEST_CHILD_CATALOGUE";
constexpr const char* kManifestVariable = "VELLUM_TEST_CHILD_MANIFEST";
constexpr const char* kDownloadVariable = "VELLUM_TEST_CHILD_DOWNLOAD";
constexpr const char* kResultVariable = "VELLUM_TEST_CHILD_RESULT";
constexpr const char* kReadyVariable = "VELLUM_TEST_CHILD_READY";
constexpr const char* kStopVariable = "VELLUM_TEST_CHILD_STOP";  // "forever" or a pause in ms
constexpr const char* kStepVariable = "VELLUM_TEST_CHILD_STEP";  // "backup": stop before the digest instead

std::string Parameter(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Runs this program's disabled test `test` of ConcurrentInstallChild with `overrides` added to the
// environment, its output going to `log`; the process id.
pid_t SpawnChild(const std::string& test, const std::map<std::string, std::string>& overrides, const fs::path& log) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    if (!overrides.count(variable.substr(0, variable.find('=')))) variables.push_back(variable);
  }
  for (const auto& [name, value] : overrides) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=ConcurrentInstallChild.DISABLED_" + test;
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::string brief = "--gtest_brief=1";
  char* argv[] = {self.data(), filter.data(), disabled.data(), brief.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The child's exit status, or -1 when it did not exit normally.
int WaitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for `path` to appear; false after `limit`.
bool WaitForFile(const fs::path& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Work folders of the update client left in `tmp`.
std::vector<std::string> WorkFolders(const fs::path& tmp) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(tmp)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vellum-core-", 0) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace

// One update run, as the start-up check of one host instance runs it; "ok" or "failed", then the
// version and the message, go into the result file.
TEST(ConcurrentInstallChild, DISABLED_RunsOneUpdate) {
  DatabaseUpdateChecker client(Parameter(kUrlVariable), Parameter(kCatalogueVariable), Parameter(kManifestVariable),
                               "", {}, {});
  const UpdateResult result = client.Update();
  WriteFile(Parameter(kResultVariable), (result.ok ? "ok\n" : "failed\n") + result.version + "\n" + result.message);
  EXPECT_TRUE(result.ok) << result.message;
}

// One install of the download in the download folder that stops as its promotion starts (with the
// lock held and its staging copy written and checked), or with "backup" as its staged copy is
// written, before its digest: for ever, or for the given milliseconds before it goes on. The
// installed catalogue is in place either way.
TEST(ConcurrentInstallChild, DISABLED_StopsAnInstallBeforeItsPromotion) {
  const std::string stop = Parameter(kStopVariable);
  const InstallStep stopAt = Parameter(kStepVariable) == "backup" ? InstallStep::StagedCopyWritten : InstallStep::PromoteRename;
  SetInstallStepHookForTesting([&stop, stopAt](InstallStep step) {
    if (step != stopAt) return false;
    WriteFile(Parameter(kReadyVariable), "");
    if (stop == "forever")
      for (;;) ::pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(stop.c_str())));
    return false;
  });
  const fs::path download = Parameter(kDownloadVariable);
  std::string error;
  EXPECT_TRUE(InstallEncryptedDownload(download / "projectors.db.enc", download / "projectors.manifest",
                                       Parameter(kCatalogueVariable), Parameter(kManifestVariable), &error))
      << error;
  SetInstallStepHookForTesting(nullptr);
}

TEST(ConcurrentInstall, ProcessesUpdatingAtOnceLeaveTheNewestReleaseAsAConsistentPair) {
  TestRoot root;
  const Release installed = WithVersion(ReleaseA(), "2025.1");
  // Other catalogues at other versions, the newest last.
  const std::vector<Release> offered = {WithVersion(ReleaseB(), "2025.2"), WithVersion(ReleaseA(), "2025.3"),
                                        WithVersion(ReleaseB(), "2025.4")};
  std::vector<std::unique_ptr<UpdateServer>> servers;
  for (const Release& release : offered) {
    servers.push_back(std::make_unique<UpdateServer>());
    servers.back()->ServeRelease(release);
  }
  const fs::path folder = root.InstalledCatalogue().parent_path();
  constexpr int kRounds = 24;
  for (int round = 0; round < kRounds; ++round) {
    // Even rounds: one temporary folder for all, as one user's instances have; odd: one each.
    const bool sharedTmp = round % 2 == 0;
    InstallRelease(root, installed);
    std::vector<pid_t> children;
    std::vector<fs::path> results;
    for (size_t i = 0; i < servers.size(); ++i) {
      const fs::path tmp = sharedTmp ? root.Tmp() : root.Tmp() / ("own" + std::to_string(i));
      fs::create_directories(tmp);
      results.push_back(root.Path() / ("result" + std::to_string(i)));
      fs::remove(results.back());
      children.push_back(SpawnChild("RunsOneUpdate", {{"TMPDIR", tmp.string()},
                                                      {kUrlVariable, servers[i]->ChannelUrl()},
                                                      {kCatalogueVariable, root.InstalledCatalogue().string()},
                                                      {kManifestVariable, root.InstalledManifest().string()},
                                                      {kResultVariable, results.back().string()}},
                                            results.back().string() + ".log"));
    }
    for (size_t i = 0; i < children.size(); ++i) {
      EXPECT_EQ(WaitForChild(children[i]), 0) << "round " << round << " child " << i << "\n"
                                              << ReadFile(results[i].string() + ".log");
      EXPECT_EQ(ReadFile(results[i]).substr(0, 3), "ok\n") << "round " << round << ": " << ReadFile(results[i]);
    }
    DatabaseManifest manifest;
    ASSERT_TRUE(ReadManifest(root.InstalledManifest(), manifest, nullptr)) << "round " << round;
    EXPECT_EQ(manifest.version, "2025.4") << "round " << round;
    EXPECT_EQ(Sha256File(root.InstalledCatalogue()), manifest.payload_hash) << "round " << round;
    EXPECT_EQ(ReadFile(root.InstalledCatalogue()), offered.back().catalogue) << "round " << round;
    EXPECT_EQ(NamesBesideThePair(folder), std::vector<std::string>{}) << "round " << round;
    EXPECT_EQ(WorkFolders(root.Tmp()), std::vector<std::string>{}) << "round " << round;
    if (HasFailure()) break;
  }
}

// Release A installed in `root`, release B downloaded beside it, and a child process that installs
// the download and stops while it holds the lock: before its promotion, or with `step` "backup"
// before the backup. `stop` is "forever" or a pause in ms. Returns once the child is stopped there.
pid_t SpawnStoppedInstall(TestRoot& root, const std::string& stop, const std::string& step = {}) {
  InstallRelease(root, ReleaseA());
  const fs::path download = root.Tmp() / "download";
  WriteFile(download / "projectors.db.enc", ReleaseB().catalogue);
  WriteFile(download / "projectors.manifest", ReleaseB().manifest);
  const fs::path ready = root.Path() / "ready";
  std::map<std::string, std::string> parameters{{kDownloadVariable, download.string()},
                                                {kCatalogueVariable, root.InstalledCatalogue().string()},
                                                {kManifestVariable, root.InstalledManifest().string()},
                                                {kReadyVariable, ready.string()},
                                                {kStopVariable, stop}};
  if (!step.empty()) parameters[kStepVariable] = step;
  const pid_t child = SpawnChild("StopsAnInstallBeforeItsPromotion", parameters, root.Path() / "child.log");
  EXPECT_TRUE(WaitForFile(ready, std::chrono::seconds(60)));
  return child;
}

TEST(ConcurrentInstall, AnInstallKilledWhileHoldingTheLockDoesNotStopTheNextInstall) {
  TestRoot root;
  const pid_t child = SpawnStoppedInstall(root, "forever");
  ASSERT_FALSE(HasFailure());
  const fs::path download = root.Tmp() / "download";
  ::kill(child, SIGKILL);
  EXPECT_EQ(WaitForChild(child), -1);
  // It died with its staging copy written; the installed catalogue is whole at its path.
  const fs::path folder = root.InstalledCatalogue().parent_path();
  EXPECT_EQ(NamesBesideThePair(folder).size(), 1u);
  EXPECT_EQ(ReadFile(root.InstalledCatalogue()), ReleaseA().catalogue);

  // The next start installs at once (the kernel dropped the lock) and clears what the killed one left.
  std::string error;
  EXPECT_TRUE(InstallEncryptedDownload(download / "projectors.db.enc", download / "projectors.manifest",
                                       root.InstalledCatalogue(), root.InstalledManifest(), &error))
      << error;
  EXPECT_EQ(ReadFile(root.InstalledCatalogue()), ReleaseB().catalogue);
  EXPECT_EQ(ReadFile(root.InstalledManifest()), ReleaseB().manifest);
  EXPECT_EQ(NamesBesideThePair(folder), std::vector<std::string>{});
}

TEST(ConcurrentInstall, ALoadDuringAnotherProcesssSwapWaitsForItAndReadsTheNewCatalogue) {
  // Through the shared handle (which also looks for the file), and as a private snapshot is loaded.
  for (const bool sharedHandle : {true, false}) {
    TestRoot root;
    const pid_t child = SpawnStoppedInstall(root, "300");
    ASSERT_FALSE(HasFailure());
    // The other process is about to rename its staged copy over the old catalogue, still whole.
    EXPECT_EQ(ReadFile(root.InstalledCatalogue()), ReleaseA().catalogue);
    size_t projectors = 0;
    if (sharedHandle) {
      SetPluginRootFolder(root.PluginRoot().string());
      const std::shared_ptr<const ProjectorDatabase> database = GetDatabase();
      if (database) projectors = database->GetProjectors().size();
      SetPluginRootFolder("");
    } else {
      ProjectorDatabase database(root.InstalledCatalogue());
      if (database.Load()) projectors = database.GetProjectors().size();
    }
    EXPECT_EQ(projectors, 5u) << (sharedHandle ? "shared handle" : "private snapshot");  // release B's
    EXPECT_EQ(WaitForChild(child), 0) << ReadFile(root.Path() / "child.log");
  }
}

TEST(ConcurrentInstall, ALoadBesideAHolderStoppedForEverReadsAfterABoundedWaitAndSaysSoOnce) {
  TestRoot root;
  const pid_t child = SpawnStoppedInstall(root, "forever", "backup");
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> lines;
  SetCatalogueLogSink([&lines](const std::string& line) { lines.push_back(line); });
  SetCatalogueLoadLockWaitForTesting(std::chrono::milliseconds(200));
  SetPluginRootFolder(root.PluginRoot().string());
  const std::shared_ptr<const ProjectorDatabase> database = GetDatabase();
  SetPluginRootFolder("");
  SetCatalogueLoadLockWaitForTesting(std::chrono::milliseconds(-1));
  SetCatalogueLogSink(nullptr);
  ::kill(child, SIGKILL);
  WaitForChild(child);
  // The holder never moved the installed catalogue aside: what is read is release A, complete.
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->GetProjectors().size(), 3u);
  EXPECT_EQ(lines, std::vector<std::string>{"[Projector] the catalogue folder " +
                                            root.InstalledCatalogue().parent_path().string() +
                                            " stayed locked by another process for 200 ms; the catalogue is read "
                                            "without waiting longer"});
}
