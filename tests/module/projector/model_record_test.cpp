// The model record of a catalogue projector: mesh and procedural bodies, mesh and procedural
// lenses, the default lens, and the cache that rebuilds exactly when its key changes.
#include <gtest/gtest.h>

#include "catalogue/catalogue_handle.h"
#include "host_control.h"
#include "projector/model_record.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

namespace {

using namespace cinema;
using projector_test::FindProjectorLens;

// rfind with start 0 can only match at the beginning, so "procbody_x" does not count as a "body_"
// model, on which the choice of test projectors below depends.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Where a case needs a certain kind of model, the test searches the catalogue rows for a fitting
// projector and lens and then compares the record with those rows. Catalogue lengths are in metres
// and record lengths in centimetres, hence the factors of 100 and, for half a size, 50.
class ModelRecordTest : public projector_test::ProjectorTest {
 protected:
  // The lens model's name, "" when the lens has none.
  static std::string LensModel(const vellum_core::ProjectorDatabase& db, Int32 lensId) {
    const vellum_core::LensRecord* lens = db.FindLens(lensId);
    // An unknown id answers like a lens without a model, so a search simply passes over it.
    return lens ? lens->Model3DName : std::string();
  }
  // Goes through the projector's own generator, so repeated calls also exercise its cache. The
  // result may be null; op may not, as From(nullptr) gives null.
  std::shared_ptr<const ModelRecord> SpecOf(BaseObject* op) { return ProjectorGenerator::From(op)->GetModelRecord(op); }
  // Gives the projector's Width, Height and Depth columns values its model does not have, so that a
  // body sized from those columns shows.
  void MisstateCatalogueSizes(Int32 projectorId) {
    // Changes the file only; rows a test read earlier keep the true sizes and serve as the
    // expected values. A width of 0.5 m becomes 0.85, so a body sized from the column would miss
    // by far more than the tolerance.
    catalogue_test::ExecuteSql(CataloguePath(), "UPDATE Projectors SET Width = Width * 1.5 + 0.1, Height = Height * 0.5,"
                                                " Depth = Depth * 2 + 0.05 WHERE IdProjector = " +
                                                    std::to_string(projectorId));
  }
};

TEST_F(ModelRecordTest, MeshBodyWithMeshLens) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, lensId = 0;
  ASSERT_TRUE(FindProjectorLens(*db, [&](const auto& p, const auto& r) {
    return StartsWith(p.Model3DName, "body_") && StartsWith(LensModel(*db, r.IdLens), "lens_");
  }, projectorId, lensId));
  // A reference into db, taken before the sizes are misstated; db has to stay alive as long as it
  // is read.
  const vellum_core::ProjectorRecord& row = *db->FindProjector(projectorId);
  const vellum_core::RelationRecord& relation = *db->FindRelation(projectorId, lensId);
  MisstateCatalogueSizes(projectorId);

  auto modelRecord = SpecOf(NewCatalogueProjector(projectorId, lensId));
  ASSERT_NE(modelRecord, nullptr);
  EXPECT_TRUE(modelRecord->valid);
  EXPECT_TRUE(modelRecord->lensValid);
  EXPECT_EQ(modelRecord->lensId, lensId);
  EXPECT_TRUE(modelRecord->hasBodyMesh);
  EXPECT_FALSE(modelRecord->proceduralBody);
  EXPECT_TRUE(modelRecord->hasLensMesh);
  EXPECT_FALSE(modelRecord->useProceduralLens);
  // The body's size and position come from its mesh (the mesh spans the sizes the catalogue had
  // before they were misstated), not from the catalogue's columns.
  EXPECT_NEAR(modelRecord->bodyWidth, 100 * row.Width, 1e-6);
  EXPECT_NEAR(modelRecord->bodyHeight, 100 * row.Height, 1e-6);
  EXPECT_NEAR(modelRecord->bodyDepth, 100 * row.Depth, 1e-6);
  // Half the depth in centimetres: the body reaches from z = 0 to its full depth. With a depth of
  // 0.6 m the centre is at 30.
  EXPECT_NEAR(modelRecord->bodyCentre.z, 50 * row.Depth, 1e-6);
  EXPECT_NEAR(modelRecord->bodyBase.y, -50 * row.Height, 1e-6);
  // The lens parts split the lens mesh by slot, every polygon in at most one part.
  ASSERT_FALSE(modelRecord->lensParts.empty());
  size_t partPolygons = 0;
  for (const MeshPart& part : modelRecord->lensParts) {
    EXPECT_TRUE(std::is_sorted(part.polygons.begin(), part.polygons.end()));
    partPolygons += part.polygons.size();
  }
  // At most, not equal: the check leaves room for polygons that are in no part.
  EXPECT_LE(partPolygons, modelRecord->lensMesh.polygons.size());
  EXPECT_TRUE(modelRecord->bodyParts.empty());  // projector descriptions list no slots
  EXPECT_TRUE(modelRecord->hasLensSize);
  EXPECT_GT(modelRecord->lensDiameter, 1);
  // Range, image circle and aspect of the relation.
  EXPECT_DOUBLE_EQ(modelRecord->throwRatioMin, std::min(relation.CommercialRatioMin, relation.CommercialRatioMax));
  EXPECT_EQ(modelRecord->imageCircle, relation.ImageCirclePoints);
  // Height over width, so 1080 by 1920 gives 0.5625; the cast keeps an integer division from
  // dropping the fraction.
  EXPECT_DOUBLE_EQ(modelRecord->aspect, double(row.MatrixV) / row.MatrixH);
  EXPECT_EQ(modelRecord->formulaLWSW, relation.FormulaRatioLWSW);
}

TEST_F(ModelRecordTest, ProceduralBodyWithMeshLensIsPlacedFromTheLensMesh) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, lensId = 0;
  ASSERT_TRUE(FindProjectorLens(*db, [&](const auto& p, const auto& r) {
    return StartsWith(p.Model3DName, "procbody_") && StartsWith(LensModel(*db, r.IdLens), "lens_");
  }, projectorId, lensId));
  const vellum_core::ProjectorRecord& row = *db->FindProjector(projectorId);
  MisstateCatalogueSizes(projectorId);

  auto modelRecord = SpecOf(NewCatalogueProjector(projectorId, lensId));
  ASSERT_NE(modelRecord, nullptr);
  EXPECT_TRUE(modelRecord->proceduralBody);
  EXPECT_FALSE(modelRecord->useProceduralLens);
  EXPECT_TRUE(modelRecord->hasLensMesh);
  EXPECT_FALSE(modelRecord->hasBodyMesh);
  EXPECT_NEAR(modelRecord->bodyWidth, 100 * row.Width, 1e-6);
  EXPECT_NEAR(modelRecord->procedural.depth, 100 * row.Depth, 1e-6);
  // Starts below any real coordinate, so the first point replaces it.
  double front = -1e300;
  for (const auto& p : modelRecord->lensMesh.points) front = std::max(front, p[2]);
  EXPECT_DOUBLE_EQ(modelRecord->lensMeshFront, front);
  EXPECT_TRUE(modelRecord->hasBodyCentre);
  EXPECT_DOUBLE_EQ(modelRecord->bodyCentre.x, modelRecord->lensMeshOffset[0]);
  // The body starts at the greatest z of the lens mesh: with a front of 5 and a depth of 40 the
  // centre is at 25.
  EXPECT_DOUBLE_EQ(modelRecord->bodyCentre.z, front + modelRecord->procedural.depth / 2);
  // The body is centred vertically on the lens mesh's offset, and its base lies half a height
  // lower: offset 3 and height 20 give -7.
  EXPECT_DOUBLE_EQ(modelRecord->bodyBase.y, modelRecord->lensMeshOffset[1] - modelRecord->procedural.height / 2);
}

TEST_F(ModelRecordTest, ProceduralBodyAloneUsesTheDefaultProceduralLens) {
  InstallCatalogue();
  Int32 projectorId = 0, lensId = 0;
  {
    auto db = ReadCatalogue();
    ASSERT_TRUE(FindProjectorLens(*db, [&](const auto& p, const auto&) { return StartsWith(p.Model3DName, "procbody_"); },
                                  projectorId, lensId));
  }
  // With no model name the lens has neither a mesh nor a procedural description, which leaves the
  // built-in default lens of diameter 10.
  catalogue_test::ExecuteSql(CataloguePath(), "UPDATE Lenses SET Model3DName = NULL WHERE IdLens = " + std::to_string(lensId));

  auto modelRecord = SpecOf(NewCatalogueProjector(projectorId, lensId));
  ASSERT_NE(modelRecord, nullptr);
  EXPECT_TRUE(modelRecord->proceduralBody);
  EXPECT_FALSE(modelRecord->catalogueProceduralLens);
  EXPECT_TRUE(modelRecord->useProceduralLens);
  EXPECT_FALSE(modelRecord->hasLensMesh);
  EXPECT_DOUBLE_EQ(modelRecord->procedural.diameter, 10);
  EXPECT_DOUBLE_EQ(modelRecord->procedural.l1, 5);
  EXPECT_DOUBLE_EQ(modelRecord->lensDiameter, 10);
  // The floor of 0.001 keeps the length above zero even when the placement has none.
  EXPECT_DOUBLE_EQ(modelRecord->lensLength, std::max(modelRecord->lensPlacement.baseLength, 0.001));
  EXPECT_TRUE(modelRecord->hasLensOffset && modelRecord->hasLensDirection && modelRecord->hasLensSize);
  const auto& exit = modelRecord->lensPlacement.exitPoint;
  // The offset is the negated exit point, so an exit point at z = -12 gives an offset of 12 and
  // the two cancel out at the origin.
  EXPECT_DOUBLE_EQ(modelRecord->lensOffset.x, -exit[0]);
  EXPECT_DOUBLE_EQ(modelRecord->lensOffset.z, -exit[2]);
  EXPECT_DOUBLE_EQ(modelRecord->bodyCentre.z, modelRecord->procedural.depth / 2);
}

TEST_F(ModelRecordTest, CommercialRangeStoredReversedOrAsZeroIsSortedAndKeptAboveZero) {
  InstallCatalogue();
  struct Case {
    double storedMin, storedMax;
    double min, max;
  };
  // The two figures are put in order and each is raised to at least 0.01: 2.1 and 1.3 change
  // places, while -1 and 0.005 both end at 0.01.
  const Case cases[] = {{2.1, 1.3, 1.3, 2.1}, {0, 1.5, 0.01, 1.5}, {1.5, 0, 0.01, 1.5}, {0, 0, 0.01, 0.01},
                        {-1, 0.005, 0.01, 0.01}};
  // One projector-lens pair per case, all stored before the catalogue is first read.
  std::vector<std::pair<Int32, Int32>> pairs;
  {
    auto db = ReadCatalogue();
    for (const auto& r : db->GetRelations()) {
      // Takes the first five relations; each case gets its own pair, so no row is overwritten by a
      // later case.
      if (pairs.size() < std::size(cases)) pairs.emplace_back(r.IdProjector, r.IdLens);
    }
  }
  ASSERT_EQ(pairs.size(), std::size(cases));
  std::string sql;
  for (size_t i = 0; i < pairs.size(); ++i) {
    // std::to_string writes six decimals, enough for the table's figures to arrive unchanged;
    // 0.005 is written as 0.005000.
    sql += "UPDATE Relations SET CommercialRatioMin = " + std::to_string(cases[i].storedMin) +
           ", CommercialRatioMax = " + std::to_string(cases[i].storedMax) +
           " WHERE IdProjector = " + std::to_string(pairs[i].first) + " AND IdLens = " + std::to_string(pairs[i].second) +
           ";";
  }
  catalogue_test::ExecuteSql(CataloguePath(), sql);

  for (size_t i = 0; i < pairs.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(c.storedMin) + " .. " + std::to_string(c.storedMax));
    BaseObject* op = NewCatalogueProjector(pairs[i].first, pairs[i].second);
    auto modelRecord = SpecOf(op);
    ASSERT_NE(modelRecord, nullptr);
    ASSERT_TRUE(modelRecord->lensValid);
    EXPECT_DOUBLE_EQ(modelRecord->throwRatioMin, c.min);
    EXPECT_DOUBLE_EQ(modelRecord->throwRatioMax, c.max);
    ModelRecord essentials;
    FillSpecEssentials(op, essentials);
    EXPECT_DOUBLE_EQ(essentials.throwRatioMin, c.min);
    EXPECT_DOUBLE_EQ(essentials.throwRatioMax, c.max);
  }
}

TEST_F(ModelRecordTest, UnknownLensResolvesTheDefaultLens) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, defaultLens = 0;
  // Ensures that the projector has a relation marked as default; the lens id found here is not the
  // expected value, as GetDefaultRelation decides which one counts.
  ASSERT_TRUE(FindProjectorLens(*db, [](const auto&, const auto& r) { return r.IsDefault; }, projectorId, defaultLens));

  auto modelRecord = SpecOf(NewCatalogueProjector(projectorId, 987654));
  ASSERT_NE(modelRecord, nullptr);
  EXPECT_TRUE(modelRecord->valid);
  EXPECT_TRUE(modelRecord->lensValid);
  EXPECT_EQ(modelRecord->lensId, db->GetDefaultRelation(projectorId)->IdLens);
}

TEST_F(ModelRecordTest, UnknownProjectorGivesAnInvalidRecordWithDefaults) {
  InstallCatalogue();
  auto modelRecord = SpecOf(NewCatalogueProjector(987654, 0));
  ASSERT_NE(modelRecord, nullptr);
  // An unknown projector gives a record, not null, so a caller has to look at valid; the sizes,
  // range and aspect are then preset figures rather than catalogue ones.
  EXPECT_FALSE(modelRecord->valid);
  EXPECT_DOUBLE_EQ(modelRecord->bodyWidth, 80);
  EXPECT_DOUBLE_EQ(modelRecord->throwRatioMin, 0.8);
  EXPECT_DOUBLE_EQ(modelRecord->aspect, 0.5625);
}

TEST_F(ModelRecordTest, NoRecordForCustomProjectorsOrWithoutCatalogue) {
  BaseObject* catalogueProjector = NewCatalogueProjector(1, 0);
  EXPECT_EQ(SpecOf(catalogueProjector), nullptr);  // no catalogue file yet
  InstallCatalogue();
  BaseObject* custom = NewCustomProjector();
  // The catalogue is installed by now, so custom mode alone accounts for the null.
  EXPECT_EQ(SpecOf(custom), nullptr);
  EXPECT_EQ(ProjectorGenerator::From(custom)->GetShiftEnvelope().points.size(), 8u);
  EXPECT_EQ(ProjectorGenerator::From(nullptr), nullptr);
}

TEST_F(ModelRecordTest, CatalogueFrameIsResolvedOnlyWhenListedForTheProjector) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  const vellum_core::ProjectorAccessoryRecord* listed = nullptr;
  // Looks for an accessory that is both listed for a projector and has a frame; a listed one
  // without a frame would not do.
  for (const auto& pa : db->GetAllProjectorAccessories()) {
    if (db->FindAccessoryFrame(pa.IdAccessory)) {
      listed = &pa;
      break;
    }
  }
  ASSERT_NE(listed, nullptr);
  BaseObject* op = NewCatalogueProjector(listed->IdProjector, 0);
  // A catalogue frame is chosen by 1000 plus its accessory id, so accessory 7 is 1007, apart from
  // small choices such as 1.
  op->GetDataInstance()->SetInt32(PROJECTOR_FRAME_CHOICE, 1000 + listed->IdAccessory);
  auto modelRecord = SpecOf(op);
  ASSERT_NE(modelRecord, nullptr);
  EXPECT_TRUE(modelRecord->hasCatalogueFrame);
  EXPECT_EQ(modelRecord->frameAccessoryId, listed->IdAccessory);
  EXPECT_DOUBLE_EQ(modelRecord->frameStackHeight, db->FindAccessoryFrame(listed->IdAccessory)->StackHeight);
  EXPECT_TRUE(modelRecord->hasFrameMesh);
  EXPECT_FALSE(modelRecord->frameMesh.polygons.empty());
  EXPECT_GT(modelRecord->frameBox.y, 1);

  ModelRecord essentials;
  FillSpecEssentials(op, essentials);
  // The flag says that there is a mesh even though none is copied, so code holding only the
  // essentials must not read polygons on its strength.
  EXPECT_TRUE(essentials.valid && essentials.hasCatalogueFrame && essentials.hasFrameMesh);
  EXPECT_TRUE(essentials.frameMesh.polygons.empty());  // essentials never copy the mesh

  // The new choice changes the record's key, so SpecOf gives a new record; this accessory id is
  // listed for no projector.
  op->GetDataInstance()->SetInt32(PROJECTOR_FRAME_CHOICE, 1000 + 987654);
  EXPECT_FALSE(SpecOf(op)->hasCatalogueFrame);
}

// ---- The cache.

TEST_F(ModelRecordTest, CacheRebuildsExactlyWhenItsKeyChanges) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, lensId = 0, otherLens = 0;
  ASSERT_TRUE(FindProjectorLens(*db, [](const auto&, const auto&) { return true; }, projectorId, lensId));
  for (const auto& r : db->GetRelations()) {
    if (r.IdProjector == projectorId && r.IdLens != lensId) otherLens = r.IdLens;
  }
  ASSERT_NE(otherLens, 0);
  BaseObject* op = NewCatalogueProjector(projectorId, lensId);
  BaseContainer* data = op->GetDataInstance();
  ProjectorGenerator* generator = ProjectorGenerator::From(op);

  // Comparing shared pointers compares addresses. Holding the old record matters: were it freed, a
  // rebuilt one could land at the same address and look unchanged.
  auto first = generator->GetModelRecord(op);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(generator->GetModelRecord(op), first);  // same key: the same record

  // Parameters outside the key change nothing.
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 321);
  data->SetInt32(PROJECTOR_STACK_ROWS, 3);
  EXPECT_EQ(generator->GetModelRecord(op), first);

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps build on one another, as no change is undone, and the first four each alter one part
  // of the key. The last changes no value at all and only drops the record.
  const Step steps[] = {
      {"colour", [&] { data->SetVector(PROJECTOR_COLOUR, Vector(1, 0, 0)); }},
      {"lens", [&] { data->SetInt32(PROJECTOR_LENS_ID, otherLens); }},
      {"frame choice", [&] { data->SetInt32(PROJECTOR_FRAME_CHOICE, 1); }},
      {"catalogue file replaced", [&] { catalogue_test::BumpWriteTime(CataloguePath()); }},
      {"invalidated", [&] { generator->InvalidateModelRecord(); }},
  };
  auto previous = generator->GetModelRecord(op);
  for (const Step& step : steps) {
    step.change();
    auto rebuilt = generator->GetModelRecord(op);
    ASSERT_NE(rebuilt, nullptr) << step.what;
    EXPECT_NE(rebuilt, previous) << step.what;
    // A second request with nothing changed must hit the cache, so a change costs one rebuild and
    // not one per call.
    EXPECT_EQ(generator->GetModelRecord(op), rebuilt) << step.what;
    previous = rebuilt;
  }
  // Frame choice 0 with the custom frame on is keyed as 1: no rebuild.
  data->SetInt32(PROJECTOR_FRAME_CHOICE, 0);
  // The steps above left the choice at 1, which is why 0 together with the custom frame comes back
  // to the key of the record already held.
  data->SetBool(PROJECTOR_CUSTOM_FRAME_ON, true);
  EXPECT_EQ(generator->GetModelRecord(op), previous);
}

// Projectors of one model, lens, colour and frame hold one record (its meshes are the bulk of it)
// instead of a copy each; any part of that key, a new catalogue snapshot or an invalidation parts them.
TEST_F(ModelRecordTest, ProjectorsOfOneModelShareOneRecord) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, lensId = 0, otherLens = 0;
  ASSERT_TRUE(FindProjectorLens(*db, [](const auto& p, const auto&) { return StartsWith(p.Model3DName, "body_"); },
                                projectorId, lensId));
  for (const auto& r : db->GetRelations()) {
    if (r.IdProjector == projectorId && r.IdLens != lensId) otherLens = r.IdLens;
  }
  ASSERT_NE(otherLens, 0);
  BaseObject* first = NewCatalogueProjector(projectorId, lensId);
  BaseObject* second = NewCatalogueProjector(projectorId, lensId);
  const auto shared = SpecOf(first);
  ASSERT_NE(shared, nullptr);
  ASSERT_TRUE(shared->hasBodyMesh);
  EXPECT_EQ(SpecOf(second), shared);

  struct Step {
    const char* what;
    std::function<void(BaseContainer&)> change;
  };
  const Step steps[] = {
      {"colour", [](BaseContainer& d) { d.SetVector(PROJECTOR_COLOUR, Vector(1, 0, 0)); }},
      {"lens", [&](BaseContainer& d) { d.SetInt32(PROJECTOR_LENS_ID, otherLens); }},
      {"frame choice", [](BaseContainer& d) { d.SetInt32(PROJECTOR_FRAME_CHOICE, 1); }},
  };
  for (const Step& step : steps) {
    // A fresh pair for each step, so the changes do not add up, and first and second keep the
    // plain key.
    BaseObject* a = NewCatalogueProjector(projectorId, lensId);
    BaseObject* b = NewCatalogueProjector(projectorId, lensId);
    step.change(*a->GetDataInstance());
    step.change(*b->GetDataInstance());
    const auto changed = SpecOf(a);
    ASSERT_NE(changed, nullptr) << step.what;
    EXPECT_NE(changed, shared) << step.what;
    EXPECT_EQ(SpecOf(b), changed) << step.what;
  }

  // An invalidated projector fills anew; the one that did not keeps the record it had.
  ProjectorGenerator::From(first)->InvalidateModelRecord();
  const auto fresh = SpecOf(first);
  EXPECT_NE(fresh, shared);
  // The invalidation is not passed on: second still holds its old record, while a projector
  // created now gets the newest one for the key.
  EXPECT_EQ(SpecOf(second), shared);
  EXPECT_EQ(SpecOf(NewCatalogueProjector(projectorId, lensId)), fresh);

  // A replaced catalogue file is a new snapshot: the records of the old one are not handed out.
  catalogue_test::BumpWriteTime(CataloguePath());
  const auto renewed = SpecOf(first);
  EXPECT_NE(renewed, fresh);
  EXPECT_NE(renewed, shared);
  // second was not invalidated; the new write time alone makes it drop the record it held and join
  // the one first now has.
  EXPECT_EQ(SpecOf(second), renewed);
}

TEST_F(ModelRecordTest, EarlierRecordsStayIntactAfterARebuild) {
  InstallCatalogue();
  BaseObject* op = NewCatalogueProjector(1, 0);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  auto white = generator->GetModelRecord(op);
  ASSERT_NE(white, nullptr);
  op->GetDataInstance()->SetVector(PROJECTOR_COLOUR, Vector(0, 0, 1));
  // The change of colour makes a new record instead of writing into the old one, and the shared
  // pointer white keeps that alive, so whoever holds a record can go on reading it.
  auto blue = generator->GetModelRecord(op);
  ASSERT_NE(blue, white);
  EXPECT_EQ(white->colour, Vector(1, 1, 1));
  EXPECT_EQ(blue->colour, Vector(0, 0, 1));
  EXPECT_EQ(white->projectorId, 1);
}

TEST_F(ModelRecordTest, UnreadableWriteTimeOnlyLeavesTheTimeOutOfTheKey) {
  InstallCatalogue();
  BaseObject* op = NewCatalogueProjector(1, 0);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  auto first = generator->GetModelRecord(op);
  ASSERT_NE(first, nullptr);
  cinema_test::Host::SetFileTimeUnreadable(CataloguePath().string(), true);
  // With a readable time this would force a rebuild, as the "catalogue file replaced" step of the
  // cache test shows.
  catalogue_test::BumpWriteTime(CataloguePath());
  EXPECT_EQ(generator->GetModelRecord(op), first);
  op->GetDataInstance()->SetVector(PROJECTOR_COLOUR, Vector(0, 1, 0));
  EXPECT_NE(generator->GetModelRecord(op), first);
}

TEST_F(ModelRecordTest, RebuildRefreshesTheEnvelopeCopy) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  Int32 projectorId = 0, lensId = 0;
  // Three points are the least that can enclose an area, so the relation has a real outline to
  // copy.
  ASSERT_TRUE(FindProjectorLens(*db, [](const auto&, const auto& r) { return r.ImageCirclePoints.size() >= 3; },
                                projectorId, lensId));
  BaseObject* op = NewCatalogueProjector(projectorId, lensId);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  // Has to come before GetShiftEnvelope: filling the record is what refreshes the generator's
  // envelope from the image circle.
  auto modelRecord = generator->GetModelRecord(op);
  ASSERT_NE(modelRecord, nullptr);
  const vellum_core::ShiftEnvelope& envelope = generator->GetShiftEnvelope();
  EXPECT_EQ(envelope.points.size(), modelRecord->imageCircle.size());
  // As many edges as points, since the outline is closed and the last point joins back to the
  // first.
  EXPECT_EQ(envelope.edges.size(), modelRecord->imageCircle.size());
  EXPECT_DOUBLE_EQ(envelope.referenceWidth, 1);
  EXPECT_DOUBLE_EQ(envelope.aspect, modelRecord->aspect);
}

}  // namespace
