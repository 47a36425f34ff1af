// The UI kit's texts: UTF-8 bytes converted to host strings at the drawing call, left and right
// aligned drawing, measuring in the area's current font, and shortening with an ellipsis that only
// ever cuts between whole characters.
#include "ui/ui_kit.h"

namespace cinema {

namespace {

constexpr const char* kEllipsis = "...";

// Removes the last character: its continuation bytes (10xxxxxx), then its lead byte.
void DropLastCharacter(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty()) text.pop_back();
}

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
  std::string copy = text;
  for (;;) {
    if (copy.empty()) return kEllipsis;
    const std::string candidate = copy + kEllipsis;
    if (MeasureTextWidth(area, candidate) <= maxWidth) return candidate;
    DropLastCharacter(copy);
  }
}

}  // namespace cinema
