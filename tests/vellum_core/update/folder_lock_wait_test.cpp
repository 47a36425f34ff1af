// An install beside another process that holds the catalogue folder's lock and was stopped (a load
// or an install of another instance) fails after its wait and keeps what is installed; an install
// into a folder that cannot be opened for the lock refuses and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/catalogue_folder_lock.h"
#include "folder_lock_holder.h"
#include "update/catalogue_install.h"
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
    EXPECT_NE(error.find("the catalogue folder " + folder.string() + " stayed locked by another process for 200 ms"),
              std::string::npos)
        << holderName << ": " << error;
    EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue)) << holderName;
    EXPECT_EQ(ReadFile(root.InstalledManifest()), ReleaseA().manifest) << holderName;
  }
}

TEST(FolderLockWait, AnInstallIntoAFolderThatCannotBeOpenedForTheLockRefusesAndSaysWhy) {
  TestRoot root;
  InstallRelease(root, ReleaseA());
  const fs::path folder = root.InstalledCatalogue().parent_path();
  // Search and write but no read: the files open by their names, the folder itself does not.
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  std::string error;
  bool installed = false;
  {
    const permission_test::PermissionChecksBindThisThread asAnOrdinaryUser;
    installed = InstallDownloadedReleaseB(root, error);
  }
  ::chmod(folder.c_str(), 0700);
  EXPECT_FALSE(installed);
  EXPECT_NE(error.find("the catalogue folder " + folder.string() + " cannot be locked: Permission denied"),
            std::string::npos)
      << error;
  EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue));
  EXPECT_EQ(ReadFile(root.InstalledManifest()), ReleaseA().manifest);
}
