// The host's own parametric primitives as polygon geometry: the one tessellation that the cache
// build of an evaluation and the renderer share.
#pragma once

#include <vector>

#include "cinema/polygon_object.h"

namespace cinema::host {

struct PrimitiveMesh {
  std::vector<Vector> points;     // object space
  std::vector<CPolygon> polygons;  // outward quads
};

// True for the built-in types that build a polygon cache (the cube, 5159).
bool IsPrimitive(const BaseObject* op);
// The primitive's geometry from its parameters; empty for any other object. The cube (size 1100,
// 200 on each axis when absent) gives 8 corners and six outward quads: -Z, +X, +Z, -X, +Y, -Y.
PrimitiveMesh MeshPrimitive(const BaseObject* op);
// A free polygon object holding MeshPrimitive(op), named as the primitive; null for any other
// object.
PolygonObject* BuildPrimitiveCache(const BaseObject* op);

}  // namespace cinema::host
