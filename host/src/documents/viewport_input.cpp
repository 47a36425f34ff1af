// Viewport input as the host dispatches it: presses and cursor queries to the scene hooks, the
// active tool and handle detection; scripted drags on the input timeline; and the virtual cost of
// DrawViews (redraw durations, rebuilds, drawing the active view). Relies on the timeline of the
// host state (input_state.cpp), the drag loop (area_drag.cpp) and the draw driver.
#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <string>

#include "area_control.h"
#include "host_control.h"
#include "viewport_input_control.h"
#include "core/host_state.h"
#include "core/node_access.h"
#include "documents/tool_dispatch.h"
#include "documents/viewport_input.h"

namespace cinema {

namespace {

// Virtual milliseconds charged per redraw, without and with a rebuild. While both are 0,
// RedrawCost neither looks for stale generators nor evaluates the document.
std::atomic<Int32> g_plainMs{0};
std::atomic<Int32> g_rebuildMs{0};
std::atomic<bool> g_drawActiveView{false};
std::atomic<int> g_rebuilds{0};
// Set while RedrawCost runs, so that a redraw requested from inside it does nothing.
std::atomic<bool> g_inRedraw{false};

// An escaped exception is logged and answered with false, so a handler that throws counts as not
// having taken the event and the next candidate is asked.
template <typename Call>
Bool Guarded(const char* what, Call&& call) {
  try {
    return call();
  } catch (const std::exception& e) {
    host::LogEvent("fatal", std::string("exception escaped ") + what + ": " + e.what());
  } catch (...) {
    host::LogEvent("fatal", std::string("exception escaped ") + what);
  }
  return false;
}

// The document's scene hook instances, in registered plugin id order (made when missing).
std::vector<BaseSceneHook*> HookInstances(BaseDocument* doc) {
  // The ids are gathered under the state lock and the hooks looked up after its release, since
  // FindSceneHook may have to create an instance.
  std::vector<Int32> ids;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    for (const auto& [id, entry] : st.nodePlugins)
      if (entry.kind == "scenehook") ids.push_back(id);
  }
  std::vector<BaseSceneHook*> hooks;
  for (Int32 id : ids)
    if (BaseSceneHook* hook = doc->FindSceneHook(id)) hooks.push_back(hook);
  return hooks;
}

// Parents come before their children, and a selected child is found even under an unselected
// parent. Press tries the handles in this order.
void CollectSelected(BaseObject* op, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    if (op->GetBit(BIT_ACTIVE) && dynamic_cast<ObjectData*>(op->GetNodeData())) out.push_back(op);
    CollectSelected(op->GetDown(), out);
  }
}

// Stops at the first generator whose cache check asks for a rebuild; one is enough to charge the
// rebuild duration.
bool NeedsRebuild(BaseObject* op) {
  for (; op; op = op->GetNext()) {
    if (dynamic_cast<ObjectData*>(op->GetNodeData()) && (op->GetInfo() & OBJECT_GENERATOR) && op->CheckCache(nullptr))
      return true;
    if (NeedsRebuild(op->GetDown())) return true;
  }
  return false;
}

}  // namespace

namespace host {

void RedrawCost() {
  if (g_inRedraw.exchange(true)) return;
  BaseDocument* doc = GetActiveDocument();
  const Int32 plain = g_plainMs.load(), rebuild = g_rebuildMs.load();
  Int32 ms = plain;
  if (doc && (plain > 0 || rebuild > 0) && NeedsRebuild(doc->GetFirstObject())) {
    cinema_test::Host::Evaluate(doc);
    ++g_rebuilds;
    // The rebuild time replaces the plain time instead of adding to it: with 5 and 40 set, a
    // rebuilding redraw costs 40 ms, not 45.
    ms = rebuild;
  }
  // Drawn after the evaluation, so the view shows the rebuilt state, and before the clock moves,
  // so drawing code still reads the time at which the redraw began.
  if (doc && g_drawActiveView.load()) cinema_test::Viewport::Draw(doc, doc->GetActiveBaseDraw());
  if (ms > 0) GetState().clockMs += ms;
  g_inRedraw = false;
}

void ResetViewportInput() {
  g_plainMs = 0;
  g_rebuildMs = 0;
  g_drawActiveView = false;
  g_rebuilds = 0;
}

}  // namespace host

}  // namespace cinema

namespace cinema_test {

using namespace cinema;

// Offers one press to the scene hooks, then the active tool, then the handles of selected objects.
// The first to accept ends the search, and the outcome is logged even when nobody does.
PressResult ViewportInput::Press(BaseDocument* doc, BaseDraw* view, double x, double y, const PressOptions& options) {
  PressResult result;
  if (!doc || !view) return result;
  BaseContainer msg(BFM_INPUT);
  msg.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  msg.SetInt32(BFM_INPUT_CHANNEL, options.channel);
  msg.SetInt32(BFM_INPUT_VALUE, options.value);
  msg.SetInt32(BFM_INPUT_QUALIFIER, options.qualifiers);
  msg.SetFloat(BFM_INPUT_X, x);
  msg.SetFloat(BFM_INPUT_Y, y);
  msg.SetBool(BFM_INPUT_DOUBLECLICK, options.doubleClick);
  EditorWindow window;
  for (BaseSceneHook* hook : HookInstances(doc)) {
    auto* data = dynamic_cast<SceneHookData*>(hook->GetNodeData());
    if (data && Guarded("a scene hook's MouseInput", [&] { return data->MouseInput(hook, doc, view, &window, msg); })) {
      result.taker = PressTaker::SceneHook;
      break;
    }
  }
  if (result.taker == PressTaker::None) {
    BaseContainer* settings = nullptr;
    ToolData* tool = ActiveTool(&settings);
    if (tool && settings &&
        Guarded("a tool's MouseInput", [&] { return tool->MouseInput(doc, *settings, view, &window, msg); }))
      result.taker = PressTaker::Tool;
  }
  // Handles react to the left button only; a press on another channel that neither hook nor tool
  // took ends as "none".
  if (result.taker == PressTaker::None && options.channel == BFM_INPUT_MOUSELEFT) {
    std::vector<BaseObject*> selected;
    CollectSelected(doc->GetFirstObject(), selected);
    for (BaseObject* op : selected) {
      auto* data = static_cast<ObjectData*>(op->GetNodeData());
      // Stays -1 if DetectHandle throws, which then reads as a miss. The lambda's own true only
      // satisfies Guarded; the hit decides.
      Int32 hit = -1;
      Guarded("DetectHandle", [&] {
        hit = data->DetectHandle(op, view, x, y, options.qualifiers | QUALIFIER_MOUSEHIT);
        return true;
      });
      // 0 is a valid handle id, so only negative values mean a miss.
      if (hit >= 0) {
        result.taker = PressTaker::Handle;
        result.handle = hit;
        break;
      }
    }
  }
  // Indexed by the numeric value of PressTaker, so the names must stay in the enum's order.
  static const char* const kNames[] = {"none", "hook", "tool", "handle"};
  host::LogEvent("mouseInput", kNames[static_cast<int>(result.taker)], result.handle);
  return result;
}

// Writes the complete drag onto the input timeline first and then issues the press, so a handler
// that runs its own drag loop finds the later positions already scheduled.
PressResult ViewportInput::Drag(BaseDocument* doc, BaseDraw* view, double x, double y,
                                const std::vector<ViewDragStep>& steps, const PressOptions& options,
                                int escapeAtStep) {
  auto& st = host::GetState();
  std::vector<long long> escapes;
  {
    std::lock_guard lock(st.inputMutex);
    const long long start = st.clockMs.load();
    long long t = start;
    st.pointer.clear();
    st.pointer.push_back({start, x, y});
    st.leftButtonDown.clear();
    st.qualifiersHeld.clear();
    Int32 held = options.qualifiers;
    long long heldFrom = start;
    for (size_t i = 0; i < steps.size(); ++i) {
      // Step times add up, and a negative duration counts as 0. From clock 100, steps of 10 and 20
      // ms fall at 110 and 130.
      t += std::max(0, steps[i].ms);
      // The escape step adds no pointer position, though its qualifiers still apply. An index
      // outside the steps, such as -1, schedules no escape.
      if (static_cast<int>(i) == escapeAtStep) escapes.push_back(t);
      else st.pointer.push_back({t, steps[i].x, steps[i].y});
      // A negative value keeps the current qualifiers. Otherwise the running interval is closed at
      // t and a new one opened; intervals with no keys or no length are not stored.
      if (steps[i].qualifiers >= 0) {
        if (held && heldFrom < t) st.qualifiersHeld.push_back({heldFrom, t, held});
        held = steps[i].qualifiers;
        heldFrom = t;
      }
    }
    // The end lies 1 ms past the last step, so the button still counts as down at that step: for
    // 100, 110 and 130 the interval is 100 to 131.
    st.leftButtonDown.emplace_back(start, t + 1);
    if (held) st.qualifiersHeld.push_back({heldFrom, t + 1, held});
  }
  // Runs after the block above has released inputMutex; the times are absolute clock values.
  for (long long e : escapes) AreaInput::EscapeAt(e);
  return Press(doc, view, x, y, options);
}

Int32 ViewportInput::Cursor(BaseDocument* doc, BaseDraw* view, double x, double y) {
  if (!doc || !view) return -1;
  Int32 id = -1;
  for (BaseSceneHook* hook : HookInstances(doc)) {
    auto* data = dynamic_cast<SceneHookData*>(hook->GetNodeData());
    if (!data) continue;
    BaseContainer result;
    // A hook settles the cursor only if it returns true and has actually set RESULT_CURSOR. The
    // pointer check tells an unset entry from a stored 0.
    if (Guarded("a scene hook's GetCursorInfo",
                [&] { return data->GetCursorInfo(hook, doc, view, x, y, result); }) &&
        result.GetDataPointer(RESULT_CURSOR)) {
      id = result.GetInt32(RESULT_CURSOR);
      break;
    }
  }
  // Also reached when a hook answered with a negative id. For the tool the return value is ignored
  // and only the presence of RESULT_CURSOR counts.
  if (id < 0) {
    BaseContainer* settings = nullptr;
    ToolData* tool = ActiveTool(&settings);
    BaseContainer result;
    if (tool && settings) {
      Guarded("a tool's GetCursorInfo", [&] { return tool->GetCursorInfo(doc, *settings, view, x, y, result); });
      if (result.GetDataPointer(RESULT_CURSOR)) id = result.GetInt32(RESULT_CURSOR);
    }
  }
  if (id >= 0) host::LogEvent("cursor", std::to_string(id), id);
  return id;
}

// Negative durations become 0, so a redraw can never move the clock backwards.
void Redraws::SetDurations(Int32 plainMs, Int32 rebuildMs) {
  cinema::g_plainMs = std::max(0, plainMs);
  cinema::g_rebuildMs = std::max(0, rebuildMs);
}

void Redraws::SetDrawActiveView(bool on) { cinema::g_drawActiveView = on; }

int Redraws::Rebuilds() { return cinema::g_rebuilds.load(); }

}  // namespace cinema_test
