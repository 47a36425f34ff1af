// Fuzz target: an input message built from the bytes (device, channel, each of position, wheel
// values, double-click flag and key text present or not, as a Float, an integer or a text, with
// any bits) translated into an editor call. The call must be None or carry finite values: whole
// pixel positions, notches within -3 .. 3, and a key only while editing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cinema/gui_input.h"
#include "fuzz_field_reader.h"
#include "report/editor/editor_input.h"

using namespace cinema;

namespace {

// One entry: absent, a Float, an Int32 or a text, chosen by the next byte.
void PutValue(FieldReader& in, BaseContainer& msg, Int32 id) {
  switch (in.Take<uint8_t>() % 4) {
    case 0: break;
    case 1: msg.SetFloat(id, in.Take<double>()); break;
    case 2: msg.SetInt32(id, in.Take<Int32>()); break;
    default: msg.SetString(id, String(in.Text(in.Take<uint8_t>() % 16))); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FieldReader in(data, size);
  const uint8_t pick = in.Take<uint8_t>();
  const Int32 devices[] = {BFM_INPUT_MOUSE, BFM_INPUT_KEYBOARD, 0, in.Take<Int32>()};
  const Int32 channels[] = {BFM_INPUT_MOUSELEFT, BFM_INPUT_MOUSEWHEEL, BFM_INPUT_MOUSERIGHT, in.Take<Int32>()};
  BaseContainer msg(BFM_INPUT);
  msg.SetInt32(BFM_INPUT_DEVICE, devices[pick & 3]);
  msg.SetInt32(BFM_INPUT_CHANNEL, channels[(pick >> 2) & 3]);
  const bool editing = (pick >> 4) & 1;
  PutValue(in, msg, BFM_INPUT_X);
  PutValue(in, msg, BFM_INPUT_Y);
  PutValue(in, msg, BFM_INPUT_SCROLL_NOTCHES);
  PutValue(in, msg, BFM_INPUT_VALUE);
  PutValue(in, msg, BFM_INPUT_QUALIFIER);
  PutValue(in, msg, BFM_INPUT_DOUBLECLICK);
  PutValue(in, msg, BFM_INPUT_ASC);
  const int originX = in.Take<int16_t>(), originY = in.Take<int16_t>();

  const EditorInputCall call = TranslateEditorInput(msg, editing, originX, originY);
  if (call.kind == EditorInputKind::None) return 0;
  if (!std::isfinite(call.x) || !std::isfinite(call.y) || call.x != std::trunc(call.x) || call.y != std::trunc(call.y))
    std::abort();
  if (call.kind == EditorInputKind::Wheel && !(call.notches >= -3 && call.notches <= 3)) std::abort();
  if (call.kind == EditorInputKind::Key && !editing) std::abort();
  return 0;
}
