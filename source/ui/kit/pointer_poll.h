// The mouse pointer over a custom-drawn area, read from the host's input state: what the drag loops
// and the hover timers of the panels poll. Main thread, inside the host's dialog callbacks.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// The pointer in `area`'s coordinates and whether the left button is down; false when the host cannot
// tell (a drag loop then ends, a hover shows nothing), the outputs then untouched.
Bool PollPointer(const GeUserArea& area, Int32& x, Int32& y, Bool& down);

}  // namespace cinema
