// The stroke font's glyphs: straight and bevelled strokes only, bowls with their corners cut by about
// 0.12 horizontally and 0.15 vertically, and an advance equal to the glyph's rightmost x.
#include "models/stroke_font.h"

#include <cstring>

namespace vellum_core {
namespace {

// Builds a fixed table of polyline glyphs once and turns the engine word into line segments.
// Lookups go through one static table indexed by the character's byte, so the references handed
// out stay valid. MeasureEngineWord and EngineWordSegments walk the same word with the same
// advances and gap; their spacing rules must stay equal, or the word is no longer centred.
struct StrokeFont {
  StrokeFontGlyph fallback;
  StrokeFontGlyph glyphs[256];
};

StrokeFont BuildFont() {
  StrokeFont font;
  for (StrokeFontGlyph& glyph : font.glyphs) glyph = font.fallback;
  const auto set = [&](char letter, double advance, std::vector<std::vector<std::array<double, 2>>> polylines) {
    // The cast keeps the index in 0 to 255 where char is signed; a negative index would write
    // before the array.
    StrokeFontGlyph& glyph = font.glyphs[static_cast<unsigned char>(letter)];
    glyph.advance = advance;
    glyph.polylines = std::move(polylines);
  };
  set('E', 0.55, {{{0.55, 0}, {0, 0}, {0, 1}, {0.55, 1}}, {{0, 0.5}, {0.42, 0.5}}});
  set('O', 0.6, {{{0.12, 0}, {0.48, 0}, {0.6, 0.15}, {0.6, 0.85}, {0.48, 1}, {0.12, 1}, {0, 0.85}, {0, 0.15}, {0.12, 0}}});
  set('e', 0.5,
      {{{0, 0.68}, {0.5, 0.68}, {0.5, 0.52}, {0.38, 0.35}, {0.12, 0.35}, {0, 0.52}, {0, 0.83}, {0.12, 1}, {0.4, 1},
        {0.5, 0.9}}});
  set('g', 0.5,
      {{{0.5, 0.5}, {0.38, 0.35}, {0.12, 0.35}, {0, 0.5}, {0, 0.85}, {0.12, 1}, {0.38, 1}, {0.5, 0.85}},
       {{0.5, 0.35}, {0.5, 1.2}, {0.38, 1.35}, {0.1, 1.35}}});
  set('i', 0, {{{0, 0.35}, {0, 1}}, {{0, 0.1}, {0, 0.14}}});
  set('n', 0.45, {{{0, 1}, {0, 0.35}}, {{0, 0.5}, {0.12, 0.35}, {0.33, 0.35}, {0.45, 0.5}, {0.45, 1}}});
  set('r', 0.35, {{{0, 1}, {0, 0.35}}, {{0, 0.5}, {0.12, 0.35}, {0.35, 0.35}}});
  set('v', 0.42, {{{0, 0.35}, {0.21, 1}, {0.42, 0.35}}});
  set('x', 0.42, {{{0, 0.35}, {0.42, 1}}, {{0.42, 0.35}, {0, 1}}});
  return font;
}

const StrokeFont& Font() {
  static const StrokeFont font = BuildFont();
  return font;
}

}  // namespace

const StrokeFontGlyph& StrokeGlyph(char character) { return Font().glyphs[static_cast<unsigned char>(character)]; }

double MeasureEngineWord() {
  const size_t letters = std::strlen(kEngineWord);
  double width = 0;
  for (size_t i = 0; i < letters; ++i) width += StrokeGlyph(kEngineWord[i]).advance;
  // The advances add up to 4.74 and ten gaps to 2.2, which gives 6.94. The word must not be empty,
  // since letters - 1 is unsigned and would wrap.
  return width + kStrokeLetterGap * static_cast<double>(letters - 1);
}

std::vector<StrokeSegment> EngineWordSegments(double cx, double cy, double em) {
  std::vector<StrokeSegment> segments;
  // T(u, v) turns glyph space by 180 degrees about the centre.
  const auto place = [&](double u, double v) { return std::array<double, 2>{cx - u * em, cy - (v - kStrokeGlyphBoxCentre) * em}; };
  // The pen starts at -3.47, which the half turn in place() puts right of cx.
  double pen = -MeasureEngineWord() / 2;
  for (const char* letter = kEngineWord; *letter != 0; ++letter) {
    const StrokeFontGlyph& glyph = StrokeGlyph(*letter);
    for (const auto& polyline : glyph.polylines) {
      // A polyline of n points gives n - 1 segments, so a closed outline has to repeat its first
      // point, as 'O' does.
      for (size_t i = 1; i < polyline.size(); ++i) {
        segments.push_back({place(pen + polyline[i - 1][0], polyline[i - 1][1]), place(pen + polyline[i][0], polyline[i][1])});
      }
    }
    pen += glyph.advance + kStrokeLetterGap;
  }
  return segments;
}

}  // namespace vellum_core
