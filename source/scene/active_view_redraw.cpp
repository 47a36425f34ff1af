// The pending flag and the job of the active-view redraw.
#include "scene/active_view_redraw.h"

#include <atomic>
#include <memory>

namespace cinema {

namespace {

std::atomic<bool> redrawPending{false};

// Travels with the posted job: a job the host drops without running (a queue flushed at shutdown)
// clears the flag too, or no redraw could ever be asked for again.
struct PendingRedraw {
  bool ran = false;
  ~PendingRedraw() {
    if (!ran) redrawPending.store(false);
  }
};

}  // namespace

void RunActiveViewRedraw() {
  redrawPending.store(false);
  DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD);
}

void RequestActiveViewRedraw() {
  if (redrawPending.exchange(true)) return;
  auto pending = std::make_shared<PendingRedraw>();
  const Bool posted = PostMainThreadJob([pending] {
    pending->ran = true;
    RunActiveViewRedraw();
  });
  if (!posted) redrawPending.store(false);
}

}  // namespace cinema
