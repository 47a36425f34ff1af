// The stand-in's font registry and text rasteriser, shared by clip maps and user areas. Internal to
// host/src. Faces come from TrueType files in a folder list (the module's res/fonts, then the
// system's DejaVu folder) or, in the fixed-metrics test mode, from one synthetic face.
#pragma once

#include <stb_truetype.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace cinema::host {

struct FontFace {
  std::string family, style, display, path;
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0;  // font units
  bool fixed = false;           // the fixed-metrics face: no outlines, fixed advance and height
  Int32 fixedAdvance = 7, fixedHeight = 13;
  // Memoised glyph indices, advances, kerning pairs and rendered glyphs of this face (fonts.cpp);
  // they hold exactly what stb_truetype computes, so no result changes.
  std::shared_ptr<struct FaceCache> cache;
};
using FaceRef = std::shared_ptr<const FontFace>;

// Every face of the registry in folder order (first file of a family and style wins); the fixed
// face alone in fixed-metrics mode; none in empty mode.
std::vector<FaceRef> RegistryFaces();
// "DejaVu Sans" "Book" when present, else the first face; null when the registry is empty.
FaceRef DefaultFace();
// The face a font description names (by file, else by family and style); null when unknown.
FaceRef FindFace(const BaseContainer& description);
// The face of a family and style, else that family's first face, else the default face.
FaceRef FindFaceByName(const std::string& family, const std::string& style);
// The description container of a face (family, style, display name, file).
BaseContainer FaceDescription(const FontFace& face);
// Name of a description: kind 0 display, 1 family, 2 style; false when absent.
Bool DescriptionName(const BaseContainer& description, Int32 kind, String& out);

// A face at a pixel size. The size is the pixel height of the face's ascent minus descent (the
// face's units scale by size / (ascent - descent)); the fixed face ignores it.
struct SizedFont {
  FaceRef face;
  Float size = 13;
};
// Pen advance of a text in whole pixels (kerning included, rounded to nearest).
Int32 TextWidthPx(const SizedFont& font, const std::u32string& text);
// Height of the text cell: ceiling of the size (the fixed face's height); 0 without a face.
Int32 TextHeightPx(const SizedFont& font);
// Rasterises a text with its cell's top-left at (x, y): plot(px, py, coverage 1..255) per pixel.
void RasteriseText(const SizedFont& font, const std::u32string& text, Int32 x, Int32 y,
                   const std::function<void(Int32, Int32, Int32)>& plot);
// The same glyph by glyph: each glyph's coverage rows (w x h bytes, row stride w) with their
// top-left at (left, top), so a surface can blend whole rows. The fixed face's blocks come as
// glyphs too.
struct GlyphCoverage {
  Int32 left = 0, top = 0, w = 0, h = 0;
  const unsigned char* pixels = nullptr;
};
void ForEachGlyph(const SizedFont& font, const std::u32string& text, Int32 x, Int32 y,
                  const std::function<void(const GlyphCoverage&)>& glyph);
// Counts every change of the font setup (mode, advance, folders, registered files, reset); a
// surface that memoised a face looks it up again when the count moved.
unsigned FontSetupGeneration();

// Back to the default folders and the normal mode (Host::Reset).
void ResetFonts();

}  // namespace cinema::host
