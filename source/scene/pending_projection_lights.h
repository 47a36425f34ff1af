// The per-machine light set-up that the scene build hands every root or stack unit to, before the
// projection-light subsystem exists: a do-nothing that only counts its calls (and the gobo requests
// it was given), so the build's order, keys and threads can be checked. The lights and volumes stay
// as the projection parts made them. Any thread; the counts are process-wide and atomic.
#pragma once

#include <atomic>

#include "cinema/cinema.h"

namespace cinema {

// What a Redshift build asks the gobo pictures of one machine for (only under that render engine).
struct GoboRequest {
  BaseObject* projector = nullptr;
  BaseDocument* document = nullptr;
  Int32 unitKey = 0;        // 0 unstacked, else row x 64 + column + 33
  Int32 resolutionH = 1920;  // 60010, 1920 when below 1
  Int32 renderMode = 0;     // 1 viewport build, 2 render build
};

struct PendingLightCounts {
  std::atomic<Int32> setupProjectionLights{0};
  std::atomic<Int32> goboRequests{0};        // calls that carried a request
  std::atomic<Int32> renderBuildRequests{0};  // requests of render mode 2
  std::atomic<Int32> unitKeySum{0};           // sum of the requests' unit keys
};

inline PendingLightCounts& PendingLights() {
  static PendingLightCounts counts;
  return counts;
}

inline void ResetPendingLightCounts() {
  PendingLightCounts& c = PendingLights();
  for (auto* n : {&c.setupProjectionLights, &c.goboRequests, &c.renderBuildRequests, &c.unitKeySum}) n->store(0);
}

// Sets up the projection lights under `parent` (root or unit Null) for a lens axis, throw ratio,
// aspect, shifts (image widths), volume length, an optional gobo request and the brightness.
inline void SetupProjectionLights(BaseObject* parent, const Vector& lensAxis, Float throwRatio, Float aspect,
                                  Float shiftX, Float shiftY, Float volumeLength, const GoboRequest* gobo,
                                  Float brightness) {
  PendingLightCounts& c = PendingLights();
  ++c.setupProjectionLights;
  if (!gobo) return;
  ++c.goboRequests;
  if (gobo->renderMode == 2) ++c.renderBuildRequests;
  c.unitKeySum += gobo->unitKey;
}

}  // namespace cinema
