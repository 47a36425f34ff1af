// A tiny built-in stroke font holding the letters of the engine word "OrvexEngine", written on the
// label plate of the painted chassis without any font file.
#pragma once

#include <array>
#include <vector>

namespace vellum_core {

constexpr const char* kEngineWord = "OrvexEngine";
constexpr double kStrokeLetterGap = 0.22;
constexpr double kStrokeGlyphBoxCentre = 0.675;  // the glyph box runs from 0 to 1.35

// Glyph space: x to the right from the glyph's left edge; y downwards, capitals from 0 to 1 (the
// baseline), lower case from 0.35 to 1, descenders to 1.35.
struct StrokeFontGlyph {
  double advance = 0.3;  // width without the letter gap
  std::vector<std::vector<std::array<double, 2>>> polylines;
};

// The glyph of a character; characters outside the font share one empty glyph of advance 0.3. The
// font is built once, thread-safely, and never changes; the reference stays valid.
const StrokeFontGlyph& StrokeGlyph(char character);

// Width of the engine word in glyph units: its eleven advances plus a letter gap between letters.
double MeasureEngineWord();

struct StrokeSegment {
  std::array<double, 2> from;
  std::array<double, 2> to;
};

// The engine word's segments centred on (cx, cy) at em size `em`, in the caller's units, turned by 180
// degrees (it reads upright when the picture is turned upside down): it spans MeasureEngineWord() x
// em horizontally and 1.35 x em vertically, both centred on (cx, cy).
std::vector<StrokeSegment> EngineWordSegments(double cx, double cy, double em);

}  // namespace vellum_core
