// Bytes become keys (code, qualifiers, typed text) and clipboard texts for both gadget editors and
// a bare InlineTextEdit; the editors must keep their offsets inside the text and their text within
// 32 bytes, and a commit must never store a non-finite value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host_control.h"
#include "ui/gadgets/calc_block.h"
#include "ui/gadgets/throw_ratio_scale_gadget.h"

using namespace cinema;

namespace {

// Indexed below with arg % 13, so that divisor must change along with the number of entries.
const Int32 kKeys[] = {KEY_BACKSPACE, KEY_DELETE, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_ENTER, KEY_ESC,
                       'a', 'c', 'v', 'x', '5'};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The host is reset and the editors are built anew for each input, so no typed text carries over
  // from the previous one.
  cinema_test::Host::Reset();
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  RegisterAmGadgets();
  CalcBlockGui block(BaseContainer(), nullptr);
  block.CreateLayout();
  CalcBlockData blockData;
  blockData.targetWidth = 400;
  block.SetData(TriState<GeData>(GeData(CUSTOMDATATYPE_CALCBLOCK, blockData), false));
  cinema_test::UserAreas::SetSize(block.area, 300, 168);
  ThrowRatioScaleGui scale(BaseContainer(), nullptr);
  scale.CreateLayout();
  ThrowRatioScaleData scaleData;
  scaleData.editable = 1;
  scale.SetData(TriState<GeData>(GeData(CUSTOMDATATYPE_TRSCALE, scaleData), false));
  cinema_test::UserAreas::SetSize(scale.area, 150, 72);
  InlineTextEdit edit;
  edit.active = true;

  size_t i = 0;
  // Each step takes two bytes, and a lone last byte is ignored. The low three bits of op choose
  // the action and bits 4 and 5 the qualifiers: 0x32 0x05 sends KEY_END with qualifiers 3 to the
  // block area.
  while (i + 2 <= size) {
    const uint8_t op = bytes[i], arg = bytes[i + 1];
    i += 2;
    const Int32 qualifiers = (op >> 4) & 3;
    // The typed text is the raw byte, chosen apart from the key code, so the two can disagree and
    // the text can be a NUL or a broken UTF-8 sequence.
    const std::string typed(1, static_cast<char>(arg));
    switch (op & 7) {
      case 0: cinema_test::Events::Click(block.area, 250, 40, {.doubleClick = true}); break;
      case 1: cinema_test::Events::Click(scale.area, 100, 10); break;
      case 2: cinema_test::Events::Key(block.area, kKeys[arg % 13], qualifiers, typed); break;
      case 3: cinema_test::Events::Key(scale.area, kKeys[arg % 13], qualifiers, typed); break;
      case 4: {
        // Up to 39 bytes, so a paste can exceed the editors' limit by itself. The remaining size
        // caps it, down to an empty text at the end of the input.
        const size_t n = std::min<size_t>(arg % 40, size - i);
        cinema_test::Clipboard::SetText(std::string(reinterpret_cast<const char*>(bytes + i), n));
        i += n;
        break;
      }
      case 5:
        // The signed casts give offsets from -128 to 127, both before and beyond the text; op 0x85
        // sets the anchor to -123.
        edit.caret = static_cast<int8_t>(arg);
        edit.anchor = static_cast<int8_t>(op);
        // Handled keys clamp offsets set out of range first.
        if (edit.HandleKey(kKeys[arg % 13], static_cast<uint32_t>(qualifiers), typed))
          Check(edit.caret >= 0 && edit.caret <= static_cast<int32_t>(edit.text.size()));
        // A key that is not handled may leave the offsets out of range, so both return to 0, which
        // is valid even for an empty text.
        edit.caret = edit.anchor = 0;
        break;
      case 6: cinema_test::UserAreas::Paint(op & 8 ? static_cast<GeUserArea&>(block.area) : scale.area); break;
      default: edit.HandleKey(arg, 0, typed); break;
    }
    // Checked after every step, so a failure points to the step that caused it.
    Check(block.area.editText.size() <= kMaxEditorBytes);
    Check(scale.area.editor.text.size() <= kMaxEditorBytes);
    Check(std::isfinite(block.data.targetWidth) && std::isfinite(scale.data.value));
  }
  return 0;
}
