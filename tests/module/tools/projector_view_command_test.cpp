// View From Projector: the editor camera or an ordinary scene camera takes the global matrix of the
// projector's "ProjectorCamera"; a view through a projector, a generated camera or a map camera
// switches to its editor camera and leaves that object alone; the two warning boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "scene/cache_lookups.h"
#include "tools/projector_view_command.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Modals;
using cinema_test::Nodes;
using cinema_test::Undo;

namespace {

constexpr Int32 kNull = 5140;

Matrix Placed(const Vector& off, const Vector& hpb = Vector()) {
  Matrix m = HPBToMatrix(hpb);
  m.off = off;
  return m;
}

class ViewFromProjectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    ASSERT_TRUE(RegisterProjectorGenerator());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    view_ = doc_->GetActiveBaseDraw();
    ASSERT_NE(view_, nullptr);
    view_->GetEditorCamera()->SetMg(Placed(Vector(1, 2, 3)));
  }
  void TearDown() override { Host::Reset(); }

  // A projector at `mg` whose generated root "BoxOrigin" holds its "ProjectorCamera" (turned and
  // offset inside the root, so the camera's global matrix differs from the projector's); without
  // `built` it has no generated objects yet.
  BaseObject* AddProjector(const Matrix& mg, bool built = true) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    doc_->InsertObject(op);
    op->SetMg(mg);
    if (!built) return op;
    BaseObject* root = BaseObject::Alloc(kNull);
    root->SetName(String("BoxOrigin"));
    root->SetMl(Placed(Vector(0, 10, 0)));
    BaseObject* camera = BaseObject::Alloc(kCameraObjectId);
    camera->SetName(String("ProjectorCamera"));
    camera->SetMl(Placed(Vector(0, 0, -5), Vector(3.14159265358979, 0.1, 0)));
    camera->InsertUnder(root);
    Nodes::SetCache(op, root);
    return op;
  }
  BaseObject* AddCamera(const Matrix& mg) {
    BaseObject* camera = BaseObject::Alloc(kCameraObjectId);
    doc_->InsertObject(camera);
    camera->SetMg(mg);
    return camera;
  }
  static Matrix Target(BaseObject* projector) { return FindProjectorCamera(projector->GetCache())->GetMg(); }
  void Run() { EXPECT_TRUE(command_.Execute(doc_, nullptr)); }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : Modals::Records()) {
      EXPECT_EQ(box.flags, MESSAGE_OK | MESSAGE_ICON_WARNING);
      texts.push_back(box.text);
    }
    return texts;
  }

  ViewFromProjectorCommand command_;
  BaseDocument* doc_ = nullptr;
  BaseDraw* view_ = nullptr;
};

TEST_F(ViewFromProjectorTest, TheEditorCameraJumpsToTheProjectorCameraWithoutUndo) {
  BaseObject* projector = AddProjector(Placed(Vector(100, 50, -20), Vector(0.5, 0, 0)));
  doc_->SetActiveObject(projector);
  const Matrix target = Target(projector);
  ASSERT_FALSE(target == view_->GetEditorCamera()->GetMg());
  const int events = Host::CountOf("eventAdd");

  Run();
  EXPECT_EQ(view_->GetEditorCamera()->GetMg(), target);
  EXPECT_EQ(Undo::StepCount(doc_), 0);
  EXPECT_FALSE(doc_->DoUndo());
  EXPECT_EQ(Host::CountOf("eventAdd"), events + 1);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ViewFromProjectorTest, AnOrdinarySceneCameraMovesInOneUndoStep) {
  BaseObject* projector = AddProjector(Placed(Vector(-40, 0, 300)));
  BaseObject* camera = AddCamera(Placed(Vector(0, 0, -500)));
  const Matrix before = camera->GetMg();
  const Matrix editor = view_->GetEditorCamera()->GetMg();
  view_->SetSceneCamera(camera);
  doc_->SetActiveObject(projector);

  Run();
  EXPECT_EQ(camera->GetMg(), Target(projector));
  EXPECT_EQ(view_->GetSceneCamera(doc_), camera);
  EXPECT_EQ(view_->GetEditorCamera()->GetMg(), editor);
  const auto step = Undo::LastStep(doc_);
  ASSERT_EQ(Undo::StepCount(doc_), 1);
  ASSERT_EQ(step.size(), 1u);
  EXPECT_EQ(step[0].type, UNDOTYPE_CHANGE);
  EXPECT_EQ(step[0].serial, camera->GetSerial());
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(camera->GetMg(), before);
}

TEST_F(ViewFromProjectorTest, WithoutSelectionTheViewedProjectorIsUsedThroughTheEditorCamera) {
  BaseObject* projector = AddProjector(Placed(Vector(10, 20, 30), Vector(0, -0.3, 0)));
  const Matrix placed = projector->GetMg();
  view_->SetSceneCamera(projector);
  ASSERT_EQ(doc_->GetActiveObject(), nullptr);

  Run();
  EXPECT_EQ(view_->GetSceneCamera(doc_), nullptr);
  EXPECT_EQ(view_->GetEditorCamera()->GetMg(), Target(projector));
  EXPECT_EQ(projector->GetMg(), placed);
  EXPECT_EQ(Undo::StepCount(doc_), 0);
}

// A view through another projector's generated camera or through a map camera of the camera
// mapping: the view leaves it for the editor camera, and the camera stays where its owner put it.
TEST_F(ViewFromProjectorTest, GeneratedAndMapCamerasAreLeftForTheEditorCamera) {
  for (const bool mapCamera : {false, true}) {
    SCOPED_TRACE(mapCamera ? "map camera" : "another projector's ProjectorCamera");
    BaseObject* other = AddProjector(Placed(Vector(500, 0, 0)));
    BaseObject* looked = FindProjectorCamera(other->GetCache());
    if (mapCamera) {
      looked = BaseObject::Alloc(kCameraObjectId);
      looked->GetDataInstance()->SetInt32(kMapCameraMarkerId, 1);
      looked->InsertUnder(other);
      looked->SetMg(Placed(Vector(500, 10, -5)));
    }
    const Matrix lookedAt = looked->GetMg();
    BaseObject* projector = AddProjector(Placed(Vector(-200, 30, 0), Vector(1, 0, 0)));
    view_->SetSceneCamera(looked);
    ASSERT_EQ(view_->GetSceneCamera(doc_), looked);
    doc_->SetActiveObject(projector);
    const int steps = Undo::StepCount(doc_);

    Run();
    EXPECT_EQ(view_->GetSceneCamera(doc_), nullptr);
    EXPECT_EQ(view_->GetEditorCamera()->GetMg(), Target(projector));
    EXPECT_EQ(looked->GetMg(), lookedAt);
    EXPECT_EQ(Undo::StepCount(doc_), steps);
  }
}

TEST_F(ViewFromProjectorTest, WithoutAProjectorOrItsCameraAWarningExplainsWhy) {
  struct Case {
    const char* name;
    bool selectOther;   // a selected object that is not a projector, the view on an ordinary camera
    bool unbuilt;       // a selected projector whose generated objects are not built yet
    const char* text;
  };
  const Case cases[] = {
      {"nothing selected, editor camera", false, false, kSelectProjectorFirstText},
      {"a camera selected, view on it", true, false, kSelectProjectorFirstText},
      {"an unbuilt projector", false, true, kViewpointNotReadyText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Modals::Clear();
    doc_->SetActiveObject(nullptr, SELECTION_NEW);
    BaseObject* camera = AddCamera(Placed(Vector(7, 8, 9)));
    const Matrix editor = view_->GetEditorCamera()->GetMg();
    if (c.selectOther) {
      view_->SetSceneCamera(camera);
      doc_->SetActiveObject(camera);
    }
    if (c.unbuilt) doc_->SetActiveObject(AddProjector(Placed(Vector(0, 0, 50)), false));

    Run();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
    EXPECT_EQ(camera->GetMg(), Placed(Vector(7, 8, 9)));
    EXPECT_EQ(view_->GetEditorCamera()->GetMg(), editor);
    EXPECT_EQ(Undo::StepCount(doc_), 0);
    view_->SetSceneCamera(nullptr);
  }
}

TEST_F(ViewFromProjectorTest, WithoutDocumentOrViewNothingHappens) {
  doc_->SetActiveObject(AddProjector(Placed(Vector(0, 0, 50))));
  const int events = Host::CountOf("eventAdd");
  EXPECT_TRUE(command_.Execute(nullptr, nullptr));
  cinema_test::Views::RemoveAll(doc_);
  Run();
  EXPECT_TRUE(Modals::Records().empty());
  EXPECT_EQ(Host::CountOf("eventAdd"), events);
}

}  // namespace
