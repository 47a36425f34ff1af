// One pending redraw of the active view, asked for from any thread (an evaluation pass that cannot
// make materials, a display scale that changed) and run as a main-thread job; and the draw flags of
// every redraw the module asks for.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Redraws the module runs later or once (the posted redraw jobs, a settled casing): only the
// active view, without a thread (1026).
inline constexpr Int32 kActiveViewRedrawFlags = DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD;
// Redraws while the user drags or hovers, step by step: also without animation (1282).
inline constexpr Int32 kInteractiveRedrawFlags = kActiveViewRedrawFlags | DRAWFLAGS_NO_ANIMATION;

// Any thread: posts a main-thread job that redraws the active view, unless one is pending already
// (an atomic flag; of concurrent callers exactly one posts). A job the host refuses clears the flag.
void RequestActiveViewRedraw();
// The job's body (main thread): clears the pending flag, then redraws with kActiveViewRedrawFlags.
void RunActiveViewRedraw();
// Module end: the pending job, should the host still run it, does nothing; the flag is cleared.
void EndActiveViewRedraw();

}  // namespace cinema
