// The Test Pattern's render state: reading rules, texts and their styles, the shared masks,
// pictures found beside the document, their reduction, the caches' budgets and failed decodes.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/plugin_main.h"
#include "host_control.h"
#include "shader/test_pattern_caches.h"
#include "shader/test_pattern_ids.h"
#include "shader_fixture.h"

namespace shader_test {
namespace {

using namespace cinema;

// Given 0 and 0, the ratio comes from the card's size divided by the common divisor: 120 turns
// 1920 x 1080 into 16:9, and 256 turns 1280 x 1024 into 5:4. A ratio that is given wins over the
// size, as 4:3 does here on a 16:9 card.
TEST_F(ShaderTest, ResolutionAndAspectTexts) {
  EXPECT_EQ(AspectText(0, 0, 1920, 1080).ToUtf8(), "16:9");
  EXPECT_EQ(AspectText(0, 0, 1280, 1024).ToUtf8(), "5:4");
  EXPECT_EQ(AspectText(4, 3, 1920, 1080).ToUtf8(), "4:3");
  EXPECT_EQ(ResolutionText(3840, 2160).ToUtf8(), "3840 x 2160");
}

// The scale is held to 1 to 4 and becomes the line width. The spacing is raised to at least 4
// before it is multiplied by the scale: spacing 3 at scale 2 gives 4 x 2 = 8, not 6.
TEST_F(ShaderTest, ScaleAndSpacingAreReadWithTheirLimits) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  TestPatternShader* data = PatternOf(shader);
  BaseContainer& bc = *shader->GetDataInstance();
  struct Case { Int32 scale, spacing; double lineWidth, gridSpacing; };
  for (const Case& c : {Case{7, 100, 4, 400}, Case{0, 100, 1, 100}, Case{1, 3, 1, 4}, Case{2, 3, 2, 8}}) {
    bc.SetInt32(TESTPATTERN_SCALE, c.scale);
    bc.SetInt32(TESTPATTERN_GRID_SPACING, c.spacing);
    data->ReadRenderState(bc, nullptr, false);
    EXPECT_DOUBLE_EQ(data->RenderState().params.lineWidth, c.lineWidth) << c.scale;
    EXPECT_DOUBLE_EQ(data->RenderState().params.gridSpacing, c.gridSpacing) << c.scale;
  }
}

TEST_F(ShaderTest, CardSidesAreReadFromOneToTheLargestPanel) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  TestPatternShader* data = PatternOf(shader);
  BaseContainer& bc = *shader->GetDataInstance();
  bc.SetBool(TESTPATTERN_LABEL_SHOW, false);  // the label's mask grows with the card's area
  struct Case { Int32 width, height, readWidth, readHeight; };
  // A side of 16384 is kept and larger ones come back as kMaxCardSide, while zero and negative
  // sides become 1. Each side is limited on its own, so the proportions of an oversized card may
  // change.
  const Case cases[] = {
      {1000000, 1080, kMaxCardSide, 1080},
      {40000, 40000, kMaxCardSide, kMaxCardSide},
      {1920, 16385, 1920, kMaxCardSide},
      {16384, 2, 16384, 2},
      {0, -7, 1, 1},
  };
  for (const Case& c : cases) {
    bc.SetInt32(TESTPATTERN_WIDTH, c.width);
    bc.SetInt32(TESTPATTERN_HEIGHT, c.height);
    data->ReadRenderState(bc, nullptr, false);
    EXPECT_EQ(data->RenderState().params.width, c.readWidth) << c.width;
    EXPECT_EQ(data->RenderState().params.height, c.readHeight) << c.width;
    // The resolution text is demanded only on cards at least 100 pixels high; for the 16384 x 2
    // and 1 x 1 cards nothing is said about it.
    if (c.readHeight >= 100) {
      EXPECT_TRUE(data->RenderState().textElements[3].active) << c.width;  // the resolution text
    }
    // A render and the material preview read the same card.
    EXPECT_EQ(cinema_test::Shaders::SampleGrid(shader, 4, 4).initResult, INITRENDERRESULT_OK) << c.width;
    Int32 w = 0, h = 0;
    ASSERT_TRUE(cinema_test::Shaders::BitmapSize(shader, 14, true, w, h));
    EXPECT_EQ(w, c.readWidth) << c.width;
    EXPECT_EQ(h, c.readHeight) << c.width;
  }
  // Typed in the Attribute Manager, a side is held to the same range.
  cinema_test::Am::Set(shader, TESTPATTERN_WIDTH, GeData(Int32(70000)));
  cinema_test::Am::Set(shader, TESTPATTERN_HEIGHT, GeData(Int32(0)));
  // bc refers to the shader's live container, so it shows what was stored. SetInt32 above left the
  // raw number in place and the limit applied on reading; here the limited value itself is stored.
  EXPECT_EQ(bc.GetInt32(TESTPATTERN_WIDTH), kMaxCardSide);
  EXPECT_EQ(bc.GetInt32(TESTPATTERN_HEIGHT), 1);
}

TEST_F(ShaderTest, StandardStyleDrawsBlackLettersWithAWhiteHalo) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  TestPatternShader* data = PatternOf(shader);
  BaseContainer& bc = *shader->GetDataInstance();
  bc.SetFloat(TESTPATTERN_TEXT_OPACITY, 0.8);
  bc.SetFloat(TESTPATTERN_LABEL_OPACITY, 0.5);
  data->ReadRenderState(bc, nullptr, false);
  // The slots of textElements are fixed: 0 is the title, 1 the label and 3 the resolution text.
  const TestPatternTextElement& label = data->RenderState().textElements[1];
  ASSERT_TRUE(label.active);
  EXPECT_DOUBLE_EQ(label.fillColour.r, 0);
  EXPECT_DOUBLE_EQ(label.outlineColour.r, 1);
  // Three factors multiply: the opacity of the standard style, that of all texts and that of the
  // label. The fill ends at 0.65 x 0.8 x 0.5 = 0.26 and the halo at 0.18.
  EXPECT_DOUBLE_EQ(label.fillOpacity, 0.65 * 0.8 * 0.5);
  EXPECT_DOUBLE_EQ(label.outlineOpacity, 0.45 * 0.8 * 0.5);
  EXPECT_TRUE(data->RenderState().textElements[3].active);  // resolution
  EXPECT_FALSE(data->RenderState().textElements[0].active);  // empty title
}

// The halo width of one slot's mask: the outline margin around the letters, in pixels.
int HaloMargin(const TestPatternTextElement& e) {
  // A slot that is inactive or has no outline mask counts as having no halo, so callers can pass
  // any slot without checking it first.
  if (!e.active || e.mask->label.outlineMask.empty()) return 0;
  const auto& label = e.mask->label;
  // Starts at the mask's width, one past the last column, so the first covered byte lowers it. The
  // result is the leftmost column any letter touches.
  int fillMin = label.width;
  for (int y = 0; y < label.height; ++y)
    for (int x = 0; x < label.width; ++x)
      if (label.coverage[size_t(y) * label.width + x]) fillMin = std::min(fillMin, x);
  // minX is the left edge of the covered box, which includes the halo. With letters starting at
  // column 7 and a box starting at column 2, the halo is 5 wide.
  return fillMin - e.mask->minX;
}

// Each mask's covered box is the box of its non-zero outline bytes (fill bytes without an outline),
// for texts with and without a halo.
TEST_F(ShaderTest, CoveredBoxIsTheBoxOfTheNonZeroBytes) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseContainer& bc = *shader->GetDataInstance();
  // Descenders, a comma and a tall bar make different characters reach the different edges of the
  // box.
  bc.SetString(TESTPATTERN_TITLE_TEXT, String("Tj, |q"));
  for (Float outline : {5.0, 0.0}) {
    bc.SetFloat(TESTPATTERN_TEXT_OUTLINE_WIDTH, outline);
    bc.SetBool(TESTPATTERN_STANDARD_STYLE, outline == 0);
    PatternOf(shader)->ReadRenderState(bc, nullptr, false);
    int checked = 0;
    for (const TestPatternTextElement& e : PatternOf(shader)->RenderState().textElements) {
      if (!e.active) continue;
      const auto& label = e.mask->label;
      // When there is an outline mask it decides the box, because the halo reaches further than
      // the letters. The letters' coverage counts only when that mask is empty.
      const std::vector<uint8_t>& bytes = label.outlineMask.empty() ? label.coverage : label.outlineMask;
      // The minima start past the end and the maxima at -1, so the first non-zero byte sets all
      // four. A mask with nothing in it would leave the box reversed.
      int minX = label.width, maxX = -1, minY = label.height, maxY = -1;
      for (int y = 0; y < label.height; ++y)
        for (int x = 0; x < label.width; ++x)
          if (bytes[size_t(y) * label.width + x]) {
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
          }
      EXPECT_EQ(e.mask->minX, minX) << outline;
      EXPECT_EQ(e.mask->maxX, maxX) << outline;
      EXPECT_EQ(e.mask->minY, minY) << outline;
      EXPECT_EQ(e.mask->maxY, maxY) << outline;
      ++checked;
    }
    // Inactive slots are skipped, so without this count a state with no texts at all would pass
    // with nothing compared.
    EXPECT_GE(checked, 3) << outline;
  }
}

TEST_F(ShaderTest, HaloWidthDependsOnStyleAndOutlineWidth) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  TestPatternShader* data = PatternOf(shader);
  BaseContainer& bc = *shader->GetDataInstance();
  bc.SetString(TESTPATTERN_TITLE_TEXT, String("TITLE"));
  bc.SetFloat(TESTPATTERN_TEXT_OUTLINE_WIDTH, 5);
  data->ReadRenderState(bc, nullptr, false);
  // The margins are kept as plain numbers because the next ReadRenderState replaces the elements
  // they were measured on.
  const int titleStandard = HaloMargin(data->RenderState().textElements[0]);
  const int resolutionStandard = HaloMargin(data->RenderState().textElements[3]);
  EXPECT_GT(titleStandard, resolutionStandard);  // 3 % of a larger text
  EXPECT_GT(resolutionStandard, 0);
  bc.SetBool(TESTPATTERN_STANDARD_STYLE, false);
  data->ReadRenderState(bc, nullptr, false);
  // Leaving the standard style changes the resolution text's halo, which now follows the outline
  // width of 5, while the title's halo stays as it was. One pixel of tolerance allows for soft
  // letter edges.
  EXPECT_EQ(HaloMargin(data->RenderState().textElements[0]), titleStandard);
  EXPECT_NEAR(HaloMargin(data->RenderState().textElements[3]), 5, 1);
  bc.SetFloat(TESTPATTERN_TEXT_OUTLINE_WIDTH, 0);
  data->ReadRenderState(bc, nullptr, false);
  // An outline width of 0 removes the halo from the title as well, though its width did not follow
  // the setting of 5 above.
  for (int slot : {0, 1, 3, 4}) EXPECT_EQ(HaloMargin(data->RenderState().textElements[slot]), 0) << slot;
}

TEST_F(ShaderTest, SameTextSharesOneMaskAndANewLabelAddsAnEntry) {
  BaseShader* a = NewShader(kTestPatternShaderId);
  BaseShader* b = NewShader(kTestPatternShaderId);
  PatternOf(a)->ReadRenderState(*a->GetDataInstance(), nullptr, false);
  // Both counters are taken after the first shader has filled the cache, so any text the second
  // one had to draw again would raise the render count.
  const uint64_t renders = TextMaskRenderCount();
  const size_t entries = TextMaskCache().Count();
  PatternOf(b)->ReadRenderState(*b->GetDataInstance(), nullptr, false);
  EXPECT_EQ(TextMaskRenderCount(), renders);
  // Compares the pointers, so two equal masks held separately would fail. The sharing is what
  // keeps memory down when many cards carry the same text.
  EXPECT_EQ(PatternOf(a)->RenderState().textElements[1].mask, PatternOf(b)->RenderState().textElements[1].mask);
  b->GetDataInstance()->SetString(TESTPATTERN_LABEL_TEXT, String("Projector 02"));
  PatternOf(b)->ReadRenderState(*b->GetDataInstance(), nullptr, false);
  // Only the label's text changed, so the other texts still find their masks. The old label's mask
  // stays cached beside the new one.
  EXPECT_EQ(TextMaskCache().Count(), entries + 1);
}

TEST_F(ShaderTest, NoFontLeavesTextsInactive) {
  PluginEnd();
  cinema_test::Host::Reset();
  std::filesystem::create_directories(folder_.Path() / "root without fonts");
  // The order matters: PluginEnd lets go of the font already loaded, and the new root has to be
  // set after the host's reset and before PluginStart for the plugin to start with it.
  cinema_test::Host::SetPluginPath((folder_.Path() / "root without fonts").string());
  ASSERT_TRUE(PluginStart());
  ResetTestPatternCachesForTests();
  BaseShader* shader = NewShader(kTestPatternShaderId);
  PatternOf(shader)->ReadRenderState(*shader->GetDataInstance(), nullptr, false);
  for (const auto& element : PatternOf(shader)->RenderState().textElements) EXPECT_FALSE(element.active);
  // A text that could not be drawn leaves no entry, so the cache holds no empty masks.
  EXPECT_EQ(TextMaskCache().Count(), 0u);
}

TEST_F(ShaderTest, ModuleEndEmptiesTheCachesAndDropsTheFont) {
  std::vector<unsigned char> rgba(32 * 32 * 4, 90);
  WritePng((folder_.Path() / "logo.png").string(), 32, 32, rgba, false);
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseContainer& bc = *shader->GetDataInstance();
  bc.SetFilename(TESTPATTERN_PICTURE_FILE, Filename((folder_.Path() / "logo.png").string()));
  PatternOf(shader)->ReadRenderState(bc, nullptr, false);
  // The caches and the font have to be filled first, or the zeros after PluginEnd would prove
  // nothing.
  ASSERT_GT(TextMaskCache().Count(), 0u);
  ASSERT_GT(PictureCache().Count(), 0u);
  ASSERT_FALSE(LoadTestPatternFont()->empty());
  PluginEnd();
  EXPECT_EQ(TextMaskCache().Count(), 0u);
  // The byte total is checked along with the count, because trimming goes by bytes: a total left
  // over would make the cache drop entries too early after a restart.
  EXPECT_EQ(TextMaskCache().Bytes(), 0u);
  EXPECT_EQ(PictureCache().Count(), 0u);
  EXPECT_EQ(PictureCache().Bytes(), 0u);
  // The font is read again on the next start: from a root without fonts it is gone.
  cinema_test::Host::Reset();
  std::filesystem::create_directories(folder_.Path() / "root without fonts");
  cinema_test::Host::SetPluginPath((folder_.Path() / "root without fonts").string());
  ASSERT_TRUE(PluginStart());
  EXPECT_TRUE(LoadTestPatternFont()->empty());
}

TEST_F(ShaderTest, PictureIsReducedByWholeBoxesAndPlacedOnTheCard) {
  std::vector<unsigned char> rgba(1000 * 500 * 4, 255);
  WritePng((folder_.Path() / "logo.png").string(), 1000, 500, rgba, false);
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseContainer& bc = *shader->GetDataInstance();
  bc.SetFilename(TESTPATTERN_PICTURE_FILE, Filename((folder_.Path() / "logo.png").string()));
  PatternOf(shader)->ReadRenderState(bc, nullptr, false);
  const TestPatternPictureLayer& layer = PatternOf(shader)->RenderState().pictureLayers[0];
  ASSERT_TRUE(layer.active);
  // The picture is drawn 230.4 wide, and 1000 / 230.4 = 4.34 is cut to the whole factor 4. Boxes
  // of 4 x 4 source pixels give 250 x 125, which is still no smaller than the drawn size.
  EXPECT_EQ(layer.picture->pictureWidth, 250);
  EXPECT_EQ(layer.picture->pictureHeight, 125);
  EXPECT_DOUBLE_EQ(layer.layerWidth, 230.4);
  EXPECT_DOUBLE_EQ(layer.layerHeight, 115.2);
  // The position is a fraction of the space left beside the picture, not of the card: (1920 -
  // 230.4) x 0.04 = 67.584. A fraction of 1 would therefore put the picture flush with the right
  // edge and not beyond it.
  EXPECT_DOUBLE_EQ(layer.x, (1920 - 230.4) * 0.04);
}

TEST_F(ShaderTest, PictureFoundOnlyInTheDocumentsTexFolderIsUsed) {
  std::filesystem::create_directories(folder_.Path() / "scene" / "tex");
  std::vector<unsigned char> rgba(16 * 64 * 4, 200);
  WritePng((folder_.Path() / "scene" / "tex" / "tall.png").string(), 16, 64, rgba, false);
  BaseShader* shader = NewShader(kTestPatternShaderId);
  PutInMaterial(shader);
  document_->SetDocumentPath(Filename((folder_.Path() / "scene").string()));
  BaseContainer& bc = *shader->GetDataInstance();
  // No file exists under this folder name. The picture can only be found by taking the bare file
  // name and looking for it in the tex folder beside the document.
  bc.SetFilename(TESTPATTERN_PICTURE_FILE, Filename("elsewhere/tall.png"));
  bc.SetFloat(TESTPATTERN_PICTURE_WIDTH, 1);
  PatternOf(shader)->ReadRenderState(bc, document_, false);
  const TestPatternPictureLayer& layer = PatternOf(shader)->RenderState().pictureLayers[0];
  ASSERT_TRUE(layer.active);
  EXPECT_DOUBLE_EQ(layer.layerHeight, 1080);  // taller than the card: scaled to H
  // At the full card width of 1920 the 16 x 64 picture would be 7680 high. It is held to the
  // height of 1080 and keeps its proportions, which makes it 270 wide.
  EXPECT_DOUBLE_EQ(layer.layerWidth, 1080.0 / 4);
  // Without a document there is no tex folder to search. The layer has to turn inactive, so
  // nothing of the earlier read may carry over.
  PatternOf(shader)->ReadRenderState(bc, nullptr, false);
  EXPECT_FALSE(PatternOf(shader)->RenderState().pictureLayers[0].active);
}

TEST_F(ShaderTest, CacheEvictsTheOldestUnderALoweredBudgetWhileAHeldShareStaysValid) {
  SharedValueCache cache(100);
  auto first = std::make_shared<const int>(1);
  cache.Insert("a", first, 60);
  // This share outlives the entry: eviction only drops the cache's own reference, so a render
  // state can go on using a mask or picture that has been trimmed away.
  std::shared_ptr<const void> held = cache.Find("a");
  // 60 + 60 = 120 exceeds the budget of 100, so the older entry leaves.
  cache.Insert("b", std::make_shared<const int>(2), 60);
  EXPECT_EQ(cache.Find("a"), nullptr);
  EXPECT_EQ(*std::static_pointer_cast<const int>(held), 1);
  // Trimming stops at the newest entry. Otherwise a single value larger than the budget would be
  // gone again as soon as it was inserted.
  cache.Insert("c", std::make_shared<const int>(3), 500);  // alone above the budget: kept
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_NE(cache.Find("c"), nullptr);
}

// Two threads that missed together leave two entries of one key: lookups find the newer, which
// stays in front of the older, so trimming drops the older first and the key still answers.
TEST_F(ShaderTest, CacheKeepsTheNewerOfTwoEntriesOfOneKeyThroughFindsAndTrims) {
  SharedValueCache cache(100);
  // Insert does not look for an entry with the same key, so both stay and both count towards the
  // budget.
  cache.Insert("k", std::make_shared<const int>(1), 40);
  cache.Insert("k", std::make_shared<const int>(2), 40);
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_EQ(*std::static_pointer_cast<const int>(cache.Find("k")), 2);
  cache.Insert("j", std::make_shared<const int>(3), 40);  // 120 > 100: the older "k" leaves
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_EQ(*std::static_pointer_cast<const int>(cache.Find("k")), 2);
  // The last Find moved "k" to the front, which leaves "j" at the end when the total reaches 120.
  cache.Insert("i", std::make_shared<const int>(4), 40);  // "j" is now the least recently used
  EXPECT_EQ(cache.Find("j"), nullptr);
  EXPECT_EQ(*std::static_pointer_cast<const int>(cache.Find("k")), 2);
  // SetBudget trims at once without waiting for the next Insert. "k" was looked up after "i" went
  // in, so "i" is the one to leave.
  cache.SetBudget(40);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.Find("i"), nullptr);
  EXPECT_EQ(*std::static_pointer_cast<const int>(cache.Find("k")), 2);
  cache.Clear();
  EXPECT_EQ(cache.Find("k"), nullptr);
  // After Clear the key must lead to the new value, so the lookup may keep nothing that points to
  // a removed entry.
  cache.Insert("k", std::make_shared<const int>(5), 10);
  EXPECT_EQ(*std::static_pointer_cast<const int>(cache.Find("k")), 5);
}

// A scene of many projectors holds one label per card: every key of thousands still answers its own
// value, and the least recently used leave first.
TEST_F(ShaderTest, CacheAnswersEveryKeyAmongThousandsAndTrimsTheLeastRecentlyUsed) {
  constexpr int kKeys = 5000;
  // The budget is exactly the sum of all entries, so nothing is trimmed while the cache fills.
  SharedValueCache cache(uint64_t(kKeys) * 10);
  for (int i = 0; i < kKeys; ++i) cache.Insert("label " + std::to_string(i), std::make_shared<const int>(i), 10);
  // The keys are looked up from the highest down, and each Find moves its entry to the front, so
  // "label 0" ends as the most recently used.
  for (int i = kKeys - 1; i >= 0; --i) {
    const auto found = cache.Find("label " + std::to_string(i));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*std::static_pointer_cast<const int>(found), i);
  }
  // 25000 bytes hold 2500 entries of 10, so labels 0 to 2499 stay and "label 2500" is the nearest
  // one to leave. Trimming by order of insertion would have kept the high labels instead.
  cache.SetBudget(uint64_t(kKeys / 2) * 10);  // the found order left the low keys in front
  EXPECT_EQ(cache.Count(), size_t(kKeys / 2));
  EXPECT_NE(cache.Find("label 0"), nullptr);
  EXPECT_NE(cache.Find("label " + std::to_string(kKeys / 2 - 1)), nullptr);
  EXPECT_EQ(cache.Find("label " + std::to_string(kKeys / 2)), nullptr);
  EXPECT_EQ(cache.Bytes(), uint64_t(kKeys / 2) * 10);
}

TEST_F(ShaderTest, FailedDecodeStaysCachedUntilTheFileTimeChanges) {
  const auto path = folder_.Path() / "broken.png";
  WriteFileBytes(Filename(path.string()), "not a picture", 13);
  BaseShader* shader = NewShader(kTestPatternShaderId);
  BaseContainer& bc = *shader->GetDataInstance();
  bc.SetFilename(TESTPATTERN_PICTURE_FILE, Filename(path.string()));
  PatternOf(shader)->ReadRenderState(bc, nullptr, false);
  // The second read has to be answered by the remembered failure. Otherwise a broken file would be
  // decoded again on every rebuild.
  PatternOf(shader)->ReadRenderState(bc, nullptr, false);
  EXPECT_EQ(PictureDecodeCount(), 1u);
  EXPECT_FALSE(PatternOf(shader)->RenderState().pictureLayers[0].active);
  // The bytes stay the same, so only the file time can trigger the new attempt. A whole hour is
  // far more than the resolution of any file system's time stamps.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
  PatternOf(shader)->ReadRenderState(bc, nullptr, false);
  EXPECT_EQ(PictureDecodeCount(), 2u);
}

}  // namespace
}  // namespace shader_test
