// Operations of the configuration panel that the projector object calls before that subsystem
// exists: each is a do-nothing that only counts its calls, so the callers' order and threads can be
// checked. The subsystem that owns them replaces these bodies.
// Any thread; the counts are process-wide and atomic.
#pragma once

#include <atomic>

#include "cinema/cinema.h"

namespace cinema {

// Calls made so far (tests reset them with ResetPendingSceneOperationCounts).
struct PendingSceneOperationCounts {
  std::atomic<Int32> openConfigPanel{0};
};

inline PendingSceneOperationCounts& PendingSceneOperations() {
  static PendingSceneOperationCounts counts;
  return counts;
}

inline void ResetPendingSceneOperationCounts() {
  PendingSceneOperationCounts& c = PendingSceneOperations();
  c.openConfigPanel.store(0);
}

// Opens the configuration panel on the projector; true when it was open already.
inline Bool OpenConfigPanel(BaseObject* object) {
  ++PendingSceneOperations().openConfigPanel;
  return false;
}

}  // namespace cinema
