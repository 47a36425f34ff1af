// Viewport input of the stand-in: the press dispatch order (scene hooks, the active tool, handle
// detection), the editor window's drag with its end result, the Move tool as the active action,
// the cost of a redraw that rebuilds, and an undo step the host refuses.
#include <gtest/gtest.h>

#include <vector>

#include "area_control.h"
#include "host_control.h"
#include "tool_control.h"
#include "viewport_input_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::PressTaker;
using cinema_test::Redraws;
using cinema_test::ViewportInput;

namespace {

constexpr Int32 kFirstHook = 990401;
constexpr Int32 kSecondHook = 990402;
constexpr Int32 kTool = 990403;

std::vector<Int32> g_calls;    // hook ids (and the tool id) in the order they were asked
std::vector<Int32> g_results;  // MouseDrag answers and the MouseDragEnd answer of the first hook
bool g_firstTakes = false;
bool g_secondTakes = false;

class RecordingHook : public SceneHookData {
 public:
  explicit RecordingHook(Int32 id) : id_(id) {}
  Bool MouseInput(BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow* win, const BaseContainer& msg) override {
    g_calls.push_back(id_);
    if (id_ != kFirstHook || !g_firstTakes) return id_ == kSecondHook && g_secondTakes;
    win->MouseDragStart(BFM_INPUT_MOUSELEFT, msg.GetFloat(BFM_INPUT_X), msg.GetFloat(BFM_INPUT_Y),
                        MOUSEDRAGFLAGS_DONTHIDEMOUSE | MOUSEDRAGFLAGS_NOMOVE);
    Float dx = 0, dy = 0;
    Int32 result = 0;
    while ((result = win->MouseDrag(&dx, &dy, nullptr)) == MOUSEDRAGRESULT_CONTINUE) g_results.push_back(result);
    g_results.push_back(result);
    g_results.push_back(win->MouseDragEnd());
    return true;
  }
  Bool GetCursorInfo(BaseSceneHook*, BaseDocument*, BaseDraw*, Float x, Float, BaseContainer& bc) override {
    if (x < 100) return false;
    bc.SetInt32(RESULT_CURSOR, 13);
    return true;
  }

 private:
  Int32 id_;
};

class RecordingTool : public ToolData {
 public:
  Bool MouseInput(BaseDocument*, BaseContainer&, BaseDraw*, EditorWindow* win, const BaseContainer&) override {
    g_calls.push_back(kTool);
    return win != nullptr;
  }
  Bool GetCursorInfo(BaseDocument*, BaseContainer&, BaseDraw*, Float, Float, BaseContainer& bc) override {
    bc.SetInt32(RESULT_CURSOR, 4);
    return true;
  }
};

class ViewportInputDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    g_calls.clear();
    g_results.clear();
    g_firstTakes = g_secondTakes = false;
    ASSERT_TRUE(RegisterSceneHookPlugin(kFirstHook, String("First"), 0, [] { return static_cast<NodeData*>(new RecordingHook(kFirstHook)); }, 1000, 1));
    ASSERT_TRUE(RegisterSceneHookPlugin(kSecondHook, String("Second"), 0, [] { return static_cast<NodeData*>(new RecordingHook(kSecondHook)); }, 1000, 1));
    ASSERT_TRUE(RegisterToolPlugin(kTool, String("Tool"), 0, nullptr, String(), new RecordingTool()));
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    view_ = doc_->GetActiveBaseDraw();
  }
  void TearDown() override { Host::Reset(); }

  BaseDocument* doc_ = nullptr;
  BaseDraw* view_ = nullptr;
};

}  // namespace

TEST_F(ViewportInputDispatch, HooksThenToolThenHandles) {
  struct Case {
    bool first, second;
    Int32 tool;
    PressTaker taker;
    std::vector<Int32> calls;
  };
  const Case cases[] = {{true, true, kTool, PressTaker::SceneHook, {kFirstHook}},
                        {false, true, kTool, PressTaker::SceneHook, {kFirstHook, kSecondHook}},
                        {false, false, kTool, PressTaker::Tool, {kFirstHook, kSecondHook, kTool}},
                        {false, false, ID_MODELING_MOVE, PressTaker::None, {kFirstHook, kSecondHook}}};
  for (const Case& c : cases) {
    g_calls.clear();
    g_firstTakes = c.first;
    g_secondTakes = c.second;
    doc_->SetAction(c.tool);
    EXPECT_EQ(doc_->GetAction(), c.tool);
    EXPECT_EQ(ViewportInput::Press(doc_, view_, 10, 10).taker, c.taker);
    EXPECT_EQ(g_calls, c.calls);
  }
  doc_->SetAction(990999);  // not a tool: none active
  EXPECT_EQ(doc_->GetAction(), 0);
  // Cursors: the hooks first, then the tool; each answer logged.
  doc_->SetAction(kTool);
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, 150, 10), 13);
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, 50, 10), 4);
  ASSERT_EQ(Host::Log("cursor").size(), 2u);
  EXPECT_EQ(Host::Log("cursor")[1].id, 4);
}

// The editor window's drag answers each scripted step, Escape ends it with 1, and MouseDragEnd
// tells how it ended; the start flags are logged.
TEST_F(ViewportInputDispatch, EditorWindowDragEndsWithItsResult) {
  g_firstTakes = true;
  ViewportInput::Drag(doc_, view_, 10, 10, {{12, 10}, {14, 10}});
  EXPECT_EQ(g_results, (std::vector<Int32>{MOUSEDRAGRESULT_CONTINUE, MOUSEDRAGRESULT_CONTINUE,
                                           MOUSEDRAGRESULT_FINISHED, MOUSEDRAGRESULT_FINISHED}));
  g_results.clear();
  ViewportInput::Drag(doc_, view_, 10, 10, {{12, 10}, {14, 10}, {16, 10}}, {}, 1);
  EXPECT_EQ(g_results, (std::vector<Int32>{MOUSEDRAGRESULT_CONTINUE, MOUSEDRAGRESULT_ESCAPE,
                                           MOUSEDRAGRESULT_ESCAPE}));
  ASSERT_EQ(Host::Log("mouseDragStart").size(), 2u);
  EXPECT_EQ(Host::Log("mouseDragStart")[0].id, 3);
  EXPECT_EQ(Host::Log("mouseDragEnd")[1].id, MOUSEDRAGRESULT_ESCAPE);
}

// A refused step drops its entries and keeps the earlier steps.
TEST_F(ViewportInputDispatch, RefusedUndoStepKeepsTheHistory) {
  BaseObject* op = BaseObject::Alloc(5140);
  doc_->InsertObject(op);
  doc_->StartUndo();
  doc_->AddUndo(UNDOTYPE_CHANGE, op);
  op->SetName("first");
  ASSERT_TRUE(doc_->EndUndo());
  Faults::Arm("BaseDocument.EndUndo");
  doc_->StartUndo();
  doc_->AddUndo(UNDOTYPE_CHANGE, op);
  op->SetName("second");
  EXPECT_FALSE(doc_->EndUndo());
  EXPECT_EQ(cinema_test::Undo::StepCount(doc_), 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(op->GetName().ToUtf8(), "");
}

// A redraw that rebuilds a generator takes the rebuild duration, others the plain one.
TEST_F(ViewportInputDispatch, RedrawDurationsOnTheClock) {
  Redraws::SetDurations(5, 120);
  const Float64 start = GeGetMilliSeconds();
  DrawViews(1282);
  EXPECT_EQ(GeGetMilliSeconds() - start, 5);
  EXPECT_EQ(Redraws::Rebuilds(), 0);
}
