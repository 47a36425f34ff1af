// The Lens Generator (hidden from the menus): a procedural projector lens. Registration, defaults,
// the parameter coupling after an edit and the mesh output with its "Glass" selection.
#include "objects/lens_generator.h"

#include <new>
#include <stdexcept>

#include "core/command_icons.h"
#include "core/registration.h"
#include "models/lens_mesh.h"
#include "objects/scene_meshes.h"

namespace cinema {

namespace {

// Builds a projector lens from container parameters and keeps those parameters buildable while
// they are edited. Message and GetVirtualObjects both read through this one function, so the
// coupling judges the same values that the mesh is made from. An edit passes through
// CoupleLensParameters, which may change lengths that are then written back; a build validates the
// values, makes the mesh, converts it and marks the glass polygons. The fallbacks here equal the
// defaults that Init writes, so a missing value acts like an untouched one.
vellum_core::LensGeneratorParameters ReadLensParameters(const BaseContainer& bc) {
  vellum_core::LensGeneratorParameters p;
  p.type = bc.GetInt32(kLensGenType, 0);
  p.diameter = bc.GetFloat(kLensGenDiameter, 10);
  p.l1 = bc.GetFloat(kLensGenLength1, 20);
  p.l2 = bc.GetFloat(kLensGenLength2, 20);
  p.l3 = bc.GetFloat(kLensGenLength3, 15);
  p.segments = bc.GetInt32(kLensGenSegments, 24);
  p.bendSteps = bc.GetInt32(kLensGenBendSteps, 1);
  return p;
}

}  // namespace

Bool LensGeneratorObject::Init(GeListNode* node, Bool isCloneInit) {
  if (isCloneInit) return true;
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  bc->SetInt32(kLensGenType, 0);
  bc->SetFloat(kLensGenDiameter, 10);
  bc->SetFloat(kLensGenLength1, 20);
  bc->SetFloat(kLensGenLength2, 20);
  bc->SetFloat(kLensGenLength3, 15);
  bc->SetInt32(kLensGenSegments, 24);
  bc->SetInt32(kLensGenBendSteps, 1);
  return true;
}

Bool LensGeneratorObject::Message(GeListNode* node, Int32 type, void* data) {
  if (type == MSG_DESCRIPTION_POSTSETPARAMETER && node) {
    auto* list = static_cast<BaseList2D*>(node);
    if (BaseContainer* bc = list->GetDataInstance()) {
      vellum_core::LensGeneratorParameters p = ReadLensParameters(*bc);
      // The lengths are kept from before the coupling, which changes p in place, so that the
      // comparison below can tell which of them moved.
      const double l1 = p.l1, l2 = p.l2;
      if (vellum_core::CoupleLensParameters(p)) {
        // Only a length that differs is set. Writing both each time would create parameter
        // changes, in reply to an edit, that alter nothing.
        if (p.l1 != l1) list->SetParameter(DescID(kLensGenLength1), GeData(p.l1));
        if (p.l2 != l2) list->SetParameter(DescID(kLensGenLength2), GeData(p.l2));
      }
    }
  }
  // The default handling runs for the coupled edit too, after the lengths have been corrected.
  return ObjectData::Message(node, type, data);
}

BaseObject* LensGeneratorObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  const vellum_core::LensGeneratorParameters p = ReadLensParameters(*bc);
  if (!vellum_core::LensParametersValid(p)) return nullptr;
  vellum_core::SceneMesh mesh;
  // Stays -1 unless the mesh builder reports where the glass begins; with -1 no selection tag is
  // made.
  Int32 glassStart = -1;
  // The counts are bounded, so the mesh is small; should its lists still fail to grow, the object
  // builds nothing, as when the host cannot allocate it.
  try {
    if (!vellum_core::BuildLensGeneratorMesh(p, mesh, glassStart)) return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  PolygonObject* poly = BuildPolygonObject(mesh);
  if (!poly) return nullptr;
  if (BaseTag* phong = poly->MakeTag(Tphong)) {
    phong->GetDataInstance()->SetBool(1001, true);
    phong->GetDataInstance()->SetFloat(1002, 0.6981317007977318);
  }
  if (glassStart >= 0) {
    if (auto* glass = static_cast<SelectionTag*>(poly->MakeTag(Tpolygonselection))) {
      glass->SetName(String(vellum_core::kGlassSelectionName));
      // The glass polygons are taken to be the tail of the mesh: with 100 polygons and a start of
      // 76, polygons 76 to 99 are selected. A change to the mesh builder must keep them last.
      for (Int32 i = glassStart; i < poly->GetPolygonCount(); ++i) glass->GetBaseSelect()->Select(i);
    }
  }
  poly->Message(MSG_UPDATE);
  return poly;
}

Bool RegisterLensGenerator() {
  return RegisterObjectWithIcon(kLensGeneratorObjectId, String("Lens Generator"), OBJECT_GENERATOR | PLUGINFLAG_HIDEPLUGINMENU, LensGeneratorObject::Alloc, String("lens_generator"), -1, 0);
}

}  // namespace cinema
