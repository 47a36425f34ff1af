// The test-control viewport: the draw driver (object and handle passes, scene hooks; on worker
// threads when asked), the handle-drag driver with its drag-start copy and undo step, hovering, and
// the settings the recording and the projection read.
#include <atomic>
#include <exception>
#include <thread>

#include "core/host_state.h"
#include "core/node_access.h"
#include "documents/draw_recording.h"
#include "documents/tool_dispatch.h"

namespace cinema {

namespace {

// Picks the path in DrawViews: off draws the views one after another, on gives each view its own
// thread. It is atomic, like the highlight flag, which DrawOneView reads on those threads.
std::atomic<bool> g_workers{false};
std::atomic<bool> g_highlight{false};
// Guards g_calls, because several workers may append to it at the same time.
std::mutex g_callsMutex;
std::vector<cinema_test::DrawCallRecord> g_calls;

// The last field notes whether the call ran on the main thread, so a test can tell worker draws
// from direct ones.
void RecordCall(UInt64 serial, Int32 pass, Int32 result) {
  std::lock_guard lock(g_callsMutex);
  g_calls.push_back({serial, pass, result, static_cast<bool>(GeIsMainThread())});
}

// Objects with object data, depth first, not inside caches.
void CollectDrawn(BaseObject* op, std::vector<BaseObject*>& out) {
  // An object switched off is left out, but its children are still visited, so a visible child of
  // a hidden parent is drawn.
  for (; op; op = op->GetNext()) {
    if (dynamic_cast<ObjectData*>(op->GetNodeData()) && op->GetEditorMode() != MODE_OFF) out.push_back(op);
    CollectDrawn(op->GetDown(), out);
  }
}

// Turns an escaped exception into DRAWRESULT_ERROR, so the remaining objects still get their turn.
// On a worker thread an uncaught exception would end the whole process.
Int32 GuardedDraw(ObjectData* data, BaseObject* op, Int32 pass, BaseDraw* view, BaseDrawHelp* help) {
  try {
    return data->Draw(op, pass, view, help);
  } catch (const std::exception& e) {
    host::LogEvent("fatal", std::string("exception escaped an object's Draw: ") + e.what(), pass);
  } catch (...) {
    host::LogEvent("fatal", "exception escaped an object's Draw", pass);
  }
  return DRAWRESULT_ERROR;
}

// Returns the number of Draw calls made to objects and scene hooks; the tool's drawing is not
// counted.
int DrawOneView(BaseDocument* doc, BaseDraw* view) {
  if (!doc || !view) return 0;
  {
    // The recording is emptied first, so it holds one draw only. The lock ends with this block,
    // before any plugin's Draw runs.
    BaseDraw::Recording* rec = HostNodeAccess::ViewRecording(view);
    std::lock_guard lock(rec->mutex);
    rec->Reset();
  }
  BaseDrawHelp help(doc, g_highlight.load());
  std::vector<BaseObject*> objects;
  CollectDrawn(doc->GetFirstObject(), objects);
  int calls = 0;
  // The object pass finishes for the whole list before the first handle pass begins. With three
  // objects, one of them active, this makes 3 + 1 = 4 calls.
  for (const Int32 pass : {DRAWPASS_OBJECT, DRAWPASS_HANDLES}) {
    for (BaseObject* op : objects) {
      if (pass == DRAWPASS_HANDLES && !op->GetBit(BIT_ACTIVE)) continue;
      const Int32 result = GuardedDraw(static_cast<ObjectData*>(op->GetNodeData()), op, pass, view, &help);
      RecordCall(op->GetSerial(), pass, result);
      ++calls;
    }
  }
  // Scene hooks get flag 1 when this is the document's active view, otherwise 0.
  const Int32 flags = doc->GetActiveBaseDraw() == view ? 1 : 0;
  if (GeListNode* root = HostNodeAccess::SceneHookRoot(doc, false)) {
    for (GeListNode* n = root->GetDown(); n; n = n->GetNext()) {
      auto* hook = static_cast<BaseSceneHook*>(n);
      auto* data = dynamic_cast<SceneHookData*>(hook->GetNodeData());
      if (!data) continue;
      Bool ok = false;
      try {
        ok = data->Draw(hook, doc, view, &help, nullptr, flags);
      } catch (...) {
        host::LogEvent("fatal", "exception escaped a scene hook's Draw");
      }
      // Pass -1 marks a scene hook's record. A hook that threw is recorded with result 0, since ok
      // is still false.
      RecordCall(hook->GetSerial(), -1, ok ? 1 : 0);
      ++calls;
    }
  }
  // Tools are main-thread only: a worker-drawn view gets no tool drawing.
  if (GeIsMainThread()) DrawActiveTool(doc, view, &help);
  return calls;
}

}  // namespace

namespace host {

void ResetViewport() {
  g_workers = false;
  g_highlight = false;
  SetKeepPixelCopies(true);
  std::lock_guard lock(g_callsMutex);
  g_calls.clear();
}

}  // namespace host

}  // namespace cinema

namespace cinema_test {

using cinema::BaseDraw;
using cinema::HostNodeAccess;

int Viewport::Draw(cinema::BaseDocument* doc, cinema::BaseDraw* view) { return cinema::DrawOneView(doc, view); }

int Viewport::DrawViews(cinema::BaseDocument* doc, const std::vector<cinema::BaseDraw*>& views) {
  if (!cinema::g_workers.load()) {
    int calls = 0;
    for (BaseDraw* view : views) calls += cinema::DrawOneView(doc, view);
    return calls;
  }
  // Each worker writes only its own element and the vector is never resized meanwhile, so the
  // counts need no lock.
  std::vector<int> counts(views.size(), 0);
  std::vector<std::thread> threads;
  threads.reserve(views.size());
  for (size_t i = 0; i < views.size(); ++i)
    threads.emplace_back([&, i] { counts[i] = cinema::DrawOneView(doc, views[i]); });
  // The threads refer to locals of this function, so all must be joined before the counts are
  // summed and the function returns.
  for (std::thread& t : threads) t.join();
  int calls = 0;
  for (int c : counts) calls += c;
  return calls;
}

void Viewport::SetDrawWorkers(bool on) { cinema::g_workers = on; }

void Viewport::SetHighlight(bool on) { cinema::g_highlight = on; }

void Viewport::SetRecordLevel(RecordLevel level) { cinema::host::SetKeepPixelCopies(level == RecordLevel::Full); }

void Viewport::SetParallelScale(cinema::BaseDraw* view, double pixelsPerUnit) {
  if (view) HostNodeAccess::SetParallelScale(view, pixelsPerUnit);
}

// Returns a copy taken under the lock, so the caller can read it while the view is drawn again.
std::vector<DrawOp> Viewport::DisplayList(const cinema::BaseDraw* view) {
  if (!view) return {};
  BaseDraw::Recording* rec = HostNodeAccess::ViewRecording(view);
  std::lock_guard lock(rec->mutex);
  return rec->ops;
}

void Viewport::ClearDisplayList(cinema::BaseDraw* view) {
  if (!view) return;
  BaseDraw::Recording* rec = HostNodeAccess::ViewRecording(view);
  std::lock_guard lock(rec->mutex);
  rec->Reset();
}

std::vector<DrawCallRecord> Viewport::DrawCalls() {
  std::lock_guard lock(cinema::g_callsMutex);
  return cinema::g_calls;
}

namespace {

// One step's time passes as in a blocking drag loop: the clock moves, nothing fires.
void StepClock(Int32 ms) {
  if (ms > 0) cinema::GeSleep(ms);
}

void SetPointerAndKeys(const PointerStep& step) {
  Pointer::Set(step.x, step.y);
  Input::SetQualifiers(step.qualifiers);
}

}  // namespace

// Plays a whole handle drag: the first step is the press, the later ones are moves. Without a
// document, view, object, object data or steps, the result comes back as constructed.
HandleDragResult Viewport::DragHandle(cinema::BaseDocument* doc, cinema::BaseDraw* view, cinema::BaseObject* op,
                                      const std::vector<PointerStep>& steps) {
  HandleDragResult result;
  if (!doc || !view || !op || steps.empty()) return result;
  auto* data = dynamic_cast<cinema::ObjectData*>(op->GetNodeData());
  if (!data) return result;
  const PointerStep& press = steps.front();
  StepClock(press.ms);
  SetPointerAndKeys(press);
  Input::SetLeftButton(true);
  // Only the press carries QUALIFIER_MOUSEHIT; the moves below pass their qualifiers unchanged.
  result.hit = data->DetectHandle(op, view, press.x, press.y, press.qualifiers | cinema::QUALIFIER_MOUSEHIT);
  // A negative id is a miss. The button is released and the drag ends before any message, copy or
  // undo step is made.
  if (result.hit < 0) {
    Input::SetLeftButton(false);
    return result;
  }
  // The start message goes out before the copy and the undo snapshot, so whatever the object
  // changes in response belongs to the drag-start state in both.
  op->Message(cinema::MSG_EDIT_HANDLE_START, nullptr);
  cinema::BaseObject* copy = op->GetClone();
  doc->StartUndo();
  doc->AddUndo(cinema::UNDOTYPE_CHANGE, op);
  // Starts at 1 because step 0 was the press: four steps give three moves.
  for (size_t i = 1; i < steps.size(); ++i) {
    StepClock(steps[i].ms);
    SetPointerAndKeys(steps[i]);
    // Each move gets the same drag-start copy and the absolute pointer position, not the distance
    // from the previous step.
    data->MoveHandle(op, copy, cinema::Vector(steps[i].x, steps[i].y, 0), result.hit, steps[i].qualifiers, view);
    ++result.moves;
  }
  Input::SetLeftButton(false);
  op->Message(cinema::MSG_DESCRIPTION_USERINTERACTION_END, nullptr);
  // Closed after the end message, so an undo entry the object adds while handling that message
  // joins the same step.
  doc->EndUndo();
  cinema::BaseObject::Free(copy);
  return result;
}

// Asks for the handle without the mouse-hit qualifier and without touching the button. -1 also
// stands for a missing view, object or object data.
Int32 Viewport::Hover(cinema::BaseDraw* view, cinema::BaseObject* op, double x, double y, Int32 qualifiers) {
  if (!view || !op) return -1;
  auto* data = dynamic_cast<cinema::ObjectData*>(op->GetNodeData());
  if (!data) return -1;
  Pointer::Set(x, y);
  return data->DetectHandle(op, view, x, y, qualifiers);
}

}  // namespace cinema_test
