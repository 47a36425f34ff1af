// The pending flag and the job of the active-view redraw.
#include "scene/active_view_redraw.h"

#include <atomic>
#include <memory>

namespace cinema {

namespace {

std::atomic<bool> redrawPending{false};
// Raised by the module's end: a job posted under an older generation does nothing.
std::atomic<UInt64> redrawGeneration{0};

// Travels with the posted job: a job the host drops without running (a queue flushed at shutdown)
// clears the flag too, or no redraw could ever be asked for again. A job of an ended generation
// leaves the flag alone (it may belong to a newer job).
struct PendingRedraw {
  UInt64 generation = 0;
  bool ran = false;
  ~PendingRedraw() {
    if (!ran && generation == redrawGeneration.load()) redrawPending.store(false);
  }
};

}  // namespace

void RunActiveViewRedraw() {
  redrawPending.store(false);
  DrawViews(kActiveViewRedrawFlags);
}

void RequestActiveViewRedraw() {
  if (redrawPending.exchange(true)) return;
  auto pending = std::make_shared<PendingRedraw>();
  pending->generation = redrawGeneration.load();
  const Bool posted = PostMainThreadJob([pending] {
    pending->ran = true;
    if (pending->generation == redrawGeneration.load()) RunActiveViewRedraw();
  });
  if (!posted) {
    pending->ran = true;
    redrawPending.store(false);
  }
}

void EndActiveViewRedraw() {
  redrawGeneration.fetch_add(1);
  redrawPending.store(false);
}

}  // namespace cinema
