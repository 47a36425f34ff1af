// Lens tube: cross-section rings of N points, all starting in the same direction so that point k of
// one ring lies beside point k of the next, joined by quads; a back cap fan; mitred or rounded bends;
// and the front section (lip, front face, annulus, recess and the glass dome).
#include "models/lens_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellum_core {
namespace {

using Vec = std::array<double, 3>;

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Scale(const Vec& a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Length(const Vec& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
// A zero vector stays zero.
Vec Normalise(const Vec& a) {
  const double length = Length(a);
  return length > 0 ? Scale(a, 1 / length) : Vec{0, 0, 0};
}

class LensBuilder {
 public:
  LensBuilder(SceneMesh& mesh, int32_t segments) : mesh_(mesh), n_(segments) {}

  int32_t PointCount() const { return static_cast<int32_t>(mesh_.points.size()); }
  int32_t PolygonCount() const { return static_cast<int32_t>(mesh_.polygons.size()); }

  // Appends a ring of radius `radius` around `centre` across `axis`; returns its first point index.
  int32_t AppendRing(const Vec& centre, const Vec& axis, double radius) {
    const Vec n = Normalise(axis);
    Vec side = Cross(n, {0, 1, 0});
    if (Length(side) < 1e-6) side = Cross(n, {0, 0, 1});
    const Vec u = Normalise(side);
    const Vec v = Normalise(Cross(n, u));
    const int32_t start = PointCount();
    for (int32_t k = 0; k < n_; ++k) {
      const double t = 2 * std::numbers::pi * k / n_;
      mesh_.points.push_back(Add(centre, Add(Scale(u, radius * std::cos(t)), Scale(v, radius * std::sin(t)))));
    }
    return start;
  }

  // Ring from explicit points: point k of the ring is `pointAt(t)` with t = 2 pi k / N.
  template <typename PointAt>
  int32_t AppendRingOf(PointAt pointAt) {
    const int32_t start = PointCount();
    for (int32_t k = 0; k < n_; ++k) mesh_.points.push_back(pointAt(2 * std::numbers::pi * k / n_));
    return start;
  }

  void JoinRings(int32_t a, int32_t b) {
    for (int32_t k = 0; k < n_; ++k) {
      const int32_t next = (k + 1) % n_;
      mesh_.polygons.push_back({a + k, a + next, b + next, b + k});
    }
  }

  void Triangle(int32_t a, int32_t b, int32_t c) { mesh_.polygons.push_back({a, b, c, c}); }

  // Fan over the first ring (start 0) facing backwards.
  void BackCap() {
    const int32_t centre = PointCount();
    mesh_.points.push_back({0, 0, 0});
    for (int32_t k = 0; k < n_; ++k) Triangle(centre, (k + 1) % n_, k);
  }

  // S + 1 rings along an arc in the XZ plane from angle a0 to a1; joins `previous` to the first and
  // each ring to the next. Returns the last ring.
  int32_t AppendBendRings(int32_t previous, const Vec& centre, double rho, double a0, double a1, int32_t steps,
                          double radius) {
    for (int32_t i = 0; i <= steps; ++i) {
      const double a = a0 + (a1 - a0) * i / steps;
      const Vec ringCentre = Add(centre, {rho * std::cos(a), 0, rho * std::sin(a)});
      const Vec axis = a1 < a0 ? Vec{std::sin(a), 0, -std::cos(a)} : Vec{-std::sin(a), 0, std::cos(a)};
      const int32_t ring = AppendRing(ringCentre, axis, radius);
      JoinRings(previous, ring);
      previous = ring;
    }
    return previous;
  }

  // Lip, front face, annulus, recess and the glass dome, from the last ring of the tube.
  int32_t AppendLensFront(int32_t last, const Vec& base, const Vec& direction, double length, double diameter,
                          int32_t& glassStart) {
    const Vec n = Normalise(direction);
    const double r = diameter / 2;
    double g = r;
    const auto step = [&](double radius, double offset) {
      const int32_t ring = AppendRing(Add(base, Scale(n, offset)), n, radius);
      JoinRings(last, ring);
      last = ring;
    };
    const double h = std::max(length, 0.0);
    const double l = std::min(h / 2, 0.3 * diameter);
    if (l > 0.0001) {
      step(r, -l);
      step(1.1 * r, -l);
      g = 1.1 * r;
    }
    step(g, 0);
    step(0.88 * g, 0);
    const double e = std::max(0.001, std::min(0.4 * h, 0.1 * diameter));
    step(0.84 * g, -e);
    step(0.78 * g, -e);
    glassStart = PolygonCount();
    step(0.7071 * 0.78 * g, 0.7071 * 0.8 * e - e);
    const int32_t apex = PointCount();
    mesh_.points.push_back(Add(base, Scale(n, 0.8 * e - e)));
    for (int32_t k = 0; k < n_; ++k) Triangle(apex, last + k, last + (k + 1) % n_);
    return last;
  }

 private:
  SceneMesh& mesh_;
  int32_t n_;
};

bool Finite(double value) { return std::isfinite(value); }

}  // namespace

bool CoupleLensParameters(LensGeneratorParameters& p) {
  if (p.type == 1 && p.l1 < p.diameter / 2) {
    p.l1 = p.diameter / 2;
    return true;
  }
  if (p.type == 2 && p.diameter >= p.l2) {
    p.l2 = p.diameter + 1;
    return true;
  }
  return false;
}

bool LensParametersValid(const LensGeneratorParameters& p) {
  if (!Finite(p.diameter) || !Finite(p.l1) || !Finite(p.l2) || !Finite(p.l3)) return false;
  if (p.diameter <= 0) return false;
  if ((p.type == 0 || p.type == 2) && p.l1 <= 0) return false;
  if ((p.type == 1 || p.type == 2) && p.l2 <= 0) return false;
  if (p.type == 1 && p.l1 < p.diameter / 2) return false;
  if (p.type == 2 && (p.diameter >= p.l2 || p.l3 <= 0)) return false;
  return true;
}

bool BuildLensMesh(int32_t type, double D, double L1, double L2, double L3, int32_t segments, int32_t bendSteps,
                   SceneMesh& mesh, int32_t& glassStart) {
  mesh = SceneMesh{};
  glassStart = -1;
  if (type < 0 || type > 2) return false;
  const int32_t n = std::clamp(segments, 3, kMaxLensSegments);
  const int32_t steps = std::clamp(bendSteps, 1, kMaxLensBendSteps);
  const double r = D / 2;
  const double pi = std::numbers::pi;
  LensBuilder lens(mesh, n);

  const int32_t ring0 = lens.AppendRing({0, 0, 0}, {0, 0, 1}, r);
  if (type == 0) {
    lens.BackCap();
    lens.AppendLensFront(ring0, {0, 0, L1}, {0, 0, 1}, L1, D, glassStart);
    return true;
  }

  if (type == 1) {
    int32_t last;
    if (steps == 1) {
      // Mitre ring in the plane x + z = L1.
      last = lens.AppendRingOf([&](double t) { return Vec{-r * std::cos(t), -r * std::sin(t), L1 + r * std::cos(t)}; });
      lens.JoinRings(ring0, last);
    } else {
      const double rho = std::min(std::max(L1 - 0.01, 0.01), D);
      last = lens.AppendBendRings(ring0, {rho, 0, L1 - rho}, rho, pi, pi / 2, steps, r);
    }
    lens.BackCap();
    lens.AppendLensFront(last, {D + L2, 0, L1}, {1, 0, 0}, L2, D, glassStart);
    return true;
  }

  int32_t last;
  double frontLength;
  if (steps == 1) {
    const int32_t a = lens.AppendRingOf([&](double t) { return Vec{-r * std::cos(t), -r * std::sin(t), L1 + r * std::cos(t)}; });
    lens.JoinRings(ring0, a);
    // Second mitre in the plane z - x = L1 - L2.
    last = lens.AppendRingOf([&](double t) { return Vec{L2 + r * std::cos(t), -r * std::sin(t), L1 + r * std::cos(t)}; });
    lens.JoinRings(a, last);
    frontLength = L3 - r;
  } else {
    const double rho = std::min({std::max(L3 - 0.01, 0.01), std::max(L1 - 0.01, 0.01), std::max(L2 / 2 - 0.01, 0.01), D});
    const int32_t first = lens.AppendBendRings(ring0, {rho, 0, L1 - rho}, rho, pi, pi / 2, steps, r);
    last = lens.AppendBendRings(first, {L2 - rho, 0, L1 - rho}, rho, pi / 2, 0, steps, r);
    frontLength = L3 - rho;
  }
  lens.BackCap();
  lens.AppendLensFront(last, {L2, 0, L1 - L3}, {0, 0, -1}, frontLength, D, glassStart);
  return true;
}

bool BuildLensGeneratorMesh(const LensGeneratorParameters& parameters, SceneMesh& mesh, int32_t& glassStart) {
  mesh = SceneMesh{};
  glassStart = -1;
  if (!LensParametersValid(parameters)) return false;
  return BuildLensMesh(parameters.type, parameters.diameter, parameters.l1, parameters.l2, parameters.l3,
                       parameters.segments, parameters.bendSteps, mesh, glassStart);
}

}  // namespace vellum_core
