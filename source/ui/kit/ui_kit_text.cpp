// The UI kit's texts: UTF-8 bytes converted to host strings at the drawing call, left and right
// aligned drawing, measuring in the area's current font, and shortening with an ellipsis that only
// ever cuts between whole characters.
#include <vector>

#include "ui/kit/ui_kit.h"

namespace cinema {

namespace {

constexpr const char* kEllipsis = "...";

}  // namespace

Int32 MeasureTextWidth(GeUserArea& area, const std::string& text) { return area.DrawGetTextWidth(String(text)); }

Int32 MeasureDigitWidth(GeUserArea& area, Int32 currentFont) {
  area.DrawSetFont(FONT_LIST);
  const Int32 width = area.DrawGetTextWidth(String("0"));
  area.DrawSetFont(currentFont);
  return width < 2 ? 1 : width;
}

Int32 DrawTextLeft(GeUserArea& area, Int32 x, Int32 y, const std::string& text, const Vector& colour,
                   const Vector& background) {
  area.DrawSetTextCol(colour, background);
  area.DrawText(String(text), x, y);
  return x + MeasureTextWidth(area, text);
}

Int32 DrawTextRight(GeUserArea& area, Int32 x, Int32 y, const std::string& text, const Vector& colour,
                    const Vector& background) {
  const Int32 width = MeasureTextWidth(area, text);
  area.DrawSetTextCol(colour, background);
  area.DrawText(String(text), x - width, y);
  return x - width;
}

std::string FitTextWithEllipsis(GeUserArea& area, const std::string& text, Int32 maxWidth) {
  if (MeasureTextWidth(area, text) <= maxWidth) return text;
  // Character boundaries: every byte offset that does not start a continuation byte (10xxxxxx).
  std::vector<size_t> cuts;
  for (size_t i = 1; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  }
  // The longest cut whose start with "..." fits, found by halving (widths grow with the length), so
  // a long text costs a few measurements rather than one per character.
  size_t low = 0, high = cuts.size();
  while (low < high) {
    const size_t mid = low + (high - low + 1) / 2;
    if (MeasureTextWidth(area, text.substr(0, cuts[mid - 1]) + kEllipsis) <= maxWidth) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low == 0 ? std::string(kEllipsis) : text.substr(0, cuts[low - 1]) + kEllipsis;
}

}  // namespace cinema
