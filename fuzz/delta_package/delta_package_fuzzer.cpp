// Fuzz target: the stored-ZIP reader and the delta document reader on the raw input; a text that the
// one-pass plain-form reader takes must read the same through the JSON tree reader, also with its
// bodies kept as text and read one by one; a document that
// reads is applied to a copy of a small sample catalogue, which must keep all its rows when the
// application fails (all or nothing).
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sample_catalogue.h"
#include "update/delta_apply.h"
#include "update/delta_document_reader.h"
#include "update/delta_package.h"

namespace {

struct Workspace {
  std::filesystem::path folder;
  std::filesystem::path base;
  std::filesystem::path scratch;
  Workspace() {
    folder = std::filesystem::temp_directory_path() / ("delta_package_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    base = folder / "base.db";
    scratch = folder / "scratch.db";
    catalogue_maker::SampleCatalogueOptions options;
    options.projectorCount = 3;
    if (!catalogue_maker::WriteSampleCatalogue(base, options, nullptr)) std::abort();
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// The number of rows of every table a delta can change, as one text.
std::string RowCounts(const std::filesystem::path& database) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string counts;
  for (const char* table : {"Brands", "Lenses", "Projectors", "Relations", "Accessories", "AccessoryFrame",
                            "RelationAccessories", "ProjectorAccessories", "RelationAccessoryConflict"}) {
    sqlite3_stmt* s = nullptr;
    const std::string sql = std::string("SELECT count(*), total(rowid) FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      counts += std::to_string(sqlite3_column_int64(s, 0)) + ":" + std::to_string(sqlite3_column_double(s, 1)) + ",";
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return counts;
}

// A body as JSON, each member followed by the kind of its value (signed and unsigned numbers differ).
std::string Body(const nlohmann::json* body) {
  if (!body) return "-";
  std::string text = body->dump();
  if (body->is_object()) {
    for (const auto& [key, value] : body->items()) text += " " + key + ":" + std::to_string(static_cast<int>(value.type()));
  }
  return text;
}

// The document as one text.
std::string Describe(const vellum_core::DeltaDocument& document) {
  std::string text = document.version_from + "|" + document.version_to + "|" + document.generated_at + "|" +
                     document.schema_to + "\n";
  for (const auto& change : document.changes) {
    text += change.table + "/" + change.action + " " + std::to_string(change.pk);
    for (const auto& [column, value] : change.pkColumns) text += " " + column + "=" + std::to_string(value);
    text += " " + Body(change.row.get()) + " " + Body(change.fields.get()) + "\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workspace workspace;
  static const std::string baseCounts = RowCounts(workspace.base);
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> entry;
  vellum_core::ReadStoredZipEntry(bytes, "delta.enc", entry, nullptr);
  vellum_core::ReadStoredZipEntry(bytes, "delta.sig", entry, nullptr);

  const auto text = std::make_shared<const std::string>(bytes.begin(), bytes.end());
  vellum_core::DeltaDocument plain, tree, asText;
  const bool plainRead = vellum_core::ReadPlainDeltaDocument(*text, plain);
  if (plainRead && (!vellum_core::ParseDeltaDocumentTree(*text, tree, nullptr) || Describe(plain) != Describe(tree)))
    std::abort();  // the two readers disagree
  // Bodies kept as text read, one by one, into the same values.
  if (vellum_core::ReadPlainDeltaDocument(*text, asText, text) != plainRead) std::abort();
  for (auto& change : asText.changes) {
    if (change.bodyText.empty()) continue;
    nlohmann::json body;
    if (!vellum_core::ReadPlainDeltaBody(change.bodyText, body)) std::abort();
    (change.action == "insert" ? change.row : change.fields) = std::make_shared<const nlohmann::json>(std::move(body));
  }
  if (plainRead && Describe(asText) != Describe(plain)) std::abort();

  vellum_core::DeltaDocument document;
  if (!vellum_core::ParseDeltaDocument(*text, document, nullptr)) return 0;
  std::error_code ec;
  std::filesystem::copy_file(workspace.base, workspace.scratch, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) std::abort();
  vellum_core::DatabaseWriterOptions options;
  options.rollbackJournal = true;
  options.mustExist = true;
  std::string error;
  const int applied = vellum_core::ApplyDeltaChanges(document, workspace.scratch, &error, options);
  if (applied < 0 && RowCounts(workspace.scratch) != baseCounts) std::abort();  // a failed delta left rows behind
  if (applied >= 0 && static_cast<size_t>(applied) != document.changes.size()) std::abort();
  return 0;
}
