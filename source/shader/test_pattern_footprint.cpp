// The footprint of one camera pixel on the Test Pattern card for rays that pass the slide towards
// the projector's light: the slide quad hit, the light behind it on the ray's line, and a
// pixel-sized offset projected from the light through the slide plane.
#include <cmath>

#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

Float Norm(const Vector& v) { return std::sqrt(Dot(v, v)); }
Vector Unit(const Vector& v) {
  const Float len = Norm(v);
  return len > 0 ? v * (1 / len) : Vector();
}

constexpr Float kUvTolerance = 0.002;
constexpr Float kMaxFootprint = 1e6;

}  // namespace

Bool EstimateProjectedFootprint(const ChannelData& cd, Float W, Float H, Float& footprint) {
  const VolumeData* vd = cd.vd;
  if (!vd || !vd->ray) return false;
  const Vector O = vd->ray->p, P = vd->p;
  const Vector D = P - O;
  const Float dist = Norm(D);
  if (!(dist > 1e-6)) return false;
  const Vector Dn = D * (1 / dist);

  const RayObject* op = vd->op;
  if (!op || !op->padr || !op->vadr || op->pcnt <= 0 || op->vcnt <= 0) return false;
  if (vd->lhit < 0 || vd->lhit >= op->vcnt) return false;
  const RayPolygon& poly = op->vadr[vd->lhit];
  for (Int32 index : {poly.a, poly.b, poly.d})
    if (index < 0 || index >= op->pcnt) return false;
  const Vector A = op->padr[poly.a];
  const Vector U = op->padr[poly.b] - A, V = op->padr[poly.d] - A;
  const Float uu = Dot(U, U), vv = Dot(V, V);
  if (uu <= 1e-12 || vv <= 1e-12) return false;

  const Float s = Dot(P - A, U) / uu, r = Dot(P - A, V) / vv;
  const Float u = cd.p.x - std::floor(cd.p.x), v = cd.p.y - std::floor(cd.p.y);
  if (!(std::abs(s - u) <= kUvTolerance && std::abs((1 - r) - v) <= kUvTolerance)) return false;
  const Vector N = Unit(Cross(U, V));

  // The projector's light: beyond the hit along the ray and on its line; the closest to the line
  // wins, visiting from the last light so that equal distances keep the later light.
  const Int32 lights = vd->GetLightCount();
  if (lights <= 0) return false;
  bool found = false;
  Float bestDelta = 0;
  Vector Lp;
  for (Int32 i = lights - 1; i >= 0; --i) {
    const RayLight* light = vd->GetLight(i);
    if (!light) continue;
    const Vector g = light->m.off - P;
    const Float tau = Dot(Dn, g);
    if (!(tau > 0)) continue;
    const Float delta = Norm(g - Dn * tau);
    if (delta > 0.02 * tau + 0.0001) continue;
    if (!found || delta < bestDelta) {
      found = true;
      bestDelta = delta;
      Lp = light->m.off;
    }
  }
  if (!found) return false;

  const RayCamera* camera = vd->GetRayCamera();
  if (!camera || std::abs(camera->zoom) <= 1e-12) return false;
  const Float z = camera->type == CAMERA_PERSPECTIVE ? (camera->mi * O).z : 1;
  const Float a = z / camera->zoom;
  if (a == 0 || !(std::abs(a) < 1e12)) return false;

  const Vector Hv = std::abs(Dn.y) < 0.9 ? Vector(0, 1, 0) : Vector(1, 0, 0);
  const Vector T1 = Unit(Cross(Dn, Hv));
  const Vector T2 = Cross(Dn, T1);
  Float F = 0;
  for (const Vector& T : {T1, T2}) {
    const Vector Q = O + T * a;
    const Float den = Dot(N, Q - Lp);
    if (!(std::abs(den) >= 1e-12)) return false;
    const Float lambda = Dot(N, P - Lp) / den;
    const Vector X = Lp + (Q - Lp) * lambda;
    const Float ds = Dot(X - P, U) / uu, dr = Dot(X - P, V) / vv;
    F = std::max(F, std::max(std::abs(ds) * W, std::abs(dr) * H));
  }
  if (!(F > 0 && F < kMaxFootprint)) return false;
  footprint = F;
  return true;
}

}  // namespace cinema
