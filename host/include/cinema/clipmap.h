// The host's clip-map canvas (library 1000494): an RGBA drawing surface over a 32-bit bitmap, with
// fills, lines, ellipses, polygons, a clip region, blits and text in the installed fonts, plus the
// font queries (default font, the installed fonts as a container tree, font names).
#pragma once

#include <memory>

#include "cinema/bitmaps.h"
#include "cinema/data.h"

namespace cinema {

namespace host {
struct FontFace;
struct ClipMapTextList;
struct ClipMapAccess;
}  // namespace host

// Kinds of GetFontName.
enum : Int32 { GE_FONT_NAME_DISPLAY = 0, GE_FONT_NAME_FAMILY = 1, GE_FONT_NAME_STYLE = 2 };
// The default font of GetDefaultFont.
enum : Int32 { GE_FONT_DEFAULT_SYSTEM = 0 };

// Rules of the stand-in (our choice where the host does not say):
// - Pixel (x, y) is the unit square whose centre is (x, y). Rectangles take inclusive corners; a box
//   whose second corner lies left of or above the first is empty. Ellipses fill the pixels whose
//   centres lie inside the ellipse inscribed in their inclusive box; polygons fill the pixels whose
//   centres lie inside (even-odd rule, a pixel on a left or top edge counts, on a right or bottom
//   edge not). Edges are not anti-aliased.
// - Fills, lines, ellipses, polygons and blits replace pixels, alpha included. Text blends its
//   colour and alpha over the pixels by the glyph coverage.
// - Everything is clipped to the clip region (inclusive, within the surface) and the surface.
// - Text: a font size is the pixel height of the face's ascent minus descent; the text cell is
//   ceiling(size) high with the baseline at round(ascent x scale) below its top; widths are the
//   pen advance with kerning, rounded to whole pixels. Until SetFont the default font at 13 px.
// - Speed (pixels unchanged): fills and blits write whole rows (memset / memcpy); a text whose cell,
//   widened by one cell height on every side for overhanging ink, lies wholly outside the clip
//   region is dropped before any glyph is rasterised (the height test comes first, so a row far
//   outside is not even measured); glyph indices, advances, kerning and rendered glyphs are
//   cached per face and size in the font registry that user areas share. The face a font
//   description names is looked up at SetFont and again only when the font setup changes.
// - Each TextAt whose cell meets the clip region is recorded with its cell and the clip region,
//   read through test control (clipmap_control.h); Init and BeginDraw empty the record.
class GeClipMap {
 public:
  // Null when allocation fails (fault site "GeClipMap.Alloc").
  static GeClipMap* Alloc();
  // Frees and nulls; null is fine.
  static void Free(GeClipMap*& map);

  // A w x h surface of 32 bits, transparent black; IMAGERESULT_OK (1), or IMAGERESULT_OUTOFMEMORY
  // beyond the bitmap bounds, for bits other than 32, or on the fault "GeClipMap.Init".
  Int32 Init(Int32 w, Int32 h, Int32 bits = 32);
  // A surface holding a copy of the bitmap (alpha 255 where the bitmap has none); IMAGERESULT_OK.
  Int32 Init(const BaseBitmap* bitmap);
  // The surface's own 32-bit bitmap (owned by the clip map, always current); null before Init.
  BaseBitmap* GetBitmap() { return bitmap_; }
  Int32 GetBw() const { return bitmap_ ? bitmap_->GetBw() : 0; }
  Int32 GetBh() const { return bitmap_ ? bitmap_->GetBh() : 0; }

  // Brackets a drawing pass. The stand-in draws outside them too.
  void BeginDraw();
  void EndDraw();

  // Colour of the following drawing calls (0..255 each).
  void SetColor(Int32 r, Int32 g, Int32 b, Int32 a = 255);
  void SetPixelRGBA(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b, Int32 a = 255);
  // Zeros outside the surface.
  void GetPixelRGBA(Int32 x, Int32 y, Int32* r, Int32* g, Int32* b, Int32* a) const;

  void FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  // A one-pixel line with both end points.
  void Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void FillEllipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  // count corners as x, y pairs (2 x count Int32 values).
  void FillPolygon(Int32 count, const Int32* xy);

  // Inclusive clip region, cut to the surface; ClearClipRegion restores the whole surface.
  void SetClipRegion(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void ClearClipRegion();

  // Copies the inclusive rectangle (x1, y1)-(x2, y2) of src (cut to src) with its top-left to (x, y).
  // Mode 0 copies; other modes draw nothing.
  void Blit(Int32 x, Int32 y, const GeClipMap& src, Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 mode = 0);

  // Selects a font description (from GetDefaultFont or EnumerateFonts) at a pixel size; false (and
  // the current font kept) for an unknown description or a size not above 0.
  Bool SetFont(const BaseContainer* description, Float size);
  // Draws a text with the top-left of its text cell at (x, y).
  void TextAt(Int32 x, Int32 y, const String& text);
  // Width of a text in whole pixels in the current font; 0 without fonts.
  Int32 GetTextWidth(const String& text) const;
  // Height of the current font's text cell; 0 without fonts.
  Int32 GetTextHeight() const;

  // The description of the default font ("DejaVu Sans" "Book" when installed, else the first
  // font); an empty container when no font is installed.
  static BaseContainer GetDefaultFont(Int32 type);
  // The installed fonts: one sub-container per family (no family name of its own) holding one
  // description per style, ids counted from 1. Sort mode 0 keeps the order of the font folders.
  static void EnumerateFonts(BaseContainer* out, Int32 sortMode);
  // A name of a font description (GE_FONT_NAME_*); false when the description has none.
  static Bool GetFontName(const BaseContainer* description, Int32 kind, String* name);

 private:
  GeClipMap();
  ~GeClipMap();
  bool Inside(Int32 x, Int32 y) const;
  void Plot(Int32 x, Int32 y);
  void Span(Int32 y, Int32 x1, Int32 x2);

  BaseBitmap* bitmap_ = nullptr;
  Int32 r_ = 0, g_ = 0, b_ = 0, a_ = 255;
  Int32 clipX1_ = 0, clipY1_ = 0, clipX2_ = -1, clipY2_ = -1;
  BaseContainer font_;
  Float fontSize_ = 13;
  Bool drawing_ = false;

  friend struct host::ClipMapAccess;
  // The face of font_ (the default face for an empty description), memoised per font setup.
  std::shared_ptr<const host::FontFace> Face() const;
  mutable std::shared_ptr<const host::FontFace> face_;
  mutable unsigned faceGeneration_ = 0;
  std::unique_ptr<host::ClipMapTextList> texts_;
};

}  // namespace cinema
