// The colour of one camera ray: nearest surface, its texture binding and material, the lights with
// hard shadows filtered by transparent layers, and what transparent surfaces let through. Rules
// in shading.h; ray queries through the frame's BVH (or a loop over its triangles without one).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "render/bvh.h"
#include "render/shading.h"

namespace cinema {
namespace render {

namespace {

// Hits nearer than this (relative to the point's distance from the origin) count as the surface a
// secondary ray starts on.
constexpr Float kSelfHitEpsilon = 1e-7;

Vector Mul(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z); }

// Nearest hit in tMin..tMax that `accept` takes (triangle index), through the BVH or a loop.
template <class Accept>
SceneHit Trace(const RenderScene& scene, const Ray& ray, Float tMin, Float tMax, const Accept& accept) {
  const TriangleFilter filter = accept;
  return NearestHit(scene, ray, tMin, tMax, &filter);
}

// The texture binding that applies at a hit: the last in tag order whose restriction holds and, for
// camera projection, whose camera frame holds the point. Fills uv; null for none.
const TextureBinding* BindingAt(const SceneObject& object, Int32 polygon, const Vector& point, Vector& uv,
                                const Vector& triangleUv) {
  for (auto it = object.textures.rbegin(); it != object.textures.rend(); ++it) {
    const TextureBinding& b = *it;
    if (b.restricted && !std::binary_search(b.selection.begin(), b.selection.end(), polygon)) continue;
    if (b.projection == 8) {
      if (!b.cameraValid) continue;
      const Vector c = b.cameraMi * point;
      if (!(c.z > 0)) continue;
      const Float nx = 2 * b.cameraScale * c.x / c.z;
      const Float ny = 2 * b.cameraScale * b.cameraAspect * c.y / c.z;
      if (!(std::abs(nx) <= 1 && std::abs(ny) <= 1)) continue;
      uv = Vector((nx + 1) / 2, (1 - ny) / 2, 0);
      return &b;
    }
    uv = triangleUv;
    return &b;
  }
  return nullptr;
}

// Everything about the surface at one hit that shading needs.
struct Surface {
  const SceneTriangle* tri = nullptr;
  const SceneObject* object = nullptr;
  const RenderMaterial* material = nullptr;  // null: plain diffuse `albedo`
  Vector point, normal, uv;
  Vector albedo;
};

Vector TriangleUv(const SceneTriangle& tri, Float u, Float v) {
  return tri.uvw0 * (1 - u - v) + tri.uvw1 * u + tri.uvw2 * v;
}

Surface SurfaceAt(const RenderScene& scene, const ShadingSetup& setup, const Ray& ray, const SceneHit& hit) {
  Surface s;
  s.tri = &scene.triangles[static_cast<size_t>(hit.triangle)];
  s.object = &scene.objects[static_cast<size_t>(s.tri->object)];
  s.point = ray.p + ray.v * hit.t;
  s.normal = Cross(s.tri->p1 - s.tri->p0, s.tri->p2 - s.tri->p0).GetNormalized();
  if (Dot(s.normal, ray.v) > 0) s.normal = -s.normal;
  const TextureBinding* binding =
      BindingAt(*s.object, s.tri->polygon, s.point, s.uv, TriangleUv(*s.tri, hit.u, hit.v));
  s.material = binding ? setup.Find(binding->material) : nullptr;
  s.albedo = binding ? Vector(0.8, 0.8, 0.8) : s.object->displayColour;
  return s;
}

// One VolumeData per worker thread, its light list copied once per render.
std::atomic<UInt64> setupGeneration{0};

struct ThreadVolume {
  UInt64 generation = 0;
  VolumeData vd;
  Ray ray;
};
thread_local ThreadVolume threadVolume;

VolumeData* VolumeFor(const RenderScene& scene, const Ray& ray, const Surface& s, UInt64 generation) {
  ThreadVolume& tv = threadVolume;
  if (tv.generation != generation) {
    tv.vd.lights = scene.rayLights;
    tv.generation = generation;
  }
  tv.ray = ray;
  tv.vd.ray = &tv.ray;
  tv.vd.p = s.point;
  tv.vd.op = &s.object->ray;
  tv.vd.lhit = s.tri->polygon;
  tv.vd.camera = &scene.rayCamera;
  return &tv.vd;
}

// The light from one light that reaches the surface past shadowing geometry (transparent layers
// filter it; objects the light excludes do not block).
Vector ShadowFilter(const RenderScene& scene, const ShadingSetup& setup, const RenderLight& light,
                    const Surface& s, Int32 startTriangle, UInt64 generation) {
  Ray shadow;
  shadow.p = s.point;
  Float tMax = 0;
  if (light.kind == LightKind::kDistant) {
    shadow.v = -light.mg.v3.GetNormalized();
    tMax = std::numeric_limits<Float>::infinity();
  } else {
    const Vector to = light.mg.off - s.point;
    tMax = to.GetLength();
    shadow.v = to / tMax;
    tMax *= 1 - 1e-9;
  }
  const Float eps = kSelfHitEpsilon * std::max<Float>(1, s.point.GetLength());
  auto excluded = [&](Int32 triangle) {
    const SceneObject& o = scene.objects[static_cast<size_t>(scene.triangles[static_cast<size_t>(triangle)].object)];
    for (UInt64 serial : light.excluded)
      if ((o.node && o.node->GetSerial() == serial) || (o.owner && o.owner->GetSerial() == serial)) return true;
    return false;
  };
  Vector filter(1, 1, 1);
  Float t0 = eps;
  Int32 skip = startTriangle;
  for (Int32 layer = 0; layer <= kMaxTransparentLayers; ++layer) {
    const SceneHit hit =
        Trace(scene, shadow, t0, tMax, [&](Int32 tri) { return tri != skip && !excluded(tri); });
    if (hit.triangle < 0) return filter;
    if (layer == kMaxTransparentLayers) break;
    const Surface blocker = SurfaceAt(scene, setup, shadow, hit);
    if (!blocker.material || !blocker.material->transparencyOn) return Vector();
    ChannelData cd;
    cd.p = blocker.uv;
    cd.vd = VolumeFor(scene, shadow, blocker, generation);
    filter = Mul(filter, TransparencyFilter(*blocker.material, cd));
    if (filter.x <= 0 && filter.y <= 0 && filter.z <= 0) return Vector();
    // Past this surface (a ray through a shared edge meets both its triangles at the same t).
    t0 = hit.t + eps;
    skip = hit.triangle;
  }
  return Vector();
}

// The texture coordinates where `other` meets the plane of the hit triangle (for the uv delta).
bool NeighbourUv(const Surface& s, const Ray& other, Vector& uv) {
  const Vector n = Cross(s.tri->p1 - s.tri->p0, s.tri->p2 - s.tri->p0);
  const Float denom = Dot(n, other.v);
  if (std::abs(denom) < 1e-300) return false;
  const Float t = Dot(s.tri->p0 - other.p, n) / denom;
  const Vector q = other.p + other.v * t;
  // Barycentrics of q (may lie outside the triangle).
  const Vector e1 = s.tri->p1 - s.tri->p0, e2 = s.tri->p2 - s.tri->p0, w = q - s.tri->p0;
  const Float d11 = Dot(e1, e1), d12 = Dot(e1, e2), d22 = Dot(e2, e2);
  const Float w1 = Dot(w, e1), w2 = Dot(w, e2);
  const Float det = d11 * d22 - d12 * d12;
  if (std::abs(det) < 1e-300) return false;
  const Float u = (d22 * w1 - d12 * w2) / det, v = (d11 * w2 - d12 * w1) / det;
  Vector camUv;
  if (BindingAt(*s.object, s.tri->polygon, q, camUv, TriangleUv(*s.tri, u, v))) {
    uv = camUv;
    return true;
  }
  return false;
}

}  // namespace

UInt64 NextShadingGeneration() { return ++setupGeneration; }

SampleResult ShadeSample(const RenderScene& scene, const ShadingSetup& setup, const Ray& ray, Float tMin, Float tMax,
                         const Ray* neighbour) {
  SampleResult result;
  const UInt64 generation = setup.Generation();
  Vector throughput(1, 1, 1);
  Float t0 = tMin;
  Int32 skip = -1;
  for (Int32 layer = 0; layer <= kMaxTransparentLayers; ++layer) {
    const SceneHit hit = Trace(scene, ray, t0, tMax, [&](Int32 tri) { return tri != skip; });
    if (hit.triangle < 0) break;
    const Surface s = SurfaceAt(scene, setup, ray, hit);
    if (layer == 0) {
      result.first = hit;
      result.position = s.point;
      result.alpha = 1;
    }
    ChannelData cd;
    cd.p = s.uv;
    Vector otherUv;
    if (layer == 0 && neighbour && NeighbourUv(s, *neighbour, otherUv))
      cd.d = Vector(std::abs(otherUv.x - s.uv.x), std::abs(otherUv.y - s.uv.y), 0);
    const RenderMaterial* m = s.material;
    Vector albedo = s.albedo, own, filter;
    bool lit = true;
    if (m) {
      cd.vd = VolumeFor(scene, ray, s, generation);
      if (!m->standard) {
        albedo = Vector(0.8, 0.8, 0.8);
      } else {
        lit = m->diffuseOn;
        albedo = m->diffuse;
        if (m->diffuseShader) albedo = Mul(albedo, SampleShader(m->diffuseShader, cd));
        if (m->luminanceOn) {
          own = m->luminance;
          if (m->luminanceShader) own = Mul(own, SampleShader(m->luminanceShader, cd));
        }
        filter = TransparencyFilter(*m, cd);
      }
    }
    if (lit) {
      for (const RenderLight& light : setup.Lights()) {
        Vector arriving = LightArriving(light, s.point, s.normal, s.object);
        if (arriving.x <= 0 && arriving.y <= 0 && arriving.z <= 0) continue;
        if (light.shadow) arriving = Mul(arriving, ShadowFilter(scene, setup, light, s, hit.triangle, generation));
        own += Mul(albedo, arriving);
      }
    }
    result.colour += Mul(throughput, Mul(Vector(1, 1, 1) - filter, own));
    throughput = Mul(throughput, filter);
    if (throughput.x <= 0 && throughput.y <= 0 && throughput.z <= 0) break;
    t0 = hit.t + kSelfHitEpsilon * std::max<Float>(1, s.point.GetLength());
    skip = hit.triangle;
  }
  return result;
}

}  // namespace render
}  // namespace cinema
