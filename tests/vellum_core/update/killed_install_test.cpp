// An install killed (SIGKILL) at each step it takes in the catalogue's folder, in a child process
// started for it (install_child.h) and paused at that step: the folder then holds a whole old or new
// catalogue that the next start reads, and the next release installs over it with nothing left beside
// the pair; another user's staging files stay. Also: the installed pair is read under the folder's
// lock, never in the middle of such an install.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/catalogue_folder_lock.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/projector_database.h"
#include "update/catalogue_install.h"
#include "update/database_update_checker.h"
#include "child_test_process.h"
#include "install_child.h"
#include "permission_checks.h"
#include "update_test_support.h"

using namespace vellum_core;
using namespace update_test;

namespace {

// Starts a child that installs the download in `root`'s "download" folder (after the folder's repair
// with `repairFirst`) and stops as `step` starts; returns once it is stopped there, or -1.
pid_t SpawnInstallStoppedAt(const TestRoot& root, InstallStep step, bool repairFirst) {
  InstallChildRun run;
  run.download = root.Tmp() / "download";
  run.catalogue = root.InstalledCatalogue();
  run.manifest = root.InstalledManifest();
  run.repairFirst = repairFirst;
  run.stopAt = step;
  run.ready = root.Path() / "ready";
  std::filesystem::remove(run.ready);
  return SpawnStoppedInstallChild(run, root.Path() / "child.log");
}

}  // namespace

TEST(KilledInstall, EveryStepLeavesAWholeCatalogueTheNextStartReadsAndTheNextReleaseInstalls) {
  enum class Before { ReleaseA, EarlierVersionsBackup, Nothing };
  const struct {
    const char* name;
    Before before;
    InstallStep step;
    size_t projectorsRead;  // 3: release A's, 5: release B's, 0: no catalogue yet
  } cases[] = {
      {"staging copy written in part", Before::ReleaseA, InstallStep::WriteStaging, 3},
      {"staging copy written, not verified", Before::ReleaseA, InstallStep::StagedCopyWritten, 3},
      {"about to rename over the catalogue", Before::ReleaseA, InstallStep::PromoteRename, 3},
      {"catalogue renamed, manifest staging in part", Before::ReleaseA, InstallStep::ManifestCopy, 5},
      {"catalogue renamed, manifest about to be renamed", Before::ReleaseA, InstallStep::ManifestRename, 5},
      {"earlier version's backup about to be put back", Before::EarlierVersionsBackup, InstallStep::RestoreBackup, 3},
      {"first install, about to rename", Before::Nothing, InstallStep::PromoteRename, 0},
      {"first install, catalogue renamed", Before::Nothing, InstallStep::ManifestRename, 5},
  };
  TestRoot root;
  const fs::path folder = root.InstalledCatalogue().parent_path();
  const fs::path download = root.Tmp() / "download";
  WriteFile(download / "projectors.db.enc", ReleaseB().catalogue);
  WriteFile(download / "projectors.manifest", ReleaseB().manifest);
  const Release next = WithVersion(ReleaseA(), "2025.3");
  UpdateServer server;
  server.ServeRelease(next);

  for (const auto& c : cases) {
    fs::remove_all(folder);
    if (c.before != Before::Nothing) InstallRelease(root, ReleaseA());
    if (c.before == Before::EarlierVersionsBackup)
      fs::rename(root.InstalledCatalogue(), root.InstalledCatalogue().string() + ".bak");
    const pid_t child = SpawnInstallStoppedAt(root, c.step, true);
    ASSERT_GT(child, 0) << c.name << ": the install never reached its step";
    KillChild(child);
    // Once a catalogue is installed, its path holds a whole one at every instant: the old or the new.
    if (c.before == Before::ReleaseA)
      EXPECT_EQ(ReadFile(root.InstalledCatalogue()), c.projectorsRead == 3 ? ReleaseA().catalogue : ReleaseB().catalogue)
          << c.name;

    // The next start: what was killed is put right, then the catalogue is read.
    RepairCatalogueFolder(root.InstalledCatalogue(), root.InstalledManifest());
    ProjectorDatabase database(root.InstalledCatalogue());
    const bool loaded = database.Load();
    EXPECT_EQ(loaded, c.projectorsRead > 0) << c.name;
    if (loaded) EXPECT_EQ(database.GetProjectors().size(), c.projectorsRead) << c.name;
    EXPECT_EQ(NamesBesideThePair(folder), std::vector<std::string>{}) << c.name;

    // The next release installs as a whole pair.
    DatabaseUpdateChecker client(server.ChannelUrl(), root.InstalledCatalogue(), root.InstalledManifest(), "", {}, {});
    const UpdateResult result = c.before == Before::Nothing && c.projectorsRead == 0 ? client.FullUpdate()
                                                                                      : client.Update();
    EXPECT_TRUE(result.ok) << c.name << ": " << result.message;
    EXPECT_EQ(result.version, "2025.3") << c.name;
    EXPECT_EQ(ReadFile(root.InstalledCatalogue()), next.catalogue) << c.name;
    EXPECT_EQ(ReadFile(root.InstalledManifest()), next.manifest) << c.name;
    EXPECT_EQ(NamesBesideThePair(folder), std::vector<std::string>{}) << c.name;
  }
}

TEST(KilledInstall, TheInstalledPairIsReadUnderTheFoldersLockNotBetweenAnInstallsTwoRenames) {
  TestRoot root;
  InstallRelease(root, ReleaseA());
  const fs::path download = root.Tmp() / "download";
  WriteFile(download / "projectors.db.enc", ReleaseB().catalogue);
  WriteFile(download / "projectors.manifest", ReleaseB().manifest);
  // Another process holds the folder with release B's catalogue in place and A's manifest still there.
  const pid_t child = SpawnInstallStoppedAt(root, InstallStep::ManifestRename, false);
  ASSERT_GT(child, 0);
  std::vector<std::string> lines;
  SetCatalogueLogSink([&lines](const std::string& line) { lines.push_back(line); });
  SetCatalogueLoadLockWaitForTesting(std::chrono::milliseconds(100));
  const ManifestSnapshot snapshot = TakeInstalledSnapshot(root.InstalledCatalogue(), root.InstalledManifest());
  SetCatalogueLoadLockWaitForTesting(std::chrono::milliseconds(-1));
  SetCatalogueLogSink(nullptr);
  KillChild(child);
  // The read waited for the holder, which never resumed, and said so once before reading anyway.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(root.InstalledCatalogue().parent_path().string()), std::string::npos) << lines[0];
  EXPECT_TRUE(snapshot.catalogueExists);
  EXPECT_EQ(snapshot.text, ReleaseA().manifest);
}

TEST(KilledInstall, TheRepairRemovesOnlyThisUsersStagingFiles) {
  TestRoot root;
  InstallRelease(root, ReleaseA());
  const std::string catalogue = root.InstalledCatalogue().string();
  const std::string manifest = root.InstalledManifest().string();
  // Staging copies that killed installs left: this user's, and another user's beside the same pair
  // (a shared plugin folder), which that user's own next start puts right.
  for (const std::string& name : {catalogue + ".new-a1B2c3", catalogue + ".new-d4E5f6", manifest + ".new-g7H8i9"})
    WriteFile(name, "stale");
  if (!permission_test::GiveToAnotherUser(catalogue + ".new-d4E5f6") ||
      !permission_test::GiveToAnotherUser(manifest + ".new-g7H8i9"))
    GTEST_SKIP() << "only root can give a file to another user";
  RepairCatalogueFolder(root.InstalledCatalogue(), root.InstalledManifest());
  std::vector<std::string> left = NamesBesideThePair(root.InstalledCatalogue().parent_path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"projectors.db.enc.new-d4E5f6", "projectors.manifest.new-g7H8i9"}));
  EXPECT_EQ(ReadFile(root.InstalledCatalogue()), ReleaseA().catalogue);
}
