// A projector's rig as the installation report describes it: stack grid and pitches, lens shift in
// percent, shift feasibility, orientation and, per stacked machine, where it stands and how far its
// shift had to be corrected. Caller's thread; changes nothing in the scene (it may refresh the
// projector's cached model record).
#pragma once

#include <array>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {

struct RigSlot {
  Int32 row = 0;
  Int32 column = 0;
  std::array<Float, 3> slotOffset{0, 0, 0};     // cm from the stack centre
  std::array<Float, 3> worldPosition{0, 0, 0};  // scene units
  Float shiftPercentX = 0;
  Float shiftPercentY = 0;
  Bool needsCorrection = false;
  Float residualLength = 0;  // cm
  Float angleH = 0, angleP = 0, angleB = 0;  // degrees in (-180, 180]
  Bool correctX = false;
  Bool correctY = false;
};

struct ProjectorRigInfo {
  Bool stacked = false;
  Int32 rows = 1;
  Int32 columns = 1;
  Float rowPitch = 0;
  Float columnPitch = 0;
  Float shiftPercentX = 0;
  Float shiftPercentY = 0;
  Bool shiftFeasible = true;
  Bool envelopeUsable = false;
  Float angleH = 0, angleP = 0, angleB = 0;
  std::vector<RigSlot> slots;
};

// An angle in radians as degrees in (-180, 180].
Float AngleDegreesHalfOpen(Float radians);

// Fills `rig` (reset first in every case) from the projector. False for a null object, another
// object type or an object without a data container.
Bool FillRigInfo(BaseObject* object, ProjectorRigInfo& rig);

}  // namespace cinema
