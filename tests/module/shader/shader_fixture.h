// The shader tests' shared set-up: a reset host with the module started from the build's plugin
// root (so the font is found), emptied Test Pattern caches, and helpers for shaders and pictures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "cinema/cinema.h"
#include "shader/testpattern_shader.h"

namespace shader_test {

class ShaderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A free shader of `type` that the fixture frees.
  cinema::BaseShader* NewShader(cinema::Int32 type);
  cinema::TestPatternShader* PatternOf(cinema::BaseShader* shader);
  // A document with a material holding `shader` (inserted); the fixture frees the document.
  cinema::BaseMaterial* PutInMaterial(cinema::BaseShader* shader);

  catalogue_test::TempFolder folder_;
  std::vector<cinema::BaseShader*> shaders_;
  cinema::BaseDocument* document_ = nullptr;
};

// Writes a PNG of w x h pixels, colour per pixel from `rgba` (4 bytes each; alpha used when
// `alpha`), to `path`; its bytes.
std::vector<unsigned char> WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba,
                                    bool alpha);
// Saves a bitmap into build/test-output/shader/<name>.
void SaveOutput(const cinema::BaseBitmap* bitmap, const std::string& name);

}  // namespace shader_test
