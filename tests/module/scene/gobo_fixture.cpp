// The gobo tests' set-up.
#include "gobo_fixture.h"

#include "core/texture_ramdisk.h"
#include "host_control.h"
#include "shader/test_pattern_caches.h"
#include "shader/testpattern_shader.h"

namespace scene_test {

using namespace cinema;

// Every gobo test starts and ends with an empty gobo cache and texture RAM disk, so no picture
// passes from one test to the next. Set-up runs the base fixture first and tear-down runs it last,
// with the start-up folder set before a test can bake. The helpers build requests on the fixture's
// document and send them through the real cache.
void GoboTest::SetUp() {
  SceneTest::SetUp();
  cinema_test::Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
  cinema_test::HostFolders::Set(HOSTFOLDER_STARTUPWRITE, startup_.Path().string());
  ASSERT_TRUE(RegisterTestPatternShader());
  ReleaseTextureRamDisk();
  GoboCache::Reset();
}

void GoboTest::TearDown() {
  GoboCache::Reset();
  ReleaseTextureRamDisk();
  // The list owns these shaders, so a test must not insert one where another owner would free it
  // too.
  for (BaseShader*& shader : shaders_) BaseShader::Free(shader);
  ResetTestPatternCachesForTests();
  SceneTest::TearDown();
}

BaseShader* GoboTest::NewPattern() {
  BaseShader* shader = BaseShader::Alloc(kTestPatternShaderId);
  EXPECT_NE(shader, nullptr);
  if (shader) shaders_.push_back(shader);
  return shader;
}

BaseObject* GoboTest::AddPlainProjector() { return AddProjector(NewProjector()); }

GoboRequest GoboTest::Request(BaseObject* projector, Int32 renderMode, Int32 unitKey) {
  GoboRequest request;
  request.projector = projector;
  request.document = doc_;
  request.unitKey = unitKey;
  request.renderMode = renderMode;
  return request;
}

GoboAddress GoboTest::Acquire(const GoboRequest& request, BaseShader* shader, Float u, Int32 size) {
  return GoboCache::AcquireGoboPicture(request, shader, u, 0, u + 1, 1, 1, size);
}

std::string GoboFileOf(const GoboAddress& address) { return address.IsEmpty() ? "" : address.GetFile().GetPath(); }

bool GoboFileExists(const GoboAddress& address) {
  return !address.IsEmpty() && RamDiskTextureExists(String(GoboFileOf(address)));
}

}  // namespace scene_test
