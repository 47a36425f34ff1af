// The virtual file layer: RAM disks live as long as a reference, hold plain file names only, and
// can be made to fail; OS files report existence and write times; whole-file reads take regular
// files (and memory and RAM-disk files) within their reader's bound only, and say why they refuse one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

TEST(Files, RamDiskLivesAsLongAsItsReference) {
  Host::Reset();
  auto created = RamDisk::Create("test.disk");
  ASSERT_TRUE(created);
  const Url root = created.GetValue()->GetRoot().GetValue();
  EXPECT_EQ(root.GetText(), "ramdisk://test.disk/");
  const Filename file = UrlToFilename(root + String("a.png"));
  ASSERT_TRUE(WriteFileBytes(file, "abc", 3));
  EXPECT_TRUE(GeFExist(file));
  EXPECT_FALSE(GeFExist(file, true));
  EXPECT_FALSE(WriteFileBytes(UrlToFilename(root + String("sub/b.png")), "x", 1));
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes.size(), 3u);
  EXPECT_EQ(Host::RamDiskFiles("test.disk"), std::vector<std::string>{"a.png"});
  created.GetValue().reset();
  EXPECT_FALSE(Host::RamDiskExists("test.disk"));
  EXPECT_FALSE(GeFExist(file));
  auto again = RamDisk::Create("test.disk");
  EXPECT_TRUE(Host::RamDiskFiles("test.disk").empty());
}

TEST(Files, RamDiskCreationCanFail) {
  Host::Reset();
  Faults::Arm("RamDisk.Create");
  auto failed = RamDisk::Create("x");
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.GetError().GetMessage().IsEmpty());
  EXPECT_TRUE(RamDisk::Create("x"));
}

TEST(Files, OsFilesReportExistenceAndWriteTime) {
  Host::Reset();
  const auto dir = std::filesystem::temp_directory_path() / ("host_files_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const Filename file(dir.string() + "/catalogue.bin");
  EXPECT_FALSE(GeFExist(file));
  ASSERT_TRUE(WriteFileBytes(file, "xyz", 3));
  EXPECT_TRUE(GeFExist(file));
  EXPECT_TRUE(GeFExist(Filename(dir.string()), true));
  LocalFileTime t;
  ASSERT_TRUE(GeGetFileTime(file, 1, &t));
  EXPECT_GE(t.year, 2020);
  Host::SetFileTimeUnreadable(file.GetPath(), true);
  EXPECT_FALSE(GeGetFileTime(file, 1, &t));
  EXPECT_TRUE(GeFKill(file));
  EXPECT_FALSE(GeFExist(file));
  std::filesystem::remove_all(dir);
}

TEST(Files, WholeFileReadsRefuseWhatIsNoRegularFileBeforeReading) {
  Host::Reset();
  const auto dir = std::filesystem::temp_directory_path() / ("host_files_kinds_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path, reason;
  } cases[] = {
      {(dir / "folder").string(), "a folder, not a file"},
      // No writer: a read that opened it waiting would never return.
      {fifo, "a FIFO, not a regular file"},
      {"/dev/zero", "a device, not a regular file"},
      {(dir / "missing").string(), "no such file"},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> bytes{1, 2, 3};
    std::string why;
    EXPECT_FALSE(ReadFileBytes(Filename(c.path), bytes, kWholeFileMaxBytes, &why)) << c.path;
    EXPECT_EQ(why, c.reason) << c.path;
    EXPECT_TRUE(bytes.empty());
  }
  std::filesystem::remove_all(dir);
}

TEST(Files, WholeFileReadsStopAtTheReadersBound) {
  Host::Reset();
  const auto dir = std::filesystem::temp_directory_path() / ("host_files_bound_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const Filename file(dir.string() + "/bytes.bin");
  ASSERT_TRUE(WriteFileBytes(file, "0123456789", 10));
  std::vector<unsigned char> bytes;
  std::string why;
  EXPECT_TRUE(ReadFileBytes(file, bytes, 10, &why));
  EXPECT_EQ(bytes.size(), 10u);
  EXPECT_FALSE(ReadFileBytes(file, bytes, 9, &why));
  EXPECT_EQ(why, "larger than 9 bytes");
  EXPECT_TRUE(bytes.empty());
  // A file whose size the system does not tell (/proc's report 0) is still read no further than
  // the bound.
  EXPECT_FALSE(ReadFileBytes(Filename("/proc/self/maps"), bytes, 16, &why));
  EXPECT_EQ(why, "larger than 16 bytes");
  EXPECT_TRUE(bytes.empty());
  // RAM-disk files keep the same bound.
  auto disk = RamDisk::Create("bound.disk");
  ASSERT_TRUE(disk);
  const Filename ram = UrlToFilename(disk.GetValue()->GetRoot().GetValue() + String("a.bin"));
  ASSERT_TRUE(WriteFileBytes(ram, "abc", 3));
  EXPECT_FALSE(ReadFileBytes(ram, bytes, 2, &why));
  EXPECT_EQ(why, "larger than 2 bytes");
  // So do names that carry their bytes in memory.
  const unsigned char held[] = {'m', 'e', 'm', 'o'};
  Filename memory;
  SetMemoryReadMode(memory, held, sizeof held);
  EXPECT_FALSE(ReadFileBytes(memory, bytes, 3, &why));
  EXPECT_EQ(why, "larger than 3 bytes");
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(ReadFileBytes(memory, bytes, 4, &why));
  EXPECT_EQ(bytes, std::vector<unsigned char>(held, held + sizeof held));
  std::filesystem::remove_all(dir);
}

// A file that holds fewer bytes than its size says (as one cut short while it is read; a sysfs file
// says 4096 bytes and holds a few) gives the bytes it holds and no padding.
TEST(Files, AWholeFileReadOfAFileHoldingFewerBytesThanItsSizeGivesOnlyThoseBytes) {
  Host::Reset();
  const std::filesystem::path path = "/sys/devices/system/cpu/online";
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (ec || held.empty() || held.size() >= size) GTEST_SKIP() << "no file here says more bytes than it holds";
  std::vector<unsigned char> bytes;
  std::string why;
  ASSERT_TRUE(ReadFileBytes(Filename(path.string()), bytes, 1 << 20, &why)) << why;
  EXPECT_EQ(bytes, held);
}

TEST(Files, APictureFilePastTheBitmapsBoundIsRefusedUnread) {
  Host::Reset();
  const auto dir = std::filesystem::temp_directory_path() / ("host_files_picture_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // 6 GB with a PNG signature, sparse: reading it whole would take minutes and all the memory.
  const std::string path = dir.string() + "/huge.png";
  {
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n";
  }
  std::filesystem::resize_file(path, 6ull << 30);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(3, 2), IMAGERESULT_OK);
  EXPECT_NE(bmp->Init(Filename(path)), IMAGERESULT_OK);
  EXPECT_EQ(bmp->GetBw(), 3);  // the old pixels stay
  BaseBitmap::Free(bmp);
  const auto refusals = Host::Log("bitmapDecodeRefused");
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].text, path + ": larger than 536870912 bytes");
  std::filesystem::remove_all(dir);
}
