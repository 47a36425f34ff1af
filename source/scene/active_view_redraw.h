// One pending redraw of the active view, asked for from any thread (an evaluation pass that cannot
// make materials, a display scale that changed) and run as a main-thread job.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Any thread: posts a main-thread job that redraws the active view, unless one is pending already
// (an atomic flag; of concurrent callers exactly one posts). A job the host refuses clears the flag.
void RequestActiveViewRedraw();
// The job's body (main thread): clears the pending flag, then redraws only the active view (draw
// flags 1026).
void RunActiveViewRedraw();
// Module end: the pending job, should the host still run it, does nothing; the flag is cleared.
void EndActiveViewRedraw();

}  // namespace cinema
