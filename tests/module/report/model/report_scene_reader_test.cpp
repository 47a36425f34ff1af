// The report's scene snapshot read from stand-in documents: projectors in scene order with their
// catalogue values, rig, placement and state, and the camera choices in menu order.
#include "report/model/report_scene_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "catalogue/projector_database.h"
#include "host_control.h"
#include "scenehook/map_cameras.h"
#include "projector/projector_access.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector_fixture.h"
#include "scene/cache_lookups.h"

namespace {

using namespace cinema;

// Radians in one degree: multiply by it to turn the degrees of a test into the angles the scene
// matrices take.
constexpr Float kDegree = 3.141592653589793 / 180;

// The last relation of `model` in the catalogue: a lens it is sold with; null when it has none.
const vellum_core::RelationRecord* RelationOf(const vellum_core::ProjectorDatabase& db,
                                              const vellum_core::ProjectorRecord& model) {
  // The loop runs to the end, so a later match replaces an earlier one. The result points to a
  // record of the database, which must stay alive while it is used.
  const vellum_core::RelationRecord* relation = nullptr;
  for (const auto& r : db.GetRelations()) {
    if (r.IdProjector == model.IdProjector) relation = &r;
  }
  return relation;
}

// Gives each test its own empty document on top of the projector fixture. Projectors are made by
// the base class helpers and handed to the document through Insert; tests then change their
// containers and read the snapshot again.
class SceneReaderTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    doc_ = BaseDocument::Alloc();
  }
  void TearDown() override {
    // The document is freed while the base fixture is still set up. Clearing the list afterwards
    // leaves no pointer to a freed object for the base teardown.
    BaseDocument::Free(doc_);  // frees the projectors inserted into it
    objects_.clear();
    ProjectorTest::TearDown();
  }

  // A projector inserted last at the top level; not lit (inactive) unless `lit`.
  BaseObject* Insert(BaseObject* op, const char* name, bool lit = false) {
    // The document takes over the projector and frees it later, so it must leave the fixture's own
    // list first, or it would have two owners.
    std::erase(objects_, op);
    op->SetName(String(name));
    // Only the dark case writes the state; with `lit` the projector keeps what its maker gave it.
    if (!lit) op->GetDataInstance()->SetBool(PROJECTOR_STATE_ACTIVE, false);
    // Finds the last top-level object as the one to insert after. Insertion without it would put
    // each new projector first and turn the P1, P2, P3 order around. In an empty document it stays
    // null.
    BaseObject* last = doc_->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    doc_->InsertObject(op, nullptr, last);
    return op;
  }
  void WriteManifest(const std::string& version) {
    // The snapshot test reads back only the version, as the catalogue stamp. The stream is a
    // temporary, so the file is flushed and closed at the end of this statement, before any reader
    // opens it.
    std::ofstream(CataloguePath().parent_path() / "projectors.manifest")
        << "version=" << version << "\nsha256=00\nsize_bytes=1\nencrypted=0\n";
  }

  BaseDocument* doc_ = nullptr;
};

TEST_F(SceneReaderTest, NullDocumentGivesAnEmptySnapshot) {
  // A missing document is a valid input and yields empty lists, without even the two fixed camera
  // choices.
  const RbSceneData scene = ReadSceneData(nullptr);
  EXPECT_TRUE(scene.documentName.empty() && scene.catalogueStamp.empty());
  EXPECT_TRUE(scene.projectors.empty() && scene.cameras.empty());
}

TEST_F(SceneReaderTest, ProjectorsAndCamerasComeInSceneAndMenuOrder) {
  BaseObject* holder = BaseObject::Alloc(Onull);
  // The camera sits under a null object, so finding it needs a walk into the children and not just
  // along the top level.
  doc_->InsertObject(holder);
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  camera->SetName(String("Audience"));
  camera->InsertUnder(holder);
  BaseObject* first = Insert(NewCustomProjector(), "Left");
  Insert(NewCustomProjector(), "Centre");
  BaseObject* third = Insert(NewCustomProjector(), "Right");
  third->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 3840);
  third->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 2160);

  const RbSceneData scene = ReadSceneData(doc_);
  ASSERT_EQ(scene.projectors.size(), 3u);
  EXPECT_EQ(scene.projectors[0].label, "P1");
  EXPECT_EQ(scene.projectors[1].label, "P2");
  EXPECT_EQ(scene.projectors[2].label, "P3");
  EXPECT_EQ(scene.projectors[1].objectName, "Centre");
  // Projector ids hash the object's unique id, while scene cameras use their GUID. The "proj:" and
  // "cam:" prefixes keep the two kinds apart.
  EXPECT_EQ(scene.projectors[0].cameraId, "proj:" + ObjectHexId(HashObjectUniqueId(first)));

  // Two fixed views, one scene camera and three projectors. The comparison below reads by index,
  // so a different count has to stop the test.
  ASSERT_EQ(scene.cameras.size(), 6u);
  // The fixed views and the scene camera have no resolution and carry 0 x 0. Projector choices
  // carry their own pixels: the first two keep the custom default and the third has the values set
  // above.
  const struct {
    std::string id, menu, caption;
    int width, height;
  } expected[] = {
      {"top", "Camera: top view", "Top view", 0, 0},
      {"view", "Camera: current viewport", "Viewport", 0, 0},
      {"cam:" + ObjectHexId(camera->GetGUID()), "Camera: Audience", "Audience", 0, 0},
      {scene.projectors[0].cameraId, "Camera: from P1 \xC2\xB7 Left", "From P1", 1920, 1080},
      {scene.projectors[1].cameraId, "Camera: from P2 \xC2\xB7 Centre", "From P2", 1920, 1080},
      {scene.projectors[2].cameraId, "Camera: from P3 \xC2\xB7 Right", "From P3", 3840, 2160},
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(scene.cameras[i].id, expected[i].id) << i;
    EXPECT_EQ(scene.cameras[i].menuLabel, expected[i].menu) << i;
    EXPECT_EQ(scene.cameras[i].shortLabel, expected[i].caption) << i;
    EXPECT_EQ(scene.cameras[i].width, expected[i].width) << i;
    EXPECT_EQ(scene.cameras[i].height, expected[i].height) << i;
  }
  // Compares addresses: the lookup returns the entry inside the snapshot, not a copy, so the
  // result lives only as long as the snapshot.
  EXPECT_EQ(scene.FindCamera(expected[2].id), &scene.cameras[2]);
}

TEST_F(SceneReaderTest, CamerasAreCollectedDepthFirst) {
  // a (camera) > [b (null) > [c (camera)], d (camera)], e (camera)
  auto make = [](Int32 type) { return BaseObject::Alloc(type); };
  BaseObject* a = make(Ocamera);
  BaseObject* b = make(Onull);
  BaseObject* c = make(Ocamera);
  BaseObject* d = make(Ocamera);
  BaseObject* e = make(Ocamera);
  // Both kinds of insertion put the new object first, so the tree is built backwards: e before a
  // at the top level, and d before b under a.
  doc_->InsertObject(e);
  doc_->InsertObject(a);
  d->InsertUnder(a);
  b->InsertUnder(a);
  c->InsertUnder(b);
  std::vector<BaseObject*> cameras;
  CollectReportCameras(doc_->GetFirstObject(), cameras);
  // The null b is no camera itself but its child c still comes before its sibling d.
  EXPECT_EQ(cameras, (std::vector<BaseObject*>{a, c, d, e}));

  // The module's map cameras (marked, or by their name) are no camera choice; a camera below one is.
  BaseObject* marked = make(Ocamera);
  // Insertion at the front makes the children of b named, marked, c. The two map cameras drop out,
  // while the camera under the named one is kept and comes ahead of c.
  marked->GetDataInstance()->SetInt32(kMapCameraMarkerId, 1);
  marked->InsertUnder(b);
  BaseObject* named = make(Ocamera);
  named->SetName(String(kMapCameraName));
  named->InsertUnder(b);
  BaseObject* below = make(Ocamera);
  below->InsertUnder(named);
  cameras.clear();
  CollectReportCameras(doc_->GetFirstObject(), cameras);
  EXPECT_EQ(cameras, (std::vector<BaseObject*>{a, below, c, d, e}));
}

// A projector switched to custom keeps the catalogue model and lens it had (as the configuration
// panel leaves them); the snapshot shows the custom figures, never that model's.
TEST_F(SceneReaderTest, CustomProjectorTakesItsOwnValuesAndTheEffectiveResolution) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  const vellum_core::ProjectorRecord& model = db->GetProjectors().front();
  const vellum_core::RelationRecord* relation = RelationOf(*db, model);
  // These checks make the test meaningful: the lens must exist and the model's width must differ
  // from 1920, otherwise values taken from the catalogue by mistake could not be told from the
  // custom ones.
  ASSERT_NE(relation, nullptr);
  ASSERT_NE(db->FindLens(relation->IdLens), nullptr);
  ASSERT_NE(model.MatrixH, 1920);
  BaseObject* op = Insert(NewCustomProjector(), "Custom");
  op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_LUMENS, 6500);
  // Both ids point to real records, so nothing but the custom setting keeps the model's names and
  // figures out of the snapshot.
  op->GetDataInstance()->SetInt32(PROJECTOR_CATALOGUE_ID, model.IdProjector);
  op->GetDataInstance()->SetInt32(PROJECTOR_LENS_ID, relation->IdLens);
  // The snapshot is a temporary, so the projector is copied out of it. at() throws if the list is
  // empty, where [] would read past its end.
  RbSceneProjector p = ReadSceneData(doc_).projectors.at(0);
  EXPECT_TRUE(p.custom);
  EXPECT_EQ(p.modelName, "Custom projector");
  EXPECT_TRUE(p.brandName.empty() && p.lensName.empty());
  EXPECT_EQ(p.lumens, 6500);
  // A custom projector has no power figure here; -1 means unknown, as opposed to a real 0.
  EXPECT_EQ(p.power, -1);
  EXPECT_EQ(p.resolutionWidth, 1920);
  EXPECT_EQ(p.resolutionHeight, 1080);

  // Once set, the effective pixel counts win over the custom ones, which stay at 1920 x 1080.
  op->GetDataInstance()->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_H, 3840);
  op->GetDataInstance()->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_V, 2160);
  p = ReadSceneData(doc_).projectors.at(0);
  EXPECT_EQ(p.resolutionWidth, 3840);
  EXPECT_EQ(p.resolutionHeight, 2160);
}

// A scene may hold any 32-bit pixel count: the snapshot reads the custom counts within the range
// the description allows, each axis on its own, as the projector itself does.
TEST_F(SceneReaderTest, CustomPixelCountsReadWithinTheirRange) {
  BaseObject* op = Insert(NewCustomProjector(), "Stored");
  const struct {
    Int32 horizontal, vertical;
    // Each axis is held to 1 to 16384: the largest 32-bit number and 16385 both become 16384, and
    // 0 and -5 become 1. The last row has both limits themselves, which pass unchanged.
    int width, height;
  } cases[] = {
      {2147483647, -5, 16384, 1},
      {-5, 2147483647, 1, 16384},
      {0, 16385, 1, 16384},
      {16384, 1, 16384, 1},
  };
  for (const auto& c : cases) {
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, c.horizontal);
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, c.vertical);
    const RbSceneData scene = ReadSceneData(doc_);
    ASSERT_EQ(scene.projectors.size(), 1u);
    EXPECT_EQ(scene.projectors[0].resolutionWidth, c.width) << c.horizontal;
    EXPECT_EQ(scene.projectors[0].resolutionHeight, c.height) << c.vertical;
    // The camera choice must show the same limited size as the projector, since frame aspects are
    // worked out from these numbers.
    const RbCameraChoice* choice = scene.FindCamera(scene.projectors[0].cameraId);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->width, c.width) << c.horizontal;
    EXPECT_EQ(choice->height, c.height) << c.vertical;
  }
}

TEST_F(SceneReaderTest, CatalogueProjectorReadsItsRecords) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  // This record is read before the SQL update below, so its names and figures are the old ones.
  // Only its ids are used from here on, and the update leaves those alone.
  const vellum_core::ProjectorRecord& model = db->GetProjectors().front();
  const vellum_core::RelationRecord* relation = RelationOf(*db, model);
  ASSERT_NE(relation, nullptr);
  const std::string id = std::to_string(model.IdProjector), lens = std::to_string(relation->IdLens);
  // Prepares the fallbacks: with an empty Label the reader must take Ref, for the model as for the
  // lens, and with an ISO brightness of -1 it must take the ANSI value of 7000.
  catalogue_test::ExecuteSql(CataloguePath(), "UPDATE Projectors SET Label = '', Ref = 'AR-1', LumensNormalISO = -1, "
                                              "LumensNormalANSI = 7000, PowerNormal220 = 450, MatrixH = 1920, "
                                              "MatrixV = 1200 WHERE IdProjector = " + id + ";"
                                              "UPDATE Lenses SET Label = '', Ref = 'LX-9' WHERE IdLens = " + lens + ";");
  WriteManifest("2025.1");
  BaseObject* op = Insert(NewCatalogueProjector(model.IdProjector, relation->IdLens), "Catalogue");
  // This is the projector's own container, not a copy: later writes through it show in the next
  // snapshot.
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 400);
  // A result height of 0 means none was computed, so the reader derives the height from the width
  // and the pixel aspect of the model.
  data->SetFloat(PROJECTOR_RESULT_HEIGHT, 0);
  // The throw ratio is distance over image width: 480 / 400 = 1.2 and 800 / 400 = 2.0.
  data->SetFloat(PROJECTOR_THROW_DISTANCE_MIN, 480);
  data->SetFloat(PROJECTOR_THROW_DISTANCE_MAX, 800);
  data->SetFloat(PROJECTOR_THROW_DISTANCE, 600);
  data->SetFloat(PROJECTOR_ILLUMINANCE, 321);
  data->SetString(PROJECTOR_STATE_GROUP, String("Stage left"));

  const RbSceneData scene = ReadSceneData(doc_);
  EXPECT_EQ(scene.catalogueStamp, "2025.1");
  const RbSceneProjector& p = scene.projectors.at(0);
  EXPECT_FALSE(p.custom);
  // The brand is reached through the model's brand id. Its label was not touched by the update, so
  // the earlier copy of the catalogue can give the expected name.
  EXPECT_EQ(p.brandName, db->FindBrand(model.IdBrand)->Label);
  EXPECT_EQ(p.modelName, "AR-1");
  EXPECT_EQ(p.lensName, "LX-9");
  EXPECT_EQ(p.lumens, 7000);
  EXPECT_EQ(p.power, 450);
  EXPECT_EQ(p.imageHeight, 250);  // 400 x 1200 / 1920
  EXPECT_DOUBLE_EQ(p.throwRatioMin, 1.2);
  EXPECT_DOUBLE_EQ(p.throwRatioMax, 2.0);
  EXPECT_EQ(p.throwDistance, 600);
  EXPECT_EQ(p.lux, 321);
  EXPECT_EQ(p.groupName, "Stage left");
  // Insert switched the projector off, and the snapshot must then report it as neither active nor
  // projecting.
  EXPECT_FALSE(p.active);
  EXPECT_FALSE(p.projecting);

  // Image width 0 keeps the throw-ratio range at 0 to 0.
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 0);
  // The distances are still 480 and 800, so only the zero width can bring the range to 0; dividing
  // by it would give infinity.
  const RbSceneProjector q = ReadSceneData(doc_).projectors.at(0);
  EXPECT_EQ(q.throwRatioMin, 0);
  EXPECT_EQ(q.throwRatioMax, 0);
}

TEST_F(SceneReaderTest, WithoutACatalogueTheCatalogueValuesStayUnset) {
  // No catalogue is installed, so the two ids lead to no record. Names stay empty, brightness and
  // power read -1 for unknown, and the resolution reads 0.
  Insert(NewCatalogueProjector(1, 1), "Orphan");
  const RbSceneData scene = ReadSceneData(doc_);
  EXPECT_TRUE(scene.catalogueStamp.empty());
  const RbSceneProjector& p = scene.projectors.at(0);
  EXPECT_TRUE(p.brandName.empty() && p.modelName.empty() && p.lensName.empty());
  EXPECT_EQ(p.lumens, -1);
  EXPECT_EQ(p.power, -1);
  EXPECT_EQ(p.resolutionWidth, 0);
}

TEST_F(SceneReaderTest, PlacementWithoutLightComesFromTheLensPointAndTheAimTarget) {
  BaseObject* op = Insert(NewCustomProjector(), "Dark");
  Matrix m;
  // The lens point has not been written yet. While it is the zero vector, the object's own
  // position stands in for it.
  m.off = Vector(10, 20, 30);
  op->SetMg(m);
  BaseContainer* data = op->GetDataInstance();

  RbSceneProjector p = ReadSceneData(doc_).projectors.at(0);
  EXPECT_FALSE(p.hasDirection);
  EXPECT_EQ(p.tilt, 0);
  EXPECT_EQ(Vector(p.x, p.y, p.z), Vector(10, 20, 30));  // the lens point is the zero vector

  // A lens point other than zero takes over from the object's position, which is still 10, 20, 30.
  data->SetVector(PROJECTOR_BODY_ORIGIN_WORLD, Vector(1, 2, 3));
  p = ReadSceneData(doc_).projectors.at(0);
  EXPECT_EQ(Vector(p.x, p.y, p.z), Vector(1, 2, 3));

  // Tilts are seen from the lens point 1, 2, 3 with y upwards. The first target is level with it,
  // the second is straight above, and the third lies 100 below and 100 ahead, which gives -45
  // degrees.
  const struct {
    Vector target;
    double tilt;
  } aims[] = {{Vector(500, 2, 3), 0}, {Vector(1, 502, 3), 90}, {Vector(1, 2 - 100, 103), -45}};
  for (const auto& aim : aims) {
    data->SetVector(PROJECTOR_TARGET_WORLD, aim.target);
    // The target counts only together with this flag.
    data->SetBool(PROJECTOR_TARGET_WORLD_VALID, true);
    p = ReadSceneData(doc_).projectors.at(0);
    EXPECT_TRUE(p.hasDirection);
    EXPECT_NEAR(p.tilt, aim.tilt, 1e-9);
  }
  // The last target is still stored, so the flag alone decides whether there is a direction.
  data->SetBool(PROJECTOR_TARGET_WORLD_VALID, false);
  EXPECT_FALSE(ReadSceneData(doc_).projectors.at(0).hasDirection);
}

TEST_F(SceneReaderTest, PlacementOfALitProjectorFollowsItsLens) {
  // Inserted lit, because only then does the placement come from the projector's light instead of
  // the stored lens point and target.
  BaseObject* op = Insert(NewCustomProjector(), "Lit", true);
  op->GetDataInstance()->SetFloat(PROJECTOR_IMAGE_WIDTH, 300);
  op->GetDataInstance()->SetFloat(PROJECTOR_THROW_DISTANCE, 500);
  op->SetMg(HPBToMatrix(Vector(0, -30 * kDegree, 0)));  // a negative pitch lifts the lens axis
  ProjectorLightRecord light;
  // The record supplies the expected position, so the test needs no lens offset of its own.
  // Without a record there is nothing to compare, hence the fatal check.
  ASSERT_TRUE(GetProjectorLightRecord(op, light));
  const RbSceneProjector p = ReadSceneData(doc_).projectors.at(0);
  EXPECT_EQ(Vector(p.x, p.y, p.z), light.position);
  EXPECT_TRUE(p.hasDirection);
  EXPECT_NEAR(p.tilt, 30, 1e-9);  // projecting upwards
}

TEST_F(SceneReaderTest, AnglesAreHalfOpenDegreesAlsoForAScaledProjector) {
  const struct {
    // Headings lie above -180 and up to 180 inclusive: 270 turns into 270 - 360 = -90, and -180 is
    // written as 180, so one direction has one number.
    double heading, expected;
  } cases[] = {{270, -90}, {-180, 180}, {180, 180}, {45, 45}};
  for (double scale : {1.0, 2.0}) {
    for (const auto& c : cases) {
      // Each case starts with a fresh document, so that projector 0 is the one just inserted.
      // Freeing the old one also frees its projector, and the last document is left for TearDown.
      BaseDocument::Free(doc_);
      doc_ = BaseDocument::Alloc();
      BaseObject* op = Insert(NewCustomProjector(), "Turned");
      Matrix m = HPBToMatrix(Vector(c.heading * kDegree, 20 * kDegree, 0));
      // Stretches all three axes alike, which keeps the direction. The angles must come out the
      // same for both scales, so they may not be taken from axes of unequal unit length.
      m.v1 *= scale;
      m.v2 *= scale;
      m.v3 *= scale;
      op->SetMg(m);
      const RbSceneProjector p = ReadSceneData(doc_).projectors.at(0);
      EXPECT_NEAR(p.heading, c.expected, 1e-9) << c.heading << " x" << scale;
      EXPECT_NEAR(p.pitch, 20, 1e-9) << c.heading << " x" << scale;
      EXPECT_NEAR(p.bank, 0, 1e-9);
      // The machines of the projector face the same way and follow the same angle range.
      for (const RbRigMachine& machine : p.machines) EXPECT_NEAR(machine.heading, c.expected, 1e-9);
    }
  }
}

TEST_F(SceneReaderTest, ExampleStageListsItsProjectorsAndAudienceCamera) {
  // Two of the three projectors in the example come from the catalogue; without it their names and
  // brightness would stay unset.
  InstallCatalogue();
  // The empty document of SetUp is freed before its pointer is replaced. TearDown then frees the
  // loaded one.
  BaseDocument::Free(doc_);
  doc_ = LoadDocument(Filename(std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json"), 3, nullptr, nullptr);
  ASSERT_NE(doc_, nullptr);
  const RbSceneData scene = ReadSceneData(doc_);
  EXPECT_EQ(scene.documentName, "stage.scene.json");
  ASSERT_EQ(scene.projectors.size(), 3u);
  // Holds for catalogue and custom projectors alike, so a catalogue id in the example that no
  // longer leads to a record shows up here by object name.
  for (const RbSceneProjector& p : scene.projectors) {
    EXPECT_FALSE(p.modelName.empty()) << p.objectName;
    EXPECT_GT(p.lumens, 0) << p.objectName;
  }
  // These refer into the snapshot, which stays in scope to the end of the test.
  const RbSceneProjector& left = scene.projectors[0];
  const RbSceneProjector& rig = scene.projectors[1];
  const RbSceneProjector& right = scene.projectors[2];
  EXPECT_EQ(left.objectName, "Projector left");
  EXPECT_FALSE(left.custom);
  EXPECT_EQ(left.rows * left.columns, 1);
  EXPECT_EQ(left.machines.size(), 1u);

  // The centre projector is a stacked rig of two rows in one column: two machines, one per row.
  EXPECT_EQ(rig.objectName, "Projector centre stack");
  EXPECT_FALSE(rig.custom);
  EXPECT_EQ(rig.rows, 2);
  EXPECT_EQ(rig.columns, 1);
  ASSERT_EQ(rig.machines.size(), 2u);
  // The index follows the list order. Which machine has the upper row is left open below: only the
  // rows and the heights have to differ.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(rig.machines[i].index, i);
    EXPECT_EQ(rig.machines[i].column, 0);
  }
  EXPECT_NE(rig.machines[0].row, rig.machines[1].row);
  EXPECT_NE(rig.machines[0].y, rig.machines[1].y) << "the machines stand one above the other";

  // The right projector is custom: its own figures, no catalogue names.
  EXPECT_EQ(right.objectName, "Projector right");
  EXPECT_TRUE(right.custom);
  EXPECT_EQ(right.modelName, "Custom projector");
  EXPECT_TRUE(right.brandName.empty() && right.lensName.empty());
  EXPECT_EQ(right.lumens, 9000);
  EXPECT_EQ(right.resolutionWidth, 1920);
  EXPECT_EQ(right.resolutionHeight, 1200);

  // The two fixed views, the audience camera at index 2 and the three projectors from index 3 on,
  // which is the offset used in the loop below.
  ASSERT_EQ(scene.cameras.size(), 6u);
  // Only the prefix is compared, as the rest of the id is the GUID of the loaded camera.
  EXPECT_EQ(scene.cameras[2].id.rfind("cam:", 0), 0u);
  EXPECT_EQ(scene.cameras[2].menuLabel, "Camera: Audience");
  const char* menus[] = {"Camera: from P1 \xC2\xB7 Projector left", "Camera: from P2 \xC2\xB7 Projector centre stack",
                         "Camera: from P3 \xC2\xB7 Projector right"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(scene.cameras[3 + i].id, scene.projectors[i].cameraId) << i;
    EXPECT_EQ(scene.cameras[3 + i].menuLabel, menus[i]) << i;
  }
  // The last choice belongs to the custom projector on the right, so its size comes from the
  // custom pixel counts.
  EXPECT_EQ(scene.cameras[5].width, 1920);
  EXPECT_EQ(scene.cameras[5].height, 1200);
}

}  // namespace
