// Projection parts: the OpenBox sizes and slide, the standard light and its exclusion list, and
// which parts a root gets for the camera-mapping, light-budget and lamp states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "objects/openbox.h"
#include "projector/projector_params.h"
#include "scene/projection_parts.h"
#include "scene/slide_material.h"
#include "scene_fixture.h"

namespace scene_test {
namespace {

using namespace cinema;

// Checks the parts that make up a projection, first one by one and then as whole sets under a
// root. The single tests size a box, attach its slide, create the light and fill its exclusion
// list. The later ones pass a context to the catalogue or custom function and compare the children
// by name and order. Objects made by the helpers are owned by the fixture until they are inserted
// under a parent, which then owns them.
constexpr Int32 kLight = 5102;
constexpr Int32 kNull = 5140;
constexpr Int32 kDisplayTag = 5613;

class ProjectionPartsTest : public SceneTest {
 protected:
  BaseObject* NewBox() {
    BaseObject* box = BaseObject::Alloc(kOpenBoxObjectId);
    // An expectation and not an assertion, because the fatal form cannot be used in a function
    // that returns a value.
    EXPECT_NE(box, nullptr);
    owned_.push_back(box);
    return box;
  }
  BaseObject* NewNull() {
    BaseObject* op = BaseObject::Alloc(kNull);
    owned_.push_back(op);
    return op;
  }
  // A slide material in the document, linked in the projector's 9010 and owned by `owner`.
  BaseMaterial* LinkSlideMaterial(BaseObject* projector, BaseObject* owner) {
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    material->SetName(String("Diapositive_Test"));
    doc_->InsertMaterial(material);
    // Two links are set: the material names its owner, and the projector names the material.
    // Passing an owner other than the projector makes a foreign material.
    material->GetDataInstance()->SetLink(1067157, owner);
    projector->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, material);
    return material;
  }
  void TearDown() override {
    // Freeing a root frees its children too, so an object inserted under one must have left this
    // list.
    for (BaseObject*& op : owned_) BaseObject::Free(op);
    SceneTest::TearDown();
  }
  std::vector<BaseObject*> owned_;
};

std::vector<BaseTag*> Tags(const BaseObject* op) {
  std::vector<BaseTag*> tags;
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) tags.push_back(t);
  return tags;
}

TEST_F(ProjectionPartsTest, OpenBoxIsSizedFromTheThrowRatio) {
  struct Case { Float throwRatio, width, depth; };
  // The width is 10, or 5 / throw ratio if that is larger, and the depth is width x throw ratio.
  // So 0.8 gives 10 and 8, 0.25 gives 20 and 5, and 3 gives 10 and 30. Height and offsets scale
  // with the width: at 0.25 the horizontal offset is 20 x 0.2 = 4.
  for (const Case& c : {Case{0.8, 10, 8}, Case{0.25, 20, 5}, Case{3, 10, 30}}) {
    BaseObject* box = NewBox();
    SetupOpenBox(box, nullptr, nullptr, c.throwRatio, 0.5625, 0.2, -0.1, true);
    const BaseContainer* data = box->GetDataInstance();
    EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxWidth), c.width) << c.throwRatio;
    EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxHeight), c.width * 0.5625);
    EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxDistance), c.depth);
    EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxOffsetH), c.width * 0.2);
    EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxOffsetV), c.width * -0.1);
    EXPECT_TRUE(data->GetBool(kOpenBoxSlide));
  }
}

TEST_F(ProjectionPartsTest, ValuesThatAreNotNumbersTakeTheirDefaults) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  const Float inf = std::numeric_limits<Float>::infinity();
  BaseObject* box = NewBox();
  // Throw ratio and aspect fall back to 1 and both shifts to 0, so width, height and depth all
  // become 10. Infinity is treated like not a number.
  SetupOpenBox(box, nullptr, nullptr, nan, inf, nan, -inf, true);
  const BaseContainer* data = box->GetDataInstance();
  EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxWidth), 10);
  EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxHeight), 10);
  EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxDistance), 10);
  EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxOffsetH), 0);
  EXPECT_DOUBLE_EQ(data->GetFloat(kOpenBoxOffsetV), 0);
}

TEST_F(ProjectionPartsTest, SlideFaceCarriesTheProjectorsOwnSlideMaterial) {
  BaseObject* projector = AddCustomProjector();
  projector->GetDataInstance()->SetBool(PROJECTOR_CAMERA_INSIDE, true);
  BaseMaterial* slide = LinkSlideMaterial(projector, projector);

  BaseObject* box = NewBox();
  SetupOpenBox(box, projector, doc_, 1, 0.5625, 0, 0, true);
  EXPECT_TRUE(box->GetDataInstance()->GetBool(kOpenBoxCameraInside));
  std::vector<BaseTag*> tags = Tags(box);
  // Must stop the test on failure, as the lines below index both tags. The order counts too:
  // display tag first, texture tag second.
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0]->GetType(), kDisplayTag);
  EXPECT_EQ(tags[0]->GetDataInstance()->GetInt32(1008), 1);
  EXPECT_EQ(tags[0]->GetDataInstance()->GetInt32(1001), 1);
  EXPECT_EQ(tags[1]->GetType(), Ttexture);
  EXPECT_EQ(tags[1]->GetMaterial(), slide);
  // The restriction ties the texture to the selection of that name, so the slide does not cover
  // the whole box.
  EXPECT_EQ(tags[1]->GetDataInstance()->GetString(TEXTURETAG_RESTRICTION).ToUtf8(), "diapo");
  EXPECT_EQ(tags[1]->GetDataInstance()->GetInt32(TEXTURETAG_PROJECTION), TEXTURETAG_PROJECTION_UVW);

  // A second set-up reuses the "diapo" tag instead of adding one.
  SetupOpenBox(box, projector, doc_, 1, 0.5625, 0, 0, true);
  Int32 textureTags = 0;
  // The comparison adds 1 for a texture tag and 0 for another one. The tags are read afresh, since
  // the second set-up may have changed them.
  for (BaseTag* t : Tags(box)) textureTags += t->GetType() == Ttexture;
  EXPECT_EQ(textureTags, 1);
}

TEST_F(ProjectionPartsTest, NoSlideTagWithoutSlideOrWithAnotherProjectorsMaterial) {
  BaseObject* projector = AddCustomProjector();
  BaseObject* other = AddCustomProjector();
  LinkSlideMaterial(projector, projector);

  BaseObject* slideOff = NewBox();
  SetupOpenBox(slideOff, projector, doc_, 1, 1, 0, 0, false);
  // The default of true makes the check fail if the value was never written, so false must really
  // be stored.
  EXPECT_FALSE(slideOff->GetDataInstance()->GetBool(kOpenBoxSlide, true));
  ASSERT_EQ(Tags(slideOff).size(), 1u);
  EXPECT_EQ(Tags(slideOff)[0]->GetType(), kDisplayTag);

  // Off the main thread another projector's material is neither used nor cloned.
  LinkSlideMaterial(other, projector);
  cinema_test::Host::SetMainThreadAnswer(false);
  EXPECT_EQ(GetOrCreateSlideMaterial(other, doc_), nullptr);
  BaseObject* foreign = NewBox();
  SetupOpenBox(foreign, other, doc_, 1, 1, 0, 0, true);
  // Set back before the expectation, so that the changed answer cannot reach later code.
  cinema_test::Host::SetMainThreadAnswer(std::nullopt);
  EXPECT_EQ(Tags(foreign).size(), 1u);
}

TEST_F(ProjectionPartsTest, ProjectionLightIsAVisibleHardShadowedRectangularSpot) {
  BaseObject* light = CreateProjectionLight();
  ASSERT_NE(light, nullptr);
  // The light has no parent, so the fixture has to free it.
  owned_.push_back(light);
  EXPECT_EQ(light->GetType(), kLight);
  EXPECT_EQ(light->GetName().ToUtf8(), "ProjectionLight");
  EXPECT_EQ(light->GetDataInstance()->GetInt32(90002), 2);
  EXPECT_EQ(light->GetDataInstance()->GetInt32(90003), 2);
  EXPECT_EQ(light->GetEditorMode(), MODE_ON);
  EXPECT_EQ(light->GetRenderMode(), MODE_ON);
  EXPECT_EQ(light->GetRelPos(), Vector(0, 0, -0.00001));

  // A failed allocation has to come back as null, which callers must check before they use the
  // light.
  cinema_test::Faults::Arm("BaseObject.Alloc:5102");
  EXPECT_EQ(CreateProjectionLight(), nullptr);
  cinema_test::Faults::Clear();
}

TEST_F(ProjectionPartsTest, ExclusionListLeavesTheGivenObjectsOutOfTheLight) {
  BaseObject* light = CreateProjectionLight();
  owned_.push_back(light);
  BaseObject* body = NewNull();
  BaseObject* copyA = NewNull();
  BaseObject* copyB = NewNull();
  // Null entries are skipped and the rest keep their order: five inputs give the three entries
  // body, copyA, copyB.
  SetLightExclusionList(light, LightExclusionList(body, nullptr, {copyA, nullptr, copyB}));
  const BaseContainer* data = light->GetDataInstance();
  EXPECT_EQ(data->GetInt32(100001), 1);
  auto* list = static_cast<InExcludeData*>(data->GetCustomDataType(100000, CUSTOMDATATYPE_INEXCLUDE_LIST));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetObjectCount(), 3);
  const BaseObject* expected[] = {body, copyA, copyB};
  for (Int32 i = 0; i < 3; ++i) {
    EXPECT_EQ(list->ObjectFromIndex(nullptr, i), expected[i]);
    // 15 sets the four lowest flag bits, and every entry gets the same value.
    EXPECT_EQ(list->GetFlags(i), 15);
  }

  BaseObject* untouched = CreateProjectionLight();
  owned_.push_back(untouched);
  // With nothing to exclude the result is an empty value and not an empty list, and setting it
  // leaves the light without list data.
  EXPECT_EQ(LightExclusionList(nullptr, nullptr, {}).GetType(), DA_NIL);
  SetLightExclusionList(untouched, LightExclusionList(nullptr, nullptr, {}));
  // The target here is a Null and not a light, so even a filled list must not be written to it.
  SetLightExclusionList(body, LightExclusionList(body, nullptr, {}));
  EXPECT_EQ(untouched->GetDataInstance()->GetData(100000), nullptr);
  EXPECT_EQ(body->GetDataInstance()->GetData(100000), nullptr);
}

TEST_F(ProjectionPartsTest, PartsFollowCameraMappingLightBudgetLampAndLens) {
  struct Case {
    bool mapping, keepsLight, projecting, activeLens;
    std::vector<std::string> children;
  };
  // New parts go in front of the existing body, the volume before the light.
  const std::vector<std::string> both{"Projection", "ProjectionLight", "Body"};
  const std::vector<std::string> none{"Body"};
  // Camera mapping removes both parts unless the projector keeps its real light. Otherwise the two
  // are independent: the volume needs an active lens, and the light needs a projecting lamp.
  const Case cases[] = {
      {false, false, true, true, both},
      {true, false, true, true, none},
      {true, true, true, true, both},
      {false, false, false, true, {"Projection", "Body"}},  // lamp off: volume without light
      {false, false, true, false, {"ProjectionLight", "Body"}},
      {false, false, false, false, none},
  };
  BaseObject* projector = AddCustomProjector();
  for (const Case& c : cases) {
    SetCameraMapping(c.mapping);
    projector->GetDataInstance()->SetBool(PROJECTOR_KEEP_REAL_LIGHT, c.keepsLight);
    BaseObject* root = NewNull();
    BaseObject* body = NewNull();
    body->SetName(String("Body"));
    body->InsertUnder(root);
    // The root now owns the body, which would be freed twice if it stayed listed. pop_back removes
    // the right entry only because the body was the last object made.
    owned_.pop_back();
    ProjectionPartsContext context;
    context.projecting = c.projecting;
    context.activeLens = c.activeLens;
    context.generator = projector;
    // The context holds only a pointer to this value, so it has to live until the parts have been
    // added.
    const GeData exclusions = LightExclusionList(body, nullptr, {});
    context.exclusionList = &exclusions;
    AddCatalogueProjectionParts(context, root, 0, 0);
    EXPECT_EQ(ChildNames(root), c.children) << c.mapping << c.keepsLight << c.projecting << c.activeLens;
    if (BaseObject* light = FindNamed(root, "ProjectionLight")) {
      auto* list = static_cast<InExcludeData*>(
          light->GetDataInstance()->GetCustomDataType(100000, CUSTOMDATATYPE_INEXCLUDE_LIST));
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->ObjectFromIndex(nullptr, 0), body);
    }
  }
}

TEST_F(ProjectionPartsTest, CatalogueVolumeAddsTheLensCentreAndCustomVolumeDoesNot) {
  SetCameraMapping(false);
  BaseObject* projector = AddCustomProjector();
  ProjectionPartsContext context;
  // With the lamp off only the volume is made, and this test looks at nothing else.
  context.projecting = false;
  context.activeLens = true;
  context.generator = projector;
  context.throwRatio = 0.8;  // w = 10
  context.lensCentreX = 0.05;
  context.lensCentreY = -0.5;
  BaseObject* catalogueRoot = NewNull();
  BaseObject* customRoot = NewNull();
  AddCatalogueProjectionParts(context, catalogueRoot, 0.1, 0.2);
  AddCustomProjectionParts(context, customRoot, 0.1, 0.2);
  BaseObject* catalogueBox = FindNamed(catalogueRoot, "Projection");
  BaseObject* customBox = FindNamed(customRoot, "Custom_OpenBox");
  ASSERT_NE(catalogueBox, nullptr);
  ASSERT_NE(customBox, nullptr);
  // The catalogue volume adds the lens centre to the shift before scaling: 10 x (0.1 + 0.05) = 1.5
  // and 10 x (0.2 - 0.5) = -3. The custom volume scales the shift alone, 10 x 0.1 = 1 and 10 x 0.2
  // = 2.
  EXPECT_NEAR(catalogueBox->GetDataInstance()->GetFloat(kOpenBoxOffsetH), 1.5, 1e-12);
  EXPECT_NEAR(catalogueBox->GetDataInstance()->GetFloat(kOpenBoxOffsetV), -3, 1e-12);
  EXPECT_NEAR(customBox->GetDataInstance()->GetFloat(kOpenBoxOffsetH), 1, 1e-12);
  EXPECT_NEAR(customBox->GetDataInstance()->GetFloat(kOpenBoxOffsetV), 2, 1e-12);
}

TEST_F(ProjectionPartsTest, PartThatCannotBeAllocatedIsLeftOutWhole) {
  SetCameraMapping(false);
  BaseObject* projector = AddCustomProjector();
  // No exclusion list is set, so the parts must also be made without one.
  ProjectionPartsContext context;
  context.projecting = true;
  context.activeLens = true;
  context.generator = projector;
  BaseObject* noLight = NewNull();
  cinema_test::Faults::Arm("BaseObject.Alloc:5102");
  AddCustomProjectionParts(context, noLight, 0, 0);
  cinema_test::Faults::Clear();
  // The failed light leaves no trace among the children and does not stop the volume; the second
  // half shows the reverse.
  EXPECT_EQ(ChildNames(noLight), (std::vector<std::string>{"Custom_OpenBox"}));

  BaseObject* noBox = NewNull();
  cinema_test::Faults::Arm("BaseObject.Alloc:" + std::to_string(kOpenBoxObjectId));
  AddCustomProjectionParts(context, noBox, 0, 0);
  cinema_test::Faults::Clear();
  EXPECT_EQ(ChildNames(noBox), (std::vector<std::string>{"ProjectionLight"}));
}

}  // namespace
}  // namespace scene_test
