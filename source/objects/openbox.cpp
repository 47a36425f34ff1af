// The OpenBox generator (hidden from the menus): registration, defaults and the projection-volume
// output with its "diapo" selection and slide UVs.
#include "objects/openbox.h"

#include "core/command_icons.h"
#include "core/registration.h"
#include "objects/scene_meshes.h"
#include "models/openbox_mesh.h"

namespace cinema {

// Builds the projection volume from container parameters and, when it has a slide, tags that face
// with a selection and its own UVs. Init leaves the corners, the corner scale and the inside flag
// unwritten, so the build reads those with fallbacks until something else sets them. The mesh
// builder puts the slide face last, and both tags depend on that position.
Bool OpenBoxObject::Init(GeListNode* node, Bool isCloneInit) {
  if (isCloneInit) return true;
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  bc->SetFloat(kOpenBoxWidth, 100);
  bc->SetFloat(kOpenBoxHeight, 100);
  bc->SetFloat(kOpenBoxDistance, 100);
  bc->SetFloat(kOpenBoxOffsetH, 0);
  bc->SetFloat(kOpenBoxOffsetV, 0);
  bc->SetBool(kOpenBoxSlide, true);
  return true;
}

BaseObject* OpenBoxObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  vellum_core::OpenBoxParameters p;
  p.width = bc->GetFloat(kOpenBoxWidth, 100);
  p.height = bc->GetFloat(kOpenBoxHeight, 100);
  p.distance = bc->GetFloat(kOpenBoxDistance, 100);
  p.offsetH = bc->GetFloat(kOpenBoxOffsetH, 0);
  p.offsetV = bc->GetFloat(kOpenBoxOffsetV, 0);
  p.slide = bc->GetBool(kOpenBoxSlide, true);
  // The four corners sit at consecutive ids, so i = 2 reads kOpenBoxCorner0 + 2 = 2012;
  // renumbering the parameters must keep them adjacent.
  for (Int32 i = 0; i < 4; ++i) {
    const Vector c = bc->GetVector(kOpenBoxCorner0 + i);
    p.corners[i] = {c.x, c.y, c.z};
  }
  p.cornerScale = bc->GetFloat(kOpenBoxCornerScale, 1);
  p.cameraInside = bc->GetBool(kOpenBoxCameraInside, false);
  vellum_core::OpenBoxMesh result;
  if (!vellum_core::BuildOpenBoxMesh(p, result)) return nullptr;
  // The UVs live on the UVW tag below, never per point.
  result.mesh.uvws.clear();
  PolygonObject* poly = BuildPolygonObject(result.mesh);
  if (!poly) return nullptr;
  const Int32 count = poly->GetPolygonCount();
  // The count check guards the index count - 1, which would be -1 for a mesh without polygons.
  if (result.hasSlide && count > 0) {
    if (auto* sel = static_cast<SelectionTag*>(BaseTag::Alloc(Tpolygonselection))) {
      sel->SetName(String(vellum_core::kSlideSelectionName));
      // With 5 polygons this selects index 4, the slide.
      sel->GetBaseSelect()->Select(count - 1);
      poly->InsertTag(sel);
    }
    // The tag has room for the whole polygon count because it is indexed by polygon, though only
    // the slide's entry is filled here.
    if (UVWTag* uvw = UVWTag::Alloc(count)) {
      const auto& t = result.slideUvws;
      auto v = [](const std::array<double, 3>& a) { return Vector(a[0], a[1], a[2]); };
      uvw->SetSlow(count - 1, v(t[0]), v(t[1]), v(t[2]), v(t[3]));
      poly->InsertTag(uvw);
    }
  }
  poly->Message(MSG_UPDATE);
  return poly;
}

Bool RegisterOpenBox() {
  return RegisterObjectWithIcon(kOpenBoxObjectId, String("OpenBox"), OBJECT_GENERATOR | PLUGINFLAG_HIDEPLUGINMENU, OpenBoxObject::Alloc, String("oopenbox"), -1, 0);
}

}  // namespace cinema
