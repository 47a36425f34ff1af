// The two viewport commands through the booted module, picked from the host's menu (CallCommand) on
// the example stage: Set Up Viewport And Render reports the stage's three projectors, sets the view,
// the host's light ceilings and the render's anti-aliasing, and its menu entry then carries the check
// mark; View From Projector moves the audience camera onto a projector's viewpoint in one undo step
// and leaves the other projectors' generated cameras alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Commands;
using cinema_test::Host;
using cinema_test::Undo;

namespace {

using integration_test::kProjector;
constexpr Int32 kViewFromProjector = 1069815;
constexpr Int32 kViewportSetup = 1070098;

// Depth-first in scene order: the loop walks siblings and the recursion takes each object's
// children before its next sibling. The tests rely on that order when they index `projectors_`.
// Matches are appended to `out` without clearing it, and a null `op` adds nothing.
void CollectOfType(BaseObject* op, Int32 type, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == type) out.push_back(op);
    CollectOfType(op->GetDown(), type, out);
  }
}

// Returns the first match in the same depth-first order, so a parent wins over its descendants;
// null when no object has the name.
BaseObject* FindNamed(BaseObject* op, const std::string& name) {
  for (; op; op = op->GetNext()) {
    if (op->GetName().ToUtf8() == name) return op;
    if (BaseObject* found = FindNamed(op->GetDown(), name)) return found;
  }
  return nullptr;
}

class ViewportCommandsStage : public CatalogueBootedModule {
 protected:
  ViewportCommandsStage() : CatalogueBootedModule("viewport_commands") {}

  void SetUp() override {
    CatalogueBootedModule::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // stage would load after a failed boot.
    if (HasFatalFailure()) return;
    doc_ = LoadDocument(Filename(std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json"), 3, nullptr,
                        nullptr);
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    Host::Evaluate(doc_);
    while (Host::Pump() > 0) {
    }
    // Evaluated again once the pump has run dry, so the caches read below follow whatever the
    // pumped work changed.
    Host::Evaluate(doc_);
    CollectOfType(doc_->GetFirstObject(), kProjector, projectors_);
    // The tests index elements 0 to 2 directly, so any other count has to stop here.
    ASSERT_EQ(projectors_.size(), 3u);
    audience_ = FindNamed(doc_->GetFirstObject(), "Audience");
    ASSERT_NE(audience_, nullptr);
    ASSERT_EQ(audience_->GetType(), Ocamera);
    view_ = doc_->GetActiveBaseDraw();
    ASSERT_NE(view_, nullptr);
    view_->SetSceneCamera(audience_);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when `doc_` may still be null. The object pointers
    // in the fixture belong to the document and dangle from here on.
    if (doc_) KillDocument(doc_);
    CatalogueBootedModule::TearDown();
  }
  // The camera is generated, so it is searched for in the projector's cache and not among its
  // children; null until an evaluation has built that cache.
  static BaseObject* ProjectorCamera(BaseObject* projector) { return FindNamed(projector->GetCache(), "ProjectorCamera"); }

  BaseDocument* doc_ = nullptr;
  BaseDraw* view_ = nullptr;
  BaseObject* audience_ = nullptr;
  std::vector<BaseObject*> projectors_;
};

TEST_F(ViewportCommandsStage, SetUpViewportAndRenderPreparesTheStageAndChecksItsMenuEntry) {
  BaseContainer* settings = view_->GetDataInstance();
  // Starting values that differ from the command's targets, so each one has a change to make:
  // 6222, for example, goes from 1024 to 2048.
  settings->SetInt32(6221, 0);
  settings->SetInt32(1071, 0);
  settings->SetInt32(6222, 1024);
  settings->SetInt32(8010, 1);
  EXPECT_EQ(Commands::State(kViewportSetup), 1 << 30);
  // Drops what SetUp logged, so the single "savePrefs" entry expected below can come only from the
  // command.
  Host::ClearLog();

  ASSERT_TRUE(CallCommand(kViewportSetup));
  std::vector<std::string> lines;
  // `rfind` with position 0 can match only at the start of the line, so this is a prefix test.
  for (const std::string& line : Host::ConsoleLines())
    if (line.rfind("[Projector] viewport set up", 0) == 0) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "[Projector] viewport set up for 3 projector(s): shadows -> Colored Layered, high quality -> on, shadow map "
            "1024 -> 2048, supersampling 1 -> 2x2, shadow-casting lights 8 -> 30 (saved), viewport lights 8 -> 30 "
            "(saved), render anti-aliasing -> Best. Merged shadows cannot keep one projector's mask apart from "
            "another's, and a light past the ceiling gets no mask at all, so beams bleed through each other's "
            "enclosures. Geometry anti-aliasing gives a projected slide one sample per pixel, so the test card's thin "
            "strokes fray in the render.");
  EXPECT_EQ(settings->GetInt32(6221), 3);
  EXPECT_EQ(settings->GetInt32(6222), 2048);
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(1073), 30);
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(1072), 30);
  EXPECT_EQ(Host::Log("savePrefs").size(), 1u);
  EXPECT_EQ(doc_->GetActiveRenderData()->GetDataInstance()->GetInt32(5002), 2);
  // Bit 30 was set before the command as well; the added bit 0 is the check mark.
  EXPECT_EQ(Commands::State(kViewportSetup), (1 << 30) | 1);

  // The undo step covers the render setting, which returns from 2 to 1, but not the view's: 6221
  // stays at 3.
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(doc_->GetActiveRenderData()->GetDataInstance()->GetInt32(5002), 1);  // the stage's own
  EXPECT_EQ(settings->GetInt32(6221), 3);
  EXPECT_TRUE(Host::Log("fatal").empty());
}

TEST_F(ViewportCommandsStage, ViewFromProjectorMovesTheAudienceCameraAndLeavesGeneratedCamerasAlone) {
  BaseObject* left = projectors_[0];
  ASSERT_EQ(left->GetName().ToUtf8(), "Projector left");
  ASSERT_EQ(projectors_[1]->GetName().ToUtf8(), "Projector centre stack");
  ASSERT_EQ(projectors_[2]->GetName().ToUtf8(), "Projector right");
  for (BaseObject* projector : projectors_)
    ASSERT_NE(ProjectorCamera(projector), nullptr) << projector->GetName().ToUtf8();
  // Copied by value, so the comparisons below don't depend on the generated camera staying alive
  // or in place.
  const Matrix target = ProjectorCamera(left)->GetMg();
  doc_->SetActiveObject(left);
  const int steps = Undo::StepCount(doc_);

  ASSERT_TRUE(CallCommand(kViewFromProjector));
  EXPECT_EQ(audience_->GetMg(), target);
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);

  // Looking through the rig's or the right projector's generated camera: the view takes its editor
  // camera.
  for (BaseObject* other : {projectors_[1], projectors_[2]}) {
    SCOPED_TRACE(other->GetName().ToUtf8());
    BaseObject* generated = ProjectorCamera(other);
    const Matrix generatedAt = generated->GetMg();
    // Projector left is still the active object, so the expected viewpoint stays `target`
    // whichever camera the view looks through.
    view_->SetSceneCamera(generated);
    ASSERT_TRUE(CallCommand(kViewFromProjector));
    EXPECT_EQ(view_->GetSceneCamera(doc_), nullptr);
    EXPECT_EQ(view_->GetEditorCamera()->GetMg(), target);
    EXPECT_EQ(generated->GetMg(), generatedAt);
    // Still the one step from the first call: moving the editor camera adds none.
    EXPECT_EQ(Undo::StepCount(doc_), steps + 1);
  }
  EXPECT_TRUE(cinema_test::Modals::Records().empty());
  EXPECT_TRUE(Host::Log("fatal").empty());
}

}  // namespace
