// The Luma Map render pass on synthetic frames: ramp colours, blending, fragment weights, the
// automatic maximum, linear workflow, refusals and faults; and the settings and sources it shares
// with the viewport map.
#include <gtest/gtest.h>

#include <cmath>

#include "host_control.h"
#include "projector/derived_values.h"
#include "projector/projector_access.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"
#include "tools/luma_map_videopost.h"
#include "video_post_control.h"

namespace {

using namespace cinema;
using cinema_test::SyntheticFragment;
using cinema_test::SyntheticFrame;

// One half is exact in a float, so tests can compare untouched channels, alpha included, with
// EXPECT_EQ.
constexpr float kRendered = 0.5f;
// The two ends of the default ramp. An illuminance at or below the minimum maps to the first
// colour, one at or above the maximum to the last.
const Vector kFirstColour{0.02, 0.02, 0.25};
const Vector kLastColour{1, 0.1, 0.05};

// Each test starts with its own document holding one Luma Map pass. Tests write parameters through
// Pass(), then either read them back with FindLumaMapSettings or push a synthetic frame through
// the pass and compare its pixels with Blend(). Projectors are inserted into the same document,
// because the pass and the settings look for their sources there.
class LumaMapPassTest : public projector_test::ProjectorTest {
 public:
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterLumaMapVideoPost());
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
    pass_ = AddPass();
  }
  // Freeing the document also frees the pass and the projectors inserted in it, so pass_ and any
  // projector pointer are dangling until SetUp runs again.
  void TearDown() override {
    BaseDocument::Free(doc_);
    ProjectorTest::TearDown();
  }

  // Passing pass_ as `pred` puts the new pass behind it, which the test of the first pass relies
  // on. The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
  // value.
  BaseVideoPost* AddPass(BaseVideoPost* pred = nullptr) {
    BaseVideoPost* vp = BaseVideoPost::Alloc(kLumaMapVideoPostId);
    EXPECT_NE(vp, nullptr);
    doc_->GetActiveRenderData()->InsertVideoPost(vp, pred);
    return vp;
  }
  BaseContainer& Pass() { return *pass_->GetDataInstance(); }

  // A custom projector 400 cm wide (16:9) at the origin: 5000 lm give 555.6 lux on its image.
  BaseObject* AddProjector(double lumens, double widthCm = 400) {
    BaseObject* op = NewCustomProjector();
    // This drops the last entry of objects_, so it must directly follow the creation of the
    // projector, before anything else is added to that list.
    objects_.pop_back();  // the document owns it
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_CUSTOM_LUMENS, lumens);
    data->SetInt32(PROJECTOR_INPUT_MODE, 1);
    data->SetFloat(PROJECTOR_REQUESTED_WIDTH, widthCm);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, widthCm);
    // The light record depends on derived values, so this has to come after the inputs above are
    // written. At 400 cm wide the 16:9 image is 225 cm high, and 5000 lm over 9 square metres give
    // 555.6 lux.
    UpdateDerivedValues(op, nullptr, false);
    doc_->InsertObject(op, nullptr, nullptr);
    return op;
  }
  // The centre of the projector's image (world, cm), and a point it does not light.
  Vector Lit(BaseObject* op) const {
    ProjectorLightRecord record;
    EXPECT_TRUE(GetProjectorLightRecord(op, record));
    // The projector shines along its negative Z axis. Going the same distance the other way, as
    // Unlit() does, lands behind it, outside its beam.
    return record.position - record.axisZ * record.targetDistance;
  }
  Vector Unlit(BaseObject* op) const {
    ProjectorLightRecord record;
    EXPECT_TRUE(GetProjectorLightRecord(op, record));
    return record.position + record.axisZ * record.targetDistance;
  }

  // A frame `width` x `height` of grey with the given fragments.
  SyntheticFrame Frame(Int32 width, Int32 height, std::vector<SyntheticFragment> fragments) {
    SyntheticFrame frame;
    frame.doc = doc_;
    frame.width = width;
    frame.height = height;
    // Four floats per pixel, all set to the same grey, so a channel that differs afterwards was
    // written by the pass.
    frame.rgba.assign(static_cast<size_t>(width * height * 4), kRendered);
    frame.fragments = std::move(fragments);
    return frame;
  }
  static Vector Pixel(const SyntheticFrame& frame, Int32 x, Int32 y) {
    // Rows follow each other without padding. In a frame 3 wide, pixel (2, 0) starts at index 8;
    // alpha, at offset 3, is not returned.
    const size_t i = static_cast<size_t>((y * frame.width + x) * 4);
    return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]};
  }

  BaseDocument* doc_ = nullptr;
  BaseVideoPost* pass_ = nullptr;
};

// The picture holds floats while the expected colours are computed in doubles, hence the
// tolerance.
void ExpectColour(const Vector& actual, const Vector& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

// Expects `colour` to be weighted by coverage already, so coverage only reduces the rendered part.
// Red of the last ramp colour at full coverage: 1 * 0.8 + 0.5 * 0.2 = 0.9. At half coverage the
// caller passes 0.5 as red: 0.5 * 0.8 + 0.5 * 0.6 = 0.7. The default opacity matches the pass's
// own default.
Vector Blend(const Vector& colour, double coverage = 1, double opacity = 0.8) {
  return colour * opacity + Vector(kRendered) * (1 - coverage * opacity);
}

TEST_F(LumaMapPassTest, DefaultsRampAndHostAnswers) {
  const BaseContainer& bc = Pass();
  EXPECT_EQ(bc.GetFloat(kLumaMapOpacity), 0.8);
  EXPECT_TRUE(bc.GetBool(kLumaMapAutoMaximum));
  EXPECT_EQ(bc.GetFloat(kLumaMapMaximumLux), 1000);
  EXPECT_EQ(bc.GetFloat(kLumaMapCellSize), 10);
  EXPECT_EQ(bc.GetInt32(kLumaMapEdgeRefinement), 2);
  auto* ramp = static_cast<Gradient*>(bc.GetCustomDataType(kLumaMapGradient, CUSTOMDATATYPE_GRADIENT));
  ASSERT_NE(ramp, nullptr);
  ASSERT_EQ(ramp->GetKnotCount(), 5);
  EXPECT_EQ(ramp->GetKnot(2).pos, 0.5);
  EXPECT_EQ(ramp->GetKnot(4).col, kLastColour);
  EXPECT_EQ(ramp->GetKnot(4).interpolation, 2);

  auto* data = static_cast<LumaMapVideoPost*>(pass_->GetNodeData());
  // The typed maximum can be edited only while the automatic maximum is off, so the same question
  // is asked on both sides of the switch.
  EXPECT_FALSE(data->GetDEnabling(pass_, DescID(kLumaMapMaximumLux), GeData(), 0));
  Pass().SetBool(kLumaMapAutoMaximum, false);
  EXPECT_TRUE(data->GetDEnabling(pass_, DescID(kLumaMapMaximumLux), GeData(), 0));
  EXPECT_EQ(data->GetRenderInfo(pass_), VIDEOPOSTINFO_STOREFRAGMENTS);
  EXPECT_FALSE(data->RenderEngineCheck(pass_, 300001061));
  EXPECT_TRUE(data->RenderEngineCheck(pass_, 0));
  EXPECT_TRUE(data->Init(pass_, true));
  EXPECT_FALSE(data->Init(nullptr, false));
}

// The pass's page ("vplumamap") gives every parameter the default the pass writes, and a range that
// holds an edit where the settings read would clamp it.
TEST_F(LumaMapPassTest, ThePageMatchesTheDefaultsAndClamps) {
  cinema_test::Host::SetPluginPath(KESTROVE_SOURCE_DIR);  // res/description/
  const cinema_test::AmSnapshot page = cinema_test::Am::Show(pass_);
  ASSERT_TRUE(page.described);
  int defaults = 0;
  for (const cinema_test::AmElement& e : page.elements) {
    const GeData* value = e.settings.GetData(DESC_DEFAULT);
    // Elements without a default, such as the ramp, have nothing to compare.
    if (!value) continue;
    ++defaults;
    if (e.dtype == DA_REAL) EXPECT_DOUBLE_EQ(Pass().GetFloat(e.id), value->GetFloat()) << e.id;
    else EXPECT_EQ(Pass().GetInt32(e.id), value->GetInt32()) << e.id;
  }
  // The count keeps the loop from passing without comparing anything, and fails when a parameter
  // gains or loses its default on the page.
  EXPECT_EQ(defaults, 9);  // every parameter but the ramp
  struct Edit {
    Int32 id;
    GeData typed;
    double held;
  };
  const Edit edits[] = {
      {kLumaMapOpacity, GeData(1.5), 1},        {kLumaMapOpacity, GeData(-0.5), 0},
      {kLumaMapMinimumLux, GeData(-10.0), 0},   {kLumaMapMaximumLux, GeData(-1.0), 0},
      {kLumaMapCellSize, GeData(0.05), 0.2},    {kLumaMapEdgeRefinement, GeData(Int32(7)), 4},
      {kLumaMapEdgeRefinement, GeData(Int32(-2)), 0},
  };
  for (const Edit& edit : edits) {
    // This edit goes through the page, so the page's range applies before the value reaches the
    // container. The test after this one writes to the container directly.
    ASSERT_TRUE(cinema_test::Am::Set(pass_, edit.id, edit.typed));
    EXPECT_DOUBLE_EQ(Pass().GetFloat(edit.id), edit.held) << edit.id;
  }
}

TEST_F(LumaMapPassTest, SettingsAreClampedAndTheRampIsSampled) {
  // Written straight into the container, these values are out of range when FindLumaMapSettings
  // reads them, so the clamping checked here is that of the settings read itself.
  Pass().SetFloat(kLumaMapOpacity, 3);
  Pass().SetFloat(kLumaMapMinimumLux, -5);
  Pass().SetFloat(kLumaMapCellSize, 0.1);
  Pass().SetInt32(kLumaMapEdgeRefinement, 9);
  LumaMapSettings settings;
  ASSERT_TRUE(FindLumaMapSettings(doc_, settings));
  EXPECT_EQ(settings.opacity, 1);
  EXPECT_EQ(settings.minimumLux, 0);
  EXPECT_EQ(settings.cellSize, 0.2);
  EXPECT_EQ(settings.edgeRefinement, 4);
  // The stamp equals the pass's data dirty count, so a reader can tell that the settings have
  // changed. No edit may come between the read above and this line.
  EXPECT_EQ(settings.settingsStamp, pass_->GetDirty(DIRTYFLAGS_DATA));
  ASSERT_EQ(settings.gradient.size(), 256u);
  ExpectColour(settings.GradientColour(0), kFirstColour, "start");
  ExpectColour(settings.GradientColour(7), kLastColour, "clamped end");
  ExpectColour(settings.GradientColour(-1), kFirstColour, "clamped start");
  // The 256 entries span 0 to 1, so a position is scaled by 255. 127.5 / 255 falls halfway between
  // entries 127 and 128 and must give their mean.
  const Vector mid = settings.gradient[127] * 0.5 + settings.gradient[128] * 0.5;
  ExpectColour(settings.GradientColour(127.5 / 255), mid, "between entries");
  ExpectColour(LumaMapSettings().GradientColour(0.3), Vector(0.5), "no table: grey");
}

TEST_F(LumaMapPassTest, TheRampAndSettingsSurviveASavedScene) {
  auto* ramp = static_cast<Gradient*>(Pass().GetCustomDataType(kLumaMapGradient, CUSTOMDATATYPE_GRADIENT));
  ASSERT_NE(ramp, nullptr);
  // Copying an existing knot keeps its interpolation; only colour and position change. Inserting
  // it leaves the original in place, so the five default knots become six.
  GradientKnot violet = ramp->GetKnot(2);
  violet.col = Vector(0.6, 0.1, 0.9);
  violet.pos = 0.4;
  ramp->InsertKnot(violet);
  Pass().SetFloat(kLumaMapOpacity, 0.6);
  LumaMapSettings saved;
  // The table is sampled before saving, as the reference for the reopened scene.
  ASSERT_TRUE(FindLumaMapSettings(doc_, saved));
  const std::string path = (folder_ / "luma_map.scene.json").string();
  ASSERT_TRUE(SaveDocument(doc_, Filename(path)));

  String error;
  BaseDocument* loaded = LoadDocument(Filename(path), 3, nullptr, &error);
  ASSERT_NE(loaded, nullptr) << error.ToUtf8();
  BaseVideoPost* pass = loaded->GetActiveRenderData()->GetFirstVideoPost();
  ASSERT_NE(pass, nullptr);
  const auto* loadedRamp =
      static_cast<const Gradient*>(pass->GetDataInstance()->GetCustomDataType(kLumaMapGradient, CUSTOMDATATYPE_GRADIENT));
  ASSERT_NE(loadedRamp, nullptr);
  EXPECT_EQ(loadedRamp->GetKnotCount(), 6);
  LumaMapSettings reopened;
  ASSERT_TRUE(FindLumaMapSettings(loaded, reopened));
  EXPECT_EQ(reopened.opacity, 0.6);
  ASSERT_EQ(reopened.gradient.size(), saved.gradient.size());
  // Compared exactly: the saved knots must return without rounding, or the resampled table would
  // differ.
  for (size_t i = 0; i < saved.gradient.size(); ++i) EXPECT_EQ(reopened.gradient[i], saved.gradient[i]) << i;
  ExpectColour(reopened.GradientColour(0.4), Vector(0.6, 0.1, 0.9), "the added knot");
  // The fixture frees only doc_, so the loaded document is released here.
  BaseDocument::Free(loaded);
}

TEST_F(LumaMapPassTest, SettingsFollowTheFirstPassOnly) {
  BaseVideoPost* second = AddPass(pass_);
  second->GetDataInstance()->SetFloat(kLumaMapOpacity, 0.3);
  LumaMapSettings settings;
  ASSERT_TRUE(FindLumaMapSettings(doc_, settings));
  EXPECT_EQ(settings.opacity, 0.8);
  // With the first pass disabled, the enabled second one is not used instead: the lookup fails. It
  // also empties the settings passed in, so a ramp from the earlier successful call does not
  // linger.
  pass_->SetBit(BIT_VPDISABLED);
  EXPECT_FALSE(FindLumaMapSettings(doc_, settings));
  EXPECT_TRUE(settings.gradient.empty());
  EXPECT_FALSE(FindLumaMapSettings(nullptr, settings));
}

TEST_F(LumaMapPassTest, SourcesSkipProjectorsWithTheirEnableTickOff) {
  BaseObject* on = AddProjector(5000);
  BaseObject* off = AddProjector(3000);
  off->SetDeformMode(false);
  std::vector<vellum_core::LuxSource> sources;
  CollectLumaSources(doc_->GetFirstObject(), sources);
  ASSERT_EQ(sources.size(), 1u);
  // The two projectors differ in lumens, so this value shows which one was collected.
  EXPECT_EQ(sources[0].lumens, 5000);
  // 5000 lm on a 4 m x 2.25 m image.
  const LumaIllumination centre = ProjectorIlluminanceAt(sources[0], {Lit(on).x * 0.01, Lit(on).y * 0.01, Lit(on).z * 0.01});
  EXPECT_TRUE(centre.covered);
  EXPECT_NEAR(centre.lux, 5000 / (4 * 2.25), 0.05);
  // The fixture's points are in centimetres while the sources work in metres, hence the factor
  // 0.01.
  const Vector unlit = Unlit(on);
  EXPECT_FALSE(ProjectorIlluminanceAt(sources[0], {unlit.x * 0.01, unlit.y * 0.01, unlit.z * 0.01}).covered);
}

TEST_F(LumaMapPassTest, IlluminanceOfASingularSourceCoversNothing) {
  vellum_core::LuxSource source;
  source.width = 2;
  // Aspect is height over width here: 2 m wide and 1 m high make 2 square metres, so 1000 lm give
  // 500 lux at the reference distance of 4 m.
  source.aspect = 0.5;
  source.referenceDistance = 4;
  source.lumens = 1000;
  EXPECT_TRUE(ProjectorIlluminanceAt(source, {0, 0, -4}).covered);
  EXPECT_EQ(ProjectorIlluminanceAt(source, {0, 0, -4}).lux, 500);
  // A point practically at the source counts as not covered, although it is on the negative Z
  // side.
  EXPECT_FALSE(ProjectorIlluminanceAt(source, {0, 0, -5e-7}).covered);
  // A zero on the diagonal leaves the matrix without an inverse. The answer must then be "not
  // covered" with 0 lux, not an exception.
  source.matrix.m[2][2] = 0;
  LumaIllumination answer;
  ASSERT_NO_THROW(answer = ProjectorIlluminanceAt(source, {0, 0, -4}));
  EXPECT_FALSE(answer.covered);
  EXPECT_EQ(answer.lux, 0);
}

// One frame per case: pixel (0, 0) shows the projector's image centre (555.6 lux), pixel (1, 0) a
// surface no projector lights, pixel (2, 0) is empty background.
TEST_F(LumaMapPassTest, PixelColoursOfSyntheticFrames) {
  BaseObject* projector = AddProjector(5000);
  const Vector lit = Lit(projector), unlit = Unlit(projector);
  struct Case {
    const char* what;
    double minimum, maximum;
    bool automatic, colourUnlit, linear;
    Vector litPixel, unlitPixel;
  };
  // In linear workflow the ramp colour is raised to the power 2.2 before blending, while the
  // rendered grey stays as it is. Green becomes about 0.105 in place of 0.18.
  const Vector linearLast{1, std::pow(0.1f, 2.2f), std::pow(0.05f, 2.2f)};
  // The values are chosen around 555.6 lux. A minimum of 600 lies above it, giving the first
  // colour. In the automatic case the typed 5000 would put the sample at 0.11 of the ramp, so the
  // last colour proves that the measured maximum replaced it.
  const Case cases[] = {
      {"at or above the maximum", 0, 500, false, false, false, Blend(kLastColour), Vector(kRendered)},
      {"below the minimum", 600, 1000, false, false, false, Blend(kFirstColour), Vector(kRendered)},
      {"colourUnlit paints unlit surfaces", 0, 500, false, true, false, Blend(kLastColour), Blend(kFirstColour)},
      {"automatic maximum from the lit sample", 0, 5000, true, false, false, Blend(kLastColour), Vector(kRendered)},
      {"linear workflow", 0, 500, false, false, true, Blend(linearLast), Vector(kRendered)},
  };
  for (const Case& c : cases) {
    Pass().SetFloat(kLumaMapMinimumLux, c.minimum);
    Pass().SetFloat(kLumaMapMaximumLux, c.maximum);
    Pass().SetBool(kLumaMapAutoMaximum, c.automatic);
    Pass().SetBool(kLumaMapColourUnlit, c.colourUnlit);
    // A fragment begins with its pixel's x and y and ends with its world point and weight, where
    // 256 is the full pixel. The frame is rebuilt for each case because the pass writes into its
    // pixels.
    SyntheticFrame frame = Frame(3, 1, {{0, 0, 0, 0, lit, 256}, {1, 0, 0, 0, unlit, 256}});
    frame.linearWorkflow = c.linear;
    const cinema_test::SyntheticFrameResult result = cinema_test::VideoPosts::RunFrame(frame);
    EXPECT_EQ(result.result, 0) << c.what;
    EXPECT_TRUE(result.fragmentsKept) << c.what;
    // Fragments handed out during the frame must all be given back by its end.
    EXPECT_EQ(result.unfreedFragments, 0) << c.what;
    ExpectColour(Pixel(frame, 0, 0), c.litPixel, c.what);
    ExpectColour(Pixel(frame, 1, 0), c.unlitPixel, c.what);
    ExpectColour(Pixel(frame, 2, 0), Vector(kRendered), c.what);
    EXPECT_EQ(frame.rgba[3], kRendered) << c.what << ": alpha kept";
  }
}

TEST_F(LumaMapPassTest, RangeWeightsAndTheTypedMaximum) {
  BaseObject* projector = AddProjector(5000);
  const Vector lit = Lit(projector), unlit = Unlit(projector);
  const double lux = 5000 / (4 * 2.25);
  LumaMapSettings settings;
  // Read before the edits below, as only its colour table is used, and they leave the ramp alone.
  ASSERT_TRUE(FindLumaMapSettings(doc_, settings));

  // Minimum above the maximum: one lux of range above the minimum.
  Pass().SetBool(kLumaMapAutoMaximum, false);
  // The minimum is about 555.2 and the maximum 100, so the range becomes 1 lux and the sample
  // lands at 0.4 of the ramp.
  Pass().SetFloat(kLumaMapMinimumLux, lux - 0.4);
  Pass().SetFloat(kLumaMapMaximumLux, 100);
  SyntheticFrame frame = Frame(1, 1, {{0, 0, 0, 0, lit, 256}});
  cinema_test::VideoPosts::RunFrame(frame);
  ExpectColour(Pixel(frame, 0, 0), Blend(settings.GradientColour(0.4)), "one lux range");

  // Half the samples lit, half on an unlit surface: half coverage.
  Pass().SetFloat(kLumaMapMinimumLux, 0);
  Pass().SetFloat(kLumaMapMaximumLux, 500);
  // The weights 128 + 128 fill the pixel, and only the lit half adds colour and coverage. The last
  // fragment is lit but has weight 0, so it must change nothing.
  frame = Frame(1, 1, {{0, 0, 0, 0, unlit, 128}, {0, 0, 0, 0, lit, 128}, {0, 0, 0, 0, lit, 0}});
  cinema_test::VideoPosts::RunFrame(frame);
  ExpectColour(Pixel(frame, 0, 0), Blend(kLastColour * 0.5, 0.5), "weights");

  // Automatic maximum while the sampled pixel (0, 0) sees no light: the typed 500 stays.
  Pass().SetBool(kLumaMapAutoMaximum, true);
  // The lit surface has moved to pixel (1, 0), so the automatic search finds no light. 555.6 lux
  // is above the typed 500 and takes the last colour.
  frame = Frame(2, 1, {{0, 0, 0, 0, unlit, 256}, {1, 0, 0, 0, lit, 256}});
  cinema_test::VideoPosts::RunFrame(frame);
  ExpectColour(Pixel(frame, 1, 0), Blend(kLastColour), "typed maximum kept");
}

TEST_F(LumaMapPassTest, PictureStaysWhenThePassCannotOrMayNotRun) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; they reach the
    // fixture through their argument.
    void (*arrange)(LumaMapPassTest&);
    Int32 result;
  };
  const Case cases[] = {
      {"refused engine", [](LumaMapPassTest& t) { t.doc_->GetActiveRenderData()->GetDataInstance()->SetInt32(5300, 300001061); }, 0},
      {"switched off", [](LumaMapPassTest& t) { t.pass_->SetBit(BIT_VPDISABLED); }, 0},
      {"no ramp", [](LumaMapPassTest& t) { t.Pass().RemoveData(kLumaMapGradient); }, 0},
      {"ramp cannot be prepared", [](LumaMapPassTest&) { cinema_test::Faults::Arm("Gradient.InitRender"); }, 0},
      {"no line buffer", [](LumaMapPassTest&) { cinema_test::Faults::Arm("MemAllocClear"); }, VIDEOPOSTRESULT_OUTOFMEMORY},
      {"no projector lights", [](LumaMapPassTest& t) { t.doc_->GetFirstObject()->SetDeformMode(false); }, 0},
  };
  for (const Case& c : cases) {
    // gtest has already run SetUp for this test, so tearing down first keeps the calls paired, and
    // gtest's own TearDown closes the last case.
    TearDown();  // a fresh document per case
    SetUp();
    BaseObject* projector = AddProjector(5000);
    // Runs after the projector is added, since one case switches off the document's first object,
    // and after SetUp, so an armed fault cannot hit the preparation.
    c.arrange(*this);
    SyntheticFrame frame = Frame(1, 1, {{0, 0, 0, 0, Lit(projector), 256}});
    const cinema_test::SyntheticFrameResult result = cinema_test::VideoPosts::RunFrame(frame);
    // Only the failed line buffer is reported as an error; the other cases return 0 and simply
    // leave the picture alone.
    EXPECT_EQ(result.result, c.result) << c.what;
    ExpectColour(Pixel(frame, 0, 0), Vector(kRendered), c.what);
    // A fault still armed would carry over into the next case.
    cinema_test::Faults::Clear();
  }
}

TEST_F(LumaMapPassTest, UserBreakKeepsTheLinesDone) {
  BaseObject* projector = AddProjector(5000);
  // The maximum is then the default 1000, so 555.6 lux lies between two knots of the ramp. The
  // finished line is therefore only checked for having changed.
  Pass().SetBool(kLumaMapAutoMaximum, false);
  SyntheticFrame frame = Frame(1, 3, {{0, 0, 0, 0, Lit(projector), 256}, {0, 1, 0, 0, Lit(projector), 256},
                                      {0, 2, 0, 0, Lit(projector), 256}});
  // Poll 1 at the start of the call, poll 2 before line 0, poll 3 before line 1 breaks.
  frame.thread = cinema_test::Threads::MakeBreakThread(3);
  cinema_test::VideoPosts::RunFrame(frame);
  EXPECT_NE(Pixel(frame, 0, 0).x, kRendered);
  ExpectColour(Pixel(frame, 0, 1), Vector(kRendered), "line after the break");
  ExpectColour(Pixel(frame, 0, 2), Vector(kRendered), "last line");
}

}  // namespace
