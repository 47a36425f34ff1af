// Test control of the user areas' drag loop, of the screen (cinema/gui.h: MouseDrag,
// GeGetScreenDimensions) and of dialog pictures drawn without a file. Host::Reset forgets the
// Escape keys, restores the default screen and frees the last picture.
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

class DialogPictures {
 public:
  // Draws the dialog as Dialogs::SavePng does (same rules, current theme) without writing a file:
  // the picture stays owned by the host until the next Draw or Reset; null when the dialog has no
  // size, or in record-only mode (Dialogs::SetPictureRecordOnly).
  static const cinema::BaseBitmap* Draw(const cinema::GeDialog& dialog, bool boxes = false);
};

}  // namespace cinema_test
