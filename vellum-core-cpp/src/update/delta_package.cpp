// Delta package reader: a minimal stored-only ZIP walk, Ed25519 over OpenSSL's EVP_DigestVerify,
// AES-256-CBC over EVP, and the document read in one pass when it is in the plain form, else with
// nlohmann json (its exceptions are caught here).
#include "update/delta_package.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "update/delta_document_reader.h"

namespace vellum_core {
namespace {

using json = nlohmann::json;

// The signatures are written as Read32 returns them, low byte first: the file bytes 50 4b 05 06
// read as 0x06054b50.
constexpr uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr uint32_t kDirectoryHeaderSignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
// These are the sizes of the fixed parts only. Names, extra fields and comments follow them with
// lengths of their own, which FindStoredZipEntry adds separately.
constexpr uint64_t kEndOfDirectoryBytes = 22;
constexpr uint64_t kDirectoryHeaderBytes = 46;
constexpr uint64_t kLocalHeaderBytes = 30;

constexpr const char* kPayloadEntry = "delta.enc";
constexpr const char* kSignatureEntry = "delta.sig";
constexpr const char* kDecryptFailed = "AES-256-CBC decryption failed (wrong key/IV or corrupted data).";

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Reads a little-endian number without a bounds check: the caller must know that `at + 1` lies
// within `bytes`, and for Read32 that `at + 3` does.
uint32_t Read16(const std::vector<uint8_t>& bytes, uint64_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8;
}

uint32_t Read32(const std::vector<uint8_t>& bytes, uint64_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// A key number: an integral number (or a boolean) within 1 .. 2^31-1. Throws json's type_error
// otherwise, so the document reader reports it like any other JSON fault.
int32_t KeyNumber(const json& value) {
  // A double holds every value of the accepted range exactly. A 64-bit number too large for that
  // may be rounded, but never down into the range, so the check below still decides correctly.
  double number = 0;
  if (value.is_boolean()) number = value.get<bool>() ? 1 : 0;
  else if (value.is_number_integer() || value.is_number_unsigned()) {
    const auto wide = value.is_number_unsigned() ? static_cast<double>(value.get<uint64_t>())
                                                 : static_cast<double>(value.get<int64_t>());
    number = wide;
  } else if (value.is_number_float()) {
    number = value.get<double>();
    // 5.0 passes as the key 5 and 5.5 is refused. Infinity equals its own truncation, so it needs
    // the separate finiteness test.
    if (!std::isfinite(number) || std::trunc(number) != number)
      throw json::type_error::create(302, "key is not an integer: " + value.dump(), &value);
  } else {
    throw json::type_error::create(302, std::string("key must be a number, but is ") + value.type_name(), &value);
  }
  // This also refuses `false`, which became 0 above, while `true` passes as 1. The cast below is
  // defined only because the range was checked first.
  if (number < 1 || number > 2147483647.0)
    throw json::type_error::create(302, "key out of range 1..2147483647: " + value.dump(), &value);
  return static_cast<int32_t>(number);
}

std::string OptionalText(const json& object, const char* key) {
  auto it = object.find(key);
  // Only an absent key gives the empty text; a key that is present with another type, null
  // included, makes `get` throw.
  return it == object.end() ? std::string() : it->get<std::string>();
}

// Moves the value of `key` out of `object` into a shared body; null when the key is absent.
std::shared_ptr<const json> TakeBody(json& object, const char* key) {
  auto it = object.find(key);
  // The moved-from value stays behind under its key, so a body can be taken only once. A key that
  // is present with a JSON null gives a non-null pointer to a null value, unlike an absent key.
  return it == object.end() ? nullptr : std::make_shared<const json>(std::move(*it));
}

// Reads `root` into `document`, moving the changes' bodies out of `root` rather than copying them.
void ReadDocument(json& root, DeltaDocument& document) {
  if (!root.is_object()) throw json::type_error::create(302, std::string("document must be an object, but is ") + root.type_name(), &root);
  document.version_from = OptionalText(root, "version_from");
  document.version_to = OptionalText(root, "version_to");
  document.generated_at = OptionalText(root, "generated_at");
  document.schema_to = OptionalText(root, "schema_to");
  document.changes.clear();
  // `at` throws when the key is missing, which makes "changes" required, while the four texts
  // above may be absent.
  json& changes = root.at("changes");
  // An object is accepted too, its member values being read as the changes, and null counts as no
  // changes. Other types must be stopped here, because iterating a JSON scalar yields the scalar
  // itself as one element.
  if (!changes.is_array() && !changes.is_object() && !changes.is_null())
    throw json::type_error::create(302, std::string("changes must be an array, but is ") + changes.type_name(), &changes);
  document.changes.reserve(changes.size());
  for (json& element : changes) {
    if (!element.is_object())
      throw json::type_error::create(302, std::string("change must be an object, but is ") + element.type_name(), &element);
    DeltaChange change;
    change.table = OptionalText(element, "table");
    change.action = OptionalText(element, "action");
    const json& pk = element.at("pk");
    if (pk.is_object()) {
      // With an object key `change.pk` keeps its 0 and the numbers are found only through
      // `pkColumns`; an empty object leaves both without a key value.
      for (const auto& [column, value] : pk.items()) change.pkColumns[column] = KeyNumber(value);
    } else {
      change.pk = KeyNumber(pk);
    }
    // A body is kept only under the action it belongs to: the "fields" of an insert or the "row"
    // of an update are ignored, and a delete keeps neither.
    if (change.action == "insert") change.row = TakeBody(element, "row");
    if (change.action == "update") change.fields = TakeBody(element, "fields");
    document.changes.push_back(std::move(change));
  }
}

// Finds the stored entry `name` of the ZIP image `package`: its data are package[start, start + size).
bool FindStoredZipEntry(const std::vector<uint8_t>& package, const std::string& name, uint64_t& start, uint64_t& size,
                        std::string* error) {
  const uint64_t length = package.size();
  // This must come before the subtraction below, which would wrap for a shorter image.
  if (length < kEndOfDirectoryBytes) {
    SetError(error, "File too small to be a ZIP.");
    return false;
  }
  uint64_t end = length - kEndOfDirectoryBytes;
  bool found = false;
  // The search runs backwards because a comment may follow the end record. Decrementing inside the
  // condition lets the unsigned offset reach 0 without wrapping: an image of exactly 22 bytes has
  // `end` 0, so the loop starts at 1 and tests offset 0 alone.
  for (uint64_t at = end + 1; at-- > 0;) {
    if (Read32(package, at) == kEndOfDirectorySignature) {
      end = at;
      found = true;
      break;
    }
  }
  if (!found) {
    SetError(error, "EOCD not found — not a valid ZIP.");
    return false;
  }
  // Offset 10 of the end record holds the number of directory entries and offset 16 the start of
  // the directory. Both reads are in range because `end` leaves at least 22 bytes after it.
  const uint32_t total = Read16(package, end + 10);
  uint64_t header = Read32(package, end + 16);
  for (uint32_t i = 0; i < total; ++i) {
    // The bound is tested before the signature is read. A directory that is cut short or damaged
    // ends the walk, and the entry is then reported as not found.
    if (header + kDirectoryHeaderBytes > length || Read32(package, header) != kDirectoryHeaderSignature) break;
    const uint64_t nameLength = Read16(package, header + 28);
    const uint64_t extraLength = Read16(package, header + 30);
    const uint64_t commentLength = Read16(package, header + 32);
    const uint64_t local = Read32(package, header + 42);
    if (header + kDirectoryHeaderBytes + nameLength > length) break;
    const auto* namePtr = reinterpret_cast<const char*>(package.data() + header + kDirectoryHeaderBytes);
    // The first directory entry of this exact name decides; a later duplicate is never looked at,
    // so each caller gets the same bytes for the same name.
    if (std::string(namePtr, nameLength) == name) {
      if (local + kLocalHeaderBytes > length) {
        SetError(error, "Local header out of range.");
        return false;
      }
      if (Read32(package, local) != kLocalHeaderSignature) {
        SetError(error, "Bad local header signature.");
        return false;
      }
      // Method 0 means stored, the only form whose bytes can be used in place.
      if (Read16(package, local + 8) != 0) {
        SetError(error, "Compressed entries not supported (expected STORE).");
        return false;
      }
      size = Read32(package, local + 22);
      // The local header has its own name and extra lengths, which may differ from the
      // directory's, so they are read again here. For a header at 0 with the 9-byte name
      // "delta.enc" and no extra field, the data start at 30 + 9 + 0 = 39.
      start = local + kLocalHeaderBytes + Read16(package, local + 26) + Read16(package, local + 28);
      if (start + size > length) {
        SetError(error, "Entry data out of range.");
        return false;
      }
      return true;
    }
    // Steps over the variable tail to the next directory header: with a 9-byte name and nothing
    // else, 46 + 9 = 55 bytes on.
    header += kDirectoryHeaderBytes + nameLength + extraLength + commentLength;
  }
  SetError(error, "Entry '" + name + "' not found in ZIP.");
  return false;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

int32_t DeltaChange::PkValue(const std::string& column) const {
  auto it = pkColumns.find(column);
  // Keys read by KeyNumber are at least 1, so 0 cannot be mistaken for a key from such a document.
  return it == pkColumns.end() ? 0 : it->second;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string* error,
                   uint64_t maxBytes) {
  bytes.clear();
  // Opening at the end makes `tellg` give the file's size, which is checked against `maxBytes`
  // before any memory is reserved for it.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    SetError(error, "Cannot open file: " + path.string());
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0) {
    SetError(error, "Cannot open file: " + path.string());
    return false;
  }
  if (static_cast<uint64_t>(size) > maxBytes) {
    SetError(error, "File too large: " + path.string());
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  // An empty file skips the read and succeeds with empty `bytes`, so callers that need content
  // must test for that themselves.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    bytes.clear();
    SetError(error, "Cannot open file: " + path.string());
    return false;
  }
  return true;
}

bool ReadStoredZipEntry(const std::vector<uint8_t>& package, const std::string& name, std::vector<uint8_t>& entry,
                        std::string* error) {
  uint64_t start = 0, size = 0;
  if (!FindStoredZipEntry(package, name, start, size, error)) return false;
  entry.assign(package.begin() + static_cast<std::ptrdiff_t>(start),
               package.begin() + static_cast<std::ptrdiff_t>(start + size));
  return true;
}

bool VerifyDeltaSignatureBytes(const std::vector<uint8_t>& package, const std::string& publicKeyPem,
                               std::string* error) {
  // Both entries are read in place.
  uint64_t payloadStart = 0, payloadSize = 0, signatureStart = 0, signatureSize = 0;
  if (!FindStoredZipEntry(package, kPayloadEntry, payloadStart, payloadSize, error)) return false;
  if (!FindStoredZipEntry(package, kSignatureEntry, signatureStart, signatureSize, error)) return false;
  // The BIO reads the PEM text where it lies, without a copy, so `publicKeyPem` must stay
  // unchanged while `bio` is in use.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())), BIO_free);
  if (!bio) {
    SetError(error, "BIO_new_mem_buf failed.");
    return false;
  }
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                          EVP_PKEY_free);
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    // A key of another algorithm is no Ed25519 key either.
    SetError(error, "Failed to parse Ed25519 public key PEM.");
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // No digest is named because Ed25519 does its own hashing; for the same reason the whole payload
  // goes to one EVP_DigestVerify call instead of being fed in pieces.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Only 1 means a valid signature. A mismatch gives 0 and other errors may give a negative value,
  // so a plain truth test would accept some failures.
  if (EVP_DigestVerify(context.get(), package.data() + signatureStart, signatureSize, package.data() + payloadStart,
                       payloadSize) != 1) {
    SetError(error, "Ed25519 signature verification failed — delta may be tampered.");
    return false;
  }
  return true;
}

bool VerifyDeltaSignature(const std::filesystem::path& package, const std::string& publicKeyPem, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string readError;
  ReadWholeFile(package, bytes, &readError);
  // The emptiness of `bytes` stands for the ignored return value, since ReadWholeFile leaves them
  // empty on failure. An empty file lands here as well, with nothing after the prefix.
  if (bytes.empty()) {
    SetError(error, "Cannot read ZIP: " + readError);
    return false;
  }
  return VerifyDeltaSignatureBytes(bytes, publicKeyPem, error);
}

// The signature is not checked here: DeltaUpdate first passes the same bytes to
// VerifyDeltaSignatureBytes, and that order must be kept.
bool DecryptDeltaChangesBytes(const std::vector<uint8_t>& package, const std::vector<uint8_t>& key,
                              const std::vector<uint8_t>& iv, DeltaDocument& document, std::string* error,
                              bool bodiesAsText) {
  // The payload is deciphered in place of the package, without a copy of its own.
  uint64_t cipherStart = 0, cipherSize = 0;
  if (!FindStoredZipEntry(package, kPayloadEntry, cipherStart, cipherSize, error)) return false;
  // EVP takes only pointers to the key and IV and reads 32 and 16 bytes from them, so shorter
  // vectors would be read past their end.
  if (key.size() != 32 || iv.size() != 16) {
    SetError(error, kDecryptFailed);
    return false;
  }
  CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!context) {
    SetError(error, "EVP_CIPHER_CTX_new failed.");
    return false;
  }
  // The spare block covers what EVP_DecryptUpdate may write beyond the input length. A 20-byte
  // text is stored as 32 bytes: the buffer is 48, the update writes 16, the final call writes 4
  // after stripping the padding, and the text is resized to 20.
  std::string plain(cipherSize + 16, '\0');
  int written = 0, last = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
      EVP_DecryptUpdate(context.get(), out, &written, package.data() + cipherStart, static_cast<int>(cipherSize)) != 1 ||
      EVP_DecryptFinal_ex(context.get(), out + written, &last) != 1) {
    SetError(error, kDecryptFailed);
    return false;
  }
  plain.resize(static_cast<size_t>(written + last));
  if (plain.empty()) return false;
  if (bodiesAsText) {
    // The text moves into its shared home before it is read, because the `bodyText` views point
    // into it and `document.text` must keep that very string alive.
    auto text = std::make_shared<const std::string>(std::move(plain));
    try {
      if (ReadPlainDeltaDocument(*text, document, text)) return true;
    } catch (const std::exception&) {
      // Memory ran out: the full reader below reports it.
    }
    // Reached for any text outside the plain form; the bodies then become JSON values in `row` and
    // `fields`, so users of the document must handle both forms.
    return ParseDeltaDocumentTree(*text, document, error);
  }
  return ParseDeltaDocument(plain, document, error);
}

bool DecryptDeltaChanges(const std::filesystem::path& package, const std::vector<uint8_t>& key,
                         const std::vector<uint8_t>& iv, DeltaDocument& document, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string readError;
  ReadWholeFile(package, bytes, &readError);
  if (bytes.empty()) {
    SetError(error, "Cannot read ZIP: " + readError);
    return false;
  }
  return DecryptDeltaChangesBytes(bytes, key, iv, document, error);
}

bool ParseDeltaDocument(const std::string& text, DeltaDocument& document, std::string* error) {
  try {
    // False here is no fault and leaves `document` unchanged, so nothing is reported before the
    // tree reader has had its turn.
    if (ReadPlainDeltaDocument(text, document)) return true;
  } catch (const std::exception&) {
    // Memory ran out: the full reader below reports it.
  }
  return ParseDeltaDocumentTree(text, document, error);
}

bool ParseDeltaDocumentTree(const std::string& text, DeltaDocument& document, std::string* error) {
  try {
    // The arguments ask for no callback, for exceptions on faults and for comments to count as
    // syntax errors.
    json root = json::parse(text, nullptr, true, false);
    ReadDocument(root, document);
    return true;
  } catch (const json::exception& e) {
    // This covers syntax errors, the type errors thrown by KeyNumber and ReadDocument, and a
    // missing "changes" or "pk".
    SetError(error, std::string("JSON parse error: ") + e.what());
    return false;
  } catch (const std::exception& e) {
    // Only memory exhaustion reaches here; it is a failed read, not a crash of the update.
    SetError(error, std::string("JSON parse error: ") + e.what());
    return false;
  }
}

int32_t DeltaChangePriority(const DeltaChange& change) {
  static const char* const kTables[] = {"brands",
                                        "lenses",
                                        "projectors",
                                        "relations",
                                        "accessories",
                                        "accessory_frames",
                                        "relation_accessories",
                                        "projector_accessories",
                                        "relation_accessory_conflicts"};
  int32_t rank = 9;
  for (int32_t k = 0; k < 9; ++k) {
    if (change.table == kTables[k]) {
      rank = k;
      break;
    }
  }
  // Deletes run through the tables in reverse: "relation_accessory_conflicts" gets 0 and "brands"
  // 8. A table outside the list has rank 9, so its deletes get -1 and come first, while its other
  // actions come last.
  return change.action == "delete" ? 8 - rank : rank;
}

void SortDeltaChanges(std::vector<DeltaChange>& changes) {
  // Stability keeps document order among equal priorities, including a delete and an insert that
  // share a number. An insert into "lenses" (1), a delete from "brands" (8) and an insert into
  // "brands" (0) end up as 0, 1, 8.
  std::stable_sort(changes.begin(), changes.end(), [](const DeltaChange& a, const DeltaChange& b) {
    return DeltaChangePriority(a) < DeltaChangePriority(b);
  });
}

}  // namespace vellum_core
