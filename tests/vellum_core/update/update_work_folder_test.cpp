// The update client's work folders: every run removes the folders that killed runs left, of every
// kind the client makes and wherever they stand in a large temporary folder, and nothing else (not
// another user's); the temporary folder is TMPDIR when set and not empty, else /tmp; a new folder
// whose lock the file system refuses is removed again and the reason said, while one whose lock
// another run took first is left to it and another name is tried.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "permission_checks.h"
#include "update/update_work_folder.h"
#include "update_test_support.h"

using namespace vellum_core;
using namespace update_test;

namespace {

const char* const kClientFolderKinds[] = {"vellum-core-check", "vellum-core-full-update", "vellum-core-delta-update"};

// The lock call of a file system whose lock service is down.
int LockWithoutLockService(int, int) {
  errno = ENOLCK;
  return -1;
}

// The lock call of a run whose new folder another run's cleaner takes first: on its first call the
// folder is locked through another open of it (as that cleaner holds it), so the real call then
// finds it held (EWOULDBLOCK). Later calls are the real call.
int g_takenFolder = -1;
int LockWithACleanerFirst(int fd, int operation) {
  if (g_takenFolder < 0) {
    g_takenFolder = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_takenFolder < 0 || ::flock(g_takenFolder, LOCK_EX | LOCK_NB) != 0) return -1;
  }
  return ::flock(fd, operation);
}

// The names in `folder`.
std::vector<std::string> EntriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class WorkFolderTest : public ::testing::Test {
 protected:
  // A folder as a killed run of `kind` leaves it: its download inside, its lock dropped.
  fs::path PlantDeadFolder(const std::string& kind, const std::string& suffix) {
    const fs::path folder = root_.Tmp() / (kind + "-" + suffix);
    WriteFile(folder / "projectors.db.enc", "half a download");
    return folder;
  }

  TestRoot root_;
};

TEST_F(WorkFolderTest, EveryRunRemovesTheDeadFoldersOfEveryKindAndNothingElse) {
  const fs::path elsewhere = root_.Path() / "elsewhere";
  WriteFile(elsewhere / "keep.txt", "keep");
  for (const char* runKind : kClientFolderKinds) {
    std::vector<fs::path> dead;
    for (const char* kind : kClientFolderKinds) dead.push_back(PlantDeadFolder(kind, "dead00"));
    // A live run's folder (its lock held), names of another form, a file and a link at a work
    // folder's name: all stay as they are.
    const fs::path live = PlantDeadFolder("vellum-core-full-update", "live00");
    const int liveLock = ::open(live.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(liveLock, LOCK_EX), 0);
    const std::vector<fs::path> kept = {
        live,
        PlantDeadFolder("vellum-core-check", "dead0"),
        PlantDeadFolder("vellum-core-check", "dead000"),
        PlantDeadFolder("vellum-core-other", "dead00"),
        PlantDeadFolder("vellum-core-checkX", "dead00"),
        root_.Tmp() / "vellum-core-check-file00",
        root_.Tmp() / "vellum-core-check-link00",
    };
    WriteFile(kept[5], "a file");
    fs::create_directory_symlink(elsewhere, kept[6]);

    WorkFolder folder;
    std::string error;
    ASSERT_TRUE(PrepareWorkFolder(runKind, folder, &error)) << error;
    for (const fs::path& path : dead) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << runKind << " " << path;
    for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << runKind << " " << path;
    EXPECT_EQ(ReadFile(live / "projectors.db.enc"), "half a download");
    EXPECT_EQ(ReadFile(elsewhere / "keep.txt"), "keep");
    ::close(liveLock);
    for (const fs::path& path : kept) fs::remove_all(path);
  }
}

TEST_F(WorkFolderTest, DeadFoldersAmongManyEntriesAreRemoved) {
  // Ten thousand other entries; the dead folders stand wherever the folder's order puts them, far
  // past the first few thousand entries for most of them.
  for (int i = 0; i < 10000; ++i) {
    const int fd = ::open((root_.Tmp() / ("other-" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  std::vector<fs::path> dead;
  for (int i = 0; i < 16; ++i) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "dead%02d", i);
    dead.push_back(PlantDeadFolder(kClientFolderKinds[i % 3], suffix));
  }
  WorkFolder folder;
  std::string error;
  ASSERT_TRUE(PrepareWorkFolder("vellum-core-check", folder, &error)) << error;
  for (const fs::path& path : dead) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(root_.Tmp() / "other-9999"));
}

TEST_F(WorkFolderTest, AnotherUsersDeadFolderStays) {
  const fs::path mine = PlantDeadFolder("vellum-core-check", "mine00");
  const fs::path theirs = PlantDeadFolder("vellum-core-check", "their0");
  // Only root can give a folder away; as an ordinary user no other user's folder can be made here.
  if (!permission_test::GiveToAnotherUser(theirs) || !permission_test::GiveToAnotherUser(theirs / "projectors.db.enc"))
    GTEST_SKIP() << "this user cannot give a folder to another user";
  WorkFolder folder;
  std::string error;
  ASSERT_TRUE(PrepareWorkFolder("vellum-core-check", folder, &error)) << error;
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_EQ(ReadFile(theirs / "projectors.db.enc"), "half a download");
  // The start's own removal keeps it too.
  RemoveDeadWorkFolders();
  EXPECT_EQ(ReadFile(theirs / "projectors.db.enc"), "half a download");
}

TEST_F(WorkFolderTest, ANewFolderWhoseLockIsRefusedGoesAgainAndTheReasonIsSaid) {
  const fs::path dead = PlantDeadFolder("vellum-core-check", "dead00");
  const std::vector<std::string> before = EntriesOf(root_.Tmp());
  SetWorkFolderLockCallForTesting(LockWithoutLockService);
  std::string errors[2];
  bool made[2] = {true, true};
  for (int run = 0; run < 2; ++run) {
    WorkFolder folder;
    made[run] = PrepareWorkFolder("vellum-core-check", folder, &errors[run]);
  }
  SetWorkFolderLockCallForTesting(nullptr);
  for (int run = 0; run < 2; ++run) {
    EXPECT_FALSE(made[run]);
    EXPECT_EQ(errors[run], "cannot create work folder " + (root_.Tmp() / "vellum-core-check").string() +
                               "-XXXXXX: cannot lock it: No locks available");
  }
  // Nothing was left behind, and the dead folder, whose lock could not be had either, stays.
  EXPECT_EQ(EntriesOf(root_.Tmp()), before);
  EXPECT_TRUE(fs::exists(dead));
  // With its lock back, the next run works and cleans.
  WorkFolder folder;
  std::string error;
  ASSERT_TRUE(PrepareWorkFolder("vellum-core-check", folder, &error)) << error;
  EXPECT_FALSE(fs::exists(dead));
}

TEST_F(WorkFolderTest, ANewFolderThatAnotherRunLockedFirstIsLeftToItAndAnotherNameIsTried) {
  SetWorkFolderLockCallForTesting(LockWithACleanerFirst);
  WorkFolder folder;
  std::string error;
  const bool made = PrepareWorkFolder("vellum-core-check", folder, &error);
  SetWorkFolderLockCallForTesting(nullptr);
  ASSERT_GE(g_takenFolder, 0);
  EXPECT_TRUE(made) << error;
  // The run works in a folder of its own, and the one the other run holds stays for it.
  const std::vector<std::string> entries = EntriesOf(root_.Tmp());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), folder.Path().filename().string()), 1);
  const fs::path taken = root_.Tmp() / (entries[0] == folder.Path().filename().string() ? entries[1] : entries[0]);
  struct stat takenStat {}, heldStat {};
  ASSERT_EQ(::stat(taken.c_str(), &takenStat), 0);
  ASSERT_EQ(::fstat(g_takenFolder, &heldStat), 0);
  EXPECT_EQ(takenStat.st_ino, heldStat.st_ino);
  // Once that run lets go, the next run removes it.
  ::close(g_takenFolder);
  g_takenFolder = -1;
  WorkFolder next;
  ASSERT_TRUE(PrepareWorkFolder("vellum-core-check", next, &error)) << error;
  EXPECT_FALSE(fs::exists(taken));
}

TEST_F(WorkFolderTest, TheTemporaryFolderIsTmpdirWhenSetAndNotEmptyElseTmp) {
  const struct {
    std::optional<std::string> tmpdir;
    fs::path parent;
  } cases[] = {
      {root_.Tmp().string(), root_.Tmp()},
      {std::string(), "/tmp"},
      {std::nullopt, "/tmp"},
  };
  for (const auto& c : cases) {
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    WorkFolder folder;
    std::string error;
    ASSERT_TRUE(PrepareWorkFolder("vellum-core-check", folder, &error)) << error;
    EXPECT_EQ(folder.Path().parent_path(), c.parent);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  // TMPDIR naming what is no folder is said.
  ScopedEnv tmpdir("TMPDIR", (root_.Path() / "absent").string());
  WorkFolder folder;
  std::string error;
  EXPECT_FALSE(PrepareWorkFolder("vellum-core-check", folder, &error));
  EXPECT_EQ(error, "cannot find the temporary folder: " + (root_.Path() / "absent").string() + ": No such file or directory");
}

}  // namespace
