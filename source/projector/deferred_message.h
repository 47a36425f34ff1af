// One modal warning shown on the main thread once the left mouse button is up, so that a refused
// edit does not break the drag that caused it. A newer text replaces one still pending. The state
// is process-wide; its timer is cancelled when the module ends or is unloaded.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Main thread only (a call from another thread drops the text): the text becomes the pending one
// and, unless a timer is armed already, a 0.12 s timer is armed that shows it once the button is up.
void ShowMessageLater(const String& text);

// Cancels the armed timer and forgets the pending text (module end).
void EndDeferredMessages();

}  // namespace cinema
