// The input state the module polls: the left mouse button and the Shift and Ctrl qualifiers,
// scripted over virtual time.
#include <limits>

#include "core/host_state.h"
#include "gui/area_calls.h"

namespace cinema {

// Polls are answered from three timelines: button spans, qualifier spans and pointer points. Test
// methods edit them under inputMutex, and a poll evaluates all three at one clock reading, so its
// button, qualifiers and position belong to the same moment. Spans include their start and exclude
// their end, while a point holds until the next one begins. The clock is only read here, so a
// polling loop sees a change only if something else advances it.
Bool GetInputState(Int32 device, Int32 channel, BaseContainer& result) {
  auto& st = host::GetState();
  bool down = false;
  Int32 qualifiers = 0;
  Float px = 0, py = 0;
  {
    std::lock_guard lock(st.inputMutex);
    // Counted before any check, so refused and faulted reads are included in Input::Reads.
    ++st.inputReads;
    const Int64 now = st.clockMs.load();
    // A span of 100 to 200 reads down at 100 and 199 and up at 200. One matching span is enough,
    // so overlaps do no harm.
    for (const auto& [from, until] : st.leftButtonDown) down = down || (from <= now && now < until);
    for (const auto& span : st.qualifiersHeld)
      if (span.from <= now && now < span.until) qualifiers |= span.bits;
    // Stopping at the first future point relies on the list being sorted. Before the first point
    // the position is (0, 0).
    for (const auto& point : st.pointer) {
      if (point.from > now) break;
      px = point.x;
      py = point.y;
    }
  }
  // The keyboard is accepted with any channel, but its value is always false: only the qualifiers
  // tell something there.
  const bool mouse = device == BFM_INPUT_MOUSE && channel == BFM_INPUT_MOUSELEFT;
  if (!mouse && device != BFM_INPUT_KEYBOARD) return false;
  if (host::FaultHit("Input.Read")) return false;
  // The refusals have returned by now, so a failed read leaves the caller's container untouched.
  result = BaseContainer();
  result.SetInt32(BFM_INPUT_CHANNEL, channel);
  result.SetBool(BFM_INPUT_VALUE, mouse && down);
  // Other scripted qualifier bits are masked out and never reach the caller.
  result.SetInt32(BFM_INPUT_QUALIFIER, qualifiers & (QSHIFT | QCTRL));
  if (mouse) {
    result.SetFloat(BFM_INPUT_X, px);
    result.SetFloat(BFM_INPUT_Y, py);
  }
  return true;
}

namespace host {

void ResetInput() {
  // These resets run before inputMutex is taken, so none of them is called with it held.
  ResetAreaDrags();
  ResetScreen();
  ResetDialogPictures();
  auto& st = GetState();
  std::lock_guard lock(st.inputMutex);
  st.leftButtonDown.clear();
  st.qualifiersHeld.clear();
  st.pointer.clear();
  st.inputReads = 0;
}

}  // namespace host

}  // namespace cinema

namespace cinema_test {

void Input::PressLeftButton(long long fromMs, long long untilMs) {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.inputMutex);
  // An empty or reversed span is dropped.
  if (fromMs < untilMs) st.leftButtonDown.emplace_back(fromMs, untilMs);
}

void Input::SetLeftButton(bool down) {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.inputMutex);
  // Replaces every scripted press, future ones included; a new press starts at the current time
  // and has no end.
  st.leftButtonDown.clear();
  if (down) st.leftButtonDown.emplace_back(st.clockMs.load(), std::numeric_limits<cinema::Int64>::max());
}

void Input::HoldQualifiers(Int32 qualifiers, long long fromMs, long long untilMs) {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.inputMutex);
  if (fromMs < untilMs) st.qualifiersHeld.push_back({fromMs, untilMs, qualifiers});
}

void Input::SetQualifiers(Int32 qualifiers) {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.inputMutex);
  st.qualifiersHeld.clear();
  if (qualifiers)
    st.qualifiersHeld.push_back({st.clockMs.load(), std::numeric_limits<cinema::Int64>::max(), qualifiers});
}

// The pointer script and the read count are kept; ResetInput clears those as well.
void Input::Clear() {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.inputMutex);
  st.leftButtonDown.clear();
  st.qualifiersHeld.clear();
}

int Input::Reads() {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.inputMutex);
  return st.inputReads;
}

void Pointer::Set(double x, double y) {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.inputMutex);
  st.pointer.clear();
  st.pointer.push_back({st.clockMs.load(), x, y});
}

void Pointer::MoveAt(long long fromMs, double x, double y) {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.inputMutex);
  // Skipping points with an equal time puts the new one behind them, so it wins: MoveAt(100) on
  // points at 0 and 100 takes effect from 100 on.
  auto at = st.pointer.begin();
  while (at != st.pointer.end() && at->from <= fromMs) ++at;
  st.pointer.insert(at, {fromMs, x, y});
}

}  // namespace cinema_test
