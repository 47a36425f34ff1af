// Decryption of an enciphered catalogue file into memory and its error phrases.
#include "catalogue/catalogue_cipher.h"

#include <gtest/gtest.h>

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

TEST_F(CipherTest, FailuresSayWhyAndLeaveTheOutputEmpty) {
  catalogue_test::WriteEnciphered(folder_ / "f.enc", std::vector<uint8_t>(1000, 9), keys_);
  CatalogueKeyMaterial other;
  ASSERT_TRUE(catalogue_maker::GenerateKeyMaterial(other));
  std::vector<uint8_t> shortKey(keys_.key.begin(), keys_.key.end() - 1);
  const struct {
    std::filesystem::path file;
    std::vector<uint8_t> key, iv;
    const char* error;
  } cases[] = {
      {folder_ / "f.enc", shortKey, keys_.iv, "invalid AES-256-CBC key or IV length"},
      {folder_ / "f.enc", keys_.key, std::vector<uint8_t>(15, 0), "invalid AES-256-CBC key or IV length"},
      {folder_ / "absent.enc", keys_.key, keys_.iv, "unable to open input file"},
      {folder_ / "f.enc", other.key, other.iv, "AES decryption failed"},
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
