// Atlas layout and the six-quad box of the procedural body. Each island shows its face from outside,
// upright; top and bottom have the back edge at the island's top.
#include "models/body_atlas.h"

#include <algorithm>
#include <cmath>

namespace vellum_core {

BodyAtlas ComputeBodyAtlas(double w, double h, double d) {
  BodyAtlas atlas;
  atlas.width = w + std::max(d, w) + 6;
  atlas.height = 2 * h + d + 8;
  atlas.islands[kBodyFront] = {2, 2, w, h};
  atlas.islands[kBodyBack] = {2, h + 4, w, h};
  atlas.islands[kBodyRight] = {w + 4, 2, d, h};
  atlas.islands[kBodyLeft] = {w + 4, h + 4, d, h};
  atlas.islands[kBodyTop] = {2, 2 * h + 6, w, d};
  atlas.islands[kBodyBottom] = {w + 4, 2 * h + 6, w, d};
  return atlas;
}

Model3DGeometry BuildProceduralBodyMesh(double width, double height, double depth) {
  Model3DGeometry geometry;
  const auto valid = [](double size) { return size > 0 && std::isfinite(size); };
  if (!valid(width) || !valid(height) || !valid(depth)) return geometry;

  const BodyAtlas atlas = ComputeBodyAtlas(100 * width, 100 * height, 100 * depth);
  const double w = width / 2, h = height / 2, D = depth;
  using P = std::array<double, 3>;
  // Per face, corners in the order (left, top), (left, bottom), (right, bottom), (right, top) of its island.
  const std::array<std::array<P, 4>, kBodyFaceCount> corners = {{
      {{{-w, +h, 0}, {-w, -h, 0}, {+w, -h, 0}, {+w, +h, 0}}},      // front
      {{{+w, +h, -D}, {+w, -h, -D}, {-w, -h, -D}, {-w, +h, -D}}},  // back
      {{{+w, +h, 0}, {+w, -h, 0}, {+w, -h, -D}, {+w, +h, -D}}},    // right
      {{{-w, +h, -D}, {-w, -h, -D}, {-w, -h, 0}, {-w, +h, 0}}},    // left
      {{{-w, +h, -D}, {-w, +h, 0}, {+w, +h, 0}, {+w, +h, -D}}},    // top
      {{{+w, -h, -D}, {+w, -h, 0}, {-w, -h, 0}, {-w, -h, -D}}},    // bottom
  }};

  geometry.points.reserve(24);
  geometry.uvs.reserve(24);
  geometry.polygons.reserve(6);
  for (int face = 0; face < kBodyFaceCount; ++face) {
    const AtlasIsland& island = atlas.islands[face];
    const double left = island.x0 / atlas.width, right = (island.x0 + island.width) / atlas.width;
    const double top = island.y0 / atlas.height, bottom = (island.y0 + island.height) / atlas.height;
    const std::array<std::array<double, 2>, 4> uvs = {{{left, top}, {left, bottom}, {right, bottom}, {right, top}}};
    const auto n = static_cast<int32_t>(geometry.points.size());
    for (int corner = 0; corner < 4; ++corner) {
      geometry.points.push_back(corners[face][corner]);
      geometry.uvs.push_back(uvs[corner]);
    }
    geometry.polygons.push_back({n, n + 1, n + 2, n + 3});
  }
  return geometry;
}

}  // namespace vellum_core
