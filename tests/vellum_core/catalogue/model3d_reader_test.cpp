// Model geometry and textures read on demand from the catalogue, and the snapshot's geometry cache.
#include <gtest/gtest.h>

#include <thread>

#include "catalogue_fixture.h"
#include "catalogue/projector_database.h"

namespace {

using namespace vellum_core;
using catalogue_maker::CatalogueFileForm;
using catalogue_test::TempFolder;

// Each test writes a small catalogue file into its own folder, loads a snapshot from it and asks
// the snapshot for geometry or textures by key. Loading comes after writing, but a model row is
// read only when its name is first requested, which lets the tests change the file in between and
// see what the cache kept. Failures show up as a null pointer or a false return.
class ReaderTest : public ::testing::Test {
 protected:
  // Must stay above key_, whose initialiser calls folder_.Path(). Members are built in declaration
  // order and destroyed in reverse, so the folder outlives the key.
  TempFolder folder_;
  catalogue_test::ScopedCatalogueKey key_{folder_.Path()};
};

TEST_F(ReaderTest, SampleModelsReadInEveryForm) {
  catalogue_test::MakeSampleCatalogue(folder_ / "plain.db", CatalogueFileForm::Plain, nullptr);
  catalogue_test::MakeSampleCatalogue(folder_ / "packed.enc", CatalogueFileForm::PackedEnciphered, &key_.Keys());
  // Both forms go through the same expectations, so packing and enciphering must not change what
  // is read.
  for (const char* name : {"plain.db", "packed.enc"}) {
    auto db = catalogue_test::LoadSnapshot(folder_ / name);
    size_t meshes = 0, procedural = 0;
    for (const ProjectorRecord& projector : db->GetProjectors()) {
      // Looked up before the test for an empty name, so that the null answer to an empty name is
      // itself checked.
      const Model3DGeometry* g = db->GetModel3DGeometry(projector.Model3DName);
      if (projector.Model3DName.empty()) {
        EXPECT_EQ(g, nullptr);
        continue;
      }
      ASSERT_NE(g, nullptr) << projector.Model3DName;
      if (g->isProcedural) {
        ++procedural;
        EXPECT_DOUBLE_EQ(g->procedural.model.width, projector.Width);
      } else {
        ++meshes;
        // The sample mesh is one box, hence six polygons, with one material entry per polygon and
        // one uv per point.
        EXPECT_EQ(g->polygons.size(), 6u);
        EXPECT_EQ(g->uvs.size(), g->points.size());
        EXPECT_EQ(g->faceMaterials.size(), 6u);
        EXPECT_TRUE(g->hasBoxOrigin);
        EXPECT_TRUE(g->hasLensDirection);
      }
    }
    // Without these two counts the loop would still pass on a sample that held no mesh or no
    // procedural model.
    EXPECT_GT(meshes, 0u) << name;
    EXPECT_GT(procedural, 0u) << name;
    for (const AccessoryFrameRecord& frame : db->GetAccessoryFrames()) {
      // Each frame in the sample must name an existing accessory, because the found record is
      // dereferenced straight away.
      const Model3DGeometry* g = db->GetModel3DGeometry(db->FindAccessory(frame.IdAccessory)->Model3DName);
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->polygons.size(), 24u);  // two meshes of two boxes
    }
  }
}

TEST_F(ReaderTest, CacheKeepsAnAbsenceWithoutReadingAgain) {
  catalogue_test::WriteDatabaseFromSql(folder_ / "c.db", "CREATE TABLE Model3D (Model3DName TEXT, FileFormat TEXT, ModelFile BLOB);");
  auto db = catalogue_test::LoadSnapshot(folder_ / "c.db");
  EXPECT_FALSE(db->IsModel3DGeometryCached("late"));
  EXPECT_EQ(db->GetModel3DGeometry("late"), nullptr);
  EXPECT_TRUE(db->IsModel3DGeometryCached("late"));
  // The row goes in behind the loaded snapshot. Its document is readable, as the fresh snapshot
  // below proves, so the null that follows can only come from the remembered absence.
  catalogue_test::ExecuteSql(folder_ / "c.db",
                             "INSERT INTO Model3D VALUES ('late', 'json', '{\"nodes\":[{\"name\":\"Dir\"}]}');");
  EXPECT_EQ(db->GetModel3DGeometry("late"), nullptr);
  // A new snapshot has a new cache.
  auto fresh = catalogue_test::LoadSnapshot(folder_ / "c.db");
  EXPECT_NE(fresh->GetModel3DGeometry("late"), nullptr);
  EXPECT_EQ(db->GetModel3DGeometry(""), nullptr);
  // An empty name is answered with null but leaves no entry in the cache, unlike "late" above.
  EXPECT_FALSE(db->IsModel3DGeometryCached(""));
}

TEST_F(ReaderTest, OnlyJsonAndProceduralFormatsAreRead) {
  catalogue_test::WriteDatabaseFromSql(
      folder_ / "c.db",
      "CREATE TABLE Model3D (Model3DName TEXT, FileFormat TEXT, ModelFile BLOB);"
      "INSERT INTO Model3D VALUES ('a', 'fbx', '{\"nodes\":[{\"name\":\"Dir\"}]}'), ('b', 'json', ''),"
      " ('c', 'json', CAST('{\"nodes\":[{\"name\":\"Dir\"}]}' AS BLOB));");
  // Rows a and c hold the same document, so a is refused for its format alone. Row b has the right
  // format but no data.
  auto db = catalogue_test::LoadSnapshot(folder_ / "c.db");
  EXPECT_EQ(db->GetModel3DGeometry("a"), nullptr);
  EXPECT_EQ(db->GetModel3DGeometry("b"), nullptr);
  EXPECT_NE(db->GetModel3DGeometry("c"), nullptr);
}

TEST_F(ReaderTest, ConcurrentReadersShareOneGeometry) {
  catalogue_test::MakeSampleCatalogue(folder_ / "packed.enc", CatalogueFileForm::PackedEnciphered, &key_.Keys());
  auto db = catalogue_test::LoadSnapshot(folder_ / "packed.enc");
  const std::string name = db->GetLenses().front().Model3DName.empty() ? db->GetLenses()[1].Model3DName
                                                                       : db->GetLenses().front().Model3DName;
  // Sized before the threads start, so each one writes its own element and no lock is needed. The
  // index is captured by value because the loop goes on changing it, and the results are read only
  // after every join.
  std::vector<const Model3DGeometry*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = db->GetModel3DGeometry(name); });
  for (auto& thread : threads) thread.join();
  // Checked first, since eight null pointers would also compare equal.
  ASSERT_NE(seen[0], nullptr);
  for (const Model3DGeometry* g : seen) EXPECT_EQ(g, seen[0]);
}

TEST_F(ReaderTest, TexturesLoadByIdAndLeaveTheBlobOnFailure) {
  catalogue_test::MakeSampleCatalogue(folder_ / "packed.enc", CatalogueFileForm::PackedEnciphered, &key_.Keys());
  auto db = catalogue_test::LoadSnapshot(folder_ / "packed.enc");
  const PbrMaterialRecord* chassis = nullptr;
  for (const PbrMaterialRecord& m : db->GetPbrMaterials()) {
    if (m.AlbedoTextureId > 0) chassis = &m;
  }
  ASSERT_NE(chassis, nullptr);
  TextureBlob blob;
  ASSERT_TRUE(db->LoadTexture(chassis->AlbedoTextureId, blob));
  EXPECT_EQ(blob.mimeType, "image/png");
  // Guards the index below. A PNG signature starts with a non-text byte followed by "PNG", so the
  // P is at index 1.
  ASSERT_GT(blob.bytes.size(), 8u);
  EXPECT_EQ(blob.bytes[1], 'P');
  // The file name acts as a marker: it survives only if zero, negative and unknown ids all leave
  // the caller's blob untouched.
  TextureBlob untouched;
  untouched.fileName = "kept";
  EXPECT_FALSE(db->LoadTexture(0, untouched));
  EXPECT_FALSE(db->LoadTexture(-4, untouched));
  EXPECT_FALSE(db->LoadTexture(9999, untouched));
  EXPECT_EQ(untouched.fileName, "kept");
}

TEST_F(ReaderTest, EmptyTextureDataIsNoTexture) {
  catalogue_test::WriteDatabaseFromSql(
      folder_ / "c.db",
      "CREATE TABLE Texture (IdTexture INTEGER PRIMARY KEY, FileName TEXT, MimeType TEXT, FileData BLOB);"
      "INSERT INTO Texture VALUES (1, 'a.png', 'image/png', X''), (2, NULL, NULL, X'0102');");
  auto db = catalogue_test::LoadSnapshot(folder_ / "c.db");
  TextureBlob blob;
  // Row 1 exists but its data has zero length, which counts as no texture. Row 2 has null text
  // columns, and these become empty strings without stopping the load.
  EXPECT_FALSE(db->LoadTexture(1, blob));
  ASSERT_TRUE(db->LoadTexture(2, blob));
  EXPECT_EQ(blob.fileName, "");
  EXPECT_EQ(blob.bytes, (std::vector<uint8_t>{1, 2}));
}

}  // namespace
