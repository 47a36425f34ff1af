// Input events of user areas and the clipboard. A user area's InputEvent slot gets one container
// per mouse press or key (test control Events scripts them); the drag loops that follow a press
// poll GetInputState (cinema/gui.h), which reads the scripted timeline at the virtual clock.
#pragma once

#include "cinema/data.h"
#include "cinema/gui.h"

namespace cinema {

// Keys of an InputEvent container (its id is BFM_INPUT). Our layout:
// - BFM_INPUT_DEVICE: BFM_INPUT_MOUSE or BFM_INPUT_KEYBOARD (Int32);
// - BFM_INPUT_CHANNEL: the mouse button (BFM_INPUT_MOUSELEFT = 1) or the key code (KEY_* below, or
//   the typed character's code point for other keys) (Int32);
// - BFM_INPUT_VALUE: true (a press) (Bool);
// - BFM_INPUT_QUALIFIER: QSHIFT | QCTRL held (Int32);
// - mouse only: BFM_INPUT_X, BFM_INPUT_Y, the pointer in global coordinates (Float; an area turns
//   them into its own with Global2Local), and BFM_INPUT_DOUBLECLICK (Bool);
// - keyboard only: BFM_INPUT_ASC, the key's typed text (String, UTF-8 in; empty for keys that type
//   nothing).
enum : Int32 {
  BFM_INPUT = FourCC("inpt"),
  BFM_INPUT_DEVICE = FourCC("ipdv"),
  BFM_INPUT_DOUBLECLICK = FourCC("ipdb"),
  BFM_INPUT_ASC = FourCC("kasc"),
  // Wheel events (channel BFM_INPUT_MOUSEWHEEL): the turn in notches as a Float, when the host
  // gives it; BFM_INPUT_VALUE then holds the turn as an Int32 in 120ths of a notch (positive: away
  // from the user).
  BFM_INPUT_SCROLL_NOTCHES = FourCC("ivsc"),
};

// Key codes of BFM_INPUT_CHANNEL for keys that type no character.
enum : Int32 {
  KEY_BACKSPACE = 61704,
  KEY_TAB = 61705,
  KEY_ENTER = 61709,
  KEY_ESC = 61723,
  KEY_DELETE = 61823,
  KEY_UP = 61824,
  KEY_DOWN = 61825,
  KEY_LEFT = 61826,
  KEY_RIGHT = 61827,
  KEY_HOME = 61830,
  KEY_END = 61831,
};

// The host's cursor ids (answer of BFM_GETCURSORINFO in RESULT_CURSOR).
enum : Int32 {
  MOUSE_NORMAL = 1,
  MOUSE_CROSS = 4,
  MOUSE_POINT_HAND = 16,
};

// The clipboard holds one text, or something that is not text, or nothing (test control
// Clipboard). Main thread.
// Puts a text on the clipboard (an empty text too); false on fault site "Clipboard.Write".
Bool CopyStringToClipboard(const String& text);
// The clipboard's text; false (text untouched) when it holds no text, for a null pointer, or on
// fault site "Clipboard.Read".
Bool GetStringFromClipboard(String* text);

}  // namespace cinema
