// Bounded regular-file reads: each kind of file that is not a regular file within the bound is
// refused at once with its reason (a FIFO without waiting for a writer), a file that grows within the
// bound after it was checked is read whole, and one that grows past the bound is refused, not read on.
#include "common/regular_file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

namespace {

using namespace vellum_core;
namespace fs = std::filesystem;

class RegularFileRead : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "common_core" /
              ("read_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// Reads `reader` until it ends or refuses, `count` bytes at a time: the last Read's result (0 at the
// end, -1 on a refusal), with the bytes read before it in `total`.
int64_t ReadUntilEnd(RegularFileReader& reader, size_t count, int64_t& total) {
  std::vector<char> buffer(count);
  total = 0;
  int64_t got = 0;
  while ((got = reader.Read(buffer.data(), buffer.size())) > 0) total += got;
  return got;
}

TEST_F(RegularFileRead, EachKindOfFileIsReadOrRefusedWithItsReason) {
  std::ofstream(folder_ / "ten.txt", std::ios::binary) << "0123456789";
  std::ofstream(folder_ / "eleven.txt", std::ios::binary) << "0123456789a";
  fs::create_directory(folder_ / "folder");
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  // A sparse file: its size is checked, none of its bytes are read.
  std::ofstream(folder_ / "huge", std::ios::binary).close();
  fs::resize_file(folder_ / "huge", uint64_t{3} << 30);
  const struct {
    fs::path path;
    FileRefusal refusal;
    std::string reason;
    std::string clause;
  } cases[] = {
      {folder_ / "ten.txt", FileRefusal::None, "", ""},
      {folder_ / "eleven.txt", FileRefusal::TooLarge, "larger than 10 bytes", "it is larger than 10 bytes"},
      {folder_ / "absent.txt", FileRefusal::Missing, "no such file", "it does not exist"},
      {folder_ / "folder", FileRefusal::Folder, "a folder, not a file", "it is a folder, not a file"},
      {folder_ / "fifo", FileRefusal::Fifo, "a FIFO, not a regular file", "it is a FIFO, not a regular file"},
      {"/dev/zero", FileRefusal::Device, "a device, not a regular file", "it is a device, not a regular file"},
      {folder_ / "huge", FileRefusal::TooLarge, "larger than 10 bytes", "it is larger than 10 bytes"},
  };
  for (const auto& c : cases) {
    std::string bytes = "left over";
    FileRefusal refusal = FileRefusal::OtherType;
    std::string reason = "left over";
    EXPECT_EQ(ReadRegularFile(c.path, 10, bytes, &refusal, &reason), c.refusal == FileRefusal::None) << c.path;
    EXPECT_EQ(refusal, c.refusal) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
    EXPECT_EQ(RefusalClause(refusal, reason), c.clause) << c.path;
    EXPECT_EQ(bytes, c.refusal == FileRefusal::None ? "0123456789" : "") << c.path;
  }
}

TEST_F(RegularFileRead, AFileThatGrowsPastTheBoundAfterTheCheckIsRefused) {
  const fs::path path = folder_ / "growing.txt";
  std::ofstream(path, std::ios::binary) << "01234567";
  RegularFileReader reader;
  ASSERT_TRUE(reader.Open(path, 10));
  EXPECT_EQ(reader.Size(), 8u);
  std::ofstream(path, std::ios::binary | std::ios::app) << "89abcdef";
  int64_t total = 0;
  EXPECT_EQ(ReadUntilEnd(reader, 64, total), -1);
  EXPECT_LE(total, 11);
  EXPECT_EQ(reader.Refusal(), FileRefusal::TooLarge);
  EXPECT_EQ(reader.Reason(), "larger than 10 bytes");
}

// A file that grows after its open but stays within the bound (a manifest being appended to) is read
// whole, through the bytes it gained.
TEST_F(RegularFileRead, AFileThatGrowsWithinTheBoundAfterItsOpenIsReadWhole) {
  const fs::path path = folder_ / "growing.txt";
  const std::string first(100, 'a'), more(100, 'b');
  std::ofstream(path, std::ios::binary) << first;
  RegularFileReader reader;
  ASSERT_TRUE(reader.Open(path, 1 << 20));
  EXPECT_EQ(reader.Size(), 100u);
  std::ofstream(path, std::ios::binary | std::ios::app) << more;
  std::string bytes;
  char buffer[64];
  int64_t got = 0;
  while ((got = reader.Read(buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
  EXPECT_EQ(got, 0) << reader.Reason();
  EXPECT_EQ(reader.Refusal(), FileRefusal::None);
  EXPECT_EQ(bytes, first + more);
}

// A file found past the bound by the first read beyond its opened size is refused there, not read
// on up to the bound.
TEST_F(RegularFileRead, AFileThatHasGrownPastTheBoundIsRefusedAtTheFirstReadBeyondItsSize) {
  const fs::path path = folder_ / "grown.txt";
  std::ofstream(path, std::ios::binary) << "01234567";
  RegularFileReader reader;
  ASSERT_TRUE(reader.Open(path, 1 << 20));
  fs::resize_file(path, 2 << 20);
  int64_t total = 0;
  EXPECT_EQ(ReadUntilEnd(reader, 4, total), -1);
  EXPECT_EQ(total, 8);
  EXPECT_EQ(reader.Refusal(), FileRefusal::TooLarge);
  EXPECT_EQ(reader.Reason(), "larger than 1048576 bytes");
}

// A file that holds fewer bytes than its size says (as one cut short while it is read; a sysfs file
// says 4096 bytes and holds a few) gives the bytes it holds and no padding.
TEST_F(RegularFileRead, AFileHoldingFewerBytesThanItsSizeGivesOnlyTheBytesItHolds) {
  const fs::path path = "/sys/devices/system/cpu/online";
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (ec || held.empty() || held.size() >= size) GTEST_SKIP() << "no file here says more bytes than it holds";
  std::string bytes;
  ASSERT_TRUE(ReadRegularFile(path, 1 << 20, bytes));
  EXPECT_EQ(bytes, held);
}

}  // namespace
