// The ray collider against an independent ray-triangle loop (plane hit, then inside tests by edge
// cross products) on random meshes of triangles and quads, and its rebuild rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "collider_control.h"
#include "host_control.h"

using namespace cinema;

namespace {

struct ReferenceHit {
  Int32 face;
  double distance;
};

// Plane of the triangle, then the point must lie on the inner side of all three edges.
bool ReferenceTriangle(const Vector& s, const Vector& d, const Vector& a, const Vector& b, const Vector& c,
                       double& distance) {
  const Vector n = Cross(b - a, c - a);
  const double denom = Dot(n, d);
  if (denom == 0) return false;
  distance = Dot(n, a - s) / denom;
  const Vector p = s + d * distance;
  const double e0 = Dot(Cross(b - a, p - a), n), e1 = Dot(Cross(c - b, p - b), n), e2 = Dot(Cross(a - c, p - c), n);
  return e0 >= 0 && e1 >= 0 && e2 >= 0;
}

std::vector<ReferenceHit> Reference(const PolygonObject* op, const Vector& start, const Vector& dir, double length) {
  const Vector d = dir.GetNormalized();
  std::vector<ReferenceHit> hits;
  for (Int32 i = 0; i < op->GetPolygonCount(); ++i) {
    const CPolygon& p = op->GetPolygonR()[i];
    const Vector* pts = op->GetPointR();
    double t;
    if (ReferenceTriangle(start, d, pts[p.a], pts[p.b], pts[p.c], t) && t >= 0 && t <= length) hits.push_back({i, t});
    if (p.c != p.d && ReferenceTriangle(start, d, pts[p.a], pts[p.c], pts[p.d], t) && t >= 0 && t <= length) {
      hits.push_back({i, t});
    }
  }
  std::sort(hits.begin(), hits.end(), [](const ReferenceHit& x, const ReferenceHit& y) {
    return x.distance != y.distance ? x.distance < y.distance : x.face < y.face;
  });
  return hits;
}

// Points scattered in a box; polygons from random distinct corners, every third a triangle
// (c == d).
PolygonObject* RandomMesh(std::mt19937& rng, Int32 points, Int32 polygons) {
  PolygonObject* op = PolygonObject::Alloc(points, polygons);
  std::uniform_real_distribution<double> pos(-50, 50);
  std::uniform_int_distribution<Int32> corner(0, points - 1);
  for (Int32 i = 0; i < points; ++i) op->GetPointW()[i] = Vector(pos(rng), pos(rng), pos(rng));
  for (Int32 i = 0; i < polygons; ++i) {
    Int32 k[4];
    for (int j = 0; j < 4; ++j) {
      do k[j] = corner(rng);
      while (std::find(k, k + j, k[j]) != k + j);
    }
    op->GetPolygonW()[i] = i % 3 == 0 ? CPolygon(k[0], k[1], k[2]) : CPolygon(k[0], k[1], k[2], k[3]);
  }
  return op;
}

void FreeObject(PolygonObject* op) {
  BaseObject* o = op;
  BaseObject::Free(o);
}

class RayCollider : public ::testing::Test {
 protected:
  void SetUp() override { cinema_test::Host::Reset(); }
  void TearDown() override { cinema_test::Host::Reset(); }
};

}  // namespace

TEST_F(RayCollider, IntersectionsEqualAnIndependentLoop) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> pos(-80, 80), dir(-1, 1), len(20, 200);
  GeRayCollider* rc = GeRayCollider::Alloc();
  ASSERT_NE(rc, nullptr);
  int withHits = 0;
  for (const Int32 polygons : {1, 40, 600}) {
    PolygonObject* op = RandomMesh(rng, polygons + 3, polygons);
    ASSERT_TRUE(rc->Init(op, true));
    for (int r = 0; r < 300; ++r) {
      const Vector start(pos(rng), pos(rng), pos(rng));
      const Vector direction = r % 5 == 0 ? Vector(0, -3, 0) : Vector(dir(rng), dir(rng), dir(rng)) * 7;
      const double length = r % 2 ? 1e20 : len(rng);
      const std::vector<ReferenceHit> expected = Reference(op, start, direction, length);
      EXPECT_EQ(rc->Intersect(start, direction, length), !expected.empty());
      ASSERT_EQ(rc->GetIntersectionCount(), static_cast<Int32>(expected.size()));
      const Vector unit = direction.GetNormalized();
      for (size_t i = 0; i < expected.size(); ++i) {
        GeRayColResult res;
        ASSERT_TRUE(rc->GetIntersection(static_cast<Int32>(i), &res));
        EXPECT_EQ(res.face_id, expected[i].face);
        EXPECT_NEAR(res.distance, expected[i].distance, 1e-9);
        const Vector at = start + unit * expected[i].distance;
        EXPECT_NEAR((res.hitpos - at).GetLength(), 0, 1e-9);
      }
      GeRayColResult nearest;
      EXPECT_EQ(rc->GetNearestIntersection(&nearest), !expected.empty());
      if (expected.empty()) continue;
      ++withHits;
      EXPECT_EQ(nearest.face_id, expected[0].face);
      EXPECT_NEAR(nearest.distance, expected[0].distance, 1e-9);
    }
    FreeObject(op);
  }
  EXPECT_GT(withHits, 100);
  GeRayCollider::Free(rc);
  EXPECT_EQ(rc, nullptr);
}

TEST_F(RayCollider, QuadSplitsAlongItsDiagonalAndReportsBackfaces) {
  // A unit quad in the z = 0 plane, wound so its normal is +z, and a triangle (c == d) above it.
  PolygonObject* op = PolygonObject::Alloc(7, 2);
  const Vector pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
  std::copy(std::begin(pts), std::end(pts), op->GetPointW());
  op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
  op->GetPolygonW()[1] = CPolygon(4, 5, 6);
  GeRayCollider* rc = GeRayCollider::Alloc();
  ASSERT_TRUE(rc->Init(op));
  struct Case {
    Vector start, dir;
    Int32 count;
    Int32 nearestFace;
    double distance;
    bool backface;
  };
  const Case cases[] = {
      {{0.2, 0.9, -1}, {0, 0, 1}, 1, 0, 1, true},     // (a, c, d) half, along the normal
      {{0.9, 0.2, 5}, {0, 0, -1}, 1, 0, 5, false},    // (a, b, c) half, from the front
      {{0.3, 0.2, 5}, {0, 0, -2}, 2, 1, 3, false},    // through the triangle, then the quad
      {{0.9, 0.7, 5}, {0, 0, -1}, 1, 0, 5, false},    // beside the triangle (x + y > 1)
      {{2, 2, 5}, {0, 0, -1}, 0, -1, 0, false},       // misses
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ray from " << c.start.x << ", " << c.start.y << ", " << c.start.z);
    EXPECT_EQ(rc->Intersect(c.start, c.dir, 100), c.count > 0);
    ASSERT_EQ(rc->GetIntersectionCount(), c.count);
    GeRayColResult res;
    if (c.count == 0) {
      EXPECT_FALSE(rc->GetNearestIntersection(&res));
      continue;
    }
    ASSERT_TRUE(rc->GetNearestIntersection(&res));
    EXPECT_EQ(res.face_id, c.nearestFace);
    EXPECT_DOUBLE_EQ(res.distance, c.distance);
    EXPECT_EQ(res.backface, c.backface);
  }
  // A length short of the hit finds nothing; invalid rays find nothing.
  EXPECT_FALSE(rc->Intersect({0.9, 0.2, 5}, {0, 0, -1}, 4.9));
  EXPECT_FALSE(rc->Intersect({0.9, 0.2, 5}, {0, 0, 0}, 10));
  EXPECT_FALSE(rc->Intersect({0.9, 0.2, 5}, {0, 0, NAN}, 10));
  GeRayColResult res;
  EXPECT_FALSE(rc->GetIntersection(0, &res));
  GeRayCollider::Free(rc);
  FreeObject(op);
}

TEST_F(RayCollider, InitRebuildsOnlyAfterAChange) {
  PolygonObject* op = PolygonObject::Alloc(3, 1);
  op->GetPointW()[1] = Vector(1, 0, 0);
  op->GetPointW()[2] = Vector(0, 1, 0);
  op->GetPolygonW()[0] = CPolygon(0, 1, 2);
  PolygonObject* other = PolygonObject::Alloc(3, 1);
  GeRayCollider* rc = GeRayCollider::Alloc();
  const long long before = cinema_test::Colliders::Rebuilds();
  auto rebuilds = [&] { return cinema_test::Colliders::Rebuilds() - before; };

  ASSERT_TRUE(rc->Init(op));
  EXPECT_EQ(rebuilds(), 1);
  ASSERT_TRUE(rc->Init(op));
  ASSERT_TRUE(rc->Init(op, false));
  EXPECT_EQ(rebuilds(), 1);
  ASSERT_TRUE(rc->Init(op, true));
  EXPECT_EQ(rebuilds(), 2);
  op->SetDirty(DIRTYFLAGS_DATA);
  ASSERT_TRUE(rc->Init(op));
  EXPECT_EQ(rebuilds(), 3);
  // Points moved in place and announced with MSG_UPDATE: the moved triangle is hit.
  op->GetPointW()[0] = Vector(0, 0, 0.5);
  op->Message(MSG_UPDATE);
  ASSERT_TRUE(rc->Init(op));
  EXPECT_EQ(rebuilds(), 4);
  ASSERT_TRUE(rc->Intersect({0.1, 0.1, -1}, {0, 0, 1}, 10));
  GeRayColResult res;
  ASSERT_TRUE(rc->GetNearestIntersection(&res));
  EXPECT_GT(res.distance, 1);
  // Another object rebuilds; a matrix change (object space) does not.
  ASSERT_TRUE(rc->Init(other));
  EXPECT_EQ(rebuilds(), 5);
  Matrix moved;
  moved.off = Vector(5, 0, 0);
  other->SetMg(moved);
  ASSERT_TRUE(rc->Init(other));
  EXPECT_EQ(rebuilds(), 5);
  // Not a polygon object, a bad index or a fault: false and empty.
  BaseObject* null = BaseObject::Alloc(5140);
  EXPECT_FALSE(rc->Init(null));
  EXPECT_FALSE(rc->Init(nullptr));
  EXPECT_FALSE(rc->Intersect({0.1, 0.1, -1}, {0, 0, 1}, 10));
  other->GetPolygonW()[0] = CPolygon(0, 1, 7);
  EXPECT_FALSE(rc->Init(other, true));
  cinema_test::Faults::Arm("GeRayCollider.Init");
  EXPECT_FALSE(rc->Init(op, true));
  cinema_test::Faults::Arm("GeRayCollider.Alloc");
  EXPECT_EQ(GeRayCollider::Alloc(), nullptr);
  cinema_test::Faults::Clear();
  GeRayCollider::Free(rc);
  BaseObject::Free(null);
  FreeObject(op);
  FreeObject(other);
}
