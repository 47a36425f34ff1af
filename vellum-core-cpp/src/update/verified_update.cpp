// Verified install of a deciphered catalogue and manifest writing, over OpenSSL EVP for the cipher,
// Sha256File and InstallFileStaged for digest and swap, and WriteFileAtomically for the manifest.
#include "update/verified_update.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "catalogue/catalogue_cipher.h"
#include "catalogue/database_manifest.h"
#include "catalogue/schema_version.h"
#include "common/atomic_file_write.h"
#include "common/regular_file_read.h"
#include "update/catalogue_install.h"
#include "update/database_update_checker.h"
#include "update/update_work_folder.h"

namespace vellum_core {
namespace {

// Turns an enciphered catalogue download into an installed plain one, and writes manifests for
// catalogue files already on disk. The install deciphers into a temporary file beside the target,
// checks that file against the manifest and only then hands it to the staged install, so the
// target is not touched before the check has passed. Failures come back as false with a text, and
// each step puts its own prefix before the text of the helper that failed.
constexpr size_t kReadBlockBytes = 4096;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Tests whether `path` exists; false when the test itself fails for another reason than absence.
bool Exists(const std::filesystem::path& path, bool& exists) {
  // The error_code overload reports trouble by value instead of throwing. The status follows
  // links, so a link whose target is gone counts as absent.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Absence can arrive as an error code too, so it is let through here. On any other error
  // `exists` keeps its old value, and callers must look at the result first.
  if (ec && ec != std::errc::no_such_file_or_directory) return false;
  exists = !ec && status.type() != std::filesystem::file_type::not_found;
  return true;
}

}  // namespace

bool DecryptFileToFile(const std::filesystem::path& input, const std::filesystem::path& output,
                       const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv, std::string* error) {
  if (key.size() != 32 || iv.size() != 16) {
    SetError(error, "invalid AES-256-CBC key or IV length");
    return false;
  }
  // A folder, FIFO, device or oversized file is refused at once, with the reason, never waited on.
  RegularFileReader in;
  // The input is opened before the output, so a missing or refused input leaves an existing output
  // file unemptied.
  if (!OpenCipherInput(input, in, error)) return false;
  const int out = OpenFileForWriting(output, 0600, nullptr);
  if (out < 0) {
    SetError(error, "unable to open output file");
    return false;
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!context) {
    ::close(out);
    SetError(error, "unable to create OpenSSL cipher context");
    return false;
  }
  bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1;
  unsigned char block[kReadBlockBytes];
  // A decipher call may give out up to one 16-byte cipher block more than it was fed, so the plain
  // buffer must stay larger than the read block.
  unsigned char plain[kReadBlockBytes + 32];
  while (ok) {
    const int64_t got = in.Read(block, sizeof block);
    if (got < 0) {
      ::close(out);
      SetError(error, "unable to read input file: " + in.Reason());
      return false;
    }
    if (got == 0) break;
    int produced = 0;
    // The last full cipher block is held back, because it may carry the padding: a 4096-byte input
    // read in one go gives 4080 bytes here and the remaining 0 to 15 at the final call. `produced`
    // can therefore differ from `got`.
    ok = EVP_DecryptUpdate(context.get(), plain, &produced, block, static_cast<int>(got)) == 1 &&
         WriteAll(out, plain, static_cast<size_t>(produced));
  }
  if (ok) {
    int produced = 0;
    // Checks and strips the padding. A wrong key usually shows up here, as does an input that is
    // empty or no multiple of 16 bytes.
    ok = EVP_DecryptFinal_ex(context.get(), plain, &produced) == 1 && WriteAll(out, plain, static_cast<size_t>(produced));
  }
  // The call stands before `ok` so that it runs after a failure too; the same order below makes
  // sure the descriptor is closed. Either one failing turns a finished decipher into a failure,
  // reported with the same text as a cipher or write error.
  ok = ::fsync(out) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  if (!ok) SetError(error, "AES decryption failed");
  return ok;
}

bool VerifyDatabaseFile(const std::filesystem::path& manifestPath, const std::filesystem::path& file,
                        std::string* error) {
  DatabaseManifest manifest;
  if (!ReadManifest(manifestPath, manifest, error)) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    SetError(error, "unable to read database file size");
    return false;
  }
  // Comparing sizes first spares hashing a file of the wrong length.
  if (size != manifest.size_bytes) {
    SetError(error, "database size mismatch");
    return false;
  }
  const std::string digest = Sha256File(file);
  // An empty digest means the file could not be hashed. It is tested by itself so that it cannot
  // match an empty manifest value.
  if (digest.empty() || digest != manifest.sha256) {
    SetError(error, "database hash mismatch");
    return false;
  }
  return true;
}

bool ApplyVerifiedUpdate(const std::filesystem::path& encryptedFile, const std::filesystem::path& manifestFile,
                         const std::filesystem::path& target, const std::vector<uint8_t>& key,
                         const std::vector<uint8_t>& iv, std::string* error, const UpdateCancellation* stop,
                         std::chrono::milliseconds lockWaited) {
  // Tested before any path is looked at, so bad key material creates no folder or file and its
  // text comes without the decrypt prefix.
  if (key.size() != 32 || iv.size() != 16) {
    SetError(error, "invalid AES-256-CBC key or IV length");
    return false;
  }
  bool exists = false;
  if (!Exists(encryptedFile, exists)) {
    SetError(error, "unable to inspect encrypted database file");
    return false;
  }
  if (!exists) {
    SetError(error, "encrypted database file does not exist");
    return false;
  }
  if (!Exists(manifestFile, exists)) {
    SetError(error, "unable to inspect manifest file");
    return false;
  }
  if (!exists) {
    SetError(error, "manifest file does not exist");
    return false;
  }
  std::error_code ec;
  // A bare file name has no parent to make. The error code is not looked at: if the folder is
  // still missing, creating the temporary file below fails.
  if (!target.parent_path().empty()) std::filesystem::create_directories(target.parent_path(), ec);

  // The deciphered file is created exclusively and owner-only: nothing else can have placed or read it.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::filesystem::path temporary = target;
  // Appended to the whole file name, not as a path part: "cat.db" at 1500 ns becomes
  // "cat.db.1500.dec" in the same folder.
  temporary += "." + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + ".dec";
  const int created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (created < 0) {
    SetError(error, std::string("unable to decrypt update file: unable to open output file"));
    return false;
  }
  ::close(created);
  // Declared only once the exclusive create has succeeded, so a name that was already taken is not
  // deleted. From here on every return removes the deciphered file, after a successful install as
  // well.
  struct Remover {
    std::filesystem::path path;
    ~Remover() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } remover{temporary};

  std::string detail;
  if (!DecryptFileToFile(encryptedFile, temporary, key, iv, &detail)) {
    SetError(error, "unable to decrypt update file: " + detail);
    return false;
  }
  // The manifest's size and hash are compared with the deciphered bytes, so they must describe the
  // plain catalogue, not the download.
  if (!VerifyDatabaseFile(manifestFile, temporary, &detail)) {
    SetError(error, "manifest verification failed after decrypt: " + detail);
    return false;
  }
  // The staged copy is promoted only when it hashes to what was just verified.
  DatabaseManifest manifest;
  ReadManifest(manifestFile, manifest, nullptr);
  // `stop` first takes effect here; deciphering and checking run to their end.
  if (!InstallFileStaged(temporary, target, &detail, manifest.sha256, {}, stop, lockWaited)) {
    SetError(error, "unable to apply verified update: " + detail);
    return false;
  }
  return true;
}

bool WriteManifest(const std::filesystem::path& database, const std::filesystem::path& manifestPath,
                   const std::string& version, bool encrypted, std::string* error, const std::string& releaseHash) {
  bool exists = false;
  if (!Exists(database, exists)) {
    SetError(error, "unable to inspect database file");
    return false;
  }
  if (!exists) {
    SetError(error, "database file does not exist");
    return false;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(database, ec);
  if (ec) {
    SetError(error, "unable to read database file size");
    return false;
  }
  const std::string digest = Sha256File(database);
  if (digest.empty()) {
    SetError(error, "unable to compute database sha256");
    return false;
  }
  SchemaVersion schema;
  // The result is not tested, so a database whose schema version cannot be read still gets a
  // manifest.
  ReadDatabaseSchemaVersion(database, &schema, nullptr);
  // `encrypted` is recorded as the caller states it, while size and digest are taken from the file
  // itself.
  std::string text = "version=" + version + "\nsha256=" + digest + "\nsize_bytes=" + std::to_string(size) +
                     "\nencrypted=" + (encrypted ? "1" : "0") + "\nschema=" + FormatSchemaVersion(schema) + "\n";
  if (!releaseHash.empty()) text += "release_hash=" + releaseHash + "\n";
  std::string writeError;
  if (!WriteFileAtomically(manifestPath, text, &writeError)) {
    SetError(error, "unable to create manifest file: " + writeError);
    return false;
  }
  return true;
}

}  // namespace vellum_core
