// The projector in the viewport through the module loaded with dlopen: a scene file with a
// projector is opened, the projector selected and the active view drawn by the host's draw driver;
// the view's display list holds the projector's frustum from its body origin to the image corners.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "booted_module.h"
#include "host_control.h"

using namespace cinema;

namespace {

constexpr Int32 kProjector = 1067157;

class ViewportThroughModule : public integration_test::BootedModuleTest {
 protected:
  ViewportThroughModule() : BootedModuleTest("viewport_draw") {}
};

TEST_F(ViewportThroughModule, OpenedSceneDrawsTheSelectedProjectorsFrustum) {
  BaseDocument* made = BaseDocument::Alloc();
  InsertBaseDocument(made);
  BaseObject* created = BaseObject::Alloc(kProjector);
  ASSERT_NE(created, nullptr);
  created->SetName("Stage left");
  made->InsertObject(created);
  created->SetRelPos(Vector(100, 50, 2000));
  const std::string path = (folder_ / "stage.scene.json").string();
  ASSERT_TRUE(SaveDocument(made, Filename(path)));
  KillDocument(made);

  BaseDocument* doc = LoadDocument(Filename(path), 3, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  BaseObject* op = doc->GetFirstObject();
  ASSERT_NE(op, nullptr);
  doc->SetActiveObject(op);
  BaseDraw* view = doc->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);

  EXPECT_GT(cinema_test::Viewport::Draw(doc, view), 0);
  // Frustum edges: world lines from the body origin, ending 400 cm down the lens axis (-Z) at the
  // corners of the 500 x 281.25 image.
  std::set<std::tuple<long, long>> corners;
  for (const cinema_test::DrawOp& line : cinema_test::Viewport::DisplayList(view)) {
    if (line.kind != "line" || line.screen) continue;
    const Vector from = line.matrix * line.points[0], to = line.matrix * line.points[1];
    if ((from - Vector(100, 50, 2000)).GetLength() > 1e-6 || std::fabs(to.z - 1600) > 1e-6) continue;
    corners.insert({std::lround(to.x - 100), std::lround((to.y - 50) * 1000)});
  }
  const std::set<std::tuple<long, long>> expected = {
      {-250, -140625}, {-250, 140625}, {250, -140625}, {250, 140625}};
  EXPECT_EQ(corners, expected);
  EXPECT_TRUE(cinema_test::Viewport::RenderPng(view, (folder_ / "opened-scene.png").string()));
}

}  // namespace
