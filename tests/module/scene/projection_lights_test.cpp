// The projection lights of one root or unit: the gobo numbers, the lens rotation, the Redshift light
// with its parameters in order and its gobo, the standard light's shape, the volume's far end, and
// every case that leaves the Redshift light out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/texture_ramdisk.h"
#include "host_control.h"
#include "objects/openbox.h"
#include "projector/projector_params.h"
#include "scene/generated_hierarchy.h"
#include "scene/projection_lights.h"
#include "scene/projection_parts.h"
#include "scene_fixture.h"
#include "shader/test_pattern_caches.h"
#include "shader/testpattern_shader.h"

using namespace cinema;

namespace {

// Checks the projection lights from the numbers up: first the gobo frame and the lens rotation as
// plain functions, then whole roots passed to SetupProjectionLights. The fixture builds a root
// with a standard light and a volume, and a projector whose slide material holds a shader. A test
// combines these in a request, makes the call and reads parameters back from the children. The
// fixture's light and volume pointers belong to the root built last, so a test with two roots has
// to watch which one it reads.
constexpr Float kNaN = std::numeric_limits<Float>::quiet_NaN();
constexpr Float kInf = std::numeric_limits<Float>::infinity();
constexpr Int32 kNullId = 5140;

Float Degrees(Float radians) { return radians * 180 / std::numbers::pi; }

// ---- Gobo numbers ----

struct FrameCase {
  const char* what;
  // Shifts count in picture widths: a shift of 0.5 moves the centre by half a width.
  Float throwRatio, aspect, shiftX, shiftY, resolution;
  Int32 mode;
  Float halfTangent, extent;
  Int32 size;
};

TEST(GoboFrame, NumbersOfTheDesignCases) {
  // The half tangent is the distance to the farthest corner, with 2 percent added, over the throw
  // ratio: sqrt(0.5^2 + 0.28125^2) x 1.02 = 0.585147 for throw ratio 1, and at most 11.43. The
  // extent is 2 x half tangent x throw ratio. The size is resolution x extent rounded up, so 1920
  // x 1.170294 = 2246.96 gives 2247, held between 256 and 8192 for a render or 2048 for the
  // viewport. Near 2^31 the product is about 2.5e9, beyond Int32, so the limit has to come before
  // the conversion.
  const FrameCase cases[] = {
      {"TR 1 render", 1, 0.5625, 0, 0, 1920, 2, 0.585147, 1.170294, 2247},
      {"TR 1 viewport", 1, 0.5625, 0, 0, 1920, 1, 0.585147, 1.170294, 2048},
      {"TR 0.05 reaches the cap", 0.05, 0.5625, 0, 0, 1920, 2, 11.43, 1.143, 2195},
      {"TR 0.25 shifted up 0.5 at 3840", 0.25, 0.5625, 0, 0.5, 3840, 2, 3.784410, 1.892205, 7267},
      {"small picture becomes 256", 1, 0.5625, 0, 0, 100, 2, 0.585147, 1.170294, 256},
      {"resolution 1 counts as 16", 10, 1, 200, 0, 1, 2, 11.43, 228.6, 3658},
      {"resolution 16", 10, 1, 200, 0, 16, 2, 11.43, 228.6, 3658},
      {"resolution 17", 10, 1, 200, 0, 17, 2, 11.43, 228.6, 3887},
      {"60010 near 2^31, render", 1, 0.5625, 0, 0, 2147483000.0, 2, 0.585147, 1.170294, 8192},
      {"60010 near 2^31, viewport", 1, 0.5625, 0, 0, 2147483000.0, 1, 0.585147, 1.170294, 2048},
  };
  for (const FrameCase& c : cases) {
    const GoboFrame f = ComputeGoboFrame(c.throwRatio, c.aspect, c.shiftX, c.shiftY, c.resolution, c.mode);
    ASSERT_TRUE(f.valid) << c.what;
    EXPECT_NEAR(f.halfTangent, c.halfTangent, 1e-6) << c.what;
    EXPECT_NEAR(f.extent, c.extent, 1e-6) << c.what;
    EXPECT_EQ(f.size, c.size) << c.what;
  }
}

TEST(GoboFrame, ConeAndBakeRectangle) {
  // The square bake area is centred on the picture: u runs 0.585147 to each side of 0.5. In v the
  // same length is divided by the aspect, 0.585147 / 0.5625 = 1.040262, which gives -0.540262 to
  // 1.540262.
  const GoboFrame f = ComputeGoboFrame(1, 0.5625, 0, 0, 1920, 2);
  EXPECT_NEAR(2 * std::atan(f.halfTangent), 1.058853, 1e-6);
  EXPECT_NEAR(Degrees(2 * std::atan(f.halfTangent)), 60.67, 0.01);
  EXPECT_NEAR(f.uLeft, -0.085147, 1e-6);
  EXPECT_NEAR(f.vTop, -0.540262, 1e-6);
  EXPECT_NEAR(f.uRight, 1.085147, 1e-6);
  EXPECT_NEAR(f.vBottom, 1.540262, 1e-6);

  // The largest half tangent, 11.43, is a full cone of 2.967059 radians, or about 170 degrees.
  EXPECT_NEAR(2 * std::atan(ComputeGoboFrame(0.05, 0.5625, 0, 0, 1920, 2).halfTangent), 2.967059, 1e-6);
  EXPECT_NEAR(Degrees(2 * std::atan(ComputeGoboFrame(0.25, 0.5625, 0, 0.5, 3840, 2).halfTangent)), 150.40, 0.01);
}

// Not a number reads as 1 too, as in the projection cone.
TEST(GoboFrame, ThrowRatioAndAspectAtOrBelowZeroCountAsOne) {
  const GoboFrame one = ComputeGoboFrame(1, 1, 0.1, 0.2, 1920, 2);
  for (auto [ratio, aspect] :
       {std::pair{0.0, 1.0}, {-2.0, 1.0}, {1.0, 0.0}, {1.0, -0.5}, {-1.0, -1.0}, {kNaN, 1.0}, {1.0, kNaN}}) {
    const GoboFrame f = ComputeGoboFrame(ratio, aspect, 0.1, 0.2, 1920, 2);
    // Exact equality is meant: once the bad value reads as 1, both calls compute with the same
    // input.
    EXPECT_EQ(f.halfTangent, one.halfTangent) << ratio << " " << aspect;
    EXPECT_EQ(f.size, one.size);
    EXPECT_EQ(f.vBottom, one.vBottom);
  }
}

TEST(GoboFrame, NonFiniteInputGivesNoGobo) {
  struct Case {
    Float throwRatio, aspect, shiftX, shiftY, resolution;
  };
  // Not a number is tried here only for the shifts and the resolution, since as throw ratio or
  // aspect it reads as 1 and gives a valid frame.
  const Case cases[] = {{kInf, 1, 0, 0, 1920},  {1, kInf, 0, 0, 1920}, {1, 1, kNaN, 0, 1920},
                        {1, 1, 0, -kInf, 1920}, {1, 1, 0, 0, kNaN},  {1, 1, 0, 0, kInf}};
  for (const Case& c : cases) {
    EXPECT_FALSE(ComputeGoboFrame(c.throwRatio, c.aspect, c.shiftX, c.shiftY, c.resolution, 2).valid)
        << c.throwRatio << " " << c.aspect << " " << c.shiftX << " " << c.shiftY << " " << c.resolution;
  }
}

// ---- Lens rotation ----

TEST(LensRotation, ZAlongTheAxisWithTheUpVectorOfItsCase) {
  struct Case {
    Vector axis, z, y;
  };
  // The axis need not have unit length: (0, 0, -3) gives (0, 0, -1). A vertical axis is parallel
  // to the usual up vector Y, so Z takes its place, positive when looking up and negative when
  // looking down. The axis (1e-8, -1, 0) already counts as vertical, because its cross product
  // with Y would be almost zero. A null axis gives the unrotated frame.
  const Case cases[] = {
      {Vector(0, 0, -3), Vector(0, 0, -1), Vector(0, 1, 0)},
      {Vector(0, 2, 0), Vector(0, 1, 0), Vector(0, 0, 1)},
      {Vector(0, -5, 0), Vector(0, -1, 0), Vector(0, 0, -1)},
      {Vector(1e-8, -1, 0), Vector(1e-8, -1, 0), Vector(0, 0, -1)},
      {Vector(0, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0)},
  };
  for (const Case& c : cases) {
    const Matrix r = LensRotation(c.axis);
    scene_test::ExpectVector(r.v3, c.z);
    scene_test::ExpectVector(r.v2, c.y);
    scene_test::ExpectVector(r.off, Vector());
  }
}

// ---- Lights on a root ----

class ProjectionLightsTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    cinema_test::Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);  // the Test Pattern's fonts
    ASSERT_TRUE(RegisterTestPatternShader());
  }
  void TearDown() override {
    // Tests below expect file number 1 for their first bake or a counter of 0, so neither pictures
    // nor the count may carry over from an earlier test.
    GoboCache::Reset();
    ReleaseTextureRamDisk();
    ResetTestPatternCachesForTests();
    scene_test::SceneTest::TearDown();
  }

  // A root Null with the volume, then the standard light listing two objects, as the projection
  // parts leave them.
  BaseObject* Root(bool withLight = true, bool withVolume = true, bool withList = true) {
    BaseObject* root = KeepRoot(BaseObject::Alloc(kNullId));
    // InsertUnder puts an object first among the children, so the light goes in before the volume
    // to end up behind it. When no light is asked for, light_ keeps pointing to the one of an
    // earlier root.
    if (withLight) {
      light_ = CreateProjectionLight();
      light_->InsertUnder(root);
      if (withList) {
        SetLightExclusionList(light_, LightExclusionList(KeepRoot(BaseObject::Alloc(kNullId)),
                                                         KeepRoot(BaseObject::Alloc(kNullId)), {}));
      }
    }
    if (withVolume) {
      volume_ = BaseObject::Alloc(kOpenBoxObjectId);
      volume_->InsertUnder(root);
    }
    return root;
  }

  // A projector whose slide material shows a shader of `shaderType` in 8003 (0: none there).
  BaseObject* Projector(Int32 shaderType = kTestPatternShaderId) {
    BaseObject* op = AddCustomProjector();
    Material* slide = Material::Alloc();
    doc_->InsertMaterial(slide);
    op->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, slide);
    if (shaderType != 0) {
      BaseShader* shader = BaseShader::Alloc(shaderType);
      // Inserting the shader makes the material its owner; the link set next only points to it.
      // Both are needed for a slide that shows this shader.
      slide->InsertShader(shader);
      slide->GetDataInstance()->SetLink(kSlideMaterialShaderLink, shader);
    }
    return op;
  }

  GoboRequest Request(BaseObject* projector, Int32 mode, Int32 unitKey = 0, Int32 resolution = 1920) {
    GoboRequest r;
    r.projector = projector;
    r.document = doc_;
    r.unitKey = unitKey;
    r.resolutionH = resolution;
    r.renderMode = mode;
    return r;
  }

  BaseObject* light_ = nullptr;
  BaseObject* volume_ = nullptr;
};

const Vector kLensAxis(0, 0, -1);

Float FloatOf(BaseObject* op, Int32 id) { return op->GetDataInstance()->GetFloat(id); }

// Looks at the first child only, so a Redshift light placed further down counts as absent.
BaseObject* Redshift(BaseObject* root) {
  BaseObject* first = root->GetDown();
  return first && first->GetType() == kRedshiftLightId ? first : nullptr;
}

Filename GoboFile(BaseObject* redshift) {
  GeData file;
  // The file sits one level below the gobo group, so a single id cannot reach it and the two-level
  // form is needed.
  redshift->GetParameter(DescID(DescLevel(kRedshiftGoboGroup), DescLevel(kRedshiftGoboFile)), file);
  return file.GetFilename();
}

TEST_F(ProjectionLightsTest, RedshiftLightSetsItsParametersInOrder) {
  BaseObject* root = Root();
  const GoboRequest request = Request(Projector(), 2);
  // The trace runs only around the call, so values set while building the root and the projector
  // are not recorded.
  cinema_test::ParameterTrace::SetEnabled(true);
  SetupProjectionLights(root, kLensAxis, 1, 0.5625, 0, 0, 5, &request, 1);
  cinema_test::ParameterTrace::SetEnabled(false);

  BaseObject* redshift = Redshift(root);
  ASSERT_NE(redshift, nullptr);
  EXPECT_EQ(redshift->GetName().ToUtf8(), "ProjectionLight Redshift");
  std::vector<std::vector<Int32>> ids;
  for (const auto& set : cinema_test::ParameterTrace::Of(redshift->GetSerial())) {
    std::vector<Int32> levels;
    for (const DescLevel& level : set.levels) levels.push_back(level.id);
    ids.push_back(levels);
  }
  // Both content and order are compared. The one entry with two levels is the gobo file inside its
  // group, at index 5, which the checks on sets[5] rely on.
  const std::vector<std::vector<Int32>> expected = {{10000}, {11019}, {11020}, {11007}, {11004},
                                                    {11001, 1000}, {10022}, {10021}};
  EXPECT_EQ(ids, expected);
  const auto sets = cinema_test::ParameterTrace::Of(redshift->GetSerial());
  // An assertion, since a shorter trace would make the sets[5] reads below run past the end.
  ASSERT_EQ(sets.size(), 8u);
  EXPECT_EQ(sets[5].levels[0].dtype, 1036765);
  EXPECT_EQ(sets[5].levels[0].creator, 1036751);
  EXPECT_EQ(sets[5].levels[1].dtype, DA_FILENAME);
  // The second level names as its creator the data type of the first, 1036765.
  EXPECT_EQ(sets[5].levels[1].creator, 1036765);

  EXPECT_EQ(redshift->GetDataInstance()->GetInt32(kRedshiftLightType), 2);
  // Twice the arc tangent of 0.585147, the half tangent of the frame for throw ratio 1 and aspect
  // 0.5625.
  EXPECT_NEAR(FloatOf(redshift, kRedshiftSpotCone), 1.058853, 1e-6);
  EXPECT_EQ(FloatOf(redshift, kRedshiftSpotFalloff), 0);
  EXPECT_EQ(redshift->GetDataInstance()->GetInt32(kRedshiftGoboOn), 1);
  EXPECT_NEAR(FloatOf(redshift, kRedshiftGoboRotation), std::numbers::pi, 1e-12);
  EXPECT_EQ(GoboFile(redshift).GetFile().GetString().ToUtf8(), "gobo_render_1.png");
  const GeData* list = redshift->GetDataInstance()->GetData(kRedshiftExclusionList);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(*list == *light_->GetDataInstance()->GetData(100000)) << "a copy of the standard light's list";
  EXPECT_EQ(redshift->GetDataInstance()->GetInt32(kRedshiftExclusionMode), 1);
}

TEST_F(ProjectionLightsTest, RedshiftLightPointsAlongTheLensAxisAndHidesTheStandardParts) {
  BaseObject* root = Root();
  const GoboRequest request = Request(Projector(), 1);
  SetupProjectionLights(root, Vector(0, 2, 0), 0.25, 0.5625, 0, 0.5, 5, &request, 1);
  BaseObject* redshift = Redshift(root);
  ASSERT_NE(redshift, nullptr);
  EXPECT_EQ(redshift->GetNext(), volume_) << "the Redshift light comes first";
  const Matrix r = LensRotation(Vector(0, 1, 0));
  scene_test::ExpectVector(redshift->GetMl().v1, r.v1);
  scene_test::ExpectVector(redshift->GetMl().v3, Vector(0, 1, 0));
  // The small step back is along the root's Z and does not turn with the lens axis, which points
  // along Y here.
  scene_test::ExpectVector(redshift->GetMl().off, Vector(0, 0, -0.00001));
  EXPECT_EQ(redshift->GetEditorMode(), MODE_OFF);
  EXPECT_EQ(light_->GetRenderMode(), MODE_OFF);
  EXPECT_EQ(volume_->GetRenderMode(), MODE_OFF);
  // Only the end of the name is compared: unit key 0, viewport form, first file. The number in
  // front of it is not known to the test.
  EXPECT_NE(GoboFile(redshift).GetFile().GetString().ToUtf8().find("_0_view_1.tif"), std::string::npos);
}

TEST_F(ProjectionLightsTest, StandardLightGetsConeAspectFrameAndBrightness) {
  BaseObject* root = Root();
  SetupProjectionLights(root, kLensAxis, 0.25, 0.5625, 0, 0.5, 5, nullptr, 0.7);
  // The aim towards the shifted centre, (0, 0.5, 0.25) in the lens frame, turned by R.
  const Vector aim = LensRotation(kLensAxis).sqmat() * Vector(0, 0.5, 0.25).GetNormalized();
  scene_test::ExpectVector(light_->GetMl().v3, aim);
  scene_test::ExpectVector(light_->GetMl().v3, Vector(0, 2, -1).GetNormalized());
  scene_test::ExpectVector(light_->GetMl().off, Vector(0, 0, -0.00001));
  const Float outer = FloatOf(light_, kLightOuterAngle);
  // Equal inner and outer angles leave no soft rim at the edge of the light.
  EXPECT_EQ(outer, FloatOf(light_, kLightInnerAngle));
  EXPECT_GT(outer, 0);
  EXPECT_GT(FloatOf(light_, kLightAspect), 0);
  EXPECT_EQ(FloatOf(light_, kLightBrightness), 0.7);

  // This replaces light_ with the new root's light; volume_ still belongs to the first root, and
  // the new one has none.
  BaseObject* plain = Root(true, false);
  SetupProjectionLights(plain, kLensAxis, 1.5, 0.5625, 0, 0, 5, nullptr, 1);
  // Half the width with the 2 percent margin over the throw ratio: 0.5 x 1.02 / 1.5 = 0.34. The
  // height gives 0.28125 x 1.02 / 1.5 = 0.19125, and the aspect is the ratio of the two.
  EXPECT_NEAR(FloatOf(light_, kLightOuterAngle), 2 * std::atan(0.34), 1e-12);
  EXPECT_NEAR(FloatOf(light_, kLightAspect), 0.19125 / 0.34, 1e-12);
  scene_test::ExpectVector(light_->GetMl().v1, Vector(-1, 0, 0));
  scene_test::ExpectVector(light_->GetMl().v3, Vector(0, 0, -1));
}

TEST_F(ProjectionLightsTest, VolumeGetsFarCornersAndScale) {
  BaseObject* root = Root();
  SetupProjectionLights(root, kLensAxis, 1, 0.5625, 0, 0, 5, nullptr, 1);
  // Half width and half height at throw ratio 1, each with the 2 percent margin. The far corners
  // then lie 5 away, 5.5 x 0.51 = 2.805 to the side and about 1.578 up or down, going round from
  // the lower one with negative horizontal value.
  const Float tx = 0.51, ty = 0.28125 * 1.02;
  const BaseContainer* box = volume_->GetDataInstance();
  // (distance, horizontal, vertical), as the volume's mesh reads them.
  scene_test::ExpectVector(box->GetVector(2010), Vector(5, -5.5 * tx, -5.5 * ty));
  scene_test::ExpectVector(box->GetVector(2011), Vector(5, 5.5 * tx, -5.5 * ty));
  scene_test::ExpectVector(box->GetVector(2012), Vector(5, 5.5 * tx, 5.5 * ty));
  scene_test::ExpectVector(box->GetVector(2013), Vector(5, -5.5 * tx, 5.5 * ty));
  EXPECT_NEAR(box->GetFloat(kVolumeScale), 5.0 / 1 / 10, 1e-12);

  // Throw ratio 0.05: g = 20 x 5, the nearest depth the throw ratio itself.
  SetupProjectionLights(root, kLensAxis, 0.05, 0.5625, 0, 0, 8, nullptr, 1);
  // The scale is the length over the depth over g, here 8 / 0.05 / 100 = 1.6.
  EXPECT_NEAR(box->GetFloat(kVolumeScale), 8 / 0.05 / 100, 1e-9);
  // Throw ratio 0.01: the depth counts as at least 0.05.
  SetupProjectionLights(root, kLensAxis, 0.01, 0.5625, 0, 0, 8, nullptr, 1);
  // Only the depth is held at 0.05. The divisor still follows the real throw ratio, 5 / 0.01 =
  // 500, so the scale falls to 0.32.
  EXPECT_NEAR(box->GetFloat(kVolumeScale), 8 / 0.05 / 500, 1e-9);
}

TEST_F(ProjectionLightsTest, VolumeWithACornerBehindTheAimStaysAsItWas) {
  BaseObject* root = Root();
  // 7 is a marker: if the call wrote a scale, the value would change.
  volume_->GetDataInstance()->SetFloat(kVolumeScale, 7);
  // Throw ratio 0.1 with a shift of 0.1: the left corners lie behind the aim frame's origin.
  SetupProjectionLights(root, kLensAxis, 0.1, 0.5625, 0.1, 0, 5, nullptr, 1);
  // The aim is (0.1, 0, 0.1) and the left edge lies at x = 0.1 - 0.5 = -0.4, even before the
  // margin. Their product, -0.4 x 0.1 + 0.1 x 0.1 = -0.03, is negative, so that edge is behind the
  // aim. The volume is then skipped whole, with neither scale nor corners written.
  EXPECT_EQ(volume_->GetDataInstance()->GetFloat(kVolumeScale), 7);
  EXPECT_LT(volume_->GetDataInstance()->FindIndex(2010), 0);
  EXPECT_GT(FloatOf(light_, kLightOuterAngle), 0) << "the light is still shaped";
}

TEST_F(ProjectionLightsTest, NoRedshiftLightButTheStandardPartsAreStillShaped) {
  struct Case {
    const char* what;
    Int32 shaderType;
    Int32 mode;
    bool request, projector, document, light;
    const char* fault;
    Float throwRatio;
    bool volumeShaped;
  };
  // Each row breaks one condition of an otherwise complete set-up, so a failure points to that
  // condition. The last row is the only one that also leaves the volume unshaped.
  const Case cases[] = {
      {"no gobo request", kTestPatternShaderId, 2, false, true, true, true, nullptr, 1, true},
      {"render mode 0", kTestPatternShaderId, 0, true, true, true, true, nullptr, 1, true},
      {"no projector", kTestPatternShaderId, 2, true, false, true, true, nullptr, 1, true},
      {"no document", kTestPatternShaderId, 2, true, true, false, true, nullptr, 1, true},
      {"no standard light", kTestPatternShaderId, 2, true, true, true, false, nullptr, 1, true},
      {"slide shows a picture file", Xbitmap, 2, true, true, true, true, nullptr, 1, true},
      {"slide shows a flat colour", Xcolor, 2, true, true, true, true, nullptr, 1, true},
      {"nothing in the slide's link", 0, 2, true, true, true, true, nullptr, 1, true},
      {"light cannot be made", kTestPatternShaderId, 2, true, true, true, true, "BaseObject.Alloc:1036751", 1, true},
      {"infinite throw ratio", kTestPatternShaderId, 2, true, true, true, true, nullptr, kInf, false},
  };
  for (const Case& c : cases) {
    BaseObject* root = Root(c.light);
    GoboRequest request = Request(Projector(c.shaderType), c.mode);
    if (!c.projector) request.projector = nullptr;
    if (!c.document) request.document = nullptr;
    if (c.fault) cinema_test::Faults::Arm(c.fault, 1, 1000);
    SetupProjectionLights(root, kLensAxis, c.throwRatio, 0.5625, 0, 0, 5, c.request ? &request : nullptr, 0.5);
    // Cleared before the checks, so that the next row starts without a fault.
    cinema_test::Faults::Clear();
    EXPECT_EQ(Redshift(root), nullptr) << c.what;
    // The standard parts are hidden only in favour of a Redshift light; without one, the volume's
    // mode is left untouched.
    EXPECT_EQ(volume_->GetRenderMode(), MODE_UNDEF) << c.what;
    EXPECT_EQ(volume_->GetDataInstance()->FindIndex(kVolumeScale) >= 0, c.volumeShaped) << c.what;
    // Without a light in this row, light_ still points to the previous row's light and would prove
    // nothing.
    if (c.light) {
      EXPECT_EQ(light_->GetRenderMode(), MODE_ON) << c.what;
      EXPECT_EQ(FloatOf(light_, kLightBrightness), 0.5) << c.what;
      // 0.51 is 0.5 x 1.02 at throw ratio 1. The infinite row expects it as well, so the standard
      // light takes an infinite ratio as 1.
      EXPECT_NEAR(FloatOf(light_, kLightOuterAngle), 2 * std::atan(0.51), 1e-12) << c.what;
    }
  }
  // The gobo is baked before the light is allocated, so a failed allocation still uses up a file
  // number. The other rows must stop before the bake.
  EXPECT_EQ(GoboCache::FileCounter(), 1) << "only the case whose light cannot be made baked its gobo";
}

TEST_F(ProjectionLightsTest, UnreadableObjectListLeavesBothListParametersOut) {
  BaseObject* root = Root(true, true, false);
  const GoboRequest request = Request(Projector(), 2);
  SetupProjectionLights(root, kLensAxis, 1, 0.5625, 0, 0, 5, &request, 1);
  BaseObject* redshift = Redshift(root);
  ASSERT_NE(redshift, nullptr);
  // The list and its mode go together: if the standard light has no list to copy, the mode must
  // not be set alone. The gobo is still set, so the light is otherwise complete.
  EXPECT_LT(redshift->GetDataInstance()->FindIndex(kRedshiftExclusionList), 0);
  EXPECT_LT(redshift->GetDataInstance()->FindIndex(kRedshiftExclusionMode), 0);
  EXPECT_TRUE(GoboFile(redshift).IsPopulated());
}

TEST_F(ProjectionLightsTest, NullParentChangesNothing) {
  const GoboRequest request = Request(Projector(), 2);
  SetupProjectionLights(nullptr, kLensAxis, 1, 0.5625, 0, 0, 5, &request, 1);
  // The missing parent has to be noticed before the bake, or a file would be counted here.
  EXPECT_EQ(GoboCache::FileCounter(), 0);
}

}  // namespace
