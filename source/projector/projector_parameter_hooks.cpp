// The projector's parameter defaults and its three parameter hooks: the Test Pattern proxies, the
// lens shifts shown in half-image units, the gadget data that edits other parameters, and which
// parameters are greyed out.
#include <algorithm>
#include <climits>
#include <cmath>

#include "optics/stack_geometry.h"
#include "projector/datasheet.h"
#include "projector/explanation_texts.h"
#include "projector/parameter_sanitising.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/test_pattern_proxies.h"
#include "ui/gadgets/am_gadgets.h"

namespace cinema {

namespace {

// Decides what the projector's panel shows and what an edit of it stores, wherever that differs
// from the plain container entry. Init fills a new object's container. GetDParameter converts
// stored values for display, and SetDParameter sends each special id to one helper that checks,
// converts and stores the edit. Both directions of a lens shift use HalfImageFactor, so a typed
// shift reads back in the same units. GetDEnabling reads the same container to grey fields out.
// The hooks look at the first level of the id alone and leave the ids they don't handle to
// ObjectData.
constexpr Int32 kInfoTextIds[] = {PROJECTOR_INFO_RESOLUTION, PROJECTOR_INFO_LUMENS,   PROJECTOR_INFO_THROW_RANGE,
                                  PROJECTOR_INFO_LENS_RANGE, PROJECTOR_INFO_WIDTH,    PROJECTOR_INFO_DISTANCE,
                                  PROJECTOR_INFO_PIXEL_SIZE, PROJECTOR_INFO_ILLUMINANCE};
// Greyed out together while 7007 is off. The switch 7007 itself is left out of the list, or
// stacking could not be turned on again from the panel.
constexpr Int32 kStackingIds[] = {PROJECTOR_STACK_ROWS, PROJECTOR_STACK_ROW_PITCH, PROJECTOR_STACK_DRAW_ALL,
                                  PROJECTOR_STACK_COLUMNS, PROJECTOR_STACK_GAP};
// Proxies of Test Pattern ids the Test Pattern's table does not list: always enabled.
constexpr Int32 kAlwaysEnabledProxies[] = {41901, 41910};

// Gives null for a null node or one that is not an object. ProjectorData passes that null on, so
// the hooks need one container check for both cases.
BaseObject* AsObject(GeListNode* node) { return dynamic_cast<BaseObject*>(node); }
const BaseObject* AsObject(const GeListNode* node) { return dynamic_cast<const BaseObject*>(node); }

// The older mark ids act as aliases of the shifts: a read or write of 5214 is served from 2009,
// and one of 5215 from 2010.
Bool IsHorizontalShiftId(Int32 id) { return id == PROJECTOR_SHIFT_X || id == PROJECTOR_LEGACY_SHIFT_MARK_A; }
Bool IsVerticalShiftId(Int32 id) { return id == PROJECTOR_SHIFT_Y || id == PROJECTOR_LEGACY_SHIFT_MARK_B; }

// Stored image widths to half-image units on one axis, for the effective resolution.
Float HalfImageFactor(const BaseContainer& data, Bool horizontal) {
  // A custom projector's counts come from the user's fields and are at least 1. A catalogue
  // model's come from the computed entries 60010 and 60011, which read 0 until something has
  // stored them.
  const Bool custom = IsCustomProjector(&data);
  const Int32 h = custom ? ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_H) : data.GetInt32(PROJECTOR_EFFECTIVE_PIXELS_H);
  const Int32 v = custom ? ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_V) : data.GetInt32(PROJECTOR_EFFECTIVE_PIXELS_V);
  return vellum_core::ShiftToHalfImageFactor(horizontal, h, v);
}

// A custom shift limit: at least 0, a percentage above 10.
Float CustomShiftLimit(const BaseContainer& data, Int32 id) {
  // The order of the arguments matters: with 0.0 first, a NaN compares false and gives 0. Infinity
  // passes the maximum and is caught by the next line.
  Float limit = std::max(0.0, data.GetFloat(id));
  if (!std::isfinite(limit)) limit = 0;
  // 50 is read as 50 % and becomes 0.5, while 1.5 stays 1.5. Exactly 10 still counts as a plain
  // factor.
  return limit > 10 ? limit / 100.0 : limit;
}

// Keeps a NaN or infinity held in the container out of the shift arithmetic by reading it as 0.
Float FiniteFloat(const BaseContainer& data, Int32 id) {
  const Float value = data.GetFloat(id);
  return std::isfinite(value) ? value : 0.0;
}

// A proxy read: the slide's Test Pattern value, or the default (nil when neither holds it).
void GetTestPatternProxy(const BaseObject* object, Int32 id, GeData& value) {
  // For example, proxy 41901 reads parameter 901.
  const Int32 k = id - kTestPatternProxyOffset;
  const BaseContainer* source = &TestPatternDefaults();
  // A Test Pattern that is found replaces the defaults as the source; the two are not merged. A
  // parameter missing from its container therefore reads as nil, even if the defaults hold it.
  if (const BaseShader* pattern = FindSlideTestPattern(object)) source = pattern->GetDataInstance();
  const GeData* stored = source ? source->GetData(k) : nullptr;
  value = stored ? *stored : GeData();
}

// A proxy write into the slide's Test Pattern. A projector without a slide material gets it first
// (main thread only: materials are made nowhere else). False when no Test Pattern takes the value
// (off the main thread before the first material, or a slide whose Test Pattern was removed).
Bool SetTestPatternProxy(ProjectorGenerator& generator, BaseObject* object, Int32 id, const GeData& value) {
  const BaseContainer* data = ProjectorData(object);
  BaseDocument* document = object->GetDocument();
  // Only an empty material link triggers the creation. A slide that has lost its Test Pattern
  // still has its link, so it is not rebuilt here and the write is refused below.
  if (data && document && !data->GetLink(PROJECTOR_SLIDE_MATERIAL, document) && GeIsMainThread()) {
    generator.SyncTestPattern(object, document);
  }
  BaseMaterial* material = nullptr;
  // Looked up after the sync, so a material made just above already takes this first edit.
  BaseShader* pattern = FindSlideTestPattern(object, &material);
  if (!pattern || !material) return false;
  if (!pattern->SetParameter(DescID(id - kTestPatternProxyOffset), value)) return false;
  // Sent only once the shader has accepted the value, to the shader first and then to the material
  // that uses it.
  pattern->Message(MSG_UPDATE);
  material->Message(MSG_UPDATE);
  return true;
}

// The calculation block's driving mode becomes 2001; the rest of its edit is applied by the throw
// edit rules. The block itself is not stored: the next derived-values pass rewrites 2015.
Bool SetCalcBlock(ProjectorGenerator& generator, BaseObject* object, BaseContainer& data, const GeData& value) {
  const auto* block = static_cast<const CalcBlockData*>(value.GetCustomDataType(CUSTOMDATATYPE_CALCBLOCK));
  if (!block) return false;
  // GetDEnabling greys the throw ratio by this mode, so the description is marked dirty along with
  // the data. Going from mode 2 to 1, for instance, must disable field 2008 at once.
  if (block->drivingMode != data.GetInt32(PROJECTOR_INPUT_MODE)) {
    data.SetInt32(PROJECTOR_INPUT_MODE, block->drivingMode);
    object->SetDirty(DIRTYFLAGS_DESCRIPTION);
    object->SetDirty(DIRTYFLAGS_DATA);
  }
  // The mode is stored before the edit is applied. An edit that changes nothing still counts as
  // handled, but leaves the object clean and so causes no needless rebuild.
  if (generator.ApplyCalcBlockEdit(object, *block)) object->SetDirty(DIRTYFLAGS_DATA);
  return true;
}

// A throw ratio picked on the scale becomes 2008 while the scale is editable.
Bool SetThrowScale(BaseObject* object, BaseContainer& data, const GeData& value) {
  const auto* given = static_cast<const ThrowRatioScaleData*>(value.GetCustomDataType(CUSTOMDATATYPE_TRSCALE));
  if (!given || !std::isfinite(given->value)) return false;
  const auto* held = static_cast<const ThrowRatioScaleData*>(data.GetCustomDataType(PROJECTOR_THROW_SCALE, CUSTOMDATATYPE_TRSCALE));
  // The flag of the stored scale decides, and the incoming one counts only when no scale is
  // stored. A caller cannot unlock a read-only scale by sending a value marked editable.
  if ((held ? held->editable : given->editable) == 0) return false;
  // Keeps the ratio positive: 0 or -1 is stored as 0.001.
  const Float ratio = std::max(given->value, 0.001);
  // A ratio that differs by rounding noise alone is accepted without a write or a dirty mark.
  if (std::abs(ratio - data.GetFloat(PROJECTOR_THROW_RATIO)) > 1e-9) {
    data.SetFloat(PROJECTOR_THROW_RATIO, ratio);
    object->SetDirty(DIRTYFLAGS_DATA);
  }
  return true;
}

// A shift typed in half-image units, stored in image widths within the custom limits.
Bool SetShift(ProjectorGenerator& generator, BaseObject* object, Int32 id, const GeData& value) {
  Float shift = value.GetFloat();
  if (!std::isfinite(shift)) return false;
  // These three calls come before the container is fetched and before a shift is read, so the
  // limits, the pixel counts and the other axis are taken as the calls leave them.
  MigrateLegacyShift(object);
  generator.GetModelRecord(object);
  generator.UpdateStackSlotOffsets(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data) return false;
  const Bool horizontal = IsHorizontalShiftId(id);
  const Float factor = HalfImageFactor(*data, horizontal);
  // The inverse of the multiplication in GetDParameter. A factor near zero would blow the shift
  // up, so the value is then kept undivided.
  if (factor > 1e-9) shift /= factor;
  if (IsCustomProjector(data)) {
    if (horizontal) {
      // Limits count in half images, hence the 0.5: a right limit of 0.5 allows 0.25 image widths.
      // CustomShiftLimit is never negative, so the lower bound cannot exceed the upper one, as
      // std::clamp requires.
      shift = std::clamp(shift, -CustomShiftLimit(*data, PROJECTOR_CUSTOM_SHIFT_LEFT) * 0.5,
                         CustomShiftLimit(*data, PROJECTOR_CUSTOM_SHIFT_RIGHT) * 0.5);
    } else {
      // Vertical shifts are stored in image widths too, so half the image height has to be
      // expressed in widths: 1080 / 1920 * 0.5 = 0.28125. An up limit of 1 then allows a shift of
      // 0.28125. ReadCustomPixels returns at least 1, so the division is defined.
      const Float halfAspect = Float(ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_V)) /
                               Float(ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_H)) * 0.5;
      shift = std::clamp(shift, -CustomShiftLimit(*data, PROJECTOR_CUSTOM_SHIFT_DOWN) * halfAspect,
                         CustomShiftLimit(*data, PROJECTOR_CUSTOM_SHIFT_UP) * halfAspect);
    }
  }
  // Without an envelope there is nothing to constrain against, so the edited axis alone is written
  // and the other keeps its value.
  if (generator.GetShiftEnvelope().points.empty()) {
    data->SetFloat(horizontal ? PROJECTOR_SHIFT_X : PROJECTOR_SHIFT_Y, shift);
    return true;
  }
  // Every stacked machine's image stays inside the envelope: the other axis gives way first.
  const vellum_core::Point2 kept = generator.ConstrainShiftEdit(horizontal, FiniteFloat(*data, PROJECTOR_SHIFT_X),
                                                                FiniteFloat(*data, PROJECTOR_SHIFT_Y), shift);
  // Both axes are stored because the constraint may have moved the one the user did not touch.
  data->SetFloat(PROJECTOR_SHIFT_X, kept.x);
  data->SetFloat(PROJECTOR_SHIFT_Y, kept.y);
  return true;
}

}  // namespace

// Writes the defaults of a new projector into its container, then has the text builders run on the
// filled result. Fails when the node is not an object or has no container.
Bool ProjectorGenerator::Init(GeListNode* node, Bool isCloneInit) {
  // A clone receives its source's values, so writing the defaults here would be wrong.
  if (isCloneInit) return true;
  BaseObject* object = AsObject(node);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data) return false;
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
  data->SetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS, 1);
  // Mode 2 is also the one in which GetDEnabling leaves the throw ratio editable.
  data->SetInt32(PROJECTOR_INPUT_MODE, 2);
  data->SetBool(PROJECTOR_STACKING_ON, false);
  data->SetInt32(PROJECTOR_FRAME_CHOICE, 0);
  data->SetInt32(PROJECTOR_STACK_ROWS, 2);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 1);
  data->SetFloat(PROJECTOR_STACK_ROW_PITCH, 0.0);
  data->SetFloat(PROJECTOR_STACK_GAP, 0.0);
  data->SetBool(PROJECTOR_STACK_DRAW_ALL, true);
  data->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 1920);
  data->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 1080);
  data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 5000.0);
  data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.8);
  data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
  data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 80.0);
  data->SetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT, 40.0);
  data->SetFloat(PROJECTOR_CUSTOM_BODY_DEPTH, 110.0);
  data->SetInt32(PROJECTOR_CUSTOM_LENS_TYPE, 0);
  data->SetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER, 16.0);
  data->SetFloat(PROJECTOR_CUSTOM_LENS_L1, 15.0);
  data->SetFloat(PROJECTOR_CUSTOM_MOUNT_X, 0.0);
  data->SetFloat(PROJECTOR_CUSTOM_MOUNT_Y, 0.0);
  // Shift limits are factors of half the image: 1.0 allows half the height up or down, and 0.5 a
  // quarter of the width to either side. CustomShiftLimit would read a value above 10 as a
  // percentage.
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_UP, 1.0);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_DOWN, 1.0);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_LEFT, 0.5);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_RIGHT, 0.5);
  data->SetFloat(PROJECTOR_CUSTOM_LENS_L2, 20.0);
  data->SetFloat(PROJECTOR_CUSTOM_LENS_L3, 15.0);
  data->SetFloat(PROJECTOR_CUSTOM_LENS_ROTATION, 0.0);
  data->SetInt32(PROJECTOR_INPUT_MODE, 2);
  // Equal to the lower end of the custom throw range set above, so the starting ratio is within
  // 0.8 to 1.5.
  data->SetFloat(PROJECTOR_THROW_RATIO, 0.8);
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500.0);
  data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 500.0);
  data->SetFloat(PROJECTOR_THROW_DISTANCE, 500.0);
  data->SetFloat(PROJECTOR_PIXEL_SIZE, 0.0);
  data->SetFloat(PROJECTOR_ILLUMINANCE, 0.0);
  data->SetFloat(PROJECTOR_SHIFT_X, 0.0);
  data->SetFloat(PROJECTOR_SHIFT_Y, 0.0);
  data->SetBool(PROJECTOR_LENS_LOCKED, false);
  data->SetBool(PROJECTOR_USE_LENS_FORMULAS, true);
  data->SetBool(PROJECTOR_USE_XPR, false);
  data->SetString(PROJECTOR_LENS_COUNT, String("0"));
  data->SetBool(PROJECTOR_SHOW_FRUSTUM, true);
  data->SetBool(PROJECTOR_SHOW_IMAGE_HANDLES, true);
  data->SetBool(PROJECTOR_SHOW_HUD_TILE, true);
  data->SetBool(PROJECTOR_SHOW_BUTTON_BAR, true);
  data->SetBool(PROJECTOR_SHOW_THROW_RANGE, true);
  data->SetBool(PROJECTOR_SHOW_IMAGE_PLANE, false);
  data->SetBool(PROJECTOR_SHOW_UNSELECTED, false);
  data->SetBool(PROJECTOR_SHOW_BANKING_RING, true);
  data->SetVector(PROJECTOR_COLOUR, Vector(1, 1, 1));
  data->SetBool(PROJECTOR_SHOW_PICTURE, true);
  data->SetFilename(PROJECTOR_SLIDE_FILE, Filename());
  data->SetFloat(PROJECTOR_SLIDE_BRIGHTNESS, 1.0);
  data->SetFloat(PROJECTOR_BANKING, 0.0);
  data->SetBool(PROJECTOR_FREE_ORIENTATION, false);
  data->SetBool(PROJECTOR_CUSTOM_FRAME_ON, false);
  data->SetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH, 36.0);
  data->SetFloat(PROJECTOR_CUSTOM_FRAME_HEIGHT, 24.0);
  data->SetFloat(PROJECTOR_CUSTOM_FRAME_DEPTH, 6.0);
  data->SetFloat(PROJECTOR_CUSTOM_FRAME_BAR, 3.0);
  for (Int32 id : kInfoTextIds) data->SetString(id, String("-"));

  // Both builders run after the defaults are in place, so that they find a complete container.
  BuildDatasheetText(object);
  BuildStackingExplanation(object);

  // Unlike the entries above, these are written only when absent, so a value already there
  // survives.
  for (Int32 id : {PROJECTOR_SHOW_SPEC, PROJECTOR_SHOW_LENS_L2, PROJECTOR_SHOW_LENS_L3, PROJECTOR_SHOW_LENS_ROTATION}) {
    if (!data->GetData(id)) data->SetBool(id, true);
  }
  // INT_MAX sets all 31 bits below the sign bit.
  if (!data->GetData(PROJECTOR_VISIBILITY_MASK)) data->SetInt32(PROJECTOR_VISIBILITY_MASK, INT_MAX);
  object->SetDirty(DIRTYFLAGS_DESCRIPTION);
  return true;
}

// Computes the value for the special ids and sets the GET flag, which tells the host that the
// value has been supplied. Without a container, or for another id, the base class answers.
Bool ProjectorGenerator::GetDParameter(const GeListNode* node, const DescID& id, GeData& value, Int32& flags) {
  const BaseObject* object = AsObject(node);
  const BaseContainer* data = ProjectorData(object);
  if (!data || id.GetDepth() < 1) return ObjectData::GetDParameter(node, id, value, flags);
  const Int32 first = id[0].id;
  if (IsTestPatternProxy(first)) {
    GetTestPatternProxy(object, first, value);
  } else if (first == PROJECTOR_SHOW_PICTURE) {
    // Read with a default of true, so an object without the entry shows the picture as on.
    value = GeData(data->GetBool(PROJECTOR_SHOW_PICTURE, true));
  } else if (first == PROJECTOR_SLIDE_BRIGHTNESS) {
    const Float brightness = data->GetFloat(PROJECTOR_SLIDE_BRIGHTNESS, 1.0);
    // NaN is tested first because clamping would not remove it. A stored 1.7 shows as 1.0, and the
    // container itself is not changed.
    value = GeData(std::isfinite(brightness) ? std::clamp(brightness, 0.0, 1.0) : 1.0);
  } else if (IsHorizontalShiftId(first) || IsVerticalShiftId(first)) {
    const Bool horizontal = IsHorizontalShiftId(first);
    const Float stored = FiniteFloat(*data, horizontal ? PROJECTOR_SHIFT_X : PROJECTOR_SHIFT_Y);
    // The rounding hides the noise left by converting between image widths and half images, so a
    // typed value does not come back with stray decimals.
    value = GeData(vellum_core::RoundToStep(stored * HalfImageFactor(*data, horizontal), 1e-4));
  } else {
    return ObjectData::GetDParameter(node, id, value, flags);
  }
  flags |= DESCFLAGS_GET_PARAM_GET;
  return true;
}

// Sends an edit to the helper for its id and sets the SET flag only when that helper took it.
Bool ProjectorGenerator::SetDParameter(GeListNode* node, const DescID& id, const GeData& value, Int32& flags) {
  BaseObject* object = AsObject(node);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data || id.GetDepth() < 1) return ObjectData::SetDParameter(node, id, value, flags);
  const Int32 first = id[0].id;
  Bool handled = false;
  if (IsTestPatternProxy(first)) {
    handled = SetTestPatternProxy(*this, object, first, value);
  } else if (first == kObjectNameId) {
    // The name is the card's first label: it follows at once, not at the next evaluation.
    object->SetName(value.GetString());
    // Has to follow SetName, since the sync is what carries the new name to the card.
    SyncTestPattern(object, nullptr);
    handled = true;
  } else if (first == PROJECTOR_CUSTOM_MODE) {
    // Stored as 0 or 1 only: a 7 from a script becomes 1.
    data->SetInt32(PROJECTOR_CUSTOM_MODE, CustomModeValue(value.GetInt32()));
    handled = true;
  } else if (first == PROJECTOR_CALC_BLOCK) {
    handled = SetCalcBlock(*this, object, *data, value);
  } else if (first == PROJECTOR_THROW_SCALE) {
    handled = SetThrowScale(object, *data, value);
  } else if (IsHorizontalShiftId(first) || IsVerticalShiftId(first)) {
    handled = SetShift(*this, object, first, value);
  } else {
    return ObjectData::SetDParameter(node, id, value, flags);
  }
  // A refused edit stops here and is not passed to the base class, which could otherwise store the
  // raw value under the special id.
  if (!handled) return false;
  flags |= DESCFLAGS_SET_PARAM_SET;
  return true;
}

Bool ProjectorGenerator::GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value, Int32 flags) {
  if (id.GetDepth() < 1) return true;
  const Int32 first = id[0].id;
  const Bool stacking = std::find(std::begin(kStackingIds), std::end(kStackingIds), first) != std::end(kStackingIds);
  const BaseContainer* data = ProjectorData(AsObject(node));
  // With no container to ask, the stacking fields are greyed and the rest stay enabled.
  if (!data) return !stacking;
  if (stacking) return data->GetBool(PROJECTOR_STACKING_ON);
  const Bool pictureOn = data->GetBool(PROJECTOR_SHOW_PICTURE, true);
  if (first == PROJECTOR_SLIDE_FILE) return pictureOn;
  if (IsTestPatternProxy(first)) {
    // Tested before the picture conditions, so these two stay usable with the picture off or a
    // slide file chosen.
    if (std::find(std::begin(kAlwaysEnabledProxies), std::end(kAlwaysEnabledProxies), first) !=
        std::end(kAlwaysEnabledProxies)) {
      return true;
    }
    // The pattern's settings matter only while the picture is shown and no slide file is set.
    return pictureOn && !data->GetFilename(PROJECTOR_SLIDE_FILE).IsPopulated();
  }
  // A lens can be chosen only once a catalogue model is, and model ids start at 1.
  if (first == PROJECTOR_LENS_ID) return data->GetInt32(PROJECTOR_CATALOGUE_ID) >= 1;
  // Free orientation turns off aiming at the target point, and the ring's switch is greyed with
  // it.
  if (first == PROJECTOR_SHOW_BANKING_RING) return !data->GetBool(PROJECTOR_FREE_ORIENTATION);
  if (first == PROJECTOR_THROW_RATIO) return data->GetInt32(PROJECTOR_INPUT_MODE) == 2;
  return ObjectData::GetDEnabling(node, id, value, flags);
}

}  // namespace cinema
