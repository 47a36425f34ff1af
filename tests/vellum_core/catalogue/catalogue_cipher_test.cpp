// Decryption of an enciphered catalogue file into memory and its error phrases.
#include "catalogue/catalogue_cipher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "catalogue_fixture.h"
#include "catalogue_key_file.h"

namespace {

using namespace vellum_core;
using catalogue_test::TempFolder;

class CipherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(catalogue_maker::GenerateKeyMaterial(keys_)); }
  TempFolder folder_;
  CatalogueKeyMaterial keys_;
};

TEST_F(CipherTest, DecryptsWhatWasEnciphered) {
  std::vector<uint8_t> plain(200000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 31 + 7);
  catalogue_test::WriteEnciphered(folder_ / "f.enc", plain, keys_);
  std::vector<uint8_t> output = {1, 2, 3};
  std::string error;
  ASSERT_TRUE(DecryptFileToMemory(folder_ / "f.enc", keys_.key, keys_.iv, &output, &error)) << error;
  EXPECT_EQ(output, plain);
}

// Fixed key material, so that which wrong keys leave valid padding is known rather than left to chance:
// 1000 bytes of 9 enciphered with key 00 01 .. 1f and IV a0 a1 .. af.
CatalogueKeyMaterial FixedKeys() {
  CatalogueKeyMaterial keys;
  for (int i = 0; i < 32; ++i) keys.key.push_back(static_cast<uint8_t>(i));
  for (int i = 0; i < 16; ++i) keys.iv.push_back(static_cast<uint8_t>(0xa0 + i));
  return keys;
}

// The key 01 00 01 00 .. : its last plaintext block does not end in valid padding.
std::vector<uint8_t> KeyWithInvalidPadding() {
  std::vector<uint8_t> key;
  for (int i = 0; i < 16; ++i) key.insert(key.end(), {1, 0});
  return key;
}

// The key cc 00 cc 00 .. : wrong, yet its last plaintext block happens to end in valid padding.
std::vector<uint8_t> KeyWithValidPadding() {
  std::vector<uint8_t> key;
  for (int i = 0; i < 16; ++i) key.insert(key.end(), {0xcc, 0});
  return key;
}

const std::vector<uint8_t> kFixedPlain(1000, 9);

TEST_F(CipherTest, FailuresSayWhyAndLeaveTheOutputEmpty) {
  keys_ = FixedKeys();
  catalogue_test::WriteEnciphered(folder_ / "f.enc", kFixedPlain, keys_);
  std::filesystem::create_directory(folder_ / "folder.enc");
  ASSERT_EQ(::mkfifo((folder_ / "fifo.enc").c_str(), 0600), 0);
  std::vector<uint8_t> shortKey(keys_.key.begin(), keys_.key.end() - 1);
  const struct {
    std::filesystem::path file;
    std::vector<uint8_t> key, iv;
    const char* error;
  } cases[] = {
      {folder_ / "f.enc", shortKey, keys_.iv, "invalid AES-256-CBC key or IV length"},
      {folder_ / "f.enc", keys_.key, std::vector<uint8_t>(15, 0), "invalid AES-256-CBC key or IV length"},
      {folder_ / "absent.enc", keys_.key, keys_.iv, "unable to open input file"},
      {folder_ / "folder.enc", keys_.key, keys_.iv, "unable to open input file: a folder, not a file"},
      {folder_ / "fifo.enc", keys_.key, keys_.iv, "unable to open input file: a FIFO, not a regular file"},
      {folder_ / "f.enc", KeyWithInvalidPadding(), keys_.iv, "AES decryption failed"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> output = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(DecryptFileToMemory(c.file, c.key, c.iv, &output, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(output.empty());
  }
  std::string error;
  EXPECT_FALSE(DecryptFileToMemory(folder_ / "f.enc", keys_.key, keys_.iv, nullptr, &error));
  EXPECT_EQ(error, "output must not be null");
}

TEST_F(CipherTest, AWrongKeyWithValidPaddingDecryptsToSomethingThatIsNotADatabase) {
  keys_ = FixedKeys();
  catalogue_test::WriteEnciphered(folder_ / "f.enc", kFixedPlain, keys_);
  std::vector<uint8_t> output;
  std::string error;
  ASSERT_TRUE(DecryptFileToMemory(folder_ / "f.enc", KeyWithValidPadding(), keys_.iv, &output, &error)) << error;
  EXPECT_NE(output, kFixedPlain);

  // Loaded as a catalogue with that key, it is an unreadable catalogue, not an empty one.
  CatalogueKeyMaterial wrong;
  wrong.key = KeyWithValidPadding();
  wrong.iv = keys_.iv;
  ASSERT_TRUE(catalogue_maker::WriteKeyFile(folder_ / "wrong.key", wrong));
  catalogue_test::ScopedCatalogueKeyFile keyFile(folder_ / "wrong.key");
  bool loaded = true;
  auto database = catalogue_test::LoadSnapshot(folder_ / "f.enc", &loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(database->GetStatus(), kDatabaseStatusUnreadable);
}

TEST_F(CipherTest, ATruncatedCipherTextFails) {
  std::vector<uint8_t> cipher;
  ASSERT_TRUE(catalogue_maker::EncipherBytes(std::vector<uint8_t>(100, 1), keys_, cipher));
  cipher.resize(cipher.size() - 5);
  ASSERT_TRUE(catalogue_maker::WriteFileBytes(folder_ / "cut.enc", cipher));
  std::vector<uint8_t> output;
  std::string error;
  EXPECT_FALSE(DecryptFileToMemory(folder_ / "cut.enc", keys_.key, keys_.iv, &output, &error));
  EXPECT_EQ(error, "AES decryption failed");
}

}  // namespace
