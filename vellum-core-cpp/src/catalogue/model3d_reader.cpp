// Model geometry and textures read on demand, each through a fresh catalogue connection; geometry is
// kept in the snapshot's cache (read outside its mutex, the first insertion wins).
#include <sqlite3.h>

#include "catalogue/projector_database.h"

namespace vellum_core {
namespace {

// Owns one prepared statement and finalizes it on scope exit, which covers the early returns
// below. Finalizing a null pointer is a no-op in SQLite, so a failed prepare needs no special
// case.
class Statement {
 public:
  ~Statement() { sqlite3_finalize(statement_); }
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

// Copies the document out of the database, then parses it once the statement and connection are
// gone. Null covers a failed open or prepare, no matching row, an empty document and a parse
// failure alike, so callers cannot tell these apart.
std::unique_ptr<Model3DGeometry> ReadModel3D(const ProjectorDatabase& snapshot, const std::string& model3DName) {
  std::string document;
  {
    const std::unique_ptr<CatalogueConnection> connection = ProjectorDatabase::OpenConnection(snapshot.GetPath());
    if (!connection) return nullptr;
    // Declared after the connection so that it is destroyed first: the statement is finalized
    // before its connection is released.
    Statement query;
    if (sqlite3_prepare_v2(connection->Handle(),
                           "SELECT ModelFile FROM Model3D WHERE Model3DName=? AND FileFormat IN ('json','procedural') "
                           "LIMIT 1",
                           -1, &query.statement_, nullptr) != SQLITE_OK) {
      return nullptr;
    }
    sqlite3_bind_text(query.statement_, 1, model3DName.data(), static_cast<int>(model3DName.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(query.statement_) == SQLITE_ROW) {
      const void* bytes = sqlite3_column_blob(query.statement_, 0);
      const int size = sqlite3_column_bytes(query.statement_, 0);
      // The blob pointer belongs to SQLite and dies with the statement, so the bytes must be
      // copied here.
      if (bytes != nullptr && size > 0) document.assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
    }
  }
  if (document.empty()) return nullptr;
  return ParseModel3DDocument(document);
}

// The mutex is held for the lookup and the insertion but not for the slow read between them, so
// two threads may read the same model at once. A failed read is stored as null, and later calls
// return that null without trying again.
const Model3DGeometry* ProjectorDatabase::GetModel3DGeometry(const std::string& model3DName) const {
  if (model3DName.empty()) return nullptr;
  Model3DGeometryCache& cache = *geometryCache_;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    const auto it = cache.entries.find(model3DName);
    if (it != cache.entries.end()) return it->second.get();
  }
  std::unique_ptr<Model3DGeometry> geometry;
  try {
    geometry = ReadModel3D(*this, model3DName);
  } catch (const std::exception&) {
    geometry = nullptr;
  }
  std::lock_guard<std::mutex> lock(cache.mutex);
  // If another thread has inserted the name meanwhile, try_emplace leaves its entry alone and this
  // copy is discarded, so both callers get the same pointer.
  const auto [it, inserted] = cache.entries.try_emplace(model3DName, std::move(geometry));
  return it->second.get();
}

// Also true for a model whose reading failed, since its null entry counts.
bool ProjectorDatabase::IsModel3DGeometryCached(const std::string& model3DName) const {
  std::lock_guard<std::mutex> lock(geometryCache_->mutex);
  return geometryCache_->entries.count(model3DName) != 0;
}

bool ProjectorDatabase::LoadTexture(int32_t idTexture, TextureBlob& blob) const {
  if (idTexture <= 0) return false;
  const std::unique_ptr<CatalogueConnection> connection = OpenConnection(path_);
  if (!connection) return false;
  Statement query;
  if (sqlite3_prepare_v2(connection->Handle(), "SELECT FileName, MimeType, FileData FROM Texture WHERE IdTexture = ?",
                         -1, &query.statement_, nullptr) != SQLITE_OK) {
    return false;
  }
  sqlite3_bind_int(query.statement_, 1, idTexture);
  if (sqlite3_step(query.statement_) != SQLITE_ROW) return false;
  const void* bytes = sqlite3_column_blob(query.statement_, 2);
  const int size = sqlite3_column_bytes(query.statement_, 2);
  if (bytes == nullptr || size <= 0) return false;
  try {
    // Filled locally and moved only when complete, so running out of memory midway leaves the
    // caller's blob untouched.
    TextureBlob result;
    result.fileName = ReadTextColumn(query.statement_, 0);
    result.mimeType = ReadTextColumn(query.statement_, 1);
    result.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    blob = std::move(result);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace vellum_core
