// The Projector Builder object: registration, defaults, visibility, the live hierarchy with its
// casing material, and the save buttons.
#include "objects/projector_builder.h"

#include <cmath>

#include "core/command_icons.h"
#include "core/registration.h"
#include "objects/plugin_materials.h"
#include "objects/procedural_casing_objects.h"
#include "objects/scene_meshes.h"

namespace cinema {

// Turns the builder's parameters into a null holding a body and a lens, and keeps a casing
// material ready for them. The live build, the message handler and the casing name query all read
// the design through the same function, so equal parameters lead to the same material name. The
// message handler makes the material on the main thread; the build can then find it from whichever
// thread it runs on.
void ReadBuilderModel(const BaseContainer* data, vellum_core::ProceduralModel& model,
                      vellum_core::LensPlacement& placement) {
  const BaseContainer empty;
  const BaseContainer& bc = data ? *data : empty;
  model.width = bc.GetFloat(kBuilderWidth, 80);
  model.height = bc.GetFloat(kBuilderHeight, 40);
  model.depth = bc.GetFloat(kBuilderDepth, 110);
  model.mountX = bc.GetFloat(kBuilderMountX, 0);
  model.mountY = bc.GetFloat(kBuilderMountY, 0);
  model.lensType = bc.GetInt32(kBuilderLensType, 0);
  model.diameter = bc.GetFloat(kBuilderLensDiameter, 10);
  model.l1 = bc.GetFloat(kBuilderLensL1, 5);
  model.l2 = bc.GetFloat(kBuilderLensL2, 20);
  model.l3 = bc.GetFloat(kBuilderLensL3, 15);
  // The parameter is in radians and the model in degrees, so pi / 2 becomes 90.
  model.rotationDeg = bc.GetFloat(kBuilderLensRotation, 0) * 180.0 / M_PI;
  // Must come before the placement, which is computed from the normalised values.
  vellum_core::NormaliseProceduralModel(model);
  placement = vellum_core::ComputeLensPlacement(model);
}

Bool ProjectorBuilderObject::Init(GeListNode* node, Bool isCloneInit) {
  if (isCloneInit) return true;
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  bc->SetString(kBuilderProjectorName, String("Custom Projector"));
  bc->SetFloat(kBuilderWidth, 80);
  bc->SetFloat(kBuilderHeight, 40);
  bc->SetFloat(kBuilderDepth, 110);
  bc->SetFloat(kBuilderMountX, 0);
  bc->SetFloat(kBuilderMountY, 0);
  bc->SetString(kBuilderLensName, String("Custom Lens"));
  bc->SetInt32(kBuilderLensType, 0);
  bc->SetFloat(kBuilderLensDiameter, 16);
  bc->SetFloat(kBuilderLensL1, 15);
  bc->SetFloat(kBuilderLensL2, 20);
  bc->SetFloat(kBuilderLensL3, 15);
  bc->SetFloat(kBuilderLensRotation, 0);
  return true;
}

Bool ProjectorBuilderObject::GetDDescription(const GeListNode* node, Description* description, Int32& flags) {
  if (!node || !description) return false;
  if (!description->LoadDescription(kProjectorBuilderObjectId)) return false;
  flags |= DESCFLAGS_DESC_LOADED;
  const BaseContainer* bc = static_cast<const BaseList2D*>(node)->GetDataInstance();
  const Int32 type = bc ? bc->GetInt32(kBuilderLensType, 0) : 0;
  // Writes the flag in both directions, so a field hidden for one lens type shows again when the
  // type changes. Type 1, for example, shows L2 and the rotation but hides L3.
  auto hide = [&](Int32 id, bool hidden) {
    if (BaseContainer* settings = description->GetParameterI(DescID(id))) settings->SetBool(DESC_HIDE, hidden);
  };
  hide(kBuilderLensL2, type == 0);
  hide(kBuilderLensL3, type != 2);
  hide(kBuilderLensRotation, type == 0);
  return true;
}

Bool ProjectorBuilderObject::Message(GeListNode* node, Int32 type, void* data) {
  auto* op = static_cast<BaseObject*>(node);
  if (type == MSG_DESCRIPTION_COMMAND && data && op) {
    const auto* cmd = static_cast<const DescriptionCommand*>(data);
    // An empty id becomes 0, which matches neither button.
    const Int32 id = cmd->_descId.GetDepth() > 0 ? cmd->_descId[0].id : 0;
    if (id == kBuilderSaveLens || id == kBuilderSaveProjector) {
      SaveBuilderPreset(op, id == kBuilderSaveLens);
      return true;
    }
  }
  if ((type == MSG_DESCRIPTION_POSTSETPARAMETER || type == MSG_MENUPREPARE) && op && GeIsMainThread()) {
    // On creation the object may not be in a document yet, so the document sent with the message
    // is preferred to the object's own.
    BaseDocument* doc = type == MSG_MENUPREPARE && data ? static_cast<BaseDocument*>(data) : op->GetDocument();
    if (doc) {
      vellum_core::ProceduralModel model;
      vellum_core::LensPlacement placement;
      ReadBuilderModel(op->GetDataInstance(), model, placement);
      GetOrCreateBuilderCasingMaterial(model, placement, doc);
    }
  }
  return ObjectData::Message(node, type, data);
}

BaseObject* ProjectorBuilderObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  if (!op) return nullptr;
  // CheckCache returns true when the cache must be rebuilt, so the old hierarchy is reused only if
  // the parameters are unchanged as well.
  if (!op->CheckCache(hh) && !op->IsDirty(DIRTYFLAGS_DATA)) return op->GetCache();
  const BaseContainer* bc = op->GetDataInstance();
  vellum_core::ProceduralModel model;
  vellum_core::LensPlacement placement;
  ReadBuilderModel(bc, model, placement);
  // Shifting both parts by the negated exit point puts the light exit at the object's origin: an
  // exit at z = -20 moves everything by +20.
  const Vector offset(-placement.exitPoint[0], -placement.exitPoint[1], -placement.exitPoint[2]);
  BaseObject* root = BaseObject::Alloc(5140);
  if (!root) return nullptr;
  root->SetName(bc ? bc->GetString(kBuilderProjectorName, String("Custom Projector")) : String("Custom Projector"));
  root->GetDataInstance()->SetInt32(1000, 14);
  BaseObject* body = CreateProceduralBodyObject(model, offset);
  // Remembers which body was made, since the fallback cube gets no casing material.
  const bool procedural = body != nullptr;
  if (!body) body = CreateBodyCube(model, offset);
  if (body) {
    body->SetName(String("Body"));
    body->InsertUnder(root);
    if (procedural) ApplyBuilderCasingMaterial(model, placement, body, op->GetDocument());
  }
  if (BaseObject* lens = CreateLensObject(model, placement, offset)) {
    lens->SetName(bc ? bc->GetString(kBuilderLensName, String("Custom Lens")) : String("Custom Lens"));
    // InsertUnder adds a first child, so the lens ends up ahead of the body in the hierarchy.
    lens->InsertUnder(root);
  }
  return root;
}

Bool GetBuilderCasingName(const BaseObject* object, String& name) {
  // The type is checked first because the parameter ids have their meaning only on a builder
  // object.
  if (!object || object->GetType() != kProjectorBuilderObjectId) return false;
  const BaseContainer* bc = object->GetDataInstance();
  if (!bc) return false;
  vellum_core::ProceduralModel model;
  vellum_core::LensPlacement placement;
  ReadBuilderModel(bc, model, placement);
  name = BuilderCasingName(model, placement);
  return true;
}

Bool RegisterProjectorBuilder() {
  // OBJECT_GENERATOR is what makes the host call GetVirtualObjects for this object.
  return RegisterObjectWithIcon(kProjectorBuilderObjectId, String("Projector Builder"), OBJECT_GENERATOR, ProjectorBuilderObject::Alloc, String("oprojectorbuilder"), ICON_GENERATOR, 0);
}

}  // namespace cinema
