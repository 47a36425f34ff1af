// The user areas' modal mouse drag: MouseDragStart, MouseDrag and MouseDragEnd read the input
// timeline (pointer points, button holds, Escape keys) step by step, moving the virtual clock.
// Relies on the timeline kept in the host state (input_state.cpp, input_events.cpp).
#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

#include "core/host_state.h"
#include "gui/area_calls.h"
#include "area_control.h"

namespace cinema {

namespace {

struct DragLoop {
  bool running = false;
  Int32 ended = 0;  // the answer repeated after the drag stopped (0 while it runs)
  Int32 flags = 0;
  Float x = 0, y = 0;  // the pointer at the previous step, global
};

std::mutex dragMutex;
DragLoop drag;
std::vector<Int64> escapes;  // scripted Escape keys, virtual times

bool ButtonDown(const host::State& st, Int64 t) {
  for (const auto& [from, until] : st.leftButtonDown)
    if (from <= t && t < until) return true;
  return false;
}

// The timeline's next step after `now`: a pointer point, the release of the held button or an
// Escape; false when nothing more is scripted.
bool NextStep(const host::State& st, Int64 now, Int64& next) {
  next = std::numeric_limits<Int64>::max();
  for (const auto& point : st.pointer)
    if (point.from > now) next = std::min(next, point.from);
  for (const auto& [from, until] : st.leftButtonDown)
    if (from <= now && now < until) next = std::min(next, until);
  for (Int64 t : escapes)
    if (t > now) next = std::min(next, t);
  return next != std::numeric_limits<Int64>::max();
}

void PointerAt(const host::State& st, Int64 t, Float& x, Float& y) {
  for (const auto& point : st.pointer) {
    if (point.from > t) break;
    x = point.x;
    y = point.y;
  }
}

Int32 QualifiersAt(const host::State& st, Int64 t) {
  Int32 bits = 0;
  for (const auto& span : st.qualifiersHeld)
    if (span.from <= t && t < span.until) bits |= span.bits;
  return bits & (QSHIFT | QCTRL);
}

// The drag at the global point (x, y).
void StartDrag(Float x, Float y, Int32 flags) {
  std::lock_guard lock(dragMutex);
  drag = DragLoop();
  drag.running = true;
  drag.flags = flags;
  drag.x = x;
  drag.y = y;
}

Int32 StepDrag(Float* dx, Float* dy, BaseContainer* channels, const char* caller, Int32 callerId) {
  if (dx) *dx = 0;
  if (dy) *dy = 0;
  if (!GeIsMainThread()) {
    host::LogEvent("threadViolation", caller, callerId);
    return MOUSEDRAGRESULT_ESCAPE;
  }
  auto& st = host::GetState();
  std::lock_guard dragLock(dragMutex);
  if (!drag.running) return drag.ended ? drag.ended : MOUSEDRAGRESULT_FINISHED;
  std::lock_guard lock(st.inputMutex);
  auto stop = [&](Int32 result) {
    if (channels) {
      *channels = BaseContainer();
      channels->SetInt32(BFM_INPUT_QUALIFIER, QualifiersAt(st, st.clockMs.load()));
      channels->SetBool(BFM_INPUT_VALUE, ButtonDown(st, st.clockMs.load()));
    }
    drag.running = false;
    drag.ended = result;
    return result;
  };
  for (;;) {
    const Int64 now = st.clockMs.load();
    Int64 next = 0;
    if (!ButtonDown(st, now) || !NextStep(st, now, next)) return stop(MOUSEDRAGRESULT_FINISHED);
    st.clockMs = next;
    if (std::find(escapes.begin(), escapes.end(), next) != escapes.end()) return stop(MOUSEDRAGRESULT_ESCAPE);
    if (!ButtonDown(st, next)) return stop(MOUSEDRAGRESULT_FINISHED);
    Float x = drag.x, y = drag.y;
    PointerAt(st, next, x, y);
    const Float mx = drag.x - x, my = drag.y - y;
    drag.x = x;
    drag.y = y;
    if (mx == 0 && my == 0 && !(drag.flags & MOUSEDRAGFLAGS_NOMOVE)) continue;
    if (dx) *dx = mx;
    if (dy) *dy = my;
    if (channels) {
      *channels = BaseContainer();
      channels->SetInt32(BFM_INPUT_QUALIFIER, QualifiersAt(st, next));
      channels->SetBool(BFM_INPUT_VALUE, true);
    }
    return MOUSEDRAGRESULT_CONTINUE;
  }
}

Int32 EndDrag() {
  std::lock_guard lock(dragMutex);
  const Int32 ended = drag.ended == MOUSEDRAGRESULT_ESCAPE ? MOUSEDRAGRESULT_ESCAPE : MOUSEDRAGRESULT_FINISHED;
  drag = DragLoop();
  return ended;
}

}  // namespace

void GeUserArea::MouseDragStart(Int32 button, Float x, Float y, Int32 flags) {
  Int32 originX = 0, originY = 0;
  Local2Global(&originX, &originY);
  StartDrag(x + originX, y + originY, flags);
}

Int32 GeUserArea::MouseDrag(Float* dx, Float* dy, BaseContainer* channels) {
  return StepDrag(dx, dy, channels, "GeUserArea::MouseDrag", GetId());
}

void GeUserArea::MouseDragEnd() { EndDrag(); }

void EditorWindow::MouseDragStart(Int32 button, Float x, Float y, Int32 flags) {
  host::LogEvent("mouseDragStart", "", flags);
  StartDrag(x, y, flags);
}

Int32 EditorWindow::MouseDrag(Float* dx, Float* dy, BaseContainer* channels) {
  return StepDrag(dx, dy, channels, "EditorWindow::MouseDrag", 0);
}

Int32 EditorWindow::MouseDragEnd() {
  const Int32 ended = EndDrag();
  host::LogEvent("mouseDragEnd", "", ended);
  return ended;
}

namespace host {

void ResetAreaDrags() {
  std::lock_guard lock(dragMutex);
  drag = DragLoop();
  escapes.clear();
}

}  // namespace host

}  // namespace cinema

namespace cinema_test {

void AreaInput::EscapeAt(long long ms) {
  std::lock_guard lock(cinema::dragMutex);
  cinema::escapes.push_back(ms);
}

}  // namespace cinema_test
