// Scene meshes: polygon objects with their UVW tag from mesh triples, and the procedural body.
#include "objects/scene_meshes.h"

namespace cinema {

// Turns a plain mesh into a host polygon object: allocate, copy the points, copy the polygons,
// then derive the UVW tag from the polygons just written. The procedural body path first fills a
// mesh from the model, runs it through the same builder and only then moves the object, so its
// points stay in local space. The caller owns the returned object.
PolygonObject* BuildPolygonObject(const vellum_core::SceneMesh& mesh) {
  if (mesh.points.empty() || mesh.polygons.empty()) return nullptr;
  const Int32 pointCount = static_cast<Int32>(mesh.points.size());
  const Int32 polygonCount = static_cast<Int32>(mesh.polygons.size());
  PolygonObject* op = PolygonObject::Alloc(pointCount, polygonCount);
  if (!op) return nullptr;
  Vector* points = op->GetPointW();
  CPolygon* polygons = op->GetPolygonW();
  if (!points || !polygons) {
    // Free takes a BaseObject pointer by reference, which a PolygonObject pointer cannot bind to.
    BaseObject* doomed = op;
    BaseObject::Free(doomed);
    return nullptr;
  }
  for (Int32 i = 0; i < pointCount; ++i) points[i] = Vector(mesh.points[i][0], mesh.points[i][1], mesh.points[i][2]);
  for (Int32 i = 0; i < polygonCount; ++i) {
    const auto& p = mesh.polygons[i];
    polygons[i] = CPolygon(p[0], p[1], p[2], p[3]);
  }
  // UVWs are looked up by point index, so the counts must match: 8 points with 24 UVWs get no tag.
  if (mesh.uvws.size() == mesh.points.size()) {
    if (auto* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, polygonCount))) {
      auto corner = [&](Int32 index) {
        if (index < 0 || index >= pointCount) return Vector();
        const auto& t = mesh.uvws[index];
        return Vector(t[0], t[1], t[2]);
      };
      for (Int32 i = 0; i < polygonCount; ++i) {
        const CPolygon& p = polygons[i];
        uvw->SetSlow(i, corner(p.a), corner(p.b), corner(p.c), corner(p.d));
      }
    }
  }
  op->Message(MSG_UPDATE);
  return op;
}

PolygonObject* CreateProceduralBodyObject(const vellum_core::ProceduralModel& model, const Vector& offset) {
  vellum_core::SceneMesh mesh;
  if (!vellum_core::BuildProceduralBodySceneMesh(model, mesh)) return nullptr;
  PolygonObject* op = BuildPolygonObject(mesh);
  if (!op) return nullptr;
  Matrix ml = op->GetMl();
  ml.off = offset;
  op->SetMl(ml);
  return op;
}

}  // namespace cinema
