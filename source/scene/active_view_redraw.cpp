// The pending flag and the job of the active-view redraw.
#include "scene/active_view_redraw.h"

#include <atomic>

namespace cinema {

namespace {

std::atomic<bool> redrawPending{false};

}  // namespace

void RunActiveViewRedraw() {
  redrawPending.store(false);
  DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD);
}

void RequestActiveViewRedraw() {
  if (redrawPending.exchange(true)) return;
  if (!PostMainThreadJob([] { RunActiveViewRedraw(); })) redrawPending.store(false);
}

}  // namespace cinema
