// The derived-values pass in its fixed order: record, resolution, throw ratio, stack and brightness,
// the driving mode's requested width, the width the lenses allow, lens range and count, the final
// geometry, illuminance, the stack checks, the writes, texts, gadget data, datasheet, explanations
// and status.
#include "projector/derived_values.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "optics/throw_ratio_formula.h"
#include "projector/datasheet.h"
#include "projector/datasheet_texts.h"
#include "projector/explanation_texts.h"
#include "projector/lens_fit_and_illuminance.h"
#include "projector/lens_ranges.h"
#include "projector/pass_snapshot.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stack_checks.h"
#include "projector/stacking_and_envelope.h"
#include "ui/gadgets/am_gadgets.h"

namespace cinema {

namespace {

// Writes a Float only when it is finite and differs from what is stored.
void StoreFloat(BaseContainer& data, Int32 id, Float value) {
  // A NaN or infinite result is dropped and the earlier stored value stays, so a failed
  // calculation cannot spread into the next pass, which reads these parameters back as inputs.
  if (!std::isfinite(value)) return;
  const GeData* stored = FindStoredParameter(data, id);
  // The type is compared as well as the number: an integer 5 stored under this id is still
  // replaced by a Float 5.
  if (stored && stored->GetType() == DA_REAL && stored->GetFloat() == value) return;
  WriteParameter(data, id, GeData(value));
}

void StoreInt32(BaseContainer& data, Int32 id, Int32 value) {
  const GeData* stored = FindStoredParameter(data, id);
  if (stored && stored->GetType() == DA_LONG && stored->GetInt32() == value) return;
  WriteParameter(data, id, GeData(value));
}

// The throw-ratio range at a width, preset to 0.01 .. 100; the result of the range query.
Bool RangeAt(const BaseObject* object, const ModelRecord* modelData, Float width, Float& low, Float& high) {
  // The preset is set before the query because the pass also uses these limits where it ignores
  // the result.
  low = 0.01;
  high = 100;
  return ThrowRatioRangeAtWidth(object, modelData, width, low, high);
}

// Clamps the width so that distance / width lies in the lens range at that width, twice (the range
// may move with the width), then fits it to a catalogue lens. The width unchanged when the first
// range cannot be had.
Float ClampWidthToLenses(const BaseObject* object, const ModelRecord* modelData, Float width, Float distance) {
  Float low = 0, high = 0;
  if (!RangeAt(object, modelData, width, low, high)) return width;
  // Width and throw ratio move in opposite directions, so the high ratio gives the narrowest
  // width. At 600 cm and a range of 1.2 to 2.0 the width must lie in 300..500 cm, and a width of
  // 700 becomes 500. Both limits must be above 0 and in order.
  Float clamped = std::clamp(width, distance / high, distance / low);
  // The second clamp starts again from the width asked for, not from the first result, so limits
  // that held just at the old width do not restrict the answer. If this query fails, the first
  // clamp stands.
  if (RangeAt(object, modelData, clamped, low, high)) clamped = std::clamp(width, distance / high, distance / low);
  return FitWidthToLenses(object, modelData, clamped, distance);
}

// The throw-ratio interval the catalogue's distance formulas give at a throw distance; false when
// neither formula gives a value above 0.
Bool DistanceFormulaRange(const ModelRecord& record, Float distanceCm, Int32 h, Int32 v, Float& low, Float& high) {
  Float values[2];
  Int32 count = 0;
  // The distance arrives in centimetres and is bound in metres: 600 becomes 6.
  const vellum_core::LensFormulaBindings bindings = vellum_core::BindLensFormula(0, distanceCm / 100, h, v);
  for (const std::string* formula : {&record.formulaLWL, &record.formulaLTL}) {
    double value = 0;
    // An empty formula is skipped before it is compiled. The test for a value above 0 also drops
    // NaN.
    if (!formula->empty() && vellum_core::CompiledLensFormulaFor(*formula)->Evaluate(bindings, value) && value > 0) {
      values[count++] = value;
    }
  }
  if (count == 0) return false;
  // With a single usable formula both ends are the same value, so the caller's clamp sets the
  // ratio to exactly that value.
  low = count == 2 ? std::min(values[0], values[1]) : values[0];
  high = count == 2 ? std::max(values[0], values[1]) : values[0];
  return true;
}

std::string StatusLine(const BaseContainer& data, Bool custom) {
  if (custom) return "Feasible";
  const Int32 projectorId = ReadInt32(data, PROJECTOR_CATALOGUE_ID);
  // Only a count of exactly 0 rules the projector out. The -1 of an unknown count passes as
  // "Feasible", so a catalogue projector whose lenses were not counted is not reported as out of
  // range.
  if (projectorId > 0 && ReadLensCount(&data) != 0) return "Feasible";
  return projectorId < 1 ? "Unknown" : "Out of range";
}

}  // namespace

// The count is stored as text, so it has to be parsed back. -1 means that no count is known (no
// container, no text value or an empty text), which callers must keep apart from a real 0.
Int32 ReadLensCount(const BaseContainer* data) {
  if (!data) return -1;
  const GeData* stored = FindStoredParameter(*data, PROJECTOR_LENS_COUNT);
  const String* count = stored ? stored->GetStringPointer() : nullptr;
  if (!count) return -1;
  const std::string text = count->ToUtf8();
  if (text.empty()) return -1;
  errno = 0;
  char* end = nullptr;
  // Text that does not begin with a number reads as 0. Values beyond Int32 are held at its limits,
  // so "3000000000" gives INT32_MAX and does not wrap to a negative count.
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return static_cast<Int32>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The factor applies to both axes: 1920 x 1080 with a factor of 2 counts as 3840 x 2160. Custom
// projectors and missing or invalid records get 1, so callers can multiply without a check.
Int32 XprFactor(const BaseContainer* data, const ModelRecord* modelData) {
  if (!data || !modelData || !modelData->valid || !modelData->quadPixelDrive || IsCustomProjector(data)) return 1;
  return ReadBool(*data, PROJECTOR_USE_XPR) ? 2 : 1;
}

// Many parameters are both input and output here, so the order matters: the inputs are read into
// locals first, and the results are written once the geometry is settled. `modelData` may be null,
// in which case the record is filled from the catalogue for this pass alone.
void UpdateDerivedValues(BaseObject* object, const ModelRecord* modelData, Bool aimDragging) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data) return;
  // A named local, so it lives until the function returns and spans all the lens and catalogue
  // queries below.
  const PassSnapshot pin;
  const Bool custom = IsCustomProjector(data);

  // Record.
  ModelRecord filled;
  // Stays null for a custom projector. It may point at `filled`, which is therefore declared
  // outside the branch so that it outlives it.
  const ModelRecord* record = nullptr;
  if (!custom) {
    if (modelData) {
      record = modelData;
    } else {
      FillSpecFromCatalogue(object, filled);
      record = &filled;
    }
  }
  const Bool valid = record && record->valid;
  // Null both for a custom projector and for a catalogue one without a valid record. Code that
  // must tell these two apart tests `custom` as well.
  const ModelRecord* validRecord = valid ? record : nullptr;

  // Resolution.
  const Int32 h = valid ? std::max(record->resolutionH, 1) : ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_H);
  const Int32 v = valid ? std::max(record->resolutionV, 1) : ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_V);
  // Height over width, so 1920 x 1080 gives 0.5625 and the image height is width * aspect.
  const Float aspect = static_cast<Float>(v) / h;
  const Int32 xpr = XprFactor(data, record);
  const Int32 effectiveH = xpr * h;

  // Throw ratio.
  Float ratio = ReadFiniteFloat(*data, PROJECTOR_THROW_RATIO);
  // An absent or non-finite ratio was read as 0, so it takes this fallback too: the short end of a
  // valid lens, else 1.
  if (!(ratio > 0)) ratio = valid && record->lensValid ? record->throwRatioMin : 1;

  // Stacking and brightness.
  vellum_core::StackInfo stack = ResolveStacking(object, validRecord);
  // A negative or non-finite catalogue value counts as 0 lumens. A total of 0 later skips the
  // illuminance steps.
  const Float rated =
      valid ? std::max(FiniteOr(record->ratedLumens, 0), 0.0) : std::max(ReadFiniteFloat(*data, PROJECTOR_CUSTOM_LUMENS), 0.0);
  const Float totalLumens = rated * stack.machineCount;

  // Inputs.
  const Float storedWidth = ReadFiniteFloat(*data, PROJECTOR_IMAGE_WIDTH);
  // Lengths are in centimetres. The fallback width and the distance derived from it keep every
  // later division away from 0.
  const Float widthInput = storedWidth > 0 ? storedWidth : 5;
  const Float storedDistance = ReadFiniteFloat(*data, PROJECTOR_THROW_DISTANCE);
  const Float distanceInput = storedDistance > 0 ? storedDistance : widthInput * ratio;
  const Float pixelTarget = std::max(ReadFiniteFloat(*data, PROJECTOR_PIXEL_SIZE), 0.001);
  const Float luxTarget = std::max(ReadFiniteFloat(*data, PROJECTOR_ILLUMINANCE), 0.1);
  // 0 stands for "no aim distance". Free orientation forces it, and the distance then follows from
  // width and ratio.
  const Float aimDistance = ReadBool(*data, PROJECTOR_FREE_ORIENTATION) ? 0 : ReadFiniteFloat(*data, PROJECTOR_TARGET_DISTANCE);
  const Int32 mode = ReadInt32(*data, PROJECTOR_INPUT_MODE);
  const Bool locked = ReadBool(*data, PROJECTOR_LENS_LOCKED);

  // Requested width by driving mode.
  Float requested = widthInput;
  Float width = 0;
  if (mode == 2) {
    if (valid && ReadBool(*data, PROJECTOR_USE_LENS_FORMULAS) &&
        (!record->formulaLWSW.empty() || !record->formulaLTSW.empty() || !record->formulaLWL.empty() ||
         !record->formulaLTL.empty())) {
      Float low = 0, high = 0;
      // The formulas' interval narrows the ratio before the width is derived from it. When neither
      // distance formula yields a value, the ratio stays as it is.
      if (DistanceFormulaRange(*record, distanceInput, h, v, low, high)) ratio = std::clamp(ratio, low, high);
    }
    width = std::max(distanceInput / ratio, 0.01);
    requested = width;
  } else if (mode == 3) {
    // The pixel size is in millimetres, hence the division by 10: 3840 pixels of 1.5 mm make 576
    // cm.
    requested = std::max(effectiveH * pixelTarget / 10, 0.01);
  } else if (mode == 1) {
    // The width asked for is kept apart from the width achieved, so a width the lenses once
    // reduced can return when another lens or distance allows it.
    const Float asked = ReadFiniteFloat(*data, PROJECTOR_REQUESTED_WIDTH);
    requested = asked > 0.001 ? asked : widthInput;
  } else if (mode == 4) {
    if (totalLumens > 0 && aspect > 0) {
      IlluminanceSolveInputs inputs;
      inputs.totalLumens = totalLumens;
      inputs.aspect = aspect;
      inputs.aimDistanceCm = aimDistance;
      inputs.throwRatio = ratio;
      inputs.modelRecord = validRecord;
      requested = SolveWidthForIlluminance(inputs, luxTarget);
    }
  }

  // Width the lenses allow.
  if (mode != 2) {
    // Only a fixed aim distance limits the width through the lenses. Without one, the distance can
    // still adapt to the width.
    if (aimDistance > 0.001 && requested > 0) {
      width = std::max(ClampWidthToLenses(object, modelData, requested, aimDistance), 0.01);
    } else {
      width = std::max(requested, 0.01);
    }
  }

  // Lens range and lens count.
  Float rangeMin = 1, rangeMax = 1;
  RangeAt(object, modelData, width, rangeMin, rangeMax);
  // During an aim drag outside mode 2 the ratio is not held to the lens range here, and this first
  // lens count is skipped.
  if (!(aimDragging && mode != 2)) {
    ratio = std::clamp(ratio, rangeMin, rangeMax);
    if (!custom && !locked) {
      std::vector<vellum_core::LensThrowRange> candidates;
      if (CollectLensCandidates(object, width, h, v, candidates) && !candidates.empty()) {
        const Int32 lensId = ReadInt32(*data, PROJECTOR_LENS_ID);
        for (const vellum_core::LensThrowRange& c : candidates) {
          if (c.lensId != lensId) continue;
          // A lens with just one limit above 0 is treated as having a fixed ratio: a minimum of 0
          // and a maximum of 1.5 give 1.5 for both. With neither limit known the ratio is not
          // narrowed.
          const Float low = c.throwRatioMin > 0 ? c.throwRatioMin : c.throwRatioMax;
          const Float high = c.throwRatioMax > 0 ? c.throwRatioMax : c.throwRatioMin;
          if (low > 0 && high > 0) ratio = std::clamp(ratio, std::min(low, high), std::max(low, high));
          break;
        }
        // Provisional: the count is taken again once the final ratio is known, and this one stands
        // if that later count is negative.
        StoreText(*data, PROJECTOR_LENS_COUNT, std::to_string(vellum_core::CountUsableLenses(candidates, ratio)));
      }
    }
  }

  // Final geometry.
  Float distance = 0;
  if (mode == 2) {
    // The ratio may have been clamped since the width was first derived. At 600 cm, a ratio moved
    // from 1.5 to 2.0 changes the width from 400 to 300 cm.
    width = std::max(distanceInput / ratio, 0.01);
    distance = aimDistance > 0.001 ? aimDistance : std::max(width * ratio, 0.01);
  } else if (aimDistance > 0.001) {
    // With a fixed aim the ratio follows from the geometry and replaces the clamped one, so it can
    // end up outside the lens range.
    ratio = std::max(aimDistance / width, 0.001);
    distance = aimDistance;
  } else {
    distance = std::max(width * ratio, 0.01);
  }
  StoreFloat(*data, PROJECTOR_THROW_RATIO, ratio);
  if (!custom && !locked) {
    // Repeated because the final geometry may have changed the ratio. A negative result leaves the
    // stored count alone.
    const Int32 usable = CountUsableLenses(object, width, h, v, ratio);
    if (usable >= 0) StoreText(*data, PROJECTOR_LENS_COUNT, std::to_string(usable));
  }

  // Illuminance.
  Float illuminance = luxTarget;
  if (totalLumens > 0) {
    // The loss is a percentage, capped at 100 so that the light never turns negative. With 10000
    // lumens, a loss of 10, a width of 400 cm and an aspect of 0.5625, 9000 lumens fall on 4 x
    // 2.25 = 9 square metres, giving 1000 lux.
    const Float loss = valid ? LensLossAtThrowRatio(record, ratio) : 0;
    Float onScreen = totalLumens;
    if (loss > 0) onScreen *= 1 - std::min(loss, 100.0) / 100;
    const Float w = width / 100;
    illuminance = onScreen / (w * (w * aspect));
  }

  // Distance for the requested width.
  if (mode == 2) requested = width;
  Float distanceForRequested = distance;
  if (requested > 0.001) {
    Float low = 0, high = 0;
    // The range is taken at the requested width, which can differ from the achieved one. For 400
    // cm and 1.2 to 2.0 the distance is held to 480..800 cm. The result goes only into the
    // calculation block.
    if (RangeAt(object, modelData, requested, low, high)) {
      distanceForRequested = std::clamp(distance, requested * low, requested * high);
    }
  }

  // Writes.
  StoreFloat(*data, PROJECTOR_IMAGE_WIDTH, width);
  StoreFloat(*data, PROJECTOR_THROW_DISTANCE, distance);
  // When the gap step reports true, the stack is resolved again so that the two shift steps work
  // with current values.
  if (AdjustStackGap(object, validRecord, stack, width)) stack = ResolveStacking(object, validRecord);
  PullShiftIntoEnvelope(object, validRecord, stack, width);
  UpdateShiftFeasibility(object, validRecord, stack, width);
  const Float pixelSize = width * 10 / effectiveH;
  // In mode 3 the stored pixel size is the user's target. Overwriting it with the achieved size
  // would make the next pass start from the lens-limited result. Illuminance in mode 4 is kept for
  // the same reason.
  if (mode != 3) StoreFloat(*data, PROJECTOR_PIXEL_SIZE, pixelSize);
  if (mode != 4) StoreFloat(*data, PROJECTOR_ILLUMINANCE, illuminance);
  if (mode == 2) {
    StoreFloat(*data, PROJECTOR_REQUESTED_WIDTH, width);
  } else if (!aimDragging) {
    // Left alone during an aim drag, so that dragging does not replace the width asked for before
    // it.
    StoreFloat(*data, PROJECTOR_REQUESTED_WIDTH, requested);
  }
  StoreInt32(*data, PROJECTOR_EFFECTIVE_PIXELS_H, effectiveH);
  StoreInt32(*data, PROJECTOR_EFFECTIVE_PIXELS_V, xpr * v);
  StoreFloat(*data, PROJECTOR_LENS_CENTRE_X, valid ? FiniteOr(record->lensCentreX, 0) : 0);
  StoreFloat(*data, PROJECTOR_LENS_CENTRE_Y, valid ? FiniteOr(record->lensCentreY, 0) : 0);
  StoreFloat(*data, PROJECTOR_THROW_DISTANCE_MIN, std::max(width * rangeMin, 0.0));
  StoreFloat(*data, PROJECTOR_THROW_DISTANCE_MAX, std::max(width * rangeMax, 0.0));
  StoreFloat(*data, PROJECTOR_RESULT_WIDTH, width);
  StoreFloat(*data, PROJECTOR_RESULT_HEIGHT, std::max(width * aspect, 0.0));

  // Texts, built without printf as the pass runs after every edit: each is what the printf format
  // in its comment gives, whole, so a huge value is never shown cut to another number.
  const std::string resolution = std::to_string(h) + " x " + std::to_string(v);  // "%d x %d"
  const std::string range = FormatFixed(rangeMin, 2) + " - " + FormatFixed(rangeMax, 2);  // "%.2f - %.2f"
  // Without a valid record the resolution and lumens came from the custom parameters, which the
  // texts mark, and the throw range gives way to the two catalogue ids.
  if (!custom && !valid) {
    StoreText(*data, PROJECTOR_INFO_RESOLUTION, resolution + " (DB fallback)");
    StoreText(*data, PROJECTOR_INFO_LUMENS, FormatFixed(totalLumens, 0) + " lumens (DB fallback)");
    StoreText(*data, PROJECTOR_INFO_THROW_RANGE,
              FormatBounded(128, "Projector #%d / Lens #%d", ReadInt32(*data, PROJECTOR_CATALOGUE_ID),
                            ReadInt32(*data, PROJECTOR_LENS_ID)));
    StoreText(*data, PROJECTOR_INFO_LENS_RANGE, "-");
  } else {
    StoreText(*data, PROJECTOR_INFO_RESOLUTION, resolution);
    StoreText(*data, PROJECTOR_INFO_LUMENS, FormatFixed(totalLumens, 0) + " lumens");  // "%.0f lumens"
    StoreText(*data, PROJECTOR_INFO_THROW_RANGE, range);
    StoreText(*data, PROJECTOR_INFO_LENS_RANGE, custom ? std::string("N/A (Custom)") : range);
  }
  StoreText(*data, PROJECTOR_INFO_WIDTH, FormatFixed(width / 100, 2) + " m");          // "%.2f m"
  StoreText(*data, PROJECTOR_INFO_DISTANCE, FormatFixed(distance / 100, 2) + " m");    // "%.2f m"
  StoreText(*data, PROJECTOR_INFO_PIXEL_SIZE, FormatFixed(pixelSize, 2) + " mm");      // "%.2f mm"
  StoreText(*data, PROJECTOR_INFO_ILLUMINANCE, FormatFixed(illuminance, 0) + " lux");  // "%.0f lux"

  // Calculation block.
  CalcBlockData block;
  block.drivingMode = mode;
  block.width = width;
  block.distanceInLensRange = distanceForRequested;
  block.pixelSize = pixelSize;
  block.illuminance = illuminance;
  block.targetWidth = requested;
  block.targetPixelSize = pixelTarget;
  block.targetIlluminance = luxTarget;
  block.distance = distance;
  // A stored block is overwritten in place, as its type's CopyData would copy it.
  auto* storedBlock = static_cast<CalcBlockData*>(StoredCustomData(*data, PROJECTOR_CALC_BLOCK, CUSTOMDATATYPE_CALCBLOCK));
  // The payload pointer is valid only until the container changes, so it is used before any
  // further write.
  if (!storedBlock) {
    WriteParameter(*data, PROJECTOR_CALC_BLOCK, GeData(CUSTOMDATATYPE_CALCBLOCK, block));
  } else if (CompareCalcBlockData(storedBlock, &block) != 0) {
    *storedBlock = block;
  }

  // Throw-ratio scale.
  ThrowScaleInputs scale;
  scale.throwRatio = ratio;
  scale.drivingMode = mode;
  scale.widthCm = width;
  scale.resolutionH = h;
  scale.resolutionV = v;
  scale.validRecord = validRecord;
  // The scale receives the record as passed in, which may be null, beside the validated one; the
  // two differ when this pass filled its own record.
  scale.recordArgument = modelData;
  FillThrowRatioScaleData(object, scale);

  BuildDatasheetText(object);
  BuildStackingExplanationWith(object, validRecord);
  // Comes after both lens-count writes, because the status reads the count back from the
  // container.
  StoreText(*data, PROJECTOR_STATUS, StatusLine(*data, custom));
}

// Returns false without writing anything when no usable width or distance results. On success the
// three parameters are written together, so that width times ratio still equals the distance.
Bool SetImageWidthKeepDistance(BaseContainer* data, Float width, BaseObject* object, const AimPoints* aim) {
  if (!data) return false;
  std::shared_ptr<const ModelRecord> cached;
  // The shared pointer must stay in scope, since `modelData` is a bare pointer into the record it
  // holds.
  if (ProjectorGenerator* generator = ProjectorGenerator::From(object)) cached = generator->GetModelRecord(object);
  const ModelRecord* modelData = cached.get();
  Float distance = std::max(ReadFiniteFloat(*data, PROJECTOR_IMAGE_WIDTH), 0.001) *
                   std::max(ReadFiniteFloat(*data, PROJECTOR_THROW_RATIO), 0.001);
  // An anchored aim brings its own origin and works without an object. Otherwise the object's
  // matrix is needed to take the negated pivot offset into world space.
  if (aim && aim->targetSet && (object || aim->anchored)) {
    Vector origin = aim->anchorPoint;
    if (!aim->anchored) origin = object->GetMg() * (-aim->pivotOffset);
    const Float toTarget = (aim->targetPoint - origin).GetLength();
    // A target on top of the origin, or a non-finite position, keeps the distance derived from the
    // stored width and ratio.
    if (std::isfinite(toTarget) && toTarget > 0.001) distance = toTarget;
  }
  const Float asked = std::max(FiniteOr(width, 0), 0.0);
  Float newWidth = asked;
  if (asked > 0 && distance > 0.001) {
    // The lens queries read the projector's container through the object; without one the
    // width is taken as asked.
    if (object && object->GetDataInstance() == data) newWidth = ClampWidthToLenses(object, modelData, asked, distance);
  }
  // Written as negated comparisons so that NaN is rejected as well. A negative or non-finite width
  // became 0 above and ends here.
  if (!(distance > 0.001) || !(newWidth > 0.001) || !std::isfinite(newWidth)) return false;
  data->SetFloat(PROJECTOR_REQUESTED_WIDTH, asked);
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, newWidth);
  // Example: 400 cm at a ratio of 1.5 is a distance of 600 cm, so a new width of 500 cm stores a
  // ratio of 1.2.
  data->SetFloat(PROJECTOR_THROW_RATIO, distance / newWidth);
  return true;
}

}  // namespace cinema
