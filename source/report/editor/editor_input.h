// Turns one host input message of the report editor's area into the editor call it asks for. Host
// free: it reads the message container and calls nothing, so tests and the fuzzer drive it alone.
#pragma once

#include <string>

#include "cinema/data.h"

namespace cinema {

// The editor call an input message becomes.
enum class EditorInputKind {
  None,       // not used: the host handles the event
  MouseDown,  // left button: RbEditor::MouseDown(x, y, doubleClick), a drag may follow
  Wheel,      // RbEditor::Wheel(x, y, notches)
  Key,        // RbEditor::KeyDown(channel, qualifier, text)
};

struct EditorInputCall {
  EditorInputKind kind = EditorInputKind::None;
  double x = 0, y = 0;       // area pixels (screen position truncated, minus the area origin)
  bool doubleClick = false;  // "ipdb"
  double notches = 0;        // -3 .. 3
  int channel = 0;           // "ipca" of a key
  int qualifier = 0;         // "ipqa"
  std::string text;          // "kasc" as UTF-8
};

// Device "mous": the position ("ipvx", "ipvy", truncated to whole pixels, minus originX / originY)
// and, by channel "ipca", 1 -> MouseDown with "ipdb", 100 -> Wheel with the float "ivsc" or, when
// that is exactly 0, the integer "ipva" / 120, limited to -3 .. 3; other channels -> None.
// Device "keyb" while `editing` -> Key with "ipca", "ipqa" and "kasc". Everything else -> None.
// A missing or non-finite position, wheel value or key text gives None: such an event is not used.
EditorInputCall TranslateEditorInput(const BaseContainer& msg, bool editing, int originX = 0, int originY = 0);

// The UI scale the editor draws at from the width of "0" in the area's font 4: width / 7 limited to
// 0.8 .. 3 (1 for a width that is not finite).
double UiScaleFromZeroWidth(double zeroWidth);

}  // namespace cinema
