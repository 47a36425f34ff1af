// The "Luma Map" render pass (video post 1069770, priority 500).
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kLumaMapVideoPostId = 1069770;
inline constexpr Int32 kLumaMapPriority = 500;

class LumaMapVideoPost : public VideoPostData {
 public:
  static NodeData* Alloc() { return new LumaMapVideoPost(); }
};

// Registers the video post; the host's result.
Bool RegisterLumaMapVideoPost();

}  // namespace cinema
