/*
 * Turns a cube object's size parameter into corner points and quads, and can wrap that mesh in a
 * new polygon object. Both uses go through MeshPrimitive, so the shape is defined once.
 */
#include "documents/primitives.h"

#include <algorithm>

#include "core/node_access.h"

namespace cinema::host {

bool IsPrimitive(const BaseObject* op) { return op && op->GetType() == Ocube; }

PrimitiveMesh MeshPrimitive(const BaseObject* op) {
  PrimitiveMesh mesh;
  if (!IsPrimitive(op)) return mesh;
  const BaseContainer* bc = op->GetDataInstance();
  const Vector size = bc ? bc->GetVector(1100, Vector(200, 200, 200)) : Vector(200, 200, 200);
  const Vector h = size * 0.5;
  // Corners lie half the size from the origin, so size 200 gives coordinates of 100 and -100. The
  // polygons index this list, so the order is fixed: {0, 1, 3, 2} picks the four points at -h.z.
  mesh.points = {{-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z},
                 {h.x, -h.y, h.z},   {h.x, h.y, h.z},   {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}};
  mesh.polygons = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6}, {6, 7, 1, 0}, {1, 7, 5, 3}, {6, 0, 2, 4}};
  return mesh;
}

PolygonObject* BuildPrimitiveCache(const BaseObject* op) {
  if (!IsPrimitive(op)) return nullptr;
  const PrimitiveMesh mesh = MeshPrimitive(op);
  // The host's own build: no allocation fault site, so the hits that tests count on module
  // allocations stay as they were.
  auto* poly = static_cast<PolygonObject*>(HostNodeAccess::NewTypedObject(Opolygon));
  // Must come before the copies, which write through raw pointers and do not grow the arrays.
  poly->ResizeObject(static_cast<Int32>(mesh.points.size()), static_cast<Int32>(mesh.polygons.size()));
  std::copy(mesh.points.begin(), mesh.points.end(), poly->GetPointW());
  std::copy(mesh.polygons.begin(), mesh.polygons.end(), poly->GetPolygonW());
  poly->SetName(op->GetName());
  return poly;
}

}  // namespace cinema::host
