// Render states rebuilt on several threads at once: two Test Patterns reading their state into the
// shared caches while a third bakes on real worker threads. Meant to run under ThreadSanitizer too.
#include <latch>
#include <thread>

#include "host_control.h"
#include "shader/test_pattern_ids.h"
#include "shader_fixture.h"

namespace shader_test {
namespace {

using namespace cinema;

std::vector<UInt16> Bake(BaseShader* shader, Int32 w, Int32 h) {
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  bitmap->Init(w, h, 24);
  std::vector<UInt16> out;
  if (BakeTestPattern(shader, bitmap, 0, 0, 1, 1))
    for (Int32 y = 0; y < h; ++y)
      for (Int32 x = 0; x < w; ++x) {
        UInt16 r, g, b;
        bitmap->GetPixel(x, y, &r, &g, &b);
        out.insert(out.end(), {r, g, b});
      }
  BaseBitmap::Free(bitmap);
  return out;
}

TEST_F(ShaderTest, TwoRebuildsAndAThreadedBakeRunAtOnce) {
  std::vector<unsigned char> rgba(48 * 32 * 4, 180);
  const std::string logo = (folder_.Path() / "logo.png").string();
  WritePng(logo, 48, 32, rgba, false);

  BaseShader* baked = NewShader(kTestPatternShaderId);
  const std::vector<UInt16> expected = Bake(baked, 200, 120);
  ASSERT_FALSE(expected.empty());

  BaseShader* a = NewShader(kTestPatternShaderId);
  BaseShader* b = NewShader(kTestPatternShaderId);
  cinema_test::Threads::SetParallelFor(cinema_test::ParallelForMode::Threads, 4);
  for (int round = 0; round < 3; ++round) {
    // New texts each round, so both rebuilds miss the mask cache and race to fill it.
    for (BaseShader* s : {a, b}) {
      BaseContainer& bc = *s->GetDataInstance();
      bc.SetString(TESTPATTERN_TITLE_TEXT, String(("Hall " + std::to_string(round)).c_str()));
      bc.SetFilename(TESTPATTERN_PICTURE_FILE, Filename(logo));
    }
    std::latch start(3);
    std::vector<UInt16> bytes;
    std::thread bakeThread([&] {
      start.arrive_and_wait();
      bytes = Bake(baked, 200, 120);
    });
    std::thread rebuildA([&] {
      start.arrive_and_wait();
      PatternOf(a)->ReadRenderState(*a->GetDataInstance(), nullptr, false);
    });
    std::thread rebuildB([&] {
      start.arrive_and_wait();
      PatternOf(b)->ReadRenderState(*b->GetDataInstance(), nullptr, false);
    });
    bakeThread.join();
    rebuildA.join();
    rebuildB.join();

    EXPECT_EQ(bytes, expected) << round;
    for (BaseShader* s : {a, b}) {
      const TestPatternRenderState& state = PatternOf(s)->RenderState();
      EXPECT_TRUE(state.textElements[0].active) << round;
      EXPECT_TRUE(state.pictureLayers[0].active) << round;
    }
    EXPECT_EQ(PatternOf(a)->RenderState().textElements[0].maskWidth,
              PatternOf(b)->RenderState().textElements[0].maskWidth);
  }
}

}  // namespace
}  // namespace shader_test
