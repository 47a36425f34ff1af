// The "Test Pattern" shader (1069758): a procedural projector calibration card drawn in pattern
// pixels over uv 0..1 (v = 0 at the top). InitRender reads the container into a render state (text
// masks and pictures from the process-wide caches); Output samples it; two bakes render it into
// bitmaps on the host's parallel loop.
#pragma once

#include <atomic>

#include "cinema/cinema.h"
#include "shader/test_pattern_sampling.h"

namespace cinema {

inline constexpr Int32 kTestPatternShaderId = 1069758;

// The longest card side read from 1077 and 1078: the panels of real projectors, pixel shift
// included, stay well below 16384 pixels, while the text masks of a card grow with its area (a
// 65536-pixel square took gigabytes and a minute in one InitRender).
inline constexpr Int32 kMaxCardSide = 16384;

// A card side from the container (`fallback` when absent): below 1 reads as 1, above kMaxCardSide
// as kMaxCardSide.
Int32 ReadCardSide(const BaseContainer& data, Int32 id, Int32 fallback);

class TestPatternShader : public ShaderData {
 public:
  // The host's allocator: every text element and picture layer in its reset state.
  static NodeData* Alloc() { return new TestPatternShader(); }

  // Writes every parameter default; true at once for a clone (the host copied the container);
  // false for a null node or a node without container.
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  // Rebuilds the render state from the container (document and linear-workflow flag of `irs`);
  // INITRENDERRESULT_UNKNOWNERROR (-102) without a container, the state then left as it was.
  Int32 InitRender(BaseShader* sh, const InitRenderStruct& irs) override;
  // Releases the text masks and pictures; the pattern record stays.
  void FreeRender(BaseShader* sh) override;
  // The card at the sample's uv point (tiles repeat), filtered by its uv deltas; without a render
  // context with a widened line width; rays without deltas take the projector's footprint.
  Vector Output(BaseShader* sh, ChannelData* cd) override;
  // The host's shader-to-bitmap call: BakePreview.
  Bool ShaderToBitmap(BaseShader* sh, BaseDocument* doc, BaseThread* thread, BaseBitmap* bmp, Int32 reserved1,
                      Int32 reserved2, Bool linearWorkflow) override;
  // The host's bitmap-size query: GetPreviewSize.
  Bool GetBitmapSize(BaseShader* sh, Int32 reserved, Int32 sizeCode, Bool keepFullSize, Int32& width,
                     Int32& height) override;

  // Rebuilds the render state: pattern record, flags, the eight text elements and three picture
  // layers. `document` (may be null) is only used to find pictures beside it.
  void ReadRenderState(const BaseContainer& data, BaseDocument* document, Bool linearWorkflow);
  void BuildTextElements(const BaseContainer& data, Int32 W, Int32 H);
  void BuildPictureLayers(const BaseContainer& data, BaseDocument* document, Int32 W, Int32 H);
  // One overlay: the mask from TextMaskCache (rendered on a miss when the font is there). The slot
  // stays inactive for an empty text, a fill opacity of 0 or less, no font, a text without ink or a
  // mask that cannot be allocated (then nothing is cached).
  void BuildTextElement(Int32 slot, const String& text, Float size, Float x, Float y, Float outlineWidth,
                        const PatternColour& fillColour, const PatternColour& outlineColour, Float fillOpacity,
                        Int32 W, Int32 H, Float heightFraction, Float outlineFraction, Float outlineOpacity);

  // The card at pattern point (x, y) with the shader's texts, pictures and flags and the record `p`.
  PatternColour Sample(const TestPatternParams& p, Float x, Float y, Float w) const {
    return SampleTestPattern(state_, p, x, y, w);
  }
  PatternColour SampleSupersampled(Float x, Float y, Float footprint) const {
    return cinema::SampleSupersampled(state_, x, y, footprint);
  }

  // The whole card into `bitmap` for the host's material preview; false for a null shader,
  // container or bitmap, an empty bitmap (the state is rebuilt all the same) or a cancel through
  // `thread` (polled every 16 rows), which leaves the bitmap untouched.
  Bool BakePreview(BaseShader* sh, BaseDocument* doc, BaseThread* thread, BaseBitmap* bitmap, Bool linearWorkflow);
  // The preview size for the card of `sh` (see the source for the rule); always true.
  Bool GetPreviewSize(BaseShader* sh, Int32 sizeCode, Bool keepFullSize, Int32& width, Int32& height);

  const TestPatternRenderState& RenderState() const { return state_; }

  // Bakes rebuild the render state in place: a caller must not overlap a bake with a render or
  // another bake of the same shader (debug builds assert on an overlapping bake).
  class BakeGuard {
   public:
    explicit BakeGuard(TestPatternShader& shader);
    ~BakeGuard();
    BakeGuard(const BakeGuard&) = delete;
    BakeGuard& operator=(const BakeGuard&) = delete;

   private:
    TestPatternShader& shader_;
  };

 private:
  void ResetSlots();
  TestPatternRenderState state_;
  std::atomic<bool> baking_{false};
};

// Fills `bitmap` (sized by the caller) with the uv window (ua, va)-(ub, vb) of a Test Pattern
// shader: rows in parallel, pixels outside uv 0..1 black, pictures decoded to linear light and the
// result encoded to 8-bit sRGB. Rebuilds the shader's render state (see BakeGuard). False, the
// bitmap untouched, for a null shader or bitmap, another shader type, no node data or container,
// an empty bitmap or a row buffer that cannot be allocated. Blocks until every row is done.
Bool BakeTestPattern(BaseShader* shader, BaseBitmap* bitmap, Float ua, Float va, Float ub, Float vb);

// "1920 x 1080".
String ResolutionText(Int32 W, Int32 H);
// "a:b" when both are above 0, else W:H reduced by their greatest common divisor ("16:9").
String AspectText(Int32 a, Int32 b, Int32 W, Int32 H);
// The string as UTF-8 bytes; empty for an empty string.
std::string ToUtf8(const String& text);

// The footprint in pattern pixels of a slide sample seen from the projector's light, from the ray
// context of `cd` and the card size W x H; false when it cannot be estimated.
Bool EstimateProjectedFootprint(const ChannelData& cd, Float W, Float H, Float& footprint);

// Logs the shader's build line, registers it and its icon; the shader registration's result.
Bool RegisterTestPatternShader();

}  // namespace cinema
