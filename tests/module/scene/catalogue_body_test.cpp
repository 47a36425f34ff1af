// Catalogue body: the fallback body and Lens Generator when no model resolves, the lens decision,
// a hand-made model's mesh body and lens with their zones and lens reference, the Phong tag, the
// material zones with catalogue indices out of range, and the projector's own lens-on material.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "objects/frame.h"
#include "objects/lens_generator.h"
#include "objects/plugin_materials.h"
#include "objects/scene_meshes.h"
#include "projector/projector_params.h"
#include "scene/catalogue_body.h"
#include "scene_fixture.h"

namespace scene_test {
namespace {

using namespace cinema;

// A box-like mesh of `count` quads.
vellum_core::SceneMesh QuadStrip(int count) {
  vellum_core::SceneMesh mesh;
  for (int i = 0; i <= count; ++i) {
    mesh.points.push_back({double(i), 0, 0});
    mesh.points.push_back({double(i), 1, 0});
  }
  // Points come in pairs, bottom then top, so quad i joins pair i to pair i + 1. With two quads
  // there are six points, and the second quad is 2, 4, 5, 3.
  for (int i = 0; i < count; ++i) mesh.polygons.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
  return mesh;
}

class CatalogueBodyTest : public SceneTest {
 protected:
  // Expects a root to be built, so the case that must return null calls BuildCatalogueBody
  // directly.
  BaseObject* Build(BaseObject* op, const ModelRecord* record, LensReference* reference = nullptr) {
    BaseObject* root = BuildCatalogueBody(op, record, reference);
    EXPECT_NE(root, nullptr);
    KeepRoot(root);
    return root;
  }
  // A lit, active catalogue projector whose model does not resolve (no catalogue installed).
  BaseObject* UnresolvedProjector() {
    SetCameraMapping(false);
    BaseObject* op = AddProjector(NewCatalogueProjector(999, 999));
    op->GetDataInstance()->SetBool(PROJECTOR_STATE_ACTIVE, true);
    op->GetDataInstance()->SetBool(PROJECTOR_STATE_LAMP_ON, true);
    op->GetDataInstance()->RemoveData(PROJECTOR_LENS_COUNT);  // absent: the lens is built
    return op;
  }
  // The material is inserted at once, so the document owns it and the tests need not free it.
  BaseMaterial* NewMaterial(const char* name) {
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    material->SetName(String(name));
    doc_->InsertMaterial(material);
    return material;
  }
};

TEST_F(CatalogueBodyTest, UnresolvedModelBuildsProceduralBodyAndLensGeneratorFromTheProjector) {
  BaseObject* op = UnresolvedProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_CUSTOM_LENS_TYPE, 2);
  // Two kinds of unusable size are tried: the negative diameter is replaced by the default 10,
  // while the zero L2 is raised to 0.001. With L1 = 7 and L3 = 12 the exit lies at (0.001, 0, 5),
  // which gives the body offset checked below.
  data->SetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER, -1);
  data->SetFloat(PROJECTOR_CUSTOM_LENS_L1, 7);
  data->SetFloat(PROJECTOR_CUSTOM_LENS_L2, 0);
  data->SetFloat(PROJECTOR_CUSTOM_LENS_L3, 12);
  data->SetInt32(PROJECTOR_FRAME_CHOICE, 0);
  LensReference reference;
  BaseObject* root = Build(op, nullptr, &reference);
  EXPECT_EQ(root->GetDataInstance()->GetInt32(1003), 1);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Projection", "ProjectionLight", "Lens", "Body"}));
  BaseObject* body = FindNamed(root, "Body");
  EXPECT_EQ(body->GetType(), 5100);
  // The 180-degree lens folds back: its exit (L2, 0, L3 - L1) is moved onto the origin.
  ExpectVector(body->GetRelPos(), Vector(-0.001, 0, -5));
  BaseObject* lens = FindNamed(root, "Lens");
  ASSERT_EQ(lens->GetType(), kLensGeneratorObjectId);
  const BaseContainer* lensData = lens->GetDataInstance();
  EXPECT_EQ(lensData->GetInt32(kLensGenType), 2);
  EXPECT_EQ(lensData->GetFloat(kLensGenDiameter), 10);
  EXPECT_EQ(lensData->GetFloat(kLensGenLength1), 7);
  EXPECT_EQ(lensData->GetFloat(kLensGenLength2), 0.001);
  EXPECT_EQ(lensData->GetFloat(kLensGenLength3), 12);
  // The half turn is about the pitch axis, so it reverses both Y and Z. A half turn of the heading
  // would also point the lens along -Z but leave Y upright, which is why both axes are compared.
  const Matrix turned = HPBToMatrix(Vector(0, std::numbers::pi, 0));
  ExpectVector(lens->GetMl().v2, turned.v2);
  ExpectVector(lens->GetMl().v3, turned.v3);
  // No lens point in the model: the centre of the body's bottom face.
  EXPECT_TRUE(reference.known);
  // The reference moves with the body. Half the height of 40 gives y = -20, and half the depth of
  // 110 less the shift of 5 gives z = 50.
  ExpectVector(reference.point, Vector(-0.001, -20, 50));
  ExpectVector(reference.direction, Vector(0, 0, -1));
}

// Without a box origin in the model the whole body is shifted so the lens exit lies on the origin,
// where the projector camera and the light sit: the front centre of a lens mesh, the far end of the
// straight Lens Generator, or of the projector's own lens when no model resolves.
TEST_F(CatalogueBodyTest, WithoutAnOriginOffsetTheLensExitLiesOnTheOrigin) {
  vellum_core::SceneMesh lensMesh;
  // The exit is the centre of the mesh's bounding box in X and Y, at its lowest Z. Here x is (-4 +
  // 6) / 2 = 1 and y is (1 + 5) / 2 = 3, although the front points themselves all have y = 1; z is
  // -16. The offset is the negative of that.
  lensMesh.points = {{-4, 1, -16}, {6, 1, -16}, {6, 5, 0}, {-4, 5, 0}};
  lensMesh.polygons = {{0, 1, 2, 3}};
  struct Case { const char* name; bool model; bool mesh; Vector offset; };
  // Each row has its own source for the length: 16 from the mesh, 12 from the record's lens
  // length, 9 from the projector's L1. A wrong choice of source therefore shows up as a wrong
  // offset.
  const Case cases[] = {
      {"lens mesh", true, true, Vector(-1, -3, 16)},
      {"lens generator", true, false, Vector(0, 0, 12)},
      {"no model", false, false, Vector(0, 0, 9)},
  };
  for (const Case& c : cases) {
    BaseObject* op = UnresolvedProjector();
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_LENS_TYPE, 0);
    op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_LENS_L1, 9);
    // The record is filled in for every row but passed only when the row has a model, so the last
    // row proves that the 9 comes from the projector.
    ModelRecord record;
    record.valid = true;
    record.hasBodyMesh = true;
    record.bodyMesh = QuadStrip(2);
    record.hasLensSize = true;
    record.lensLength = 12;
    record.hasLensMesh = c.mesh;
    // A lens mesh takes precedence over the lens length, which is set in the same record.
    if (c.mesh) record.lensMesh = lensMesh;
    BaseObject* root = Build(op, c.model ? &record : nullptr);
    BaseObject* lens = FindNamed(root, "Lens");
    ASSERT_NE(lens, nullptr) << c.name;
    ExpectVector(lens->GetRelPos(), c.offset);
    if (!c.mesh) {
      // The Lens Generator grows along its own +Z, which its turn points along -Z.
      const Float length = lens->GetDataInstance()->GetFloat(kLensGenLength1);
      ExpectVector(lens->GetMl() * Vector(0, 0, length), Vector(0, 0, 0));
    }
  }
}

TEST_F(CatalogueBodyTest, LensCountZeroWithTheLensUnlockedLeavesLensLightAndVolumeOut) {
  struct Case { const char* count; bool locked; std::vector<std::string> children; };
  // The count is stored as text. A zero count removes the lens, and with it the projection volume
  // and the light, only while the lens is unlocked; a locked lens keeps all three at the same
  // count.
  const Case cases[] = {
      {"0", false, {"Body"}},
      {"0", true, {"Projection", "ProjectionLight", "Lens", "Body"}},
      {"", false, {"Projection", "ProjectionLight", "Lens", "Body"}},
      {"2", false, {"Projection", "ProjectionLight", "Lens", "Body"}},
  };
  for (const Case& c : cases) {
    BaseObject* op = UnresolvedProjector();
    op->GetDataInstance()->SetString(PROJECTOR_LENS_COUNT, String(c.count));
    op->GetDataInstance()->SetBool(PROJECTOR_LENS_LOCKED, c.locked);
    EXPECT_EQ(ChildNames(Build(op, nullptr)), c.children) << c.count << c.locked;
  }
}

TEST_F(CatalogueBodyTest, ModelMeshesArePlacedAtTheOriginOffsetWithTheirPhongTagsAndFrame) {
  BaseObject* op = UnresolvedProjector();
  op->GetDataInstance()->SetInt32(PROJECTOR_FRAME_CHOICE, 1);
  // A frame width of 0 is unusable, so the frame falls back to 1.2 times the model's body width:
  // 1.2 x 50 = 60.
  op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH, 0);
  ModelRecord record;
  record.valid = true;
  record.hasBodyMesh = true;
  record.bodyMesh = QuadStrip(3);
  record.hasLensMesh = true;
  record.lensMesh = QuadStrip(1);
  record.bodyWidth = 50;
  record.bodyHeight = 30;
  record.bodyDepth = 60;
  record.hasBodyCentre = true;
  // The centre and the lens offset below are used differently. The body mesh moves by the offset
  // alone, as its points already carry their own position, while the frame is placed at centre
  // plus offset: (2 - 1, 4 - 2, 40 + 5) = (1, 2, 45).
  record.bodyCentre = Vector(2, 4, 40);
  record.hasLensOffset = true;
  record.lensOffset = Vector(-1, -2, 5);
  record.hasLensDirection = true;
  record.lensDirection = Vector(0, 0, -1);
  record.resolutionH = 1920;
  record.resolutionV = 1200;
  LensReference reference;
  BaseObject* root = Build(op, &record, &reference);
  EXPECT_EQ(ChildNames(root),
            (std::vector<std::string>{"Projection", "ProjectionLight", "Lens", "Body", "Chassis (Custom)"}));
  BaseObject* body = FindNamed(root, "Body");
  ExpectVector(body->GetRelPos(), Vector(-1, -2, 5));
  BaseTag* phong = body->GetFirstTag();
  ASSERT_NE(phong, nullptr);
  EXPECT_EQ(phong->GetType(), 5612);
  EXPECT_EQ(phong->GetDataInstance()->GetInt32(1001), 1);
  // The tag stores its angle in radians. The body gets 80 degrees and the lens 70, so the two
  // meshes are checked separately.
  EXPECT_NEAR(phong->GetDataInstance()->GetFloat(1002), 80 * std::numbers::pi / 180, 1e-12);
  BaseObject* lens = FindNamed(root, "Lens");
  EXPECT_EQ(lens->GetType(), 5100);
  EXPECT_NEAR(lens->GetTag(5612)->GetDataInstance()->GetFloat(1002), 70 * std::numbers::pi / 180, 1e-12);
  BaseObject* chassis = FindNamed(root, "Chassis (Custom)");
  ExpectVector(chassis->GetRelPos(), Vector(1, 2, 45));
  EXPECT_DOUBLE_EQ(chassis->GetDataInstance()->GetFloat(kFrameWidth), 60);
  // The record has no lens point, so the centre of the body's bottom face is used: half the height
  // of 30 below the body centre, then moved by the lens offset, which gives (1, -13, 45).
  ExpectVector(reference.point, Vector(2 - 1, 4 - 15 - 2, 40 + 5));
  // The value follows the model's own resolution: 10 x 1200 / 1920 = 6.25.
  EXPECT_DOUBLE_EQ(FindNamed(root, "Projection")->GetDataInstance()->GetFloat(2001), 10 * 1200.0 / 1920);
}

TEST_F(CatalogueBodyTest, MaterialZonesSelectOnlyPolygonsTheMeshHas) {
  BaseMaterial* lensOn = NewMaterial("LensOn_Test");
  // Four quads give the valid polygon indices 0 to 3. Of the first slot's list, -1, 4 and 7 lie
  // outside that range and are dropped, which leaves 0 and 2.
  PolygonObject* mesh = BuildPolygonObject(QuadStrip(4));
  ASSERT_NE(mesh, nullptr);
  AddPhongTag(mesh, 70);
  std::vector<MeshPart> slots(2);
  slots[0].slotIndex = 3;
  slots[0].onMaterialId = 11;
  slots[0].polygons = {-1, 0, 2, 4, 7};
  slots[1].slotIndex = 12;
  slots[1].onMaterialId = 12;
  slots[1].polygons = {1, 3};
  // The lens-on material passed here takes the place of the slots' own catalogue materials 11 and
  // 12, so both zones must show it.
  AddMaterialZoneTags(mesh, doc_, slots, true, lensOn);
  std::vector<BaseTag*> tags;
  for (BaseTag* t = mesh->GetFirstTag(); t; t = t->GetNext()) tags.push_back(t);
  // One Phong tag, then a selection and a texture tag for each of the two slots. The order matters
  // to the index arithmetic in the loop below.
  ASSERT_EQ(tags.size(), 5u);
  EXPECT_EQ(tags[0]->GetType(), 5612);
  const char* zones[] = {"MaterialZone 3", "MaterialZone 12"};
  const std::vector<Int32> selected[] = {{0, 2}, {1, 3}};
  // A texture tag finds its polygons by the name of the selection, so the restriction has to equal
  // that name exactly. The name carries the slot's own index (3 and 12), not its position in the
  // vector.
  for (int i = 0; i < 2; ++i) {
    BaseTag* selection = tags[1 + 2 * i];
    BaseTag* texture = tags[2 + 2 * i];
    ASSERT_EQ(selection->GetType(), Tpolygonselection);
    EXPECT_EQ(selection->GetName().ToUtf8(), zones[i]);
    EXPECT_EQ(static_cast<SelectionTag*>(selection)->GetBaseSelect()->GetAll(), selected[i]);
    ASSERT_EQ(texture->GetType(), Ttexture);
    EXPECT_EQ(texture->GetMaterial(), lensOn);
    EXPECT_EQ(texture->GetDataInstance()->GetString(TEXTURETAG_RESTRICTION).ToUtf8(), zones[i]);
  }
  // The mesh was never inserted into a document or handed to the fixture, so the test frees it,
  // and its tags go with it.
  BaseObject* free = mesh;
  BaseObject::Free(free);
}

TEST_F(CatalogueBodyTest, LitSlotsUseTheLensOnCopyOnTheLensAndCatalogueMaterialsOnTheBody) {
  InstallCatalogue();
  BaseObject* op = UnresolvedProjector();
  BaseMaterial* lensOn = NewMaterial("LensOn_Test");
  // Links are needed in both directions, material to projector and projector to material. If
  // either is missing, GetLensOnMaterial returns null and the lit lens zone could not get this
  // copy.
  lensOn->GetDataInstance()->SetLink(kLensOnOwnerLinkId, op);
  op->GetDataInstance()->SetLink(kProjectorLensOnMaterial, lensOn);
  ModelRecord record;
  record.valid = true;
  record.projectorMaterialId = 4;
  record.hasBodyMesh = true;
  record.bodyMesh = QuadStrip(2);
  record.bodyParts.resize(2);
  // Slot 0 shows material 1 while dark and 5 while lit. Slot 1 has 0 as its lit material, so it
  // keeps 6 in both states.
  record.bodyParts[0] = MeshPart{0, 1, 5, {0}};  // lit
  record.bodyParts[1] = MeshPart{1, 6, 0, {1}};
  record.hasLensMesh = true;
  record.lensMesh = QuadStrip(2);
  // Body and lens get identical slots, so any difference between their zone materials comes from
  // the lens-on copy alone.
  record.lensParts = record.bodyParts;

  for (bool lit : {true, false}) {
    op->GetDataInstance()->SetBool(PROJECTOR_STATE_LAMP_ON, lit);
    BaseObject* root = Build(op, &record);
    BaseObject* body = FindNamed(root, "Body");
    BaseObject* lens = FindNamed(root, "Lens");
    ASSERT_TRUE(body && lens);
    // Body: its own catalogue material first, then the Phong tag and the zone pairs.
    BaseTag* bodyMaterial = body->GetFirstTag();
    ASSERT_EQ(bodyMaterial->GetType(), Ttexture);
    // Asking again with the same arguments returns the material that already exists, so comparing
    // pointers is enough to identify it here and below.
    EXPECT_EQ(bodyMaterial->GetMaterial(), GetOrCreateCatalogueMaterial(doc_, 4, true, record.colour));
    // The indices differ because the body's first texture tag is its own material, which puts its
    // first zone at 1. The lens has no such tag, so its first zone is at 0.
    BaseMaterial* bodyZone0 = body->GetTag(Ttexture, 1)->GetMaterial();
    BaseMaterial* lensZone0 = lens->GetTag(Ttexture, 0)->GetMaterial();
    BaseMaterial* catalogueLit = GetOrCreateCatalogueMaterial(doc_, 5, false, Vector(1, 1, 1));
    BaseMaterial* catalogueDark = GetOrCreateCatalogueMaterial(doc_, 1, false, Vector(1, 1, 1));
    ASSERT_NE(catalogueLit, nullptr);
    EXPECT_EQ(bodyZone0, lit ? catalogueLit : catalogueDark) << lit;
    EXPECT_EQ(lensZone0, lit ? lensOn : catalogueDark) << lit;
    EXPECT_EQ(lens->GetTag(Ttexture, 1)->GetMaterial(), GetOrCreateCatalogueMaterial(doc_, 6, false, Vector(1, 1, 1)));
  }
}

// A link from the projector is not enough: the material must also name that same projector as its
// owner. Otherwise two projectors linked to one material would both take it as their own.
TEST_F(CatalogueBodyTest, LensOnMaterialMustBelongToTheProjector) {
  BaseObject* op = UnresolvedProjector();
  BaseObject* other = UnresolvedProjector();
  BaseMaterial* own = NewMaterial("LensOn_A");
  EXPECT_EQ(GetLensOnMaterial(op, doc_), nullptr);
  op->GetDataInstance()->SetLink(kProjectorLensOnMaterial, own);
  EXPECT_EQ(GetLensOnMaterial(op, doc_), nullptr);  // no owner link yet
  own->GetDataInstance()->SetLink(kLensOnOwnerLinkId, op);
  EXPECT_EQ(GetLensOnMaterial(op, doc_), own);
  // The second projector points at a material owned by the first, so it gets none, while the
  // owner's own link stays valid.
  other->GetDataInstance()->SetLink(kProjectorLensOnMaterial, own);
  EXPECT_EQ(GetLensOnMaterial(other, doc_), nullptr);
  EXPECT_EQ(GetLensOnMaterial(op, nullptr), nullptr);
}

TEST_F(CatalogueBodyTest, SwitchedOffProjectorKeepsOnlyItsRoot) {
  BaseObject* op = UnresolvedProjector();
  op->GetDataInstance()->SetBool(PROJECTOR_STATE_ACTIVE, false);
  // Switching off still yields a root, just without children. Callers can tell this from a missing
  // projector, which yields null.
  EXPECT_EQ(Build(op, nullptr)->GetDown(), nullptr);
  EXPECT_EQ(BuildCatalogueBody(nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace scene_test
