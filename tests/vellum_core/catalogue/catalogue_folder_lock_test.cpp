// Loads beside another process that holds the catalogue folder's lock and was stopped: beside a
// stopped load they do not wait; beside a stopped install the process waits once, on whichever
// thread, then reads without waiting and says so once, until the lock is had again; where no lock
// can be had the catalogue is read without it and said once. The lock file: a lock another process
// holds through it is seen and waited for, a host that can only read it still takes a shared lock,
// it is made 0644 under any umask, and a stop request ends a wait. Waits are measured only as bounds
// that a wait of the whole wait would break.
#include "catalogue/catalogue_folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "catalogue_fixture.h"
#include "catalogue/catalogue_handle.h"
#include "../update/folder_lock_holder.h"
#include "permission_checks.h"

namespace {

using namespace vellum_core;
using catalogue_maker::CatalogueFileForm;
using folder_lock_test::StoppedFolderLockHolder;
using std::chrono::milliseconds;

using FolderLockTest = catalogue_test::InstalledCatalogueTest;

// A load wait far longer than the tests take: a load that waits it fails its bound.
constexpr milliseconds kLongLoadWait{20000};

// The load wait for one test (restored after).
class ScopedLoadWait {
 public:
  explicit ScopedLoadWait(milliseconds wait) { SetCatalogueLoadLockWaitForTesting(wait); }
  ~ScopedLoadWait() { SetCatalogueLoadLockWaitForTesting(milliseconds(-1)); }
};

milliseconds Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

std::string StayedLockedLine(const std::filesystem::path& folder, int ms) {
  return "[Projector] the catalogue folder " + folder.string() + " stayed locked by another process for " +
         std::to_string(ms) + " ms; the catalogue is read without waiting longer";
}

// The lines that say a wait ran out.
std::vector<std::string> WaitLines(const catalogue_test::CapturedCatalogueLog& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines())
    if (line.find("stayed locked") != std::string::npos) lines.push_back(line);
  return lines;
}

}  // namespace

TEST_F(FolderLockTest, ALoadBesideAStoppedLoadDoesNotWait) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &key_.Keys());
  const StoppedFolderLockHolder load(Catalogue().parent_path(), false);
  ASSERT_TRUE(load.Holding());
  const catalogue_test::CapturedCatalogueLog log;
  const ScopedLoadWait wait(kLongLoadWait);
  const auto start = std::chrono::steady_clock::now();
  const auto database = GetDatabase();
  EXPECT_LT(Since(start), kLongLoadWait / 2);
  ASSERT_NE(database, nullptr);
  EXPECT_TRUE(database->IsLoaded());
  EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

TEST_F(FolderLockTest, BesideAStoppedInstallTheProcessWaitsOnceThenReadsWithoutWaitingAndSaysSoOnce) {
  // No catalogue yet: every load looks for one under the lock, as the loads of a first start do.
  const StoppedFolderLockHolder install(Catalogue().parent_path(), true);
  ASSERT_TRUE(install.Holding());
  const catalogue_test::CapturedCatalogueLog log;
  {
    // The first wait runs out on another thread, as the start-up sync's would.
    const ScopedLoadWait wait(milliseconds(200));
    std::thread([] { EXPECT_EQ(GetDatabase(), nullptr); }).join();
  }
  EXPECT_EQ(WaitLines(log), std::vector<std::string>{StayedLockedLine(Catalogue().parent_path(), 200)});

  // Later loads on this thread, through the shared handle and as private snapshots, do not wait again.
  const ScopedLoadWait wait(kLongLoadWait);
  const auto start = std::chrono::steady_clock::now();
  for (int load = 0; load < 3; ++load) {
    EXPECT_EQ(GetDatabase(), nullptr);
    ProjectorDatabase database(Catalogue());
    EXPECT_FALSE(database.Load());
  }
  EXPECT_LT(Since(start), kLongLoadWait / 2);
  EXPECT_EQ(WaitLines(log).size(), 1u);
}

TEST_F(FolderLockTest, OnceTheLockIsHadAgainALaterStoppedHolderGetsAWaitAndALineOfItsOwn) {
  const ScopedLoadWait wait(milliseconds(200));
  const catalogue_test::CapturedCatalogueLog log;
  for (int holder = 0; holder < 2; ++holder) {
    {
      const StoppedFolderLockHolder install(Catalogue().parent_path(), true);
      ASSERT_TRUE(install.Holding());
      EXPECT_EQ(GetDatabase(), nullptr);
      EXPECT_EQ(GetDatabase(), nullptr);
    }
    EXPECT_EQ(GetDatabase(), nullptr);  // the holder is gone: this load has the lock
  }
  EXPECT_EQ(WaitLines(log), std::vector<std::string>(2, StayedLockedLine(Catalogue().parent_path(), 200)));
}

TEST_F(FolderLockTest, ThreadsThatWaitAtOnceShareTheWaitAndItsLine) {
  const StoppedFolderLockHolder install(Catalogue().parent_path(), true);
  ASSERT_TRUE(install.Holding());
  const ScopedLoadWait wait(milliseconds(300));
  const catalogue_test::CapturedCatalogueLog log;
  std::vector<std::thread> loads;
  for (int thread = 0; thread < 4; ++thread) loads.emplace_back([] { EXPECT_EQ(GetDatabase(), nullptr); });
  for (std::thread& load : loads) load.join();
  EXPECT_EQ(WaitLines(log), std::vector<std::string>{StayedLockedLine(Catalogue().parent_path(), 300)});
}

TEST_F(FolderLockTest, WhereNoLockCanBeHadTheCatalogueIsReadWithoutItAndSaidOnce) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &key_.Keys());
  const std::filesystem::path folder = Catalogue().parent_path();
  const std::filesystem::path lockFile = folder / kCatalogueLockFileName;
  const folder_lock_test::UnlockableFolder cases[] = {
      {"a folder it cannot write, without a lock file", false, 0555, 0},
      {"a lock file it cannot read", true, 0755, 0000},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(lockFile);
    ASSERT_TRUE(folder_lock_test::MakeUnlockable(folder, c)) << c.name;
    const catalogue_test::CapturedCatalogueLog log;
    bool loaded = false;
    {
      const permission_test::PermissionChecksBindThisThread asAnOrdinaryUser;
      ProjectorDatabase database(Catalogue());
      loaded = database.Load();
      const CatalogueReadLock again(Catalogue());
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(std::filesystem::exists(lockFile), c.lockFile) << c.name;  // nothing made where it cannot
    if (c.lockFile) ::chmod(lockFile.c_str(), 0644);  // its owner can use it again, root or not
    // The lock had again: the next case is said anew.
    EXPECT_TRUE(CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Exclusive, milliseconds(0)).Held());
    { const CatalogueReadLock had(Catalogue()); }
    EXPECT_TRUE(loaded) << c.name;
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"[Projector] the catalogue folder " + folder.string() +
                                                    " cannot be locked: Permission denied; the catalogue is read "
                                                    "without the lock"})
        << c.name;
  }
}

TEST_F(FolderLockTest, AHostThatCanOnlyReadTheFolderStillTakesASharedLock) {
  const std::filesystem::path folder = Catalogue().parent_path();
  const std::filesystem::path lockFile = folder / kCatalogueLockFileName;
  // Another host that can write the folder made the lock file and holds it in its install (it opened
  // the file while it could write it); this one can only read both.
  ASSERT_TRUE(CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Shared, milliseconds(0)).Held());
  std::optional<StoppedFolderLockHolder> install(std::in_place, folder, true);
  ASSERT_TRUE(install->Holding());
  ASSERT_EQ(::chmod(lockFile.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  std::optional<CatalogueFolderLock> load;
  {
    const permission_test::PermissionChecksBindThisThread asAnOrdinaryUser;
    // The other host's install is seen through the read-only open.
    EXPECT_EQ(CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Shared, milliseconds(100)).GetState(),
              CatalogueFolderLock::State::TimedOut);
    install.reset();
    load.emplace(folder, CatalogueFolderLock::Mode::Shared, milliseconds(0));
    EXPECT_TRUE(load->Held()) << load->Failure();
    // This host cannot install here.
    const CatalogueFolderLock ownInstall(folder, CatalogueFolderLock::Mode::Exclusive, milliseconds(0));
    EXPECT_EQ(ownInstall.GetState(), CatalogueFolderLock::State::Unavailable);
    EXPECT_EQ(ownInstall.Failure(), "the catalogue folder " + folder.string() + " cannot be locked: Permission denied");
  }
  ::chmod(folder.c_str(), 0755);
  ::chmod(lockFile.c_str(), 0644);  // writable again for its owner, as it always is for root
  // While the read-only shared lock is held, an install of a host that can write the lock file waits.
  EXPECT_EQ(CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Exclusive, milliseconds(0)).GetState(),
            CatalogueFolderLock::State::TimedOut);
  load.reset();
  EXPECT_TRUE(CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Exclusive, milliseconds(0)).Held());
}

TEST_F(FolderLockTest, TheLockFileIsMadeReadableByEveryoneWhateverTheUmask) {
  for (const auto mode : {CatalogueFolderLock::Mode::Shared, CatalogueFolderLock::Mode::Exclusive}) {
    const std::filesystem::path lockFile = Catalogue().parent_path() / kCatalogueLockFileName;
    std::filesystem::remove(lockFile);
    const mode_t before = ::umask(077);
    const bool held = CatalogueFolderLock(Catalogue().parent_path(), mode, milliseconds(0)).Held();
    ::umask(before);
    ASSERT_TRUE(held);
    struct stat st {};
    ASSERT_EQ(::lstat(lockFile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_size, 0);
  }
}

TEST_F(FolderLockTest, ALockHeldByAnotherProcessThroughTheFileIsSeenAndWaitedFor) {
  const std::filesystem::path folder = Catalogue().parent_path();
  for (const auto mode : {CatalogueFolderLock::Mode::Shared, CatalogueFolderLock::Mode::Exclusive}) {
    StoppedFolderLockHolder install(folder, true, false);  // a running install of another process
    ASSERT_TRUE(install.Holding());
    EXPECT_EQ(CatalogueFolderLock(folder, mode, milliseconds(0)).GetState(), CatalogueFolderLock::State::TimedOut);
    std::atomic<bool> ended{false};
    std::thread ending([&] {
      std::this_thread::sleep_for(milliseconds(300));
      ended = true;
      install.Kill();
    });
    const CatalogueFolderLock lock(folder, mode, kLongLoadWait);
    const bool endedFirst = ended;
    ending.join();
    EXPECT_TRUE(lock.Held()) << lock.Failure();
    EXPECT_TRUE(endedFirst);  // the lock was had only once the holder was gone
  }
  // Another process's load keeps an install out but lets loads in.
  const StoppedFolderLockHolder load(folder, false);
  ASSERT_TRUE(load.Holding());
  EXPECT_TRUE(CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Shared, milliseconds(0)).Held());
  EXPECT_EQ(CatalogueFolderLock(folder, CatalogueFolderLock::Mode::Exclusive, milliseconds(0)).GetState(),
            CatalogueFolderLock::State::TimedOut);
}

TEST_F(FolderLockTest, AStopRequestEndsTheWaitAtOnce) {
  const StoppedFolderLockHolder install(Catalogue().parent_path(), true);
  ASSERT_TRUE(install.Holding());
  std::atomic<bool> stop{false};
  std::thread stopping([&] {
    std::this_thread::sleep_for(milliseconds(200));
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const CatalogueFolderLock lock(Catalogue().parent_path(), CatalogueFolderLock::Mode::Exclusive, kLongLoadWait,
                                 [&stop] { return stop.load(); });
  stopping.join();
  EXPECT_LT(Since(start), kLongLoadWait / 2);
  EXPECT_EQ(lock.GetState(), CatalogueFolderLock::State::Stopped);
  EXPECT_EQ(lock.Failure(), "the wait for the catalogue folder " + Catalogue().parent_path().string() + " was cancelled");
}
