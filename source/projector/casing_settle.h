// The casing settle of a custom projector: once the user stopped editing its body, the casing
// material that matches the body, lens and colour is obtained and its key recorded (9040 to 9043).
// Main thread (the settle timer runs it there).
#pragma once

#include "cinema/cinema.h"
#include "objects/plugin_materials.h"

namespace cinema {

// The casing key a custom projector wants: body 5102 to 5104 (80, 40, 110 when not above 0), lens
// 5202 (10 when not above 0) with its offsets 5204, 5205 clamped to what the body face allows,
// branded, colour 4010. Values that are not finite read as absent.
CasingKey WantedCasingKey(const BaseContainer& data);

// Obtains the casing material for the wanted key and records the key when it changed; nothing
// without the object's data, outside custom mode, when the recorded key already matches or when no
// material can be had (the next settle tries again).
void CasingSettle(BaseObject* object, BaseDocument* document);

}  // namespace cinema
