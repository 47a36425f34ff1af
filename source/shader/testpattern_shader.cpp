// The Test Pattern shader's node data: registration, defaults, the render hooks and Output.
#include "shader/testpattern_shader.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/command_icons.h"
#include "core/registration.h"
#include "shader/test_pattern_ids.h"

namespace cinema {

namespace {

// Filter widths of Output: the clamp of the ramp, and the minimum without a render context.
constexpr Float kMinFilter = 0.75;
constexpr Float kMaxFilter = 8;
// Applies as a lower bound after the clamp, so the filter without a render context lies between
// 2.5 and 8 pattern pixels.
constexpr Float kNoRayFilter = 2.5;

// ReadRenderState and its builders carry their own fallbacks for missing ids, so a default changed
// here must be changed there too, or older containers and new nodes will draw differently.
void WriteDefaults(BaseContainer& bc) {
  bc.SetBool(TESTPATTERN_GREYSCALE, false);
  bc.SetBool(TESTPATTERN_INVERT, false);
  bc.SetVector(TESTPATTERN_BACKGROUND, Vector(0.25, 0.25, 0.25));
  bc.SetVector(TESTPATTERN_GRID_COLOUR, Vector(1, 1, 1));
  bc.SetBool(TESTPATTERN_SHOW_GRID, true);
  bc.SetFloat(TESTPATTERN_LINE_WIDTH, 1);
  bc.SetBool(TESTPATTERN_SHOW_BORDER, true);
  bc.SetBool(TESTPATTERN_SHOW_DIAGONALS, true);
  bc.SetBool(TESTPATTERN_SHOW_CIRCLES, true);
  bc.SetBool(TESTPATTERN_LABEL_SHOW, true);
  bc.SetString(TESTPATTERN_LABEL_TEXT, String("Projector 01"));
  bc.SetFloat(TESTPATTERN_LABEL_X, 0.5);
  bc.SetFloat(TESTPATTERN_LABEL_Y, 0.5);
  bc.SetBool(TESTPATTERN_RESOLUTION_SHOW, true);
  bc.SetInt32(TESTPATTERN_WIDTH, 1920);
  bc.SetInt32(TESTPATTERN_HEIGHT, 1080);
  bc.SetFloat(TESTPATTERN_RESOLUTION_X, 0.04);
  bc.SetFloat(TESTPATTERN_RESOLUTION_Y, 0.96);
  bc.SetBool(TESTPATTERN_ASPECT_SHOW, true);
  bc.SetFloat(TESTPATTERN_ASPECT_X, 0.96);
  bc.SetFloat(TESTPATTERN_ASPECT_Y, 0.95);
  // Two zeros make AspectText work the ratio out from the card size, which gives "16:9" for the
  // default 1920 x 1080.
  bc.SetInt32(TESTPATTERN_ASPECT_A, 0);
  bc.SetInt32(TESTPATTERN_ASPECT_B, 0);
  bc.SetInt32(TESTPATTERN_SCALE, 1);
  bc.SetInt32(TESTPATTERN_GRID_SPACING, 100);
  bc.SetInt32(TESTPATTERN_MARK_SIZE, 60);
  bc.SetBool(TESTPATTERN_SHOW_CROSS, true);
  bc.SetBool(TESTPATTERN_SHOW_CENTRE_MARKS, true);
  bc.SetBool(TESTPATTERN_SHOW_GRID_TICKS, true);
  bc.SetBool(TESTPATTERN_SHOW_CORNER_ARROWS, true);
  bc.SetFloat(TESTPATTERN_OUTLINE_WIDTH, 1);
  bc.SetInt32(TESTPATTERN_RING_STEP, 1);
  bc.SetVector(TESTPATTERN_BORDER_COLOUR, Vector(1, 0, 1));
  bc.SetVector(TESTPATTERN_CROSS_COLOUR, Vector(1, 0, 1));
  bc.SetVector(TESTPATTERN_MARK_FILL, Vector(0, 0, 1));
  bc.SetVector(TESTPATTERN_MARK_OUTLINE, Vector(1, 1, 1));
  bc.SetVector(TESTPATTERN_TICK_FILL, Vector(1, 0, 1));
  bc.SetVector(TESTPATTERN_DIAGONAL_COLOUR, Vector(0, 0, 1));
  bc.SetVector(TESTPATTERN_RING_COLOUR_1, Vector(1, 0, 0));
  bc.SetVector(TESTPATTERN_RING_COLOUR_2, Vector(0, 1, 0));
  bc.SetVector(TESTPATTERN_RING_COLOUR_3, Vector(0, 0, 1));
  bc.SetBool(TESTPATTERN_LINE_SHOW, true);
  // The line is switched on but empty, so BuildTextElement leaves its slot inactive until a text
  // is entered. The title and the information lines start the same way.
  bc.SetString(TESTPATTERN_LINE_TEXT, String());
  bc.SetFloat(TESTPATTERN_LINE_X, 0.5);
  bc.SetFloat(TESTPATTERN_LINE_Y, 0.96);
  bc.SetFloat(TESTPATTERN_LINE_SIZE, 0.035);
  bc.SetFloat(TESTPATTERN_RESOLUTION_SIZE, 0.05);
  bc.SetFloat(TESTPATTERN_ASPECT_SIZE, 0.05);
  // This fill and the outline colour below have no effect while the standard style, on by default,
  // is active.
  bc.SetVector(TESTPATTERN_TEXT_FILL, Vector(1, 1, 1));
  bc.SetFloat(TESTPATTERN_TEXT_OPACITY, 1);
  bc.SetFloat(TESTPATTERN_TEXT_OUTLINE_WIDTH, 2);
  bc.SetVector(TESTPATTERN_TEXT_OUTLINE_COLOUR, Vector(0, 0, 0));
  bc.SetBool(TESTPATTERN_TITLE_SHOW, true);
  bc.SetString(TESTPATTERN_TITLE_TEXT, String());
  bc.SetFloat(TESTPATTERN_TITLE_X, 0.5);
  bc.SetFloat(TESTPATTERN_TITLE_Y, 0.5);
  bc.SetFloat(TESTPATTERN_TITLE_SIZE, 0.08);
  bc.SetFloat(TESTPATTERN_TITLE_OPACITY, 0.5);
  bc.SetFloat(TESTPATTERN_LINE_OPACITY, 0.6);
  bc.SetFloat(TESTPATTERN_LABEL_OPACITY, 1);
  bc.SetFloat(TESTPATTERN_LABEL_HEIGHT, 0.7);
  bc.SetBool(TESTPATTERN_STANDARD_STYLE, true);
  bc.SetFloat(TESTPATTERN_LABEL_HEIGHT_FACTOR, 1);
  constexpr Float kInfoY[3] = {0.78, 0.84, 0.90};
  // The picture positions have no matching fallback in BuildPictureLayers, which reads a missing
  // one as 0 and puts the layer at the left or top edge.
  constexpr Float kPictureX[3] = {0.04, 0.96, 0.96};
  constexpr Float kPictureY[3] = {0.06, 0.06, 0.82};
  // One loop serves both the information lines and the picture layers, since both groups space
  // their ids by the same repeat step.
  for (Int32 k = 0; k < 3; ++k) {
    const Int32 o = k * TESTPATTERN_REPEAT_STEP;
    bc.SetBool(TESTPATTERN_INFO_SHOW + o, true);
    bc.SetString(TESTPATTERN_INFO_TEXT + o, String());
    bc.SetFloat(TESTPATTERN_INFO_X + o, 0.04);
    bc.SetFloat(TESTPATTERN_INFO_Y + o, kInfoY[k]);
    bc.SetFloat(TESTPATTERN_INFO_SIZE + o, 0.035);
    bc.SetFloat(TESTPATTERN_INFO_OPACITY + o, 1);
    bc.SetBool(TESTPATTERN_PICTURE_SHOW + o, true);
    // An empty name keeps the layer inactive although its show flag is on.
    bc.SetFilename(TESTPATTERN_PICTURE_FILE + o, Filename());
    bc.SetFloat(TESTPATTERN_PICTURE_X + o, kPictureX[k]);
    bc.SetFloat(TESTPATTERN_PICTURE_Y + o, kPictureY[k]);
    bc.SetFloat(TESTPATTERN_PICTURE_WIDTH + o, 0.12);
    bc.SetFloat(TESTPATTERN_PICTURE_OPACITY + o, 1);
  }
}

}  // namespace

Bool RegisterTestPatternShader() {
  ApplicationOutput("c4d-kestrove: Test Pattern shader build 2026-09-17 (issue #68 numbered card)");
  return RegisterShaderWithIcon(kTestPatternShaderId, String("Test Pattern"), TestPatternShader::Alloc,
                                String("Xtestpattern"), ICON_TEST_PATTERN);
}

Bool TestPatternShader::Init(GeListNode* node, Bool isCloneInit) {
  if (!node) return false;
  // Writing the defaults here would overwrite the settings copied from the source node.
  if (isCloneInit) return true;
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (!bc) return false;
  WriteDefaults(*bc);
  return true;
}

Int32 TestPatternShader::InitRender(BaseShader* sh, const InitRenderStruct& irs) {
  const BaseContainer* bc = sh ? sh->GetDataInstance() : nullptr;
  if (!bc) return INITRENDERRESULT_UNKNOWNERROR;
  ReadRenderState(*bc, irs.doc, irs.linearWorkflow);
  return INITRENDERRESULT_OK;
}

// Lets go of the shared masks and pictures; their memory is freed once no cache entry or other
// shader refers to them.
void TestPatternShader::ResetSlots() {
  for (auto& element : state_.textElements) element = TestPatternTextElement();
  for (auto& layer : state_.pictureLayers) layer = TestPatternPictureLayer();
}

void TestPatternShader::FreeRender(BaseShader* sh) { ResetSlots(); }

Vector TestPatternShader::Output(BaseShader* sh, ChannelData* cd) {
  if (!cd) return Vector();
  const TestPatternParams& p = state_.params;
  // Subtracting the floor wraps the coordinate into one tile, negative values included: u = -0.25
  // becomes 0.75, pattern pixel 1440 of 1920. A u of exactly 1 lands on 0, the start of the next
  // tile.
  const Float x = (cd->p.x - std::floor(cd->p.x)) * p.width;
  const Float y = (cd->p.y - std::floor(cd->p.y)) * p.height;
  // The larger uv delta, in pattern pixels, sets the filter for both directions. Deltas of 0.001
  // on a 1920 x 1080 card give 1.92 and 1.08, so w = 1.92; zero deltas give the minimum, 0.75.
  const Float w = std::clamp(std::max(p.width * cd->d.x, p.height * cd->d.y), kMinFilter, kMaxFilter);
  PatternColour c;
  if (!cd->vd) {
    // The record is copied because the shared state must not change while other samples read it.
    // In the copy, lines thinner than one pattern pixel are raised to 1.
    TestPatternParams widened = p;
    widened.lineWidth = std::max(widened.lineWidth, 1.0);
    c = Sample(widened, x, y, std::max(w, kNoRayFilter));
  } else {
    Float footprint = 0;
    // The estimate runs only when both deltas are exactly 0, so w is then 0.75 and a smaller
    // footprint falls through to the plain sample. The call must stand before the comparison
    // because it fills in the footprint. Supersampling takes the unwidened record from the state.
    if (cd->d.x == 0 && cd->d.y == 0 && EstimateProjectedFootprint(*cd, p.width, p.height, footprint) && footprint > w)
      c = SampleSupersampled(x, y, footprint);
    else
      c = Sample(p, x, y, w);
  }
  return Vector(c.r, c.g, c.b);
}

Bool TestPatternShader::ShaderToBitmap(BaseShader* sh, BaseDocument* doc, BaseThread* thread, BaseBitmap* bmp,
                                       Int32 reserved1, Int32 reserved2, Bool linearWorkflow) {
  return BakePreview(sh, doc, thread, bmp, linearWorkflow);
}

Bool TestPatternShader::GetBitmapSize(BaseShader* sh, Int32 reserved, Int32 sizeCode, Bool keepFullSize,
                                      Int32& width, Int32& height) {
  return GetPreviewSize(sh, sizeCode, keepFullSize, width, height);
}

TestPatternShader::BakeGuard::BakeGuard(TestPatternShader& shader) : shader_(shader) {
  // The exchange sets the flag and returns its old value in one atomic step, so of two overlapping
  // bakes the later one sees true. It only detects the overlap and does not wait. The result is
  // unused where assert is compiled out.
  [[maybe_unused]] const bool wasBaking = shader_.baking_.exchange(true);
  assert(!wasBaking && "a bake overlaps another bake of the same Test Pattern");
}

// Clearing the flag in the destructor covers early returns from a bake as well.
TestPatternShader::BakeGuard::~BakeGuard() { shader_.baking_ = false; }

}  // namespace cinema
