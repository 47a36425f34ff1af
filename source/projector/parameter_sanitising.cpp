// Legacy shift migration and parameter sanitising: parameters read into the plain records of the
// sanitising rules and the corrected values written back.
#include "projector/parameter_sanitising.h"

#include "projector/lens_ranges.h"
#include "projector/projector_params.h"
#include "optics/projector_sanitising.h"

namespace cinema {

namespace {

// The four limits share one conversion rule in MigrateLegacyShift. SanitizeCustom reads them too
// but does not write them back.
constexpr Int32 kShiftLimitIds[4] = {PROJECTOR_CUSTOM_SHIFT_UP, PROJECTOR_CUSTOM_SHIFT_DOWN, PROJECTOR_CUSTOM_SHIFT_LEFT,
                                     PROJECTOR_CUSTOM_SHIFT_RIGHT};

void SanitizeCustom(BaseContainer& data) {
  vellum_core::CustomProjectorParams p;
  p.throwRatioMin = data.GetFloat(PROJECTOR_CUSTOM_THROW_MIN);
  p.throwRatioMax = data.GetFloat(PROJECTOR_CUSTOM_THROW_MAX);
  p.throwRatio = data.GetFloat(PROJECTOR_THROW_RATIO);
  p.bodyWidth = data.GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH);
  p.bodyHeight = data.GetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT);
  p.lensType = data.GetInt32(PROJECTOR_CUSTOM_LENS_TYPE);
  p.lensDiameter = data.GetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER);
  p.lensLengthL1 = data.GetFloat(PROJECTOR_CUSTOM_LENS_L1);
  p.mountX = data.GetFloat(PROJECTOR_CUSTOM_MOUNT_X);
  p.mountY = data.GetFloat(PROJECTOR_CUSTOM_MOUNT_Y);
  p.lensLengthL2 = data.GetFloat(PROJECTOR_CUSTOM_LENS_L2);
  p.shiftUp = data.GetFloat(PROJECTOR_CUSTOM_SHIFT_UP);
  p.shiftDown = data.GetFloat(PROJECTOR_CUSTOM_SHIFT_DOWN);
  p.shiftLeft = data.GetFloat(PROJECTOR_CUSTOM_SHIFT_LEFT);
  p.shiftRight = data.GetFloat(PROJECTOR_CUSTOM_SHIFT_RIGHT);
  p.pixelsH = ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_H);
  p.pixelsV = ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_V);
  p.shiftX = data.GetFloat(PROJECTOR_SHIFT_X);
  p.shiftY = data.GetFloat(PROJECTOR_SHIFT_Y);

  // Works on the record alone, with all values loaded beforehand, so the container changes only
  // through the writes below. Body size, lens type, shift limits and pixel counts are not among
  // them; whatever the call does to those fields is dropped.
  vellum_core::SanitizeCustomProjector(p);

  data.SetFloat(PROJECTOR_CUSTOM_THROW_MIN, p.throwRatioMin);
  data.SetFloat(PROJECTOR_CUSTOM_THROW_MAX, p.throwRatioMax);
  data.SetFloat(PROJECTOR_THROW_RATIO, p.throwRatio);
  data.SetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER, p.lensDiameter);
  data.SetFloat(PROJECTOR_CUSTOM_MOUNT_X, p.mountX);
  data.SetFloat(PROJECTOR_CUSTOM_MOUNT_Y, p.mountY);
  // For other lens types the stored L1 stays as it was.
  if (p.lensType == vellum_core::kLensTypeBent90) data.SetFloat(PROJECTOR_CUSTOM_LENS_L1, p.lensLengthL1);
  // L2 is written only when the rules report that they raised it.
  if (p.lensLengthL2Raised) data.SetFloat(PROJECTOR_CUSTOM_LENS_L2, p.lensLengthL2);
  data.SetFloat(PROJECTOR_SHIFT_X, p.shiftX);
  data.SetFloat(PROJECTOR_SHIFT_Y, p.shiftY);
}

}  // namespace

void MigrateLegacyShift(BaseObject* object) {
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data) return;
  // Either mark is enough. Without one the limits count as converted already, and a second
  // conversion would treat new values as old ones.
  if (!data->GetData(PROJECTOR_LEGACY_SHIFT_MARK_A) && !data->GetData(PROJECTOR_LEGACY_SHIFT_MARK_B)) return;
  for (Int32 id : kShiftLimitIds) data->SetFloat(id, vellum_core::MigrateLegacyShiftLimit(data->GetFloat(id)));
  if (IsCustomProjector(data)) {
    // Only a custom projector has its vertical shift converted as well, using its own pixel
    // counts; a catalogue projector keeps the stored shift here.
    data->SetFloat(PROJECTOR_SHIFT_Y,
                   vellum_core::MigrateLegacyVerticalShift(data->GetFloat(PROJECTOR_SHIFT_Y),
                                                           ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_H),
                                                           ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_V)));
  }
  // Removed after the conversion, so that a later call returns early and the values are converted
  // once.
  data->RemoveData(PROJECTOR_LEGACY_SHIFT_MARK_A);
  data->RemoveData(PROJECTOR_LEGACY_SHIFT_MARK_B);
}

void SanitizeProjectorParams(BaseObject* object, const ModelRecord* modelRecord) {
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data) return;
  // Has to come first: the custom rules below read the shift limits, which must already be in the
  // new form. It also takes effect when a later check returns early.
  MigrateLegacyShift(object);
  if (IsCustomProjector(data)) {
    SanitizeCustom(*data);
    return;
  }
  // Declared outside the block because `modelRecord` may point to it until the end of the
  // function.
  ModelRecord filled;
  if (!modelRecord) {
    if (!FillSpecFromCatalogue(object, filled)) return;
    modelRecord = &filled;
  }
  if (!modelRecord->valid || !modelRecord->lensValid) return;
  // The throw ratio is limited only while the lens is locked; the shift below is limited either
  // way.
  if (data->GetBool(PROJECTOR_LENS_LOCKED)) {
    const Float stored = data->GetFloat(PROJECTOR_IMAGE_WIDTH);
    Float minimum = 1, maximum = 1;
    // The range depends on the image width. A stored width of 0 or less is replaced by 5 for this
    // lookup only and is not written back.
    ThrowRatioRangeAtWidth(object, modelRecord, stored > 0 ? stored : 5, minimum, maximum);
    data->SetFloat(PROJECTOR_THROW_RATIO,
                   vellum_core::ClampThrowRatioIntoRange(data->GetFloat(PROJECTOR_THROW_RATIO), minimum, maximum));
  }
  // Both shifts go in together and both results are stored, so the pair stays consistent with the
  // model's limits.
  const vellum_core::Point2 shift = vellum_core::ClampShiftToModelLimits(
      data->GetFloat(PROJECTOR_SHIFT_X), data->GetFloat(PROJECTOR_SHIFT_Y), modelRecord->shiftLimits);
  data->SetFloat(PROJECTOR_SHIFT_X, shift.x);
  data->SetFloat(PROJECTOR_SHIFT_Y, shift.y);
}

}  // namespace cinema
