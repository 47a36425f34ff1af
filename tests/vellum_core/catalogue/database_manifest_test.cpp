// Manifest reading: required keys, trimming, lower-casing, sizes and the optional payload fields;
// keys that count only where they start, and files that are no regular manifest refused at once.
#include "catalogue/database_manifest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "catalogue_fixture.h"

namespace {

using namespace vellum_core;
using catalogue_test::TempFolder;
namespace fs = std::filesystem;

// Checks how text made of key=value lines becomes a DatabaseManifest. Most tests go through Read,
// which writes the text into a temporary folder and hands the file to ReadManifest; the key search
// and the parser are also called directly on strings. A required key that is absent, or a size
// that is no valid number, must fail with an exact phrase, while a bad optional value falls back
// to its default. Several tests put a marker in the record beforehand to show that a refused
// manifest leaves it as it was.
class ManifestTest : public ::testing::Test {
 protected:
  bool Read(const std::string& text, DatabaseManifest& manifest, std::string* error = nullptr) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back. Opening it truncates, so a second call in the same test
    // replaces the earlier text, and binary mode keeps line ends such as \r\n byte for byte.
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
  // The text has no schema key, which gives 1.0; absent payload keys give an empty hash and zero
  // bytes.
  EXPECT_EQ(m.schema.major, 1);
  EXPECT_EQ(m.schema.minor, 0);
  EXPECT_EQ(m.payload_hash, "");
  EXPECT_EQ(m.payload_bytes, 0u);
}

TEST_F(ManifestTest, MissingFileOrKeysFailWithTheirPhrase) {
  DatabaseManifest m;
  // One record goes through all three failing reads, so a write by any of them would show at the
  // end.
  m.version = "kept";
  std::string error;
  EXPECT_FALSE(ReadManifest(folder_ / "absent.manifest", m, &error));
  EXPECT_EQ(error, "unable to open manifest file " + (folder_ / "absent.manifest").string() + ": no such file");
  EXPECT_FALSE(Read("", m, &error));
  EXPECT_EQ(error, "manifest is missing required keys");
  // Lacks just the encrypted key. The version it does hold must not reach the record, as the last
  // check shows.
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
    // The read must succeed for each value: the key has to be present, but an unknown word such as
    // "yes", or no value, means false and is no error.
    ASSERT_TRUE(Read(std::string("version=1\nsha256=a\nsize_bytes=1\nencrypted=") + c.value + "\n", m));
    EXPECT_EQ(m.encrypted, c.expected) << c.value;
  }
}

TEST_F(ManifestTest, ValuesAreTrimmedAndKeysCountOnlyWhereTheyStart) {
  DatabaseManifest m;
  ASSERT_TRUE(Read("version= 3.2 \r\nsha256=a\nsize_bytes=1\nencrypted=0\n", m));
  EXPECT_EQ(m.version, "3.2");
  // An empty value counts as present, and it replaces the 3.2 left in the record by the read
  // above.
  ASSERT_TRUE(Read("version=\nsha256=a\nsize_bytes=1\nencrypted=0\n", m));
  EXPECT_EQ(m.version, "");
  // The key must be followed directly by the equals sign, so with a space between them version is
  // missing.
  EXPECT_FALSE(Read("version =3\nsha256=a\nsize_bytes=1\nencrypted=0\n", m));
  ASSERT_TRUE(Read("myversion=9\nversion=3\nsha256=a\nsize_bytes=1\nencrypted=0\n", m));
  EXPECT_EQ(m.version, "3");
}

TEST(FindManifestValue, AKeyInsideALongerKeyIsNotTheKey) {
  // An empty optional stands for an absent key, which differs from an empty value. The value
  // starts after the first equals sign, so "key==1" gives "=1", and it ends at the line end or the
  // end of the text. Untrimmed values keep their spaces but lose the carriage return: "key= b
  // \r\n" gives " b ".
  const struct {
    const char* text;
    const char* key;
    bool trimmed;
    std::optional<std::string> value;
  } cases[] = {
      {"version=2026.5", "version", true, "2026.5"},
      {"min_client_version=9999.1\nversion=2026.5\n", "version", true, "2026.5"},
      {"old_version=1.0\nversion=2026.5\n", "version", true, "2026.5"},
      {"Aversion=1\nzversion=1\n0version=1\n9version=1\nversion=2\n", "version", true, "2"},
      {"a-version=1\na.version=1\nversion=2\n", "version", true, "2"},
      {"min_client_version=9999.1\n", "version", true, std::nullopt},
      {"xsha256=00\nsha256=AB\n", "sha256", true, "AB"},
      // After any character that cannot be part of a key name the key starts, as it always did.
      {"  version=3\n", "version", true, "3"},
      {"\tversion=4\n", "version", true, "4"},
      {"x;version=5\n", "version", true, "5"},
      {"#version=6\n", "version", true, "6"},
      {"\xC3\xA9version=7\n", "version", true, "7"},
      {"new_key= a \r\nkey= b \r\n", "key", false, " b "},
      {"key==1\n", "key", true, "=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindManifestValue(c.text, c.key, c.trimmed), c.value) << c.text;
  }
  // A whole manifest whose other keys end in the names of the required ones.
  DatabaseManifest m;
  // Each misleading key stands before the real one, so a plain substring search would pick 9999.1,
  // ff, 9 and 1 instead. The null error pointer is accepted.
  ASSERT_TRUE(ParseManifest("min_client_version=9999.1\nold_version=1.0\nold_sha256=ff\nmax_size_bytes=9\n"
                            "not_encrypted=1\nversion=2026.5\nsha256=AB\nsize_bytes=7\nencrypted=0\n",
                            m, nullptr));
  EXPECT_EQ(m.version, "2026.5");
  EXPECT_EQ(m.sha256, "ab");
  EXPECT_EQ(m.size_bytes, 7u);
  EXPECT_FALSE(m.encrypted);
}

TEST_F(ManifestTest, AManifestThatIsNoRegularFileWithinTheBoundIsRefusedAtOnce) {
  const std::string good = "version=1\nsha256=a\nsize_bytes=1\nencrypted=0\n";
  // Padded with newlines to exactly the bound, which is still accepted; the next file is one byte
  // longer and is refused. Blank lines add no keys, so size is the difference being tested.
  std::ofstream(folder_ / "largest.manifest", std::ios::binary)
      << good << std::string(kMaxManifestFileBytes - good.size(), '\n');
  std::ofstream(folder_ / "over.manifest", std::ios::binary)
      << good << std::string(kMaxManifestFileBytes - good.size() + 1, '\n');
  fs::create_directory(folder_ / "folder.manifest");
  // By default, opening a FIFO for reading waits for a writer. There is none here, so a reader
  // that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo((folder_ / "fifo.manifest").c_str(), 0600), 0);
  // Sparse: its size is refused, none of its 3 GB are read.
  std::ofstream(folder_ / "huge.manifest", std::ios::binary).close();
  // The 64-bit operand matters: 3 << 30 is 3,221,225,472, more than a 32-bit int can hold.
  fs::resize_file(folder_ / "huge.manifest", uint64_t{3} << 30);
  const std::string larger = "larger than " + std::to_string(kMaxManifestFileBytes) + " bytes";
  // An empty error marks the case that must succeed; the return value, the message and the version
  // are all judged by it.
  const struct {
    fs::path path;
    std::string error;
  } cases[] = {
      {folder_ / "largest.manifest", ""},
      {folder_ / "absent.manifest", "unable to open manifest file " + (folder_ / "absent.manifest").string() +
                                        ": no such file"},
      {folder_ / "folder.manifest", "unable to open manifest file " + (folder_ / "folder.manifest").string() +
                                        ": a folder, not a file"},
      {folder_ / "fifo.manifest", "unable to open manifest file " + (folder_ / "fifo.manifest").string() +
                                      ": a FIFO, not a regular file"},
      {"/dev/zero", "unable to open manifest file /dev/zero: a device, not a regular file"},
      {folder_ / "over.manifest", "unable to open manifest file " + (folder_ / "over.manifest").string() + ": " + larger},
      {folder_ / "huge.manifest", "unable to open manifest file " + (folder_ / "huge.manifest").string() + ": " + larger},
  };
  for (const auto& c : cases) {
    DatabaseManifest m;
    m.version = "kept";
    std::string error;
    EXPECT_EQ(ReadManifest(c.path, m, &error), c.error.empty()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(m.version, c.error.empty() ? "1" : "kept") << c.path;
  }
}

TEST_F(ManifestTest, SchemaAndPayloadValues) {
  // A schema counts as a whole: 0.9 gives 1.0, not a mix of the two. Payload sizes are read
  // leniently, so "12kb" gives 12, while a negative, overlong or non-numeric one gives 0 and the
  // manifest is still accepted.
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
  // Unlike payload_bytes, this size is required and strict. Converted carelessly, -1 would become
  // the largest 64-bit value, and 18446744073709551616, which is 2^64, would wrap to 0.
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
  // One less than the refused value above: the top of the range is still valid.
  EXPECT_EQ(largest.size_bytes, UINT64_MAX);
}

}  // namespace
