// Operations of the scene hook and the configuration panel that the projector object calls before
// those subsystems exist: each is a do-nothing that only counts its calls, so the callers' order
// and threads can be checked. The subsystems that own them replace these bodies.
// Any thread; the counts are process-wide and atomic.
#pragma once

#include <atomic>

#include "cinema/cinema.h"

namespace cinema {

// Calls made so far (tests reset them with ResetPendingSceneOperationCounts).
struct PendingSceneOperationCounts {
  std::atomic<Int32> registerProjectorWithHook{0};
};

inline PendingSceneOperationCounts& PendingSceneOperations() {
  static PendingSceneOperationCounts counts;
  return counts;
}

inline void ResetPendingSceneOperationCounts() {
  PendingSceneOperationCounts& c = PendingSceneOperations();
  for (auto* n : {&c.registerProjectorWithHook}) n->store(0);
}

// Adds the projector to the registry of the document's "Projector Interaction" scene hook.
inline void RegisterProjectorWithHook(BaseObject* object, BaseDocument* document) {
  ++PendingSceneOperations().registerProjectorWithHook;
}

}  // namespace cinema
