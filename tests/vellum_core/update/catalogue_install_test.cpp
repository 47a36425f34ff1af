// Staged installation: the file digest, a failure injected at each step leaving the old or the new
// complete file and no staging names, leftovers of a first install, the repair of what killed
// installs left (a backup beside anything but a whole catalogue, or another user's, is kept), a stale
// backup or a folder in the catalogue's place (also one that appears just before the promotion), a
// failed promotion's system reason, a staged copy that differs from what was verified, the installed
// files' and folders' modes, downloads the module cannot read, the shared catalogue handle after
// an install, and a stop request at any point before the replacement (the check of the staged copy
// included) ending the install there.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>

#include "catalogue/catalogue_folder_lock.h"
#include "catalogue/catalogue_handle.h"
#include "permission_checks.h"
#include "sample_catalogue.h"
#include "update/catalogue_install.h"
#include "catalogue/projector_database.h"
#include "delta_test_support.h"
#include "update/database_update_checker.h"
#include "update/update_cancellation.h"
#include "update_test_support.h"

using namespace vellum_core;
using namespace update_test;

namespace {

// Makes one install step fail while it lives.
struct FailingStep {
  explicit FailingStep(InstallStep failing) {
    SetInstallStepHookForTesting([failing](InstallStep step) { return step == failing; });
  }
  ~FailingStep() { SetInstallStepHookForTesting(nullptr); }
};

// A downloaded release B with its manifest in a download folder, and release A installed.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallRelease(root_, ReleaseA());
    WriteFile(Download(), ReleaseB().catalogue);
    WriteFile(DownloadManifest(), ReleaseB().manifest);
  }
  fs::path Download() const { return root_.Tmp() / "download" / "projectors.db.enc"; }
  fs::path DownloadManifest() const { return root_.Tmp() / "download" / "projectors.manifest"; }
  // Installs the download with the process's umask 077, as a user who keeps files to themselves.
  void InstallUnderAnOwnerOnlyUmask() {
    const mode_t previous = ::umask(077);
    std::string error;
    const bool installed = InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                                    root_.InstalledManifest(), &error);
    ::umask(previous);
    ASSERT_TRUE(installed) << error;
  }
  std::vector<std::string> StagingLeftovers() const {
    return NamesBesideThePair(root_.InstalledCatalogue().parent_path());
  }

  TestRoot root_;
};

// `image` (a plain database file) with the header's user version set to `userVersion`.
std::string WithUserVersion(std::string image, uint32_t userVersion) {
  for (int i = 0; i < 4; ++i) image[60 + i] = static_cast<char>((userVersion >> (24 - 8 * i)) & 0xff);
  return image;
}

// Sets or clears the immutable flag of a file; false when this process or file system cannot.
bool SetImmutableForInstallTest(const fs::path& path, bool immutable) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TEST(Sha256File, DigestsFilesAndGivesEmptyForUnreadableOnes) {
  TestRoot root;
  WriteFile(root.Tmp() / "abc", "abc");
  EXPECT_EQ(Sha256File(root.Tmp() / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  WriteFile(root.Tmp() / "empty", "");
  EXPECT_EQ(Sha256File(root.Tmp() / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // More than one read block, against OpenSSL's one-shot digest of the same bytes.
  const std::string large(200000, 'a');
  WriteFile(root.Tmp() / "large", large);
  unsigned char digest[32];
  unsigned int length = 0;
  ASSERT_EQ(EVP_Digest(large.data(), large.size(), digest, &length, EVP_sha256(), nullptr), 1);
  std::string expected;
  char hex[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof(hex), "%02x", digest[i]);
    expected += hex;
  }
  EXPECT_EQ(Sha256File(root.Tmp() / "large"), expected);
  EXPECT_EQ(Sha256File(root.Tmp() / "missing"), "");
  EXPECT_EQ(Sha256File(root.Tmp()), "");  // a folder cannot be read as a file
}

TEST_F(InstallTest, AFailureAtEachStepLeavesTheOldOrTheNewCompleteFile) {
  struct Case {
    InstallStep step;
    std::string message;
    bool newInstalled;
  };
  const Case cases[] = {
      {InstallStep::WriteStaging,
       "unable to install encrypted database: unable to copy update package to staging path: Input/output error",
       false},
      {InstallStep::PromoteRename,
       "unable to install encrypted database: unable to promote staged database: Input/output error", false},
      {InstallStep::ManifestCopy, "database installed but manifest update failed: Input/output error", true},
      {InstallStep::ManifestRename, "database installed but manifest update failed: Input/output error", true},
  };
  for (const Case& c : cases) {
    InstallRelease(root_, ReleaseA());
    std::string error;
    {
      FailingStep failing(c.step);
      EXPECT_FALSE(InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                            root_.InstalledManifest(), &error));
    }
    EXPECT_EQ(error, c.message);
    const std::string installed = ReadFile(root_.InstalledCatalogue());
    EXPECT_EQ(installed, c.newInstalled ? ReleaseB().catalogue : ReleaseA().catalogue) << c.message;
    // The manifest is never replaced by a failed run: the next check offers the update again.
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest) << c.message;
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{}) << c.message;
    // The download stays where the caller put it.
    EXPECT_EQ(ReadFile(Download()), ReleaseB().catalogue);
  }
  // Without a failure the same download installs completely.
  std::string error;
  EXPECT_TRUE(InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                       root_.InstalledManifest(), &error))
      << error;
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseB().manifest);
  EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
}

TEST_F(InstallTest, DownloadTheModuleCannotReadIsRefusedAndTheInstalledPairStays) {
  // Each download matches its manifest's payload fields; only opening it shows it is no catalogue.
  std::string image;
  {
    const fs::path plain = root_.Tmp() / "image.db";
    catalogue_maker::SampleCatalogueOptions options;
    std::string error;
    ASSERT_TRUE(catalogue_maker::WriteSampleCatalogue(plain, options, &error)) << error;
    image = ReadFile(plain);
  }
  const std::string noise(4099, '\x5a');  // not a whole number of cipher blocks
  const std::string prefix = "downloaded catalogue cannot be read: ";
  const struct {
    const char* name;
    std::string catalogue;
    std::string message;
  } cases[] = {
      {"another key", ReleaseBWithAnotherKey(),
       prefix + "it cannot be deciphered with the configured key: AES decryption failed"},
      {"noise", noise, prefix + "it is cut short: its 4099 bytes are not a whole number of 16-byte cipher blocks"},
      {"plain image of schema 2", WithUserVersion(image, 2000),
       prefix + "it uses schema 2.0 but this plugin supports schema 1.x"},
      {"plain image cut short", image.substr(0, image.size() / 2),
       prefix + "it is not a readable catalogue database (database disk image is malformed)"},
  };
  for (const auto& c : cases) {
    const Release served = WithServedCatalogue(ReleaseB(), c.catalogue);
    WriteFile(Download(), served.catalogue);
    WriteFile(DownloadManifest(), served.manifest);
    std::string error;
    EXPECT_FALSE(InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                          root_.InstalledManifest(), &error))
        << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue) << c.name;
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest) << c.name;
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{}) << c.name;
  }
  // A plain catalogue the module reads is installed as it came.
  const Release plain = WithServedCatalogue(ReleaseB(), image);
  WriteFile(Download(), plain.catalogue);
  WriteFile(DownloadManifest(), plain.manifest);
  std::string error;
  EXPECT_TRUE(InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                       root_.InstalledManifest(), &error))
      << error;
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), image);
}

TEST_F(InstallTest, ADownloadNotNewerThanWhatWasInstalledMeanwhileIsDropped) {
  struct Case {
    const char* name;
    bool installedMeanwhile;  // release B (2025.2) was installed after the run read the manifest
    std::string downloadVersion;
    bool dropped;
  };
  const Case cases[] = {
      {"older than the one installed meanwhile", true, "2025.1", true},
      {"as new as the one installed meanwhile", true, "2025.2", true},
      {"newer than the one installed meanwhile", true, "2025.3", false},
      // Nobody installed meanwhile: a forced update installs what the server offers, older or not.
      {"older, nothing installed meanwhile", false, "2025.1", false},
  };
  for (const Case& c : cases) {
    InstallRelease(root_, c.installedMeanwhile ? ReleaseA() : ReleaseB());
    const ManifestSnapshot runStart = TakeInstalledSnapshot(root_.InstalledCatalogue(), root_.InstalledManifest());
    if (c.installedMeanwhile) InstallRelease(root_, ReleaseB());
    // Release A's catalogue under the case's version.
    const std::string manifest = WithManifestValue(ReleaseA().manifest, "version", c.downloadVersion);
    WriteFile(Download(), ReleaseA().catalogue);
    WriteFile(DownloadManifest(), manifest);
    std::string error, meanwhile = "stale";
    EXPECT_TRUE(InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                         root_.InstalledManifest(), &error, &runStart, &meanwhile))
        << c.name << ": " << error;
    EXPECT_EQ(meanwhile, c.dropped ? "2025.2" : "") << c.name;
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), c.dropped ? ReleaseB().catalogue : ReleaseA().catalogue) << c.name;
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), c.dropped ? ReleaseB().manifest : manifest) << c.name;
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(InstallTest, CheckingADownloadLeavesTheInstalledCataloguesImageCached) {
  SetPluginRootFolder(root_.PluginRoot().string());
  ASSERT_NE(GetDatabase(), nullptr);
  const uint64_t decryptions = CatalogueDecryptionCount();
  std::string why;
  EXPECT_TRUE(ProjectorDatabase::CheckFile(Download(), &why)) << why;
  EXPECT_EQ(CatalogueDecryptionCount(), decryptions + 1);
  // Reading the installed catalogue again finds its image still in the cache.
  EXPECT_NE(ProjectorDatabase::OpenConnection(root_.InstalledCatalogue()), nullptr);
  EXPECT_EQ(CatalogueDecryptionCount(), decryptions + 1);
  SetPluginRootFolder("");
}

TEST_F(InstallTest, FirstInstallRemovesSqliteLeftoversAndEarlierStagingFiles) {
  fs::remove(root_.InstalledCatalogue());
  const std::string target = root_.InstalledCatalogue().string();
  // ".bak": a backup that an earlier version's install killed between its two renames left without a
  // target (put back, then replaced); ".new-" and six characters: the staging copy of a killed install.
  for (const char* suffix : {"-wal", "-shm", ".new", ".bak", ".new-x1Y2z3"}) WriteFile(target + suffix, "stale");
  std::string error;
  ASSERT_TRUE(InstallFileStaged(Download(), root_.InstalledCatalogue(), &error)) << error;
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
  EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
}

TEST_F(InstallTest, StagedCopyThatDiffersFromTheVerifiedBytesIsNotPromoted) {
  // The staged file itself changes after the copy, into another catalogue the module reads: only a
  // digest of the staged copy, not of the download, tells.
  const fs::path folder = root_.InstalledCatalogue().parent_path();
  SetInstallStepHookForTesting([&folder](InstallStep step) {
    if (step != InstallStep::StagedCopyWritten) return false;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("projectors.db.enc.new-", 0) == 0)
        WriteFile(entry.path(), ReleaseA().catalogue);
    return false;
  });
  std::string error;
  const bool installed = InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                                  root_.InstalledManifest(), &error);
  SetInstallStepHookForTesting(nullptr);
  EXPECT_FALSE(installed);
  EXPECT_EQ(error, "unable to install encrypted database: staged copy does not match the verified download");
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
  EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
}

TEST_F(InstallTest, InstalledCatalogueAndManifestAreReadableByOthersUnderARestrictiveUmask) {
  InstallUnderAnOwnerOnlyUmask();
  if (HasFatalFailure()) return;
  for (const fs::path& path : {root_.InstalledCatalogue(), root_.InstalledManifest()}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0644u) << path;
  }
}

TEST_F(InstallTest, AFirstInstallMakesItsFoldersReadableByOthersUnderARestrictiveUmaskAndKeepsTheModeOfOthers) {
  const fs::path db = root_.InstalledCatalogue().parent_path();
  const fs::path data = db.parent_path();
  const fs::path module = data.parent_path();
  fs::remove_all(data);
  fs::permissions(module, fs::perms(0750));  // a folder that was there keeps its mode
  InstallUnderAnOwnerOnlyUmask();
  if (HasFatalFailure()) return;
  const struct {
    fs::path path;
    unsigned mode;
  } expected[] = {{data, 0755}, {db, 0755}, {module, 0750}, {root_.InstalledCatalogue(), 0644}};
  for (const auto& e : expected) {
    struct stat st {};
    ASSERT_EQ(::stat(e.path.c_str(), &st), 0) << e.path;
    EXPECT_EQ(st.st_mode & 0777, e.mode) << e.path;
  }
}

TEST_F(InstallTest, AStaleBackupOfAnyKindNeverFailsAnInstall) {
  const fs::path backup = root_.InstalledCatalogue().string() + ".bak";
  const fs::path victim = root_.Path() / "victim";
  const struct {
    const char* name;
    std::function<void()> make;
    bool removed;  // a folder that holds something is not the module's to remove
  } cases[] = {
      {"file", [&] { WriteFile(backup, "stale"); }, true},
      {"empty folder", [&] { fs::create_directory(backup); }, true},
      {"folder with a file", [&] { WriteFile(backup / "inside", "kept"); }, false},
      {"link to a file", [&] { WriteFile(victim, "precious"); fs::create_symlink(victim, backup); }, true},
      {"dangling link", [&] { fs::create_symlink(root_.Path() / "nowhere", backup); }, true},
  };
  for (const bool catalogueInstalled : {true, false}) {
    for (const auto& c : cases) {
      InstallRelease(root_, ReleaseA());
      if (!catalogueInstalled) fs::remove(root_.InstalledCatalogue());
      c.make();
      std::string error;
      EXPECT_TRUE(InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                           root_.InstalledManifest(), &error))
          << c.name << ": " << error;
      EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue) << c.name;
      EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseB().manifest) << c.name;
      // Beside the whole catalogue it now is, a stale backup goes (the next start's repair does it too).
      RepairCatalogueFolder(root_.InstalledCatalogue(), root_.InstalledManifest());
      EXPECT_EQ(fs::exists(fs::symlink_status(backup)), !c.removed) << c.name;
      if (fs::exists(victim)) EXPECT_EQ(ReadFile(victim), "precious") << c.name;
      fs::remove_all(backup);
    }
  }
}

TEST_F(InstallTest, AFolderInTheCataloguesPlaceIsRefusedByEveryInstallWithALineNamingIt) {
  fs::remove(root_.InstalledCatalogue());
  WriteFile(root_.InstalledCatalogue() / "somebody's file", "kept");
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    EXPECT_FALSE(InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                          root_.InstalledManifest(), &error));
    EXPECT_EQ(error, "unable to install encrypted database: unable to promote staged database: " +
                         root_.InstalledCatalogue().string() + " is a folder, not a file");
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue() / "somebody's file"), "kept");
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
  }
  // Once the folder is gone, the release installs.
  fs::remove_all(root_.InstalledCatalogue());
  std::string error;
  EXPECT_TRUE(InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                       root_.InstalledManifest(), &error))
      << error;
}

TEST_F(InstallTest, RepairPutsBackAnEarlierVersionsBackupAndRemovesWhatKilledInstallsLeft) {
  const std::string target = root_.InstalledCatalogue().string();
  const std::string manifest = root_.InstalledManifest().string();
  const auto plant = [&] {
    for (const std::string& name : {target + ".new-a1B2c3", manifest + ".new-d4E5f6", target + ".new"})
      WriteFile(name, "stale");
  };
  // What an earlier version's install left when killed between its two renames: only the backup.
  fs::rename(root_.InstalledCatalogue(), target + ".bak");
  plant();
  {
    // Another holder of the folder: nothing is touched, nothing waits.
    CatalogueFolderLock holder(root_.InstalledCatalogue().parent_path(), CatalogueFolderLock::Mode::Shared,
                               std::chrono::milliseconds(0));
    ASSERT_TRUE(holder.Held());
    RepairCatalogueFolder(root_.InstalledCatalogue(), root_.InstalledManifest());
    EXPECT_FALSE(fs::exists(root_.InstalledCatalogue()));
    EXPECT_EQ(StagingLeftovers().size(), 4u);
  }
  RepairCatalogueFolder(root_.InstalledCatalogue(), root_.InstalledManifest());
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue);
  EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
  // Beside a whole catalogue a backup is stale.
  WriteFile(target + ".bak", ReleaseB().catalogue);
  plant();
  RepairCatalogueFolder(root_.InstalledCatalogue(), root_.InstalledManifest());
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue);
  EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
}

TEST_F(InstallTest, ABackupBesideAnythingButAWholeCatalogueStaysForItMayBeTheOnlyWholeOne) {
  const fs::path backup = root_.InstalledCatalogue().string() + ".bak";
  const fs::path target = root_.InstalledCatalogue();
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"empty folder", [&] { fs::create_directory(target); }},
      {"folder with a file", [&] { WriteFile(target / "inside", "kept"); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    InstallRelease(root_, ReleaseA());
    fs::rename(target, backup);
    c.make();
    RepairCatalogueFolder(target, root_.InstalledManifest());
    EXPECT_EQ(Sha256Hex(ReadFile(backup)), Sha256Hex(ReleaseA().catalogue)) << c.name;
    EXPECT_NE(fs::symlink_status(target).type(), fs::file_type::regular) << c.name;
    fs::remove_all(target);
    fs::remove(backup);
  }
}

// Another user's backup in a shared plugin folder is not this user's to remove or put in place.
TEST_F(InstallTest, AnotherUsersBackupIsNeitherRemovedBesideAWholeCatalogueNorPutInPlaceOfAMissingOne) {
  const fs::path backup = root_.InstalledCatalogue().string() + ".bak";
  for (const bool catalogueInstalled : {true, false}) {
    InstallRelease(root_, ReleaseA());
    WriteFile(backup, ReleaseB().catalogue);
    if (!catalogueInstalled) fs::remove(root_.InstalledCatalogue());
    if (!permission_test::GiveToAnotherUser(backup)) GTEST_SKIP() << "only root can give a file to another user";
    RepairCatalogueFolder(root_.InstalledCatalogue(), root_.InstalledManifest());
    EXPECT_EQ(Sha256Hex(ReadFile(backup)), Sha256Hex(ReleaseB().catalogue)) << catalogueInstalled;
    EXPECT_EQ(fs::exists(root_.InstalledCatalogue()), catalogueInstalled);
    if (catalogueInstalled) {
      EXPECT_EQ(Sha256Hex(ReadFile(root_.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue));
    }
    fs::remove(backup);
  }
}

TEST_F(InstallTest, AFolderThatAppearsInTheCataloguesPlaceJustBeforeThePromotionIsRefusedWithItsName) {
  const fs::path target = root_.InstalledCatalogue();
  SetInstallStepHookForTesting([&target](InstallStep step) {
    if (step == InstallStep::PromoteRename) {
      fs::remove(target);
      WriteFile(target / "somebody's file", "kept");
    }
    return false;
  });
  std::string error;
  const bool installed =
      InstallEncryptedDownload(Download(), DownloadManifest(), target, root_.InstalledManifest(), &error);
  SetInstallStepHookForTesting(nullptr);
  EXPECT_FALSE(installed);
  EXPECT_EQ(error, "unable to install encrypted database: unable to promote staged database: " + target.string() +
                       " is a folder, not a file");
  EXPECT_EQ(ReadFile(target / "somebody's file"), "kept");
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
  EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
}

// The promotion's rename itself fails (the step hook only changes the folder or the catalogue just
// before it): the line gives the system's reason, and the installed pair stays.
TEST_F(InstallTest, AFailedPromotionGivesTheSystemsReason) {
  const fs::path target = root_.InstalledCatalogue();
  const fs::path folder = target.parent_path();
  const struct {
    const char* name;
    std::function<bool()> change;  // false: this system cannot make the case
    std::function<void()> undo;
    std::string reason;
    bool everywhere;  // every system can make the case (the flag needs root and a file system with it)
  } cases[] = {
      {"a folder that no longer lets its files be replaced", [&] { return ::chmod(folder.c_str(), 0555) == 0; },
       [&] { ::chmod(folder.c_str(), 0755); }, "Permission denied", true},
      {"an immutable catalogue", [&] { return SetImmutableForInstallTest(target, true); },
       [&] { SetImmutableForInstallTest(target, false); }, "Operation not permitted", false},
  };
  for (const auto& c : cases) {
    InstallRelease(root_, ReleaseA());
    bool changed = false;
    SetInstallStepHookForTesting([&](InstallStep step) {
      if (step == InstallStep::PromoteRename) changed = c.change();
      return false;
    });
    std::string error;
    bool installed = false;
    {
      permission_test::PermissionChecksBindThisThread bound;
      installed = InstallEncryptedDownload(Download(), DownloadManifest(), target, root_.InstalledManifest(), &error);
    }
    SetInstallStepHookForTesting(nullptr);
    c.undo();
    if (!changed && !c.everywhere) {
      std::cout << "[ NOTE     ] " << c.name << ": this system cannot make the case\n";
      continue;
    }
    ASSERT_TRUE(changed) << c.name;
    EXPECT_FALSE(installed) << c.name;
    EXPECT_EQ(error, "unable to install encrypted database: unable to promote staged database: " + c.reason) << c.name;
    EXPECT_EQ(ReadFile(target), ReleaseA().catalogue) << c.name;
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest) << c.name;
    // What the folder did not let the install remove goes with the next repair.
    RepairCatalogueFolder(target, root_.InstalledManifest());
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(InstallTest, AFolderThatCannotBeMadeGivesTheSystemsReason) {
  // A dangling link where the catalogue's folder belongs.
  const fs::path folder = root_.Path() / "elsewhere" / "db";
  fs::create_directories(folder.parent_path());
  fs::create_symlink(root_.Path() / "nowhere", folder);
  std::string error;
  EXPECT_FALSE(InstallFileStaged(Download(), folder / "projectors.db.enc", &error));
  EXPECT_EQ(error, "unable to create target directory: File exists");
}

TEST_F(InstallTest, StagingNameThatIsALinkIsNeitherWrittenThroughNorUsed) {
  const fs::path victim = root_.Path() / "victim";
  WriteFile(victim, "precious");
  const fs::path link = root_.InstalledCatalogue().string() + ".new";
  fs::create_symlink(victim, link);
  std::string error;
  EXPECT_TRUE(InstallFileStaged(Download(), root_.InstalledCatalogue(), &error)) << error;
  EXPECT_EQ(ReadFile(victim), "precious");
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(InstallTest, SharedHandleServesTheNewCatalogueWhileOldHoldersKeepTheirs) {
  // The old file is older than the install, whatever the clock's granularity.
  fs::last_write_time(root_.InstalledCatalogue(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  SetPluginRootFolder(root_.PluginRoot().string());
  const std::shared_ptr<const ProjectorDatabase> before = GetDatabase();
  ASSERT_NE(before, nullptr);
  const size_t oldCount = before->GetProjectors().size();

  UpdateServer server;
  server.ServeRelease(ReleaseB());
  DatabaseUpdateChecker client(server.ChannelUrl(), root_.InstalledCatalogue(), root_.InstalledManifest(), "", {}, {});
  const UpdateResult result = client.Update();
  ASSERT_TRUE(result.ok) << result.message;

  const std::shared_ptr<const ProjectorDatabase> after = GetDatabase();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after.get(), before.get());
  EXPECT_EQ(oldCount, 3u);
  EXPECT_EQ(after->GetProjectors().size(), 5u);
  // The earlier holder still reads its own snapshot.
  EXPECT_EQ(before->GetProjectors().size(), oldCount);
  SetPluginRootFolder("");
}

// A stop request raised at any point of an install before the catalogue is replaced ends it there:
// the hash of the download, the staging copy, the digest read back and the check that deciphers and
// reads the staged copy each look at it. The staged copy goes and the installed pair stays.
TEST_F(InstallTest, AStopRequestEndsTheInstallWhereverItIsBeforeTheCatalogueIsReplaced) {
  const struct {
    InstallStep raisedAt;
    InstallStep notReached;  // the next step, which the install must not reach
  } cases[] = {
      {InstallStep::WriteStaging, InstallStep::StagedCopyWritten},
      {InstallStep::StagedCopyWritten, InstallStep::StagedCopyHashed},
      {InstallStep::StagedCopyHashed, InstallStep::PromoteRename},
  };
  for (const auto& c : cases) {
    UpdateCancellation stop;
    bool reachedAfter = false;
    SetInstallStepHookForTesting([&](InstallStep step) {
      if (stop.IsStopRequested() && step == c.notReached) reachedAfter = true;
      if (step == c.raisedAt) stop.RequestStop();
      return false;
    });
    std::string error;
    const bool installed = InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                                    root_.InstalledManifest(), &error, nullptr, nullptr, &stop);
    SetInstallStepHookForTesting(nullptr);
    const int step = static_cast<int>(c.raisedAt);
    EXPECT_FALSE(installed) << step;
    EXPECT_EQ(error, kInstallCancelledText) << step;
    EXPECT_FALSE(reachedAfter) << step;
    EXPECT_EQ(Sha256Hex(ReadFile(root_.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue)) << step;
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest) << step;
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{}) << step;
  }
  // A stop raised before the install began ends it at the download's hash, before the folder's lock.
  UpdateCancellation stop;
  stop.RequestStop();
  std::string error;
  EXPECT_FALSE(InstallEncryptedDownload(Download(), DownloadManifest(), root_.InstalledCatalogue(),
                                        root_.InstalledManifest(), &error, nullptr, nullptr, &stop));
  EXPECT_EQ(error, kInstallCancelledText);
  EXPECT_EQ(Sha256File(Download(), &stop), "");
  EXPECT_EQ(Sha256Hex(ReadFile(root_.InstalledCatalogue())), Sha256Hex(ReleaseA().catalogue));
}

// The check of a catalogue file asks its stop request while it reads the tables, not only after its
// deciphering and unpacking, in each of the file's forms: a stop at its last ask still ends it.
TEST_F(InstallTest, TheCheckOfACatalogueAsksItsStopRequestWhileItReadsAndEndsThere) {
  const fs::path packed = root_.Tmp() / "packed.db.enc";
  const fs::path enciphered = root_.Tmp() / "enciphered.db.enc";
  WriteFile(packed, ReleaseA().catalogue);
  WriteFile(enciphered, ReleaseB().catalogue);
  const struct {
    fs::path file;
    int asksBeforeTheRead;  // after the deciphering, and after the unpacking
  } cases[] = {{packed, 2}, {enciphered, 1}, {PlainReleaseOne().plainFile, 0}};
  for (const auto& c : cases) {
    int asks = 0;
    std::string why;
    ASSERT_TRUE(ProjectorDatabase::CheckFile(c.file, &why, [&asks] { return ++asks < 0; })) << c.file << ": " << why;
    EXPECT_GT(asks, c.asksBeforeTheRead) << c.file;
    int asked = 0;
    EXPECT_FALSE(ProjectorDatabase::CheckFile(c.file, &why, [&asked, asks] { return ++asked >= asks; })) << c.file;
    EXPECT_EQ(why, kCatalogueReadStoppedText) << c.file;
  }
}
