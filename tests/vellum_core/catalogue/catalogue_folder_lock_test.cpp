// Loads beside another process that holds the catalogue folder's lock and was stopped: beside a
// stopped load they do not wait; beside a stopped install the process waits once, on whichever
// thread, then reads without waiting and says so once, until the lock is had again; a folder that
// cannot be opened for the lock is read without it and said once. Waits are measured only as bounds
// that a wait of the whole load wait would break.
#include "catalogue/catalogue_folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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

TEST_F(FolderLockTest, AFolderThatCannotBeOpenedForTheLockIsReadWithoutItAndSaidOnce) {
  catalogue_test::MakeSampleCatalogue(Catalogue(), CatalogueFileForm::PackedEnciphered, &key_.Keys());
  const std::filesystem::path folder = Catalogue().parent_path();
  // Search and write but no read: the catalogue opens by its name, the folder itself does not.
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  const catalogue_test::CapturedCatalogueLog log;
  decltype(GetDatabase()) database;
  {
    const permission_test::PermissionChecksBindThisThread asAnOrdinaryUser;
    database = GetDatabase();
    const CatalogueReadLock again(Catalogue());
  }
  ::chmod(folder.c_str(), 0700);
  ASSERT_NE(database, nullptr);
  EXPECT_TRUE(database->IsLoaded());
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"[Projector] the catalogue folder " + folder.string() +
                                                  " cannot be locked: Permission denied; the catalogue is read "
                                                  "without the lock"});
}
