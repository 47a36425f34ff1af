// Texture RAM disk: created on first use, shared root, released and made anew, one warning per
// run, refusal of names that are not plain file names, failure injection.
#include <gtest/gtest.h>

#include "core/texture_ramdisk.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

// Each test begins from a reset host, a released RAM disk and a rearmed warning, because the disk
// and the once-per-run warning would otherwise carry over from the test before. The tests write a
// 4 by 3 bitmap, then compare the URL handed back, the console lines and the host's own view of
// the disk. Host::RamDiskExists only looks, while RamDiskTextureExists with a usable name makes a
// missing disk, so the order of the two queries matters.
class RamDiskTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    ReleaseTextureRamDisk();
    ResetTextureRamDiskWarning();
    bitmap_ = BaseBitmap::Alloc();
    ASSERT_EQ(bitmap_->Init(4, 3), IMAGERESULT_OK);
  }
  void TearDown() override {
    BaseBitmap::Free(bitmap_);
    ReleaseTextureRamDisk();
  }
  std::vector<std::string> Warnings() { return Host::ConsoleLines(); }
  BaseBitmap* bitmap_ = nullptr;
};

}  // namespace

TEST_F(RamDiskTextures, WritesShareOneRootAndCanBeRemoved) {
  EXPECT_FALSE(Host::RamDiskExists(kTextureRamDiskId));
  String first, second;
  ASSERT_TRUE(WriteRamDiskTexture(bitmap_, String("gobo_a.png"), FILTER_PNG, first));
  ASSERT_TRUE(WriteRamDiskTexture(bitmap_, String("gobo_b.png"), FILTER_PNG, second));
  EXPECT_EQ(first.ToUtf8(), "ramdisk://net.quorvane.kestrove.textures/gobo_a.png");
  EXPECT_EQ(second.ToUtf8(), "ramdisk://net.quorvane.kestrove.textures/gobo_b.png");
  EXPECT_TRUE(RamDiskTextureExists(String("gobo_a.png")));
  RemoveRamDiskTexture(String("gobo_a.png"));
  EXPECT_FALSE(RamDiskTextureExists(String("gobo_a.png")));
  EXPECT_EQ(Host::RamDiskFiles(kTextureRamDiskId), std::vector<std::string>{"gobo_b.png"});
  // The written file is a picture the host can read back.
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(ReadFileBytes(Filename(second), bytes));
  ASSERT_GT(bytes.size(), 8u);
  // A PNG signature is the byte 0x89 followed by the letters PNG, so P sits at index 1. The size
  // check before it keeps the index in range.
  EXPECT_EQ(bytes[1], 'P');
}

TEST_F(RamDiskTextures, ReleaseDropsFilesAndALaterRequestMakesAnEmptyDisk) {
  String url;
  ASSERT_TRUE(WriteRamDiskTexture(bitmap_, String("gobo_a.png"), FILTER_PNG, url));
  ReleaseTextureRamDisk();
  // The host is asked first, since the texture query after it brings the disk back.
  EXPECT_FALSE(Host::RamDiskExists(kTextureRamDiskId));
  EXPECT_FALSE(RamDiskTextureExists(String("gobo_a.png")));
  EXPECT_TRUE(Host::RamDiskExists(kTextureRamDiskId));  // made anew for the query
  EXPECT_FALSE(RamDiskTextureExists(String()));
}

TEST_F(RamDiskTextures, EmptyNameDoesNotCreateTheDisk) {
  EXPECT_FALSE(RamDiskTextureExists(String()));
  RemoveRamDiskTexture(String());
  EXPECT_FALSE(Host::RamDiskExists(kTextureRamDiskId));
}

TEST_F(RamDiskTextures, OnlyTheFirstFailureOfARunIsLogged) {
  Faults::Arm("RamDisk.Create");
  String url;
  EXPECT_FALSE(WriteRamDiskTexture(bitmap_, String("gobo_a.png"), FILTER_PNG, url));
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0], "[Projector] texture RAM disk unavailable: RAM disk could not be created");
  // A different step is armed to fail, yet the count stays at one: the single warning covers the
  // run, not each kind of failure.
  Faults::Arm("BaseBitmap.Save");
  EXPECT_FALSE(WriteRamDiskTexture(bitmap_, String("gobo_a.png"), FILTER_PNG, url));
  EXPECT_EQ(Warnings().size(), 1u);
  EXPECT_TRUE(url.IsEmpty());
}

TEST_F(RamDiskTextures, PictureWriteFailureLogsTheUrl) {
  Faults::Arm("BaseBitmap.Save");
  String url;
  EXPECT_FALSE(WriteRamDiskTexture(bitmap_, String("gobo_a.png"), FILTER_PNG, url));
  EXPECT_EQ(Warnings(), std::vector<std::string>{"[Projector] cannot write texture ramdisk://net.quorvane.kestrove.textures/gobo_a.png"});
}

TEST_F(RamDiskTextures, PathLikeNamesAreRefused) {
  for (const char* name : {"../escape.png", "sub/gobo.png", "..", "a\\b.png"}) {
    String url;
    EXPECT_FALSE(WriteRamDiskTexture(bitmap_, String(name), FILTER_PNG, url)) << name;
    EXPECT_FALSE(RamDiskTextureExists(String(name))) << name;
  }
  // Four names are refused but only the first is logged, and the line shows the bare name instead
  // of a ramdisk URL.
  EXPECT_EQ(Warnings(), std::vector<std::string>{"[Projector] cannot write texture ../escape.png"});
  EXPECT_TRUE(Host::RamDiskFiles(kTextureRamDiskId).empty());
  String unused;
  EXPECT_FALSE(WriteRamDiskTexture(nullptr, String("x.png"), FILTER_PNG, unused));
}
