// What the projector's scene build and its body builders share: the build state the generator keeps
// between builds, the lens reference the body builders return beside their root, the record of one
// stacked machine and the context the projection parts are added with. Plain data; the owner's
// thread.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "projector/stacking_behaviour.h"

namespace cinema {

// Kept by the generator between builds (not saved with the scene).
struct GeneratedBuildState {
  Int32 lastRenderMode = 0;            // 0 no Redshift, 1 Redshift viewport build, 2 Redshift render build
  UInt32 lastTestPatternChangeCount = 0;  // of the slide's Test Pattern shader; 0 when none or no Redshift
  Matrix bodyFrame;                    // body orientation in the object's frame with banking, offset 0
  Matrix bodyFrameWithoutBanking;      // the same with a banking of 0
};

// The lens of a built body in the root's frame. Custom bodies never set the point.
struct LensReference {
  Vector direction{0, 0, -1};  // lens axis; (0, 0, -1) when the model gives none
  Vector point;                // lens reference point
  Bool known = false;          // the point was written
};

// One built stacked machine: its unit Null and the slot it was built from.
struct StackUnitRecord {
  BaseObject* unit = nullptr;
  StackUnit slot;
};

// What the projection parts of one root or unit are built from.
struct ProjectionPartsContext {
  Bool projecting = false;  // the projector throws light (catalogue: and its lens is built)
  Bool activeLens = false;  // the lens is built and the projector is active
  BaseObject* generator = nullptr;
  BaseDocument* document = nullptr;  // may be null: no slide material then
  // What every light of the build leaves out (LightExclusionList of the body, the lens and their
  // stack copies), made once per build and shared by the lights; null or NIL: nothing.
  const GeData* exclusionList = nullptr;
  Float throwRatio = 1;   // above 0
  Float aspect = 1;       // vertical / horizontal pixels
  Float lensCentreX = 0;  // image widths; catalogue only
  Float lensCentreY = 0;
  Bool slideOnVolume = true;
};

// Adds the projection parts of one root or unit (AddCatalogueProjectionParts or
// AddCustomProjectionParts); shifts in image widths.
using ProjectionPartsBuilder = void (*)(const ProjectionPartsContext& context, BaseObject* parent, Float shiftX,
                                        Float shiftY);

}  // namespace cinema
