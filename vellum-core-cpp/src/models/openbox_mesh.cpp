// Projection-volume meshes. Rectangles are four points (-h, -v), (+h, -v), (+h, +v), (-h, +v) around
// their centre; joins and caps are wound so that faces look away from the origin as built.
#include "models/openbox_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellum_core {
namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Scale(const Vec& a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
// Dividing by a zero length would fill the result with NaN, so a zero vector comes back unchanged;
// callers that need a real direction must test the length first.
Vec Normalise(const Vec& a) {
  const double length = Length(a);
  return length > 0 ? Scale(a, 1 / length) : Vec{0, 0, 0};
}

// Returns the index of the first of its four points. The corner order is the same for every
// rectangle, so corner i of one pairs with corner i of another, which the joins rely on.
int32_t AppendRectangle(PolygonMesh& mesh, double d, double hw, double hh, double ch, double cv) {
  const auto start = static_cast<int32_t>(mesh.points.size());
  mesh.points.push_back({d, ch - hw, cv - hh});
  mesh.points.push_back({d, ch + hw, cv - hh});
  mesh.points.push_back({d, ch + hw, cv + hh});
  mesh.points.push_back({d, ch - hw, cv + hh});
  return start;
}

// The four side walls between two rectangles, given by their first indices. They face outwards
// when `b` lies farther along d than `a`; swapping the two reverses every wall.
void JoinRectangles(PolygonMesh& mesh, int32_t a, int32_t b) {
  mesh.polygons.push_back({a, a + 1, b + 1, b});
  mesh.polygons.push_back({a + 2, a + 3, b + 3, b + 2});
  mesh.polygons.push_back({a + 3, a, b, b + 3});
  mesh.polygons.push_back({a + 1, a + 2, b + 2, b + 1});
}

// Appends the slide rectangle's points and its quad as the last polygon.
void AppendSlide(PolygonMesh& mesh, const PolygonMesh& slide) {
  // The slide's own indices start at 0, so they must be moved past the points already present; the
  // shift has to be read before the insert.
  const auto shift = static_cast<int32_t>(mesh.points.size());
  mesh.points.insert(mesh.points.end(), slide.points.begin(), slide.points.end());
  std::vector<int32_t> quad = slide.polygons.front();
  for (int32_t& index : quad) index += shift;
  mesh.polygons.push_back(std::move(quad));
}

// NaN fails the first comparison and infinity the second test.
bool Valid(double size) { return size > 0 && std::isfinite(size); }

// Keeps the first index and reverses the others.
void Turn(std::vector<int32_t>& polygon) { std::reverse(polygon.begin() + 1, polygon.end()); }

// Orients every polygon of the mesh: a face looks away from the origin (towards it with
// `cameraInside`). A face whose plane passes through the origin (the beam walls, which run along rays
// from the lens) cannot be decided from the origin, where rounding alone would pick the side: it is
// decided from `inside`, a point inside the volume. Returns whether the last polygon was turned.
bool OrientPolygons(PolygonMesh& mesh, const Vec& inside, bool cameraInside) {
  bool lastTurned = false;
  for (size_t i = 0; i < mesh.polygons.size(); ++i) {
    std::vector<int32_t>& polygon = mesh.polygons[i];
    if (polygon.size() < 3) continue;
    const Vec& a = mesh.points[polygon[0]];
    const Vec& b = mesh.points[polygon[1]];
    const Vec& c = mesh.points[polygon[2]];
    // The normal comes from the first three points alone, so a quad is taken to be flat.
    const Vec normal = Cross(Sub(b, a), Sub(c, a));
    const Vec sum = Add(Add(a, b), c);
    double t = Dot(sum, normal);
    // `sum` is three times the centroid of a, b and c, hence the factor 3 on `inside`. The
    // tolerance is multiplied by both lengths, so the decision does not depend on the size of the
    // mesh.
    if (std::abs(t) <= 1e-9 * Length(sum) * Length(normal)) t = Dot(Sub(sum, Scale(inside, 3)), normal);
    const bool turn = cameraInside ? t > 0 : t <= 0;
    if (turn) Turn(polygon);
    if (i + 1 == mesh.polygons.size()) lastTurned = turn;
  }
  return lastTurned;
}

}  // namespace

PolygonMesh BuildRectangleMesh(double width, double height, double distance, double centreH, double centreV) {
  PolygonMesh mesh;
  AppendRectangle(mesh, distance, width / 2, height / 2, centreH, centreV);
  mesh.polygons.push_back({0, 1, 2, 3});
  return mesh;
}

PolygonMesh BuildBeamFrustumMesh(double width, double height, double distance, double sx, double sv,
                                 bool withSlide) {
  PolygonMesh mesh;
  const double a = width / 2, b = height / 2;
  // Half-sizes of the enclosure. The hole reaches at most a + |sx| sideways, less than 1.6 a +
  // |sx|, so it stays within the front face whatever the offset; the same holds vertically.
  const double ew = std::max(1.6 * a + std::abs(sx), 2 * a);
  const double eh = std::max(1.6 * b + std::abs(sv), 2 * b);
  const double big = std::max(ew, eh);
  const double near = std::min(big, distance);
  // By similar triangles from the lens, m scales the image down to the beam's cross-section at the
  // front face. A 100 x 100 image at distance 400 without offsets gives big = 100, near = 100 and
  // m = 0.25, so a 25 x 25 hole.
  const double m = distance > 0 ? near / distance : 1;

  mesh.points.reserve(20);
  mesh.polygons.reserve(14);
  const int32_t r0 = AppendRectangle(mesh, -0.5 * big, ew, eh, 0, 0);
  const int32_t r1 = AppendRectangle(mesh, near, ew, eh, 0, 0);
  const int32_t r2 = AppendRectangle(mesh, near, a * m, b * m, sx * m, sv * m);
  // Reversed index order, because the back cap has to face towards -d.
  mesh.polygons.push_back({r0 + 3, r0 + 2, r0 + 1, r0});
  JoinRectangles(mesh, r0, r1);
  // Four quads form a frame between the front face's outer edge and the hole, leaving the hole
  // itself open.
  for (int32_t i = 0; i < 4; ++i) {
    mesh.polygons.push_back({r1 + i, r1 + (i + 1) % 4, r2 + (i + 1) % 4, r2 + i});
  }
  // With m at or near 1 the image practically lies in the hole, and beam walls would have no
  // usable length.
  if (m < 0.999) {
    const int32_t r3 = AppendRectangle(mesh, distance, a, b, sx, sv);
    JoinRectangles(mesh, r2, r3);
  }
  if (withSlide) AppendSlide(mesh, BuildRectangleMesh(width, height, distance, sx, sv));
  return mesh;
}

bool BuildSideTriangles(const std::vector<std::array<double, 3>>& points, std::vector<std::vector<int32_t>>& polygons) {
  if (points.size() < 8) return false;
  Vec sum{0, 0, 0};
  for (int i = 4; i < 8; ++i) {
    const double length = Length(points[i]);
    if (!(length > 1e-12)) return false;
    // Adding unit vectors gives each corner the same say in the axis, however far away it is.
    sum = Add(sum, Scale(points[i], 1 / length));
  }
  if (!(Length(sum) > 1e-9)) return false;
  const Vec axis = Normalise(sum);
  for (int i = 0; i < 8; ++i) {
    // The projection below divides by this depth, so all eight points need a positive one. The
    // negated comparison also rejects NaN.
    if (!(Dot(axis, points[i]) > 1e-9)) return false;
  }

  // Picks a reference that is not nearly parallel to the axis; otherwise the subtraction that
  // makes e1 perpendicular would leave almost nothing to normalise.
  const Vec reference = std::abs(axis[0]) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0};
  const Vec e1 = Normalise(Sub(reference, Scale(axis, Dot(axis, reference))));
  const Vec e2 = Cross(axis, e1);

  // Central projection onto the plane at unit distance along the axis, angles around the centre of
  // the image rectangle's projection.
  double x[8], y[8], angle[8];
  double cx = 0, cy = 0;
  for (int i = 0; i < 8; ++i) {
    const double depth = Dot(axis, points[i]);
    x[i] = Dot(e1, points[i]) / depth;
    y[i] = Dot(e2, points[i]) / depth;
    if (i < 4) {
      cx += x[i] / 4;
      cy += y[i] / 4;
    }
  }
  for (int i = 0; i < 8; ++i) angle[i] = std::atan2(y[i] - cy, x[i] - cx);

  const auto sortByAngle = [&](int first) {
    std::array<int32_t, 4> order{first, first + 1, first + 2, first + 3};
    for (int i = 1; i < 4; ++i) {  // stable insertion sort
      const int32_t value = order[i];
      int j = i;
      for (; j > 0 && angle[order[j - 1]] > angle[value]; --j) order[j] = order[j - 1];
      order[j] = value;
    }
    return order;
  };
  const std::array<int32_t, 4> A = sortByAngle(0);
  const std::array<int32_t, 4> B = sortByAngle(4);
  // Starts at the first corner whose angle is not below that of A[0]. If there is none, o stays 4,
  // and the modulo and the added turn below carry on from B[0] one revolution later.
  int o = 0;
  while (o < 4 && angle[B[o]] < angle[A[0]]) ++o;

  const double turn = 2 * std::numbers::pi;
  int i = 0, j = 0;
  // Walks both outlines once around, j counting edges of A and i edges of B. Each pass uses up one
  // edge, the one ending at the smaller angle, so 4 + 4 edges give eight triangles. If both
  // outlines have the same angles, the tie goes to A: first (A0, B0, A1), then (A1, B0, B1).
  while (i < 4 || j < 4) {
    // A whole turn is added on each wrap past index 3, so the angles keep rising and stay
    // comparable across the jump of atan2 at pi.
    const double nextA = angle[A[(j + 1) % 4]] + turn * ((j + 1) / 4);
    const double nextB = angle[B[(o + i + 1) % 4]] + turn * ((o + i + 1) / 4);
    if (i == 4 || (j < 4 && !(nextB < nextA))) {
      polygons.push_back({A[j % 4], B[(o + i) % 4], A[(j + 1) % 4]});
      ++j;
    } else {
      polygons.push_back({A[j % 4], B[(o + i) % 4], B[(o + i + 1) % 4]});
      ++i;
    }
  }
  return true;
}

bool BuildOpenBoxMesh(const OpenBoxParameters& p, OpenBoxMesh& result) {
  result = OpenBoxMesh{};
  if (!Valid(p.width) || !Valid(p.height) || !Valid(p.distance)) return false;

  bool standard = false;
  // One corner at the origin is enough to select the standard form, and the default corners are
  // all zero.
  for (const auto& corner : p.corners) {
    if (std::abs(corner[0]) + std::abs(corner[1]) + std::abs(corner[2]) < 1e-9) standard = true;
  }

  PolygonMesh mesh;
  Vec inside;
  if (standard) {
    mesh = BuildBeamFrustumMesh(p.width, p.height, p.distance, p.offsetH, p.offsetV, p.slide);
    // Half-way from the lens to the image centre: inside the beam and inside the enclosure.
    inside = {p.distance / 2, p.offsetH / 2, p.offsetV / 2};
  } else {
    const double k = std::clamp(std::isfinite(p.cornerScale) ? p.cornerScale : 1.0, 0.001, 1000.0);
    const double d = p.distance * k;
    mesh.points = {{d, k * (p.offsetH - p.width / 2), k * (p.offsetV - p.height / 2)},
                   {d, k * (p.offsetH + p.width / 2), k * (p.offsetV - p.height / 2)},
                   {d, k * (p.offsetH + p.width / 2), k * (p.offsetV + p.height / 2)},
                   {d, k * (p.offsetH - p.width / 2), k * (p.offsetV + p.height / 2)},
                   p.corners[0], p.corners[1], p.corners[2], p.corners[3]};
    // On failure no polygons were added, so the fallback joins equal indices with four plain
    // quads. Their winding does not matter yet, as OrientPolygons settles it.
    if (!BuildSideTriangles(mesh.points, mesh.polygons)) {
      for (int32_t i = 0; i < 4; ++i) mesh.polygons.push_back({i + 4, (i + 1) % 4 + 4, (i + 1) % 4, i});
    }
    inside = {0, 0, 0};
    // Must run before the slide is appended: the weight 1/8 counts on exactly eight points.
    for (const auto& point : mesh.points) inside = Add(inside, Scale(point, 1.0 / 8));
    if (p.slide) {
      AppendSlide(mesh, BuildRectangleMesh(p.width * k, p.height * k, d, p.offsetH * k, p.offsetV * k));
    }
  }

  // Orientation comes before the conversion, while triangles still have three indices; reversing
  // (a, b, c, c) would move the repeated index away from the end.
  const bool slideTurned = OrientPolygons(mesh, inside, p.cameraInside);
  result.mesh = PolygonMeshToScene(mesh);
  result.hasSlide = p.slide && !result.mesh.polygons.empty();
  if (result.hasSlide) {
    // UVWs follow the polygon's index order. A turned slide runs 0, 3, 2, 1, so the second and
    // fourth entries swap and each point keeps its coordinate: point 1 has (1, 1, 0) either way.
    result.slideUvws = slideTurned ? std::array<Vec, 4>{Vec{0, 1, 0}, Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{1, 1, 0}}
                                   : std::array<Vec, 4>{Vec{0, 1, 0}, Vec{1, 1, 0}, Vec{1, 0, 0}, Vec{0, 0, 0}};
  }
  return true;
}

}  // namespace vellum_core
