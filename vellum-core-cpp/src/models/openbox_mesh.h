// The projection volume: the beam from the lens (origin) to the image, in its standard form leaving
// through a hole in the front of an enclosure box, or in its corner form spanning between a scaled
// image rectangle and four corner points; optionally with the image as a separate "diapo" face.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "models/polygon_mesh.h"

namespace vellum_core {

constexpr const char* kSlideSelectionName = "diapo";

// Builders in the mesh frame (d, h, v).

// The standard form: enclosure (cap, walls, front face with the hole), the beam from the hole to the
// image when the image lies beyond the enclosure, and with `withSlide` the image as the last quad.
// Quads face outwards as built. 12 points / 9 quads with the image inside the enclosure, else 16 / 13;
// the slide adds 4 / 1.
PolygonMesh BuildBeamFrustumMesh(double width, double height, double distance, double offsetH, double offsetV,
                                 bool withSlide);

// A W x H rectangle centred on (ch, cv) at distance d: four points and the polygon (0, 1, 2, 3).
PolygonMesh BuildRectangleMesh(double width, double height, double distance, double centreH, double centreV);

// The corner form's walls: eight triangles between points 0 .. 3 (the scaled image rectangle) and
// 4 .. 7 (the corners), appended to `polygons` as three-index lists. Returns false, adding nothing,
// when a corner is (nearly) at the origin, the corners have no common direction, or a point does not
// lie in front of the origin along it.
bool BuildSideTriangles(const std::vector<std::array<double, 3>>& points, std::vector<std::vector<int32_t>>& polygons);

// The OpenBox object's parameters (scene units), with their defaults.
struct OpenBoxParameters {
  double width = 100;     // image width W at the far end
  double height = 100;    // image height H
  double distance = 100;  // from the origin to the image plane
  double offsetH = 0;     // horizontal offset of the image centre
  double offsetV = 0;     // vertical offset of the image centre
  bool slide = true;      // build the "diapo" face
  std::array<std::array<double, 3>, 4> corners{};  // corner form, mesh frame (d, h, v); unused when any is zero
  double cornerScale = 1;     // scale of the image rectangle in the corner form, clamped to [0.001, 1000]
  bool cameraInside = false;  // faces turned towards the inside of the volume
};

// What the OpenBox object copies into its polygon object: points already in the scene frame
// (X = -h, Y = v, Z = -d), polygons with triangles as (a, b, c, c). With `hasSlide` the last polygon is
// the image: the host selects it as "diapo" and gives it `slideUvws` (every other polygon's UVWs are 0).
struct OpenBoxMesh {
  SceneMesh mesh;
  bool hasSlide = false;
  std::array<std::array<double, 3>, 4> slideUvws{};
};

// The whole OpenBox: standard or corner form, then every face oriented away from the inside of the
// volume (towards it with `cameraInside`). Returns false (and an empty result) when W, H or the
// distance is not a positive finite number. Pure; any thread.
bool BuildOpenBoxMesh(const OpenBoxParameters& parameters, OpenBoxMesh& result);

}  // namespace vellum_core
