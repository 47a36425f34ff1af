// Atomic file replacement: new and replaced files, no temporary file left behind, an old file that
// survives every failed save, kept permissions and saves through symbolic links.
#include "common/atomic_file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace vellum_core;
namespace fs = std::filesystem;

class AtomicFileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "models_core" /
              ("atomic_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  size_t EntriesInFolder() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++count;
    return count;
  }

  fs::path folder_;
};

TEST_F(AtomicFileWrite, WritesAndReplacesWithoutLeavingTemporaryFiles) {
  const fs::path target = folder_ / "My_Proj.json";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(target, "first", &error)) << error;
  EXPECT_EQ(Read(target), "first");
  ASSERT_TRUE(WriteFileAtomically(target, std::string("sec\0ond", 7), &error)) << error;
  EXPECT_EQ(Read(target), std::string("sec\0ond", 7));
  ASSERT_TRUE(WriteFileAtomically(target, "", &error)) << error;
  EXPECT_EQ(Read(target), "");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(AtomicFileWrite, WriterFillsTheTemporaryFileBesideTheTarget) {
  const fs::path target = folder_ / "My_Proj.png";
  Write(target, "old picture");
  std::string error;
  fs::path seen;
  ASSERT_TRUE(WriteFileAtomically(
      target,
      [&](const fs::path& temporary) {
        seen = temporary;
        Write(temporary, "new picture");
        return true;
      },
      &error))
      << error;
  EXPECT_EQ(seen.parent_path(), target.parent_path());
  EXPECT_NE(seen, target);
  EXPECT_EQ(Read(target), "new picture");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(AtomicFileWrite, FailedSaveLeavesTheOldFileIntact) {
  const fs::path target = folder_ / "My_Proj.png";
  Write(target, "old picture");
  std::string error;
  // The writer fails half-way: the partial temporary file goes, the old file stays.
  EXPECT_FALSE(WriteFileAtomically(
      target,
      [&](const fs::path& temporary) {
        Write(temporary, "half");
        return false;
      },
      &error));
  EXPECT_EQ(error, "the file could not be written");
  EXPECT_EQ(Read(target), "old picture");
  EXPECT_EQ(EntriesInFolder(), 1u);

  // The target cannot be replaced (a folder of that name with something in it): refused before
  // anything is written.
  const fs::path blocked = folder_ / "Blocked.json";
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(WriteFileAtomically(blocked, "new", &error));
  EXPECT_EQ(error, "a folder, not a file");
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(EntriesInFolder(), 2u);

  // The folder does not exist: nothing is created.
  EXPECT_FALSE(WriteFileAtomically(folder_ / "missing" / "x.json", "new", nullptr));
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

// A folder that appears at the target while the file is written makes the rename fail: the failure
// gives the rename's own reason, and the folder and what is in it stay.
TEST_F(AtomicFileWrite, AFolderPutAtTheTargetDuringTheWriteIsNamedAsTheRenamesReason) {
  const fs::path target = folder_ / "appears.json";
  for (const bool empty : {true, false}) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(
        target,
        [&](const fs::path& temporary) {
          Write(temporary, "new");
          fs::create_directories(empty ? target : target / "inside");
          return true;
        },
        &error));
    EXPECT_EQ(error, std::string("the file could not be replaced: ") +
                         std::generic_category().message(EISDIR));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(EntriesInFolder(), 1u);
    fs::remove_all(target);
  }
}

TEST_F(AtomicFileWrite, AReplacedFileKeepsItsPermissions) {
  const fs::path target = folder_ / "private.pdf";
  Write(target, "old");
  const fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
  // Both forms, and a writer that makes its file anew (as a picture saver may).
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    fs::permissions(target, privateFile, fs::perm_options::replace);
    std::string error;
    const bool saved = form == 0 ? WriteFileAtomically(target, "new", &error)
                                 : WriteFileAtomically(
                                       target,
                                       [&](const fs::path& temporary) {
                                         fs::remove(temporary);
                                         Write(temporary, "new");
                                         return true;
                                       },
                                       &error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, privateFile);
    Write(target, "old");
  }
  // A group-readable file stays group-readable.
  const fs::perms shared = privateFile | fs::perms::group_read;
  fs::permissions(target, shared, fs::perm_options::replace);
  ASSERT_TRUE(WriteFileAtomically(target, "newer", nullptr));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, shared);
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(AtomicFileWrite, ASymbolicLinkIsWrittenThroughAndStaysALink) {
  const fs::path real = folder_ / "real";
  fs::create_directories(real);
  Write(real / "target.pdf", "old");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, fs::path>> links;  // link name in the folder, what it points at
    fs::path written;                                      // the file that must hold the new bytes
  };
  const Case cases[] = {
      {"absolute", {{"abs.pdf", real / "target.pdf"}}, real / "target.pdf"},
      {"relative", {{"rel.pdf", "real/target.pdf"}}, real / "target.pdf"},
      {"chain", {{"first.pdf", "second.pdf"}, {"second.pdf", "real/target.pdf"}}, real / "target.pdf"},
      {"to nothing yet", {{"dangling.pdf", "real/new.pdf"}}, real / "new.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, to] : c.links) fs::create_symlink(to, folder_ / name);
    const fs::path saved = folder_ / c.links.front().first;
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(saved, std::string("new ") + c.name, &error)) << error;
    EXPECT_EQ(Read(c.written), std::string("new ") + c.name);
    for (const auto& [name, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(folder_ / name)) << name;
      EXPECT_EQ(fs::read_symlink(folder_ / name), to) << name;
    }
    for (const auto& [name, to] : c.links) fs::remove(folder_ / name);
  }
  // Nothing but the link targets: no temporary file in either folder.
  EXPECT_EQ(EntriesInFolder(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(real), fs::directory_iterator()), 2);

  // Links that lead round in a loop are refused and left as they are.
  fs::create_symlink("loop_b.pdf", folder_ / "loop_a.pdf");
  fs::create_symlink("loop_a.pdf", folder_ / "loop_b.pdf");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(folder_ / "loop_a.pdf", "new", &error));
  EXPECT_EQ(error, "the file's symbolic links lead round in a loop");
  EXPECT_TRUE(fs::is_symlink(folder_ / "loop_a.pdf"));
  EXPECT_EQ(EntriesInFolder(), 3u);
}

TEST_F(AtomicFileWrite, WhatIsNoRegularFileIsRefusedAndStaysWhatItWas) {
  const fs::path fifo = folder_ / "pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder_ / "folder.pdf");
  fs::create_symlink("pipe.pdf", folder_ / "to_pipe.pdf");
  const std::pair<fs::path, std::string> cases[] = {
      {fifo, "a FIFO, not a regular file"},
      {folder_ / "to_pipe.pdf", "a FIFO, not a regular file"},
      {"/dev/null", "a device, not a regular file"},
      {folder_ / "folder.pdf", "a folder, not a file"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path.string());
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, "new", &error));
    EXPECT_EQ(error, reason);
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(path, [](const fs::path&) { return true; }, &error));
    EXPECT_EQ(error, reason);
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.pdf"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // Nothing was written beside them.
  EXPECT_EQ(EntriesInFolder(), 3u);
}

}  // namespace
