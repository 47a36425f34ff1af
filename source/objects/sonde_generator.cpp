// The Sonde probe object (hidden from the menus): registration, defaults, the display switches of
// older scenes, and the probe mesh output.
#include "objects/sonde_generator.h"

#include "core/command_icons.h"
#include "core/registration.h"
#include "objects/scene_meshes.h"
#include "models/polygon_mesh.h"
#include "models/probe_mesh.h"

namespace cinema {

namespace {
// Builds a probe mesh for the scene and, when a view is drawn, measures the light at the object's
// position and paints the result. The object's container is the shared state: Init and Message
// write the switches, while Draw and GetVirtualObjects read them afresh on each call. Draw works
// on the one measure_ member in a fixed order: measure, set the display options, then paint the
// marker and the readout.
constexpr double kProbeSize = 15;
constexpr Int32 kDocumentInfoReset = 1010;
}  // namespace

Bool SondeObject::Init(GeListNode* node, Bool isCloneInit) {
  if (!node) return false;
  // A clone takes its settings from the object it copies, so no defaults are written.
  if (isCloneInit) return true;
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (!bc) return false;
  bc->SetBool(kSondeProbeMesh, true);
  bc->SetBool(kSondeAlwaysReadout, false);
  bc->SetBool(kSondeShowLux, true);
  bc->SetBool(kSondeShowDistance, true);
  bc->SetBool(kSondeShowMmPerPixel, true);
  bc->SetBool(kSondeOcclusion, true);
  return true;
}

Bool SondeObject::Message(GeListNode* node, Int32 type, void* data) {
  // The type is tested before the cast below, because data points to a DocumentInfoData only for
  // this message.
  if (type == MSG_DOCUMENTINFO && node && data) {
    const Int32 kind = static_cast<const DocumentInfoData*>(data)->type;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (bc && (kind == MSG_DOCUMENTINFO_TYPE_LOAD || kind == kDocumentInfoReset))
      for (Int32 id : {kSondeShowLux, kSondeShowDistance, kSondeShowMmPerPixel})
        if (!bc->GetData(id)) bc->SetBool(id, true);
  }
  return ObjectData::Message(node, type, data);
}

Int32 SondeObject::Draw(BaseObject* op, Int32 drawpass, BaseDraw* bd, BaseDrawHelp* bh) {
  BaseDocument* doc = bh ? bh->GetDocument() : nullptr;
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (drawpass == DRAWPASS_OBJECT && op && bd && doc && bc) {
    const Bool shown = bc->GetBool(kSondeAlwaysReadout) || op->GetBit(BIT_ACTIVE);
    // Draw is called for each open view; this test keeps the measurement from being repeated in
    // the inactive ones.
    if (shown && doc->GetActiveBaseDraw() == bd) {
      const Vector position = op->GetMg().off;
      measure_.MeasureAt(doc, position, bc->GetBool(kSondeOcclusion), op);
      measure_.SetDisplayOptions(bc->GetBool(kSondeShowLux, true), bc->GetBool(kSondeShowDistance, true),
                                 bc->GetBool(kSondeShowMmPerPixel, true));
      measure_.DrawMarker(bd, position);
      measure_.DrawReadout(bd, position, op);
    }
  }
  return ObjectData::Draw(op, drawpass, bd, bh);
}

BaseObject* SondeObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return nullptr;
  // Switching the mesh off is not a failure, so the host still gets an object; a null pointer is
  // kept for failures.
  if (!bc->GetBool(kSondeProbeMesh, true)) return BaseObject::Alloc(5140);
  const vellum_core::SceneMesh mesh = vellum_core::PolygonMeshToScene(vellum_core::BuildProbeMesh(kProbeSize));
  PolygonObject* poly = BuildPolygonObject(mesh);
  if (!poly) return nullptr;
  // Each tag goes first, so the display tag ends up leading.
  if (BaseTag* phong = poly->MakeTag(Tphong)) {
    phong->GetDataInstance()->SetInt32(1001, 1);
    // The angle is 40 degrees in radians: 40 x pi / 180 = 0.69813.
    phong->GetDataInstance()->SetFloat(1002, 0.6981317007977318);
  }
  // A tag that cannot be made is skipped and the mesh is returned without it.
  if (BaseTag* compositing = poly->MakeTag(5637)) {
    for (Int32 id : {1000, 1001, 1002}) compositing->GetDataInstance()->SetInt32(id, 0);
  }
  if (BaseTag* display = poly->MakeTag(5613)) {
    display->GetDataInstance()->SetInt32(1007, 1);
    display->GetDataInstance()->SetInt32(1000, 4);
    display->GetDataInstance()->SetInt32(1013, 1);
  }
  // BuildPolygonObject sent its own update before these tags existed, so it is sent again.
  poly->Message(MSG_UPDATE);
  return poly;
}

Bool RegisterSondeObject() {
  // OBJECT_GENERATOR is the flag that makes the host call GetVirtualObjects.
  return RegisterObjectWithIcon(kSondeObjectId, String("Sonde"), OBJECT_GENERATOR | PLUGINFLAG_HIDEPLUGINMENU, SondeObject::Alloc, String("osonde"), ICON_SONDE, 0);
}

}  // namespace cinema
