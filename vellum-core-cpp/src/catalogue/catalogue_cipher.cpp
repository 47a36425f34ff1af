// Streams the file through an EVP decryption context 64 KiB at a time; the output is reserved at the
// file's size once so that a large catalogue is not copied while it grows.
#include "catalogue/catalogue_cipher.h"

#include <openssl/evp.h>

#include <memory>
#include <new>

#include "common/regular_file_read.h"

namespace vellum_core {
namespace {

// Deciphers an AES-256-CBC file into memory. DecryptFileToMemory opens the file through
// OpenCipherInput, passes each chunk through one OpenSSL context and appends the plain bytes to
// the output. Failures after the output is known to exist leave it empty.
constexpr size_t kChunkBytes = 65536;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

}  // namespace

// A missing file gets the plain message alone, while other refusals, such as one over the size
// limit, add the reader's reason.
bool OpenCipherInput(const std::filesystem::path& path, RegularFileReader& in, std::string* error) {
  if (in.Open(path, kMaxCatalogueFileBytes)) return true;
  if (error) {
    *error = "unable to open input file";
    if (in.Refusal() != FileRefusal::Missing) *error += ": " + in.Reason();
  }
  return false;
}

bool DecryptFileToMemory(const std::filesystem::path& path, const std::vector<uint8_t>& key,
                         const std::vector<uint8_t>& iv, std::vector<uint8_t>* output, std::string* error,
                         std::string* fileFault) {
  // Stays empty unless opening or reading the file fails, so callers can tell a file fault from a
  // bad key, failed decryption or lack of memory.
  if (fileFault) fileFault->clear();
  if (output == nullptr) return Fail(error, "output must not be null");
  output->clear();
  if (key.size() != 32 || iv.size() != 16) return Fail(error, "invalid AES-256-CBC key or IV length");

  RegularFileReader in;
  if (!OpenCipherInput(path, in, error)) {
    if (fileFault) *fileFault = RefusalClause(in.Refusal(), in.Reason());
    return false;
  }

  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  if (!context) return Fail(error, "unable to create OpenSSL cipher context");

  try {
    // Plain text is shorter than its ciphertext because of the padding, so this is enough for the
    // whole result.
    output->reserve(static_cast<size_t>(in.Size()) + 32);

    bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1;
    std::vector<unsigned char> chunk(kChunkBytes);
    // An update can return up to one block more than it was given. OpenSSL holds back the last
    // block in case it is padding: the first 65536 bytes yield 65520, the next full chunk 65536.
    std::vector<unsigned char> plain(kChunkBytes + 32);
    while (ok) {
      const int64_t got = in.Read(chunk.data(), chunk.size());
      if (got < 0) {
        output->clear();
        if (error) *error = "unable to read input file: " + in.Reason();
        if (fileFault) *fileFault = RefusalClause(in.Refusal(), in.Reason());
        return false;
      }
      if (got == 0) break;
      int produced = 0;
      ok = EVP_DecryptUpdate(context.get(), plain.data(), &produced, chunk.data(), static_cast<int>(got)) == 1;
      if (ok) output->insert(output->end(), plain.begin(), plain.begin() + produced);
    }
    // A length that is not a multiple of 16, an empty file or malformed padding shows only here,
    // when the output may already be filled; hence the clear below.
    if (ok) {
      int produced = 0;
      ok = EVP_DecryptFinal_ex(context.get(), plain.data(), &produced) == 1;
      if (ok) output->insert(output->end(), plain.begin(), plain.begin() + produced);
    }
    if (!ok) {
      output->clear();
      return Fail(error, "AES decryption failed");
    }
  } catch (const std::bad_alloc&) {
    output->clear();
    // clear() alone keeps the capacity, and memory is what has just run out.
    output->shrink_to_fit();
    return Fail(error, "not enough memory to decrypt the file");
  }
  return true;
}

}  // namespace vellum_core
