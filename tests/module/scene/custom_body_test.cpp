// Custom casing: where the lens exit puts the casing for each lens type, the clamped rotation and
// mount, the order of the built parts, the defaults for unusable sizes, the casing's look while
// the casing has or has not settled, and the lens's catalogue and glass materials.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "cinema/materials.h"
#include "cinema/tags.h"
#include "objects/frame.h"
#include "objects/plugin_materials.h"
#include "projector/projector_params.h"
#include "scene/catalogue_body.h"
#include "scene/custom_body.h"
#include "scene_fixture.h"

namespace scene_test {
namespace {

using namespace cinema;

constexpr double kPi = std::numbers::pi;

class CustomBodyTest : public SceneTest {
 protected:
  // Expects a root and registers it with the fixture; the cases that must give null call
  // BuildCustomBody themselves.
  BaseObject* Build(BaseObject* op, Vector* direction = nullptr) {
    BaseObject* root = BuildCustomBody(op, direction);
    EXPECT_NE(root, nullptr);
    KeepRoot(root);
    return root;
  }
};

TEST_F(CustomBodyTest, LensTypeTurnsTheExitAndPlacesTheCasingBehindIt) {
  struct Case { Int32 type; Vector direction; };
  // The exit direction is -Z for the straight lens, +Y for the bent one and +Z for the one that
  // folds back, so the casing has to move a different way for each type.
  for (const Case& c : {Case{0, Vector(0, 0, -1)}, Case{1, Vector(0, 1, 0)}, Case{2, Vector(0, 0, 1)}}) {
    BaseObject* op = AddCustomProjector();
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_LENS_TYPE, c.type);
    Vector direction;
    BaseObject* root = Build(op, &direction);
    ExpectVector(direction, c.direction);
    // The casing is read from the same container the build used, so its origin offset is the
    // position the body must have.
    const CustomCasing casing = ReadCustomCasing(*op->GetDataInstance());
    BaseObject* body = FindNamed(root, "Body (Custom)");
    ASSERT_NE(body, nullptr);
    ExpectVector(body->GetRelPos(), casing.originOffset);
    if (c.type == 1) {
      // Rotation 0 bends the lens upwards: the exit lies d + L2 above the mount, the body below.
      ExpectVector(casing.originOffset, Vector(0, -(10 + 20), 5 + 5));
      EXPECT_LT(body->GetRelPos().y, 0);
    }
    // The folded lens goes out by L1 and comes back by L3, so its exit lies 15 - 5 = 10 behind the
    // mount face and the body moves 10 along -Z.
    if (c.type == 2) {
      EXPECT_NEAR(casing.originOffset.z, -(15 - 5), 1e-12);
    }
  }
}

TEST_F(CustomBodyTest, RotationAndMountAreClampedOnlyInThePlacement) {
  struct Case { Float rotation, angle; };
  // The angle is the negated rotation less a quarter turn, after limiting the rotation to 0 to 360
  // degrees. So 400 counts as 360 and gives -2.5 pi, -20 counts as 0 and gives -pi / 2, and 90
  // passes unchanged to give -pi.
  for (const Case& c : {Case{400, -2 * kPi - kPi / 2}, Case{-20, -kPi / 2}, Case{90, -kPi}}) {
    BaseContainer data;
    data.SetInt32(PROJECTOR_CUSTOM_LENS_TYPE, 1);
    data.SetFloat(PROJECTOR_CUSTOM_LENS_ROTATION, c.rotation);
    const CustomCasing casing = ReadCustomCasing(data);
    EXPECT_NEAR(casing.placement.angle, c.angle, 1e-12) << c.rotation;
    // The model keeps the entered value; the limit applies to the placement alone.
    EXPECT_DOUBLE_EQ(casing.model.rotationDeg, c.rotation);
  }
  BaseContainer data;
  data.SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 80);
  data.SetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER, 10);
  // The mount may go only as far as keeps the lens within the front face: half the width less half
  // the diameter, 40 - 5 = 35. The origin offset follows the limited 35, not the entered 100.
  data.SetFloat(PROJECTOR_CUSTOM_MOUNT_X, 100);
  const CustomCasing casing = ReadCustomCasing(data);
  EXPECT_DOUBLE_EQ(casing.placement.mountX, 35);
  EXPECT_DOUBLE_EQ(casing.model.mountX, 100);
  EXPECT_NEAR(casing.originOffset.x, -35, 1e-12);
}

TEST_F(CustomBodyTest, SizesAtOrBelowZeroOrNotNumbersTakeTheDefaults) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  BaseContainer data;
  // NaN fails every comparison and infinity passes a plain "greater than zero" test, so both are
  // tried along with a negative and a zero size. The three lens lengths are left unset and must
  // take their defaults too.
  data.SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, nan);
  data.SetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT, -4);
  data.SetFloat(PROJECTOR_CUSTOM_BODY_DEPTH, std::numeric_limits<Float>::infinity());
  data.SetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER, 0);
  data.SetFloat(PROJECTOR_CUSTOM_MOUNT_Y, nan);
  data.SetFloat(PROJECTOR_CUSTOM_LENS_ROTATION, nan);
  const CustomCasing casing = ReadCustomCasing(data);
  EXPECT_EQ(casing.model.width, 80);
  EXPECT_EQ(casing.model.height, 40);
  EXPECT_EQ(casing.model.depth, 110);
  EXPECT_EQ(casing.model.diameter, 10);
  EXPECT_EQ(casing.model.l1, 5);
  EXPECT_EQ(casing.model.l2, 20);
  EXPECT_EQ(casing.model.l3, 15);
  // Mount and rotation may legitimately be zero or, for the mount, negative, so only a value that
  // is not a number is replaced, and by 0.
  EXPECT_EQ(casing.model.mountY, 0);
  EXPECT_EQ(casing.model.rotationDeg, 0);
  // An unset lens type counts as the straight lens, so the body moves back by the default L1 of 5.
  ExpectVector(casing.originOffset, Vector(0, 0, 5));
}

TEST_F(CustomBodyTest, RootHoldsVolumeLightChassisLensAndBody) {
  SetCameraMapping(false);
  BaseObject* op = AddCustomProjector();
  op->GetDataInstance()->SetBool(PROJECTOR_STATE_LAMP_ON, true);
  op->GetDataInstance()->SetBool(PROJECTOR_CUSTOM_FRAME_ON, true);
  BaseObject* root = Build(op);
  EXPECT_EQ(root->GetName().ToUtf8(), "BoxOrigin");
  EXPECT_EQ(root->GetDataInstance()->GetInt32(1000), 14);
  EXPECT_EQ(root->GetDataInstance()->GetFloat(1001), 10.0);
  // Unlike the root of a catalogue body, which holds 1 under this id, the custom root has no entry
  // at all.
  EXPECT_EQ(root->GetDataInstance()->GetData(1003), nullptr);
  // The order is checked as well as the names. The chassis is present because the custom frame is
  // switched on above.
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Custom_OpenBox", "ProjectionLight", "Chassis (Custom)",
                                                        "Lens", "Body (Custom)"}));
  BaseObject* chassis = FindNamed(root, "Chassis (Custom)");
  // With no frame size entered, the width is 1.2 times the default body width: 1.2 x 80 = 96.
  EXPECT_DOUBLE_EQ(chassis->GetDataInstance()->GetFloat(kFrameWidth), 96);
  EXPECT_DOUBLE_EQ(chassis->GetDataInstance()->GetFloat(kFrameThickness), 3);
  // The chassis is centred on the body: half the depth of 110, plus the origin offset of 5.
  ExpectVector(chassis->GetRelPos(), Vector(0, 0, 55 + 5));
}

TEST_F(CustomBodyTest, CasingShowsItsColourUntilTheCasingHasSettled) {
  BaseObject* op = AddCustomProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetVector(PROJECTOR_COLOUR, Vector(1, 0, 0));
  // The width of 90 differs from the stored casing's 80, so the casing counts as not settled and
  // shows the plain colour without a texture tag.
  data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 90);
  // A settled casing of another width is stored.
  data->SetBool(PROJECTOR_CASING_ASSIGNED, true);
  data->SetVector(PROJECTOR_CASING_BODY, Vector(80, 40, 110));
  BaseObject* body = FindNamed(Build(op), "Body (Custom)");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetDataInstance()->GetInt32(907), 2);
  EXPECT_EQ(body->GetDataInstance()->GetVector(908), Vector(1, 0, 0));
  EXPECT_EQ(body->GetTag(Ttexture), nullptr);

  // Settled at the current size: the casing material (made here on the main thread) instead.
  data->SetBool(PROJECTOR_CASING_ASSIGNED, false);
  // Only the flag has changed; the stored box still says 80. With the flag cleared that difference
  // no longer holds the casing material back.
  BaseObject* settled = FindNamed(Build(op), "Body (Custom)");
  ASSERT_NE(settled, nullptr);
  BaseTag* texture = settled->GetTag(Ttexture);
  ASSERT_NE(texture, nullptr);
  EXPECT_NE(texture->GetMaterial(), nullptr);
}

// With the catalogue loaded the lens gets the catalogue's "LensBody" material first and, after its
// last tag, a glass tag restricted to "Glass": the dark glass while the lamp is off, else the
// projector's own lens-on copy, else the catalogue's lens-on material.
TEST_F(CustomBodyTest, TheLensGetsItsCatalogueMaterialAndAGlassTagOnItsGlass) {
  InstallCatalogue();
  BaseObject* op = AddCustomProjector();
  Material* copy = Material::Alloc();
  ASSERT_NE(copy, nullptr);
  copy->SetName(String("LensOn copy"));
  // The owner link stays set for all rows. Only the projector's link to the copy changes from row
  // to row, and that alone decides whether the copy is found.
  copy->GetDataInstance()->SetLink(kLensOnOwnerLinkId, op);
  doc_->InsertMaterial(copy);
  const Vector white(1, 1, 1);
  struct Case {
    const char* what;
    bool lampOn, ownCopy;
    Int32 glassId;  // catalogue material of the glass; 0: the projector's own copy
  };
  // The first row has a copy as well, which shows that the lamp state is decided first: a dark
  // lamp gives the dark glass whether or not a copy exists.
  const Case cases[] = {{"lamp off: the dark glass", false, true, 2},
                        {"lamp on: the projector's lens-on copy", true, true, 0},
                        {"lamp on without a copy: the catalogue's lens-on", true, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseContainer* data = op->GetDataInstance();
    data->SetBool(PROJECTOR_STATE_LAMP_ON, c.lampOn);
    if (c.ownCopy) data->SetLink(kProjectorLensOnMaterial, copy);
    else data->RemoveData(kProjectorLensOnMaterial);
    BaseObject* lens = FindNamed(Build(op), "Lens");
    ASSERT_NE(lens, nullptr);
    std::vector<BaseTag*> textures;
    for (BaseTag* tag = lens->GetFirstTag(); tag; tag = tag->GetNext())
      if (tag->GetType() == Ttexture) textures.push_back(tag);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(lens->GetFirstTag(), textures[0]);
    EXPECT_EQ(textures[0]->GetMaterial(), GetOrCreateCatalogueMaterial(doc_, 1, false, white));
    // Without a restriction the first tag covers the whole lens. The glass tag must come later,
    // because a later texture tag lies over an earlier one within its selection.
    EXPECT_EQ(textures[0]->GetDataInstance()->GetData(TEXTURETAG_RESTRICTION), nullptr);
    BaseTag* glass = textures[1];
    EXPECT_EQ(glass->GetNext(), nullptr);  // after the lens's last tag
    BaseMaterial* wanted = c.glassId ? GetOrCreateCatalogueMaterial(doc_, c.glassId, false, white) : copy;
    ASSERT_NE(wanted, nullptr);
    EXPECT_EQ(glass->GetMaterial(), wanted);
    EXPECT_EQ(glass->GetDataInstance()->GetString(TEXTURETAG_RESTRICTION).ToUtf8(), "Glass");
  }
}

TEST_F(CustomBodyTest, NoDataContainerBuildsNothing) {
  EXPECT_EQ(BuildCustomBody(nullptr, nullptr), nullptr);
  BaseObject* op = AddCustomProjector();
  // The projector is created before the fault is armed, so the failure hits the build alone. A
  // failed allocation must return null, not a partly built tree.
  cinema_test::Faults::Arm("BaseObject.Alloc:5140");
  EXPECT_EQ(BuildCustomBody(op, nullptr), nullptr);
  // An armed fault left in place could reach later allocations, so it is cleared within the test.
  cinema_test::Faults::Clear();
}

}  // namespace
}  // namespace scene_test
