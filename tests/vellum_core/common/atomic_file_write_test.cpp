// Atomic file replacement: new and replaced files, no temporary file left behind, and an old file
// that survives every failed save.
#include "common/atomic_file_write.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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

  // The target cannot be replaced (a folder of that name with something in it).
  const fs::path blocked = folder_ / "Blocked.json";
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(WriteFileAtomically(blocked, "new", &error));
  EXPECT_EQ(error, "the file could not be replaced");
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(EntriesInFolder(), 2u);

  // The folder does not exist: nothing is created.
  EXPECT_FALSE(WriteFileAtomically(folder_ / "missing" / "x.json", "new", nullptr));
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

}  // namespace
