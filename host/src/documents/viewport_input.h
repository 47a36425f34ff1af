// The host's side of the viewport input control: the virtual cost of a redraw, and its reset.
#pragma once

namespace cinema {
namespace host {

// Called by DrawViews on the main thread: rebuilds when a generator must, draws the active view
// when asked, and moves the clock by the scripted duration (test control Redraws).
void RedrawCost();
// Back to no durations and no drawing (for Host::Reset).
void ResetViewportInput();

}  // namespace host
}  // namespace cinema
