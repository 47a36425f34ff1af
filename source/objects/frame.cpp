// The Frame generator (hidden from the menus): registration, defaults and the cage mesh output.
#include "objects/frame.h"

#include "core/command_icons.h"
#include "core/registration.h"
#include "models/frame_mesh.h"
#include "objects/scene_meshes.h"

namespace cinema {

// Stores the cage's default sizes in a new object and, on each build, reads them back, has
// BuildFrameMesh make the mesh and wraps it in a polygon object with a Phong tag. The fallbacks
// used when reading repeat the defaults written here, so a container lacking a value builds the
// same cage; change both together.
Bool FrameObject::Init(GeListNode* node, Bool isCloneInit) {
  if (isCloneInit) return true;
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  bc->SetFloat(kFrameWidth, 200);
  bc->SetFloat(kFrameHeight, 200);
  bc->SetFloat(kFrameDepth, 200);
  bc->SetFloat(kFrameThickness, 9);
  return true;
}

BaseObject* FrameObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  vellum_core::FrameParameters p;
  p.width = bc->GetFloat(kFrameWidth, 200);
  p.height = bc->GetFloat(kFrameHeight, 200);
  p.depth = bc->GetFloat(kFrameDepth, 200);
  p.thickness = bc->GetFloat(kFrameThickness, 9);
  vellum_core::SceneMesh mesh;
  // A refused size ends the build before any host object is allocated, so there is nothing to free
  // on this path.
  if (!vellum_core::BuildFrameMesh(p, mesh)) return nullptr;
  PolygonObject* poly = BuildPolygonObject(mesh);
  if (!poly) return nullptr;
  // A missing Phong tag is tolerated: the cage is still returned, without its smoothing settings.
  if (BaseTag* phong = poly->MakeTag(Tphong)) {
    phong->GetDataInstance()->SetBool(1001, true);
    phong->GetDataInstance()->SetFloat(1002, 0.6981317007977318);
    phong->GetDataInstance()->SetBool(1003, true);
  }
  poly->Message(MSG_UPDATE);
  return poly;
}

Bool RegisterFrame() {
  return RegisterObjectWithIcon(kFrameObjectId, String("Frame"), OBJECT_GENERATOR | PLUGINFLAG_HIDEPLUGINMENU, FrameObject::Alloc, String("frame"), -1, 0);
}

}  // namespace cinema
