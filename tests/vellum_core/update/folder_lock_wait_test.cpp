// An install beside another process that holds the catalogue folder's lock and was stopped (a load
// or an install of another instance) fails after its wait, or at once at a stop request, and keeps
// what is installed; an install where the lock file cannot be opened for writing or made refuses and
// says why (naming the lock file's owner when the folder can be written); the repair keeps the lock
// file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "catalogue/catalogue_folder_lock.h"
#include "delta_test_support.h"
#include "folder_lock_holder.h"
#include "update/catalogue_install.h"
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

// Downloads release B beside what `root` holds and installs it.
bool InstallDownloadedReleaseB(const TestRoot& root, std::string& error) {
  const fs::path download = root.Tmp() / "download";
  WriteFile(download / "projectors.db.enc", ReleaseB().catalogue);
  WriteFile(download / "projectors.manifest", ReleaseB().manifest);
  return InstallEncryptedDownload(download / "projectors.db.enc", download / "projectors.manifest",
                                  root.InstalledCatalogue(), root.InstalledManifest(), &error);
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
    const folder_lock_test::StoppedFolderLockHolder holder(folder, exclusive);
    ASSERT_TRUE(holder.Holding()) << holderName;
    const ScopedInstallWait wait(std::chrono::milliseconds(200));
    std::string error;
    EXPECT_FALSE(InstallDownloadedReleaseB(root, error)) << holderName;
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
