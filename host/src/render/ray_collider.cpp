// The ray collider (library 1000499): a polygon object's triangles in a BVH of their own, rebuilt
// only when the object changed, and its rebuild counter for the test control.
#include <atomic>
#include <cmath>

#include "cinema/cinema.h"
#include "collider_control.h"
#include "core/host_state.h"
#include "core/node_access.h"
#include "render/bvh.h"

namespace cinema {

namespace {

std::atomic<long long> rebuilds{0};

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

struct GeRayCollider::Built {
  render::Bvh bvh;
  UInt64 serial = 0;
  UInt32 dirty = 0;
  UInt32 updates = 0;
  Int32 points = 0;
  Int32 polygons = 0;
  std::vector<render::BvhHit> scratch;  // the last query's hits, kept so a query allocates nothing
};

GeRayCollider* GeRayCollider::Alloc() {
  if (host::FaultHit("GeRayCollider.Alloc")) return nullptr;
  return new GeRayCollider();
}

void GeRayCollider::Free(GeRayCollider*& rc) {
  delete rc;
  rc = nullptr;
}

GeRayCollider::~GeRayCollider() { delete built_; }

Bool GeRayCollider::Init(BaseObject* goal, Bool force) {
  hits_.clear();
  auto fail = [this] {
    delete built_;
    built_ = nullptr;
    return false;
  };
  if (!goal || !goal->IsInstanceOf(5100)) return fail();
  const auto* po = static_cast<const PolygonObject*>(goal);
  const UInt64 serial = po->GetSerial();
  const UInt32 dirty = po->GetDirty(DIRTYFLAGS_DATA);
  // A module that edits points in place announces it with MSG_UPDATE; that counts as a change too.
  const UInt32 updates = HostNodeAccess::UpdateCount(po);
  const Int32 pointCount = po->GetPointCount(), polygonCount = po->GetPolygonCount();
  if (!force && built_ && built_->serial == serial && built_->dirty == dirty && built_->updates == updates &&
      built_->points == pointCount &&
      built_->polygons == polygonCount) {
    return true;
  }
  if (host::FaultHit("GeRayCollider.Init")) return fail();

  const Vector* points = po->GetPointR();
  const CPolygon* polygons = po->GetPolygonR();
  for (Int32 i = 0; i < pointCount; ++i) {
    if (!Finite(points[i])) return fail();
  }
  auto inRange = [pointCount](Int32 k) { return k >= 0 && k < pointCount; };
  // Triangle ids: polygon x 2, + 1 for a quad's second half, so sorting by id orders by polygon.
  std::vector<render::BvhTriangle> triangles;
  triangles.reserve(static_cast<size_t>(polygonCount) * 2);
  for (Int32 i = 0; i < polygonCount; ++i) {
    const CPolygon& p = polygons[i];
    if (!inRange(p.a) || !inRange(p.b) || !inRange(p.c) || !inRange(p.d)) return fail();
    triangles.push_back({points[p.a], points[p.b], points[p.c], 2 * i});
    if (p.c != p.d) triangles.push_back({points[p.a], points[p.c], points[p.d], 2 * i + 1});
  }
  if (!built_) built_ = new Built();
  built_->bvh.Build(triangles);
  built_->serial = serial;
  built_->dirty = dirty;
  built_->updates = updates;
  built_->points = pointCount;
  built_->polygons = polygonCount;
  ++rebuilds;
  return true;
}

Bool GeRayCollider::Intersect(const Vector& start, const Vector& direction, Float length) {
  hits_.clear();
  if (!built_ || !Finite(start) || !Finite(direction) || !(length >= 0)) return false;
  const Float norm = direction.GetLength();
  if (!(norm > 0) || !std::isfinite(norm)) return false;
  render::BvhRay ray;
  ray.origin = start;
  ray.direction = direction / norm;
  ray.tMax = length;
  std::vector<render::BvhHit>& hits = built_->scratch;
  built_->bvh.AllHits(ray, hits);
  // AllHits orders equal distances by input index, which follows the triangle ids.
  hits_.reserve(hits.size());
  for (const render::BvhHit& h : hits) {
    GeRayColResult r;
    r.face_id = h.id / 2;
    r.hitpos = h.position;
    r.distance = h.t;
    r.backface = h.backface;
    hits_.push_back(r);
  }
  return !hits_.empty();
}

Bool GeRayCollider::GetIntersection(Int32 i, GeRayColResult* res) const {
  if (!res || i < 0 || i >= GetIntersectionCount()) return false;
  *res = hits_[static_cast<size_t>(i)];
  return true;
}

Bool GeRayCollider::GetNearestIntersection(GeRayColResult* res) const { return GetIntersection(0, res); }

}  // namespace cinema

namespace cinema_test {

long long Colliders::Rebuilds() { return cinema::rebuilds.load(); }

}  // namespace cinema_test
