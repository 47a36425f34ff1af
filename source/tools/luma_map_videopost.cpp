// Registration of the Luma Map render pass; the pass itself comes with the illuminance tools.
#include "tools/luma_map_videopost.h"

namespace cinema {

Bool RegisterLumaMapVideoPost() {
  return RegisterVideoPostPlugin(kLumaMapVideoPostId, String("Luma Map"), 0, LumaMapVideoPost::Alloc,
                                 String("vplumamap"), 0, kLumaMapPriority);
}

}  // namespace cinema
