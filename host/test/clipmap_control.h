// Test control of the clip-map canvas: the texts a surface drew (so tests and the runner find a
// label on screen) and font files registered under a family and style of the test's choosing.
// Only tests and the runner use it; module code never includes it.
#pragma once

#include <string>
#include <vector>

#include "cinema/clipmap.h"
#include "cinema/gui.h"

namespace cinema_test {

using cinema::Int32;

// One GeClipMap::TextAt that reached the surface: the text, its cell (inclusive corners: top-left
// at the call's (x, y), width in whole pixels, height of the text cell), the clip region then and
// the font size in pixels it was drawn at (the last SetFont's, 13 before any; the fixed-metrics
// face looks the same at every size, so only this shows which size a caller chose).
struct ClipMapText {
  std::string text;  // UTF-8
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Int32 clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
  double size = 0;
};

class ClipMaps {
 public:
  // Texts drawn on the surface since its last Init or BeginDraw, in order. A text whose cell lies
  // wholly outside the clip region is dropped before rasterising and is not listed; a text later
  // painted over stays listed. Our choice: at most 65536 entries, the list starting afresh beyond.
  static std::vector<ClipMapText> Texts(const cinema::GeClipMap& map);
  // Characters measured by GeClipMap::GetTextWidth so far, by every clip map on every thread. Our
  // choice: one process-wide count that nothing resets, so a test compares two readings to learn
  // how much text a call measured (the cost of text fitting, without timing it).
  static cinema::UInt64 MeasuredCharacters();
  // The first listed text equal to `text`, or null.
  static const ClipMapText* FindText(const std::vector<ClipMapText>& texts, const std::string& text);
  // The texts a user area's last paint showed, in paint order, in area coordinates: each DrawBitmap
  // of a clip map's own bitmap (a custom-drawn area blitting its off-screen canvas) adds that clip
  // map's texts as listed then, cell and clip region mapped to the area, the clip cut to the blit's
  // destination; each GeUserArea::DrawText adds its text with its cell and the area's clipping
  // region then (the whole area when none), cut to the area. Our choice: both kinds in one list, so
  // the runner's text targets name every text a snapshot of the area shows, however it was drawn; a
  // text with no visible pixel is not listed, texts painted over stay listed.
  static std::vector<ClipMapText> ShownInArea(const cinema::GeUserArea& area);
};

class FontFiles {
 public:
  // Installs the TrueType file under `family` and `style` (e.g. a DejaVu file as "Arial" "Bold"),
  // ahead of the folders' faces; its display name is family + " " + style. False (nothing
  // installed) for an empty family or a file that is not a font. Host::Reset removes them all.
  static bool Register(const std::string& path, const std::string& family, const std::string& style);
};

}  // namespace cinema_test
