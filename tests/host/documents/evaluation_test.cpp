// Document evaluation: generators build through GetVirtualObjects, a cache is reused while nothing
// changed, a new root replaces the old cache (which is freed), and generators inside a new cache
// are built too; the host's cube builds a polygon cache of its own.
#include <gtest/gtest.h>

#include <cmath>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

constexpr Int32 kCachingGenerator = 990101;
constexpr Int32 kAlwaysGenerator = 990102;
constexpr Int32 kNestingGenerator = 990103;

int g_builds = 0;

// Rebuilds only when the host says its cache is stale, as the module's generators do.
class CachingGenerator : public ObjectData {
 public:
  static NodeData* Alloc() { return new CachingGenerator(); }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
    if (!op->CheckCache(hh) && !op->IsDirty(DIRTYFLAGS_DATA)) return op->GetCache();
    ++g_builds;
    BaseObject* root = BaseObject::Alloc(5140);
    root->SetName(op->GetDataInstance()->GetString(1000));
    return root;
  }
};

// Builds a new root on every call.
class AlwaysGenerator : public ObjectData {
 public:
  static NodeData* Alloc() { return new AlwaysGenerator(); }
  BaseObject* GetVirtualObjects(BaseObject*, const HierarchyHelp*) override { return BaseObject::Alloc(5140); }
};

// Puts an AlwaysGenerator into its cache.
class NestingGenerator : public ObjectData {
 public:
  static NodeData* Alloc() { return new NestingGenerator(); }
  BaseObject* GetVirtualObjects(BaseObject*, const HierarchyHelp*) override {
    BaseObject* root = BaseObject::Alloc(5140);
    BaseObject::Alloc(kAlwaysGenerator)->InsertUnder(root);
    return root;
  }
};

class Evaluation : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    g_builds = 0;
    ASSERT_TRUE(RegisterObjectPlugin(kCachingGenerator, String("Caching"), OBJECT_GENERATOR, CachingGenerator::Alloc,
                                     String(), nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kAlwaysGenerator, String("Always"), OBJECT_GENERATOR, AlwaysGenerator::Alloc,
                                     String(), nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kNestingGenerator, String("Nesting"), OBJECT_GENERATOR, NestingGenerator::Alloc,
                                     String(), nullptr, 0));
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
  }
  void TearDown() override { Host::Reset(); }
  BaseDocument* doc_ = nullptr;
};

}  // namespace

TEST_F(Evaluation, CacheIsReusedUntilTheDataChanges) {
  BaseObject* gen = BaseObject::Alloc(kCachingGenerator);
  doc_->InsertObject(gen);
  gen->SetParameter(DescID(1000), GeData(String("first")));
  EXPECT_TRUE(gen->CheckCache(nullptr));

  EXPECT_EQ(Host::Evaluate(doc_), 1);
  BaseObject* cache = gen->GetCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetName(), String("first"));
  EXPECT_EQ(cache->GetDocument(), doc_);  // cache nodes answer their generator's document
  EXPECT_FALSE(gen->CheckCache(nullptr));
  EXPECT_FALSE(gen->IsDirty(DIRTYFLAGS_DATA));

  Host::Evaluate(doc_);
  EXPECT_EQ(g_builds, 1);
  EXPECT_EQ(gen->GetCache(), cache);

  // A direct container write raises nothing, so the cache stays.
  gen->GetDataInstance()->SetString(1000, String("silent"));
  Host::Evaluate(doc_);
  EXPECT_EQ(g_builds, 1);

  gen->SetParameter(DescID(1000), GeData(String("second")));
  EXPECT_TRUE(gen->IsDirty(DIRTYFLAGS_DATA));
  Host::Evaluate(doc_);
  EXPECT_EQ(g_builds, 2);
  ASSERT_NE(gen->GetCache(), nullptr);
  EXPECT_EQ(gen->GetCache()->GetName(), String("second"));
}

TEST_F(Evaluation, NewRootReplacesAndFreesTheOldCache) {
  BaseObject* gen = BaseObject::Alloc(kAlwaysGenerator);
  doc_->InsertObject(gen);
  Host::Evaluate(doc_);
  BaseObject* first = gen->GetCache();
  ASSERT_NE(first, nullptr);
  BaseContainer links;
  links.SetLink(1, first);
  ASSERT_EQ(links.GetLink(1), first);
  Host::Evaluate(doc_);
  EXPECT_NE(gen->GetCache(), nullptr);
  EXPECT_EQ(links.GetLink(1), nullptr);  // the old root no longer lives
}

TEST_F(Evaluation, GeneratorsInsideANewCacheAndBelowPlainObjectsAreBuilt) {
  BaseObject* null = BaseObject::Alloc(5140);
  BaseObject* nesting = BaseObject::Alloc(kNestingGenerator);
  doc_->InsertObject(null);
  doc_->InsertObject(nesting, null);
  EXPECT_EQ(Host::Evaluate(doc_), 2);
  ASSERT_NE(nesting->GetCache(), nullptr);
  BaseObject* inner = nesting->GetCache()->GetDown();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetType(), kAlwaysGenerator);
  EXPECT_NE(inner->GetCache(), nullptr);
}

// The cube is the host's own generator: an evaluation gives it one polygon object of its size at
// its place, keeps it while nothing changed, builds it again for a new size, and counts no build
// call for it; a cube without the generator flag builds nothing.
TEST_F(Evaluation, CubeBuildsAPolygonCacheOfItsSize) {
  BaseObject* cube = BaseObject::Alloc(Ocube);
  cube->SetName(String("Box"));
  cube->GetDataInstance()->SetVector(1100, Vector(100, 50, 20));
  Matrix at;
  at.off = Vector(10, 20, 30);
  at.v1 = Vector(0, 0, 1);
  at.v3 = Vector(-1, 0, 0);
  cube->SetMg(at);
  doc_->InsertObject(cube);
  BaseObject* plain = BaseObject::Alloc(Ocube);
  cinema_test::Nodes::SetInfo(plain, 0);
  doc_->InsertObject(plain);

  EXPECT_EQ(Host::Evaluate(doc_), 0);
  EXPECT_EQ(plain->GetCache(), nullptr);
  BaseObject* cache = cube->GetCache();
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(cache->GetType(), Opolygon);
  EXPECT_EQ(cache->GetName(), String("Box"));
  EXPECT_EQ(cache->GetMg(), at);
  auto* poly = static_cast<PolygonObject*>(cache);
  ASSERT_EQ(poly->GetPointCount(), 8);
  ASSERT_EQ(poly->GetPolygonCount(), 6);
  const Vector* p = poly->GetPointR();
  for (Int32 i = 0; i < 8; ++i) {
    EXPECT_EQ(std::abs(p[i].x), 50);
    EXPECT_EQ(std::abs(p[i].y), 25);
    EXPECT_EQ(std::abs(p[i].z), 10);
  }
  // Six quads, one per face, each facing outward (the cube is centred on its origin).
  Vector faces;
  for (Int32 i = 0; i < 6; ++i) {
    const CPolygon& q = poly->GetPolygonR()[i];
    const Vector centre = (p[q.a] + p[q.b] + p[q.c] + p[q.d]) * 0.25;
    EXPECT_GT(Dot(Cross(p[q.b] - p[q.a], p[q.c] - p[q.a]), centre), 0) << "quad " << i;
    faces = faces + Vector(std::abs(centre.x) / 50, std::abs(centre.y) / 25, std::abs(centre.z) / 10);
  }
  EXPECT_EQ(faces, Vector(2, 2, 2));

  EXPECT_EQ(Host::Evaluate(doc_), 0);
  EXPECT_EQ(cube->GetCache(), cache);  // nothing changed: the same cache
  cube->SetParameter(DescID(1100), GeData(Vector(300, 300, 300)));
  Host::Evaluate(doc_);
  ASSERT_NE(cube->GetCache(), nullptr);
  EXPECT_EQ(cube->GetCache()->GetRad(), Vector(150, 150, 150));
}

// A cube inside a plugin generator's new cache gets its polygon cache in the same evaluation.
TEST_F(Evaluation, CubeInsideAGeneratedCacheIsBuiltToo) {
  ASSERT_TRUE(RegisterObjectPlugin(990104, String("Boxed"), OBJECT_GENERATOR, [] {
    struct Boxed : ObjectData {
      BaseObject* GetVirtualObjects(BaseObject*, const HierarchyHelp*) override {
        BaseObject* root = BaseObject::Alloc(5140);
        BaseObject::Alloc(Ocube)->InsertUnder(root);
        return root;
      }
    };
    return static_cast<NodeData*>(new Boxed());
  }, String(), nullptr, 0));
  BaseObject* gen = BaseObject::Alloc(990104);
  doc_->InsertObject(gen);
  EXPECT_EQ(Host::Evaluate(doc_), 1);
  ASSERT_NE(gen->GetCache(), nullptr);
  BaseObject* cube = gen->GetCache()->GetDown();
  ASSERT_NE(cube, nullptr);
  ASSERT_NE(cube->GetCache(), nullptr);
  EXPECT_EQ(cube->GetCache()->GetRad(), Vector(100, 100, 100));  // the default size
}
