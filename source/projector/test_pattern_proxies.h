// The projector's view of its slide's Test Pattern: the proxy ids 41900 .. 42300 that stand for
// the Test Pattern's own parameters, the shader they reach, the process-wide defaults used while
// there is none, and the count of drawn overlays that the overlay button and caption show.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// True for the proxy ids 41900 .. 42300.
Bool IsTestPatternProxy(Int32 id);

// The Test Pattern's parameter defaults: the container of a freshly allocated Test Pattern shader,
// built once on first use (thread-safe: concurrent first callers wait for the one build) and kept
// until the module ends. Empty when the shader cannot be allocated at that first use. Any thread.
const BaseContainer& TestPatternDefaults();
// Builds the defaults when they are not built yet and returns them (the same as TestPatternDefaults).
const BaseContainer& EnsureTestPatternDefaults();
// Module end: drops the defaults; a later use builds them again. References handed out before are
// no longer valid, so only the module's end (or a test) calls it.
void ReleaseTestPatternDefaults();

// The first Test Pattern shader among the top-level shaders of the projector's slide material
// (link 9010, resolved in the object's own document); null without object, document, container,
// material or such a shader. `material` receives the slide material when given.
BaseShader* FindSlideTestPattern(const BaseObject* object, BaseMaterial** material = nullptr);

// The overlay switches that are on (count) out of the 16 the button switches (total): 4001, 4006,
// 4003, 4005, 4002, 4009, 4004, 4011 (on when absent) and the eight overlay switches of the slide's
// Test Pattern, or of the defaults without one. Count 0 without object or container.
void CountDrawnOverlays(const BaseObject* object, Int32& count, Int32& total);

}  // namespace cinema
