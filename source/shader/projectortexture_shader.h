// The "Projector DB Texture" shader (1069828): a catalogue texture or the painted chassis.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProjectorDbTextureShaderId = 1069828;

class ProjectorDbTextureShader : public ShaderData {
 public:
  static NodeData* Alloc() { return new ProjectorDbTextureShader(); }
};

// Registers the shader and its icon; the shader registration's result.
Bool RegisterProjectorDbTextureShader();

}  // namespace cinema
