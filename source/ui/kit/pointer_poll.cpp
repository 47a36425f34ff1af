// Reads the pointer from the host's input state into an area's coordinates.
#include "ui/kit/pointer_poll.h"

#include "cinema/gui_input.h"
#include "ui/gadgets/gadget_numbers.h"

namespace cinema {

Bool PollPointer(const GeUserArea& area, Int32& x, Int32& y, Bool& down) {
  BaseContainer state;
  if (!GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) return false;
  down = state.GetBool(BFM_INPUT_VALUE);
  x = ToPixel(state.GetFloat(BFM_INPUT_X));
  y = ToPixel(state.GetFloat(BFM_INPUT_Y));
  area.Global2Local(&x, &y);
  return true;
}

}  // namespace cinema
