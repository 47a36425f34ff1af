// Registration of the Projector DB Texture shader; its sampling comes with the shader subsystem.
#include "shader/projectortexture_shader.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterProjectorDbTextureShader() {
  return RegisterShaderWithIcon(kProjectorDbTextureShaderId, String("Projector DB Texture"),
                                ProjectorDbTextureShader::Alloc, String("Xprojectortexture"), ICON_DB_TEXTURE);
}

}  // namespace cinema
