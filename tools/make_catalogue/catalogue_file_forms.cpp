// Enciphering and packing of a catalogue image, and writing the result by rename.
#include "catalogue_file_forms.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace catalogue_maker {

// Turns a plain catalogue database into one of three file forms: as it is, enciphered, or packed
// and then enciphered. WriteCatalogueFile drives the rest: it reads the whole database into
// memory, passes the bytes through the steps the form asks for, and writes them to a staging file
// that is renamed over the output. No state is kept between calls; failures come back as false.
bool ParseCatalogueFileForm(const std::string& text, CatalogueFileForm& form) {
  if (text == "plain") form = CatalogueFileForm::Plain;
  else if (text == "enciphered") form = CatalogueFileForm::Enciphered;
  else if (text == "packed") form = CatalogueFileForm::PackedEnciphered;
  else return false;
  return true;
}

bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out errors of buffered writes while they can still be returned; the
  // destructor would swallow them.
  return static_cast<bool>(out.flush());
}

bool EncipherBytes(const std::vector<uint8_t>& plain, const vellum_core::CatalogueKeyMaterial& keys,
                   std::vector<uint8_t>& cipher) {
  // OpenSSL takes bare pointers and reads 32 and 16 bytes from them, so shorter vectors would be
  // read past their end.
  if (keys.key.size() != 32 || keys.iv.size() != 16) return false;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keys.key.data(), keys.iv.data()) != 1) {
    return false;
  }
  // Padding adds 1 to 16 bytes, so 32 spare bytes are enough. For 100 plain bytes the update
  // yields 96 and the final step 16, and the buffer of 132 is cut to 112.
  cipher.assign(plain.size() + 32, 0);
  int produced = 0;
  int finalBytes = 0;
  if (EVP_EncryptUpdate(context.get(), cipher.data(), &produced, plain.data(), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), cipher.data() + produced, &finalBytes) != 1) {
    return false;
  }
  cipher.resize(static_cast<size_t>(produced) + static_cast<size_t>(finalBytes));
  return true;
}

std::vector<uint8_t> PackDatabaseImage(const std::vector<uint8_t>& image, uint8_t version) {
  std::vector<uint8_t> packed = {'O', 'V', 'X', 'Z', version, 0, 0, 0};
  const uint64_t size = image.size();
  // Lowest byte first: a size of 4096 (0x1000) gives 00 10 and six zero bytes. With the 8 bytes
  // above, the header is 16 long, where the stream starts.
  for (int i = 0; i < 8; ++i) packed.push_back(static_cast<uint8_t>(size >> (8 * i)));
  // Room for the worst case; compress2 then sets streamSize to the real length, to which the
  // vector is cut.
  uLongf streamSize = compressBound(static_cast<uLong>(image.size()));
  packed.resize(16 + streamSize);
  compress2(packed.data() + 16, &streamSize, image.data(), static_cast<uLong>(image.size()), 6);
  packed.resize(16 + streamSize);
  return packed;
}

bool WriteCatalogueFile(const std::filesystem::path& plainDatabase, CatalogueFileForm form,
                        const vellum_core::CatalogueKeyMaterial* keys, const std::filesystem::path& output,
                        std::string* error) {
  const auto fail = [error](const char* text) {
    if (error) *error = text;
    return false;
  };
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(plainDatabase, bytes)) return fail("cannot read the plain catalogue");
  if (form != CatalogueFileForm::Plain) {
    if (keys == nullptr) return fail("the enciphered forms need a key");
    // Packing has to come before enciphering, since enciphered bytes hardly compress.
    if (form == CatalogueFileForm::PackedEnciphered) bytes = PackDatabaseImage(bytes);
    std::vector<uint8_t> cipher;
    if (!EncipherBytes(bytes, *keys, cipher)) return fail("cannot encipher the catalogue");
    bytes = std::move(cipher);
  }
  std::filesystem::path staging = output;
  // Appends to the name, so "a.enc" is staged as "a.enc.tmp" in the same folder, where a rename
  // need not cross file systems.
  staging += ".tmp";
  if (!WriteFileBytes(staging, bytes)) return fail("cannot write the catalogue file");
  std::error_code ec;
  std::filesystem::rename(staging, output, ec);
  if (ec) {
    std::filesystem::remove(staging, ec);
    return fail("cannot move the catalogue file into place");
  }
  return true;
}

}  // namespace catalogue_maker
