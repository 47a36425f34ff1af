// The catalogue body: body, lens and chassis of the resolved model (or of the generator's own size
// when no model resolves), their tags and materials, then the shared body assembly with the
// catalogue projection parts. Every part is placed at its own position plus the model's origin
// offset, so the lens exit lands on the generator's origin.
#include "scene/catalogue_body.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "objects/frame.h"
#include "objects/lens_generator.h"
#include "objects/plugin_materials.h"
#include "objects/procedural_casing_objects.h"
#include "objects/scene_meshes.h"
#include "projector/derived_values.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/stacking_and_envelope.h"
#include "scene/custom_body.h"
#include "scene/projection_parts.h"
#include "scene/stack_units.h"

namespace cinema {
namespace {

// Assembles a projector's visible parts under one root null, from a valid model record where there
// is one and from the generator's own parameters otherwise. A projector in custom mode is handed
// to BuildCustomBody early on. For the rest, the lens state, the body box and the origin offset
// are settled first, because the body, lens and chassis steps all draw on them. The finished parts
// then go to AssembleBody with the stack offsets and the projection context. Along the way the
// caller's lens reference is filled in, if one was given.
constexpr Int32 kNullObjectId = 5140;
constexpr Int32 kCubeObjectId = 5159;
constexpr Int32 kPolygonObjectId = 5100;
constexpr Int32 kPhongTagId = 5612;
constexpr Int32 kCubeSize = 1100;
constexpr Float kBodyPhongDegrees = 80;
constexpr Float kLensPhongDegrees = 70;
const Vector kWhite(1, 1, 1);

// `fallback` (the default size) for a value at or below 0 or one that is not a number.
Float PositiveOr(Float value, Float fallback) { return std::isfinite(value) && value > 0 ? value : fallback; }
// A value that is not finite gives the minimum, since std::max alone could let a NaN through.
Float AtLeast(Float value, Float minimum) { return std::isfinite(value) ? std::max(value, minimum) : minimum; }

// The box is in the model's own space, before the origin offset; each user of the centre adds that
// offset itself.
struct BodyBox {
  Float width = 80, height = 40, depth = 110;
  Vector centre;
};

BodyBox ReadBodyBox(const BaseContainer& data, const ModelRecord* model) {
  BodyBox box;
  if (model) {
    box.width = model->bodyWidth;
    box.height = model->bodyHeight;
    box.depth = model->bodyDepth;
  } else {
    box.width = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH), 80);
    box.height = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT), 40);
    box.depth = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_BODY_DEPTH), 110);
  }
  // Without a stored centre the front face lies at z 0 and the body runs back along +Z: a depth of
  // 110 puts the centre at z 55.
  box.centre = model && model->hasBodyCentre ? model->bodyCentre : Vector(0, 0, box.depth / 2);
  return box;
}

BaseObject* MakeRoot() {
  BaseObject* root = BaseObject::Alloc(kNullObjectId);
  if (!root) return nullptr;
  root->SetName(String("BoxOrigin"));
  BaseContainer* data = root->GetDataInstance();
  data->SetInt32(1000, 14);
  data->SetFloat(1001, 10.0);
  data->SetInt32(1003, 1);
  return root;
}

// Three attempts in order: the model's mesh, a procedural casing, a plain cube. Each is reached
// only when the one before it is not available or could not be made, and null comes back only if
// the cube fails too.
BaseObject* BuildBody(const ModelRecord* model, const BodyBox& box, const Vector& origin) {
  if (model && model->hasBodyMesh) {
    if (BaseObject* body = BuildPolygonObject(model->bodyMesh)) {
      body->SetRelPos(origin);
      AddPhongTag(body, kBodyPhongDegrees);
      return body;
    }
  }
  vellum_core::ProceduralModel casing;
  casing.width = box.width;
  casing.height = box.height;
  casing.depth = box.depth;
  casing.mountX = casing.mountY = 0;
  casing.lensType = vellum_core::kLensTypeStraight;
  casing.diameter = 10;
  casing.l1 = 5;
  casing.l2 = 20;
  casing.l3 = 15;
  casing.rotationDeg = 0;
  if (BaseObject* body = CreateProceduralBodyObject(casing, Vector())) {
    // The casing is placed by the middle of its front face, so half the depth comes off the
    // centre: 55 - 55 = 0 for the default box. The cube further down is placed by its centre and
    // needs no such step.
    body->SetRelPos(Vector(box.centre.x, box.centre.y, box.centre.z - box.depth / 2) + origin);
    return body;
  }
  BaseObject* cube = BaseObject::Alloc(kCubeObjectId);
  if (!cube) return nullptr;
  cube->GetDataInstance()->SetVector(kCubeSize, Vector(box.width, box.height, box.depth));
  cube->SetRelPos(box.centre + origin);
  return cube;
}

// Without a model the Lens Generator takes the generator's lens parameters, starts at the front face
// and is pitched half round, so its straight run leaves along -Z and a bend turns towards +X. Its
// exit point (as the procedural lens placement gives it for the same lens) in root space.
Vector StandInLensExit(const BaseContainer& data) {
  // These fallbacks and minimums must stay equal to those BuildLens gives the Lens Generator when
  // there is no model. If they drift apart, the computed exit no longer matches the lens that is
  // built and the exit misses the origin.
  const Float d = PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER), 10);
  const Float l1 = AtLeast(data.GetFloat(PROJECTOR_CUSTOM_LENS_L1), 0.001);
  const Float l2 = AtLeast(data.GetFloat(PROJECTOR_CUSTOM_LENS_L2), 0.001);
  const Float l3 = AtLeast(data.GetFloat(PROJECTOR_CUSTOM_LENS_L3), 0.001);
  switch (data.GetInt32(PROJECTOR_CUSTOM_LENS_TYPE)) {
    // With diameter 10, l1 5 and l2 20 the exit is at (30, 0, -5).
    case vellum_core::kLensTypeBent90: return Vector(d + l2, 0, -l1);
    // The last run comes back towards the body: l1 5, l2 20 and l3 15 give (20, 0, 10), behind the
    // front face.
    case vellum_core::kLensTypeBent180: return Vector(l2, 0, l3 - l1);
    // A type that is neither bend counts as straight, so only l1 matters.
    default: return Vector(0, 0, -l1);
  }
}

// The lens in front of the body: the model's procedural lens, else its mesh, else a Lens Generator;
// `procedural` tells that it came from CreateLensObject and is finished.
BaseObject* BuildLens(const BaseContainer& data, const ModelRecord* model, const BodyBox& box, const Vector& origin,
                      Bool& procedural) {
  procedural = false;
  if (model && model->useProceduralLens) {
    const Vector base(model->lensMeshOffset[0], model->lensMeshOffset[1], model->lensMeshFront);
    if (BaseObject* lens = CreateLensObject(model->procedural, model->lensPlacement, base + origin)) {
      procedural = true;
      return lens;
    }
  }
  BaseObject* lens = nullptr;
  if (model && model->hasLensMesh) {
    lens = BuildPolygonObject(model->lensMesh);
    // A mesh that could not be built leaves `lens` null, and the Lens Generator below takes over.
    if (lens) {
      lens->SetRelPos(origin);
      AddPhongTag(lens, kLensPhongDegrees);
    }
  }
  if (!lens) {
    lens = BaseObject::Alloc(kLensGeneratorObjectId);
    if (!lens) return nullptr;
    BaseContainer* lensData = lens->GetDataInstance();
    if (model) {
      // A model without lens sizes gets a lens of length 5 and diameter 10. The one length fills
      // all three runs.
      const Float length = model->hasLensSize ? model->lensLength : 5;
      lensData->SetInt32(kLensGenType, 0);
      lensData->SetFloat(kLensGenDiameter, model->hasLensSize ? model->lensDiameter : 10);
      lensData->SetFloat(kLensGenLength1, length);
      lensData->SetFloat(kLensGenLength2, AtLeast(length, 0.001));
      lensData->SetFloat(kLensGenLength3, AtLeast(length, 0.001));
    } else {
      lensData->SetInt32(kLensGenType, data.GetInt32(PROJECTOR_CUSTOM_LENS_TYPE));
      lensData->SetFloat(kLensGenDiameter, PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER), 10));
      lensData->SetFloat(kLensGenLength1, AtLeast(data.GetFloat(PROJECTOR_CUSTOM_LENS_L1), 0.001));
      lensData->SetFloat(kLensGenLength2, AtLeast(data.GetFloat(PROJECTOR_CUSTOM_LENS_L2), 0.001));
      lensData->SetFloat(kLensGenLength3, AtLeast(data.GetFloat(PROJECTOR_CUSTOM_LENS_L3), 0.001));
    }
    // The lens stands at the front face; the origin offset brings its exit onto the origin.
    lens->SetRelPos(origin);
    lens->SetRelRot(Vector(0, std::numbers::pi, 0));
  }
  // Reached by the mesh and the Lens Generator only; a procedural lens has returned earlier and
  // keeps the name it came with.
  lens->SetName(String("Lens"));
  return lens;
}

Bool WantsCustomFrame(const BaseContainer& data) {
  const Int32 choice = data.GetInt32(PROJECTOR_FRAME_CHOICE);
  // Choice 1 forces the custom frame and 0 defers to the separate on/off switch. Any other choice
  // means no custom frame, whatever the switch says.
  return choice == 1 || (choice == 0 && data.GetBool(PROJECTOR_CUSTOM_FRAME_ON));
}

BaseObject* BuildCustomFrame(const BaseContainer& data, const BodyBox& box, const Vector& position) {
  BaseObject* frame = BaseObject::Alloc(kFrameObjectId);
  if (!frame) return nullptr;
  frame->SetName(String("Chassis (Custom)"));
  BaseContainer* frameData = frame->GetDataInstance();
  // A size that is not above 0 falls back to 1.2 times the body: a width of 80 gives 96. The bar
  // thickness falls back to 3.
  frameData->SetFloat(kFrameWidth, PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH), box.width * 1.2));
  frameData->SetFloat(kFrameHeight, PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_FRAME_HEIGHT), box.height * 1.2));
  frameData->SetFloat(kFrameDepth, PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_FRAME_DEPTH), box.depth * 1.2));
  frameData->SetFloat(kFrameThickness, PositiveOr(data.GetFloat(PROJECTOR_CUSTOM_FRAME_BAR), 3));
  frame->SetRelPos(position);
  return frame;
}

}  // namespace


void AddPhongTag(BaseObject* object, Float angleDegrees) {
  if (!object) return;
  BaseTag* tag = object->MakeTag(kPhongTagId, nullptr);
  if (!tag) return;
  tag->GetDataInstance()->SetInt32(1001, 1);
  // The container holds radians, so the 80 degrees used for bodies are stored as about 1.396.
  tag->GetDataInstance()->SetFloat(1002, angleDegrees * std::numbers::pi / 180.0);
}

void AddCatalogueMaterialTag(BaseObject* object, BaseDocument* document, Int32 materialId, Bool isBody,
                             const Vector& tint) {
  // An id of 0 or less means the part has no material. The document is tested here as well, so a
  // caller may pass null.
  if (!object || !document || materialId <= 0) return;
  if (BaseMaterial* material = GetOrCreateCatalogueMaterial(document, materialId, isBody, tint)) {
    AddTextureTag(object, material, String(), nullptr);
  }
}

void AddMaterialZoneTags(BaseObject* object, BaseDocument* document, const std::vector<MeshPart>& slots, Bool lensLit,
                         BaseMaterial* lensOnMaterial) {
  if (!object || !document || slots.empty()) return;
  // The cast is made only after the type check. Other objects count as having no polygons, so no
  // index passes the range test below.
  const Int32 polygonCount =
      object->GetType() == kPolygonObjectId ? static_cast<const PolygonObject*>(object)->GetPolygonCount() : 0;
  // Zone tags go behind the tags already present, because a later texture tag covers an earlier
  // one. Placed in front, they would be hidden by the part's base material.
  BaseTag* insertionPoint = object->GetFirstTag();
  while (insertionPoint && insertionPoint->GetNext()) insertionPoint = insertionPoint->GetNext();
  for (const MeshPart& slot : slots) {
    // A slot without an on material keeps its off material even while the lens is lit.
    const Bool usesLit = lensLit && slot.onMaterialId > 0;
    // The projector's own lit copy replaces the catalogue's material in every lit slot. When the
    // caller has none, the slot falls back to the shared catalogue material.
    BaseMaterial* material = usesLit && lensOnMaterial
                                 ? lensOnMaterial
                                 : GetOrCreateCatalogueMaterial(document, usesLit ? slot.onMaterialId : slot.offMaterialId,
                                                                false, kWhite);
    // Tested before the selection is made, so a slot without a material adds no tag at all.
    if (!material) continue;
    auto* selection = static_cast<SelectionTag*>(BaseTag::Alloc(Tpolygonselection));
    if (!selection) continue;
    // The selection's name and the texture tag's restriction must be the same string; a texture
    // tag finds its polygons by that name.
    const String zone("MaterialZone " + std::to_string(slot.slotIndex));
    selection->SetName(zone);
    for (Int32 index : slot.polygons) {
      // The catalogue's indices are outside input: only those of polygons the mesh has are selected.
      if (index >= 0 && index < polygonCount) selection->GetBaseSelect()->Select(index);
    }
    object->InsertTag(selection, insertionPoint);
    BaseTag* texture = AddTextureTag(object, material, zone, selection);
    // Moves past this slot's tags so that the next slot is inserted behind them and the slots keep
    // their order. If no texture tag was made, the selection serves as the anchor.
    insertionPoint = texture ? texture : selection;
  }
}

BaseMaterial* GetLensOnMaterial(const BaseObject* generator, BaseDocument* document) {
  const BaseContainer* data = generator ? generator->GetDataInstance() : nullptr;
  if (!data || !document) return nullptr;
  auto* material = static_cast<BaseMaterial*>(data->GetLink(kProjectorLensOnMaterial, document, Mbase));
  if (!material) return nullptr;
  const BaseContainer* own = material->GetDataInstance();
  // The link has to hold in both directions. A generator whose link leads to a material owned by
  // another projector gets null, so it never shows that projector's lit image.
  if (!own || own->GetLink(kLensOnOwnerLinkId, document) != generator) return nullptr;
  return material;
}

BaseObject* BuildCatalogueBody(BaseObject* generator, const ModelRecord* modelRecord, LensReference* lensReference) {
  if (lensReference) {
    // Reset before anything can fail, so each early return leaves the point marked as unknown.
    lensReference->point = Vector();
    lensReference->known = false;
  }
  const BaseContainer* data = generator ? generator->GetDataInstance() : nullptr;
  if (!data) return nullptr;
  if (IsCustomProjector(data)) {
    // The custom body reports only its lens direction; the point stays at zero and unknown.
    return BuildCustomBody(generator, lensReference ? &lensReference->direction : nullptr);
  }

  // The given record is read in place (it is shared by every projector of the model); only a
  // build without one fills its own.
  ModelRecord filled;
  // A failed fill marks the record invalid, so `model` below is null and the generator's own sizes
  // are used.
  if (!modelRecord && !FillSpecFromCatalogue(generator, filled)) filled.valid = false;
  const ModelRecord& record = modelRecord ? *modelRecord : filled;
  const ModelRecord* model = record.valid ? &record : nullptr;

  BaseObject* root = MakeRoot();
  if (!root) return nullptr;
  BaseDocument* document = generator->GetDocument();
  // Held in a named local so that it lasts until the function returns and covers the material
  // lookups below.
  const PluginMaterialLookupScope materialLookups(document);
  if (lensReference) {
    lensReference->direction = model && model->hasLensDirection ? model->lensDirection : Vector(0, 0, -1);
  }

  // A lens is built when it is locked or the lens count is not 0. Lighting depends on this, so a
  // projector without a lens is never lit here.
  const Bool lensBuilt = data->GetBool(PROJECTOR_LENS_LOCKED) || ReadLensCount(data) != 0;
  const Bool lensLit = lensBuilt && IsProjectorProjecting(generator);
  const BodyBox box = ReadBodyBox(*data, model);
  // The lens exit lies on the generator's origin, where the camera and the light sit.
  const Vector origin = model ? ModelOriginOffset(*model) : -StandInLensExit(*data);

  BaseObject* body = BuildBody(model, box, origin);
  if (body) {
    body->SetName(String("Body"));
    if (lensReference) {
      // The reference point is the middle of the body's underside. The default box with an origin
      // of (0, 0, 5) gives (0, -20, 60). It counts as known only when a body was made.
      lensReference->point = Vector(box.centre.x, box.centre.y - box.height / 2, box.centre.z) + origin;
      lensReference->known = true;
    }
    body->InsertUnder(root);
    if (model && document) {
      // The base material goes on first and the zones after it, so the zones show on top. Body
      // slots get no projector-owned lit material; when lit they use the catalogue's.
      AddCatalogueMaterialTag(body, document, model->projectorMaterialId, true, model->colour);
      if (body->GetType() == kPolygonObjectId) AddMaterialZoneTags(body, document, model->bodyParts, lensLit, nullptr);
    }
  }

  BaseObject* lens = nullptr;
  if (lensBuilt) {
    Bool procedural = false;
    lens = BuildLens(*data, model, box, origin, procedural);
    if (lens) {
      // InsertUnder makes the lens the first child, ahead of the body, while a chassis is added
      // last.
      lens->InsertUnder(root);
      if (model && document) {
        AddCatalogueMaterialTag(lens, document, model->lensMaterialId, false, kWhite);
        if (!procedural && lens->GetType() == kPolygonObjectId) {
          AddMaterialZoneTags(lens, document, model->lensParts, lensLit,
                              lensLit ? GetLensOnMaterial(generator, document) : nullptr);
        }
      }
    }
  }

  ProjectionPartsContext context;
  context.projecting = lensLit;
  context.activeLens = lensBuilt && IsProjectorActive(generator);
  context.generator = generator;
  context.document = document;
  if (model) {
    // Aspect is height over width: 1920 by 1080 gives 0.5625. The cast prevents integer division,
    // which would give 0, and a resolution below 1 on either side gives a square.
    context.aspect = model->resolutionH >= 1 && model->resolutionV >= 1
                         ? static_cast<Float>(model->resolutionV) / model->resolutionH
                         : 1;
    context.lensCentreX = std::isfinite(model->lensCentreX) ? model->lensCentreX : 0;
    context.lensCentreY = std::isfinite(model->lensCentreY) ? model->lensCentreY : 0;
  } else {
    // The same height over width ratio, taken from the custom pixel counts.
    context.aspect = static_cast<Float>(ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_V)) /
                     ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_H);
  }
  context.throwRatio = PositiveOr(data->GetFloat(PROJECTOR_THROW_RATIO), 1);
  context.slideOnVolume = data->GetBool(PROJECTOR_SHOW_PICTURE, true);
  const vellum_core::StackInfo stack = ResolveStacking(generator, model);
  std::vector<StackUnit> slots;
  StackUnitOffsets(generator, model, stack, AtLeast(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001),
                   data->GetBool(PROJECTOR_STACK_FEASIBLE, true), slots);

  BaseObject* chassis = nullptr;
  // The custom frame wins over a catalogue frame. If it cannot be made, the catalogue frame is not
  // tried and the projector has no chassis.
  if (WantsCustomFrame(*data)) {
    chassis = BuildCustomFrame(*data, box, box.centre + origin);
    if (chassis) chassis->InsertUnderLast(root);
  } else if (model && model->hasCatalogueFrame && model->hasFrameMesh && !model->frameMesh.polygons.empty()) {
    chassis = BuildPolygonObject(model->frameMesh);
    if (chassis) {
      chassis->SetName(String("Chassis"));
      // Mesh parts carry their own position in the model, so they take only the origin offset,
      // while the custom frame is placed at the body's centre.
      chassis->SetRelPos(origin);
      AddPhongTag(chassis, kBodyPhongDegrees);
      chassis->InsertUnderLast(root);
      AddCatalogueMaterialTag(chassis, document, model->frameMaterialId, false, kWhite);
    }
  }

  // Body, lens and chassis can each be null at this point, if a part was not wanted or could not
  // be made. The root is returned all the same.
  AssembleBody(root, body, lens, chassis, slots, context, AddCatalogueProjectionParts);
  return root;
}

}  // namespace cinema
