// Delta package reader: the stored-ZIP walk on hand-made archives, the signature and payload checks
// on packages from the delta maker, the document's key rules and the order of application.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "delta_maker.h"
#include "delta_test_support.h"
#include "update/delta_package.h"

namespace {

using namespace update_test;
using vellum_core::DeltaChange;
using vellum_core::DeltaDocument;

// Exercises the delta reader on bytes held in memory, layer by layer: finding an archive entry,
// checking the signature, deciphering the payload, parsing the document and sorting its changes.
// Archives from Zip have a known layout, so a test can patch one header field at a computed offset
// and expect one exact error text. Packages for the signature checks share the keys of
// TestDeltaKeys, so a refusal must come from the one thing a case alters. Apart from those keys
// the tests share no state and can run in any order.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Zip(const std::vector<delta_maker::ZipEntry>& entries, const delta_maker::ZipOptions& options = {}) {
  return delta_maker::WriteStoredZip(entries, options);
}

// Writes the value lowest byte first, as ZIP stores its numbers: 0xFFFFFFF0 becomes F0 FF FF FF.
// There is no bounds check, so the caller must keep at + 3 inside the vector.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Returns the entry's content on success and the error text on failure, so one string comparison
// covers both. The caller has to check ok as well, because the string alone does not tell which of
// the two it is.
std::string ReadEntry(const std::vector<uint8_t>& package, const std::string& name, bool& ok) {
  std::vector<uint8_t> entry;
  std::string error;
  ok = vellum_core::ReadStoredZipEntry(package, name, entry, &error);
  return ok ? std::string(entry.begin(), entry.end()) : error;
}

TEST(DeltaPackageTest, StoredEntryIsFoundAlsoBehindATrailingComment) {
  bool ok = false;
  // The comment pushes the end record away from the last 22 bytes, so the reader has to search
  // backwards for it. The wanted entry comes second, so the directory walk must also step over
  // a.txt correctly.
  const auto zip = Zip({{"a.txt", Bytes("alpha")}, {"delta.enc", Bytes("payload")}}, {"a trailing comment", false});
  EXPECT_EQ(ReadEntry(zip, "delta.enc", ok), "payload");
  EXPECT_TRUE(ok);
}

TEST(DeltaPackageTest, BrokenArchivesFailWithTheirTexts) {
  const auto good = Zip({{"delta.enc", Bytes("payload")}});
  // Offsets of the single entry's structures in `good`.
  const size_t local = 0;
  // 30 bytes of fixed local header, 9 for the name "delta.enc" and 7 for "payload" put the central
  // directory at offset 46.
  const size_t directory = 30 + 9 + 7;
  // An end record without a comment is 22 bytes long, so this holds only while the archive is made
  // without one.
  const size_t end = good.size() - 22;

  std::vector<uint8_t> deflated = good;
  // Offset 8 of a local header is the compression method, and 8 means deflate. The directory
  // record still says stored, so the case passes only if the local header is consulted.
  deflated[local + 8] = 8;
  std::vector<uint8_t> badLocal = good;
  badLocal[local] = 'X';
  std::vector<uint8_t> headerFar = good;
  // Offset 42 of a directory record holds the position of the local header, so the patch lands at
  // 46 + 42 = 88.
  Put32(headerFar, directory + 42, 0xFFFFFFF0u);  // near 2^32: must not wrap to a small offset
  std::vector<uint8_t> dataFar = good;
  // Offset 22 of a local header is the uncompressed size; the compressed size at 18 keeps its true
  // value of 7.
  Put32(dataFar, local + 22, 0xFFFFFFF0u);
  std::vector<uint8_t> noEnd = good;
  // Wipes the first signature byte of the only end record, so the backward search finds nothing.
  noEnd[end] = 0;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string entry;
    std::string text;
  } cases[] = {
      {"tiny", Bytes("PK"), "delta.enc", "File too small to be a ZIP."},
      {"no end record", noEnd, "delta.enc", "EOCD not found — not a valid ZIP."},
      {"other case", good, "Delta.enc", "Entry 'Delta.enc' not found in ZIP."},
      {"deflated", deflated, "delta.enc", "Compressed entries not supported (expected STORE)."},
      {"bad local signature", badLocal, "delta.enc", "Bad local header signature."},
      {"header out of range", headerFar, "delta.enc", "Local header out of range."},
      {"data out of range", dataFar, "delta.enc", "Entry data out of range."},
  };
  for (const Case& c : cases) {
    bool ok = true;
    EXPECT_EQ(ReadEntry(c.bytes, c.entry, ok), c.text) << c.name;
    EXPECT_FALSE(ok) << c.name;
  }
}

TEST(DeltaPackageTest, SignatureAndPayloadChecks) {
  const DeltaKeys& keys = TestDeltaKeys();
  const std::string document = R"({"version_from":"1","version_to":"2","changes":[]})";
  const std::string good = DeltaPackage(document);
  std::string flipped = good;
  // Lengths and headers stay as they were, so the archive walk still succeeds and only the
  // signature can reveal the change.
  flipped[40] ^= 1;  // inside "delta.enc"
  std::string otherSigner, otherPublic;
  ASSERT_TRUE(delta_maker::GenerateSigningKey(otherSigner, otherPublic));
  // The payload would decipher with the usual key; only the signer differs from the public key the
  // case is checked with.
  const std::string byOther = DeltaPackageWith(document, keys.key, keys.iv, otherSigner);
  const std::string withDescriptor = DeltaPackageWith(document, keys.key, keys.iv, keys.signingPem, true);

  struct Case {
    const char* name;
    std::string package;
    std::string publicPem;
    std::string text;
  } cases[] = {
      {"genuine", good, keys.publicPem, ""},
      {"flipped byte", flipped, keys.publicPem, "Ed25519 signature verification failed — delta may be tampered."},
      {"other signer", byOther, keys.publicPem, "Ed25519 signature verification failed — delta may be tampered."},
      {"data descriptor", withDescriptor, keys.publicPem,
       "Ed25519 signature verification failed — delta may be tampered."},
      {"bad PEM", good, "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n",
       "Failed to parse Ed25519 public key PEM."},
  };
  // An empty text stands for success, and then the error string has to stay empty too.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(vellum_core::VerifyDeltaSignatureBytes(Bytes(c.package), c.publicPem, &error), c.text.empty())
        << c.name;
    EXPECT_EQ(error, c.text) << c.name;
  }

  DeltaDocument read;
  std::string error;
  // Deciphering is called without a signature check before it, so the two steps are tested apart.
  EXPECT_TRUE(vellum_core::DecryptDeltaChangesBytes(Bytes(good), keys.key, keys.iv, read, &error)) << error;
  EXPECT_EQ(read.version_to, "2");
  std::vector<uint8_t> otherKey = keys.key;
  otherKey[0] ^= 0x55;
  otherKey[31] ^= 0x55;
  EXPECT_FALSE(vellum_core::DecryptDeltaChangesBytes(Bytes(good), otherKey, keys.iv, read, &error));
  // A wrong key almost always fails the padding check; when it happens to pass, the text is no JSON.
  EXPECT_TRUE(error == "AES-256-CBC decryption failed (wrong key/IV or corrupted data)." ||
              error.rfind("JSON parse error: ", 0) == 0)
      << error;
}

TEST(DeltaPackageTest, KeysReadAsPositiveInt32Only) {
  DeltaDocument document;
  std::string error;
  ASSERT_TRUE(vellum_core::ParseDeltaDocument(
      R"({"changes":[{"table":"brands","action":"delete","pk":7},
                     {"table":"relations","action":"delete","pk":{"IdProjector":12,"IdLens":3}}]})",
      document, &error))
      << error;
  ASSERT_EQ(document.changes.size(), 2u);
  EXPECT_EQ(document.changes[0].pk, 7);
  EXPECT_TRUE(document.changes[0].pkColumns.empty());
  // A key given as an object leaves pk at 0 and is read by column name; a column it does not name
  // also reads as 0. That is unambiguous because 0 itself is refused as a key.
  EXPECT_EQ(document.changes[1].pk, 0);
  EXPECT_EQ(document.changes[1].PkValue("IdProjector"), 12);
  EXPECT_EQ(document.changes[1].PkValue("IdLens"), 3);
  EXPECT_EQ(document.changes[1].PkValue("IdAccessory"), 0);

  // 4294967297 is 2^32 + 1 and would become key 1 if cut to 32 bits; 2.5 would likewise become 2.
  // Either would address some other row.
  for (const char* pk : {R"("7")", "4294967297", "1e300", "0", "-4", "2.5", R"({"IdProjector":4294967297})"}) {
    const std::string text = std::string(R"({"changes":[{"table":"brands","action":"delete","pk":)") + pk + "}]}";
    EXPECT_FALSE(vellum_core::ParseDeltaDocument(text, document, &error)) << pk;
    // Searching at position 0 only makes this a prefix test, so the parser's own wording after it
    // may vary.
    EXPECT_EQ(error.rfind("JSON parse error: ", 0), 0u) << error;
  }
}

TEST(DeltaPackageTest, RowAndFieldsAreKeptOnlyForTheirActions) {
  DeltaDocument document;
  std::string error;
  ASSERT_TRUE(vellum_core::ParseDeltaDocument(
      R"({"changes":[{"table":"brands","action":"insert","pk":1,"row":{"Label":"Ä"},"fields":{"x":1}},
                     {"table":"brands","action":"Insert","pk":2,"row":{"Label":"B"}}]})",
      document, &error));
  // The insert keeps its row and drops its fields. "Insert" with a capital still parses, but it
  // does not count as an insert, so its row is dropped.
  ASSERT_TRUE(document.changes[0].row);
  EXPECT_EQ(document.changes[0].row->dump(), "{\"Label\":\"Ä\"}");
  EXPECT_FALSE(document.changes[0].fields);
  EXPECT_FALSE(document.changes[1].row);
}

TEST(DeltaPackageTest, ChangesSortByTableRankWithDeletesReversed) {
  std::vector<DeltaChange> changes;
  for (const auto& [table, action] : std::vector<std::pair<std::string, std::string>>{
           {"relations", "insert"}, {"brands", "insert"}, {"brands", "delete"}, {"lenses", "insert"}, {"nowhere", "delete"}}) {
    DeltaChange change;
    change.table = table;
    change.action = action;
    changes.push_back(change);
  }
  vellum_core::SortDeltaChanges(changes);
  std::vector<std::string> order;
  for (const DeltaChange& c : changes) order.push_back(c.table + "/" + c.action);
  // Inserts go up the ranks, so a lens is there before a relation that names it by IdLens. The
  // delete of a brand waits until after the inserts, while a delete for an unknown table comes
  // first.
  EXPECT_EQ(order, (std::vector<std::string>{"nowhere/delete", "brands/insert", "lenses/insert", "relations/insert",
                                             "brands/delete"}));
}

}  // namespace
