// Leftovers of killed atomic writers: the next write to the folder removes the writer's own old
// temporary files and nothing else; a cleaning looks at a bounded number of entries.
#include "common/writer_leftovers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "common/atomic_file_write.h"
#include "permission_checks.h"

namespace {

using namespace vellum_core;
namespace fs = std::filesystem;

class WriterLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "models_core" /
              ("leftovers_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A file of `bytes` bytes last written `age` ago.
  fs::path Make(const std::string& name, std::chrono::minutes age, size_t bytes = 0) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    return path;
  }

  fs::path folder_;
};

TEST(WriterTemporaryName, IsTheWritersPatternOnly) {
  EXPECT_TRUE(IsWriterTemporaryName(".vellum-0123456789abcdef.tmp"));
  for (const char* name : {".vellum-0123456789abcde.tmp", ".vellum-0123456789abcdef0.tmp", ".vellum-0123456789ABCDEF.tmp",
                           ".vellum-0123456789abcdeg.tmp", "vellum-0123456789abcdef.tmp", ".vellum-0123456789abcdef.tm",
                           ".vellum-0123456789abcdef.tmpx", ".other-0123456789abcdef.tmp", ""})
    EXPECT_FALSE(IsWriterTemporaryName(name)) << name;
}

TEST_F(WriterLeftovers, TheNextWriteRemovesOnlyOldTemporaryFilesOfItsOwnUser) {
  const auto old = kWriterLeftoverAge + std::chrono::minutes(1);
  const auto young = kWriterLeftoverAge - std::chrono::minutes(2);
  // A preset save killed mid-write (0 bytes) and a delta killed after writing.
  const fs::path emptyLeftover = Make(".vellum-00000000000000a1.tmp", old);
  const fs::path fullLeftover = Make(".vellum-00000000000000a2.tmp", old, 5000);
  // A writer that may still be running, files that only look alike, and the user's own files.
  const fs::path running = Make(".vellum-00000000000000b1.tmp", young);
  const fs::path upper = Make(".vellum-00000000000000B2.tmp", old);
  const fs::path otherName = Make(".vellum-b3.tmp", old);
  const fs::path preset = Make("machine.json", old, 10);
  fs::create_directory(folder_ / ".vellum-00000000000000c1.tmp");
  fs::last_write_time(folder_ / ".vellum-00000000000000c1.tmp", fs::file_time_type::clock::now() - old);
  // A link named like a leftover stays, and so does the old file it points to.
  const fs::path elsewhere = Make("elsewhere.bin", old, 3);
  fs::create_symlink(elsewhere, folder_ / ".vellum-00000000000000c2.tmp");
  // Another user's leftover stays (only a superuser can make one; the suite runs as root in CI).
  const fs::path foreign = Make(".vellum-00000000000000c3.tmp", old);
  const bool madeForeign = permission_test::GiveToAnotherUser(foreign);

  ASSERT_TRUE(WriteFileAtomically(folder_ / "machine.json", "{}", nullptr));

  EXPECT_FALSE(fs::exists(emptyLeftover));
  EXPECT_FALSE(fs::exists(fullLeftover));
  for (const fs::path& kept : {running, upper, otherName, preset, folder_ / ".vellum-00000000000000c1.tmp", elsewhere})
    EXPECT_TRUE(fs::exists(kept)) << kept;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder_ / ".vellum-00000000000000c2.tmp")));
  if (madeForeign) {
    EXPECT_TRUE(fs::exists(foreign));
  }
  // The write itself left no temporary file of its own.
  size_t temporaries = 0;
  for (const auto& entry : fs::directory_iterator(folder_))
    temporaries += IsWriterTemporaryName(entry.path().filename().string()) ? 1 : 0;
  EXPECT_EQ(temporaries, madeForeign ? 4u : 3u);  // running, the folder, the link (and the foreign one)
}

TEST_F(WriterLeftovers, ACleaningLooksAtABoundedNumberOfEntries) {
  const auto old = kWriterLeftoverAge + std::chrono::minutes(1);
  const size_t extra = 20;
  for (size_t i = 0; i < kMaxLeftoverScanEntries + extra; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, ".vellum-%016zx.tmp", i);
    Make(name, old);
  }
  EXPECT_EQ(RemoveWriterLeftovers(folder_), kMaxLeftoverScanEntries);
  EXPECT_EQ(RemoveWriterLeftovers(folder_), extra);
  EXPECT_TRUE(fs::is_empty(folder_));
  // A folder that does not exist or cannot be listed cleans nothing.
  EXPECT_EQ(RemoveWriterLeftovers(folder_ / "absent"), 0u);
}

}  // namespace
