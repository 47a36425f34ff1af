// The footprint from the projector light for slide rays without uv deltas, with synthetic rays.
#include <cmath>

#include "shader_fixture.h"

namespace shader_test {
namespace {

using namespace cinema;

// A slide quad of 2 x 1 units in the plane z = 0 (corners a (-1, 0.5), b (1, 0.5), c (1, -0.5),
// d (-1, -0.5)): u runs from a to b, v from 1 at a to 0 at d. The light sits at z = +10 on the axis,
// the lit surface point's ray comes from the wall at z = -90 through the slide towards the light.
struct SlideScene {
  Vector points[4] = {{-1, 0.5, 0}, {1, 0.5, 0}, {1, -0.5, 0}, {-1, -0.5, 0}};
  RayPolygon quad{0, 1, 2, 3};
  RayObject object;
  Ray ray;
  RayCamera camera;
  VolumeData vd;
  ChannelData cd;

  SlideScene() {
    object.padr = points;
    object.vadr = &quad;
    object.pcnt = 4;
    object.vcnt = 1;
    ray.p = Vector(0.2, 0.1, -90);
    vd.p = Vector(0.2 * 10 / 100, 0.1 * 10 / 100, 0);  // where the line to the light meets the slide
    ray.v = (vd.p - ray.p) * (1 / std::sqrt((vd.p - ray.p).x * (vd.p - ray.p).x + (vd.p - ray.p).y * (vd.p - ray.p).y +
                                            (vd.p - ray.p).z * (vd.p - ray.p).z));
    vd.ray = &ray;
    vd.op = &object;
    vd.lhit = 0;
    vd.lights.push_back(RayLight{Matrix{Vector(0, 0, 10)}});
    camera.mi.off = Vector(0, 0, 100);  // the camera 100 units in front of the wall point's plane
    camera.zoom = 1000;
    vd.camera = &camera;
    cd.p = Vector((vd.p.x + 1) / 2, vd.p.y + 0.5, 0);
    cd.vd = &vd;
  }
};

TEST(TestPatternFootprint, WorkedCaseProjectsOneCameraPixelThroughTheSlide) {
  SlideScene s;
  double F = 0;
  ASSERT_TRUE(EstimateProjectedFootprint(s.cd, 1920, 1080, F));
  // Depth of O: 100 - 90 = 10, pixel size a = 10 / 1000 = 0.01 at the wall 100 units from the
  // light; through the slide 10 units from the light it is 0.001, i.e. 0.001 / 2 x 1920 = 0.96
  // horizontally or 0.001 x 1080 = 1.08 vertically (the rays are nearly along the axis).
  EXPECT_NEAR(F, 1.08, 0.01);
}

TEST(TestPatternFootprint, RefusesRotatedMappingsLightsBesideTheRayAndHugeFootprints) {
  {
    SlideScene s;
    s.cd.p.x += 0.01;  // a mapping whose u is not the quad's own parameter
    double F;
    EXPECT_FALSE(EstimateProjectedFootprint(s.cd, 1920, 1080, F));
  }
  {
    SlideScene s;
    s.vd.lights[0].m.off = Vector(0.25, 0, 10);  // 2.5 % of 10 off the line
    double F;
    EXPECT_FALSE(EstimateProjectedFootprint(s.cd, 1920, 1080, F));
  }
  {
    SlideScene s;
    s.camera.zoom = 1e-5;  // F far beyond 1e6
    double F;
    EXPECT_FALSE(EstimateProjectedFootprint(s.cd, 1920, 1080, F));
  }
  {
    SlideScene s;
    s.vd.lhit = 1;  // past the polygon count
    double F;
    EXPECT_FALSE(EstimateProjectedFootprint(s.cd, 1920, 1080, F));
  }
}

TEST(TestPatternFootprint, CloserLightWinsAndEqualOnesTakeTheLater) {
  SlideScene s;
  double reference;
  ASSERT_TRUE(EstimateProjectedFootprint(s.cd, 1920, 1080, reference));
  // A light twice as far on the line; the first one closer to the line wins: same F.
  SlideScene near;
  near.vd.lights.insert(near.vd.lights.begin(), RayLight{Matrix{Vector(0.001, 0, 20)}});
  double F;
  ASSERT_TRUE(EstimateProjectedFootprint(near.cd, 1920, 1080, F));
  EXPECT_NEAR(F, reference, 1e-9);
  // Two lights exactly on an axis-aligned ray: the later one in the list counts.
  SlideScene axis;
  axis.ray.p = Vector(0, 0, -90);
  axis.ray.v = Vector(0, 0, 1);
  axis.vd.p = Vector(0, 0, 0);
  axis.cd.p = Vector(0.5, 0.5, 0);
  double single;
  ASSERT_TRUE(EstimateProjectedFootprint(axis.cd, 1920, 1080, single));
  axis.vd.lights.push_back(RayLight{Matrix{Vector(0, 0, 20)}});
  ASSERT_TRUE(EstimateProjectedFootprint(axis.cd, 1920, 1080, F));
  EXPECT_NEAR(F, single * 20 / 10 * 100 / 110, 1e-9);  // the slide 20 from the light, the wall 110
  axis.vd.lights.insert(axis.vd.lights.begin() + 1, RayLight{Matrix{Vector(0, 0, 20)}});
  axis.vd.lights.back().m.off = Vector(0, 0, 10);
  ASSERT_TRUE(EstimateProjectedFootprint(axis.cd, 1920, 1080, F));
  EXPECT_NEAR(F, single, 1e-9);
}

TEST(TestPatternFootprint, ParallelCameraUsesDepthOne) {
  SlideScene s;
  s.camera.type = CAMERA_PARALLEL;
  s.camera.zoom = 100;  // pixel size 1 / 100, as the perspective 10 / 1000
  double F;
  ASSERT_TRUE(EstimateProjectedFootprint(s.cd, 1920, 1080, F));
  EXPECT_NEAR(F, 1.08, 0.01);
}

TEST_F(ShaderTest, OutputSupersamplesOnlyWhenTheFootprintExceedsItsFilter) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  TestPatternShader* data = PatternOf(shader);
  ASSERT_EQ(data->InitRender(shader, InitRenderStruct()), INITRENDERRESULT_OK);
  SlideScene s;
  const double x = s.cd.p.x * 1920, y = s.cd.p.y * 1080;
  double F;
  ASSERT_TRUE(EstimateProjectedFootprint(s.cd, 1920, 1080, F));
  const PatternColour wide = data->SampleSupersampled(x, y, F);
  EXPECT_NEAR(data->Output(shader, &s.cd).x, wide.r, 1e-12);
  s.camera.zoom = 100000;  // F below 0.75: the plain sample
  const PatternColour plain = data->Sample(data->RenderState().params, x, y, 0.75);
  EXPECT_NEAR(data->Output(shader, &s.cd).x, plain.r, 1e-12);
}

}  // namespace
}  // namespace shader_test
