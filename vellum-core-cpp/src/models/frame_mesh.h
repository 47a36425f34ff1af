// The rigging frame's cage: eight chamfered corner pieces mirrored into the octants of a W x H x D box
// centred on the origin, joined by square bars; on a side too short for bars the corner pieces meet.
#pragma once

#include "models/scene_mesh.h"

namespace vellum_core {

constexpr int32_t kFrameCornerPoints = 42;
constexpr int32_t kFrameCornerPolygons = 32;

// Scene units (centimetres), the defaults of the Frame object.
struct FrameParameters {
  double width = 200;
  double height = 200;
  double depth = 200;
  double thickness = 9;  // bar thickness; outside (0, smallest size / 2) a quarter of the smallest size
};

// The bar thickness in use: `thickness` when 0 < thickness < min(W, H, D) / 2, else min(W, H, D) / 4.
double FrameBarThickness(const FrameParameters& parameters);

// Builds the cage into `mesh` (no UVWs): 336 points less 32 for every axis too short for bars, and
// 256 + 32 x (axes with bars) polygons, triangles as (a, b, c, c). Outer faces lie exactly on the
// requested box. Returns false (and an empty mesh) when a size is not a positive finite number or
// the thickness is not finite. Pure; any thread.
bool BuildFrameMesh(const FrameParameters& parameters, SceneMesh& mesh);

}  // namespace vellum_core
