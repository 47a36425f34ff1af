// The Test Pattern's render state: the container read into the pattern record, the eight text
// overlays as cached coverage masks and the three picture layers as cached reduced pictures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numeric>
#include <stdexcept>

#include "shader/test_pattern_caches.h"
#include "shader/test_pattern_ids.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

// An id the container lacks reads as black, so callers that need another default test GetData
// first.
PatternColour ColourOf(const BaseContainer& bc, Int32 id) {
  const Vector v = bc.GetVector(id);
  return {v.x, v.y, v.z};
}

Float Clamp01(Float v) { return std::clamp(v, 0.0, 1.0); }

// Slot order of the text elements.
enum : Int32 { SLOT_TITLE = 0, SLOT_LABEL, SLOT_LINE, SLOT_RESOLUTION, SLOT_ASPECT, SLOT_INFO };

// The covered box of a mask: over the outline coverage when there is one, else the fill.
void ComputeCoveredBox(TextMask& mask) {
  const auto& label = mask.label;
  // Both arrays are read with a stride of label.width, so whichever is chosen must hold width x
  // height bytes.
  const std::vector<uint8_t>& bytes = label.outlineMask.empty() ? label.coverage : label.outlineMask;
  // Kept in locals: every card's label is scanned once per pixel, and the mask's fields would be
  // written back on each covered pixel.
  int32_t minX = label.width, maxX = -1, minY = -1, maxY = -1;
  // Each row is searched inwards from both ends, so the bytes between its first and last covered
  // pixel are not read. A row 0 0 9 0 5 0 gives first = 2 and last = 4.
  for (int32_t y = 0; y < label.height; ++y) {
    const uint8_t* row = bytes.data() + static_cast<size_t>(y) * label.width;
    int32_t first = 0;
    while (first < label.width && !row[first]) ++first;
    if (first == label.width) continue;
    // Needs no lower bound: row[first] is known to be covered and stops the search.
    int32_t last = label.width - 1;
    while (!row[last]) --last;
    if (minY < 0) minY = y;
    maxY = y;
    minX = std::min(minX, first);
    maxX = std::max(maxX, last);
  }
  // A mask without ink keeps its initial box, which BuildTextElement recognises by maxX < minX.
  if (maxY < 0) return;
  // All four bounds are inclusive pixel indices within the mask, not card positions.
  mask.minX = minX;
  mask.maxX = maxX;
  mask.minY = minY;
  mask.maxY = maxY;
}

// Decodes a picture file and reduces it by whole-number boxes to about `keyWidth` pixels wide,
// premultiplying red, green and blue by alpha. 0 x 0 when the file does not load.
std::shared_ptr<TestPatternPicture> DecodePicture(const Filename& file, Int32 keyWidth) {
  // The result is not null even on failure, so a caller must test the picture's size and not the
  // pointer.
  auto picture = std::make_shared<TestPatternPicture>();
  // Freed on every way out, a failed allocation of the pixels included.
  struct Owned {
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    ~Owned() { BaseBitmap::Free(bitmap); }
  } owned;
  BaseBitmap* bitmap = owned.bitmap;
  if (!bitmap || bitmap->Init(file) != IMAGERESULT_OK || bitmap->GetBw() <= 0 || bitmap->GetBh() <= 0) return picture;
  const Int32 sw = bitmap->GetBw(), sh = bitmap->GetBh();
  // Rounding the box side down keeps the result at least keyWidth wide whenever the source is. A
  // 4000-pixel picture with keyWidth 231 gives r = 17 and ow = 235. A source narrower than
  // keyWidth gives r = 1 and keeps its size.
  const Int32 r = keyWidth < 1 ? 1 : std::max(1, sw / keyWidth);
  const Int32 ow = std::max(1, sw / r), oh = std::max(1, sh / r);
  const BaseBitmap* alpha = bitmap->GetInternalChannel();
  // The cast comes first so that the product is formed in size_t and not in 32 bits. A failed
  // allocation throws out of here and is caught in BuildPictureLayers.
  picture->pixels.resize(static_cast<size_t>(ow) * oh * 4);
  const double area = static_cast<double>(r) * r;
  for (Int32 oy = 0; oy < oh; ++oy)
    for (Int32 ox = 0; ox < ow; ++ox) {
      double sum[4] = {0, 0, 0, 0};
      // The bound on sh matters for a picture lower than one box, where oh is raised to 1 and the
      // box reaches past the last row.
      for (Int32 y = oy * r; y < std::min(sh, (oy + 1) * r); ++y)
        for (Int32 x = ox * r; x < std::min(sw, (ox + 1) * r); ++x) {
          // Alpha starts at 255, so a picture without an alpha channel comes out opaque.
          UInt16 cr = 0, cg = 0, cb = 0, ca = 255;
          bitmap->GetPixel(x, y, &cr, &cg, &cb);
          if (alpha) bitmap->GetAlphaPixel(alpha, x, y, &ca);
          const double a = ca / 255.0;
          // Weighting by alpha before averaging keeps the colour of transparent pixels out of the
          // result. With r = 2, one opaque pixel of red 200 and three transparent ones sum to 200
          // red and 255 alpha, stored as 50 and 64.
          sum[0] += a * cr;
          sum[1] += a * cg;
          sum[2] += a * cb;
          sum[3] += ca;
        }
      uint8_t* out = &picture->pixels[(static_cast<size_t>(oy) * ow + ox) * 4];
      // Adding 0.5 rounds to the nearest byte, and the cap holds a full box, 255.5, at 255.
      for (int ch = 0; ch < 4; ++ch) out[ch] = static_cast<uint8_t>(std::min(255.0, sum[ch] / area + 0.5));
    }
  // The size is set only after the pixels are filled, so a size above 0 means a complete picture.
  picture->pictureWidth = ow;
  picture->pictureHeight = oh;
  return picture;
}

// The picture file of a layer: the name itself when it exists, else beside the document (also in
// its "tex" folder, also by the file part alone). Empty when none exists.
Filename FindPictureFile(const Filename& name, BaseDocument* document) {
  if (!name.IsPopulated()) return Filename();
  if (GeFExist(name)) return name;
  if (!document) return Filename();
  const Filename path = document->GetDocumentPath();
  if (!path.IsPopulated()) return Filename();
  // The first existing candidate wins, so a kept subfolder goes before the bare file name. For
  // "art/logo.png" and a document in "shows" the order is shows/art/logo.png,
  // shows/tex/art/logo.png, shows/logo.png, shows/tex/logo.png.
  const Filename candidates[] = {path + name, path + Filename("tex") + name, path + name.GetFile(),
                                 path + Filename("tex") + name.GetFile()};
  for (const Filename& candidate : candidates)
    if (GeFExist(candidate)) return candidate;
  return Filename();
}

}  // namespace

std::string ToUtf8(const String& text) { return text.IsEmpty() ? std::string() : text.ToUtf8(); }

String ResolutionText(Int32 W, Int32 H) { return String(std::to_string(W) + " x " + std::to_string(H)); }

String AspectText(Int32 a, Int32 b, Int32 W, Int32 H) {
  // One side alone is ignored; both must be above 0 to replace the computed ratio.
  if (a > 0 && b > 0) return String(std::to_string(a) + ":" + std::to_string(b));
  // The computed ratio is fully reduced: 1920 x 1200 has the divisor 240 and reads "8:5", so
  // "16:10" appears only when given as a and b. The lower bound of 1 prevents a division by zero
  // for 0 x 0.
  const Int32 g = std::max(1, std::gcd(W, H));
  return String(std::to_string(W / g) + ":" + std::to_string(H / g));
}

Int32 ReadCardSide(const BaseContainer& bc, Int32 id, Int32 fallback) {
  return std::clamp(bc.GetInt32(id, fallback), 1, kMaxCardSide);
}

// The numeric and Boolean fallbacks of the pattern record equal the values WriteDefaults stores,
// so a container that lacks one of these ids draws like a new node. Change both places together.
void TestPatternShader::ReadRenderState(const BaseContainer& bc, BaseDocument* document, Bool linearWorkflow) {
  TestPatternParams& p = state_.params;
  const Int32 W = ReadCardSide(bc, TESTPATTERN_WIDTH, 1920);
  const Int32 H = ReadCardSide(bc, TESTPATTERN_HEIGHT, 1080);
  // Multiplies the sizes given in pixels: lines, grid spacing, marks and outlines. The ring step
  // is left unscaled. BuildTextElements repeats this clamp for the text outline, and the two must
  // agree.
  const Int32 k = std::clamp(bc.GetInt32(TESTPATTERN_SCALE, 1), 1, 4);
  const Int32 g = bc.GetInt32(TESTPATTERN_GRID_SPACING, 100);
  const Int32 m = bc.GetInt32(TESTPATTERN_MARK_SIZE, 60);
  p.width = W;
  p.height = H;
  // The minimum applies before scaling, so at k = 4 the thinnest line is 1 pixel and not 0.25.
  p.lineWidth = std::max(bc.GetFloat(TESTPATTERN_LINE_WIDTH, 1), 0.25) * k;
  // Values below 5, zero and negatives included, become 4, which keeps the spacing positive. With
  // k = 2 a spacing of 3 gives 8 and one of 5 gives 10. The mark size follows the same rule.
  p.gridSpacing = k * (g < 5 ? 4 : g);
  p.markSize = k * (m < 5 ? 4 : m);
  p.ringStep = std::max(bc.GetInt32(TESTPATTERN_RING_STEP, 1), 0);
  p.outlineWidth = std::max(bc.GetFloat(TESTPATTERN_OUTLINE_WIDTH, 1), 0.0) * k;
  p.showBorder = bc.GetBool(TESTPATTERN_SHOW_BORDER, true);
  p.showCentreCross = bc.GetBool(TESTPATTERN_SHOW_CROSS, true);
  p.showCentreMarks = bc.GetBool(TESTPATTERN_SHOW_CENTRE_MARKS, true);
  p.showGrid = bc.GetBool(TESTPATTERN_SHOW_GRID, true);
  p.showGridTicks = bc.GetBool(TESTPATTERN_SHOW_GRID_TICKS, true);
  p.showDiagonals = bc.GetBool(TESTPATTERN_SHOW_DIAGONALS, true);
  p.showCornerArrows = bc.GetBool(TESTPATTERN_SHOW_CORNER_ARROWS, true);
  p.showCircles = bc.GetBool(TESTPATTERN_SHOW_CIRCLES, true);
  const TestPatternParams defaults;
  auto colour = [&](Int32 id, const PatternColour& def) {
    // Presence is tested separately because a stored black and a missing id look the same through
    // GetVector.
    return bc.GetData(id) ? ColourOf(bc, id) : def;
  };
  p.backgroundColour = colour(TESTPATTERN_BACKGROUND, defaults.backgroundColour);
  p.borderColour = colour(TESTPATTERN_BORDER_COLOUR, defaults.borderColour);
  p.crossColour = colour(TESTPATTERN_CROSS_COLOUR, defaults.crossColour);
  p.gridColour = colour(TESTPATTERN_GRID_COLOUR, defaults.gridColour);
  p.markFillColour = colour(TESTPATTERN_MARK_FILL, defaults.markFillColour);
  p.markOutlineColour = colour(TESTPATTERN_MARK_OUTLINE, defaults.markOutlineColour);
  p.tickFillColour = colour(TESTPATTERN_TICK_FILL, defaults.tickFillColour);
  p.diagonalColour = colour(TESTPATTERN_DIAGONAL_COLOUR, defaults.diagonalColour);
  p.ringColours[0] = colour(TESTPATTERN_RING_COLOUR_1, defaults.ringColours[0]);
  p.ringColours[1] = colour(TESTPATTERN_RING_COLOUR_2, defaults.ringColours[1]);
  p.ringColours[2] = colour(TESTPATTERN_RING_COLOUR_3, defaults.ringColours[2]);
  state_.greyscale = bc.GetBool(TESTPATTERN_GREYSCALE);
  state_.invert = bc.GetBool(TESTPATTERN_INVERT);
  // Both builders get the clamped sides, so texts and pictures are laid out on the same card as
  // the pattern record.
  BuildTextElements(bc, W, H);
  BuildPictureLayers(bc, document, W, H);
  state_.linearWorkflow = linearWorkflow;
}

void TestPatternShader::BuildTextElements(const BaseContainer& bc, Int32 W, Int32 H) {
  const Int32 k = std::clamp(bc.GetInt32(TESTPATTERN_SCALE, 1), 1, 4);
  // The standard style fixes black text with a white outline and ignores the two colour
  // parameters; the text opacity and outline width still apply.
  const bool standard = bc.GetBool(TESTPATTERN_STANDARD_STYLE, true);
  const PatternColour fill = standard ? PatternColour{0, 0, 0} : (bc.GetData(TESTPATTERN_TEXT_FILL) ? ColourOf(bc, TESTPATTERN_TEXT_FILL) : PatternColour{1, 1, 1});
  const PatternColour outline = standard ? PatternColour{1, 1, 1} : ColourOf(bc, TESTPATTERN_TEXT_OUTLINE_COLOUR);
  // These factors multiply the overall text opacity and the element's own. A title at 0.5 with
  // overall opacity 1 gets fill 0.65 x 0.5 = 0.325 and outline 0.45 x 0.5 = 0.225 in the standard
  // style.
  const Float fillFactor = standard ? 0.65 : 1, outlineFactor = standard ? 0.45 : 1;
  const Float T = bc.GetFloat(TESTPATTERN_TEXT_OPACITY, 1);
  const Float ow = bc.GetFloat(TESTPATTERN_TEXT_OUTLINE_WIDTH, 2) * k;
  // An outline width of 0 or less also drops the proportional outline. Title and label use f0 in
  // both styles, while the other texts use fs, which is 0 outside the standard style.
  const Float f0 = ow > 0 ? 0.03 : 0;
  const Float fs = standard ? f0 : 0;

  auto build = [&](Int32 slot, Int32 showId, const String& text, Float size, Int32 xId, Float xDef, Int32 yId,
                   Float yDef, Float opacity, Float heightFraction, Float outlineFraction) {
    // The reset comes before the show test, so a text that was just hidden does not keep the mask
    // of the previous render.
    state_.textElements[static_cast<size_t>(slot)] = TestPatternTextElement();
    if (!bc.GetBool(showId, true)) return;
    const Float a = Clamp01(opacity);
    BuildTextElement(slot, text, size, bc.GetFloat(xId, xDef), bc.GetFloat(yId, yDef), ow, fill, outline,
                     fillFactor * T * a, W, H, heightFraction, outlineFraction, outlineFactor * T * a);
  };
  build(SLOT_TITLE, TESTPATTERN_TITLE_SHOW, bc.GetString(TESTPATTERN_TITLE_TEXT), bc.GetFloat(TESTPATTERN_TITLE_SIZE, 0.08),
        TESTPATTERN_TITLE_X, 0.5, TESTPATTERN_TITLE_Y, 0.5, bc.GetFloat(TESTPATTERN_TITLE_OPACITY, 0.5), 0, f0);
  // The factor is held to 0.25..4 and the product to the full card height: 0.7 with factor 2 would
  // be 1.4 and becomes 1.
  const Float labelHeight = std::min(1.0, bc.GetFloat(TESTPATTERN_LABEL_HEIGHT, 0.7) *
                                              std::clamp(bc.GetFloat(TESTPATTERN_LABEL_HEIGHT_FACTOR, 1), 0.25, 4.0));
  // Only the label passes a height fraction; the other texts pass 0.
  build(SLOT_LABEL, TESTPATTERN_LABEL_SHOW, bc.GetString(TESTPATTERN_LABEL_TEXT, String("Projector 01")), 0.05,
        TESTPATTERN_LABEL_X, 0.5, TESTPATTERN_LABEL_Y, 0.5, bc.GetFloat(TESTPATTERN_LABEL_OPACITY, 1), labelHeight, f0);
  build(SLOT_LINE, TESTPATTERN_LINE_SHOW, bc.GetString(TESTPATTERN_LINE_TEXT), bc.GetFloat(TESTPATTERN_LINE_SIZE, 0.035),
        TESTPATTERN_LINE_X, 0.5, TESTPATTERN_LINE_Y, 0.96, bc.GetFloat(TESTPATTERN_LINE_OPACITY, 0.6), 0, fs);
  build(SLOT_RESOLUTION, TESTPATTERN_RESOLUTION_SHOW, ResolutionText(W, H), bc.GetFloat(TESTPATTERN_RESOLUTION_SIZE, 0.05),
        TESTPATTERN_RESOLUTION_X, 0.04, TESTPATTERN_RESOLUTION_Y, 0.96, 1, 0, fs);
  build(SLOT_ASPECT, TESTPATTERN_ASPECT_SHOW,
        AspectText(bc.GetInt32(TESTPATTERN_ASPECT_A), bc.GetInt32(TESTPATTERN_ASPECT_B), W, H),
        bc.GetFloat(TESTPATTERN_ASPECT_SIZE, 0.05), TESTPATTERN_ASPECT_X, 0.96, TESTPATTERN_ASPECT_Y, 0.95, 1, 0, fs);
  constexpr Float kInfoY[3] = {0.78, 0.84, 0.90};
  for (Int32 i = 0; i < 3; ++i) {
    // The parameters of each information line lie one repeat step apart, and its slots follow
    // SLOT_INFO: 5, 6 and 7.
    const Int32 o = i * TESTPATTERN_REPEAT_STEP;
    build(SLOT_INFO + i, TESTPATTERN_INFO_SHOW + o, bc.GetString(TESTPATTERN_INFO_TEXT + o),
          bc.GetFloat(TESTPATTERN_INFO_SIZE + o, 0.035), TESTPATTERN_INFO_X + o, 0.04, TESTPATTERN_INFO_Y + o, kInfoY[i],
          bc.GetFloat(TESTPATTERN_INFO_OPACITY + o, 1), 0, fs);
  }
}

void TestPatternShader::BuildTextElement(Int32 slot, const String& text, Float size, Float x, Float y,
                                         Float outlineWidth, const PatternColour& fillColour,
                                         const PatternColour& outlineColour, Float fillOpacity, Int32 W, Int32 H,
                                         Float heightFraction, Float outlineFraction, Float outlineOpacity) {
  TestPatternTextElement& element = state_.textElements[static_cast<size_t>(slot)];
  element = TestPatternTextElement();
  const std::string utf8 = ToUtf8(text);
  // Written as a negation so that a fill opacity that is not a number also leaves the slot
  // inactive.
  if (utf8.empty() || !(fillOpacity > 0)) return;

  vellum_core::TextLabelStyle style;
  style.text = utf8;
  style.sizeFraction = size;
  style.inkFraction = std::max(heightFraction, 0.0);
  style.outlineFraction = std::max(outlineFraction, 0.0);
  style.horizontalAlign = x;
  style.verticalAlign = y;
  style.outlinePixels = std::max(outlineWidth, 0.0);
  // The mask is rendered at full opacity, and the colours and opacities go into the element below.
  // Changing them therefore reuses the cached mask.
  style.opacity = 1;

  char suffix[192];
  // The key must hold everything that shapes the mask; a new style input left out here would
  // return masks made for other settings. Numbers that agree to six significant digits share a
  // mask.
  std::snprintf(suffix, sizeof suffix, "|%d|%d|%.6g|%.6g|%.6g|%.6g|%.6g|%.6g", W, H, size, x, y, outlineWidth,
                heightFraction, outlineFraction);
  const std::string key = utf8 + suffix;

  auto mask = std::static_pointer_cast<const TextMask>(TextMaskCache().Find(key));
  if (!mask) {
    // A font or a mask the memory cannot hold leaves this text out and caches nothing; the render
    // goes on.
    try {
      // The font is fetched only on a miss, so a mask already cached can be used without it.
      const auto font = LoadTestPatternFont();
      if (!font || font->empty()) return;
      auto made = std::make_shared<TextMask>();
      made->label = vellum_core::RenderTextLabel(style, W, H, font->data(), static_cast<int32_t>(font->size()));
      CountTextMaskRender();
      if (made->label.valid) ComputeCoveredBox(*made);
      const uint64_t charge = key.size() + made->label.coverage.size() + made->label.outlineMask.size();
      // A label that is not valid is cached as well, so the same text is not rendered again on the
      // next call; the test after this block turns it away.
      TextMaskCache().Insert(key, made, charge);
      mask = std::move(made);
    } catch (const std::bad_alloc&) {
      return;
    } catch (const std::length_error&) {
      return;
    }
  }
  if (!mask->label.valid || mask->maxX < mask->minX) return;
  element.active = true;
  element.originX = mask->label.x;
  element.originY = mask->label.y;
  element.maskWidth = mask->label.width;
  element.maskHeight = mask->label.height;
  // The shared reference keeps the mask alive for sampling even if the cache drops its entry.
  element.mask = mask;
  element.fillColour = fillColour;
  element.outlineColour = outlineColour;
  element.fillOpacity = Clamp01(fillOpacity);
  // A negative outline opacity means the same opacity as the fill.
  element.outlineOpacity = outlineOpacity < 0 ? element.fillOpacity : Clamp01(outlineOpacity);
}

void TestPatternShader::BuildPictureLayers(const BaseContainer& bc, BaseDocument* document, Int32 W, Int32 H) {
  for (Int32 k = 0; k < kPictureLayerCount; ++k) {
    TestPatternPictureLayer& layer = state_.pictureLayers[static_cast<size_t>(k)];
    // Reset first, because each early exit below must leave the layer inactive and without the
    // previous picture.
    layer = TestPatternPictureLayer();
    const Int32 o = k * TESTPATTERN_REPEAT_STEP;
    const Float a = bc.GetFloat(TESTPATTERN_PICTURE_OPACITY + o, 1);
    if (!bc.GetBool(TESTPATTERN_PICTURE_SHOW + o, true) || !(Clamp01(a) > 0)) continue;
    const Filename file = FindPictureFile(bc.GetFilename(TESTPATTERN_PICTURE_FILE + o), document);
    if (!file.IsPopulated()) continue;
    const Float lw = W * Clamp01(bc.GetFloat(TESTPATTERN_PICTURE_WIDTH + o, 0.12));
    if (lw < 1) continue;
    // Rounding up gives nearby widths one cache entry: 12 % of 1920 is 230.4 and, like 230.9, it
    // asks for 231.
    const Int32 keyWidth = static_cast<Int32>(std::ceil(lw));
    LocalFileTime time;
    if (!GeGetFileTime(file, 1, &time)) time = LocalFileTime();
    char suffix[128];
    // The file time is part of the key, so a picture saved again under the same name is decoded
    // anew. If the time cannot be read, a default one stands in and the picture is still cached.
    std::snprintf(suffix, sizeof suffix, "|%d|%d-%d-%d-%d-%d-%d", keyWidth, time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    const std::string key = file.GetString().ToUtf8() + suffix;
    auto picture = std::static_pointer_cast<const TestPatternPicture>(PictureCache().Find(key));
    if (!picture) {
      // A picture the memory cannot hold leaves this layer out and caches nothing (unlike a file
      // that fails to decode); the render goes on.
      try {
        auto decoded = DecodePicture(file, keyWidth);
        CountPictureDecode();
        const uint64_t charge = decoded->pixels.size() + key.size();
        // An undecodable file is stored as a 0 x 0 picture, so it is not opened again while its
        // key stays the same.
        PictureCache().Insert(key, decoded, charge);
        picture = std::move(decoded);
      } catch (const std::bad_alloc&) {
        continue;
      } catch (const std::length_error&) {
        continue;
      }
    }
    if (picture->pictureWidth <= 0 || picture->pictureHeight <= 0) continue;
    layer.active = true;
    layer.layerWidth = lw;
    layer.layerHeight = lw * picture->pictureHeight / picture->pictureWidth;
    if (layer.layerHeight > H) {
      // The width is scaled first because it needs the old height. A 400 x 800 picture at width
      // 960 would be 1920 high; on a 1080 card it becomes 540 x 1080.
      layer.layerWidth *= H / layer.layerHeight;
      layer.layerHeight = H;
    }
    // The position is a share of the free space, not of the card: 0 touches the left edge, 1 the
    // right, and the picture stays inside. At 0.04 a 230.4-pixel layer on a 1920 card starts at
    // 67.584.
    layer.x = (W - layer.layerWidth) * Clamp01(bc.GetFloat(TESTPATTERN_PICTURE_X + o));
    layer.y = (H - layer.layerHeight) * Clamp01(bc.GetFloat(TESTPATTERN_PICTURE_Y + o));
    layer.opacity = Clamp01(a);
    layer.picture = picture;
  }
}

}  // namespace cinema
