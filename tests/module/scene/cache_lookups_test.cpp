// Look-ups in a projector's generated hierarchy and its protection tag: the tag made or relaxed,
// projection lights hidden, the projector and keyed cameras found, and map cameras following them.
#include <gtest/gtest.h>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector_fixture.h"
#include "objects/openbox.h"
#include "projector/projector_params.h"
#include "scene/cache_lookups.h"
#include "scene/slide_material.h"

using namespace cinema;

namespace {

// Builds small object trees by hand and checks what the look-ups find, hide or move in them.
// Objects are told apart by type, name and marker values, so the names given here are part of the
// test input. The order of insertion decides the order of the search: a parent comes before its
// children, and a child inserted later with InsertUnder comes first. A tree that stays outside a
// document is freed at its root, which takes its children along.
BaseObject* Named(Int32 type, const char* name) {
  BaseObject* op = BaseObject::Alloc(type);
  op->SetName(String(name));
  return op;
}

Int32 TagValue(BaseTag* tag, Int32 id) {
  GeData value;
  tag->GetParameter(DescID(id), value);
  return value.GetInt32();
}

class CacheLookupsTest : public projector_test::ProjectorTest {};

TEST_F(CacheLookupsTest, ProtectionTagIsMadeOnceAndOnlyItsRotationLockIsCleared) {
  BaseObject* op = NewProjector();
  EnsureProtectionTag(op);
  BaseTag* tag = op->GetTag(kProtectionTagId);
  ASSERT_NE(tag, nullptr);
  // A new tag starts with 1000 and 1002 off and 1001 on, and it is hidden in the object manager.
  EXPECT_EQ(TagValue(tag, 1000), 0);
  EXPECT_EQ(TagValue(tag, 1002), 0);
  EXPECT_EQ(TagValue(tag, 1001), 1);
  EXPECT_TRUE(tag->GetNBit(NBIT_OHIDE));

  // Both values are switched on to see which one a second call resets: 1002 goes back to 0, while
  // 1000 keeps the 1 it was given.
  tag->SetParameter(DescID(1000), GeData(Int32(1)));
  tag->SetParameter(DescID(1002), GeData(Int32(1)));
  EnsureProtectionTag(op);
  // Asking for a second tag of the same type shows that the call reused the existing one.
  EXPECT_EQ(op->GetTag(kProtectionTagId, 1), nullptr);
  EXPECT_EQ(TagValue(tag, 1002), 0);
  EXPECT_EQ(TagValue(tag, 1000), 1);
  // A null object must be accepted without a crash.
  EnsureProtectionTag(nullptr);
}

TEST_F(CacheLookupsTest, ProjectionLightsAreHiddenAtAnyDepth) {
  BaseObject* root = Named(5140, "BoxOrigin");
  BaseObject* unit = Named(5140, "Stack Unit");
  unit->InsertUnder(root);
  // The name goes on after ProjectionLight and the light sits two levels down, so the match must
  // accept a longer name and the search must go deeper than the root's children.
  BaseObject* inUnit = Named(5102, "ProjectionLight Redshift");
  inUnit->InsertUnder(unit);
  BaseObject* other = Named(5102, "Fill");
  other->InsertUnderLast(root);
  BaseObject* sibling = Named(5102, "ProjectionLight");
  // This light stands beside the root, not below it, so the search has to follow the root's
  // neighbours too.
  sibling->InsertAfter(root);
  HideProjectionLights(root);
  EXPECT_TRUE(inUnit->GetNBit(NBIT_EHIDE));
  EXPECT_TRUE(sibling->GetNBit(NBIT_EHIDE));
  EXPECT_FALSE(other->GetNBit(NBIT_EHIDE));
  // The sibling is not part of the root's tree, so it is unlinked and freed on its own.
  sibling->Remove();
  BaseObject::Free(sibling);
  BaseObject::Free(root);
}

TEST_F(CacheLookupsTest, CamerasAreFoundInPreOrder) {
  BaseObject* root = Named(5140, "BoxOrigin");
  BaseObject* unit = Named(5140, "Stack Unit");
  unit->InsertUnder(root);
  BaseObject* keyed = Named(5103, "StackMapCamera");
  keyed->GetDataInstance()->SetInt32(kCameraUnitKeyId, 34);
  // The keyed camera lies in the first branch and is reached before the projector's camera.
  // FindProjectorCamera must pass over it instead of returning the first camera it meets.
  keyed->InsertUnder(unit);
  BaseObject* main = Named(5103, "ProjectorCamera");
  main->InsertUnderLast(root);
  EXPECT_EQ(FindProjectorCamera(root), main);
  EXPECT_EQ(FindProjectorCamera(nullptr), nullptr);
  std::vector<std::pair<Int32, BaseObject*>> cameras;
  CollectKeyedCameras(root, cameras);
  // The projector's camera carries no unit key and is left out. The pair holds the key, 34, and
  // the camera it belongs to.
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0], std::make_pair(Int32(34), keyed));
  BaseObject::Free(root);
}

TEST_F(CacheLookupsTest, MapCamerasFollowOnlyBeyondTheirTolerances) {
  BaseObject* op = NewProjector();
  Matrix placed;
  placed.off = Vector(100, 0, 0);
  op->SetMl(placed);
  BaseObject* root = Named(5140, "BoxOrigin");
  root->SetRelPos(Vector(0, 10, 0));
  BaseObject* source = Named(5103, "ProjectorCamera");
  source->SetRelPos(Vector(0, 0, 5));
  source->SetParameter(DescID(500), GeData(57.6));
  source->InsertUnder(root);
  // The cameras to follow are looked up in the object's cache, so the hand-made tree takes the
  // place of a real build.
  cinema_test::Nodes::SetCache(op, root);
  BaseObject* map = Named(5103, "Map");
  // The marker makes this a camera that follows. The second camera below has none and must stay
  // where it is.
  map->GetDataInstance()->SetInt32(kMapCameraMarkerId, 1);
  map->InsertUnder(op);
  BaseObject* unmarked = Named(5103, "Other");
  unmarked->InsertUnderLast(op);

  struct Case { Vector start; Vector expected; };
  // The position adds up along the chain: 100 from the projector, 10 from the cache root and 5
  // from the camera itself.
  const Vector wanted(100, 10, 5);
  // An error of 5e-5 is within the tolerance and stays as it is, while 2e-4 is beyond it and is
  // corrected to the wanted position.
  const Case cases[] = {{wanted + Vector(5e-5, 0, 0), wanted + Vector(5e-5, 0, 0)}, {wanted + Vector(2e-4, 0, 0), wanted}};
  for (const Case& c : cases) {
    Matrix m;
    m.off = c.start;
    map->SetMg(m);
    FollowCacheCameras(op);
    EXPECT_NEAR((map->GetMg().off - c.expected).GetLength(), 0, 1e-9);
  }
  GeData focal;
  map->GetParameter(DescID(500), focal);
  // The focal length was set on the source camera alone, so finding 57.6 here shows that it was
  // copied along with the position.
  EXPECT_DOUBLE_EQ(focal.GetFloat(), 57.6);
  EXPECT_EQ(unmarked->GetMg().off, Vector(100, 0, 0));
}

}  // namespace

namespace {

class SlideReadTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    projector_test::ProjectorTest::SetUp();
    // The open box type must be registered first, otherwise no object of that type could be
    // allocated below.
    ASSERT_TRUE(RegisterOpenBox());
  }
};

TEST_F(SlideReadTest, OpenBoxUnderTheRootIsFoundBeforeOneInALaterUnit) {
  BaseObject* root = Named(5140, "BoxOrigin");
  BaseObject* unit = Named(5140, "Stack Unit");
  unit->InsertUnder(root);
  BaseObject* unitBox = Named(kOpenBoxObjectId, "Unit Box");
  ASSERT_NE(unitBox, nullptr);
  unitBox->InsertUnder(unit);
  // With no box directly under the root, the search goes down into the unit.
  EXPECT_EQ(FindOpenBox(root), unitBox);
  BaseObject* rootBox = Named(kOpenBoxObjectId, "Root Box");
  // InsertUnder puts the box in front of the unit as the first child, so it is met first.
  rootBox->InsertUnder(root);
  EXPECT_EQ(FindOpenBox(root), rootBox);
  EXPECT_EQ(FindOpenBox(nullptr), nullptr);
  // The unit is now the last child, so GetNext returns null and this is a second check of the null
  // case.
  EXPECT_EQ(FindOpenBox(unit->GetNext()), nullptr);
  BaseObject::Free(root);
}

TEST_F(SlideReadTest, ColourAndSlideFileFallBackWithoutAnObject) {
  BaseObject* op = NewProjector();
  op->SetParameter(DescID(PROJECTOR_COLOUR), GeData(Vector(0.2, 0.4, 0.6)));
  op->SetParameter(DescID(PROJECTOR_SLIDE_FILE), GeData(Filename(String("slides/a.png"))));
  EXPECT_EQ(GetProjectorColour(op), Vector(0.2, 0.4, 0.6));
  EXPECT_EQ(GetSlideImagePath(op).GetString().ToUtf8(), "slides/a.png");
  // Without an object the colour falls back to white and the slide path to an empty one.
  EXPECT_EQ(GetProjectorColour(nullptr), Vector(1, 1, 1));
  EXPECT_TRUE(GetSlideImagePath(nullptr).GetString().ToUtf8().empty());
}

}  // namespace
