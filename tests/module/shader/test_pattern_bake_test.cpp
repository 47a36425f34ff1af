// Baking the card: the gobo window with its black frame, parallel and fallback bytes, refusals,
// the preview with its break test, and the preview size rule. Writes the pictures people check.
#include "failing_allocations.h"
#include "host_control.h"
#include "shader/test_pattern_caches.h"
#include "shader/test_pattern_ids.h"
#include "shader_fixture.h"

namespace shader_test {
namespace {

using namespace cinema;

// Each test sets up a shader, bakes or previews it into a bitmap from this helper, and reads the
// pixels back through Bytes or Black. Comparisons are between whole bakes of equal size, or
// against pixels whose place on the card is known. RenderAndBake puts one shader through the
// render, gobo and preview paths, so that two cards can be compared on all three. The bitmaps
// belong to the test that made them, while the shaders are left to the fixture.
BaseBitmap* NewBitmap(Int32 w, Int32 h) {
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  bitmap->Init(w, h, 24);
  return bitmap;
}

// Flattens the bitmap row by row into r, g, b triples, so that two bitmaps of the same size
// compare as plain vectors.
std::vector<UInt16> Bytes(const BaseBitmap* bitmap) {
  std::vector<UInt16> out;
  for (Int32 y = 0; y < bitmap->GetBh(); ++y)
    for (Int32 x = 0; x < bitmap->GetBw(); ++x) {
      UInt16 r, g, b;
      bitmap->GetPixel(x, y, &r, &g, &b);
      out.insert(out.end(), {r, g, b});
    }
  return out;
}

bool Black(const BaseBitmap* bitmap, Int32 x, Int32 y) {
  UInt16 r, g, b;
  bitmap->GetPixel(x, y, &r, &g, &b);
  return r == 0 && g == 0 && b == 0;
}

TEST_F(ShaderTest, GoboWindowHasABlackFrameOf171Pixels) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseBitmap* bitmap = NewBitmap(2048, 2048);
  // The window is 1.2 card widths across 2048 pixels, so the card's edge falls at 0.1 / 1.2 * 2048
  // = 170.67. Pixels 0 to 170 lie outside the card, which makes 171 black ones.
  ASSERT_TRUE(BakeTestPattern(shader, bitmap, -0.1, -0.1, 1.1, 1.1));
  for (Int32 i : {0, 170}) {
    EXPECT_TRUE(Black(bitmap, i, 1024)) << i;
    EXPECT_TRUE(Black(bitmap, 1024, i)) << i;
    EXPECT_TRUE(Black(bitmap, 2047 - i, 1024)) << i;
    EXPECT_TRUE(Black(bitmap, 1024, 2047 - i)) << i;
  }
  EXPECT_FALSE(Black(bitmap, 171, 1024));  // the magenta border starts
  // On the far side the frame covers 1877 to 2047, so 1876 is the last pixel of the card.
  EXPECT_FALSE(Black(bitmap, 1024, 1876));
  SaveOutput(bitmap, "gobo_window_2048_black_frame.png");
  BaseBitmap::Free(bitmap);
}

TEST_F(ShaderTest, ParallelAndFallbackBakesGiveTheSequentialBytes) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseBitmap* reference = NewBitmap(300, 170);
  ASSERT_TRUE(BakeTestPattern(shader, reference, 0, 0, 1, 1));
  const auto expected = Bytes(reference);
  struct Mode { cinema_test::ParallelForMode mode; int value; };
  for (const Mode& m : {Mode{cinema_test::ParallelForMode::Threads, 4}, Mode{cinema_test::ParallelForMode::FailBeforeStart, 0},
                        Mode{cinema_test::ParallelForMode::FailAfterChunks, 3}}) {
    cinema_test::Threads::SetParallelFor(m.mode, m.value);
    // A new bitmap for each mode, so that pixels from an earlier bake cannot hide rows that this
    // one failed to write.
    BaseBitmap* bitmap = NewBitmap(300, 170);
    ASSERT_TRUE(BakeTestPattern(shader, bitmap, 0, 0, 1, 1));
    EXPECT_EQ(Bytes(bitmap), expected) << static_cast<int>(m.mode);
    BaseBitmap::Free(bitmap);
  }
  // Equal bytes would also come from a bake that never asked for a parallel job; the log shows
  // that one was requested.
  EXPECT_FALSE(cinema_test::Host::Log("parallelForJob").empty());
  EXPECT_EQ(cinema_test::Host::Log("parallelForJob").front().text, "ParallelForJob");
  BaseBitmap::Free(reference);
}

// The card as a render samples it, as the gobo bake and as the material preview bake it.
struct CardOutputs {
  std::vector<cinema::Vector> rendered;
  std::vector<UInt16> gobo, preview;
  Int32 initResult = -1;
  bool goboBaked = false, previewBaked = false;
};

// The sizes are fixed here because the caller compares the results of two shaders element by
// element.
CardOutputs RenderAndBake(BaseShader* shader) {
  CardOutputs out;
  const cinema_test::SampledGrid grid = cinema_test::Shaders::SampleGrid(shader, 32, 18);
  out.initResult = grid.initResult;
  out.rendered = grid.colours;
  BaseBitmap* gobo = NewBitmap(64, 64);
  out.goboBaked = BakeTestPattern(shader, gobo, 0, 0, 1, 1);
  out.gobo = Bytes(gobo);
  BaseBitmap* preview = NewBitmap(64, 36);
  out.previewBaked = cinema_test::Shaders::ShaderToBitmap(shader, nullptr, nullptr, preview, true);
  out.preview = Bytes(preview);
  BaseBitmap::Free(gobo);
  BaseBitmap::Free(preview);
  return out;
}

TEST_F(ShaderTest, TextsAndPicturesTheMemoryCannotHoldAreLeftOutAndTheRenderGoesOn) {
  // A 512 x 512 picture at half the card's width: the host holds its 768 KiB of colour, the
  // reduced copy needs 1 MiB. The label's outline field needs over 2 MB; the small texts fit.
  std::vector<unsigned char> rgba(512 * 512 * 4, 200);
  WritePng((folder_.Path() / "logo.png").string(), 512, 512, rgba, false);
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseContainer& bc = *shader->GetDataInstance();
  bc.SetFilename(TESTPATTERN_PICTURE_FILE, Filename((folder_.Path() / "logo.png").string()));
  bc.SetFloat(TESTPATTERN_PICTURE_WIDTH, 0.5);
  {
    // The font (about 740 KiB) cannot be read: no text, and it is read again later.
    allocation_test::FailLargeAllocations heap(500000);
    PatternOf(shader)->ReadRenderState(bc, nullptr, false);
    for (const auto& element : PatternOf(shader)->RenderState().textElements) EXPECT_FALSE(element.active);
  }
  // Loads the font with no limit in force. In the next scope the label then fails for want of its
  // outline field and not for want of a font.
  ASSERT_FALSE(LoadTestPatternFont()->empty());
  CardOutputs starved;
  {
    // The limit lies between the two picture buffers: 512 * 512 * 3 = 786432 bytes are served, 512
    // * 512 * 4 = 1048576 are refused.
    allocation_test::FailLargeAllocations heap(1000000);
    starved = RenderAndBake(shader);
    // Guards the test itself: if nothing had been refused, the comparison below would not be about
    // lack of memory.
    EXPECT_GT(allocation_test::FailLargeAllocations::Refused(), 0u);
  }
  EXPECT_EQ(starved.initResult, INITRENDERRESULT_OK);
  EXPECT_TRUE(starved.goboBaked);
  EXPECT_TRUE(starved.previewBaked);
  EXPECT_EQ(PictureDecodeCount(), 0u);  // nothing was kept of the failed attempts

  // What was drawn is the card without its label and picture.
  BaseShader* plain = NewShader(kTestPatternShaderId);
  // The plain shader has no picture file set, so hiding the label is enough to match what the
  // starved card could draw.
  plain->GetDataInstance()->SetBool(TESTPATTERN_LABEL_SHOW, false);
  const CardOutputs expected = RenderAndBake(plain);
  EXPECT_EQ(starved.rendered.size(), expected.rendered.size());
  EXPECT_TRUE(starved.rendered == expected.rendered);
  EXPECT_EQ(starved.gobo, expected.gobo);
  EXPECT_EQ(starved.preview, expected.preview);

  // With memory to spare the same card has both.
  PatternOf(shader)->ReadRenderState(bc, nullptr, false);
  EXPECT_TRUE(PatternOf(shader)->RenderState().textElements[1].active);
  EXPECT_TRUE(PatternOf(shader)->RenderState().pictureLayers[0].active);
  // The count rises from 0 to 1, so the picture was decoded afresh and the earlier failure was not
  // remembered as a result.
  EXPECT_EQ(PictureDecodeCount(), 1u);
  EXPECT_TRUE(cinema_test::Host::Log("fatal").empty());
}

TEST_F(ShaderTest, BakeRefusesAnEmptyBitmapAndAnotherShaderType) {
  BaseShader* pattern = NewShader(kTestPatternShaderId);
  BaseShader* other = NewShader(Xcolor);
  // Allocated without Init, so it has no pixels to bake into.
  BaseBitmap* empty = BaseBitmap::Alloc();
  BaseBitmap* bitmap = NewBitmap(8, 8);
  // A marker pixel: it must still read 9 after the refused calls, which shows that they did not
  // clear or draw on the bitmap.
  bitmap->SetPixel(3, 3, 9, 9, 9);
  EXPECT_FALSE(BakeTestPattern(pattern, empty, 0, 0, 1, 1));
  EXPECT_FALSE(BakeTestPattern(other, bitmap, 0, 0, 1, 1));
  EXPECT_FALSE(BakeTestPattern(nullptr, bitmap, 0, 0, 1, 1));
  UInt16 r, g, b;
  bitmap->GetPixel(3, 3, &r, &g, &b);
  EXPECT_EQ(r, 9);
  BaseBitmap::Free(empty);
  BaseBitmap::Free(bitmap);
}

TEST_F(ShaderTest, PreviewBakesTheDefaultCard) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseBitmap* bitmap = NewBitmap(1920, 1080);
  ASSERT_TRUE(cinema_test::Shaders::ShaderToBitmap(shader, nullptr, nullptr, bitmap, true));
  UInt16 r, g, b;
  bitmap->GetPixel(960, 300, &r, &g, &b);  // the magenta centre cross over the white grid line
  // Magenta has equal red and blue well above green, whereas on the white line all three would be
  // equal. This tells which of the two is drawn on top.
  EXPECT_GT(r, g + 60);
  EXPECT_EQ(r, b);
  SaveOutput(bitmap, "default_card_preview_1920x1080.png");
  BaseBitmap::Free(bitmap);
}

TEST_F(ShaderTest, PreviewCancelledAtRowZeroLeavesTheBitmapAndPollsEvery16Rows) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseBitmap* bitmap = NewBitmap(64, 40);
  bitmap->SetPixel(5, 5, 7, 7, 7);
  // This thread reports a break at its first poll, so the preview stops before it writes a row and
  // the marker at (5, 5) survives.
  BaseThread* cancelAtOnce = cinema_test::Threads::MakeBreakThread(1);
  EXPECT_FALSE(cinema_test::Shaders::ShaderToBitmap(shader, nullptr, cancelAtOnce, bitmap, true));
  UInt16 r, g, b;
  bitmap->GetPixel(5, 5, &r, &g, &b);
  EXPECT_EQ(r, 7);
  BaseThread* never = cinema_test::Threads::MakeBreakThread(0);
  EXPECT_TRUE(cinema_test::Shaders::ShaderToBitmap(shader, nullptr, never, bitmap, true));
  EXPECT_EQ(cinema_test::Threads::Polls(never), 3);  // rows 0, 16 and 32 of 40
  BaseBitmap::Free(bitmap);
}

TEST_F(ShaderTest, PreviewSizeFollowsTheSizeCodeTheFlagAndTheMaterial) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  struct Case { Int32 code; bool keep; Int32 w, h; };
  // Each expected size is 16:9, for example 512 * 9 / 16 = 288.
  for (const Case& c : {Case{9, false, 512, 288}, Case{12, true, 1920, 1080}, Case{0, false, 4096, 2304}}) {
    Int32 w = 0, h = 0;
    ASSERT_TRUE(cinema_test::Shaders::BitmapSize(shader, c.code, c.keep, w, h));
    EXPECT_EQ(w, c.w) << c.code;
    EXPECT_EQ(h, c.h) << c.code;
  }
  BaseMaterial* material = PutInMaterial(shader);
  material->GetDataInstance()->SetInt32(MATERIAL_PREVIEWSIZE, 7);
  Int32 w = 0, h = 0;
  // The same code and flag gave 1920 x 1080 above. Inside a material its own preview size decides
  // instead, here 128 x 72.
  ASSERT_TRUE(cinema_test::Shaders::BitmapSize(shader, 12, true, w, h));
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 72);
}

TEST_F(ShaderTest, CardWithTextsAndAPictureLayer) {
  std::vector<unsigned char> rgba(64 * 64 * 4);
  for (int i = 0; i < 64 * 64; ++i) {
    // Red grows by 4 with each column and blue by 4 with each row, from 0 to 252, so a flipped or
    // turned picture can be seen in the saved file.
    rgba[i * 4] = static_cast<unsigned char>(i % 64 * 4);
    rgba[i * 4 + 1] = 120;
    rgba[i * 4 + 2] = static_cast<unsigned char>(i / 64 * 4);
    // Opaque inside a disc of radius 30 around (32, 32). On the middle row column 3 is opaque (29
    // * 29 = 841), while column 2 is clear because 30 * 30 = 900 is not below 900.
    rgba[i * 4 + 3] = (i % 64 - 32) * (i % 64 - 32) + (i / 64 - 32) * (i / 64 - 32) < 900 ? 255 : 0;
  }
  WritePng((folder_.Path() / "logo.png").string(), 64, 64, rgba, true);
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseContainer& bc = *shader->GetDataInstance();
  bc.SetString(TESTPATTERN_TITLE_TEXT, String("Main Hall"));
  bc.SetString(TESTPATTERN_LINE_TEXT, String("Stage left, 12.5 m throw"));
  bc.SetString(TESTPATTERN_INFO_TEXT, String("Lens 1.2-1.8:1"));
  bc.SetFilename(TESTPATTERN_PICTURE_FILE, Filename((folder_.Path() / "logo.png").string()));
  BaseBitmap* bitmap = NewBitmap(1280, 720);
  ASSERT_TRUE(BakeTestPattern(shader, bitmap, 0, 0, 1, 1));
  // ReadRenderState is not called in this test, so these checks rely on the bake having filled the
  // render state from the container.
  EXPECT_TRUE(PatternOf(shader)->RenderState().pictureLayers[0].active);
  EXPECT_TRUE(PatternOf(shader)->RenderState().textElements[0].active);
  SaveOutput(bitmap, "card_with_texts_and_picture.png");
  BaseBitmap::Free(bitmap);
}

}  // namespace
}  // namespace shader_test
