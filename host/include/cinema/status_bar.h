// The host's status bar: texts the module shows there and its busy indicator are recorded in the
// event log ("status", "statusClear", "statusSpin") for tests.
#pragma once

#include "cinema/types.h"

namespace cinema {

void StatusSetText(const String& text);
void StatusClear();
// Shows the status bar's busy indicator (one more turn), until StatusClear. Logged "statusSpin";
// callable from any thread like the texts.
void StatusSetSpin();

}  // namespace cinema
