// The throw edit rules: a Calculation Block edit applied by driving mode (illuminance, pixel size,
// distance, width) and a lens-shift edit kept inside the envelope for every stacked machine.
#include "projector/throw_edit_rules.h"

#include <cmath>
#include <limits>

#include "optics/stack_geometry.h"
#include "projector/datasheet_texts.h"
#include "projector/derived_values.h"
#include "projector/orientation.h"
#include "projector/auto_lens.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "ui/gadgets/am_gadgets.h"

namespace cinema {

namespace {

// NaN marks a typed value that must not be applied; the std::isfinite tests in StoreIfDifferent
// and PlaceAtDistance reject it, so no separate flag travels with the number.
constexpr Float kNotApplied = std::numeric_limits<Float>::quiet_NaN();
// Each round halves the interval, so 22 rounds pin the fraction to 2^-22, about 2.4e-7 of the
// distance searched.
constexpr Int32 kBisectionRounds = 22;

Float Length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Stores a typed value when it differs from the stored one (or that one is not a number).
Bool StoreIfDifferent(BaseContainer& data, Int32 id, Float value) {
  if (!std::isfinite(value)) return false;
  const Float stored = data.GetFloat(id);
  if (stored == value) return false;
  data.SetFloat(id, value);
  return true;
}

}  // namespace

// Zero and negative input is raised to the floor, but infinity and NaN are tested first so that
// they are refused instead of clamped.
Float TypedIlluminance(Float typed) { return std::isfinite(typed) ? std::max(typed, 0.1) : kNotApplied; }
Float TypedPixelSize(Float typed) { return std::isfinite(typed) ? std::max(typed, 0.001) : kNotApplied; }
Float TypedDistance(Float typed) { return std::isfinite(typed) ? std::max(typed, 1.0) : kNotApplied; }

Vector PlaceAtDistance(const Vector& bodyOrigin, const Vector& target, Float distance, Bool& moved) {
  moved = false;
  const Vector toTarget = target - bodyOrigin;
  const Float current = Length(toTarget);
  // Written as !(current >= 0.001) so that a NaN length is refused too; this test also guards the
  // division below.
  if (!std::isfinite(distance) || !(current >= 0.001) || std::abs(distance - current) <= 1e-6) return bodyOrigin;
  moved = true;
  // With the target 500 away and 300 wanted the factor is 0.4, a move of 200 towards it; with 600
  // wanted it is -0.2, a move of 100 back.
  return bodyOrigin + toTarget * ((current - distance) / current);
}

// Returns true only when something was changed. The input mode picks the one block value that
// counts as the edit; the block's other values are ignored, and modes other than 2, 3 and 4 are
// driven by width.
Bool ProjectorGenerator::ApplyCalcBlockEdit(BaseObject* object, const CalcBlockData& block) {
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data) return false;
  switch (data->GetInt32(PROJECTOR_INPUT_MODE)) {
    case 4: return StoreIfDifferent(*data, PROJECTOR_ILLUMINANCE, TypedIlluminance(block.targetIlluminance));
    case 3: return StoreIfDifferent(*data, PROJECTOR_PIXEL_SIZE, TypedPixelSize(block.targetPixelSize));
    case 2: return ApplyDistanceEdit(object, block);
    default: break;
  }
  if (!std::isfinite(block.targetWidth)) return false;
  const Float width = std::max(block.targetWidth, 0.0);
  const Float requested = ReadFiniteFloat(*data, PROJECTOR_REQUESTED_WIDTH);
  // The edit is compared with the requested width, or with the image width when the request is
  // 0.001 or less, so sending the same width again changes nothing.
  const Float current = requested > 0.001 ? requested : ReadFiniteFloat(*data, PROJECTOR_IMAGE_WIDTH);
  if (std::abs(width - current) <= 1e-6) return false;
  const AimPoints aimPoints{hasTargetPoint, targetPoint, pivotAnchored, anchorPoint, pivotOffset};
  return SetImageWidthKeepDistance(data, width, object, &aimPoints);
}

Bool ProjectorGenerator::ApplyDistanceEdit(BaseObject* object, const CalcBlockData& block) {
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data || !std::isfinite(block.distance)) return false;
  const auto* shown = static_cast<const CalcBlockData*>(data->GetCustomDataType(PROJECTOR_CALC_BLOCK, CUSTOMDATATYPE_CALCBLOCK));
  // Compared before the 1 cm floor is applied: a block that comes back with the distance it
  // already showed is not an edit and must not move the projector.
  if (shown && std::abs(block.distance - shown->distance) <= 1e-6) return false;
  const Float wanted = TypedDistance(block.distance);

  // Without a target to move towards, or with free orientation, the distance is only a number in
  // the container and the object stays where it is.
  if (data->GetBool(PROJECTOR_FREE_ORIENTATION) || !hasTargetPoint) {
    if (std::abs(data->GetFloat(PROJECTOR_THROW_DISTANCE) - wanted) <= 1e-6) return false;
    data->SetFloat(PROJECTOR_THROW_DISTANCE, wanted);
    return true;
  }
  // Moving the projector is a scene change: only the main thread makes it.
  if (!GeIsMainThread()) return false;
  // Done before the body origin and the target are read, so that both are taken in the state the
  // handle change leaves.
  if (pivotAnchored) SetActiveHandle(object, 0);
  const Vector bodyOrigin = ProjectorBodyOrigin(object);
  const Vector target = targetPoint;
  Bool moved = false;
  const Vector placed = PlaceAtDistance(bodyOrigin, target, wanted, moved);
  if (!moved) return false;
  // The move carries the target and the world lens point along; the target stays where it was.
  MoveByWorldOffset(object, placed - bodyOrigin);
  // Writes back the copy taken before the move; the distance and pivot updates follow so that they
  // run with the target in its old place.
  StoreTargetPoint(target, true);
  UpdateTargetDistance(object);
  StorePivotState(object, data);
  lensChoicePending = true;
  return true;
}

// Tries the least intrusive answer first: the wanted value as it is, then the other axis reduced
// towards 0, then the edited axis moved only part of the way with the other at 0, and last a
// search along the edited axis.
vellum_core::Point2 ProjectorGenerator::ConstrainShiftEdit(Bool horizontal, Float cx, Float cy, Float wanted) const {
  const vellum_core::ShiftEnvelope& envelope = shiftEnvelope;
  if (!vellum_core::ShiftEnvelope::IsUsable(envelope)) {
    return horizontal ? vellum_core::Point2{wanted, cy} : vellum_core::Point2{cx, wanted};
  }
  const Float hw = envelope.referenceWidth / 2;
  // Half the image height; a reference width of 2 with aspect 0.5 gives hw = 1 and hh = 0.5.
  // Without a usable aspect the image is taken as square.
  const Float hh = envelope.aspect > 1e-6 ? envelope.referenceWidth * envelope.aspect / 2 : hw;
  const Float edited = horizontal ? cx : cy;
  const Float other = horizontal ? cy : cx;
  // (value on the edited axis, value on the other axis) as (x, y).
  const auto shift = [horizontal](Float e, Float o) {
    return horizontal ? vellum_core::Point2{e, o} : vellum_core::Point2{o, e};
  };
  const auto fits = [&](Float e, Float o) {
    const vellum_core::Point2 s = shift(e, o);
    return vellum_core::ShiftFitsEnvelope(s.x, s.y, hw, hh, envelope.points, 0, &slotShiftOffsets);
  };
  const auto reachOnAxis = [&]() {
    Float x = 0, y = 0;
    if (vellum_core::FindReachableShiftOnAxis(horizontal, wanted, other, hw, hh, envelope.points, 0,
                                              &slotShiftOffsets, x, y)) {
      return vellum_core::Point2{x, y};
    }
    // With nothing reachable on the axis the current shift stays, so the edit has no effect beyond
    // rounding.
    return vellum_core::Point2{cx, cy};
  };
  // The largest fraction in [0, 1] that passes, knowing 0 passes and 1 does not.
  const auto bisect = [](const auto& passes) {
    // `low` is always a fraction that passed, or 0, so returning it never hands back a failing
    // value.
    Float low = 0, high = 1;
    for (Int32 round = 0; round < kBisectionRounds; ++round) {
      const Float middle = (low + high) / 2;
      (passes(middle) ? low : high) = middle;
    }
    return low;
  };

  vellum_core::Point2 result;
  if (fits(wanted, other)) {
    result = shift(wanted, other);
  } else if (!vellum_core::HasConvexEnvelope(envelope.points)) {
    // Bisection needs the passing values to form one unbroken stretch, which only a convex outline
    // guarantees.
    result = reachOnAxis();
  } else if (fits(wanted, 0)) {
    // The edited axis keeps the typed value: with the other axis at 0.4 and a fraction of 0.75, it
    // drops to 0.3.
    const Float fraction = bisect([&](Float f) { return fits(wanted, other * f); });
    result = shift(wanted, other * fraction);
  } else if (fits(edited, 0)) {
    // The typed value fails even with the other axis at 0, so the edit stops on the way: from 0.2
    // towards 0.8 with a fraction of 0.5 it ends at 0.5.
    const Float fraction = bisect([&](Float f) { return fits(edited + f * (wanted - edited), 0); });
    result = shift(edited + fraction * (wanted - edited), 0);
  } else {
    result = reachOnAxis();
  }
  return RoundShift(result.x, result.y);
}

}  // namespace cinema
