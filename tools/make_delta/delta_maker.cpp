// Delta packages from two plain catalogues: the diff in SQLite (the older file attached), the document
// with nlohmann json, AES-256-CBC and Ed25519 with OpenSSL EVP, CRC-32 from zlib.
#include "delta_maker.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sqlite3.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>

namespace delta_maker {
namespace {

using json = nlohmann::json;

// Turns two SQLite catalogues into a signed, enciphered ZIP in steps that the caller chains
// through plain strings and byte vectors. DiffCatalogues walks the list from Tables(), loads both
// sides of a table with ReadTable and emits the differences as JSON text. MakeDeltaDocument wraps
// that text with the version fields, and BuildDeltaPackage enciphers the document, signs the
// ciphertext and stores both results in an archive. GenerateSigningKey produces the kind of PEM
// text that SignEd25519 reads. The steps share nothing but the constant table list, and they
// report failure by false or by an empty vector.
struct TableKey {
  const char* delta;  // the table's name in a delta
  const char* table;  // its catalogue table
  std::vector<std::string> key;
};

// The order here is the order of the tables in the change list, with brands, lenses and projectors
// ahead of the relations that carry their ids. The names are pasted into SQL unquoted, so they
// must stay plain identifiers.
const std::vector<TableKey>& Tables() {
  static const std::vector<TableKey> tables = {
      {"brands", "Brands", {"IdBrand"}},
      {"lenses", "Lenses", {"IdLens"}},
      {"projectors", "Projectors", {"IdProjector"}},
      {"relations", "Relations", {"IdProjector", "IdLens"}},
      {"accessories", "Accessories", {"IdAccessory"}},
      {"accessory_frames", "AccessoryFrame", {"IdAccessory"}},
      {"relation_accessories", "RelationAccessories", {"IdProjector", "IdLens", "IdAccessory"}},
      {"projector_accessories", "ProjectorAccessories", {"IdProjector", "IdAccessory"}},
      {"relation_accessory_conflicts", "RelationAccessoryConflict", {"IdProjector", "IdLens", "IdAccessory"}},
  };
  return tables;
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The choice follows the storage class of this one value, not the declared type of the column, so
// rows of one table may give different JSON types for the same column.
json ColumnValue(sqlite3_stmt* s, int i) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(s, i);
    case SQLITE_FLOAT: return sqlite3_column_double(s, i);
    case SQLITE_TEXT: return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
    default: return nullptr;
  }
}

// Every row of `schema`.`table` as key text -> column object (NULL columns left out).
bool ReadTable(sqlite3* db, const std::string& schema, const TableKey& table, std::map<std::string, json>& rows,
               std::vector<std::string>& columns, std::string* error) {
  std::string order;
  // For Relations this gives "IdProjector, IdLens".
  for (const auto& k : table.key) order += (order.empty() ? "" : ", ") + k;
  const std::string sql = "SELECT * FROM " + schema + "." + table.table + " ORDER BY " + order + ";";
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    SetError(error, sqlite3_errmsg(db));
    sqlite3_finalize(s);
    return false;
  }
  // The names come from the prepared statement, so they are filled in even when the table has no
  // rows.
  columns.clear();
  for (int i = 0; i < sqlite3_column_count(s); ++i) columns.push_back(sqlite3_column_name(s, i));
  int step;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    json row = json::object();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
      json value = ColumnValue(s, i);
      if (!value.is_null()) row[columns[static_cast<size_t>(i)]] = std::move(value);
    }
    std::string keyText;
    // Projector 12 with lens 7 gives "12|7|". The separator keeps the pairs (1, 23) and (12, 3)
    // apart, which would both read "123" without it. The map sorts by this text and not by number,
    // so "10|" comes before "2|".
    for (const auto& k : table.key) keyText += row.value(k, json(0)).dump() + "|";
    rows.emplace(std::move(keyText), std::move(row));
  }
  sqlite3_finalize(s);
  // The loop also ends on an error. Only SQLITE_DONE proves that the whole table was read; a
  // partial map would make the unread rows look deleted or inserted.
  if (step != SQLITE_DONE) {
    SetError(error, sqlite3_errmsg(db));
    return false;
  }
  return true;
}

// A single-column key becomes the bare value, such as 5, and a compound key an object such as
// {"IdLens":7,"IdProjector":12}. Each key column must be non-NULL, because ReadTable leaves NULLs
// out and at() throws for a missing name.
json KeyOf(const TableKey& table, const json& row) {
  if (table.key.size() == 1) return row.at(table.key[0]);
  json pk = json::object();
  for (const auto& k : table.key) pk[k] = row.at(k);
  return pk;
}

}  // namespace

bool DiffCatalogues(const std::filesystem::path& from, const std::filesystem::path& to, std::string& changesJson,
                    std::string* error) {
  sqlite3* db = nullptr;
  // The newer catalogue is the connection's main database, which is why the rows to reach are read
  // from "main" below. SQLite may hand back a handle even when opening fails; it carries the error
  // text and still has to be closed.
  if (sqlite3_open_v2(to.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    SetError(error, db ? sqlite3_errmsg(db) : "unable to open database");
    sqlite3_close(db);
    return false;
  }
  // sqlite3_close refuses a connection with open statements, so each statement must be finalized
  // before this guard runs.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, sqlite3_close);
  sqlite3_stmt* attach = nullptr;
  sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS old;", -1, &attach, nullptr);
  // Binding the path spares any quoting of it. If the prepare failed, the statement is null and
  // the step does not return SQLITE_DONE, so the single check below covers all three calls.
  sqlite3_bind_text(attach, 1, from.c_str(), -1, SQLITE_TRANSIENT);
  const int attached = sqlite3_step(attach);
  sqlite3_finalize(attach);
  if (attached != SQLITE_DONE) {
    SetError(error, sqlite3_errmsg(db));
    return false;
  }
  json changes = json::array();
  for (const TableKey& table : Tables()) {
    std::map<std::string, json> before, after;
    std::vector<std::string> columnsBefore, columnsAfter;
    if (!ReadTable(db, "old", table, before, columnsBefore, error) ||
        !ReadTable(db, "main", table, after, columnsAfter, error))
      return false;
    for (const auto& [key, row] : after) {
      // Rows are matched by key text alone; a row whose key changed therefore shows up as one
      // insert and one delete.
      auto it = before.find(key);
      if (it == before.end()) {
        changes.push_back({{"table", table.delta}, {"action", "insert"}, {"pk", KeyOf(table, row)}, {"row", row}});
        continue;
      }
      json fields = json::object();
      // Only the newer table's columns are compared, so a column that exists just in the older one
      // causes no update.
      for (const auto& column : columnsAfter) {
        // A missing column reads as null again here. A value that went from 5 to NULL is written
        // as an explicit null in the fields, while NULL on both sides counts as equal.
        const json now = row.value(column, json());
        const json was = it->second.value(column, json());
        if (now != was) fields[column] = now;
      }
      if (!fields.empty())
        changes.push_back({{"table", table.delta}, {"action", "update"}, {"pk", KeyOf(table, row)}, {"fields", fields}});
    }
    // Deletes follow the inserts and updates of the same table, and the next table starts after
    // them.
    for (const auto& [key, row] : before) {
      if (!after.count(key)) changes.push_back({{"table", table.delta}, {"action", "delete"}, {"pk", KeyOf(table, row)}});
    }
  }
  // Two equal catalogues give "[]" and not an empty string, so the result can always be parsed.
  changesJson = changes.dump();
  return true;
}

// Throws nlohmann's exceptions when the changes are not valid JSON or a text is not valid UTF-8,
// so callers with outside input must catch them. The fixed generated_at makes equal arguments give
// equal bytes.
std::string MakeDeltaDocument(const std::string& versionFrom, const std::string& versionTo,
                              const std::string& schemaTo, const std::string& changesJson) {
  json document = {{"version_from", versionFrom},
                   {"version_to", versionTo},
                   {"generated_at", "2025-01-01T00:00:00Z"},
                   {"schema_to", schemaTo},
                   {"changes", json::parse(changesJson)}};
  return document.dump();
}

bool GenerateSigningKey(std::string& privatePem, std::string& publicPem) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                          EVP_PKEY_free);
  if (!key) return false;
  const auto write = [&](bool isPrivate, std::string& out) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // No cipher and no passphrase are given, so the private key is written as unencrypted PEM.
    const int ok = isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
                             : PEM_write_bio_PUBKEY(bio.get(), key.get());
    if (ok != 1) return false;
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text must be copied out before the BIO
    // is freed.
    const long length = BIO_get_mem_data(bio.get(), &data);
    out.assign(data, static_cast<size_t>(length));
    return true;
  };
  // The private text may already be filled when the public one fails; use the two only after true.
  return write(true, privatePem) && write(false, publicPem);
}

std::vector<uint8_t> EncipherPayload(const std::string& plain, const std::vector<uint8_t>& key,
                                     const std::vector<uint8_t>& iv) {
  // OpenSSL takes bare pointers and reads 32 and 16 bytes from them, so a shorter vector would be
  // read past its end.
  if (key.size() != 32 || iv.size() != 16) return {};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Padding adds 1 to 16 bytes, which the spare 32 cover: 100 bytes become 112, and 96 also become
  // 112. Even an empty text gives one block, so an empty result can only mean failure.
  std::vector<uint8_t> out(plain.size() + 32);
  int written = 0, last = 0;
  // The update writes whole blocks and the final call puts the padded last one behind them, 96 and
  // then 16 bytes for a text of 100.
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
      EVP_EncryptUpdate(context.get(), out.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out.data() + written, &last) != 1)
    return {};
  out.resize(static_cast<size_t>(written + last));
  return out;
}

std::vector<uint8_t> SignEd25519(const std::vector<uint8_t>& data, const std::string& privatePem) {
  // The BIO reads the caller's string in place, so the string must outlive it.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())),
                                                BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest stays null because Ed25519 does its own hashing and takes the message in one call.
  if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return {};
  size_t length = 0;
  // With no buffer this call only asks for the signature's length, 64 bytes for Ed25519; the
  // second call signs.
  if (EVP_DigestSign(context.get(), nullptr, &length, data.data(), data.size()) != 1) return {};
  std::vector<uint8_t> signature(length);
  if (EVP_DigestSign(context.get(), signature.data(), &length, data.data(), data.size()) != 1) return {};
  signature.resize(length);
  return signature;
}

// Local records go straight to the output while the central directory grows beside it and is
// appended at the end. Sizes and offsets are 32-bit fields, name lengths and the entry count
// 16-bit ones, so the input must fit those.
std::vector<uint8_t> WriteStoredZip(const std::vector<ZipEntry>& entries, const ZipOptions& options) {
  std::vector<uint8_t> out, directory;
  // ZIP numbers are little-endian: 0x04034b50 goes out as 50 4b 03 04.
  const auto put16 = [](std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
  };
  const auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
  };
  for (const ZipEntry& entry : entries) {
    // Taken before the header is written, since the directory must point at its first byte. After
    // a 9-byte name and 112 bytes of data without a descriptor, the next entry starts at 30 + 9 +
    // 112 = 151.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())));
    const uint32_t size = static_cast<uint32_t>(entry.data.size());
    // Bit 3 tells readers that the CRC and sizes follow the data.
    const uint32_t flags = options.dataDescriptor ? 8 : 0;
    put32(out, 0x04034b50);
    put16(out, 10);
    put16(out, flags);
    put16(out, 0);  // stored
    put32(out, 0);  // time and date
    put32(out, options.dataDescriptor ? 0 : crc);
    put32(out, options.dataDescriptor ? 0 : size);
    put32(out, options.dataDescriptor ? 0 : size);
    put16(out, static_cast<uint32_t>(entry.name.size()));
    put16(out, 0);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.insert(out.end(), entry.data.begin(), entry.data.end());
    if (options.dataDescriptor) {
      put32(out, 0x08074b50);
      put32(out, crc);
      put32(out, size);
      put32(out, size);
    }
    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 10);
    put16(directory, flags);
    put16(directory, 0);
    put32(directory, 0);
    // The directory holds the real CRC and sizes in both modes, so a reader that starts from it
    // needs no descriptor.
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, static_cast<uint32_t>(entry.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory.insert(directory.end(), entry.name.begin(), entry.name.end());
  }
  // Must be taken before the directory is appended, as the end record stores where it begins.
  const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, static_cast<uint32_t>(options.comment.size()));
  out.insert(out.end(), options.comment.begin(), options.comment.end());
  return out;
}

bool BuildDeltaPackage(const std::string& document, const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                       const std::string& signingKeyPem, std::vector<uint8_t>& package, std::string* error,
                       const ZipOptions& zip) {
  // The signature covers the ciphertext, so a receiver can check it before deciphering anything.
  // The package is assigned only after both steps succeed, and a failure leaves it as it was.
  std::vector<uint8_t> payload = EncipherPayload(document, key, iv);
  if (payload.empty()) {
    SetError(error, "the payload key or IV has the wrong length");
    return false;
  }
  std::vector<uint8_t> signature = SignEd25519(payload, signingKeyPem);
  if (signature.empty()) {
    SetError(error, "the signing key is not an Ed25519 private key in PEM");
    return false;
  }
  package = WriteStoredZip({{"delta.enc", std::move(payload)}, {"delta.sig", std::move(signature)}}, zip);
  return true;
}

}  // namespace delta_maker
