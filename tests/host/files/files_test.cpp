// The virtual file layer: RAM disks live as long as a reference, hold plain file names only, and
// can be made to fail; OS files report existence and write times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
