// The projector in the viewport through the module loaded with dlopen: a scene file with a
// projector is opened, the projector selected and the active view drawn by the host's draw driver;
// the view's display list holds the projector's frustum from its body origin to the image corners.
// Its width handle, dragged through the host's drag driver, changes the image width and leaves one
// undo step; a hover over it changes nothing. A name of 100,000 characters still draws its label.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "booted_module.h"
#include "host_control.h"
#include "module_ids.h"

using namespace cinema;

namespace {

using integration_test::kProjector;
constexpr Int32 kImageWidth = 2002;
constexpr Int32 kThrowRatio = 2008;
constexpr Int32 kWidthHandle = 3;

class ViewportThroughModule : public integration_test::BootedModuleTest {
 protected:
  ViewportThroughModule() : BootedModuleTest("viewport_draw") {}

  // Saves a document with one projector at `position` and opens the file again as the active
  // document, the projector selected.
  BaseObject* OpenSavedProjector(const Vector& position, const std::string& name = "Stage left") {
    BaseDocument* made = BaseDocument::Alloc();
    InsertBaseDocument(made);
    BaseObject* created = BaseObject::Alloc(kProjector);
    if (!created) return nullptr;
    created->SetName(String(name));
    made->InsertObject(created);
    created->SetRelPos(position);
    doc_ = SaveAndReopen(made, "stage.scene.json");
    return doc_ ? doc_->GetFirstObject() : nullptr;
  }

  // The handle's pixel in the active view, as the module reports the handle.
  Vector HandlePixel(BaseObject* op, Int32 id) {
    HandleInfo info;
    info.radius = 100;
    info.type = HANDLECONSTRAINTTYPE_LINEAR;
    static_cast<ObjectData*>(op->GetNodeData())->GetHandle(op, id, info);
    return doc_->GetActiveBaseDraw()->WS(op->GetMg() * info.position);
  }

  BaseDocument* doc_ = nullptr;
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

TEST_F(ViewportThroughModule, WidthHandleDragOnAnOpenedSceneChangesTheWidthWithOneUndoStep) {
  BaseObject* op = OpenSavedProjector(Vector(0, 0, 2000));
  ASSERT_NE(op, nullptr);
  ASSERT_GT(cinema_test::Host::Evaluate(doc_), 0);
  BaseDraw* view = doc_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  const Float width = op->GetDataInstance()->GetFloat(kImageWidth);
  const Float distance = width * op->GetDataInstance()->GetFloat(kThrowRatio);
  ASSERT_GT(width, 1);
  const int steps = cinema_test::Undo::StepCount(doc_);
  const Vector p = HandlePixel(op, kWidthHandle);

  // 100 pixels to the left take a quarter off the width (in 1 cm steps) at the same throw distance,
  // inside the default custom throw range 0.8 to 1.5.
  const cinema_test::HandleDragResult drag =
      cinema_test::Viewport::DragHandle(doc_, view, op, {{p.x, p.y}, {p.x, p.y}, {p.x - 100, p.y}});
  EXPECT_EQ(drag.hit, kWidthHandle);
  EXPECT_EQ(drag.moves, 2);
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(kImageWidth), std::round(0.75 * width), 1e-9);
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(kImageWidth) * op->GetDataInstance()->GetFloat(kThrowRatio), distance,
              1e-6);
  ASSERT_EQ(cinema_test::Undo::StepCount(doc_), steps + 1);
  const std::vector<cinema_test::UndoEntryRecord> step = cinema_test::Undo::LastStep(doc_);
  ASSERT_FALSE(step.empty());
  EXPECT_EQ(step.front().serial, op->GetSerial());
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(kImageWidth), width);
}

TEST_F(ViewportThroughModule, HoverOverTheWidthHandleChangesNothing) {
  BaseObject* op = OpenSavedProjector(Vector(0, 0, 2000));
  ASSERT_NE(op, nullptr);
  ASSERT_GT(cinema_test::Host::Evaluate(doc_), 0);
  BaseDraw* view = doc_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  const Vector p = HandlePixel(op, kWidthHandle);
  const BaseContainer before = *op->GetDataInstance();
  const UInt32 dirty = op->GetDirty(DIRTYFLAGS_DATA);
  const int events = cinema_test::Host::CountOf("eventAdd");
  const int steps = cinema_test::Undo::StepCount(doc_);
  EXPECT_EQ(cinema_test::Viewport::Hover(view, op, p.x, p.y), kWidthHandle);
  EXPECT_EQ(cinema_test::Viewport::Hover(view, op, p.x, p.y, QSHIFT), kWidthHandle);
  cinema_test::Viewport::Hover(view, op, p.x, p.y, QCTRL);  // Ctrl asks for the body first
  EXPECT_TRUE(*op->GetDataInstance() == before);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_EQ(cinema_test::Host::CountOf("eventAdd"), events);
  EXPECT_EQ(cinema_test::Undo::StepCount(doc_), steps);
}

}  // namespace

TEST_F(ViewportThroughModule, AProjectorNamedWithAHundredThousandCharactersDrawsItsLabel) {
  std::string name;
  for (int i = 0; i < 10000; ++i) name += "Projector ";
  BaseObject* op = OpenSavedProjector(Vector(0, 0, 2000), name);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetName().ToUtf8(), name);
  BaseDraw* view = doc_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  EXPECT_GT(cinema_test::Viewport::Draw(doc_, view), 0);
  // The name's label: an opaque picture of the dark label background with lighter letters on it.
  int labels = 0;
  for (const cinema_test::DrawOp& texture : cinema_test::Viewport::DisplayList(view)) {
    if (texture.kind != "texture" || texture.alphaMode != 10 || texture.rgba.empty()) continue;
    bool background = false, letters = false;
    for (size_t i = 0; i + 3 < texture.rgba.size(); i += 4) {
      background = background || (texture.rgba[i] == 38 && texture.rgba[i + 1] == 39 && texture.rgba[i + 2] == 47);
      letters = letters || (texture.rgba[i] > 60 && texture.rgba[i + 1] > 60 && texture.rgba[i + 2] > 60);
    }
    labels += background && letters ? 1 : 0;
  }
  EXPECT_GE(labels, 1);
}
