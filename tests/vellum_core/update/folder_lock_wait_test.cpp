// An install beside another process that holds the catalogue folder's lock and was stopped (a load
// or an install of another instance) fails after its wait, or at once at a stop request, and keeps
// what is installed; a run waits for the lock at most the install's wait in all; a client with a
// payload key hands its stop request to the install; a delta's renames wait for the lock as an
// install does; an install where the lock file cannot be opened for writing or made refuses and
// says why (naming the lock file's owner when the folder can be written); the repair keeps the lock
// file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "catalogue/catalogue_folder_lock.h"
#include "delta_test_support.h"
#include "folder_lock_holder.h"
#include "update/catalogue_install.h"
#include "update/database_update_checker.h"
#include "update/delta_apply.h"
#include "update/update_cancellation.h"
#include "update/verified_update.h"
#include "update_test_support.h"
#include "permission_checks.h"

using namespace vellum_core;
using namespace update_test;

namespace {

// The install's wait for one test (restored after).
class ScopedInstallWait {
 public:
  explicit ScopedInstallWait(std::chrono::milliseconds wait) { SetCatalogueInstallLockWaitForTesting(wait); }
  ~ScopedInstallWait() { SetCatalogueInstallLockWaitForTesting(std::chrono::milliseconds(-1)); }
};

// The load's wait for one test (restored after).
class ScopedLoadWait {
 public:
  explicit ScopedLoadWait(std::chrono::milliseconds wait) { SetCatalogueLoadLockWaitForTesting(wait); }
  ~ScopedLoadWait() { SetCatalogueLoadLockWaitForTesting(std::chrono::milliseconds(-1)); }
};

// Downloads release B beside what `root` holds and installs it, from `runStart` when given.
bool InstallDownloadedReleaseB(const TestRoot& root, std::string& error, const ManifestSnapshot* runStart = nullptr) {
  const fs::path download = root.Tmp() / "download";
  WriteFile(download / "projectors.db.enc", ReleaseB().catalogue);
  WriteFile(download / "projectors.manifest", ReleaseB().manifest);
  return InstallEncryptedDownload(download / "projectors.db.enc", download / "projectors.manifest",
                                  root.InstalledCatalogue(), root.InstalledManifest(), &error, runStart);
}

// Waits (at most 20 s) until `ready` answers true; false when it never did.
bool WaitUntilTrue(const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The sum of the waits "stayed locked by another process for N ms" that `text` names; -1 for none.
long NamedLockWaits(const std::string& text) {
  const std::string phrase = "stayed locked by another process for ";
  long sum = -1;
  for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1))
    sum = std::max(sum, 0L) + std::stol(text.substr(at + phrase.size()));
  return sum;
}

// The payload-key path's server at release two: its manifest, its enciphered catalogue and the delta
// package from release one.
void ServePlainReleaseTwo(UpdateServer& server) {
  const std::string channel = kChannelPath;
  server.Serve(channel + "/manifest/projectors.manifest", Route(200, PlainReleaseTwo().manifest));
  server.Serve(channel + "/full/projectors.db.enc", Route(200, PlainReleaseTwo().enciphered));
  server.Serve(channel + "/delta/projectors_delta_" + PlainReleaseOne().version + "_to_" + PlainReleaseTwo().version +
                   ".zip",
               Route(200, GenuineDeltaOneToTwo()));
}

// A client of `server` for the pair of `root`, with the delta path's payload key when `payloadKey`.
std::unique_ptr<DatabaseUpdateChecker> LockWaitClient(const TestRoot& root, const UpdateServer& server,
                                                      bool payloadKey) {
  const DeltaKeys& keys = TestDeltaKeys();
  return std::make_unique<DatabaseUpdateChecker>(server.ChannelUrl(), root.InstalledCatalogue(),
                                                 root.InstalledManifest(), keys.publicPem,
                                                 payloadKey ? keys.key : std::vector<uint8_t>{},
                                                 payloadKey ? keys.iv : std::vector<uint8_t>{});
}

// Whether a deciphered download ("<catalogue>.<ns>.dec") of `bytes` bytes stands in `folder`.
bool WholeDecipheredFileIn(const fs::path& folder, uintmax_t bytes) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code sizeError;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dec") == 0 &&
        fs::file_size(it->path(), sizeError) == bytes && !sizeError)
      return true;
  }
  return false;
}

// The name of the user this process runs as.
std::string ThisUsersName() {
  const struct passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : "uid " + std::to_string(::geteuid());
}

}  // namespace

TEST(FolderLockWait, AnInstallBesideAStoppedHolderFailsAfterItsWaitAndKeepsWhatIsInstalled) {
  for (const bool exclusive : {false, true}) {  // another instance's load, another instance's install
    const char* holderName = exclusive ? "stopped install" : "stopped load";
    TestRoot root;
    InstallRelease(root, ReleaseA());
    const fs::path folder = root.InstalledCatalogue().parent_path();
    // Read before the holder came: a reading beside it would count the load's wait against the install's.
    const ManifestSnapshot runStart = TakeInstalledSnapshot(root.InstalledCatalogue(), root.InstalledManifest());
    const folder_lock_test::StoppedFolderLockHolder holder(folder, exclusive);
    ASSERT_TRUE(holder.Holding()) << holderName;
    const ScopedInstallWait wait(std::chrono::milliseconds(200));
    std::string error;
    EXPECT_FALSE(InstallDownloadedReleaseB(root, error, &runStart)) << holderName;
    ASSERT_TRUE(holder.StillHolding()) << holderName << ": the holder ended during the install";
    EXPECT_NE(error.find("the catalogue folder " + folder.string() + " stayed locked by another process for 200 ms"),
              std::string::npos)
        << holderName << ": " << error;
    EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue)) << holderName;
    EXPECT_EQ(ReadFile(root.InstalledManifest()), ReleaseA().manifest) << holderName;
  }
}

TEST(FolderLockWait, AnInstallThatCannotLockTheFolderRefusesAndSaysWhy) {
  const folder_lock_test::UnlockableFolder cases[] = {
      {"a folder it cannot write, without a lock file", false, 0555, 0},
      {"a lock file it can read but not write", true, 0755, 0444},
      {"a lock file it cannot read", true, 0755, 0000},
  };
  for (const auto& c : cases) {
    TestRoot root;
    InstallRelease(root, ReleaseA());
    const fs::path folder = root.InstalledCatalogue().parent_path();
    ASSERT_TRUE(folder_lock_test::MakeUnlockable(folder, c)) << c.name;
    std::string error;
    bool installed = false;
    {
      const permission_test::PermissionChecksBindThisThread asAnOrdinaryUser;
      installed = InstallDownloadedReleaseB(root, error);
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_FALSE(installed) << c.name;
    // A lock file in a folder this user can write is named with its owner, who can put it right.
    const std::string reason = c.lockFile ? "projectors.lock belongs to " + ThisUsersName() +
                                                " and cannot be written by this user"
                                          : "Permission denied";
    EXPECT_NE(error.find("the catalogue folder " + folder.string() + " cannot be locked: " + reason),
              std::string::npos)
        << c.name << ": " << error;
    EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue)) << c.name;
    EXPECT_EQ(ReadFile(root.InstalledManifest()), ReleaseA().manifest) << c.name;
  }
}

TEST(FolderLockWait, AStopRequestEndsAnInstallsWaitAndKeepsWhatIsInstalled) {
  // Both installs: the enciphered download's and the verified plain one of a client with a payload key.
  for (const bool enciphered : {true, false}) {
    const char* installName = enciphered ? "enciphered install" : "plain install";
    TestRoot root;
    InstallRelease(root, ReleaseA());
    const fs::path folder = root.InstalledCatalogue().parent_path();
    // Read before the holder came: a reading beside it would wait for the load's wait first.
    const ManifestSnapshot runStart = TakeInstalledSnapshot(root.InstalledCatalogue(), root.InstalledManifest());
    const folder_lock_test::StoppedFolderLockHolder holder(folder, true);
    ASSERT_TRUE(holder.Holding()) << installName;
    const std::chrono::seconds longWait(60);  // an install that waits it outlasts the test's bound
    const ScopedInstallWait wait(longWait);
    UpdateCancellation stop;
    std::thread stopping([&stop] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      stop.RequestStop();
    });
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    bool done = false;
    if (enciphered) {
      const fs::path download = root.Tmp() / "download";
      WriteFile(download / "projectors.db.enc", ReleaseB().catalogue);
      WriteFile(download / "projectors.manifest", ReleaseB().manifest);
      done = InstallEncryptedDownload(download / "projectors.db.enc", download / "projectors.manifest",
                                      root.InstalledCatalogue(), root.InstalledManifest(), &error, &runStart, nullptr,
                                      &stop);
    } else {
      WriteFile(root.Tmp() / "download.enc", PlainReleaseTwo().enciphered);
      WriteFile(root.Tmp() / "download.manifest", PlainReleaseTwo().manifest);
      done = ApplyVerifiedUpdate(root.Tmp() / "download.enc", root.Tmp() / "download.manifest",
                                 root.InstalledCatalogue(), TestDeltaKeys().key, TestDeltaKeys().iv, &error, &stop);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    stopping.join();
    EXPECT_FALSE(done) << installName;
    EXPECT_LT(took, longWait / 2) << installName;
    EXPECT_NE(error.find("the wait for the catalogue folder " + folder.string() + " was cancelled"), std::string::npos)
        << installName << ": " << error;
    EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue)) << installName;
    EXPECT_EQ(ReadFile(root.InstalledManifest()), ReleaseA().manifest) << installName;
  }
}

// Beside a holder that stays, the run's first reading of the installed pair waits the load's wait,
// and the install then waits only what is left of its own: the whole run waits the install's wait,
// never the two one after the other. Every way in: the client's own readings, a caller's reading
// handed to it (as the module's sync does), and a delta whose full fallback follows it.
TEST(FolderLockWait, ARunWaitsForTheLockAtMostTheInstallsWaitInAll) {
  const ScopedLoadWait loadWait(std::chrono::milliseconds(400));
  const ScopedInstallWait installWait(std::chrono::milliseconds(600));
  using Run = std::function<UpdateResult(DatabaseUpdateChecker&, const ManifestSnapshot*)>;
  const struct {
    const char* name;
    bool payloadKey;
    bool callerReads;  // the caller reads the installed pair first, beside the holder
    Run run;
  } cases[] = {
      {"a full update that reads the pair itself", false, false,
       [](DatabaseUpdateChecker& client, const ManifestSnapshot*) { return client.FullUpdate(); }},
      {"an update whose check reads the pair", false, false,
       [](DatabaseUpdateChecker& client, const ManifestSnapshot*) { return client.Update(); }},
      {"a full update from the caller's reading", false, true,
       [](DatabaseUpdateChecker& client, const ManifestSnapshot* reading) { return client.FullUpdate(*reading); }},
      {"an update from the caller's reading", false, true,
       [](DatabaseUpdateChecker& client, const ManifestSnapshot* reading) { return client.Update(*reading); }},
      {"a delta and its full fallback", true, true,
       [](DatabaseUpdateChecker& client, const ManifestSnapshot* reading) { return client.Update(*reading); }},
  };
  for (const auto& c : cases) {
    TestRoot root;
    UpdateServer server;
    if (c.payloadKey) {
      InstallPlainRelease(root, PlainReleaseOne());
      ServePlainReleaseTwo(server);
    } else {
      InstallRelease(root, ReleaseA());
      server.ServeRelease(ReleaseB());
    }
    const std::string catalogueBefore = Sha256Hex(ReadFile(root.InstalledCatalogue()));
    const std::string manifestBefore = ReadFile(root.InstalledManifest());
    const folder_lock_test::StoppedFolderLockHolder holder(root.InstalledCatalogue().parent_path(), true);
    ASSERT_TRUE(holder.Holding()) << c.name;
    ManifestSnapshot reading;
    if (c.callerReads) reading = TakeInstalledSnapshot(root.InstalledCatalogue(), root.InstalledManifest());
    const UpdateResult result = c.run(*LockWaitClient(root, server, c.payloadKey), &reading);
    ASSERT_TRUE(holder.StillHolding()) << c.name << ": the holder ended during the run";
    EXPECT_FALSE(result.ok) << c.name;
    // 400 ms of the 600 went to the first reading: the install's waits name the 200 left, never 600.
    const long installWaits = NamedLockWaits(result.message);
    EXPECT_GE(installWaits, 0) << c.name << ": " << result.message;
    EXPECT_LT(installWaits, 400) << c.name << ": " << result.message;
    EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), catalogueBefore) << c.name;
    EXPECT_EQ(ReadFile(root.InstalledManifest()), manifestBefore) << c.name;
  }
}

// A client with a payload key installs through the verified path; its stop request reaches that
// install too, so a stop ends the install's wait for the lock at once instead of after all of it.
TEST(FolderLockWait, AClientWithAPayloadKeyHandsItsStopRequestToTheInstall) {
  TestRoot root;
  InstallPlainRelease(root, PlainReleaseOne());
  UpdateServer server;
  ServePlainReleaseTwo(server);
  const fs::path folder = root.InstalledCatalogue().parent_path();
  const ManifestSnapshot runStart = TakeInstalledSnapshot(root.InstalledCatalogue(), root.InstalledManifest());
  const folder_lock_test::StoppedFolderLockHolder holder(folder, true);
  ASSERT_TRUE(holder.Holding());
  const std::chrono::seconds longWait(60);  // an install that waits it outlasts the test's bound
  const ScopedInstallWait wait(longWait);
  auto stop = std::make_shared<UpdateCancellation>();
  auto client = LockWaitClient(root, server, true);
  client->SetCancellation(stop);
  // The stop comes once the download is deciphered whole beside the catalogue: the transfer is over
  // and the install goes on to wait for the lock.
  std::thread stopping([&] {
    WaitUntilTrue([&] { return WholeDecipheredFileIn(folder, PlainReleaseTwo().plain.size()); });
    stop->RequestStop();
  });
  const auto start = std::chrono::steady_clock::now();
  const UpdateResult result = client->FullUpdate(runStart);
  const auto took = std::chrono::steady_clock::now() - start;
  stopping.join();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Failed to apply full DB: unable to apply verified update: the wait for the catalogue "
                            "folder " + folder.string() + " was cancelled");
  EXPECT_LT(took, longWait / 2);
  EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(PlainReleaseOne().plain));
  EXPECT_EQ(ReadFile(root.InstalledManifest()), PlainReleaseOne().manifest);
  EXPECT_FALSE(WholeDecipheredFileIn(folder, PlainReleaseTwo().plain.size()));
}

// A delta renames the catalogue and its manifest only under the folder's lock: beside another
// process that holds it, the applied copy waits, and goes in once that process has let go.
TEST(FolderLockWait, ADeltaRenamesOnlyOnceAnotherProcessLetGoOfTheLock) {
  TestRoot root;
  InstallPlainRelease(root, PlainReleaseOne());
  UpdateServer server;
  ServePlainReleaseTwo(server);
  const ScopedLoadWait loadWait(std::chrono::milliseconds(100));  // the delta's reading beside the holder
  folder_lock_test::StoppedFolderLockHolder holder(root.InstalledCatalogue().parent_path(), true, false);
  ASSERT_TRUE(holder.Holding());
  auto client = LockWaitClient(root, server, true);
  UpdateResult result;
  std::thread delta([&] { result = client->DeltaUpdate(PlainReleaseOne().version, PlainReleaseTwo().version); });
  // The delta writes its manifest beside the installed one just before its renames.
  const fs::path manifestStaging = root.InstalledManifest().string() + ".delta";
  const bool applied = WaitUntilTrue([&] { return fs::exists(manifestStaging); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string catalogueWhileHeld = Sha256Hex(ReadFile(root.InstalledCatalogue()));
  const std::string manifestWhileHeld = ReadFile(root.InstalledManifest());
  holder.Kill();
  delta.join();
  EXPECT_TRUE(applied);
  EXPECT_EQ(catalogueWhileHeld, Sha256Hex(PlainReleaseOne().plain));
  EXPECT_EQ(manifestWhileHeld, PlainReleaseOne().manifest);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_GT(result.changeCount, 0);
  EXPECT_EQ(CatalogueRowsText(root.InstalledCatalogue()), CatalogueRowsText(PlainReleaseTwo().plainFile));
  EXPECT_NE(ReadFile(root.InstalledManifest()).find("version=" + PlainReleaseTwo().version + "\n"), std::string::npos);
}

// Beside a holder that stays, a delta fails after the install's wait, or at once at a stop request,
// and leaves the installed pair and no staging file.
TEST(FolderLockWait, ADeltaBesideAStoppedHolderFailsAfterItsWaitOrAtAStopAndKeepsThePair) {
  const ScopedLoadWait loadWait(std::chrono::milliseconds(100));
  for (const bool stopped : {false, true}) {
    const char* name = stopped ? "a stop request" : "the wait";
    TestRoot root;
    InstallPlainRelease(root, PlainReleaseOne());
    UpdateServer server;
    ServePlainReleaseTwo(server);
    const fs::path folder = root.InstalledCatalogue().parent_path();
    const folder_lock_test::StoppedFolderLockHolder holder(folder, true);
    ASSERT_TRUE(holder.Holding()) << name;
    const std::chrono::milliseconds longWait(60000);
    const ScopedInstallWait wait(stopped ? longWait : std::chrono::milliseconds(300));
    auto stop = std::make_shared<UpdateCancellation>();
    auto client = LockWaitClient(root, server, true);
    client->SetCancellation(stop);
    const fs::path manifestStaging = root.InstalledManifest().string() + ".delta";
    std::thread stopping([&] {
      if (!stopped) return;
      WaitUntilTrue([&] { return fs::exists(manifestStaging); });
      stop->RequestStop();
    });
    const auto start = std::chrono::steady_clock::now();
    const UpdateResult result = client->DeltaUpdate(PlainReleaseOne().version, PlainReleaseTwo().version);
    const auto took = std::chrono::steady_clock::now() - start;
    stopping.join();
    ASSERT_TRUE(holder.StillHolding()) << name;
    EXPECT_FALSE(result.ok) << name;
    const std::string expected = "Cannot install the updated database: " +
                                 (stopped ? "the wait for the catalogue folder " + folder.string() + " was cancelled"
                                          : "the catalogue folder " + folder.string() +
                                                " stayed locked by another process for ");
    EXPECT_EQ(result.message.substr(0, expected.size()), expected) << name << ": " << result.message;
    EXPECT_LT(took, longWait / 2) << name;
    EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(PlainReleaseOne().plain)) << name;
    EXPECT_EQ(ReadFile(root.InstalledManifest()), PlainReleaseOne().manifest) << name;
    EXPECT_FALSE(fs::exists(manifestStaging)) << name;
    EXPECT_FALSE(fs::exists(root.InstalledCatalogue().string() + ".delta")) << name;
  }
}

// Another instance installed the delta's version while the delta was applied: the delta's copy is
// dropped under the lock, and what that instance installed stays, its manifest with it.
TEST(FolderLockWait, ADeltaIsDroppedWhenAReleaseAtLeastAsNewWasInstalledMeanwhile) {
  TestRoot root;
  InstallPlainRelease(root, PlainReleaseOne());
  UpdateServer server;
  ServePlainReleaseTwo(server);
  SetDeltaApplyHookForTesting([&root](size_t index, size_t) {
    if (index == 0) InstallPlainRelease(root, PlainReleaseTwo());
  });
  const UpdateResult result = LockWaitClient(root, server, true)->DeltaUpdate(PlainReleaseOne().version,
                                                                             PlainReleaseTwo().version);
  SetDeltaApplyHookForTesting(nullptr);
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.version, PlainReleaseTwo().version);
  EXPECT_EQ(result.changeCount, 0);
  EXPECT_EQ(result.message, "the download of " + PlainReleaseTwo().version + " was dropped: " +
                                PlainReleaseTwo().version + " was installed meanwhile");
  EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(PlainReleaseTwo().plain));
  EXPECT_EQ(ReadFile(root.InstalledManifest()), PlainReleaseTwo().manifest);
}

// A delta whose lock file is removed or replaced while it holds the lock stops before the rename it
// was about to make, while a second process holds the lock on the file now at the path: before the
// catalogue's rename the installed pair stays; before the manifest's the new catalogue stays under
// the old manifest, as after a kill between the two renames, which the next update mends.
TEST(FolderLockWait, ADeltaWhoseLockFileIsTakenAwayStopsBeforeItsNextRename) {
  for (const InstallStep step : {InstallStep::PromoteRename, InstallStep::ManifestRename}) {
    for (const bool replaced : {false, true}) {
      const std::string name = std::string(step == InstallStep::PromoteRename ? "the catalogue's" : "the manifest's") +
                               " rename, lock file " + (replaced ? "replaced" : "removed");
      TestRoot root;
      InstallPlainRelease(root, PlainReleaseOne());
      UpdateServer server;
      ServePlainReleaseTwo(server);
      const fs::path folder = root.InstalledCatalogue().parent_path();
      const fs::path lockFile = folder / kCatalogueLockFileName;
      std::optional<folder_lock_test::StoppedFolderLockHolder> second;
      SetInstallStepHookForTesting([&](InstallStep reached) {
        if (reached != step) return false;
        if (replaced) {
          WriteFile(folder / "new.lock", "");
          fs::rename(folder / "new.lock", lockFile);
        } else {
          fs::remove(lockFile);
        }
        second.emplace(folder, true);  // a second install locks the file now at the path
        return false;
      });
      const UpdateResult result = LockWaitClient(root, server, true)->DeltaUpdate(PlainReleaseOne().version,
                                                                                 PlainReleaseTwo().version);
      SetInstallStepHookForTesting(nullptr);
      ASSERT_TRUE(second && second->Holding()) << name;
      EXPECT_FALSE(result.ok) << name;
      const std::string lost = "the lock file " + lockFile.string() + " was removed or replaced while it was held";
      if (step == InstallStep::PromoteRename) {
        EXPECT_EQ(result.message, "Cannot install the updated database: " + lost) << name;
        EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(PlainReleaseOne().plain)) << name;
      } else {
        EXPECT_EQ(result.message, "Database updated but manifest update failed: " + lost) << name;
        EXPECT_EQ(CatalogueRowsText(root.InstalledCatalogue()), CatalogueRowsText(PlainReleaseTwo().plainFile))
            << name;
      }
      EXPECT_EQ(ReadFile(root.InstalledManifest()), PlainReleaseOne().manifest) << name;
    }
  }
}

TEST(FolderLockWait, TheRepairKeepsTheLockFile) {
  TestRoot root;
  InstallRelease(root, ReleaseA());
  const fs::path folder = root.InstalledCatalogue().parent_path();
  ASSERT_TRUE(CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Shared, std::chrono::milliseconds(0)).Held());
  struct stat before {};
  ASSERT_EQ(::stat((folder / kCatalogueLockFileName).c_str(), &before), 0);
  // Something for the repair to do: a killed install's staging file and an earlier version's backup.
  const fs::path staging = folder / "projectors.db.enc.new-abc123";
  const fs::path backup = folder / "projectors.db.enc.bak";
  WriteFile(staging, "half a catalogue");
  WriteFile(backup, ReleaseA().catalogue);
  RepairCatalogueFolder(root.InstalledCatalogue(), root.InstalledManifest());
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_FALSE(fs::exists(backup));
  // The same file: a lock file made anew would not exclude those that hold the old one.
  struct stat after {};
  ASSERT_EQ(::stat((folder / kCatalogueLockFileName).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_dev, before.st_dev);
}
