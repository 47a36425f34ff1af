// Fuzz target: bytes become presses with their drags, hovers, wheel turns, keys (any code, Shift and
// Ctrl, any typed bytes), pastes of any bytes and caret blinks on the editor bound to the demo
// report, repainted after each step as the dialog does. While a field is edited its text must stay
// well-formed UTF-8 (the demo report is, and every insertion is made so) and caret and anchor must
// lie on character boundaries inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_field_reader.h"
#include "host_control.h"
#include "report/editor/rb_editor.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"
#include "report/selftest/selftest_snapshot.h"

using namespace cinema;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Whether offset i lies inside a character: after the first byte of a sequence RbCharLength takes whole.
bool InsideCharacter(const std::string& text, size_t i) {
  for (size_t back = 1; back <= 3 && back <= i; ++back)
    if (RbCharLength(text, i - back, text.size()) > back) return true;
  return false;
}

bool WellFormed(const std::string& text) { return EncodeUtf8(DecodeUtf8(text)) == text; }

// The keys that editing reads, and a few it does not.
constexpr int kKeys[] = {61704, 61705, 61709, 61723, 61823, 61824, 61825, 61826,
                         61827, 61830, 61831, 'a',   'A',   'c',   'x',   'v',
                         'V',   'q',   32,    10,    13,    0,     61745, 0x20AC};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cinema_test::Host::Reset();
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  FieldReader in(data, size);
  const double scales[] = {1, 2, 0.8, 1.5};
  const double scale = scales[in.Take<uint8_t>() % 4];
  const int width = 1000, height = 800;

  RbSceneData scene;
  RbReport report = MakeDemoReport(scene);
  RbIdleEditorHost host;
  RbCanvas canvas;
  RbEditor editor;
  editor.Bind(&report, &scene, nullptr, &host);
  auto paint = [&] {
    Check(canvas.BeginDraw(width, height));
    editor.Paint(canvas, width, height, scale);
    canvas.EndDraw();
  };
  paint();
  for (int step = 0; step < 32 && in.Take<uint8_t>() != 0xFF; ++step) {
    const uint8_t op = in.Take<uint8_t>();
    switch (op & 7) {
      case 0:
      case 1: {
        const double x = in.Take<uint16_t>() % width, y = in.Take<uint16_t>() % height;
        if ((op & 7) == 0) {
          // A press; a drag follows it to the next point.
          if (editor.MouseDown(x, y, (op >> 3) & 1)) {
            const double toX = in.Take<uint16_t>() % width, toY = in.Take<uint16_t>() % height;
            editor.Drag(toX, toY);
            editor.EndDrag();
          }
        } else {
          editor.Hover(x, y);
        }
        break;
      }
      case 2: {
        const int key = kKeys[in.Take<uint8_t>() % (sizeof(kKeys) / sizeof(kKeys[0]))];
        editor.KeyDown(key, (op >> 3) & 3, in.Text(in.Take<uint8_t>() % 8));
        break;
      }
      case 3:
        editor.KeyDown(in.Take<int32_t>(), (op >> 3) & 3, in.Text(in.Take<uint8_t>() % 8));
        break;
      case 4:
        cinema_test::Clipboard::SetText(in.Text(in.Take<uint8_t>()));
        editor.KeyDown('v', 2, "");
        break;
      case 5:
        editor.Wheel(0, 0, static_cast<int8_t>(in.Take<uint8_t>()) % 4);
        break;
      default:
        editor.BlinkCaret();
        break;
    }
    paint();
    if (editor.editKey.field == 0) continue;
    const std::string* text = editor.FieldText(editor.editKey);
    if (!text) continue;
    Check(WellFormed(*text));
    Check(editor.caret <= text->size() && editor.anchor <= text->size());
    Check(!InsideCharacter(*text, editor.caret) && !InsideCharacter(*text, editor.anchor));
  }
  return 0;
}
