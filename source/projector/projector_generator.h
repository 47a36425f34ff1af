// The projector object (type 1067157, "Custom Generator"): its node data, its registration and the
// document-wide operations other subsystems call.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProjectorId = 1067157;

class ProjectorGenerator : public ObjectData {
 public:
  static NodeData* Alloc() { return new ProjectorGenerator(); }
};

// Registers the projector object; the host's result.
Bool RegisterProjectorGenerator();
// Main thread only: marks every projector in the document as changed in its data and its
// description so it rebuilds with the current preferences. Nothing for a null document.
void MarkAllGeneratorsDirty(BaseDocument* document);
// Main thread only: brings every projector's Test Pattern in step with the current preferences.
// Nothing for a null document.
void RefreshAllTestPatterns(BaseDocument* document);

}  // namespace cinema
