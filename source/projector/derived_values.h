// The derived-values pass of a projector: from its driving value (width, distance, pixel size or
// illuminance), its model record and its lens, every computed value and text is worked out again and
// written back into its parameters, with the gadget data, datasheet and explanation texts. Also the
// width edit that keeps the throw distance, the lens-count reader and the pixel-shift factor.
// Runs on the caller's thread (evaluation or main) and writes only the one object's container.
// Some parts of the projector call XprFactor XprResolutionFactor.
#pragma once

#include "cinema/cinema.h"
#include "projector/model_record.h"

namespace cinema {

// Recomputes and writes every derived value of the projector. `modelData` is its cached model record or
// null (then one is filled from the catalogue for this pass); `aimDragging` is true while the aim
// target handle is dragged. Parameters that are not finite read as absent; nothing non-finite is
// written. Nothing without a data container.
void UpdateDerivedValues(BaseObject* object, const ModelRecord* modelData, Bool aimDragging);

// Where the projector aims, as its node data keeps it (world points in cm).
struct AimPoints {
  Bool targetSet = false;
  Vector targetPoint;
  Bool anchored = false;
  Vector anchorPoint;
  Vector pivotOffset;  // in the object's axes
};

// Sets a new image width that keeps the throw distance (2002, 2008 and the asked width in 60015),
// clamped to what the lens range and catalogue lenses allow at that distance. With `aim`, a target
// at more than 0.001 from the body origin gives the distance (when an object is given or the pivot
// is anchored). False, nothing written, without a container or when the distance or the new width
// is not above 0.001. `object` may be null.
Bool SetImageWidthKeepDistance(BaseContainer* data, Float width, BaseObject* object, const AimPoints* aim);

// Parameter 1004 read as a base-10 integer (leading digits only; no digits read 0), saturating at
// the Int32 limits; -1 when the text is empty or absent.
Int32 ReadLensCount(const BaseContainer* data);

// 2 when the record is valid with the pixel-shift flag, the projector is not custom and 2019 is on;
// else 1.
Int32 XprFactor(const BaseContainer* data, const ModelRecord* modelData);

}  // namespace cinema
