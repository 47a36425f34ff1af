// Registration of the Test Pattern shader; its card comes with the shader subsystem.
#include "shader/testpattern_shader.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterTestPatternShader() {
  ApplicationOutput("c4d-kestrove: Test Pattern shader build 2026-09-17 (issue #68 numbered card)");
  return RegisterShaderWithIcon(kTestPatternShaderId, String("Test Pattern"), TestPatternShader::Alloc,
                                String("Xtestpattern"), ICON_TEST_PATTERN);
}

}  // namespace cinema
