// The packed container: recognition, header checks with their exact phrases, the 512 MiB boundary
// and the inflated size check.
#include "catalogue/packed_container.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>

#include "catalogue_file_forms.h"

namespace {

using namespace vellum_core;

std::vector<uint8_t> Header(uint8_t version, uint64_t size) {
  std::vector<uint8_t> header = {'O', 'V', 'X', 'Z', version, 9, 9, 9};
  for (int i = 0; i < 8; ++i) header.push_back(static_cast<uint8_t>(size >> (8 * i)));
  return header;
}

std::vector<uint8_t> Stream(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> stream(size);
  compress2(stream.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
  stream.resize(size);
  return stream;
}

std::vector<uint8_t> Container(uint8_t version, uint64_t announced, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> packed = Header(version, announced);
  const std::vector<uint8_t> stream = Stream(data);
  packed.insert(packed.end(), stream.begin(), stream.end());
  return packed;
}

TEST(PackedContainer, RecognisedByMagicAndWholeHeader) {
  EXPECT_TRUE(IsPackedContainer(Header(1, 0)));
  std::vector<uint8_t> fifteen = Header(1, 0);
  fifteen.pop_back();
  EXPECT_FALSE(IsPackedContainer(fifteen));
  std::vector<uint8_t> other = Header(1, 0);
  other[3] = 'Y';
  EXPECT_FALSE(IsPackedContainer(other));
}

TEST(PackedContainer, UnpacksTheImage) {
  std::vector<uint8_t> image(100000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 251);
  std::vector<uint8_t> output;
  std::string error;
  ASSERT_TRUE(UnpackContainer(catalogue_maker::PackDatabaseImage(image), &output, &error)) << error;
  EXPECT_EQ(output, image);
}

TEST(PackedContainer, RefusalsSayWhyAndLeaveTheOutputAlone) {
  const std::vector<uint8_t> data(1000, 'x');
  std::vector<uint8_t> corrupt = Container(1, data.size(), data);
  corrupt[20] ^= 0xff;
  corrupt[21] ^= 0xff;
  const struct {
    std::vector<uint8_t> packed;
    std::string error;
  } cases[] = {
      {{1, 2, 3}, "not a packed database"},
      {Container(2, data.size(), data), "unsupported container version 2 (this build reads version 1)"},
      {Container(1, 536870913, data), "container announces 536870913 bytes, beyond the accepted maximum"},
      {Container(1, UINT64_MAX, data), "container announces 18446744073709551615 bytes, beyond the accepted maximum"},
      {Container(1, 1500, data), "container announces 1500 bytes but inflated to 1000"},
      {Container(1, 999, data), "cannot inflate the database container: buffer error"},
      {corrupt, "cannot inflate the database container: data error"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> output = {7};
    std::string error;
    EXPECT_FALSE(UnpackContainer(c.packed, &output, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(output, std::vector<uint8_t>{7});
  }
  std::string error;
  EXPECT_FALSE(UnpackContainer(Container(1, data.size(), data), nullptr, &error));
  EXPECT_EQ(error, "no output buffer");
}

TEST(PackedContainer, AnnouncingExactly512MiBIsAccepted) {
  // The size passes the limit; the short stream then fails the size comparison, not the limit.
  std::vector<uint8_t> output;
  std::string error;
  EXPECT_FALSE(UnpackContainer(Container(1, 536870912, std::vector<uint8_t>(10, 1)), &output, &error));
  EXPECT_EQ(error, "container announces 536870912 bytes but inflated to 10");
}

// Pages of address space the process holds now (first field of /proc/self/statm).
uint64_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Unpacks `packed` with only 64 MiB more address space than the process holds now; exits with 0
// when the error text is `expected`. Runs in a death-test child, so the limit ends with it.
void UnpackUnderAddressLimit(const std::vector<uint8_t>& packed, const std::string& expected) {
  const rlim_t limit = AddressSpaceBytes() + 64 * 1024 * 1024;
  rlimit cap{};
  cap.rlim_cur = limit;
  cap.rlim_max = limit;
  setrlimit(RLIMIT_AS, &cap);
  std::vector<uint8_t> output;
  std::string error;
  UnpackContainer(packed, &output, &error);
  std::exit(error == expected ? 0 : 1);
}

TEST(PackedContainer, MemoryFollowsTheInflatedSizeNotTheAnnouncedOne) {
  const std::vector<uint8_t> packed = Container(1, 536870912, std::vector<uint8_t>(3000, 5));
  // A fresh process runs the test again up to here: a forked copy could inherit a lock held by
  // another thread of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UnpackUnderAddressLimit(packed, "container announces 536870912 bytes but inflated to 3000"),
              ::testing::ExitedWithCode(0), "");
}

TEST(PackedContainer, ImagesOfEverySizeAroundTheBufferStepsUnpackExactly) {
  // Noise fills the first buffer at once; a repeating pattern makes it grow step by step.
  const struct {
    size_t size;
    bool noise;
  } cases[] = {{0, true}, {1, true}, {65535, false}, {65536, false}, {65537, false}, {300001, true}, {1000003, false}};
  for (const auto& [size, noise] : cases) {
    std::vector<uint8_t> image(size);
    uint32_t state = 7;
    for (size_t i = 0; i < size; ++i) {
      image[i] = noise ? static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 24) : static_cast<uint8_t>(i % 97);
    }
    std::vector<uint8_t> output = {1};
    std::string error;
    ASSERT_TRUE(UnpackContainer(Container(1, size, image), &output, &error)) << size << ": " << error;
    EXPECT_EQ(output, image) << size;
    EXPECT_EQ(output.capacity(), size) << size;
  }
}

}  // namespace
