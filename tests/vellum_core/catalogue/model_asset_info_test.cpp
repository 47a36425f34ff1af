// Model asset descriptions: material choice, lens material slots and the lens chosen for a projector.
#include "catalogue/model_asset_info.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"

namespace {

using namespace vellum_core;
using catalogue_test::SqlText;
using catalogue_test::TempFolder;

// A lens mesh of `polygons` triangles; the first `onFaces` use slot 1, the rest slot 0; with
// `materialEntries` face_materials entries (negative: none).
std::string LensDocument(const std::string& slot0, const std::string& slot1, int polygons, int onFaces,
                         int materialEntries) {
  // Every polygon repeats the same triangle, because the tests count polygons and never look at
  // their shape.
  std::string faces, materials;
  for (int i = 0; i < polygons; ++i) faces += std::string(i ? "," : "") + "[0,1,2]";
  // With 100 entries and onFaces 40 this gives forty 1s followed by sixty 0s.
  for (int i = 0; i < materialEntries; ++i) materials += std::string(i ? "," : "") + (i < onFaces ? "1" : "0");
  std::string mesh = R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [)" + faces + "]";
  // Zero entries would still write an empty array; only a negative count leaves the member out
  // altogether.
  if (materialEntries >= 0) mesh += R"(, "face_materials": [)" + materials + "]";
  return R"({"materials": [{"index": 0, "name": ")" + slot0 + R"("}, {"index": 1, "name": ")" + slot1 +
         R"("}], "meshes": [)" + mesh + "}]}";
}

// Gives the SQL for one catalogue that covers every case below. Some references dangle on purpose:
// projector 4 names material 99 and model "absent", and projector 2 is related to lens 77, none of
// which has a row. Material 12 exists but has an empty label, which is a different case from a
// missing one.
std::string Schema(bool withLensBody) {
  std::string sql = catalogue_test::ProjectorsTableSql("") + R"sql(
CREATE TABLE PbrMaterial (IdPbrMaterial INTEGER, Label TEXT, AlbedoTextureId INTEGER, AlbedoColor TEXT,
  NormalTextureId INTEGER, RoughnessTextureId INTEGER, RoughnessValue REAL, MetalnessTextureId INTEGER,
  MetalnessValue REAL, OcclusionTextureId INTEGER, EmissiveTextureId INTEGER, EmissiveColor TEXT,
  EmissiveIntensity REAL);
INSERT INTO PbrMaterial (IdPbrMaterial, Label) VALUES (2, 'LensOff'), (3, 'LensOn'), (12, ''), (20, 'Steel');
INSERT INTO Projectors (IdProjector, Ref, Model3DName, IdPbrMaterial) VALUES (1, 'a', 'body', 12),
  (2, 'b', 'proc_body', 20), (3, 'c', '', 0), (4, 'd', 'absent', 99);
CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL,
  IdPbrMaterial INTEGER);
INSERT INTO Lenses VALUES (10, 'split', '', 'lens_split', 0, 1, 20), (11, 'other', '', 'lens_other', 0, 1, 20),
  (12, 'short', '', 'lens_short', 0, 1, 20), (13, 'nomat', '', 'lens_nomat', 0, 1, 20),
  (14, 'proc', '', 'proc_lens', 0, 1, 20), (15, 'none', '', '', 0, 1, 12);
CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, CommercialRatioMin REAL, CommercialRatioMax REAL,
  FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT, FormulaRatioLTL TEXT, ImageCirclePolygon TEXT,
  IsDefault INTEGER, CenterLensX REAL, CenterLensY REAL);
INSERT INTO Relations (IdProjector, IdLens, IsDefault) VALUES (1, 10, 0), (1, 11, 1), (2, 12, 0), (2, 77, 0);
CREATE TABLE Model3D (Model3DName TEXT, FileFormat TEXT, ModelFile BLOB);
)sql";
  // Kept apart from the other materials so that a test can load a catalogue without it and see
  // what is chosen instead.
  if (withLensBody) sql += "INSERT INTO PbrMaterial (IdPbrMaterial, Label) VALUES (1, 'LensBody');";
  // Appends to sql through a reference, so it must be called before the return. The name and
  // document pass through SqlText, but the format is placed between quotes as it stands and must
  // not contain one.
  const auto model = [&sql](const std::string& name, const char* format, const std::string& document) {
    sql += "INSERT INTO Model3D VALUES (" + SqlText(name) + ", '" + format + "', " + SqlText(document) + ");";
  };
  model("body", "json", R"({"vertices": [], "meshes": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2],[2,1,0]]}]})");
  model("proc_body", "procedural", R"({"format": "orvex.procedural3d", "kind": "projector", "body": {"width": 0.5}})");
  model("lens_split", "json", LensDocument("LensOff", "LensOn", 100, 40, 100));
  // All ten polygons use slot 0, whose name is not one of the lens slot names. Slot 1 has a known
  // name but no polygon.
  model("lens_other", "json", LensDocument("Other", "LensOn", 10, 0, 10));
  // One entry fewer than there are polygons, while the next model has no face_materials at all.
  // The two lead to different outcomes.
  model("lens_short", "json", LensDocument("LensOff", "LensOn", 100, 40, 99));
  model("lens_nomat", "json", LensDocument("LensOff", "LensOn", 100, 40, -1));
  model("proc_lens", "procedural", R"({"format": "orvex.procedural3d", "kind": "lens", "lens": {"type": "bent180"}})");
  return sql;
}

class AssetTest : public ::testing::Test {
 protected:
  // The two variants use different file names, so one test can hold both snapshots at once. The
  // load is checked with EXPECT because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  std::unique_ptr<ProjectorDatabase> Load(bool withLensBody) {
    const auto path = folder_ / (withLensBody ? "with.db" : "without.db");
    catalogue_test::WriteDatabaseFromSql(path, Schema(withLensBody));
    bool loaded = false;
    auto db = catalogue_test::LoadSnapshot(path, &loaded);
    EXPECT_TRUE(loaded);
    return db;
  }
  TempFolder folder_;
};

TEST_F(AssetTest, ProjectorMaterialStatuses) {
  auto db = Load(true);
  // Projector 1 has the material with the empty label, 2 a labelled one, 3 the id 0 and 4 an id
  // with no row. Only the labelled one is reported as an id; the other three give 0 and differ by
  // status alone.
  const struct {
    int32_t projector;
    int32_t status, material;
    bool hasPolygons, procedural;
    uint32_t polygons;
  } cases[] = {{1, kMaterialUnlabelled, 0, true, false, 2},
               {2, kMaterialOwn, 20, false, true, 0},
               {3, kMaterialNone, 0, false, false, 0},
               {4, kMaterialMissing, 0, false, false, 0}};
  for (const auto& c : cases) {
    const ModelAssetInfo info = DescribeProjectorModel(*db, *db->FindProjector(c.projector));
    EXPECT_EQ(info.materialStatus, c.status) << c.projector;
    EXPECT_EQ(info.materialId, c.material) << c.projector;
    EXPECT_EQ(info.hasPolygons, c.hasPolygons) << c.projector;
    EXPECT_EQ(info.procedural, c.procedural) << c.projector;
    EXPECT_EQ(info.polygonCount, c.polygons) << c.projector;
    EXPECT_EQ(info.slotStatus, kSlotsNotDescribed);
    // With no slots described, every polygon counts as having none: 2 for projector 1 and 0 for
    // the rest.
    EXPECT_EQ(info.polygonsWithoutSlot, static_cast<int32_t>(c.polygons));
  }
}

TEST_F(AssetTest, LensSlotsResolveToTheCatalogueLensMaterials) {
  auto db = Load(true);
  // Slot names and material labels are shifted against each other. The slot named LensOff takes
  // the LensBody material, and the slot named LensOn takes LensOff or LensOn depending on the last
  // argument. The 100 polygons split into 60 on slot 0 and 40 on slot 1.
  const ModelAssetInfo off = DescribeLensMaterialSlots(*db, *db->FindLens(10), false);
  EXPECT_EQ(off.slotStatus, kSlotsUsed);
  EXPECT_EQ(off.materialStatus, kMaterialPerSlot);
  // Once materials are chosen per slot, there is no single id for the whole lens.
  EXPECT_EQ(off.materialId, 0);
  EXPECT_EQ(off.polygonsWithoutSlot, 0);
  ASSERT_EQ(off.slots.size(), 2u);
  EXPECT_EQ(off.slots[0].slotName, "LensOff");
  EXPECT_EQ(off.slots[0].faceCount, 60);
  EXPECT_EQ(off.slots[0].slotStatus, kSlotOffMaterial);
  EXPECT_EQ(off.slots[0].resolvedMaterialId, 1);  // LensBody
  EXPECT_EQ(off.slots[1].faceCount, 40);
  EXPECT_EQ(off.slots[1].slotStatus, kSlotOffMaterial);
  EXPECT_EQ(off.slots[1].resolvedMaterialId, 2);  // LensOff
  EXPECT_TRUE(off.HasUsedSlot());

  // The flag changes slot 1 only, from material 2 to material 3; slot 0 keeps its off status.
  const ModelAssetInfo lit = DescribeLensMaterialSlots(*db, *db->FindLens(10), true);
  EXPECT_EQ(lit.slots[1].slotStatus, kSlotOnMaterial);
  EXPECT_EQ(lit.slots[1].resolvedMaterialId, 3);  // LensOn
  EXPECT_EQ(lit.slots[0].slotStatus, kSlotOffMaterial);
}

TEST_F(AssetTest, UnrecognisedAndUnusedSlots) {
  auto db = Load(true);
  // A polygon on an unrecognised slot counts as having no slot, so all ten do. With no slot in
  // use, the description falls back to one material for the whole lens, here LensBody with id 1.
  const ModelAssetInfo info = DescribeLensMaterialSlots(*db, *db->FindLens(11), false);
  ASSERT_EQ(info.slots.size(), 2u);
  EXPECT_EQ(info.slots[0].slotStatus, kSlotUnrecognised);
  EXPECT_EQ(info.slots[1].slotStatus, kSlotUnused);
  EXPECT_EQ(info.slotStatus, kSlotsNoneUsed);
  EXPECT_EQ(info.polygonsWithoutSlot, 10);
  EXPECT_EQ(info.materialStatus, kMaterialLensBody);
  EXPECT_EQ(info.materialId, 1);
  // Without a "LensBody" material the lens's own material applies.
  auto without = Load(false);
  const ModelAssetInfo own = DescribeLensMaterialSlots(*without, *without->FindLens(11), false);
  EXPECT_EQ(own.materialStatus, kMaterialLensOwn);
  EXPECT_EQ(own.materialId, 20);
  // Lens 15 carries material 12, whose label is empty, so the last fallback finds an id but no
  // usable material.
  EXPECT_EQ(DescribeLensMaterialSlots(*without, *without->FindLens(15), false).materialStatus, kMaterialLensUnlabelled);
}

TEST_F(AssetTest, SlotDescriptionOutcomes) {
  auto db = Load(true);
  // Lens 13 has 100 polygons and no face materials, so none of them can be given a slot. Lens 14
  // is procedural and has no polygons to count, and lens 15 names no model.
  const struct {
    int32_t lens;
    int32_t slotStatus, withoutSlot;
  } cases[] = {{13, kSlotsFaceMaterialsMismatch, 100},
               {14, kSlotsProcedural, 0},
               {15, kSlotsNotDescribed, 0}};
  for (const auto& c : cases) {
    const ModelAssetInfo info = DescribeLensMaterialSlots(*db, *db->FindLens(c.lens), false);
    EXPECT_EQ(info.slotStatus, c.slotStatus) << c.lens;
    EXPECT_EQ(info.polygonsWithoutSlot, c.withoutSlot) << c.lens;
    EXPECT_TRUE(info.slots.empty()) << c.lens;
  }
  // A document with one face material short: the reader pads it with -1, so one polygon has no slot.
  const ModelAssetInfo padded = DescribeLensMaterialSlots(*db, *db->FindLens(12), false);
  // Padding brings the entries back to 100, so this is not a mismatch like lens 13: 40 polygons
  // use slot 1, 59 use slot 0 and one is left over.
  EXPECT_EQ(padded.slotStatus, kSlotsUsed);
  EXPECT_EQ(padded.polygonsWithoutSlot, 1);
  // Built by hand, since no lens in the catalogue names a model without a row. A name that leads
  // nowhere has its own status, distinct from the empty name of lens 15.
  LensRecord missingModel;
  missingModel.Model3DName = "nowhere";
  EXPECT_EQ(DescribeLensMaterialSlots(*db, missingModel, false).slotStatus, kSlotsNoGeometry);
}

TEST_F(AssetTest, LensChoiceForAProjector) {
  auto db = Load(true);
  // Projector 1 is related to lenses 10 and 11, with 11 the default; projector 2 to 12 and 77,
  // with no default. Asking projector 1 for lens 12, which it has no relation to, therefore gives
  // 11, while asking projector 2 for 13 keeps 13 because there is no default to take its place.
  // Lens 77 has a relation but no record, so its id is kept and the lens is reported as not found.
  const struct {
    int32_t projector, lens;
    int32_t choice, resolved;
    bool lensFound;
  } cases[] = {
      {1, 10, kLensChoiceAskedRelation, 10, true},   {1, 0, kLensChoiceDefaultNoneAsked, 11, true},
      {1, 12, kLensChoiceDefaultInstead, 11, true},  {2, 13, kLensChoiceAskedWithoutRelation, 13, true},
      {2, 0, kLensChoiceNone, 0, false},             {2, 77, kLensChoiceLensMissing, 77, false},
      {99, 10, 0, 0, false},
  };
  for (const auto& c : cases) {
    const ProjectorLensModelInfo info = GetProjectorLensModelInfo(*db, c.projector, c.lens, false);
    EXPECT_EQ(info.projectorFound, c.projector != 99);
    // The requested id is echoed in every case, even for the unknown projector 99, where no choice
    // is made although lens 10 exists.
    EXPECT_EQ(info.requestedLensId, c.lens);
    EXPECT_EQ(info.lensChoice, c.choice) << c.projector << "/" << c.lens;
    EXPECT_EQ(info.resolvedLensId, c.resolved) << c.projector << "/" << c.lens;
    EXPECT_EQ(info.lensFound, c.lensFound) << c.projector << "/" << c.lens;
    if (!c.lensFound) {
      EXPECT_EQ(info.lensAsset.modelName, "");
    }
  }
}

TEST_F(AssetTest, CatalogueLensMaterialsByLabel) {
  auto db = Load(true);
  EXPECT_EQ(FindLensBodyMaterial(*db), 1);
  EXPECT_EQ(FindLensOffMaterial(*db), 2);
  EXPECT_EQ(FindLensOnMaterial(*db), 3);
  auto without = Load(false);
  // A label that is not found gives 0, the same value that stands for no material elsewhere.
  EXPECT_EQ(FindLensBodyMaterial(*without), 0);
}

}  // namespace
