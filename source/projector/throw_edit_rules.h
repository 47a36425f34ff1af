// Rules applied to two kinds of user edit before they reach the projector's parameters: an edit of
// the Calculation Block (2015: illuminance, pixel size, image width or throw distance typed as the
// driving value) and an edit of a lens shift (2009, 2010), which must keep every stacked machine's
// image inside the lens-shift envelope. The members are declared on ProjectorGenerator
// (projector_generator.h): ApplyCalcBlockEdit, ApplyDistanceEdit, ConstrainShiftEdit. This header
// holds the host-free arithmetic they share. Caller's thread; a distance edit that moves the
// projector runs only on the main thread.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// The typed illuminance as stored: at least 0.1 lux; a non-finite value gives NaN (nothing applied).
Float TypedIlluminance(Float typed);
// The typed pixel size as stored: at least 0.001 mm; NaN for a non-finite value.
Float TypedPixelSize(Float typed);
// The typed throw distance as applied: at least 1 cm; NaN for a non-finite value.
Float TypedDistance(Float typed);

// Where the body origin goes so that `target` is `distance` away along the line to it: the body
// origin itself when the target is closer than 0.001 or already `distance` away (within 1e-6).
// `moved` tells whether it changed.
Vector PlaceAtDistance(const Vector& bodyOrigin, const Vector& target, Float distance, Bool& moved);

}  // namespace cinema
