// Projection parts: the standard light and the OpenBox volume under a body root or a stack unit,
// each made only when the projector throws light or has an active lens and, in camera-mapped mode,
// keeps a real light (9021).
#include "scene/projection_parts.h"

#include <algorithm>
#include <cmath>

#include "core/projector_prefs.h"
#include "objects/openbox.h"
#include "objects/plugin_materials.h"
#include "projector/projector_params.h"
#include "scene/slide_material.h"

namespace cinema {
namespace {

// Two thin entry points pass their volume name and lens centre choice to one builder, which checks
// the projector's settings and then makes the light and the box as independent steps. Each new
// part goes in as first child, so the box ends up ahead of the light. Box setup turns the optical
// ratios into sizes and, with the slide on, fetches the projector's slide material and hangs it on
// a texture tag. The exclusion list is a finished value that arrives through the context, so the
// builder only copies it onto the light.
constexpr Int32 kLightObjectId = 5102;
constexpr Int32 kLightType = 90002;          // 2: rectangular spot
constexpr Int32 kLightShadowType = 90003;    // 2: hard shadows
constexpr Int32 kLightExclusionList = 100000;
constexpr Int32 kLightExclusionMode = 100001;  // 1: the listed objects are left out
constexpr Int32 kExclusionEntryFlags = 15;
constexpr Int32 kDisplayTagId = 5613;
const char* const kSlideSelection = "diapo";

// Infinity is replaced as well as NaN, since isfinite rejects both.
Float FiniteOr(Float value, Float fallback) { return std::isfinite(value) ? value : fallback; }

// In camera-mapped mode only a projector that keeps a real light gets light and volume.
Bool KeepsOwnParts(const BaseObject* generator) {
  if (!GetPrefCameraMappedProjection()) return true;
  const BaseContainer* data = generator ? generator->GetDataInstance() : nullptr;
  // A missing generator or container counts as keeping no real light, so in camera-mapped mode
  // nothing is added.
  return data && data->GetBool(PROJECTOR_KEEP_REAL_LIGHT);
}

// Null for an object without tags. The result serves as the predecessor in MakeTag, so new tags go
// behind those already present.
BaseTag* LastTag(const BaseObject* object) {
  BaseTag* last = object->GetFirstTag();
  while (last && last->GetNext()) last = last->GetNext();
  return last;
}

// The two parts do not depend on each other: a light that cannot be allocated still leaves the
// volume to be made, and the volume appears with an active lens even when nothing is projected.
void AddProjectionParts(const ProjectionPartsContext& context, BaseObject* parent, Float shiftX, Float shiftY,
                        const char* volumeName, Bool withLensCentre) {
  if (!parent) return;
  const Bool ownParts = KeepsOwnParts(context.generator);
  if (context.projecting && ownParts) {
    BaseObject* light = CreateProjectionLight();
    if (light) {
      light->InsertUnder(parent);
      if (context.exclusionList) SetLightExclusionList(light, *context.exclusionList);
    }
  }
  if (context.activeLens && ownParts) {
    BaseObject* box = BaseObject::Alloc(kOpenBoxObjectId);
    if (!box) return;
    box->SetName(String(volumeName));
    // Shift 0.5 with a lens centre of 0.1 gives 0.6 for the catalogue volume and 0.5 for the
    // custom one.
    const Float sx = shiftX + (withLensCentre ? context.lensCentreX : 0);
    const Float sy = shiftY + (withLensCentre ? context.lensCentreY : 0);
    SetupOpenBox(box, context.generator, context.document, context.throwRatio, context.aspect, sx, sy,
                 context.slideOnVolume);
    box->InsertUnder(parent);
  }
}

}  // namespace

void AddCatalogueProjectionParts(const ProjectionPartsContext& context, BaseObject* parent, Float shiftX, Float shiftY) {
  AddProjectionParts(context, parent, shiftX, shiftY, "Projection", true);
}

void AddCustomProjectionParts(const ProjectionPartsContext& context, BaseObject* parent, Float shiftX, Float shiftY) {
  AddProjectionParts(context, parent, shiftX, shiftY, "Custom_OpenBox", false);
}

// The light comes back outside any hierarchy, so the caller owns it until it is inserted.
BaseObject* CreateProjectionLight() {
  BaseObject* light = BaseObject::Alloc(kLightObjectId);
  if (!light) return nullptr;
  BaseContainer* data = light->GetDataInstance();
  data->SetInt32(kLightType, 2);
  data->SetInt32(kLightShadowType, 2);
  light->SetName(String("ProjectionLight"));
  light->SetEditorMode(MODE_ON);
  light->SetRenderMode(MODE_ON);
  light->SetRelPos(Vector(0, 0, -0.00001));
  return light;
}

GeData LightExclusionList(BaseObject* a, BaseObject* b, const std::vector<BaseObject*>& others) {
  // Only the vector's size is tested, so a vector holding nothing but null entries yields an empty
  // list value, not NIL.
  if (!a && !b && others.empty()) return GeData();
  GeData value(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE);
  // The pointer refers to data held inside `value`, so the inserts below change what is returned.
  auto* list = static_cast<InExcludeData*>(value.GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST));
  if (!list) return GeData();
  if (a) list->InsertObject(a, kExclusionEntryFlags);
  if (b) list->InsertObject(b, kExclusionEntryFlags);
  for (BaseObject* op : others) {
    if (op) list->InsertObject(op, kExclusionEntryFlags);
  }
  return value;
}

void SetLightExclusionList(BaseObject* light, const GeData& list) {
  // The type test keeps these light-specific ids out of other objects' containers.
  if (!light || light->GetType() != kLightObjectId || list.GetType() != CUSTOMDATATYPE_INEXCLUDE_LIST) return;
  BaseContainer* data = light->GetDataInstance();
  data->SetData(kLightExclusionList, list);
  data->SetInt32(kLightExclusionMode, 1);
}

void SetupOpenBox(BaseObject* box, BaseObject* generator, BaseDocument* document, Float throwRatio, Float aspect,
                  Float shiftX, Float shiftY, Bool slideOnVolume) {
  if (!box) return;
  // A value that is not a number takes the default of one at or below 0, so no NaN reaches the box.
  const Float tr = FiniteOr(throwRatio, 1);
  const Float ratio = FiniteOr(aspect, 1) > 0 ? FiniteOr(aspect, 1) : 1;
  // The width is at least 10 and grows for short throws: ratio 0.25 gives 5 * 4 = 20 and a
  // distance of 20 * 0.25 = 5, while ratio 2 gives width 10 and distance 20. Testing tr first
  // avoids a division by zero.
  const Float width = 5 * std::max(tr > 0 ? 1 / tr : 1.0, 2.0);
  BaseContainer* data = box->GetDataInstance();
  data->SetFloat(kOpenBoxWidth, width);
  // The aspect is height over width, so width 10 at 0.5625 gives height 5.625.
  data->SetFloat(kOpenBoxHeight, width * ratio);
  data->SetFloat(kOpenBoxDistance, width * tr);
  data->SetFloat(kOpenBoxOffsetH, width * FiniteOr(shiftX, 0));
  // Both shifts are fractions of the width, the vertical one too: 0.5 at width 10 is an offset of
  // 5 whatever the height.
  data->SetFloat(kOpenBoxOffsetV, width * FiniteOr(shiftY, 0));
  data->SetBool(kOpenBoxSlide, slideOnVolume);
  const BaseContainer* generatorData = generator ? generator->GetDataInstance() : nullptr;
  if (generatorData) data->SetBool(kOpenBoxCameraInside, generatorData->GetBool(PROJECTOR_CAMERA_INSIDE));

  if (BaseTag* display = box->MakeTag(kDisplayTagId, LastTag(box))) {
    display->GetDataInstance()->SetInt32(1008, 1);
    display->GetDataInstance()->SetInt32(1001, 1);
  }
  if (!document || !slideOnVolume) return;
  // Null is a normal result off the main thread; the box then keeps its sizes and display tag but
  // gets no slide.
  BaseMaterial* slide = GetOrCreateSlideMaterial(generator, document);
  if (!slide) return;
  BaseTag* tag = nullptr;
  // A texture tag already restricted to the slide face is reused, so the face does not get a
  // second one. The first match wins.
  for (BaseTag* t = box->GetFirstTag(); t; t = t->GetNext()) {
    if (t->GetType() == Ttexture &&
        t->GetDataInstance()->GetString(TEXTURETAG_RESTRICTION) == String(kSlideSelection)) {
      tag = t;
      break;
    }
  }
  if (!tag) tag = box->MakeTag(Ttexture, LastTag(box));
  if (!tag) return;
  tag->SetMaterial(slide);
  tag->GetDataInstance()->SetString(TEXTURETAG_RESTRICTION, String(kSlideSelection));
  tag->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
}

}  // namespace cinema
