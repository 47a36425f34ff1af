// Map cameras: adoption of a named camera, duplicates and dropped units removed with their children
// handed up, identity kept when a stack shrinks, the matrix tolerances, the lens copy, and user
// cameras never touched.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "host_control.h"
#include "scenehook/map_cameras.h"
#include "projector_fixture.h"
#include "scene/cache_lookups.h"

namespace projector_test {
namespace {

using namespace cinema;
using cinema_test::Host;

using UnitList = std::vector<std::pair<Int32, BaseObject*>>;
using PairList = std::vector<std::pair<BaseObject*, BaseObject*>>;

// Sets up an active document with one projector that has a generated cache root. Unit cameras go
// under that cache root and into units_, while map cameras are direct children of the projector. A
// test fills units_, runs Sync, and checks the returned pairs (map camera first, unit camera
// second) against the projector's child list.
class MapCamerasTest : public ProjectorTest {
 public:
  void SetUp() override {
    ProjectorTest::SetUp();
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    projector_ = NewProjector();
    // The document owns the projector once it is inserted, so it leaves the fixture's own list
    // first and has a single owner.
    std::erase(objects_, projector_);
    doc_->InsertObject(projector_);
    // The projector sits away from the origin so that local and global matrices of its children
    // differ. A global matrix written as a local one would then fail the matrix checks.
    Matrix m;
    m.off = Vector(100, 50, -300);
    projector_->SetMg(m);
    cacheRoot_ = BaseObject::Alloc(Onull);
    cinema_test::Nodes::SetCache(projector_, cacheRoot_);
  }
  void TearDown() override {
    Host::Reset();
    ProjectorTest::TearDown();
  }

  // A camera of the projector's generated cache with unit key `key` (written when above 0).
  BaseObject* AddUnitCamera(Int32 key, Float focal = 50) {
    BaseObject* cam = BaseObject::Alloc(Ocamera);
    if (key > 0) cam->GetDataInstance()->SetInt32(kCameraUnitKeyId, key);
    cam->SetName(key > 0 ? "StackCamera" : "ProjectorCamera");
    cam->SetParameter(DescID(CAMERA_FOCUS), GeData(focal));
    cam->SetParameter(DescID(CAMERAOBJECT_APERTURE), GeData(Float(36)));
    // Film offset and position both grow with the key, so units can be told apart: key 2 gets
    // offset 0.2 and x = 20, key 0 gets 0 and x = 0.
    cam->SetParameter(DescID(CAMERAOBJECT_FILM_OFFSET_X), GeData(Float(0.1 * key)));
    cam->SetParameter(DescID(CAMERAOBJECT_FILM_OFFSET_Y), GeData(Float(-0.2)));
    cam->SetRelPos(Vector(10.0 * key, 0, 5));
    cam->InsertUnderLast(cacheRoot_);
    // Keeps the order of insertion, which the tests rely on when they read pairs[0] and pairs[1]
    // as the first and second unit.
    units_.emplace_back(key, cam);
    return cam;
  }

  // A camera child of the projector (inserted last), marked or not, with a key when marked.
  BaseObject* AddChildCamera(const char* name, bool marked, Int32 key = 0) {
    BaseObject* cam = BaseObject::Alloc(Ocamera);
    cam->SetName(name);
    if (marked) cam->GetDataInstance()->SetInt32(kMapCameraMarkerId, 1);
    // Depends on the key alone and not on the marker, so an unmarked camera can carry a key too.
    // The adoption test uses this.
    if (key) cam->GetDataInstance()->SetInt32(kMapCameraKeyId, key);
    cam->InsertUnderLast(projector_);
    return cam;
  }

  // Runs one sync over the current units_. The flag starts at false here, so the returned value
  // tells about this run alone and not about earlier ones.
  Bool Sync(PairList& pairs) {
    Bool changed = false;
    SyncMapCameras(projector_, units_, pairs, changed);
    return changed;
  }

  // Takes a snapshot of the direct children in tree order, so a caller can remove and free objects
  // while looping over the result.
  std::vector<BaseObject*> Children() const {
    std::vector<BaseObject*> out;
    for (BaseObject* op = projector_->GetDown(); op; op = op->GetNext()) out.push_back(op);
    return out;
  }

  // Needs the marker value and both hide bits together. A false result therefore means that at
  // least one of the three is missing, not that the marker itself is absent.
  static bool IsMarked(BaseObject* cam) {
    return cam->GetDataInstance()->GetInt32(kMapCameraMarkerId) == 1 && cam->GetNBit(NBIT_EHIDE) &&
           cam->GetNBit(NBIT_OHIDE);
  }

  static Float ReadFloat(BaseObject* op, Int32 id) {
    GeData v;
    op->GetParameter(DescID(id), v);
    return v.GetFloat();
  }

  BaseDocument* doc_ = nullptr;
  BaseObject* projector_ = nullptr;
  BaseObject* cacheRoot_ = nullptr;
  // Key and unit camera, in stack order. Tests edit this list directly to model a changed stack; a
  // camera taken off it still stays under the cache root.
  UnitList units_;
};

TEST_F(MapCamerasTest, NewMapCamerasCopyTheirUnitCameras) {
  BaseObject* unit = AddUnitCamera(0, 35);
  PairList pairs;
  // Creating a map camera counts as a change, even though no existing object was edited.
  EXPECT_TRUE(Sync(pairs));
  ASSERT_EQ(pairs.size(), 1u);
  BaseObject* map = pairs[0].first;
  EXPECT_EQ(pairs[0].second, unit);
  EXPECT_EQ(map->GetUp(), projector_);
  EXPECT_EQ(map->GetName().ToUtf8(), "QV_MapCamera");
  // The default of -1 tells a stored key 0 apart from a missing one, so this checks that the main
  // camera's key is really written.
  EXPECT_EQ(map->GetDataInstance()->GetInt32(kMapCameraKeyId, -1), 0);
  EXPECT_TRUE(IsMarked(map));
  EXPECT_EQ(map->GetMg(), unit->GetMg());
  for (Int32 id : {CAMERAOBJECT_APERTURE, CAMERA_FOCUS, CAMERAOBJECT_FILM_OFFSET_X, CAMERAOBJECT_FILM_OFFSET_Y}) {
    EXPECT_EQ(ReadFloat(map, id), ReadFloat(unit, id)) << id;
  }
  // A second run finds everything in step.
  EXPECT_FALSE(Sync(pairs));
  EXPECT_EQ(pairs[0].first, map);
  EXPECT_EQ(Children().size(), 1u);
}

// Runs one sync per name against a single unit and compares the paired map camera with the one
// that was there before.
TEST_F(MapCamerasTest, OnlyTheMainNameIsAdoptedWithoutTheMarker) {
  struct Case {
    const char* name;
    Int32 unitKey;
    bool adopted;
  } cases[] = {{"QV_MapCamera", 0, true}, {"QV_MapCamera_Unit", 1, false}, {"Camera", 0, false}};
  for (const Case& c : cases) {
    for (BaseObject* op : Children()) {
      BaseObject* free = op;
      // Unlinked before it is freed, so the projector's child list never holds a freed object.
      op->Remove();
      BaseObject::Free(free);
    }
    // Units of earlier cases stay in the cache but leave the list, so the sync is given one unit
    // per case.
    units_.clear();
    AddUnitCamera(c.unitKey);
    // In the second case the camera carries key 1 just like its unit, which shows that a matching
    // key without the marker is not enough for adoption.
    BaseObject* existing = AddChildCamera(c.name, false, c.unitKey);
    PairList pairs;
    EXPECT_TRUE(Sync(pairs));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first == existing, c.adopted) << c.name;
    // Adoption also sets the marker and the hide bits, so the camera is recognised by its marker
    // from then on.
    EXPECT_EQ(IsMarked(existing), c.adopted) << c.name;
    // A camera not adopted stays where it was, unmarked; the new one comes first.
    EXPECT_EQ(Children().size(), c.adopted ? 1u : 2u) << c.name;
    EXPECT_EQ(Children().front(), pairs[0].first) << c.name;
    EXPECT_EQ(existing->GetName().ToUtf8(), c.name);
  }
}

TEST_F(MapCamerasTest, SecondMarkedCameraOfAKeyGoesAndHandsItsChildrenUp) {
  AddUnitCamera(1);
  BaseObject* first = AddChildCamera("QV_MapCamera_Unit", true, 1);
  BaseObject* second = AddChildCamera("QV_MapCamera_Unit", true, 1);
  Matrix m;
  m.off = Vector(7, 8, 9);
  // The duplicate gets a placement of its own, so handing its child up unchanged would move the
  // child in the world.
  second->SetMl(m);
  BaseObject* userNull = BaseObject::Alloc(Onull);
  userNull->SetName("Mine");
  userNull->InsertUnder(second);
  userNull->SetRelPos(Vector(1, 2, 3));
  // The child's world position is the sum of three offsets: (1, 2, 3) + (7, 8, 9) + (100, 50,
  // -300) = (108, 60, -288). It must be the same after the child moves up to the projector.
  const Matrix userMg = userNull->GetMg();
  // The serial identifies the object itself, where an address could be used again after a free.
  const UInt64 userSerial = userNull->GetSerial();
  // A sibling after the duplicate shows whether the child takes the freed place or is just added
  // at the end.
  BaseObject* after = AddChildCamera("Camera", false);

  PairList pairs;
  EXPECT_TRUE(Sync(pairs));
  ASSERT_EQ(pairs.size(), 1u);
  // Of two marked cameras with the same key, the first in tree order is kept.
  EXPECT_EQ(pairs[0].first, first);
  const std::vector<BaseObject*> children = Children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0], first);
  EXPECT_EQ(children[1]->GetSerial(), userSerial);  // in the removed camera's place
  EXPECT_EQ(children[1]->GetMg(), userMg);
  EXPECT_EQ(children[2], after);
}

TEST_F(MapCamerasTest, AShrunkStackKeepsTheOtherCamerasAndTheirTags) {
  for (Int32 key : {1, 2, 3}) AddUnitCamera(key);
  PairList pairs;
  Sync(pairs);
  ASSERT_EQ(pairs.size(), 3u);
  const UInt64 kept1 = pairs[0].first->GetSerial();
  const UInt64 kept2 = pairs[1].first->GetSerial();
  // A texture tag on a scene object projecting through unit 2's map camera.
  BaseObject* screen = BaseObject::Alloc(Onull);
  doc_->InsertObject(screen);
  BaseTag* tag = screen->MakeTag(5616);
  ASSERT_NE(tag, nullptr);
  GeData link;
  link.SetLink(pairs[1].first);
  tag->SetParameter(DescID(1017), link);

  // Drops unit 3 from the list, so its map camera has no unit any more and has to go.
  units_.pop_back();
  EXPECT_TRUE(Sync(pairs));
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first->GetSerial(), kept1);
  EXPECT_EQ(pairs[1].first->GetSerial(), kept2);
  EXPECT_EQ(Children().size(), 2u);
  GeData linked;
  tag->GetParameter(DescID(1017), linked);
  // The link still resolves because the camera object was kept. Deleting and rebuilding the map
  // cameras would leave the tag without its projection camera.
  EXPECT_EQ(linked.GetLink(doc_), pairs[1].first);
}

// Calls SetupMapCamera directly with small changes on either side of the two limits. Each case
// starts from matching cameras, and a written case must give an exact copy rather than a close
// one.
TEST_F(MapCamerasTest, TinyTurnsAndMovesLeaveTheMatrix) {
  BaseObject* unit = AddUnitCamera(0);
  PairList pairs;
  Sync(pairs);
  BaseObject* map = pairs[0].first;
  const Matrix before = map->GetMl();
  struct Case {
    const char* what;
    // The case with both changes moves two axes by 5e-5, about 7.1e-5 in length, so it stays below
    // 1e-4 whether measured per axis or as a distance.
    Vector move;
    Float turn;  // added to the X axis' y and the Z axis' x
    bool written;
  } cases[] = {{"move below 1e-4", Vector(5e-5, 0, 0), 0, false},
               {"turn below 1e-7", Vector(0), 5e-8, false},
               {"both", Vector(0, 5e-5, 5e-5), 5e-8, false},
               {"move above 1e-4", Vector(2e-4, 0, 0), 0, true},
               {"turn above 1e-7", Vector(0), 2e-7, true}};
  for (const Case& c : cases) {
    Matrix m = unit->GetMl();
    const Matrix start = m;
    m.off += c.move;
    m.v1.y += c.turn;
    m.v3.x += c.turn;
    unit->SetMl(m);
    map->SetMg(map->GetMg());  // nothing moved yet
    // Read after the write-back above, so any rounding from going through the global matrix is
    // already part of the reference.
    const Matrix mapBefore = map->GetMl();
    Bool changed = false;
    SetupMapCamera(map, unit, changed);
    EXPECT_EQ(changed, c.written) << c.what;
    if (c.written) {
      EXPECT_EQ(map->GetMg(), unit->GetMg()) << c.what;
    } else {
      EXPECT_EQ(map->GetMl(), mapBefore) << c.what;
    }
    // Puts the unit back. After a written case the next call moves the map camera back too, as
    // 2e-4 is again above the limit; after the others there is nothing to write.
    unit->SetMl(start);
    Bool again = false;
    SetupMapCamera(map, unit, again);  // back in step for the next case
  }
  // Exact equality after all cases shows that repeated corrections leave no drift behind.
  EXPECT_EQ(map->GetMl(), before);
}

TEST_F(MapCamerasTest, LensValuesAreCopiedWhenUnequalOrNotANumber) {
  BaseObject* unit = AddUnitCamera(0, 35);
  PairList pairs;
  Sync(pairs);
  BaseObject* map = pairs[0].first;
  // A NaN makes any ordered comparison false, so a check such as "difference above a limit" would
  // never replace it. The lens copy must treat it as unequal.
  map->SetParameter(DescID(CAMERA_FOCUS), GeData(std::numeric_limits<Float>::quiet_NaN()));
  map->SetParameter(DescID(CAMERAOBJECT_FILM_OFFSET_Y), GeData(Float(0.4)));
  Bool changed = false;
  SetupMapCamera(map, unit, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(ReadFloat(map, CAMERA_FOCUS), 35);
  EXPECT_EQ(ReadFloat(map, CAMERAOBJECT_FILM_OFFSET_Y), -0.2);
}

TEST_F(MapCamerasTest, UserCamerasAndOtherChildrenAreNeverTouched) {
  BaseObject* user = AddChildCamera("Camera", false);
  user->GetDataInstance()->SetInt32(kMapCameraKeyId, 4);  // even with a key
  user->SetRelPos(Vector(1, 1, 1));
  BaseObject* null = BaseObject::Alloc(Onull);
  null->SetName("QV_MapCamera");  // the name alone makes no camera
  null->InsertUnderLast(projector_);
  // The counters go up with a write even if the value stays the same, so they reveal a touch that
  // comparing values would miss. They are read once all the setup writes are done.
  const UInt32 userDirty = user->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX);
  // The first run has no units, when leftover map cameras would be removed; the second has one,
  // when a camera is created or adopted. Neither may affect the user's objects.
  for (int withUnits : {0, 1}) {
    if (withUnits) AddUnitCamera(0);
    PairList pairs;
    Sync(pairs);
    std::vector<BaseObject*> children = Children();
    EXPECT_NE(std::find(children.begin(), children.end(), user), children.end());
    EXPECT_NE(std::find(children.begin(), children.end(), null), children.end());
    EXPECT_FALSE(IsMarked(user));
    EXPECT_EQ(user->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX), userDirty);
    EXPECT_EQ(user->GetName().ToUtf8(), "Camera");
  }
}

TEST_F(MapCamerasTest, FailedAllocationLeavesTheUnitOutUntilTheNextRun) {
  AddUnitCamera(1);
  AddUnitCamera(2);
  // Armed after both unit cameras exist, so the fault hits an allocation made during the sync.
  cinema_test::Faults::Arm("BaseObject.Alloc:5103", 1);
  PairList pairs;
  EXPECT_TRUE(Sync(pairs));
  ASSERT_EQ(pairs.size(), 1u);
  // Unit 1 is skipped without stopping the loop, so unit 2 still gets its camera and the run
  // reports a change.
  EXPECT_EQ(pairs[0].second, units_[1].second);
  EXPECT_TRUE(Sync(pairs));
  // The same list went in holding one pair and comes out with two, not three, so a sync replaces
  // its contents rather than adding to them.
  EXPECT_EQ(pairs.size(), 2u);
}

TEST_F(MapCamerasTest, MapCamerasRecognisedByMarkerOrMainName) {
  BaseObject* marked = BaseObject::Alloc(Ocamera);
  marked->SetName("Anything");
  marked->GetDataInstance()->SetInt32(kMapCameraMarkerId, 1);
  BaseObject* named = BaseObject::Alloc(Ocamera);
  named->SetName("QV_MapCamera");
  BaseObject* unitNamed = BaseObject::Alloc(Ocamera);
  unitNamed->SetName("QV_MapCamera_Unit");
  BaseObject* nullNamed = BaseObject::Alloc(Onull);
  nullNamed->SetName("QV_MapCamera");
  EXPECT_TRUE(IsMapCamera(marked));
  EXPECT_TRUE(IsMapCamera(named));
  EXPECT_FALSE(IsMapCamera(unitNamed));
  EXPECT_FALSE(IsMapCamera(nullNamed));
  EXPECT_FALSE(IsMapCamera(nullptr));
  // None of these were inserted into a document, so the test has to free them itself.
  for (BaseObject* op : {marked, named, unitNamed, nullNamed}) BaseObject::Free(op);
}

}  // namespace
}  // namespace projector_test
