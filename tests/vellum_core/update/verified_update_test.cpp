// Verified plain install and manifest writing: key checks, a wrong key, manifests in upper case, a
// short plaintext, a plaintext of the right size with another digest, the schema and encrypted
// lines, and a failed write that keeps the old manifest.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "delta_test_support.h"
#include "update/verified_update.h"

namespace {

using namespace update_test;

// Checks that an enciphered download is installed only when its key and manifest agree with it,
// and that manifests are written whole or not at all. The fixture gives every test a fresh root
// with a matching download and manifest and an old catalogue at the target, and the tests then
// spoil the key, the manifest or the input. Refusals are judged by their message and, where an
// install was tried, by the old catalogue still standing or by no .dec file left beside it. The
// FIFO test and the write-limit test change process-wide state, which they put back before they
// end.
class VerifiedUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Download(), PlainReleaseTwo().enciphered);
    WriteFile(Manifest(), PlainReleaseTwo().manifest);
    WriteFile(Target(), "old catalogue");
  }
  fs::path Download() const { return root_.Path() / "download.enc"; }
  fs::path Manifest() const { return root_.Path() / "download.manifest"; }
  fs::path Target() const { return root_.Path() / "db" / "projectors.db.enc"; }
  // Looks only in the target's own folder, which must exist because the iterator throws otherwise;
  // SetUp puts the old catalogue there first.
  bool DecFileLeft() const {
    for (const auto& entry : fs::directory_iterator(Target().parent_path()))
      if (entry.path().extension() == ".dec") return true;
    return false;
  }
  TestRoot root_;
};

TEST_F(VerifiedUpdateTest, InstallsThePlainFileAndRefusesWhatDoesNotVerify) {
  const DeltaKeys& keys = TestDeltaKeys();
  std::string error;
  // The key is one byte short, so the call has to stop at the length check, before any decryption.
  EXPECT_FALSE(vellum_core::ApplyVerifiedUpdate(Download(), Manifest(), Target(),
                                                std::vector<uint8_t>(keys.key.begin(), keys.key.end() - 1), keys.iv,
                                                &error));
  EXPECT_EQ(error, "invalid AES-256-CBC key or IV length");

  // A key known to fail the padding check on this download.
  std::vector<uint8_t> wrong = keys.key;
  // A wrong key turns the last block into noise, and noise ends in valid PKCS#7 padding about once
  // in 256 keys. Such a key would fail later with a manifest message instead, so the loop tries
  // other first bytes until one fails at the padding. The XOR value runs from 1 to 64 and is never
  // 0, so the right key is never tried.
  for (int attempt = 0; attempt < 64; ++attempt) {
    wrong[0] = static_cast<uint8_t>(keys.key[0] ^ (attempt + 1));
    error.clear();
    if (!vellum_core::ApplyVerifiedUpdate(Download(), Manifest(), Target(), wrong, keys.iv, &error) &&
        error == "unable to decrypt update file: AES decryption failed")
      break;
  }
  EXPECT_EQ(error, "unable to decrypt update file: AES decryption failed");
  EXPECT_FALSE(DecFileLeft());

  // Announces one byte more than the plaintext has while the download stays intact, so decryption
  // succeeds and the size compare is what refuses it.
  WriteFile(Manifest(), WithManifestValue(PlainReleaseTwo().manifest, "size_bytes",
                                          std::to_string(PlainReleaseTwo().plain.size() + 1)));
  EXPECT_FALSE(vellum_core::ApplyVerifiedUpdate(Download(), Manifest(), Target(), keys.key, keys.iv, &error));
  EXPECT_EQ(error, "manifest verification failed after decrypt: database size mismatch");
  EXPECT_EQ(ReadFile(Target()), "old catalogue");

  std::string upper = PlainReleaseTwo().manifest;
  // The 7 is the length of "sha256=", so `at` is the first of the 64 hex digits; toupper leaves
  // the decimal digits alone.
  const size_t at = upper.find("sha256=") + 7;
  for (size_t i = at; i < at + 64; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  WriteFile(Manifest(), upper);
  ASSERT_TRUE(vellum_core::ApplyVerifiedUpdate(Download(), Manifest(), Target(), keys.key, keys.iv, &error)) << error;
  EXPECT_EQ(ReadFile(Target()), PlainReleaseTwo().plain);
  EXPECT_FALSE(DecFileLeft());
}

// An input that is no regular file is refused at once with its reason; a FIFO is never waited on
// (an open that waits is ended by the alarm, which fails the test run).
TEST_F(VerifiedUpdateTest, AnInputThatIsNoRegularFileIsRefusedWithItsReason) {
  const DeltaKeys& keys = TestDeltaKeys();
  const std::vector<uint8_t> key(keys.key.begin(), keys.key.end());
  const std::vector<uint8_t> iv(keys.iv.begin(), keys.iv.end());
  // On Linux a folder can be opened for reading, so a successful open alone does not tell it from
  // a file.
  fs::create_directory(root_.Path() / "folder.enc");
  // Nobody opens the writing end, so a plain blocking open for reading would wait until the alarm.
  ASSERT_EQ(::mkfifo((root_.Path() / "fifo.enc").c_str(), 0600), 0);
  const struct {
    const char* input;
    const char* error;
  } cases[] = {
      {"folder.enc", "unable to open input file: a folder, not a file"},
      {"fifo.enc", "unable to open input file: a FIFO, not a regular file"},
      {"absent.enc", "unable to open input file"},
  };
  ::alarm(20);
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(vellum_core::DecryptFileToFile(root_.Path() / c.input, root_.Path() / "out.db", key, iv, &error));
    EXPECT_EQ(error, c.error) << c.input;
  }
  ::alarm(0);
}

TEST_F(VerifiedUpdateTest, PlaintextOfTheAnnouncedSizeWithAnotherDigestIsRefused) {
  // Same size as announced, one hex digit of the digest changed: only the hash compare can catch it.
  const DeltaKeys& keys = TestDeltaKeys();
  std::string manifest = PlainReleaseTwo().manifest;
  const size_t at = manifest.find("sha256=") + 7;
  // A '0' becomes '1' and any other digit becomes '0', so the digest always differs yet stays 64
  // valid hex digits.
  manifest[at] = manifest[at] == '0' ? '1' : '0';
  WriteFile(Manifest(), manifest);
  std::string error;
  EXPECT_FALSE(vellum_core::ApplyVerifiedUpdate(Download(), Manifest(), Target(), keys.key, keys.iv, &error));
  EXPECT_EQ(error, "manifest verification failed after decrypt: database hash mismatch");
  EXPECT_EQ(ReadFile(Target()), "old catalogue");
  EXPECT_FALSE(DecFileLeft());
}

TEST_F(VerifiedUpdateTest, ManifestDescribesTheFileAsItIs) {
  const fs::path plain = root_.Path() / "plain.db";
  const fs::path manifest = root_.Path() / "plain.manifest";
  WriteFile(plain, PlainReleaseOne().plain);
  std::string error;
  ASSERT_TRUE(vellum_core::WriteManifest(plain, manifest, "2025.1", false, &error)) << error;
  const std::string text = ReadFile(manifest);
  EXPECT_NE(text.find("version=2025.1\nsha256="), std::string::npos) << text;
  EXPECT_NE(text.find("\nencrypted=0\nschema=1.10\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("payload"), std::string::npos);

  // Text that is no database still gets a manifest, with schema 1.0 in place of a version read
  // from the file.
  WriteFile(plain, "not a database at all, just text that SQLite cannot read");
  ASSERT_TRUE(vellum_core::WriteManifest(plain, manifest, "x", false, &error)) << error;
  EXPECT_NE(ReadFile(manifest).find("schema=1.0\n"), std::string::npos);

  EXPECT_FALSE(vellum_core::WriteManifest(root_.Path() / "missing.db", manifest, "x", false, &error));
  EXPECT_EQ(error, "database file does not exist");
}

TEST_F(VerifiedUpdateTest, FailedManifestWriteKeepsTheOldManifestWhole) {
  const fs::path plain = root_.Path() / "plain.db";
  const fs::path manifest = root_.Path() / "plain.manifest";
  WriteFile(plain, PlainReleaseOne().plain);
  WriteFile(manifest, PlainReleaseOne().manifest);
  // Writes beyond 16 bytes fail (EFBIG), as on a full disk.
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Passing the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
  // write return EFBIG instead.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // Only the soft limit is lowered, so an ordinary user may raise it again afterwards.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // The result is kept rather than asserted here: an early return would leave the 16-byte limit on
  // for later tests.
  const bool written = vellum_core::WriteManifest(plain, manifest, "2025.9", false, &error);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  // rfind with position 0 matches only at the start, so this is a prefix test and leaves room for
  // a reason after it.
  EXPECT_EQ(error.rfind("unable to create manifest file", 0), 0u) << error;
  EXPECT_EQ(ReadFile(manifest), PlainReleaseOne().manifest);
}

}  // namespace
