// Bytes become a width (one byte choosing 0, negative, NaN, infinite or a character count), a
// caret, an anchor and a UTF-8-or-not text. The wrap must end with lines that cover the text in
// order, each line taking at least one byte, never splitting a valid UTF-8 character; the caret
// must land on a line; painting the text as a field and an area must keep the canvas alive.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "host_control.h"
#include "report/editor/rb_editor.h"
#include "report/model/report_document.h"

using namespace cinema;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Whether offset i lies inside a valid multi-byte sequence (not on its first byte).
bool InsideCharacter(const std::string& text, size_t i) {
  for (size_t back = 1; back <= 3 && back <= i; ++back) {
    const auto lead = static_cast<unsigned char>(text[i - back]);
    size_t n = 1;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    if (n == 1 || back >= n || i - back + n > text.size()) continue;
    bool valid = true;
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i - back + k]);
      valid = valid && c >= 0x80 && c <= 0xBF;
    }
    if (valid) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 3) return 0;
  cinema_test::Host::Reset();
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  const double widths[] = {0, -3, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  const double width = bytes[0] < 4 ? widths[bytes[0]] : (bytes[0] - 4) * 2.5;
  const std::string text(reinterpret_cast<const char*>(bytes + 3), size - 3);
  const size_t caret = bytes[1] * 2u, anchor = bytes[2] * 2u;

  RbCanvas canvas;
  RbEditor editor;
  RbReport report = NewReport();
  RbSceneData scene;
  RbSection section;
  section.id = 1;
  RbBlock block;
  block.id = 2;
  block.text = text;
  section.blocks.push_back(block);
  report.sections.push_back(section);
  editor.Bind(&report, &scene, nullptr, nullptr);
  Check(canvas.BeginDraw(240, 160));
  editor.Paint(canvas, 240, 160, 1);

  const RbTextLines lines = editor.WrapText(text, width, RbFontRole::Ui, 13);
  Check(!lines.empty());
  Check(lines.front().first == 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto [begin, end] = lines[i];
    Check(begin <= end && end <= text.size());
    Check(!InsideCharacter(text, begin) && !InsideCharacter(text, end));
    if (i + 1 < lines.size()) {
      const size_t next = lines[i + 1].first;
      Check(next > begin);  // every line moves on
      // Between lines: nothing, a line feed, a dropped breaking space, or that space and a line feed.
      const std::string gap = text.substr(end, next - end);
      Check(gap.empty() || gap == " " || gap == "\n" || gap == " \n");
    } else {
      Check(end == text.size() || (end + 1 == text.size() && text[end] == ' '));  // a breaking space is dropped
    }
  }
  int line = -1;
  const double x = editor.CaretInLines(text, lines, caret, RbFontRole::Ui, 13, &line);
  Check(line >= 0 && static_cast<size_t>(line) < lines.size());
  Check(std::isfinite(x) && x >= 0);

  // Stored texts of any length or encoding paint clipped; caret and anchor past the end read as the end.
  editor.editKey = {8, 0, 2};
  editor.caret = caret;
  editor.anchor = anchor;
  editor.PaintTextField(10, 10, 200, {8, 0, 2}, "placeholder", RbFontRole::Ui);
  Check(std::isfinite(editor.editScrollX));
  editor.PaintTextArea(10, 40, 200, {8, 0, 2}, nullptr);
  Check(std::isfinite(editor.editScrollY));
  editor.editKey = RbFieldKey();
  editor.PaintTextArea(10, 40, 200, {8, 0, 2}, "placeholder");
  canvas.EndDraw();
  return 0;
}
