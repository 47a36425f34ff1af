// The delta package of the catalogue update: a ZIP of two stored entries, "delta.enc" (the change
// document, AES-256-CBC under the client's payload key) and "delta.sig" (an Ed25519 signature of the
// stored "delta.enc" bytes). This file reads the ZIP, checks the signature, deciphers and reads the
// document into DeltaChange records, and orders the changes for the catalogue writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vellum_core {

// One change of a delta document.
struct DeltaChange {
  std::string table;   // "brands", "lenses", "projectors", ... (exact, case-sensitive)
  std::string action;  // "insert", "update" or "delete"
  int32_t pk = 0;      // the key when the document gives it as one number, else 0
  std::map<std::string, int32_t> pkColumns;  // the key columns when the document gives an object
  // The document's "row" of an insert and "fields" of an update, as read (null otherwise). The change
  // application reads them directly, so the document is parsed once; copies of a change share them.
  std::shared_ptr<const nlohmann::json> row;
  std::shared_ptr<const nlohmann::json> fields;
  // When the document was read with its bodies kept as text: the JSON text of the body that "row" or
  // "fields" would hold (within DeltaDocument::text), read into a value only while the change is
  // applied; `row` and `fields` are then null. Empty otherwise.
  std::string_view bodyText;

  // The value of key column `column`, 0 when the key has no such column.
  int32_t PkValue(const std::string& column) const;
  // True when the key has the column `column`.
  bool HasPkColumn(const std::string& column) const { return pkColumns.count(column) > 0; }
};

// A delta document: its four descriptive texts and its changes in document order.
struct DeltaDocument {
  std::string version_from;
  std::string version_to;
  std::string generated_at;
  std::string schema_to;
  std::vector<DeltaChange> changes;
  // The text the changes' bodyText views point into, when bodies were kept as text; copies of the
  // document share it.
  std::shared_ptr<const std::string> text;
};

// Reads the whole file into `bytes` (emptied first). False with "Cannot open file: " and the path when
// it cannot be opened or read; a file larger than `maxBytes` fails with "File too large: " and the
// path. `error` may be null.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string* error,
                   uint64_t maxBytes = UINT64_MAX);

// Copies the stored entry `name` of the ZIP image `package` into `entry`. False with "File too small
// to be a ZIP.", "EOCD not found — not a valid ZIP.", "Entry '<name>' not found in ZIP.", "Local header
// out of range.", "Bad local header signature.", "Compressed entries not supported (expected STORE)."
// or "Entry data out of range."; `entry` is then unchanged. Offsets are summed in 64 bits, so no value
// in the file can wrap a bound. `error` may be null.
bool ReadStoredZipEntry(const std::vector<uint8_t>& package, const std::string& name, std::vector<uint8_t>& entry,
                        std::string* error);

// Checks the package image's "delta.sig" against its "delta.enc" with the Ed25519 public key in
// `publicKeyPem` (SubjectPublicKeyInfo PEM). False with the entry reader's text, "BIO_new_mem_buf
// failed.", "Failed to parse Ed25519 public key PEM." or "Ed25519 signature verification failed —
// delta may be tampered."; a verification context that cannot be set up fails without a text.
bool VerifyDeltaSignatureBytes(const std::vector<uint8_t>& package, const std::string& publicKeyPem,
                               std::string* error);
// The same for a package file, read whole ("Cannot read ZIP: " and the reader's text when it is empty
// or unreadable).
bool VerifyDeltaSignature(const std::filesystem::path& package, const std::string& publicKeyPem, std::string* error);

// Deciphers the package image's "delta.enc" with AES-256-CBC (32-byte key, 16-byte IV) and reads it
// into `document`. False with the entry reader's text, "EVP_CIPHER_CTX_new failed.", "AES-256-CBC
// decryption failed (wrong key/IV or corrupted data)." or "JSON parse error: " and the JSON reader's
// description; a payload that deciphers to nothing fails without a text. On failure `document` may
// hold what was read before the error. Never throws.
// With `bodiesAsText`, a document in the plain form keeps its bodies as text (DeltaChange::bodyText),
// so that reading a large document builds no JSON value per change; any other form reads as without.
bool DecryptDeltaChangesBytes(const std::vector<uint8_t>& package, const std::vector<uint8_t>& key,
                              const std::vector<uint8_t>& iv, DeltaDocument& document, std::string* error,
                              bool bodiesAsText = false);
// The same for a package file, read whole ("Cannot read ZIP: " and the reader's text).
bool DecryptDeltaChanges(const std::filesystem::path& package, const std::vector<uint8_t>& key,
                         const std::vector<uint8_t>& iv, DeltaDocument& document, std::string* error);

// Reads a plain JSON change document into `document`. Keys must be integral numbers (or booleans)
// within 1 .. 2^31-1; any other key, a missing "changes" or a value of the wrong type fails with
// "JSON parse error: " and a description. Never throws. A document in the form producers write is
// read in one pass (ReadPlainDeltaDocument), any other through ParseDeltaDocumentTree.
bool ParseDeltaDocument(const std::string& json, DeltaDocument& document, std::string* error);
// The same reading through a JSON tree of the whole text: every form, and the texts of all faults.
bool ParseDeltaDocumentTree(const std::string& json, DeltaDocument& document, std::string* error);

// The order of application: rank k of the table (brands 0, lenses 1, projectors 2, relations 3,
// accessories 4, accessory_frames 5, relation_accessories 6, projector_accessories 7,
// relation_accessory_conflicts 8, any other 9), k for every action but "delete", 8 - k for "delete".
int32_t DeltaChangePriority(const DeltaChange& change);

// Sorts `changes` stably by ascending DeltaChangePriority (moves, never copies, the records).
void SortDeltaChanges(std::vector<DeltaChange>& changes);

}  // namespace vellum_core
