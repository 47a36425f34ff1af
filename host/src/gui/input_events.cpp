// Scripted input events into user areas: presses, drags (the press plus a timeline that the area's
// polling loop reads through GetInputState), keys, typed text and cursor requests.
#include <algorithm>
#include <limits>

#include "gui/gadget_hosting.h"

namespace cinema::host {

// Events given in an area's local coordinates are turned into global ones, packed into a message
// and delivered at once on the calling thread. Clicks and keys carry everything in that message. A
// drag first writes the button, pointer and qualifier timelines on the virtual clock, because the
// area's handler may poll them before it returns. What a handler throws is logged, and the event
// then counts as not handled.
BaseContainer KeyInputMessage(Int32 key, Int32 qualifiers, const std::string& text) {
  BaseContainer msg(BFM_INPUT);
  msg.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_KEYBOARD);
  msg.SetInt32(BFM_INPUT_CHANNEL, key);
  msg.SetBool(BFM_INPUT_VALUE, true);
  msg.SetInt32(BFM_INPUT_QUALIFIER, qualifiers);
  msg.SetString(BFM_INPUT_ASC, String(text));
  return msg;
}

}  // namespace cinema::host

namespace cinema_test {

namespace {

using cinema::BaseContainer;

bool Deliver(cinema::GeUserArea& area, const BaseContainer& msg) {
  try {
    return area.InputEvent(msg);
  } catch (...) {
    cinema::host::LogEvent("fatal", "exception escaped GeUserArea::InputEvent", area.GetId());
    return false;
  }
}

BaseContainer MouseEvent(const cinema::GeUserArea& area, Int32 x, Int32 y, const ClickOptions& options) {
  // x and y are by-value parameters, so converting them in place does not reach the caller.
  area.Local2Global(&x, &y);
  BaseContainer msg(cinema::BFM_INPUT);
  msg.SetInt32(cinema::BFM_INPUT_DEVICE, cinema::BFM_INPUT_MOUSE);
  msg.SetInt32(cinema::BFM_INPUT_CHANNEL, options.channel);
  msg.SetBool(cinema::BFM_INPUT_VALUE, true);
  msg.SetInt32(cinema::BFM_INPUT_QUALIFIER, options.qualifiers);
  msg.SetFloat(cinema::BFM_INPUT_X, x);
  msg.SetFloat(cinema::BFM_INPUT_Y, y);
  msg.SetBool(cinema::BFM_INPUT_DOUBLECLICK, options.doubleClick);
  return msg;
}

// Puts the pointer at a global point from `fromMs` on, replacing what was scripted from then on.
void PointerFrom(cinema::host::State& st, long long fromMs, Int32 x, Int32 y) {
  // The binary search needs the points sorted by start time. With points at 0, 50 and 100 and
  // fromMs 50, those at 50 and 100 are erased and the new one follows the point at 0.
  auto at = std::lower_bound(st.pointer.begin(), st.pointer.end(), fromMs,
                             [](const auto& point, long long ms) { return point.from < ms; });
  st.pointer.erase(at, st.pointer.end());
  st.pointer.push_back({fromMs, static_cast<cinema::Float>(x), static_cast<cinema::Float>(y)});
}

}  // namespace

bool Events::Click(cinema::GeUserArea& area, Int32 x, Int32 y, const ClickOptions& options) {
  return Deliver(area, MouseEvent(area, x, y, options));
}

bool Events::Drag(cinema::GeUserArea& area, Int32 x, Int32 y, const std::vector<DragStep>& steps,
                  const ClickOptions& options) {
  auto& st = cinema::host::GetState();
  {
    std::lock_guard lock(st.inputMutex);
    const long long start = st.clockMs.load();
    long long t = start;
    Int32 gx = x, gy = y;
    area.Local2Global(&gx, &gy);
    PointerFrom(st, t, gx, gy);
    for (const DragStep& step : steps) {
      // A negative step counts as 0, which keeps the timeline sorted: steps of 10, -5 and 20 from
      // 1000 land at 1010, 1010 and 1030. Of two points at the same time, readers use the later
      // one.
      t += std::max(0, step.ms);
      Int32 sx = step.x, sy = step.y;
      area.Local2Global(&sx, &sy);
      // Appending keeps the order because PointerFrom has removed everything from the start time
      // on.
      st.pointer.push_back({t, static_cast<cinema::Float>(sx), static_cast<cinema::Float>(sy)});
    }
    // The last point is read held for 1 ms, then the button is up.
    st.leftButtonDown.emplace_back(start, t + 1);
    // Qualifiers share the button's half-open span, so both end together: a drag from 1000 lasting
    // 30 ms is held from 1000 up to, but not including, 1031.
    if (options.qualifiers) st.qualifiersHeld.push_back({start, t + 1, options.qualifiers});
  }
  // Delivery comes after the lock's scope ends, because the handler may call GetInputState, which
  // takes inputMutex itself.
  return Deliver(area, MouseEvent(area, x, y, options));
}

bool Events::Key(cinema::GeUserArea& area, Int32 key, Int32 qualifiers, const std::string& text) {
  return Deliver(area, cinema::host::KeyInputMessage(key, qualifiers, text));
}

// Sends one key event per code point, not per byte: "é" is two bytes in UTF-8 but one event with
// channel 233. The result counts the events the area handled, which can be fewer than were sent.
int Events::Type(cinema::GeUserArea& area, const std::string& text, Int32 qualifiers) {
  int handled = 0;
  for (char32_t c : cinema::DecodeUtf8(text)) {
    const std::u32string one(1, c);
    if (Key(area, static_cast<Int32>(c), qualifiers, cinema::EncodeUtf8(one))) ++handled;
  }
  return handled;
}

bool UserAreaHost::CursorInfo(cinema::GeUserArea& area, Int32 x, Int32 y, Int32* cursor) {
  area.Local2Global(&x, &y);
  BaseContainer msg(cinema::BFM_GETCURSORINFO);
  msg.SetInt32(cinema::BFM_CURSORINFO_X, x);
  msg.SetInt32(cinema::BFM_CURSORINFO_Y, y);
  BaseContainer result;
  // Stays 0 if Message throws, so the call then answers false.
  Int32 answer = 0;
  try {
    answer = area.Message(msg, result);
  } catch (...) {
    cinema::host::LogEvent("fatal", "exception escaped GeUserArea::Message", area.GetId());
  }
  if (cursor) *cursor = result.GetInt32(cinema::RESULT_CURSOR);
  return answer != 0;
}

}  // namespace cinema_test
