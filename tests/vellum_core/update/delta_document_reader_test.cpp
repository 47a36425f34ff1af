// The one-pass reader of plain-form delta documents: it takes the form producers write and reads it
// exactly as the JSON tree reader does, also when it keeps the bodies as text until they are needed; every other form, valid or not, is left to the tree reader, so
// ParseDeltaDocument gives the same records and fault texts either way.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "update/delta_document_reader.h"
#include "update/delta_package.h"

namespace {

using vellum_core::DeltaDocument;

// A body as JSON, each member followed by the kind of its value (signed and unsigned numbers differ).
std::string Body(const nlohmann::json* body) {
  // A missing body gives "none", whereas a body that is JSON null gives "null", so the two stay
  // distinct.
  if (!body) return "none";
  std::string text = body->dump();
  if (body->is_object()) {
    // The dump alone would hide a difference between the readers: 7 prints the same as a signed
    // and as an unsigned number, but the kinds have different codes.
    for (const auto& [key, value] : body->items()) text += " " + key + ":" + std::to_string(static_cast<int>(value.type()));
  }
  return text;
}

// The document as one text: versions, then per change its table, action, keys and bodies (the JSON
// values with the kinds of their members).
std::string Describe(const DeltaDocument& document) {
  // Because the result is one text, two documents can be compared with a single EXPECT_EQ, and a
  // mismatch prints both in full.
  std::string text = document.version_from + "|" + document.version_to + "|" + document.generated_at + "|" +
                     document.schema_to + "\n";
  for (const auto& change : document.changes) {
    text += change.table + "/" + change.action + " pk=" + std::to_string(change.pk);
    for (const auto& [column, value] : change.pkColumns) text += " " + column + "=" + std::to_string(value);
    text += " row=" + Body(change.row.get()) + " fields=" + Body(change.fields.get()) + "\n";
  }
  return text;
}

// The document with every body kept as text read into the change's row or fields.
DeltaDocument WithBodiesRead(DeltaDocument document) {
  // The document is taken by value, so the bodies are filled into a copy and the caller's document
  // keeps its texts.
  for (auto& change : document.changes) {
    // A change without a body text, such as a delete, has nothing to read.
    if (change.bodyText.empty()) continue;
    nlohmann::json body;
    EXPECT_TRUE(vellum_core::ReadPlainDeltaBody(change.bodyText, body)) << change.bodyText;
    // The body text does not say which member it was, so the action decides: an insert fills
    // `row`, any other action fills `fields`.
    auto value = std::make_shared<const nlohmann::json>(std::move(body));
    (change.action == "insert" ? change.row : change.fields) = value;
  }
  return document;
}

// `head` goes directly before the "changes" key, so it must end with a comma when it is not empty.
std::string Document(const std::string& changes, const std::string& head = "") {
  return "{" + head + "\"changes\":[" + changes + "]}";
}

struct Case {
  const char* name;
  std::string text;
  bool plain;  // read by the one-pass reader
};

// `plain` says which reader takes the text, not whether the text is valid. The false cases mix
// valid documents, such as one with escaped text, with faulty ones; the test asks the tree reader
// which is which.
const std::vector<Case>& Cases() {
  // Several cases sit on either side of a limit. 18446744073709551615 is the largest unsigned
  // 64-bit number and is plain, one more is not; the key 2147483647 is plain, 2147483648 is not.
  // The bytes C0 AF are an overlong form of "/", and ED A0 80 encodes the surrogate U+D800; both
  // are invalid UTF-8.
  static const std::vector<Case> cases = {
      {"producer form",
       Document(R"({"action":"update","fields":{"Label":"Halcyra Summit 2 25.6K II","LumensEcoISO":17920.0,)"
                R"("PowerNormal220":1344.0,"Weight":-3,"IdSerie":null,"HasQuadPixelDrive":true},"pk":1000,)"
                R"("table":"projectors"},)"
                R"({"action":"insert","pk":{"IdLens":3,"IdProjector":12},"row":{"Ratio":2.5e-1,"Big":)"
                R"(18446744073709551615,"Zero":-0,"Tiny":1E2,"Name":"Äpfel ✓ 𝄞"},"table":"relations"},)"
                R"({"action":"delete","pk":2147483647,"table":"brands"})",
                R"("generated_at":"2025-01-01T00:00:00Z","schema_to":"1.10","version_from":"2025.1",)"
                R"("version_to":"2025.2",)"),
       true},
      {"white space and other keys", " \r\n\t{ \"note\" : \"x\" , \"changes\" : [ { \"table\" : \"brands\" , "
                                     "\"action\" : \"insert\" , \"pk\" : 7 , \"row\" : { } , \"fields\" : { \"a\" : 1 } , "
                                     "\"extra\" : false } ] , \"count\" : 1 } \n",
       true},
      {"no changes", Document(""), true},
      {"escaped text", Document(R"({"table":"brands","action":"insert","pk":1,"row":{"Label":"A \"B\" \u00c4"}})"),
       false},
      {"repeated body key", Document(R"({"table":"brands","action":"update","pk":1,"fields":{"Label":"A","Label":"B"}})"),
       false},
      {"repeated change key", Document(R"({"table":"brands","table":"lenses","action":"delete","pk":1})"), false},
      {"byte order mark", "\xEF\xBB\xBF" + Document(R"({"table":"brands","action":"delete","pk":1})"), false},
      {"key as a boolean", Document(R"({"table":"brands","action":"delete","pk":true})"), false},
      {"key as a real", Document(R"({"table":"brands","action":"delete","pk":7.0})"), false},
      {"number beyond 64 bits", Document(R"({"table":"brands","action":"update","pk":1,"fields":{"n":18446744073709551616}})"),
       false},
      {"real beyond double", Document(R"({"table":"brands","action":"update","pk":1,"fields":{"n":1e400}})"), false},
      {"nested value", Document(R"({"table":"brands","action":"update","pk":1,"fields":{"n":[1,2]}})"), false},
      {"body that is no object", Document(R"({"table":"brands","action":"insert","pk":1,"row":null})"), false},
      {"changes as an object", R"({"changes":{"a":{"table":"brands","action":"delete","pk":1}}})", false},
      {"version as a number", Document(R"({"table":"brands","action":"delete","pk":1})", R"("version_to":2,)"), false},
      // Faults: the tree reader reports them.
      {"key out of range", Document(R"({"table":"brands","action":"delete","pk":2147483648})"), false},
      {"missing key", Document(R"({"table":"brands","action":"delete"})"), false},
      {"missing changes", R"({"version_to":"2"})", false},
      {"trailing text", Document(R"({"table":"brands","action":"delete","pk":1})") + " x", false},
      {"trailing comma", Document(R"({"table":"brands","action":"delete","pk":1,})"), false},
      {"leading zero", Document(R"({"table":"brands","action":"update","pk":1,"fields":{"n":01}})"), false},
      {"overlong UTF-8", Document("{\"table\":\"br\xC0\xAF\",\"action\":\"delete\",\"pk\":1}"), false},
      {"surrogate in UTF-8", Document("{\"table\":\"br\xED\xA0\x80\",\"action\":\"delete\",\"pk\":1}"), false},
      {"control character", Document("{\"table\":\"br\x01\",\"action\":\"delete\",\"pk\":1}"), false},
      {"cut short", Document(R"({"table":"brands","action":"delete","pk":1})").substr(0, 30), false},
  };
  return cases;
}

TEST(DeltaDocumentReaderTest, PlainFormReadsAsTheTreeReaderReadsIt) {
  for (const Case& c : Cases()) {
    DeltaDocument plain, tree, parsed;
    // The same mark goes into all three documents. It shows whether a refused read wrote anything,
    // and it keeps the descriptions comparable when a text has no version_to.
    plain.version_to = tree.version_to = parsed.version_to = "before";
    std::string treeError, parseError;
    EXPECT_EQ(vellum_core::ReadPlainDeltaDocument(c.text, plain), c.plain) << c.name;
    const bool treeRead = vellum_core::ParseDeltaDocumentTree(c.text, tree, &treeError);
    // The public entry point must match the tree reader in result, error text and content for
    // every case, whichever reader did the work.
    EXPECT_EQ(vellum_core::ParseDeltaDocument(c.text, parsed, &parseError), treeRead) << c.name;
    EXPECT_EQ(parseError, treeError) << c.name;
    EXPECT_EQ(Describe(parsed), Describe(tree)) << c.name;
    DeltaDocument asText;
    const auto text = std::make_shared<const std::string>(c.text);
    // The text is passed twice, once to be read and once as the shared owner. With the owner
    // given, the bodies may stay as text, but the choice of accepted texts must not change.
    EXPECT_EQ(vellum_core::ReadPlainDeltaDocument(*text, asText, text), c.plain) << c.name;
    if (c.plain) {
      // A text taken by the one-pass reader must also be valid for the tree reader, so a fault
      // cannot slip through on the fast path.
      EXPECT_TRUE(treeRead) << c.name;
      EXPECT_EQ(Describe(plain), Describe(tree)) << c.name;
      // Compares pointers: the document must hold the very string it was given, not an equal copy.
      EXPECT_EQ(asText.text, text) << c.name;
      EXPECT_EQ(Describe(WithBodiesRead(asText)), Describe(tree)) << c.name << ": bodies kept as text";
    } else {
      EXPECT_EQ(plain.version_to, "before") << c.name << ": a text it does not take leaves the document as it was";
    }
  }
}

TEST(DeltaDocumentReaderTest, BodiesAreKeptForTheirActionsOnly) {
  DeltaDocument document;
  // Each change carries both bodies, with label A in the row and B in the fields, so the one that
  // was kept can be told from the other. No shared text is passed, so the bodies arrive as JSON.
  ASSERT_TRUE(vellum_core::ReadPlainDeltaDocument(
      Document(R"({"table":"brands","action":"insert","pk":1,"row":{"Label":"A"},"fields":{"Label":"B"}},)"
               R"({"table":"brands","action":"update","pk":1,"row":{"Label":"A"},"fields":{"Label":"B"}},)"
               R"({"table":"brands","action":"delete","pk":1,"row":{"Label":"A"},"fields":{"Label":"B"}})"),
      document));
  // An ASSERT, because the checks below index the three changes.
  ASSERT_EQ(document.changes.size(), 3u);
  ASSERT_TRUE(document.changes[0].row);
  EXPECT_EQ(document.changes[0].row->dump(), R"({"Label":"A"})");
  EXPECT_FALSE(document.changes[0].fields);
  // An update keeps the fields and drops the row, the reverse of the insert above.
  EXPECT_FALSE(document.changes[1].row);
  ASSERT_TRUE(document.changes[1].fields);
  EXPECT_EQ(document.changes[1].fields->dump(), R"({"Label":"B"})");
  // A delete needs just its key, so both bodies are dropped.
  EXPECT_FALSE(document.changes[2].row);
  EXPECT_FALSE(document.changes[2].fields);
}

}  // namespace
