// Input messages of the report editor's area turned into editor calls.
#include "report/editor/editor_input.h"

#include <algorithm>
#include <cmath>

#include "cinema/gui.h"
#include "cinema/gui_input.h"
#include "projector/projector_state.h"

namespace cinema {

namespace {

// A number entry of the message (Float or integer); false when missing, of another type or not
// finite.
bool ReadNumber(const BaseContainer& msg, Int32 id, double& value) {
  const GeData* data = msg.GetData(id);
  if (!data) return false;
  switch (data->GetType()) {
    case DA_REAL: value = data->GetFloat(); break;
    case DA_LONG: value = data->GetInt32(); break;
    case DA_LLONG: value = static_cast<double>(data->GetInt64()); break;
    default: return false;
  }
  return std::isfinite(value);
}

// The pointer in area pixels: the screen position truncated, minus the area's origin.
bool ReadPosition(const BaseContainer& msg, int originX, int originY, EditorInputCall& call) {
  double x = 0, y = 0;
  if (!ReadNumber(msg, BFM_INPUT_X, x) || !ReadNumber(msg, BFM_INPUT_Y, y)) return false;
  // Beyond any screen a truncation to a pixel means nothing; such positions are not used.
  constexpr double kLimit = 1e9;
  if (std::fabs(x) > kLimit || std::fabs(y) > kLimit) return false;
  call.x = std::trunc(x) - originX;
  call.y = std::trunc(y) - originY;
  return true;
}

}  // namespace

EditorInputCall TranslateEditorInput(const BaseContainer& msg, bool editing, int originX, int originY) {
  EditorInputCall call;
  EditorInputCall none;
  const Int32 device = msg.GetInt32(BFM_INPUT_DEVICE);
  const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
  if (device == BFM_INPUT_MOUSE) {
    if (channel != BFM_INPUT_MOUSELEFT && channel != BFM_INPUT_MOUSEWHEEL) return none;
    if (!ReadPosition(msg, originX, originY, call)) return none;
    if (channel == BFM_INPUT_MOUSELEFT) {
      call.kind = EditorInputKind::MouseDown;
      call.doubleClick = msg.GetBool(BFM_INPUT_DOUBLECLICK);
      return call;
    }
    double notches = 0;
    const bool hasNotches = msg.GetData(BFM_INPUT_SCROLL_NOTCHES) != nullptr;
    if (hasNotches && !ReadNumber(msg, BFM_INPUT_SCROLL_NOTCHES, notches)) return none;
    if (notches == 0) {
      double delta = 0;
      if (!ReadNumber(msg, BFM_INPUT_VALUE, delta)) return none;
      notches = delta / 120.0;
    }
    call.kind = EditorInputKind::Wheel;
    call.notches = std::clamp(notches, -3.0, 3.0);
    return call;
  }
  if (device == BFM_INPUT_KEYBOARD && editing) {
    const GeData* text = msg.GetData(BFM_INPUT_ASC);
    if (!text || text->GetType() != DA_STRING) return none;
    call.kind = EditorInputKind::Key;
    call.channel = channel;
    call.qualifier = msg.GetInt32(BFM_INPUT_QUALIFIER);
    call.text = ToUtf8String(msg.GetString(BFM_INPUT_ASC));
    return call;
  }
  return none;
}

double UiScaleFromZeroWidth(double zeroWidth) {
  if (!std::isfinite(zeroWidth)) return 1.0;
  return std::clamp(zeroWidth / 7.0, 0.8, 3.0);
}

}  // namespace cinema
