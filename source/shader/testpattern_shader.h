// The "Test Pattern" shader (1069758): a procedural calibration card.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kTestPatternShaderId = 1069758;

class TestPatternShader : public ShaderData {
 public:
  static NodeData* Alloc() { return new TestPatternShader(); }
};

// Logs the shader's build line, registers it and its icon; the shader registration's result.
Bool RegisterTestPatternShader();

}  // namespace cinema
