// The host's status bar: texts the module shows there are recorded in the event log ("status",
// "statusClear") for tests.
#pragma once

#include "cinema/types.h"

namespace cinema {

void StatusSetText(const String& text);
void StatusClear();

}  // namespace cinema
