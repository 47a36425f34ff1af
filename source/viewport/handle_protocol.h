// Handle ids of the projector object and the helpers of its handle protocol (the protocol itself is
// the generator's GetHandle, SetHandle, DetectHandle and MoveHandle, in handle_protocol.cpp).
#pragma once

#include "cinema/cinema.h"

namespace cinema {

class BaseDraw;

// The projector's handles. 1 is reserved: never shown, detected or activated.
enum ProjectorHandleId : Int32 {
  HANDLE_BODY = 0,
  HANDLE_RESERVED = 1,
  HANDLE_TARGET = 2,
  HANDLE_WIDTH = 3,
  HANDLE_SHIFT_MAP = 4,
  HANDLE_BANKING = 5,
  HANDLE_AXIS_CENTRE = 6,
  HANDLE_SCALE = 7,
  HANDLE_SCALE_MOVE = 8,
  HANDLE_SCALE_RESIZE = 9,
};
inline constexpr Int32 kProjectorHandleCount = 10;
// The host's qualifier bit of a real click (absent while the pointer only hovers).
inline constexpr Int32 kQualifierMouseHit = 1 << 10;
// A second click on the banking handle within this many milliseconds zeroes the banking.
inline constexpr Int32 kBankingDoubleClickMs = 400;

// Milliseconds from `earlier` to `now` on the host's 32-bit millisecond clock, across its wrap.
UInt32 ClockElapsed(Int32 now, Int32 earlier);

// Hover detection for the benchmark and the shift-map pick: DetectHandle without the click bit.
Int32 HoverDetectHandle(BaseObject* object, BaseDraw* view, Float x, Float y, Int32 qualifier);

}  // namespace cinema
