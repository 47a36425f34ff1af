// The shader tests' shared set-up.
#include "shader_fixture.h"

#include <filesystem>

#include "core/plugin_main.h"
#include "host_control.h"
#include "shader/test_pattern_caches.h"

namespace shader_test {

using namespace cinema;

// Brackets each test with a fresh host and a started module, and keeps track of who owns the
// objects a test makes. NewShader records a shader in shaders_, and PutInMaterial moves it from
// there into a material of document_, so TearDown frees it once by either path. The pattern caches
// are emptied at both ends, so decode counts and cached pictures do not carry over between tests.
void ShaderTest::SetUp() {
  cinema_test::Host::Reset();
  cinema_test::Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
  ASSERT_TRUE(PluginStart());
  ResetTestPatternCachesForTests();
}

void ShaderTest::TearDown() {
  // Shaders and document go before PluginEnd, while the module that registered their types is
  // still running.
  for (BaseShader* shader : shaders_) BaseShader::Free(shader);
  shaders_.clear();
  if (document_) BaseDocument::Free(document_);
  PluginEnd();
  ResetTestPatternCachesForTests();
  cinema_test::Host::Reset();
}

BaseShader* ShaderTest::NewShader(Int32 type) {
  BaseShader* shader = BaseShader::Alloc(type);
  EXPECT_NE(shader, nullptr);
  if (shader) shaders_.push_back(shader);
  return shader;
}

TestPatternShader* ShaderTest::PatternOf(BaseShader* shader) {
  return shader ? dynamic_cast<TestPatternShader*>(shader->GetNodeData()) : nullptr;
}

BaseMaterial* ShaderTest::PutInMaterial(BaseShader* shader) {
  if (!document_) document_ = BaseDocument::Alloc();
  Material* material = Material::Alloc();
  document_->InsertMaterial(material);
  // The material takes over the shader, so it leaves the list first; otherwise TearDown would free
  // it directly and again with the document.
  std::erase(shaders_, shader);
  material->InsertShader(shader);
  return material;
}

std::vector<unsigned char> WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba,
                                    bool alpha) {
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  bitmap->Init(w, h, alpha ? 32 : 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The cast comes before the multiplication, so the offset is computed in size_t and not in
      // int.
      const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
      bitmap->SetPixel(x, y, p[0], p[1], p[2]);
      if (alpha) bitmap->SetAlphaPixel(x, y, p[3]);
    }
  EXPECT_EQ(bitmap->Save(Filename(path), FILTER_PNG), IMAGERESULT_OK);
  BaseBitmap::Free(bitmap);
  std::vector<unsigned char> bytes;
  ReadFileBytes(Filename(path), bytes);
  return bytes;
}

void SaveOutput(const BaseBitmap* bitmap, const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "shader";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(bitmap->Save(Filename((folder / name).string()), FILTER_PNG), IMAGERESULT_OK);
}

}  // namespace shader_test
