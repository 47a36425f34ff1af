// The catalogue folder's lock file as users, administrators and file systems meet it: it is made so
// that every user who may write the folder can lock it; a lock file removed or replaced while an
// install holds it stops that install before its next rename, also beside a second install of
// another user; a lock taken on a file replaced meanwhile is taken again on the file now there; only
// a regular file at its path is ever locked (a link, a FIFO, a device or a folder there is refused
// by name, and a load never blocks on a FIFO); the lock call's errors refuse the install or let it
// go on by their class; a file where the catalogue's folder should be and a link to a folder at the
// catalogue's path are what they are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "catalogue/catalogue_folder_lock.h"
#include "catalogue/catalogue_key_source.h"
#include "child_test_process.h"
#include "folder_lock_holder.h"
#include "install_child.h"
#include "permission_checks.h"
#include "update/catalogue_install.h"
#include "update_test_support.h"

using namespace vellum_core;
using namespace update_test;

namespace {

using std::chrono::milliseconds;

// A user and groups of the tests that act as other users (ids no account needs).
constexpr uid_t kPluginOwner = 65534;
constexpr uid_t kUserA = 65533;
constexpr uid_t kUserB = 65532;
constexpr gid_t kSharedGroup = 65530;

// How long a step of these tests may take before it counts as blocked: far longer than any of them
// takes, reached only when something waits for ever.
constexpr std::chrono::seconds kBlockedBound{20};

fs::path LockFileOf(const fs::path& folder) { return folder / kCatalogueLockFileName; }

// Writes release `release` into `folder` as a download: its catalogue and manifest.
void WriteDownload(const fs::path& folder, const Release& release) {
  WriteFile(folder / "projectors.db.enc", release.catalogue);
  WriteFile(folder / "projectors.manifest", release.manifest);
}

bool InstallDownload(const TestRoot& root, const fs::path& download, std::string& error) {
  return InstallEncryptedDownload(download / "projectors.db.enc", download / "projectors.manifest",
                                  root.InstalledCatalogue(), root.InstalledManifest(), &error);
}

// Whether the installed pair is `release`'s: its catalogue under its own manifest.
bool InstalledPairIs(const TestRoot& root, const Release& release) {
  return fs::is_regular_file(root.InstalledCatalogue()) &&
         Sha256Hex(ReadFile(root.InstalledCatalogue())) == Sha256Hex(release.catalogue) &&
         ReadFile(root.InstalledManifest()) == release.manifest;
}

// What someone does to the lock file while a holder has it.
enum class LockFileChange {
  Removed,    // rm
  Replaced,   // a new empty file renamed over it (writable by everyone, so any user can lock it)
  MovedAway,  // mv to another name
};

const char* ChangeName(LockFileChange change) {
  switch (change) {
    case LockFileChange::Removed: return "removed";
    case LockFileChange::Replaced: return "replaced";
    case LockFileChange::MovedAway: return "moved away";
  }
  return "";
}

void ChangeLockFile(const fs::path& folder, LockFileChange change) {
  const fs::path lockFile = LockFileOf(folder);
  switch (change) {
    case LockFileChange::Removed:
      fs::remove(lockFile);
      break;
    case LockFileChange::Replaced: {
      const fs::path fresh = folder / "fresh.lock";
      WriteFile(fresh, "");
      fs::permissions(fresh, fs::perms(0666));
      fs::rename(fresh, lockFile);
      break;
    }
    case LockFileChange::MovedAway:
      fs::rename(lockFile, folder / "moved.lock");
      break;
  }
}

std::string LostLockText(const fs::path& folder) {
  return "the lock file " + LockFileOf(folder).string() + " was removed or replaced while it was held";
}

// Runs `act` on a thread of its own that pauses the first time the install step `step` starts,
// until Resume: a holder of the lock caught between two of its steps.
class PausedAtInstallStep {
 public:
  PausedAtInstallStep(InstallStep step, std::function<void()> act) {
    SetInstallStepHookForTesting([this, step](InstallStep reached) {
      if (reached != step) return false;
      std::unique_lock lock(mutex_);
      if (paused_) return false;
      paused_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return resumed_; });
      return false;
    });
    thread_ = std::thread(std::move(act));
  }
  ~PausedAtInstallStep() { Resume(); }
  PausedAtInstallStep(const PausedAtInstallStep&) = delete;
  PausedAtInstallStep& operator=(const PausedAtInstallStep&) = delete;

  // True once the step was reached; false when the act ended first or after kBlockedBound.
  bool WaitUntilPaused() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBlockedBound, [this] { return paused_; });
  }
  // Lets the act go on and waits for its end.
  void Resume() {
    {
      std::lock_guard lock(mutex_);
      resumed_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    SetInstallStepHookForTesting(nullptr);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  bool resumed_ = false;
  std::thread thread_;
};

}  // namespace

TEST(CatalogueLockFile, TheLockFileIsMadeSoThatEveryUserWhoMayWriteTheFolderCanInstall) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the lock file is made and used by several users";
  struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
  };
  const struct {
    const char* name;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    std::optional<User> maker;  // who makes the lock file (a plain start's load); root when none
    User installer;             // who installs next
    mode_t lockMode;            // the lock file as it is made
  } cases[] = {
      {"a start as root, then the plugin's owner", kPluginOwner, kPluginOwner, 0755, std::nullopt,
       {kPluginOwner, kPluginOwner, {}}, 0644},
      {"a group-shared folder: user A starts, user B installs", kUserA, kSharedGroup, 02775,
       User{kUserA, kUserA, {kSharedGroup}}, {kUserB, kUserB, {kSharedGroup}}, 0664},
  };
  for (const auto& c : cases) {
    TestRoot root;
    InstallRelease(root, ReleaseA());
    const fs::path folder = root.InstalledCatalogue().parent_path();
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderGroup), 0) << c.name;
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0) << c.name;
    const fs::path download = root.Path() / "download";
    WriteDownload(download, ReleaseB());
    {
      const mode_t before = ::umask(077);
      std::optional<permission_test::ActAsUserOnThisThread> maker;
      if (c.maker) maker.emplace(c.maker->uid, c.maker->gid, c.maker->groups);
      const bool made = CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Shared, milliseconds(0)).Held();
      maker.reset();
      ::umask(before);
      ASSERT_TRUE(made) << c.name;
    }
    struct stat st {};
    ASSERT_EQ(::lstat(LockFileOf(folder).c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_uid, c.folderOwner) << c.name;
    EXPECT_EQ(st.st_gid, c.folderGroup) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.lockMode) << c.name;

    std::string error;
    bool installed = false;
    {
      const permission_test::ActAsUserOnThisThread installer(c.installer.uid, c.installer.gid, c.installer.groups);
      ASSERT_TRUE(installer.Active()) << c.name;
      installed = InstallFileStaged(download / "projectors.db.enc", root.InstalledCatalogue(), &error);
    }
    EXPECT_TRUE(installed) << c.name << ": " << error;
    EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(ReleaseB().catalogue)) << c.name;
  }
}

TEST(CatalogueLockFile, ALockFileTakenAwayWhileHeldStopsTheHolderBeforeItsNextRenameOrRemoval) {
  enum class Act { Install, Repair };
  enum class Before { ReleaseA, EarlierVersionsBackup, StagingLeftover };
  const struct {
    const char* name;
    Before before;
    Act act;
    InstallStep step;
  } steps[] = {
      {"the catalogue's rename", Before::ReleaseA, Act::Install, InstallStep::PromoteRename},
      {"the manifest's rename", Before::ReleaseA, Act::Install, InstallStep::ManifestRename},
      {"the repair's rename of a backup", Before::EarlierVersionsBackup, Act::Repair, InstallStep::RestoreBackup},
      {"the repair's removal of a staging file", Before::StagingLeftover, Act::Repair, InstallStep::RepairStaging},
  };
  for (const auto& s : steps) {
    for (const LockFileChange change : {LockFileChange::Removed, LockFileChange::Replaced, LockFileChange::MovedAway}) {
      const std::string name = std::string(s.name) + ", lock file " + ChangeName(change);
      TestRoot root;
      const fs::path folder = root.InstalledCatalogue().parent_path();
      const fs::path backup = root.InstalledCatalogue().string() + ".bak";
      const fs::path leftover = root.InstalledCatalogue().string() + ".new-abc123";
      fs::create_directories(folder);
      if (s.before == Before::EarlierVersionsBackup) WriteFile(backup, ReleaseA().catalogue);
      else InstallRelease(root, ReleaseA());
      if (s.before == Before::StagingLeftover) WriteFile(leftover, "half a catalogue");
      const fs::path download = root.Path() / "download";
      WriteDownload(download, ReleaseB());

      bool installed = true;
      std::string error;
      PausedAtInstallStep holder(s.step, [&] {
        if (s.act == Act::Install) installed = InstallDownload(root, download, error);
        else RepairCatalogueFolder(root.InstalledCatalogue(), root.InstalledManifest());
      });
      ASSERT_TRUE(holder.WaitUntilPaused()) << name;
      ChangeLockFile(folder, change);
      // Another process takes the lock on the lock file now at the path, as a second install would.
      const folder_lock_test::StoppedFolderLockHolder second(folder, true);
      ASSERT_TRUE(second.Holding()) << name;
      holder.Resume();

      switch (s.step) {
        case InstallStep::PromoteRename:
          EXPECT_FALSE(installed) << name;
          EXPECT_EQ(error, "unable to install encrypted database: unable to promote staged database: " +
                               LostLockText(folder))
              << name;
          EXPECT_TRUE(InstalledPairIs(root, ReleaseA())) << name;
          break;
        case InstallStep::ManifestRename:
          // What is installed stays: the catalogue, under the manifest the next update replaces.
          EXPECT_FALSE(installed) << name;
          EXPECT_EQ(error, "database installed but manifest update failed: " + LostLockText(folder)) << name;
          EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(ReleaseB().catalogue)) << name;
          EXPECT_EQ(ReadFile(root.InstalledManifest()), ReleaseA().manifest) << name;
          break;
        case InstallStep::RestoreBackup:
          EXPECT_FALSE(fs::exists(root.InstalledCatalogue())) << name;
          EXPECT_EQ(Sha256Hex(ReadFile(backup)), Sha256Hex(ReleaseA().catalogue)) << name;
          break;
        default:
          EXPECT_EQ(ReadFile(leftover), "half a catalogue") << name;
          break;
      }
      // The install's own staging files went with it.
      for (const std::string& entry : NamesBesideThePair(folder))
        EXPECT_TRUE(entry.find(".new-") == std::string::npos || fs::path(entry) == leftover.filename())
            << name << ": " << entry;
    }
  }
}

TEST(CatalogueLockFile, AnotherUsersInstallOnANewLockFileAndTheHolderNeverLeaveAMixedPair) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root: the second install runs as another user, whose repair leaves this user's staging";
  for (const InstallStep step : {InstallStep::PromoteRename, InstallStep::ManifestRename}) {
    for (const LockFileChange change : {LockFileChange::Removed, LockFileChange::Replaced}) {
      const std::string name = std::string(step == InstallStep::PromoteRename ? "before the catalogue's rename"
                                                                              : "before the manifest's rename") +
                               ", lock file " + ChangeName(change);
      TestRoot root;
      InstallRelease(root, ReleaseA());
      const fs::path folder = root.InstalledCatalogue().parent_path();
      ASSERT_EQ(::chown(folder.c_str(), kPluginOwner, kPluginOwner), 0);
      // The holder installs 2025.2; the second install, of the plugin's owner, the newer 2025.3.
      const fs::path download = root.Path() / "download";
      WriteDownload(download, ReleaseB());
      const Release newer = WithVersion(ReleaseA(), "2025.3");
      const fs::path otherDownload = root.Path() / "other-download";
      WriteDownload(otherDownload, newer);
      // The key, readable by the other user.
      const fs::path key = root.Path() / "catalogue.key";
      WriteFile(key, ReadFile(std::getenv(kCatalogueKeyFileVariable)));
      const ScopedEnv keySetting(kCatalogueKeyFileVariable, key.string());

      bool installed = true;
      std::string error;
      PausedAtInstallStep holder(step, [&] { installed = InstallDownload(root, download, error); });
      ASSERT_TRUE(holder.WaitUntilPaused()) << name;
      ChangeLockFile(folder, change);
      InstallChildRun run;
      run.download = otherDownload;
      run.catalogue = root.InstalledCatalogue();
      run.manifest = root.InstalledManifest();
      run.asUser = kPluginOwner;
      const fs::path log = root.Path() / "second.log";
      const pid_t second = SpawnInstallChild(run, log);
      ASSERT_GT(second, 0) << name;
      EXPECT_EQ(WaitForChild(second), 0) << name << ":\n" << ReadFile(log);
      holder.Resume();

      EXPECT_FALSE(installed) << name;
      EXPECT_NE(error.find(LostLockText(folder)), std::string::npos) << name << ": " << error;
      EXPECT_TRUE(InstalledPairIs(root, newer)) << name << ": manifest\n" << ReadFile(root.InstalledManifest());
    }
  }
}

namespace {

// The lock call of the seam tests: what it does to the lock file before it locks, and how often.
std::atomic<int> g_changeBeforeLock{-1};   // a LockFileChange, or -1 for none
std::atomic<int> g_changesLeft{0};         // how many more calls change it
const fs::path* g_changedFolder = nullptr;

int ChangeTheLockFileThenLock(int fd, int command, struct flock* range) {
  if (g_changesLeft.fetch_sub(1) > 0)
    ChangeLockFile(*g_changedFolder, static_cast<LockFileChange>(g_changeBeforeLock.load()));
  return ::fcntl(fd, command, range);
}

std::atomic<int> g_lockCallError{0};

int FailingLockCall(int, int, struct flock*) {
  errno = g_lockCallError.load();
  return -1;
}

// The lock call put in place for one test (restored after).
class LockCallForThisTest {
 public:
  explicit LockCallForThisTest(CatalogueLockCall call) { SetCatalogueLockCallForTesting(call); }
  ~LockCallForThisTest() { SetCatalogueLockCallForTesting(nullptr); }
};

}  // namespace

TEST(CatalogueLockFile, ALockTakenOnAFileReplacedBeforeTheLockIsTakenOnTheFileNowThere) {
  const struct {
    const char* name;
    LockFileChange change;
    int changes;  // calls that change the file before they lock it
    bool held;
  } cases[] = {
      {"removed once", LockFileChange::Removed, 1, true},
      {"replaced once", LockFileChange::Replaced, 1, true},
      {"replaced at every try", LockFileChange::Replaced, 1000, false},
  };
  for (const auto& c : cases) {
    TestRoot root;
    InstallRelease(root, ReleaseA());
    const fs::path folder = root.InstalledCatalogue().parent_path();
    g_changedFolder = &folder;
    g_changeBeforeLock = static_cast<int>(c.change);
    g_changesLeft = c.changes;
    std::optional<CatalogueFolderLock> lock;
    {
      const LockCallForThisTest call(ChangeTheLockFileThenLock);
      lock.emplace(folder, CatalogueFolderLock::Mode::Exclusive, milliseconds(0));
    }
    if (!c.held) {
      EXPECT_EQ(lock->GetState(), CatalogueFolderLock::State::Unavailable) << c.name;
      EXPECT_EQ(lock->Failure(), "the catalogue folder " + folder.string() + " cannot be locked: " +
                                     LostLockText(folder))
          << c.name;
      continue;
    }
    ASSERT_TRUE(lock->Held()) << c.name << ": " << lock->Failure();
    std::string why;
    EXPECT_TRUE(lock->StillTheLockFile(&why)) << c.name << ": " << why;
    // The file at the path is the one locked: no other lock is had on it.
    EXPECT_EQ(CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Shared, milliseconds(0)).GetState(),
              CatalogueFolderLock::State::TimedOut)
        << c.name;
  }
}

TEST(CatalogueLockFile, TheLockCallsErrorsRefuseTheInstallOrLetItGoOnByTheirClass) {
  const struct {
    const char* name;
    int error;
    bool goesOn;  // a file system without such locks: installed without one, as the README says
  } cases[] = {
      {"EIO", EIO, false},
      {"ENOMEM", ENOMEM, false},
      {"ENOLCK", ENOLCK, true},
      {"EOPNOTSUPP", EOPNOTSUPP, true},
  };
  for (const auto& c : cases) {
    TestRoot root;
    InstallRelease(root, ReleaseA());
    const fs::path folder = root.InstalledCatalogue().parent_path();
    const fs::path download = root.Path() / "download";
    WriteDownload(download, ReleaseB());
    g_lockCallError = c.error;
    std::string error;
    bool installed = false;
    {
      const LockCallForThisTest call(FailingLockCall);
      installed = InstallDownload(root, download, error);
    }
    EXPECT_EQ(installed, c.goesOn) << c.name << ": " << error;
    if (c.goesOn) {
      EXPECT_TRUE(InstalledPairIs(root, ReleaseB())) << c.name;
    } else {
      EXPECT_EQ(error, "unable to install encrypted database: the catalogue folder " + folder.string() +
                           " cannot be locked: " + std::strerror(c.error))
          << c.name;
      EXPECT_TRUE(InstalledPairIs(root, ReleaseA())) << c.name;
    }
  }
}

namespace {

// Takes a load's shared lock on `folder` with permission checks binding it (a host without root), on
// a thread of its own. A load that has not ended within kBlockedBound (blocked opening a FIFO at the
// lock file's path) is freed by a writer opening the FIFO, and `blocked` says so.
CatalogueFolderLock::State LoadsLockState(const fs::path& folder, std::string& failure, bool& blocked) {
  std::promise<std::pair<CatalogueFolderLock::State, std::string>> result;
  auto ended = result.get_future();
  std::thread load([&folder, &result] {
    const permission_test::PermissionChecksBindThisThread asAnOrdinaryUser;
    const CatalogueFolderLock lock(folder, CatalogueFolderLock::Mode::Shared, milliseconds(0));
    result.set_value({lock.GetState(), lock.Failure()});
  });
  blocked = ended.wait_for(kBlockedBound) != std::future_status::ready;
  while (ended.wait_for(milliseconds(50)) != std::future_status::ready) {
    const int writer = ::open(LockFileOf(folder).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  load.join();
  const auto [state, text] = ended.get();
  failure = text;
  return state;
}

}  // namespace

TEST(CatalogueLockFile, OnlyARegularFileAtTheLockFilesPathIsLockedAndNothingWaitsOnWhatIsThere) {
  const struct {
    const char* name;
    std::function<int(const fs::path& lockFile, const fs::path& elsewhere)> make;  // 0, or errno
    mode_t kind;
  } cases[] = {
      {"a link to a regular file",
       [](const fs::path& lockFile, const fs::path& elsewhere) {
         WriteFile(elsewhere / "target", "");
         return ::symlink((elsewhere / "target").c_str(), lockFile.c_str()) == 0 ? 0 : errno;
       },
       S_IFLNK},
      {"a link to nothing",
       [](const fs::path& lockFile, const fs::path& elsewhere) {
         return ::symlink((elsewhere / "nothing").c_str(), lockFile.c_str()) == 0 ? 0 : errno;
       },
       S_IFLNK},
      {"a FIFO of mode 0444",
       [](const fs::path& lockFile, const fs::path&) { return ::mkfifo(lockFile.c_str(), 0444) == 0 ? 0 : errno; },
       S_IFIFO},
      {"a folder",
       [](const fs::path& lockFile, const fs::path&) { return ::mkdir(lockFile.c_str(), 0755) == 0 ? 0 : errno; },
       S_IFDIR},
      {"a character device",
       [](const fs::path& lockFile, const fs::path&) {
         return ::mknod(lockFile.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 ? 0 : errno;
       },
       S_IFCHR},
  };
  for (const auto& c : cases) {
    TestRoot root;
    InstallRelease(root, ReleaseA());
    const fs::path folder = root.InstalledCatalogue().parent_path();
    const fs::path elsewhere = root.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    if (const int error = c.make(LockFileOf(folder), elsewhere); error != 0) {
      // Making a device needs root (and a system that lets it); the other cases still run.
      EXPECT_TRUE(c.kind == S_IFCHR && (error == EPERM || error == EACCES)) << c.name << ": " << std::strerror(error);
      continue;
    }
    const std::string refusal =
        "the catalogue folder " + folder.string() + " cannot be locked: projectors.lock is not a regular file";
    EXPECT_EQ(InstallRefusal(root.InstalledCatalogue()), refusal) << c.name;
    const fs::path download = root.Path() / "download";
    WriteDownload(download, ReleaseB());
    std::string error;
    EXPECT_FALSE(InstallDownload(root, download, error)) << c.name;
    EXPECT_EQ(error, "unable to install encrypted database: " + refusal) << c.name;
    EXPECT_TRUE(InstalledPairIs(root, ReleaseA())) << c.name;

    std::string failure;
    bool blocked = false;
    EXPECT_EQ(LoadsLockState(folder, failure, blocked), CatalogueFolderLock::State::Unavailable) << c.name;
    EXPECT_FALSE(blocked) << c.name << ": the load waited on what is at the lock file's path";
    EXPECT_EQ(failure, refusal) << c.name;

    struct stat st {};
    ASSERT_EQ(::lstat(LockFileOf(folder).c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & S_IFMT, c.kind) << c.name;
    if (fs::exists(elsewhere / "target")) {
      EXPECT_EQ(fs::file_size(elsewhere / "target"), 0u) << c.name;
    }
  }
}

TEST(CatalogueLockFile, AFileWhereTheCataloguesFolderShouldBeIsSaidAsNoFolder) {
  for (const int levelsUp : {1, 2}) {  // the catalogue's folder, the folder above it
    TestRoot root;
    fs::path standIn = root.InstalledCatalogue().parent_path();
    for (int level = 1; level < levelsUp; ++level) standIn = standIn.parent_path();
    WriteFile(standIn, "somebody's file");
    const std::string reason = "unable to create target directory: Not a directory";
    EXPECT_EQ(InstallRefusal(root.InstalledCatalogue()), reason) << standIn;
    const fs::path download = root.Path() / "download";
    WriteDownload(download, ReleaseB());
    std::string error;
    EXPECT_FALSE(InstallDownload(root, download, error)) << standIn;
    EXPECT_EQ(error, "unable to install encrypted database: " + reason) << standIn;
    EXPECT_EQ(ReadFile(standIn), "somebody's file");
  }
}

TEST(CatalogueLockFile, ALinkToAFolderAtTheCataloguesPathIsNoFolderAndTheInstallReplacesIt) {
  TestRoot root;
  const fs::path linked = root.Path() / "linked folder";
  WriteFile(linked / "somebody's file", "kept");
  fs::create_directories(root.InstalledCatalogue().parent_path());
  fs::create_directory_symlink(linked, root.InstalledCatalogue());
  EXPECT_EQ(FolderInCataloguesPlace(root.InstalledCatalogue()), "");
  EXPECT_EQ(InstallRefusal(root.InstalledCatalogue()), "");
  const ManifestSnapshot found = TakeInstalledSnapshot(root.InstalledCatalogue(), root.InstalledManifest());
  EXPECT_FALSE(found.catalogueExists);
  EXPECT_EQ(found.folderInPlace, "");
  const fs::path download = root.Path() / "download";
  WriteDownload(download, ReleaseB());
  std::string error;
  EXPECT_TRUE(InstallDownload(root, download, error)) << error;
  EXPECT_FALSE(fs::is_symlink(root.InstalledCatalogue()));
  EXPECT_TRUE(InstalledPairIs(root, ReleaseB()));
  EXPECT_EQ(ReadFile(linked / "somebody's file"), "kept");
}
