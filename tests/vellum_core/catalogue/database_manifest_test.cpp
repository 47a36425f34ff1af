// Manifest reading: required keys, trimming, lower-casing, sizes and the optional payload fields.
#include "catalogue/database_manifest.h"

#include <gtest/gtest.h>

#include <fstream>

#include "catalogue_fixture.h"

namespace {

using namespace vellum_core;
using catalogue_test::TempFolder;

class ManifestTest : public ::testing::Test {
 protected:
  bool Read(const std::string& text, DatabaseManifest& manifest, std::string* error = nullptr) {
    std::ofstream(folder_ / "projectors.manifest", std::ios::binary) << text;
    return ReadManifest(folder_ / "projectors.manifest", manifest, error);
  }
  TempFolder folder_;
};

TEST_F(ManifestTest, FourRequiredKeysFillTheRecord) {
  DatabaseManifest m;
  ASSERT_TRUE(Read("version=2026.1\nsha256=ABCDEF\nsize_bytes=42\nencrypted=TRUE\n", m));
  EXPECT_EQ(m.version, "2026.1");
  EXPECT_EQ(m.sha256, "abcdef");
  EXPECT_EQ(m.size_bytes, 42u);
  EXPECT_TRUE(m.encrypted);
  EXPECT_EQ(m.schema.major, 1);
  EXPECT_EQ(m.schema.minor, 0);
  EXPECT_EQ(m.payload_hash, "");
  EXPECT_EQ(m.payload_bytes, 0u);
}

TEST_F(ManifestTest, MissingFileOrKeysFailWithTheirPhrase) {
  DatabaseManifest m;
  m.version = "kept";
  std::string error;
  EXPECT_FALSE(ReadManifest(folder_ / "absent.manifest", m, &error));
  EXPECT_EQ(error, "unable to open manifest file");
  EXPECT_FALSE(Read("", m, &error));
  EXPECT_EQ(error, "manifest is missing required keys");
  EXPECT_FALSE(Read("version=1\nsha256=a\nsize_bytes=1\n", m, &error));
  EXPECT_EQ(error, "manifest is missing required keys");
  EXPECT_EQ(m.version, "kept");
}

TEST_F(ManifestTest, EncryptedIsTrueOnlyForOneOrTrue) {
  const struct {
    const char* value;
    bool expected;
  } cases[] = {{"1", true}, {"True", true}, {"true", true}, {"yes", false}, {"0", false}, {"", false}};
  for (const auto& c : cases) {
    DatabaseManifest m;
    ASSERT_TRUE(Read(std::string("version=1\nsha256=a\nsize_bytes=1\nencrypted=") + c.value + "\n", m));
    EXPECT_EQ(m.encrypted, c.expected) << c.value;
  }
}

TEST_F(ManifestTest, ValuesAreTrimmedAndKeysFoundInsideLongerKeys) {
  DatabaseManifest m;
  ASSERT_TRUE(Read("version= 3.2 \r\nsha256=a\nsize_bytes=1\nencrypted=0\n", m));
  EXPECT_EQ(m.version, "3.2");
  ASSERT_TRUE(Read("version=\nsha256=a\nsize_bytes=1\nencrypted=0\n", m));
  EXPECT_EQ(m.version, "");
  EXPECT_FALSE(Read("version =3\nsha256=a\nsize_bytes=1\nencrypted=0\n", m));
  ASSERT_TRUE(Read("myversion=9\nversion=3\nsha256=a\nsize_bytes=1\nencrypted=0\n", m));
  EXPECT_EQ(m.version, "9");
}

TEST_F(ManifestTest, SchemaAndPayloadValues) {
  const struct {
    const char* extra;
    int32_t major, minor;
    uint64_t payloadBytes;
    const char* payloadHash;
  } cases[] = {{"schema=2.5\n", 2, 5, 0, ""},
               {"schema=0.9\n", 1, 0, 0, ""},
               {"schema=abc\npayload_bytes=abc\n", 1, 0, 0, ""},
               {"payload_bytes=12kb\npayload_hash=FF00\n", 1, 0, 12, "ff00"},
               {"payload_bytes=-5\n", 1, 0, 0, ""},
               {"payload_bytes=99999999999999999999999\n", 1, 0, 0, ""}};
  for (const auto& c : cases) {
    DatabaseManifest m;
    ASSERT_TRUE(Read(std::string("version=1\nsha256=a\nsize_bytes=1\nencrypted=0\n") + c.extra, m)) << c.extra;
    EXPECT_EQ(m.schema.major, c.major) << c.extra;
    EXPECT_EQ(m.schema.minor, c.minor) << c.extra;
    EXPECT_EQ(m.payload_bytes, c.payloadBytes) << c.extra;
    EXPECT_EQ(m.payload_hash, c.payloadHash) << c.extra;
  }
}

TEST_F(ManifestTest, SizeThatIsNotAnUnsignedNumberFailsInsteadOfWrapping) {
  const struct {
    const char* value;
    const char* error;
  } cases[] = {{"-1", "manifest size_bytes is not an unsigned decimal number"},
               {"abc", "manifest size_bytes is not an unsigned decimal number"},
               {"", "manifest size_bytes is not an unsigned decimal number"},
               {"18446744073709551616", "manifest size_bytes is out of range"}};
  for (const auto& c : cases) {
    DatabaseManifest m;
    std::string error;
    EXPECT_FALSE(Read(std::string("version=1\nsha256=a\nencrypted=0\nsize_bytes=") + c.value + "\n", m, &error));
    EXPECT_EQ(error, c.error) << c.value;
    EXPECT_EQ(m.size_bytes, 0u);
  }
  DatabaseManifest largest;
  ASSERT_TRUE(Read("version=1\nsha256=a\nencrypted=0\nsize_bytes=18446744073709551615\n", largest));
  EXPECT_EQ(largest.size_bytes, UINT64_MAX);
}

}  // namespace
