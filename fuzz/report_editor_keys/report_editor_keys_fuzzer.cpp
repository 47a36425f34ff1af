// Fuzz target: bytes become presses, drags, keys (any code, Shift and Ctrl, any typed bytes), pastes
// of any bytes and caret blinks on the editor bound to the demo report, repainted after each step
// as the dialog does. While a field is edited its text must stay well-formed UTF-8 (the demo report
// is, and every insertion is made so) and caret and anchor must lie on character boundaries
// inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_field_reader.h"
#include "host_control.h"
#include "report/editor/rb_editor.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"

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

class IdleHost : public RbEditorHost {
 public:
  void Changed(int) override {}
  void Command(int, int) override {}
  void FocusEditor(double, double) override {}
  int PopupMenu(const BaseContainer&) override { return 0; }
};

// The text-field regions the paint recorded; without the edit view's painters the demo report's
// fields are painted by hand down a column, alternating the UI and the paper look.
void PaintFields(RbEditor& editor, RbReport& report) {
  bool any = false;
  for (const RbHitRegion& region : editor.hits) any = any || region.type == kRbHitTextField;
  if (any) return;
  std::vector<RbFieldKey> keys;
  for (int field = 1; field <= 6; ++field) keys.push_back({field, 0, 0});
  for (const RbSection& section : report.sections) {
    keys.push_back({7, section.id, 0});
    for (const RbBlock& block : section.blocks) {
      keys.push_back({8, 0, block.id});
      keys.push_back({9, 0, block.id});
    }
  }
  double y = 50 * editor.uiScale;
  for (size_t i = 0; i < keys.size() && y < editor.height; ++i) {
    if (i % 3 != 0) {
      editor.fieldStyle.set = true;
      editor.fieldStyle.size = i % 2 ? 24 : 9;
      editor.fieldStyle.role = RbFontRole::Paper;
    }
    if (keys[i].field == 6 || keys[i].field == 8)
      editor.PaintTextArea(20, y, editor.width / 2, keys[i], "placeholder");
    else
      editor.PaintTextField(20, y, editor.width / 2, keys[i], "placeholder", RbFontRole::Ui);
    y += editor.hits.back().h;
    y += 4;
  }
}

// A press as the editor's input handles it on a text field: editing begins on the field's first
// press, the caret goes under the point, a double press selects the word.
void Press(RbEditor& editor, double x, double y, bool twice) {
  const RbHitRegion* hit = nullptr;
  for (const RbHitRegion& region : editor.hits)
    if (region.type == kRbHitTextField && std::max(region.x, region.clipLeft) <= x &&
        x < std::min(region.x + region.w, region.clipRight) && std::max(region.y, region.clipTop) <= y &&
        y < std::min(region.y + region.h, region.clipBottom))
      hit = &region;
  if (editor.editKey.field != 0 && (!hit || !(hit->key == editor.editKey))) editor.EndEdit();
  if (!hit) return;
  if (!(hit->key == editor.editKey)) editor.BeginEdit(*hit);
  editor.caret = editor.anchor = editor.CaretIndexAt(x, y);
  const std::string* text = editor.FieldText(editor.editKey);
  if (twice && text) {
    size_t start = editor.caret, end = editor.caret;
    while (start > 0 && (*text)[start - 1] != ' ' && (*text)[start - 1] != '\n') --start;
    while (end < text->size() && (*text)[end] != ' ' && (*text)[end] != '\n') ++end;
    editor.anchor = start;
    editor.caret = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cinema_test::Host::Reset();
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  FieldReader in(data, size);
  const double scales[] = {1, 2, 0.8, 1.5};
  const double scale = scales[in.Take<uint8_t>() % 4];
  const int width = 900, height = 700;

  RbSceneData scene;
  RbReport report = MakeDemoReport(scene);
  IdleHost host;
  RbCanvas canvas;
  RbEditor editor;
  editor.Bind(&report, &scene, nullptr, &host);
  auto paint = [&] {
    Check(canvas.BeginDraw(width, height));
    editor.Paint(canvas, width, height, scale);
    PaintFields(editor, report);
    canvas.EndDraw();
  };
  paint();
  for (int step = 0; step < 48 && in.Take<uint8_t>() != 0xFF; ++step) {
    const uint8_t op = in.Take<uint8_t>();
    switch (op & 7) {
      case 0:
      case 1: {
        const double x = in.Take<uint16_t>() % width, y = in.Take<uint16_t>() % height;
        if ((op & 7) == 0)
          Press(editor, x, y, (op >> 3) & 1);
        else if (editor.editKey.field != 0)
          editor.caret = editor.CaretIndexAt(x, y);  // a drag after the press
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
