// What the projector's message handler (ProjectorGenerator::Message, projector_messages.cpp) works
// with besides the generator: the overlay proxies its buttons switch and reset, the description id
// an edit of a gadget stands for, and the warning shown when a stack gap was cut back.
#pragma once

#include <array>

#include "cinema/cinema.h"

namespace cinema {

// Test Pattern proxies of the eight overlay switches of the slide's Test Pattern, in the order the
// show/hide button sets them.
inline constexpr std::array<Int32, 8> OverlayToggleIds = {42030, 42102, 42020, 42031, 42033, 42103, 42104, 42105};

// The 59 Test Pattern proxies the reset button puts back to the Test Pattern's defaults, in order.
inline constexpr std::array<Int32, 59> OverlayResetIds = {
    42030, 42102, 42020, 42031, 42033, 42103, 42104, 42105,                      // the overlay switches
    42021, 42100, 42101, 42106, 42107, 42010, 42011, 42110, 42111, 42014,        //
    42112, 42113, 42114, 42115, 42116, 42117, 42118,                             //
    42200, 42201, 42202, 42203, 42204, 42205, 42210, 42211, 42212, 42213, 42214,  //
    42215, 42220, 42221, 42222, 42223, 42224, 42225, 42250, 42252, 42253, 42255,  //
    42260, 42261, 42262, 42263, 42264, 42265, 42270, 42271, 42272, 42273, 42274, 42275};

// The host's display-colour parameters of an object: the mode (0 off, 1 on) and the colour.
inline constexpr Int32 kDisplayColourMode = 1041670;
inline constexpr Int32 kDisplayColour = 1041671;

// The description id an edit stands for: the throw-ratio scale (2017) for 2008, the calculation
// block (2015) for the driving value of mode 2001 (2003, 2004, 2005 for modes 2, 3, 4, else 2002).
Int32 EditedParameterAlias(Int32 id, Int32 drivingMode);
// The driving value of a mode 2001.
Int32 DrivingValueId(Int32 drivingMode);

// The warning for a horizontal stack gap that was cut back to `gapCm`, the gap in metres written
// "%.3f m" in the C locale whatever the process locale.
String GapWarningText(Float gapCm);

}  // namespace cinema
