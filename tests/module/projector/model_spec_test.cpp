// The model record of a catalogue projector: mesh and procedural bodies, mesh and procedural
// lenses, the default lens, and the cache that rebuilds exactly when its key changes.
#include <gtest/gtest.h>

#include "catalogue_handle.h"
#include "host_control.h"
#include "projector/model_spec.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

namespace {

using namespace cinema;
using projector_test::FindProjectorLens;

// Checks the record that a projector builds from its catalogue rows, and when that record is built
// anew. The catalogue is installed and searched for a projector and lens of the wanted kind, then
// an object with those ids is created and its record compared with the rows. The cache tests
// compare shared pointers instead: the same pointer means the cached record was served, another
// one means a rebuild. Changes to the file or the parameters show at the next GetModelSpec call,
// so the order of change and lookup matters.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class ModelSpecTest : public projector_test::ProjectorTest {
 protected:
  // The lens model's name, "" when the lens has none.
  static std::string LensModel(const vellum_core::ProjectorDatabase& db, Int32 lensId) {
    const vellum_core::LensRecord* lens = db.FindLens(lensId);
    return lens ? lens->Model3DName : std::string();
  }
  // From gives null for a null object and its result is used unchecked, so op must be a projector.
  // The shared pointer keeps the record alive after a rebuild.
  std::shared_ptr<const ModelSpec> SpecOf(BaseObject* op) { return ProjectorGenerator::From(op)->GetModelSpec(op); }
};

TEST_F(ModelSpecTest, MeshBodyWithMeshLens) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, lensId = 0;
  ASSERT_TRUE(FindProjectorLens(*db, [&](const auto& p, const auto& r) {
    return StartsWith(p.Model3DName, "body_") && StartsWith(LensModel(*db, r.IdLens), "lens_");
  }, projectorId, lensId));
  const vellum_core::ProjectorRecord& row = *db->FindProjector(projectorId);
  const vellum_core::RelationRecord& relation = *db->FindRelation(projectorId, lensId);

  auto spec = SpecOf(NewCatalogueProjector(projectorId, lensId));
  ASSERT_NE(spec, nullptr);
  EXPECT_TRUE(spec->valid);
  EXPECT_TRUE(spec->lensValid);
  EXPECT_EQ(spec->lensId, lensId);
  EXPECT_TRUE(spec->hasBodyMesh);
  EXPECT_FALSE(spec->proceduralBody);
  EXPECT_TRUE(spec->hasLensMesh);
  EXPECT_FALSE(spec->useProceduralLens);
  // The body's size and position come from its mesh (the mesh spans the catalogue sizes).
  EXPECT_NEAR(spec->bodyWidth, 100 * row.Width, 1e-6);
  EXPECT_NEAR(spec->bodyHeight, 100 * row.Height, 1e-6);
  EXPECT_NEAR(spec->bodyDepth, 100 * row.Depth, 1e-6);
  // Catalogue sizes are in metres and the scene in centimetres. A depth of 0.6 gives bodyDepth 60
  // and a centre at z 30, so the body runs from z 0 to 60; a height of 0.4 puts the base at y -20,
  // half the height below the origin.
  EXPECT_NEAR(spec->bodyCentre.z, 50 * row.Depth, 1e-6);
  EXPECT_NEAR(spec->bodyBase.y, -50 * row.Height, 1e-6);
  // The lens parts split the lens mesh by slot, every polygon in at most one part.
  ASSERT_FALSE(spec->lensParts.empty());
  size_t partPolygons = 0;
  for (const MeshPart& part : spec->lensParts) {
    EXPECT_TRUE(std::is_sorted(part.polygons.begin(), part.polygons.end()));
    partPolygons += part.polygons.size();
  }
  EXPECT_LE(partPolygons, spec->lensMesh.polygons.size());
  EXPECT_TRUE(spec->bodyParts.empty());  // projector descriptions list no slots
  EXPECT_TRUE(spec->hasLensSize);
  EXPECT_GT(spec->lensDiameter, 1);
  // Range, image circle and aspect of the relation.
  EXPECT_DOUBLE_EQ(spec->throwRatioMin, std::min(relation.CommercialRatioMin, relation.CommercialRatioMax));
  EXPECT_EQ(spec->imageCircle, relation.ImageCirclePoints);
  EXPECT_DOUBLE_EQ(spec->aspect, double(row.MatrixV) / row.MatrixH);
  EXPECT_EQ(spec->formulaLWSW, relation.FormulaRatioLWSW);
}

TEST_F(ModelSpecTest, ProceduralBodyWithMeshLensIsPlacedFromTheLensMesh) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, lensId = 0;
  ASSERT_TRUE(FindProjectorLens(*db, [&](const auto& p, const auto& r) {
    return StartsWith(p.Model3DName, "procbody_") && StartsWith(LensModel(*db, r.IdLens), "lens_");
  }, projectorId, lensId));
  const vellum_core::ProjectorRecord& row = *db->FindProjector(projectorId);

  auto spec = SpecOf(NewCatalogueProjector(projectorId, lensId));
  ASSERT_NE(spec, nullptr);
  EXPECT_TRUE(spec->proceduralBody);
  EXPECT_FALSE(spec->useProceduralLens);
  EXPECT_TRUE(spec->hasLensMesh);
  EXPECT_FALSE(spec->hasBodyMesh);
  EXPECT_NEAR(spec->bodyWidth, 100 * row.Width, 1e-6);
  EXPECT_NEAR(spec->procedural.depth, 100 * row.Depth, 1e-6);
  double front = -1e300;
  for (const auto& p : spec->lensMesh.points) front = std::max(front, p[2]);
  EXPECT_DOUBLE_EQ(spec->lensMeshFront, front);
  EXPECT_TRUE(spec->hasBodyCentre);
  EXPECT_DOUBLE_EQ(spec->bodyCentre.x, spec->lensMeshOffset[0]);
  // A procedural body has no mesh to take a position from, so it starts at the largest z of the
  // lens mesh. With that at -5 and a depth of 60, the centre is -5 + 30 = 25. Sideways and in
  // height the body follows the lens mesh offset.
  EXPECT_DOUBLE_EQ(spec->bodyCentre.z, front + spec->procedural.depth / 2);
  EXPECT_DOUBLE_EQ(spec->bodyBase.y, spec->lensMeshOffset[1] - spec->procedural.height / 2);
}

TEST_F(ModelSpecTest, ProceduralBodyAloneUsesTheDefaultProceduralLens) {
  InstallCatalogue();
  Int32 projectorId = 0, lensId = 0;
  {
    auto db = ReadCatalogue();
    ASSERT_TRUE(FindProjectorLens(*db, [&](const auto& p, const auto&) { return StartsWith(p.Model3DName, "procbody_"); },
                                  projectorId, lensId));
  }
  // Clearing the name takes the lens mesh away. It must happen before the record is requested,
  // since the record is built from the file's rows.
  catalogue_test::ExecuteSql(CataloguePath(), "UPDATE Lenses SET Model3DName = NULL WHERE IdLens = " + std::to_string(lensId));

  auto spec = SpecOf(NewCatalogueProjector(projectorId, lensId));
  ASSERT_NE(spec, nullptr);
  EXPECT_TRUE(spec->proceduralBody);
  EXPECT_FALSE(spec->catalogueProceduralLens);
  EXPECT_TRUE(spec->useProceduralLens);
  EXPECT_FALSE(spec->hasLensMesh);
  EXPECT_DOUBLE_EQ(spec->procedural.diameter, 10);
  EXPECT_DOUBLE_EQ(spec->procedural.l1, 5);
  EXPECT_DOUBLE_EQ(spec->lensDiameter, 10);
  EXPECT_DOUBLE_EQ(spec->lensLength, std::max(spec->lensPlacement.baseLength, 0.001));
  EXPECT_TRUE(spec->hasLensOffset && spec->hasLensDirection && spec->hasLensSize);
  const auto& exit = spec->lensPlacement.exitPoint;
  EXPECT_DOUBLE_EQ(spec->lensOffset.x, -exit[0]);
  EXPECT_DOUBLE_EQ(spec->lensOffset.z, -exit[2]);
  EXPECT_DOUBLE_EQ(spec->bodyCentre.z, spec->procedural.depth / 2);
}

TEST_F(ModelSpecTest, UnknownLensResolvesTheDefaultLens) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, defaultLens = 0;
  ASSERT_TRUE(FindProjectorLens(*db, [](const auto&, const auto& r) { return r.IsDefault; }, projectorId, defaultLens));

  auto spec = SpecOf(NewCatalogueProjector(projectorId, 987654));
  ASSERT_NE(spec, nullptr);
  EXPECT_TRUE(spec->valid);
  EXPECT_TRUE(spec->lensValid);
  EXPECT_EQ(spec->lensId, db->GetDefaultRelation(projectorId)->IdLens);
}

// With a catalogue present, a missing row still yields a record, not null. Callers therefore have
// to look at valid; the sizes and ratios then hold defaults, such as the aspect 9 / 16 = 0.5625.
TEST_F(ModelSpecTest, UnknownProjectorGivesAnInvalidRecordWithDefaults) {
  InstallCatalogue();
  auto spec = SpecOf(NewCatalogueProjector(987654, 0));
  ASSERT_NE(spec, nullptr);
  EXPECT_FALSE(spec->valid);
  EXPECT_DOUBLE_EQ(spec->bodyWidth, 80);
  EXPECT_DOUBLE_EQ(spec->throwRatioMin, 0.8);
  EXPECT_DOUBLE_EQ(spec->aspect, 0.5625);
}

// Null covers two cases: no catalogue file, and a projector in custom mode even when the file
// exists. Installing the catalogue in the middle of the test separates the two.
TEST_F(ModelSpecTest, NoRecordForCustomProjectorsOrWithoutCatalogue) {
  BaseObject* catalogueProjector = NewCatalogueProjector(1, 0);
  EXPECT_EQ(SpecOf(catalogueProjector), nullptr);  // no catalogue file yet
  InstallCatalogue();
  BaseObject* custom = NewCustomProjector();
  EXPECT_EQ(SpecOf(custom), nullptr);
  EXPECT_EQ(ProjectorGenerator::From(custom)->GetShiftEnvelope().points.size(), 8u);
  EXPECT_EQ(ProjectorGenerator::From(nullptr), nullptr);
}

TEST_F(ModelSpecTest, CatalogueFrameIsResolvedOnlyWhenListedForTheProjector) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  const vellum_core::ProjectorAccessoryRecord* listed = nullptr;
  for (const auto& pa : db->GetAllProjectorAccessories()) {
    if (db->FindAccessoryFrame(pa.IdAccessory)) {
      listed = &pa;
      break;
    }
  }
  ASSERT_NE(listed, nullptr);
  BaseObject* op = NewCatalogueProjector(listed->IdProjector, 0);
  // Frame choices for catalogue accessories are stored as 1000 plus the accessory id, so accessory
  // 12 is 1012, which keeps them apart from small choices such as 1.
  op->GetDataInstance()->SetInt32(PROJECTOR_FRAME_CHOICE, 1000 + listed->IdAccessory);
  auto spec = SpecOf(op);
  ASSERT_NE(spec, nullptr);
  EXPECT_TRUE(spec->hasCatalogueFrame);
  EXPECT_EQ(spec->frameAccessoryId, listed->IdAccessory);
  EXPECT_DOUBLE_EQ(spec->frameStackHeight, db->FindAccessoryFrame(listed->IdAccessory)->StackHeight);
  EXPECT_TRUE(spec->hasFrameMesh);
  EXPECT_FALSE(spec->frameMesh.polygons.empty());
  EXPECT_GT(spec->frameBox.y, 1);

  // FillSpecEssentials writes into a record owned by the caller. There hasFrameMesh can be true
  // while frameMesh is empty, so code that needs the polygons has to use GetModelSpec.
  ModelSpec essentials;
  FillSpecEssentials(op, essentials);
  EXPECT_TRUE(essentials.valid && essentials.hasCatalogueFrame && essentials.hasFrameMesh);
  EXPECT_TRUE(essentials.frameMesh.polygons.empty());  // essentials never copy the mesh

  op->GetDataInstance()->SetInt32(PROJECTOR_FRAME_CHOICE, 1000 + 987654);
  EXPECT_FALSE(SpecOf(op)->hasCatalogueFrame);
}

// ---- The cache.

TEST_F(ModelSpecTest, CacheRebuildsExactlyWhenItsKeyChanges) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, lensId = 0, otherLens = 0;
  ASSERT_TRUE(FindProjectorLens(*db, [](const auto&, const auto&) { return true; }, projectorId, lensId));
  for (const auto& r : db->GetRelations()) {
    // The last match wins; any second lens will do. Without one, the lens step below would have no
    // other id to write and the key would not change.
    if (r.IdProjector == projectorId && r.IdLens != lensId) otherLens = r.IdLens;
  }
  ASSERT_NE(otherLens, 0);
  BaseObject* op = NewCatalogueProjector(projectorId, lensId);
  BaseContainer* data = op->GetDataInstance();
  ProjectorGenerator* generator = ProjectorGenerator::From(op);

  // Holding the pointer keeps this record's memory in use, so a rebuilt record can't have the same
  // address and the comparisons below are reliable.
  auto first = generator->GetModelSpec(op);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(generator->GetModelSpec(op), first);  // same key: the same record

  // Parameters outside the key change nothing.
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 321);
  data->SetInt32(PROJECTOR_STACK_ROWS, 3);
  EXPECT_EQ(generator->GetModelSpec(op), first);

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps build on one another and none is undone, so each one must differ from the state the
  // previous ones left. The lambdas capture by reference and run only in the loop.
  const Step steps[] = {
      {"colour", [&] { data->SetVector(PROJECTOR_COLOUR, Vector(1, 0, 0)); }},
      {"lens", [&] { data->SetInt32(PROJECTOR_LENS_ID, otherLens); }},
      {"frame choice", [&] { data->SetInt32(PROJECTOR_FRAME_CHOICE, 1); }},
      {"catalogue file replaced", [&] { catalogue_test::BumpWriteTime(CataloguePath()); }},
      {"invalidated", [&] { generator->InvalidateModelSpec(); }},
  };
  auto previous = generator->GetModelSpec(op);
  for (const Step& step : steps) {
    step.change();
    auto rebuilt = generator->GetModelSpec(op);
    ASSERT_NE(rebuilt, nullptr) << step.what;
    EXPECT_NE(rebuilt, previous) << step.what;
    // The second lookup shows that one rebuild absorbs the change. For the invalidation this means
    // that the request is used up once served.
    EXPECT_EQ(generator->GetModelSpec(op), rebuilt) << step.what;
    previous = rebuilt;
  }
  // Frame choice 0 with the custom frame on is keyed as 1: no rebuild.
  data->SetInt32(PROJECTOR_FRAME_CHOICE, 0);
  // The frame choice step left the choice at 1, so the key matches again only when both writes are
  // in place. A lookup between them would see choice 0 before the custom frame is switched on.
  data->SetBool(PROJECTOR_CUSTOM_FRAME_ON, true);
  EXPECT_EQ(generator->GetModelSpec(op), previous);
}

// A rebuild makes a new record and leaves the old one untouched, so a caller may go on reading the
// pointer it holds. Here the white record keeps its colour after the object has turned blue.
TEST_F(ModelSpecTest, EarlierRecordsStayIntactAfterARebuild) {
  InstallCatalogue();
  BaseObject* op = NewCatalogueProjector(1, 0);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  auto white = generator->GetModelSpec(op);
  ASSERT_NE(white, nullptr);
  op->GetDataInstance()->SetVector(PROJECTOR_COLOUR, Vector(0, 0, 1));
  auto blue = generator->GetModelSpec(op);
  ASSERT_NE(blue, white);
  EXPECT_EQ(white->colour, Vector(1, 1, 1));
  EXPECT_EQ(blue->colour, Vector(0, 0, 1));
  EXPECT_EQ(white->projectorId, 1);
}

TEST_F(ModelSpecTest, UnreadableWriteTimeOnlyLeavesTheTimeOutOfTheKey) {
  InstallCatalogue();
  BaseObject* op = NewCatalogueProjector(1, 0);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  auto first = generator->GetModelSpec(op);
  ASSERT_NE(first, nullptr);
  // The order matters: the first record was built with a readable time. Once the time can't be
  // read, even a newer file counts as unchanged, while the colour below still changes the key.
  cinema_test::Host::SetFileTimeUnreadable(CataloguePath().string(), true);
  catalogue_test::BumpWriteTime(CataloguePath());
  EXPECT_EQ(generator->GetModelSpec(op), first);
  op->GetDataInstance()->SetVector(PROJECTOR_COLOUR, Vector(0, 1, 0));
  EXPECT_NE(generator->GetModelSpec(op), first);
}

TEST_F(ModelSpecTest, RebuildRefreshesTheEnvelopeCopy) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, lensId = 0;
  ASSERT_TRUE(FindProjectorLens(*db, [](const auto&, const auto& r) { return r.ImageCirclePoints.size() >= 3; },
                                projectorId, lensId));
  BaseObject* op = NewCatalogueProjector(projectorId, lensId);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  auto spec = generator->GetModelSpec(op);
  ASSERT_NE(spec, nullptr);
  // GetModelSpec has to run first, because the rebuild is what refreshes this copy. The outline is
  // closed, so it has as many edges as points: four points give four edges.
  const vellum_core::ShiftEnvelope& envelope = generator->GetShiftEnvelope();
  EXPECT_EQ(envelope.points.size(), spec->imageCircle.size());
  EXPECT_EQ(envelope.edges.size(), spec->imageCircle.size());
  EXPECT_DOUBLE_EQ(envelope.referenceWidth, 1);
  EXPECT_DOUBLE_EQ(envelope.aspect, spec->aspect);
}

}  // namespace
