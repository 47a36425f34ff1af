// Command icons. Icon pictures and their drawn fallbacks come with the module's picture layer;
// until then no kind has a picture and registrations go on without icons.
#include "core/command_icons.h"

namespace cinema {

BaseBitmap* GetCommandIcon(Int32 kind) { return nullptr; }

}  // namespace cinema
