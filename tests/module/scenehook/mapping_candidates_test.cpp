// Mapping candidates over host objects: which objects are scene objects and candidates, the change
// stamp, world corners from caches, deform caches and own boxes, the map camera's volume, and a
// table of the geometry's edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "host_control.h"
#include "scenehook/mapping_candidates.h"
#include "projector/projector_access.h"
#include "projector_fixture.h"

namespace projector_test {
namespace {

using namespace cinema;
using cinema_test::Host;
using cinema_test::Nodes;
using vellum_core::Vec3;

// Sets up an empty active document and helpers that add named objects in a known order. Objects
// added with Add belong to the document, while those from FreeBox stay outside it until a test
// hangs them into a cache. Boxes are given as a centre and half sizes, so the expected corners can
// be worked out by hand.
class MappingCandidatesTest : public ProjectorTest {
 public:
  void SetUp() override {
    ProjectorTest::SetUp();
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  void TearDown() override {
    Host::Reset();
    ProjectorTest::TearDown();
  }

  // An object of the type under `parent` (top level when null), inserted last, named.
  BaseObject* Add(Int32 type, const char* name, BaseObject* parent = nullptr) {
    BaseObject* op = BaseObject::Alloc(type);
    EXPECT_NE(op, nullptr);
    op->SetName(name);
    Insert(op, parent);
    return op;
  }
  // Adds the object as the last child, or at the end of the top level. InsertObject without a
  // predecessor would put it in front, so the last top-level object is looked up first; in an
  // empty document that is null and the object becomes the first.
  void Insert(BaseObject* op, BaseObject* parent) {
    if (parent) {
      op->InsertUnderLast(parent);
      return;
    }
    BaseObject* last = doc_->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    doc_->InsertObject(op, nullptr, last);
  }
  // Makes a box for use in caches. The half sizes are given in the object's own space and the
  // position moves it, so position -10 with half size 1 spans -11 to -9.
  static BaseObject* FreeBox(Int32 type, const Vector& pos, const Vector& rad) {
    BaseObject* op = BaseObject::Alloc(type);
    Nodes::SetBoundingBox(op, Vector(0), rad);
    op->SetRelPos(pos);
    return op;
  }

  // A camera at the origin looking along +Z (36 sensor, focal `focal`).
  BaseObject* Camera(Float focal = 36) {
    BaseObject* cam = Add(Ocamera, "Cam");
    cam->SetParameter(DescID(CAMERAOBJECT_APERTURE), GeData(Float(36)));
    cam->SetParameter(DescID(CAMERA_FOCUS), GeData(focal));
    return cam;
  }

  // Joins the names without separators. With one-letter names a single string then checks both the
  // members and their order.
  static std::string Names(const std::vector<BaseObject*>& list) {
    std::string out;
    for (BaseObject* op : list) out += op->GetName().ToUtf8();
    return out;
  }

  BaseDocument* doc_ = nullptr;
};

// Converts a host vector so that corners can be compared exactly with points worked out by the
// host's matrices.
Vec3 V(const Vector& v) { return {v.x, v.y, v.z}; }

// Builds a tree with a plain null, a generator-like object, a projector and a generator that is
// flagged as not solid, each with a polygon below, and reads the two lists back as strings.
TEST_F(MappingCandidatesTest, WalkSkipsProjectorsAndTheInsideOfGeneratorLikeObjects) {
  BaseObject* a = Add(Onull, "A");
  Add(Opolygon, "B", a);
  BaseObject* c = Add(Onull, "C");
  // The generator flag makes C count as one closed object: it is listed itself, and x below it is
  // not.
  Nodes::SetInfo(c, OBJECT_GENERATOR);
  Add(Opolygon, "x", c);
  BaseObject* projector = NewProjector();
  std::erase(objects_, projector);
  projector->SetName("P");
  Insert(projector, nullptr);
  Add(Opolygon, "y", projector);
  BaseObject* f = Add(Onull, "F");
  // The additional not-solid flag opens the object again. F is a scene object but no candidate,
  // and the walk goes on to G inside it.
  Nodes::SetInfo(f, OBJECT_GENERATOR | OBJECT_NOT_SOLID);
  Add(Opolygon, "G", f);

  std::vector<BaseObject*> sceneObjects, candidates;
  CollectMappingCandidates(doc_->GetFirstObject(), sceneObjects, candidates);
  EXPECT_EQ(Names(sceneObjects), "ABCFG");
  // A and F are missing here: a plain null and a not-solid generator are scene objects without
  // being candidates.
  EXPECT_EQ(Names(candidates), "BCG");
}

// Compares the combined walk with the two separate walks over the same tree, so the three
// functions cannot drift apart in members or order.
TEST_F(MappingCandidatesTest, OneWalkAlsoFindsEveryProjectorInTreeOrder) {
  auto addProjector = [&](const char* name, BaseObject* parent) {
    BaseObject* projector = NewProjector();
    // As the document takes ownership, the projector must leave the fixture's list, or it would
    // have two owners.
    std::erase(objects_, projector);
    projector->SetName(name);
    Insert(projector, parent);
    return projector;
  };
  BaseObject* a = Add(Onull, "A");
  addProjector("P", a);
  Add(Opolygon, "B", a);
  BaseObject* c = Add(Onull, "C");
  Nodes::SetInfo(c, OBJECT_GENERATOR);
  addProjector("Q", c);  // below a generator-like object: no scene object, still a projector
  BaseObject* r = addProjector("R", nullptr);
  addProjector("S", r);  // below a projector
  Add(Opolygon, "y", r);
  Add(Opolygon, "D");

  std::vector<BaseObject*> sceneObjects, candidates, generators;
  CollectMappingCandidatesAndGenerators(doc_->GetFirstObject(), sceneObjects, candidates, generators);
  std::vector<BaseObject*> plainScene, plainCandidates, plainGenerators;
  CollectMappingCandidates(doc_->GetFirstObject(), plainScene, plainCandidates);
  CollectGenerators(doc_->GetFirstObject(), plainGenerators);
  EXPECT_EQ(Names(sceneObjects), "ABCD");
  EXPECT_EQ(sceneObjects, plainScene);
  EXPECT_EQ(candidates, plainCandidates);
  // Q lies below a generator-like object and S below a projector. Both are found, so the search
  // for projectors goes into branches that are closed to scene objects.
  EXPECT_EQ(Names(generators), "PQRS");
  EXPECT_EQ(generators, plainGenerators);
}

// The cases act on one object in turn and build on each other. Each compares the stamp right
// before and after its own action, so earlier changes do not matter.
TEST_F(MappingCandidatesTest, ChangeStampFollowsMatrixDataHierarchyAndDeformCache) {
  BaseObject* op = Add(Opolygon, "O");
  BaseObject* deform = BaseObject::Alloc(Opolygon);
  // Attached before the first stamp is taken, so the deform cache row measures a change inside the
  // cache and not its first appearance.
  Nodes::SetDeformCache(op, deform);
  struct Case {
    const char* what;
    std::function<void()> act;
    bool changes;
  } cases[] = {
      {"nothing", [] {}, false},
      {"a move", [&] { op->SetRelPos(Vector(0, 0, 1)); }, true},
      {"a data change", [&] { op->SetDirty(DIRTYFLAGS_DATA); }, true},
      {"a cache change", [&] { op->SetDirty(DIRTYFLAGS_CACHE); }, true},
      {"a child inserted", [&] { Add(Onull, "child", op); }, true},
      {"the deform cache rebuilt", [&] { op->GetDeformCache()->SetDirty(DIRTYFLAGS_DATA); }, true},
      {"a selection", [&] { op->SetDirty(DIRTYFLAGS_SELECT); }, false},
  };
  for (const Case& c : cases) {
    const UInt64 before = ComputeObjectChangeStamp(op);
    c.act();
    EXPECT_EQ(ComputeObjectChangeStamp(op) != before, c.changes) << c.what;
  }
  // Null gives the fixed stamp 0 instead of being an error.
  EXPECT_EQ(ComputeObjectChangeStamp(nullptr), 0u);
}

TEST_F(MappingCandidatesTest, CornersComeFromDeformCacheThenCacheThenOwnBox) {
  BaseObject* gen = Add(Onull, "Gen");
  Nodes::SetInfo(gen, OBJECT_GENERATOR);
  gen->SetRelPos(Vector(100, 0, 0));
  Nodes::SetBoundingBox(gen, Vector(0), Vector(50));  // its own box is the last resort
  // Cache: two boxes and a control object that would widen them.
  BaseObject* root = BaseObject::Alloc(Onull);
  FreeBox(Opolygon, Vector(-10, 0, 0), Vector(1))->InsertUnderLast(root);
  FreeBox(Opolygon, Vector(10, 0, 0), Vector(1))->InsertUnderLast(root);
  BaseObject* control = FreeBox(Opolygon, Vector(0, 500, 0), Vector(1));
  // The control object lies at y = 500. If it were counted, the upper corner would be at y = 501
  // instead of 1.
  control->SetBit(BIT_CONTROLOBJECT);
  control->InsertUnderLast(root);
  Nodes::SetCache(gen, root);
  CornerSet corners = ComputeWorldCorners(gen);
  // The boxes span -11 to -9 and 9 to 11 in x; with the generator at x = 100 the joint box runs
  // from 89 to 111. Corner 0 holds the lowest values and corner 7 the highest.
  EXPECT_EQ(corners[0], (Vec3{89, -1, -1}));
  EXPECT_EQ(corners[7], (Vec3{111, 1, 1}));

  // A deform cache wins over the cache.
  Nodes::SetDeformCache(gen, FreeBox(Opolygon, Vector(0, 0, 30), Vector(2)));
  corners = ComputeWorldCorners(gen);
  // Position z = 30 with half size 2 gives 28 to 32, and x runs from 98 to 102 around the
  // generator. Nothing of the wider cache boxes is mixed in.
  EXPECT_EQ(corners[0], (Vec3{98, -2, 28}));
  EXPECT_EQ(corners[7], (Vec3{102, 2, 32}));

  // A cache without any box falls back to the object's own box.
  Nodes::SetDeformCache(gen, nullptr);
  // A lone null has no box to offer. The deform cache had to be removed first, since it would
  // still win over this cache.
  Nodes::SetCache(gen, BaseObject::Alloc(Onull));
  corners = ComputeWorldCorners(gen);
  // The object's own half size of 50 around x = 100 gives 50 to 150.
  EXPECT_EQ(corners[0], (Vec3{50, -50, -50}));
  EXPECT_EQ(corners[7], (Vec3{150, 50, 50}));
}

// Uses an aspect ratio of 2 and a camera moved back by 100, so that lens, film offset and
// placement each show up in a separate number.
TEST_F(MappingCandidatesTest, FrustumReadsTheCameraLensAndPlacement) {
  BaseObject* cam = Camera(18);
  cam->SetParameter(DescID(CAMERAOBJECT_FILM_OFFSET_X), GeData(Float(-0.5)));
  Matrix m;
  m.off = Vector(0, 0, -100);
  cam->SetMg(m);
  const MappingFrustumBuild b = BuildMappingFrustum(cam, 2.0);
  // The ratio covers the full width and not half of it: sensor 36 / focal length 18 = 2. Divided
  // by the aspect of 2, the height ratio is 1.
  EXPECT_DOUBLE_EQ(b.tanW, 2.0);
  EXPECT_DOUBLE_EQ(b.tanH, 1.0);
  // A point is in front when z + d is not negative, so the plane lies at z = -100 + 1e-6, just
  // ahead of the camera's position.
  EXPECT_DOUBLE_EQ(b.frustum.planes[vellum_core::kNearPlane].d, 100 - 1e-6);
  // With all eight corners on one spot, the box test becomes a test of a single point.
  CornerSet point;
  // The point is 10 in front of the camera. A film offset of -0.5 moves the right side from 0.5 to
  // 1.0 of the width, and the margin adds 0.02, so the side lies at 1.02 x 2 x 10 = 20.4 and the
  // point at 20.39.
  point.fill(Vec3{(0.5 + 0.5 + 0.02) * 2.0 * 10 - 0.01, 0, -90});  // just inside the widened side
  EXPECT_TRUE(BoxTouchesFrustum(b.frustum, point));
}

// The six edge cases of the geometry, each row a scene and what must hold for it.
TEST_F(MappingCandidatesTest, EdgeCases) {
  struct Row {
    const char* what;
    // Returns one verdict for the whole row; the text in what tells which scene failed.
    std::function<bool()> holds;
  } rows[] = {
      {"a zero-size box without cache is its position, touching only 1e-6 in front and inside the sides",
       [&] {
         BaseObject* cam = Camera();
         const MappingFrustum f = BuildMappingFrustum(cam, 1.0).frustum;
         BaseObject* op = Add(Onull, "Dot");
         op->SetRelPos(Vector(0, 0, 5));
         const CornerSet ahead = ComputeWorldCorners(op);
         for (const Vec3& c : ahead) {
           if (!(c == Vec3{0, 0, 5})) return false;
         }
         // Half of the 1e-6 that the near plane keeps from the camera, so the point is in front of
         // the camera and still outside the volume.
         op->SetRelPos(Vector(0, 0, 0.5e-6));
         const bool tooNear = BoxTouchesFrustum(f, ComputeWorldCorners(op));
         op->SetRelPos(Vector(4, 0, 5));  // outside the right side (0.52 x 5 = 2.6)
         const bool aside = BoxTouchesFrustum(f, ComputeWorldCorners(op));
         return BoxTouchesFrustum(f, ahead) && !tooNear && !aside;
       }},
      {"a polygon below a generator-like object is neither; the generator-like object is both",
       [&] {
         BaseObject* gen = Add(Onull, "Gen");
         Nodes::SetInfo(gen, OBJECT_GENERATOR);
         Add(Opolygon, "Poly", gen);
         std::vector<BaseObject*> scene, candidates;
         CollectMappingCandidates(doc_->GetFirstObject(), scene, candidates);
         return Names(scene) == "Gen" && Names(candidates) == "Gen";
       }},
      {"objects below a projector are never scene objects or candidates",
       [&] {
         BaseObject* projector = NewProjector();
         std::erase(objects_, projector);
         Insert(projector, nullptr);
         Add(Opolygon, "Poly", projector);
         Add(Onull, "Null", projector);
         std::vector<BaseObject*> scene, candidates;
         CollectMappingCandidates(doc_->GetFirstObject(), scene, candidates);
         return scene.empty() && candidates.empty();
       }},
      {"a single rotated leaf box keeps oriented corners; two boxes give the world axis-aligned box",
       [&] {
         BaseObject* gen = Add(Onull, "Gen");
         Nodes::SetInfo(gen, OBJECT_GENERATOR);
         BaseObject* root = BaseObject::Alloc(Onull);
         BaseObject* leaf = FreeBox(Opolygon, Vector(0), Vector(2, 1, 1));
         leaf->SetRelRot(Vector(0, 0, 0.5));  // banked
         leaf->InsertUnder(root);
         Nodes::SetCache(gen, root);
         const Matrix m = leaf->GetMg();
         const CornerSet one = ComputeWorldCorners(gen);
         // The corner number is a set of bits: 1 for the upper x, 2 for the upper y, 4 for the
         // upper z. Corner 1 is therefore (2, -1, -1) and corner 6 is (-2, 1, 1), both turned by
         // the leaf's matrix.
         const bool oriented = one[1] == V(m * Vector(2, -1, -1)) && one[6] == V(m * Vector(-2, 1, 1));
         // A second box ends the oriented case: from here on the corners describe a box along the
         // world axes around both.
         FreeBox(Opolygon, Vector(10, 0, 0), Vector(1))->InsertUnderLast(root);
         const CornerSet two = ComputeWorldCorners(gen);
         // Starts from extreme values so that the first corner replaces them all.
         Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
         for (const Vec3& c : one) {
           lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
           hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
         }
         // The banked box reaches about 2.23 in x and 1.84 in y, so it sets the lower x and both y
         // limits, while the second box sets the upper x at 10 + 1 = 11. Banking turns around z,
         // so z stays at -1 and 1.
         const bool aligned = two[0] == Vec3{lo.x, lo.y, -1} && two[7] == Vec3{11, hi.y, 1} &&
                              two[1] == Vec3{11, lo.y, -1} && two[6] == Vec3{lo.x, hi.y, 1};
         return oriented && aligned;
       }},
      {"a focal length of 0 makes a very wide volume",
       [&] {
         BaseObject* cam = Camera(0);
         const MappingFrustumBuild b = BuildMappingFrustum(cam, 1.0);
         BaseObject* op = Add(Onull, "Far aside");
         // At depth 0.01 the volume reaches about 0.5 x 3.6e7 x 0.01 = 180000 to each side, so a
         // point 10000 away is well inside.
         op->SetRelPos(Vector(1e4, -1e4, 0.01));
         // A focal length of 0 is replaced by 1e-6 before the division, which keeps the ratio
         // finite.
         return b.tanW == 36 / 1e-6 && BoxTouchesFrustum(b.frustum, ComputeWorldCorners(op));
       }},
      {"an object behind the camera or only touching its position is outside",
       [&] {
         BaseObject* cam = Camera();
         const MappingFrustum f = BuildMappingFrustum(cam, 1.0).frustum;
         BaseObject* behind = Add(Opolygon, "Behind");
         // Large enough to cover the whole view sideways, so nothing but its depth, z from -6 to
         // -4, can rule it out.
         Nodes::SetBoundingBox(behind, Vector(0), Vector(100, 100, 1));
         behind->SetRelPos(Vector(0, 0, -5));
         BaseObject* touching = Add(Opolygon, "Touching");
         Nodes::SetBoundingBox(touching, Vector(0), Vector(1));
         touching->SetRelPos(Vector(0, 0, -1));  // its front face holds the camera's position
         return !BoxTouchesFrustum(f, ComputeWorldCorners(behind)) &&
                !BoxTouchesFrustum(f, ComputeWorldCorners(touching));
       }},
  };
  for (const Row& row : rows) {
    // Each row needs an empty document, since the walks and lookups would also see the objects of
    // earlier rows. The rows capture the fixture itself, so they read the new doc_ that SetUp
    // stores.
    Host::Reset();
    SetUp();
    EXPECT_TRUE(row.holds()) << row.what;
  }
}

}  // namespace
}  // namespace projector_test
