// When a custom casing settles: the projector's settle timer, which waits until body edits have
// paused for half a second before `CasingSettle` makes the casing material, and the custom frame
// that keeps its proportion to the body. Main thread, except where stated.
// `ProjectorGenerator::ScheduleCasingSettle` (declared with the generator) arms the timer.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kCasingSettleDelayMs = 500;
// A settle armed less than this long ago is left to run: further edits do not arm another.
inline constexpr Int32 kCasingSettleWindowMs = 2000;

// The timer's job: resolves the projector in the active document (nothing when it is elsewhere or
// gone); re-arms itself to fire 515 ms after the last edit while that edit is under 500 ms old,
// else clears the armed time and runs `CasingSettle`. `link` holds the projector by identity.
void OnCasingSettleTimer(const GeData& link);

// In custom mode with a custom frame (7030 = 1, or 0 with 5301 on): when the body 5102..5104 (80,
// 40, 110 when not above 0) differs from the box 9044 of the last fit, scales the frame 5302..5304
// by the same ratios (at least 1 each) and stores the body in 9044. True when the frame changed;
// a first fit (9044 unset) only stores the box. Caller's thread; writes only the container.
Bool FitCustomFrameToBody(BaseContainer* data);

}  // namespace cinema
