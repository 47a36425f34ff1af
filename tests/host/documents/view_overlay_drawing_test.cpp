// The view calls the illuminance overlays use: the world size of one pixel at a point, and filled
// screen-space fans recorded with the pen and transparency and rasterised as convex polygons.
#include <gtest/gtest.h>

#include <cmath>

#include "cinema/cinema.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Viewport;
using cinema_test::Views;

namespace {

class ViewOverlayDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    view = doc->GetActiveBaseDraw();
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override { Host::Reset(); }

  BaseDocument* doc = nullptr;
  BaseDraw* view = nullptr;
};

TEST_F(ViewOverlayDrawingTest, PixelSizeIsTheWorldStepOfOnePixelAtThePointsDepth) {
  BaseObject* camera = BaseObject::Alloc(5103);
  Matrix placement = HPBToMatrix(Vector(0.3, -0.1, 0));
  placement.off = Vector(20, 10, -300);
  camera->SetMl(placement);
  doc->InsertObject(camera);
  view->SetSceneCamera(camera);
  Views::SetFrame(view, 0, 0, 800, 600);
  for (const Int32 parallel : {0, 1}) {
    camera->GetDataInstance()->SetInt32(1001, parallel);
    if (parallel) Viewport::SetParallelScale(view, 2.5);
    for (const Vector& p : {Vector(0, 0, 0), Vector(50, -20, 400)}) {
      const Vector s = view->WS(p);
      const Float step = (view->SW(Vector(s.x + 1, s.y, s.z)) - view->SW(s)).GetLength();
      EXPECT_NEAR(view->PixelSize(p), step, 1e-9 * step) << parallel;
    }
  }
  EXPECT_DOUBLE_EQ(view->PixelSize(camera->GetMg().off), 1 / 2.5);  // parallel: no depth needed
}

TEST_F(ViewOverlayDrawingTest, FanIsFilledInThePenAndTransparencyInScreenPixels) {
  Views::SetFrame(view, 0, 0, 100, 100);
  view->SetMatrix_Matrix(nullptr, Matrix(), 0);  // world space in force: the fan ignores it
  view->SetPen(Vector(1, 0, 0));
  view->SetTransparency(-60);
  const Vector points[6] = {Vector(20, 20, 0), Vector(60, 20, 0), Vector(80, 40, 0),
                            Vector(80, 80, 0), Vector(20, 80, 0), Vector(10, 50, 0)};
  view->DrawPolyFan2D(points, 6);
  view->DrawPolyFan2D(points, 2);  // too few points: nothing
  view->DrawPolyFan2D(nullptr, 6);
  const auto ops = Viewport::DisplayList(view);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].kind, "fan2d");
  EXPECT_TRUE(ops[0].screen);
  EXPECT_EQ(ops[0].points.size(), 6u);
  EXPECT_EQ(ops[0].colours[5], Vector(1, 0, 0));
  EXPECT_EQ(ops[0].transparency, -60);

  Int32 w = 0, h = 0;
  const auto rgb = Viewport::Render(view, w, h);
  ASSERT_EQ(w, 100);
  auto red = [&](Int32 x, Int32 y) { return rgb[(static_cast<size_t>(y) * w + x) * 3]; };
  const double alpha = 1 - 60 / 255.0;
  EXPECT_EQ(red(50, 50), static_cast<unsigned char>(std::lround((alpha + (1 - alpha) * 60 / 255.0) * 255)));
  EXPECT_EQ(red(15, 50), red(50, 50));  // inside, left of the first point's column
  EXPECT_EQ(red(5, 50), 60);             // outside: the background
  EXPECT_EQ(red(90, 50), 60);
}

}  // namespace
