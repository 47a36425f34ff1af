// Automatic lens and target distance: re-orienting a projector when aim is switched on or off,
// fitting image width and throw ratio to the distance of the aim target, storing that distance and
// choosing a catalogue lens for the throw ratio. Caller's thread (message reactions, handle drags,
// the scene build); writes only the projector's own container and node data. Lengths in cm.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "optics/lens_candidates.h"
#include "projector/model_record.h"

namespace cinema {

// The automatic lens choice over a candidate list: how many candidates make the throw ratio, the
// first that does, the nearest miss (the earlier on equal distance) and whether the current lens is
// among the candidates and among those that fit.
struct AutoLensChoice {
  Int32 fitting = 0;
  Int32 firstFitting = 0;  // lens id, 0 when none fits
  Int32 nearest = 0;       // lens id of the nearest miss, 0 when none
  Bool currentListed = false;
  Bool currentFits = false;
  // The lens to use: the current one when it fits; else the first fitting one; with none fitting,
  // the nearest miss unless the current lens is one of the model's; 0 for "keep the current".
  Int32 Chosen(Int32 current) const;
};
AutoLensChoice ChooseAutoLens(const std::vector<vellum_core::LensThrowRange>& candidates, Float throwRatio,
                              Int32 currentLens);

// Called after 2014 changed, with its new value. Switched on: the lens keeps pointing where it
// points (the rotation set through SetMatrixUnprotected). Switched off: the target is placed at
// width x throw ratio along the lens axis, a fresh aim reference is stored and the current roll
// becomes the banking 2013. Before the first build (no lens frame yet) the lens is taken to throw
// along the object's +Z. An anchored pivot goes back to the body first; the body handle becomes
// active; the pivot state is stored. Main thread; nothing without node data or container.
void ReorientOnAimToggle(BaseObject* object, Bool freeOrientation);

// While aiming at a target (not in mode 2): 2002, 2008 and 2003 fitted to the target distance within
// what the lenses allow, and 2004 (mode 3) or 2005 (mode 4) with a valid model. Nothing for a target
// nearer than 0.001. `model` may be null.
void FitToTargetDistance(BaseObject* object, const ModelRecord* model);

// With a target at 0.001 or more from the body origin: 60014 = the distance; mode 2 sets 2003 and
// 2002 from it, every other mode 2008.
void UpdateTargetDistance(BaseObject* object);

// For a catalogue projector with an automatic lens: writes the count of fitting lenses into 1004 and
// switches 1003 to a lens that makes the throw ratio 2008 (see AutoLensChoice). On a change the model
// record is resolved again and, with keepImage, KeepImageOnLensChange runs. True when 1003 changed;
// false in custom mode, with a locked lens, a ratio not above 0.001, no model or no candidates.
Bool AutoPickLens(BaseObject* object, Bool keepImage);

}  // namespace cinema
