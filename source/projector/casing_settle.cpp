// Casing settle: wanted key, comparison with the recorded one, material and record.
#include "projector/casing_settle.h"

#include <algorithm>
#include <cmath>

#include "projector/datasheet_texts.h"
#include "projector/projector_params.h"
#include "scene/active_view_redraw.h"
#include "scene/body_materials.h"

namespace cinema {

namespace {

// Derives the casing a custom projector should have from its container, compares it with the key
// recorded there and asks for a material only when the two differ. The key is recorded after the
// material was obtained, so a failed attempt leaves the old record and the next call tries again.
// A successful change marks the object dirty before the views are redrawn.
Float PositiveOr(const BaseContainer& data, Int32 id, Float fallback) {
  const Float value = ReadFiniteFloat(data, id);
  return value > 0 ? value : fallback;
}

Vector FiniteVector(const BaseContainer& data, Int32 id, const Vector& fallback) {
  const Vector v = data.GetVector(id, fallback);
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : fallback;
}

}  // namespace

CasingKey WantedCasingKey(const BaseContainer& data) {
  CasingKey key;
  key.width = PositiveOr(data, PROJECTOR_CUSTOM_BODY_WIDTH, 80);
  key.height = PositiveOr(data, PROJECTOR_CUSTOM_BODY_HEIGHT, 40);
  key.depth = PositiveOr(data, PROJECTOR_CUSTOM_BODY_DEPTH, 110);
  key.lensDiameter = PositiveOr(data, PROJECTOR_CUSTOM_LENS_DIAMETER, 10);
  const Float mx = std::max((key.width - key.lensDiameter) / 2, 0.0);
  const Float my = std::max((key.height - key.lensDiameter) / 2, 0.0);
  // Body width 80 with lens 10 allows 35 to either side, so an offset of 50 becomes 35. A lens
  // wider than the body gives a limit of 0 and sits in the centre; without that floor the clamp
  // bounds would cross.
  key.lensX = std::clamp(ReadFiniteFloat(data, PROJECTOR_CUSTOM_MOUNT_X), -mx, mx);
  key.lensY = std::clamp(ReadFiniteFloat(data, PROJECTOR_CUSTOM_MOUNT_Y), -my, my);
  key.branded = true;
  key.colour = FiniteVector(data, PROJECTOR_COLOUR, Vector(1, 1, 1));
  return key;
}

void CasingSettle(BaseObject* object, BaseDocument* document) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data || !IsCustomProjector(data)) return;
  const CasingKey wanted = WantedCasingKey(*data);
  if (HasSettledCasing(*data) && SameCasing(GetCasingKey(data), wanted)) return;
  if (!GetOrCreateCasingMaterial(document, wanted)) return;
  StoreSettledCasing(*data, wanted);
  object->SetDirty(DIRTYFLAGS_DATA);
  DrawViews(kActiveViewRedrawFlags);
  EventAdd();
}

}  // namespace cinema
