// The frame scene's queries: the camera's primary rays and projection, a polygon's texture
// binding, and the nearest hit of a ray (through the BVH, else a loop over the same triangle test).
#include "render/render_scene.h"

#include <algorithm>
#include <cmath>

#include "render/bvh.h"

namespace cinema {
namespace render {

// Answers the geometric queries of a frame without changing the scene: which texture binding
// covers a polygon, which ray leaves through a screen point, where a world point lands on screen
// and what a ray meets first. PrimaryRay and WorldToScreen undo each other, so a change to a sign,
// scale or offset in one needs its counterpart in the other.
Int32 SceneObject::BindingFor(Int32 poly) const {
  for (Int32 i = static_cast<Int32>(textures.size()) - 1; i >= 0; --i) {
    const TextureBinding& b = textures[static_cast<size_t>(i)];
    if (!b.restricted || std::binary_search(b.selection.begin(), b.selection.end(), poly)) return i;
  }
  return -1;
}

Ray SceneCamera::PrimaryRay(Float sx, Float sy) const {
  // Undo the film offsets, then the projection.
  const Float px = sx - cx + offsetX;
  // Screen y grows downwards and camera y upwards, hence the sign. With cy = 300 and no offset, sy
  // = 200 gives +100.
  const Float py = -(sy - cy + offsetY);
  Ray r;
  if (parallel) {
    r.p = mg * Vector(px / zoom, py / zoom, 0);
    r.v = mg.sqmat() * Vector(0, 0, 1);
  } else {
    r.p = mg.off;
    r.v = mg.sqmat() * Vector(px / scale, py / scaleY, 1);
  }
  const Float len = std::sqrt(r.v.x * r.v.x + r.v.y * r.v.y + r.v.z * r.v.z);
  // Unit length makes the hit parameter t a distance in world units.
  if (len > 0) r.v = r.v / len;
  return r;
}

Vector SceneCamera::WorldToScreen(const Vector& p) const {
  const Vector c = mi * p;
  if (parallel) return Vector(cx + zoom * c.x - offsetX, cy - zoom * c.y - offsetY, c.z);
  Float z = c.z;
  // Keeps the division finite near the camera plane and preserves the side the point is on; the
  // depth returned is still the true one.
  if (std::abs(z) < 1e-6) z = z < 0 ? -1e-6 : 1e-6;
  return Vector(cx + scale * c.x / z - offsetX, cy - scaleY * c.y / z - offsetY, c.z);
}

SceneHit NearestHit(const RenderScene& scene, const Ray& ray, Float tMin, Float tMax, const TriangleFilter* accept) {
  SceneHit best;
  if (scene.bvh) {
    BvhRay query{ray.p, ray.v, tMin, tMax};
    BvhHitFilter filter;
    if (accept) filter = [accept](const BvhHit& h) { return (*accept)(h.id); };
    BvhHit hit;
    if (scene.bvh->Nearest(query, hit, accept ? &filter : nullptr)) {
      best.triangle = hit.id;
      best.t = hit.t;
      best.u = hit.u;
      best.v = hit.v;
      best.backface = hit.backface;
    }
    return best;
  }
  for (size_t i = 0; i < scene.triangles.size(); ++i) {
    const SceneTriangle& tri = scene.triangles[i];
    Float t = 0, u = 0, v = 0;
    if (!IntersectTriangle(ray.p, ray.v, tri.p0, tri.p1, tri.p2, t, u, v)) continue;
    // Both ends of the range are included. On equal distance the earlier triangle stays.
    if (t < tMin || t > tMax || (best.triangle >= 0 && t >= best.t)) continue;
    // Asked last, only for a hit that would win, and before `best` changes, so a rejected triangle
    // never hides one behind it.
    if (accept && !(*accept)(static_cast<Int32>(i))) continue;
    best.triangle = static_cast<Int32>(i);
    best.t = t;
    best.u = u;
    best.v = v;
    // The normal follows the corner order; pointing along with the ray means the triangle was hit
    // from behind.
    best.backface = Dot(Cross(tri.p1 - tri.p0, tri.p2 - tri.p0), ray.v) > 0;
  }
  return best;
}

}  // namespace render
}  // namespace cinema
