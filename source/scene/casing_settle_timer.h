// When a custom casing settles: the projector's settle timer, which waits until body edits have
// paused for half a second before `CasingSettle` makes the casing material, and the custom frame
// that keeps its proportion to the body. Main thread, except where stated.
// `ProjectorGenerator::ScheduleCasingSettle` (declared with the generator) arms the timer.
#pragma once

#include <memory>

#include "cinema/cinema.h"

namespace cinema {

class ProjectorGenerator;

inline constexpr Int32 kCasingSettleDelayMs = 500;
// While the last edit is younger than the delay, the timer fires again this long after that edit.
inline constexpr Int32 kCasingSettleRearmMs = 515;
// A settle armed less than this long ago is left to run: further edits do not arm another.
inline constexpr Int32 kCasingSettleWindowMs = 2000;

// The projector as the settle timer holds it: a host link (the node's identity, never its address),
// shared by the timers of one chain.
using SettleLink = std::shared_ptr<const BaseLink>;

// Replaces the projector's settle timer by a one-shot main-thread timer due after `delayMs` (with a
// tolerance of a tenth of that, at least 10 ms) that runs OnCasingSettleTimer with the link. True
// when a timer was started; false, nothing stored, when the host gives no timer.
Bool ArmCasingSettleTimer(ProjectorGenerator& projector, const SettleLink& link, Int32 delayMs);

// The timer's job: resolves the link in the active document (nothing when there is none, the
// projector is elsewhere or gone); re-arms itself to fire 515 ms after the last edit while that
// edit is under 500 ms old (an unsigned 32-bit difference, so the clock's wrap does no harm), else
// clears the armed time and runs `CasingSettle`.
void OnCasingSettleTimer(const SettleLink& link);

// Module end: cancels every projector's pending settle timer, so that none runs module code later.
void EndCasingSettleTimers();

// In custom mode with a custom frame (7030 = 1, or 0 with 5301 on): when the body 5102..5104 (80,
// 40, 110 when not above 0) differs from the box 9044 of the last fit, scales the frame 5302..5304
// by the same ratios (at least 1 each) and stores the body in 9044. True when the frame changed;
// a first fit (9044 unset) only stores the box. Caller's thread; writes only the container.
Bool FitCustomFrameToBody(BaseContainer* data);

}  // namespace cinema
