// Processes that install into one catalogue folder at once: updates of different releases in many
// rounds, an install killed while it holds the folder lock, a load during another process's swap and
// one beside a holder that never resumes. Each other process is this test program run again for a
// child test (child_test_process.h): one update run below, or one install that stops at a step
// (install_child.h).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>

#include "catalogue/catalogue_folder_lock.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/database_manifest.h"
#include "catalogue/projector_database.h"
#include "update/catalogue_install.h"
#include "update/database_update_checker.h"
#include "child_test_process.h"
#include "install_child.h"
#include "update_test_support.h"

using namespace vellum_core;
using namespace update_test;

namespace {

// The update child's parameters.
constexpr const char* kUrlVariable = "VELLUM_TEST_CHILD_URL";
constexpr const char* kCatalogueVariable = "VELLUM_TEST_CHILD_CATALOGUE";
constexpr const char* kManifestVariable = "VELLUM_TEST_CHILD_MANIFEST";
constexpr const char* kResultVariable = "VELLUM_TEST_CHILD_RESULT";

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
  DatabaseUpdateChecker client(ChildParameter(kUrlVariable), ChildParameter(kCatalogueVariable), ChildParameter(kManifestVariable),
                               "", {}, {});
  const UpdateResult result = client.Update();
  WriteFile(ChildParameter(kResultVariable), (result.ok ? "ok\n" : "failed\n") + result.version + "\n" + result.message);
  EXPECT_TRUE(result.ok) << result.message;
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
      children.push_back(SpawnChildTest("ConcurrentInstallChild.DISABLED_RunsOneUpdate", {{"TMPDIR", tmp.string()},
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
  InstallChildRun run;
  run.download = download;
  run.catalogue = root.InstalledCatalogue();
  run.manifest = root.InstalledManifest();
  run.stopAt = step == "backup" ? InstallStep::StagedCopyWritten : InstallStep::PromoteRename;
  run.stopFor = stop;
  run.ready = root.Path() / "ready";
  return SpawnStoppedInstallChild(run, root.Path() / "child.log");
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
