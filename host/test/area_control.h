// Test control of the user areas' drag loop and of the screen (cinema/gui.h: MouseDrag,
// GeGetScreenDimensions). Host::Reset forgets the Escape keys and restores the default screen.
#pragma once

#include "cinema/cinema.h"

namespace cinema_test {

class AreaInput {
 public:
  // An Escape key pressed at virtual time `ms` on the input timeline: the drag step that reaches it
  // answers MOUSEDRAGRESULT_ESCAPE (the pointer and button steps stay as scripted).
  static void EscapeAt(long long ms);
};

class Screen {
 public:
  // The whole screen and its work area as left, top, right, bottom (right and bottom exclusive).
  // Defaults: (0, 0, 1920, 1080) and (0, 0, 1920, 1040).
  static void SetScreen(cinema::Int32 left, cinema::Int32 top, cinema::Int32 right, cinema::Int32 bottom);
  static void SetWorkArea(cinema::Int32 left, cinema::Int32 top, cinema::Int32 right, cinema::Int32 bottom);
};

}  // namespace cinema_test
