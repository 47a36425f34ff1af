// The clip-map canvas: drawing straight into its 32-bit bitmap (fills replace, text blends), the
// clip region, blits, and text through the font registry. See clipmap.h for the pixel rules.
#include "cinema/clipmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "clipmap_control.h"
#include "raster/clipmap_texts.h"
#include "raster/font_registry.h"
#include "core/host_state.h"

namespace cinema {

namespace host {

// The constructor makes one list per clip map and it stays until the destructor, so the owner
// table can hold its address while bitmaps come and go.
struct ClipMapTextList {
  std::vector<cinema_test::ClipMapText> texts;
};

struct ClipMapAccess {
  static const ClipMapTextList* Texts(const GeClipMap& map) { return map.texts_.get(); }
};

namespace {

// Each live clip map's own bitmap, to the clip map's text record.
struct BitmapTexts {
  // Guards the owners table; both lookup and change hold it.
  std::mutex mutex;
  std::unordered_map<const BaseBitmap*, const ClipMapTextList*> owners;
};

BitmapTexts& Owners() {
  static BitmapTexts* owners = new BitmapTexts();  // never destroyed: clip maps may be freed at exit
  return *owners;
}

// Null texts removes the entry. A null bitmap is ignored, which lets Init and the destructor call
// this for a clip map that has no bitmap yet.
void SetOwner(const BaseBitmap* bitmap, const ClipMapTextList* texts) {
  if (!bitmap) return;
  BitmapTexts& st = Owners();
  std::lock_guard lock(st.mutex);
  if (texts) st.owners[bitmap] = texts;
  else st.owners.erase(bitmap);
}

}  // namespace

bool ClipMapTextsOfBitmap(const BaseBitmap* bitmap, std::vector<cinema_test::ClipMapText>& out) {
  BitmapTexts& st = Owners();
  std::lock_guard lock(st.mutex);
  const auto it = st.owners.find(bitmap);
  if (it == st.owners.end()) return false;
  out = it->second->texts;
  return true;
}

}  // namespace host

namespace {

// The most texts one clip map records before TextAt empties the list and starts again.
constexpr size_t kTextRecordLimit = 65536;

// Writes count pixels of one colour into an RGB row.
void FillRgb(unsigned char* rgb, size_t count, unsigned char r, unsigned char g, unsigned char b) {
  if (count == 0) return;
  // A grey has three equal bytes, so one memset can fill the whole row.
  if (r == g && g == b) {
    std::memset(rgb, r, count * 3);
    return;
  }
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
  // Doubling copies: the row is filled in log(count) memcpy calls.
  size_t done = 1;
  while (done < count) {
    // Never more than what is already filled, so source and target cannot overlap, as memcpy
    // requires. For count 10 the copies are 1, 2, 4 and 2 pixels long.
    const size_t n = std::min(done, count - done);
    std::memcpy(rgb + done * 3, rgb, n * 3);
    done += n;
  }
}

}  // namespace

GeClipMap::GeClipMap() : texts_(std::make_unique<host::ClipMapTextList>()) { host::GetState().liveClipMaps.fetch_add(1); }

// The owner entry has to go first: the bitmap's address may be reused once it is freed, and the
// text list it points to disappears with this object.
GeClipMap::~GeClipMap() {
  host::SetOwner(bitmap_, nullptr);
  BaseBitmap::Free(bitmap_);
  host::GetState().liveClipMaps.fetch_sub(1);
}

GeClipMap* GeClipMap::Alloc() {
  if (host::FaultHit("GeClipMap.Alloc")) return nullptr;
  return new GeClipMap();
}

void GeClipMap::Free(GeClipMap*& map) {
  delete map;
  map = nullptr;
}

// The new bitmap is finished before the old one is touched, so a failure leaves canvas, clip
// region and recorded texts as they were. Only a depth of 32 is accepted, because the drawing
// methods write alpha without checking for a channel.
Int32 GeClipMap::Init(Int32 w, Int32 h, Int32 bits) {
  if (host::FaultHit("GeClipMap.Init") || bits != 32) return IMAGERESULT_OUTOFMEMORY;
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!bitmap) return IMAGERESULT_OUTOFMEMORY;
  const Int32 result = bitmap->Init(w, h, 32);
  if (result != IMAGERESULT_OK) {
    BaseBitmap::Free(bitmap);
    return result;
  }
  // BaseBitmap::Init made the alpha opaque; a canvas starts fully transparent.
  std::fill(bitmap->alpha_.begin(), bitmap->alpha_.end(), 0);
  host::SetOwner(bitmap_, nullptr);
  BaseBitmap::Free(bitmap_);
  bitmap_ = bitmap;
  host::SetOwner(bitmap_, texts_.get());
  // Must follow the bitmap swap, since the region is computed from the current width and height.
  ClearClipRegion();
  texts_->texts.clear();
  return IMAGERESULT_OK;
}

// Makes a canvas of the source's size and copies its pixels. A source without alpha becomes opaque
// instead of keeping the transparent start value.
Int32 GeClipMap::Init(const BaseBitmap* source) {
  if (!source || source->GetBw() <= 0) return IMAGERESULT_WRONGTYPE;
  const Int32 result = Init(source->GetBw(), source->GetBh(), 32);
  if (result != IMAGERESULT_OK) return result;
  // Whole vectors can be assigned because Init has just given both bitmaps the same dimensions.
  bitmap_->rgb_ = source->rgb_;
  if (source->hasAlpha_) bitmap_->alpha_ = source->alpha_;
  else std::fill(bitmap_->alpha_.begin(), bitmap_->alpha_.end(), 255);
  return IMAGERESULT_OK;
}

// Starts a new text record; pixels, colour and clip region carry over from earlier drawing.
void GeClipMap::BeginDraw() {
  drawing_ = true;
  texts_->texts.clear();
}
void GeClipMap::EndDraw() { drawing_ = false; }

// Clamping here lets Plot, Span and TextAt use the colour as bytes without further checks.
void GeClipMap::SetColor(Int32 r, Int32 g, Int32 b, Int32 a) {
  r_ = std::clamp(r, 0, 255);
  g_ = std::clamp(g, 0, 255);
  b_ = std::clamp(b, 0, 255);
  a_ = std::clamp(a, 0, 255);
}

// Both ends are inclusive. As SetClipRegion keeps the region within the bitmap, this test also
// serves as the bounds check for Plot.
bool GeClipMap::Inside(Int32 x, Int32 y) const {
  return bitmap_ && x >= clipX1_ && x <= clipX2_ && y >= clipY1_ && y <= clipY2_;
}

// Replaces colour and alpha without blending, so drawing with alpha 0 makes a pixel transparent.
void GeClipMap::Plot(Int32 x, Int32 y) {
  if (!Inside(x, y)) return;
  const size_t i = size_t(y) * bitmap_->w_ + x;
  bitmap_->rgb_[i * 3 + 0] = static_cast<unsigned char>(r_);
  bitmap_->rgb_[i * 3 + 1] = static_cast<unsigned char>(g_);
  bitmap_->rgb_[i * 3 + 2] = static_cast<unsigned char>(b_);
  bitmap_->alpha_[i] = static_cast<unsigned char>(a_);
}

// Fills x1 to x2 inclusive, after cutting both to the clip region; a span that ends up empty or
// inverted draws nothing.
void GeClipMap::Span(Int32 y, Int32 x1, Int32 x2) {
  if (y < clipY1_ || y > clipY2_) return;
  x1 = std::max(x1, clipX1_);
  x2 = std::min(x2, clipX2_);
  if (!bitmap_ || x2 < x1) return;
  // The clip region lies inside the bitmap, so the row can be written directly.
  const size_t row = size_t(y) * bitmap_->w_;
  unsigned char* rgb = bitmap_->rgb_.data() + (row + x1) * 3;
  unsigned char* alpha = bitmap_->alpha_.data() + row + x1;
  FillRgb(rgb, size_t(x2 - x1 + 1), static_cast<unsigned char>(r_), static_cast<unsigned char>(g_),
          static_cast<unsigned char>(b_));
  std::memset(alpha, a_, size_t(x2 - x1 + 1));
}

// Takes its own colour and is limited by the bitmap alone: the clip region and SetColor have no
// effect here.
void GeClipMap::SetPixelRGBA(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b, Int32 a) {
  if (!bitmap_ || x < 0 || y < 0 || x >= bitmap_->w_ || y >= bitmap_->h_) return;
  const size_t i = size_t(y) * bitmap_->w_ + x;
  bitmap_->rgb_[i * 3 + 0] = static_cast<unsigned char>(std::clamp(r, 0, 255));
  bitmap_->rgb_[i * 3 + 1] = static_cast<unsigned char>(std::clamp(g, 0, 255));
  bitmap_->rgb_[i * 3 + 2] = static_cast<unsigned char>(std::clamp(b, 0, 255));
  bitmap_->alpha_[i] = static_cast<unsigned char>(std::clamp(a, 0, 255));
}

// Outside the canvas all four values read as 0, alpha included, unlike BaseBitmap::GetAlphaPixel,
// which gives 255 there. Each output may be null.
void GeClipMap::GetPixelRGBA(Int32 x, Int32 y, Int32* r, Int32* g, Int32* b, Int32* a) const {
  Int32 v[4] = {0, 0, 0, 0};
  if (bitmap_ && x >= 0 && y >= 0 && x < bitmap_->w_ && y < bitmap_->h_) {
    const size_t i = size_t(y) * bitmap_->w_ + x;
    for (int c = 0; c < 3; ++c) v[c] = bitmap_->rgb_[i * 3 + c];
    v[3] = bitmap_->alpha_[i];
  }
  if (r) *r = v[0];
  if (g) *g = v[1];
  if (b) *b = v[2];
  if (a) *a = v[3];
}

// The corners are inclusive, so equal corners fill one pixel. Clipping comes first, which
// guarantees that Span really fills the top row before it serves as the pattern for the rest.
void GeClipMap::FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  if (x2 < x1 || y2 < y1 || !bitmap_) return;
  const Int32 top = std::max(y1, clipY1_), bottom = std::min(y2, clipY2_);
  const Int32 left = std::max(x1, clipX1_), right = std::min(x2, clipX2_);
  if (bottom < top || right < left) return;
  // The first row is filled, the others copied from it.
  Span(top, left, right);
  const size_t w = size_t(bitmap_->w_), count = size_t(right - left + 1);
  const unsigned char* rgbRow = bitmap_->rgb_.data() + (size_t(top) * w + left) * 3;
  const unsigned char* alphaRow = bitmap_->alpha_.data() + size_t(top) * w + left;
  for (Int32 y = top + 1; y <= bottom; ++y) {
    std::memcpy(bitmap_->rgb_.data() + (size_t(y) * w + left) * 3, rgbRow, count * 3);
    std::memcpy(bitmap_->alpha_.data() + size_t(y) * w + left, alphaRow, count);
  }
}

// Bresenham's algorithm with both end points drawn; dy is kept negative so that one error term
// serves all directions. From (0, 0) to (3, 1) it plots (0, 0), (1, 0), (2, 1) and (3, 1). Plot
// does the clipping, so parts outside are walked but not drawn.
void GeClipMap::Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  const Int32 dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const Int32 sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  Int32 err = dx + dy;
  for (;;) {
    Plot(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    const Int32 e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// The box is inclusive, hence the + 1 in the radii. For a box from 0 to 4 on both axes the centre
// is 2 and the radius 2.5; row 0 has half = 1.5, so it spans 0.5 to 3.5 and fills columns 1 to 3.
void GeClipMap::FillEllipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  if (x2 < x1 || y2 < y1) return;
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const double rx = (x2 - x1 + 1) / 2.0, ry = (y2 - y1 + 1) / 2.0;
  for (Int32 y = std::max(y1, clipY1_); y <= std::min(y2, clipY2_); ++y) {
    const double ny = (y - cy) / ry;
    const double rest = 1.0 - ny * ny;
    if (rest < 0) continue;
    const double half = rx * std::sqrt(rest);
    // The small tolerance keeps a pixel whose edge falls on a whole number from being lost to
    // floating-point error.
    Span(y, static_cast<Int32>(std::ceil(cx - half - 1e-9)), static_cast<Int32>(std::floor(cx + half + 1e-9)));
  }
}

// Even-odd scanline fill: each row collects the x positions where edges cross it, sorts them and
// fills between pairs. xy holds count x, y pairs, and the outline closes itself from the last
// point to the first.
void GeClipMap::FillPolygon(Int32 count, const Int32* xy) {
  if (count < 3 || !xy) return;
  Int32 top = xy[1], bottom = xy[1];
  for (Int32 i = 1; i < count; ++i) {
    top = std::min(top, xy[2 * i + 1]);
    bottom = std::max(bottom, xy[2 * i + 1]);
  }
  std::vector<double> crossings;
  for (Int32 y = std::max(top, clipY1_); y <= std::min(bottom, clipY2_); ++y) {
    crossings.clear();
    for (Int32 i = 0; i < count; ++i) {
      const Int32 j = (i + 1) % count;
      // A horizontal edge has ay equal to by and passes neither test below, so the division by by
      // - ay never meets zero.
      const double ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
      // Half-open in y, so a corner shared by two edges is counted once.
      if ((ay <= y && y < by) || (by <= y && y < ay)) crossings.push_back(ax + (y - ay) * (bx - ax) / (by - ay));
    }
    std::sort(crossings.begin(), crossings.end());
    // The right end is exclusive, like the lower end in y: a square with corners 0 and 4 fills
    // columns and rows 0 to 3. Polygons that share an edge therefore don't both paint it.
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
      Span(y, static_cast<Int32>(std::ceil(crossings[k] - 1e-9)), static_cast<Int32>(std::ceil(crossings[k + 1] - 1e-9)) - 1);
  }
}

// Cutting the region to the bitmap is what allows the drawing methods to write rows directly. A
// region entirely outside comes out inverted, and then nothing is drawn.
void GeClipMap::SetClipRegion(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  clipX1_ = std::max(x1, 0);
  clipY1_ = std::max(y1, 0);
  clipX2_ = std::min(x2, GetBw() - 1);
  clipY2_ = std::min(y2, GetBh() - 1);
}

void GeClipMap::ClearClipRegion() { SetClipRegion(0, 0, GetBw() - 1, GetBh() - 1); }

// Copies the inclusive source rectangle so that (x1, y1) lands on (x, y), replacing colour and
// alpha. Modes other than 0 draw nothing.
void GeClipMap::Blit(Int32 x, Int32 y, const GeClipMap& src, Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 mode) {
  if (mode != 0 || !src.bitmap_ || !bitmap_) return;
  const Int32 sx1 = std::max(x1, 0), sy1 = std::max(y1, 0);
  const Int32 sx2 = std::min(x2, src.GetBw() - 1), sy2 = std::min(y2, src.GetBh() - 1);
  // Blitting a map onto itself reads from a snapshot of the pixels before the copy.
  const BaseBitmap& s = *src.bitmap_;
  std::vector<unsigned char> rgbCopy, alphaCopy;
  // Without the copy, rows already written could be read again as source, and overlapping ranges
  // are not allowed for memcpy.
  if (&src == this) {
    rgbCopy = s.rgb_;
    alphaCopy = s.alpha_;
  }
  const std::vector<unsigned char>& rgb = &src == this ? rgbCopy : s.rgb_;
  const std::vector<unsigned char>& alpha = &src == this ? alphaCopy : s.alpha_;
  // The source columns and rows whose destination lies inside the clip region (which lies inside
  // the surface), then one copy per row.
  const Int64 offsetX = Int64(x) - x1, offsetY = Int64(y) - y1;
  // The clip limits are shifted back into source columns: with x = 10 and x1 = 2 the offset is 8,
  // so a clip edge at 12 means starting at source column 4. The 64-bit arithmetic keeps the shift
  // from overflowing.
  const Int64 cx1 = std::max<Int64>(sx1, clipX1_ - offsetX), cx2 = std::min<Int64>(sx2, clipX2_ - offsetX);
  const Int64 cy1 = std::max<Int64>(sy1, clipY1_ - offsetY), cy2 = std::min<Int64>(sy2, clipY2_ - offsetY);
  // The columns need this test because count is unsigned; an empty row range simply ends the loop
  // below at once.
  if (cx2 < cx1) return;
  const size_t count = size_t(cx2 - cx1 + 1);
  for (Int64 sy = cy1; sy <= cy2; ++sy) {
    const size_t si = size_t(sy) * s.w_ + size_t(cx1), di = size_t(sy + offsetY) * bitmap_->w_ + size_t(cx1 + offsetX);
    std::memcpy(bitmap_->rgb_.data() + di * 3, rgb.data() + si * 3, count * 3);
    std::memcpy(bitmap_->alpha_.data() + di, alpha.data() + si, count);
  }
}

// Looks the face up only when the font setup has changed since the last lookup. An unset font or a
// description that is no longer found falls back to the default face, and the result is null if
// the registry has none.
std::shared_ptr<const host::FontFace> GeClipMap::Face() const {
  const unsigned generation = host::FontSetupGeneration();
  if (generation != faceGeneration_) {
    face_ = font_.GetCount() ? host::FindFace(font_) : nullptr;
    if (!face_) face_ = host::DefaultFace();
    faceGeneration_ = generation;
  }
  return face_;
}

Bool GeClipMap::SetFont(const BaseContainer* description, Float size) {
  // Written as a negation so that a NaN size is refused too.
  if (!description || !(size > 0)) return false;
  // Read before the lookup: if the setup changes in between, the stored number is already old and
  // Face searches again.
  const unsigned generation = host::FontSetupGeneration();
  host::FaceRef face = host::FindFace(*description);
  if (!face) return false;
  // Members change only once a face was found, so a failed call keeps the previous font and size.
  font_ = *description;
  fontSize_ = size;
  face_ = std::move(face);
  faceGeneration_ = generation;
  return true;
}

void GeClipMap::TextAt(Int32 x, Int32 y, const String& text) {
  const host::SizedFont font{Face(), fontSize_};
  if (!bitmap_ || !font.face || text.Chars().empty() || clipX2_ < clipX1_ || clipY2_ < clipY1_) return;
  const Int64 height = host::TextHeightPx(font);
  // Glyphs may reach beyond the text cell, so the early exits allow some slack around it: a height
  // of 13 gives a margin of 15. The vertical test comes first and saves measuring the width of
  // texts far above or below.
  const Int64 margin = height + 2;
  if (Int64(y) + height - 1 + margin < clipY1_ || Int64(y) - margin > clipY2_) return;
  const Int64 width = host::TextWidthPx(font, text.Chars());
  if (Int64(x) + width - 1 + margin < clipX1_ || Int64(x) - margin > clipX2_) return;
  // Stricter than the exits above: a text is recorded only if its cell itself meets the clip
  // region, though glyph parts within the margin may still be drawn.
  const bool meets = Int64(x) + width - 1 >= clipX1_ && x <= clipX2_ && Int64(y) + height - 1 >= clipY1_ && y <= clipY2_;
  if (meets) {
    if (texts_->texts.size() >= kTextRecordLimit) texts_->texts.clear();
    // Stores the cell's inclusive corners together with the clip region in force now, as a later
    // SetClipRegion would otherwise hide how much of the text was visible.
    texts_->texts.push_back({text.ToUtf8(), x, y, static_cast<Int32>(x + width - 1), static_cast<Int32>(y + height - 1),
                             clipX1_, clipY1_, clipX2_, clipY2_, fontSize_});
  }
  const size_t stride = size_t(bitmap_->w_);
  unsigned char* rgbBase = bitmap_->rgb_.data();
  unsigned char* alphaBase = bitmap_->alpha_.data();
  const Int32 r = r_, g = g_, b = b_, a = a_;
  host::ForEachGlyph(font, text.Chars(), x, y, [&](const host::GlyphCoverage& glyph) {
    // Cutting each glyph to the clip region up front makes the pixel loop free of bounds checks.
    const Int32 gx1 = std::max(glyph.left, clipX1_), gx2 = std::min(glyph.left + glyph.w - 1, clipX2_);
    const Int32 gy1 = std::max(glyph.top, clipY1_), gy2 = std::min(glyph.top + glyph.h - 1, clipY2_);
    for (Int32 py = gy1; py <= gy2; ++py) {
      const unsigned char* cov = glyph.pixels + size_t(py - glyph.top) * glyph.w;
      for (Int32 px = gx1; px <= gx2; ++px) {
        const Int32 c = cov[px - glyph.left];
        if (!c) continue;
        const size_t i = size_t(py) * stride + size_t(px);
        unsigned char* p = rgbBase + i * 3;
        // Mixes by coverage, with 127 added to round to nearest: 255 over 0 at coverage 128 gives
        // 128, and full coverage gives the exact colour. Alpha moves towards a_ in the same way,
        // while a_ has no influence on the colour mix.
        p[0] = static_cast<unsigned char>((r * c + p[0] * (255 - c) + 127) / 255);
        p[1] = static_cast<unsigned char>((g * c + p[1] * (255 - c) + 127) / 255);
        p[2] = static_cast<unsigned char>((b * c + p[2] * (255 - c) + 127) / 255);
        alphaBase[i] = static_cast<unsigned char>((a * c + alphaBase[i] * (255 - c) + 127) / 255);
      }
    }
  });
}

namespace {
// A total over all clip maps, raised by GetTextWidth alone. Relaxed order is enough because no
// other data depends on it.
std::atomic<UInt64> g_measuredCharacters{0};
}  // namespace

Int32 GeClipMap::GetTextWidth(const String& text) const {
  g_measuredCharacters.fetch_add(text.Chars().size(), std::memory_order_relaxed);
  return host::TextWidthPx({Face(), fontSize_}, text.Chars());
}

Int32 GeClipMap::GetTextHeight() const { return host::TextHeightPx({Face(), fontSize_}); }

// Without a face in the registry the result is an empty container.
BaseContainer GeClipMap::GetDefaultFont(Int32 type) {
  const host::FaceRef face = host::DefaultFace();
  return face ? host::FaceDescription(*face) : BaseContainer();
}

// Groups the faces by family in order of first appearance. Two faces of one family followed by one
// of another give entry 1 with subentries 1 and 2, and entry 2 with subentry 1. Earlier contents
// of out are dropped.
void GeClipMap::EnumerateFonts(BaseContainer* out, Int32 sortMode) {
  if (!out) return;
  out->FlushAll();
  std::vector<std::pair<std::string, BaseContainer>> families;
  for (const auto& face : host::RegistryFaces()) {
    auto it = std::find_if(families.begin(), families.end(), [&](const auto& f) { return f.first == face->family; });
    if (it == families.end()) {
      families.emplace_back(face->family, BaseContainer());
      // Adding an element may move the vector's storage, so the iterator is taken afresh.
      it = families.end() - 1;
    }
    it->second.SetContainer(it->second.GetCount() + 1, host::FaceDescription(*face));
  }
  Int32 id = 1;
  for (const auto& family : families) out->SetContainer(id++, family.second);
}

Bool GeClipMap::GetFontName(const BaseContainer* description, Int32 kind, String* name) {
  if (!description || !name) return false;
  return host::DescriptionName(*description, kind, *name);
}

}  // namespace cinema

namespace cinema_test {

std::vector<ClipMapText> ClipMaps::Texts(const cinema::GeClipMap& map) {
  const cinema::host::ClipMapTextList* list = cinema::host::ClipMapAccess::Texts(map);
  return list ? list->texts : std::vector<ClipMapText>();
}

cinema::UInt64 ClipMaps::MeasuredCharacters() { return cinema::g_measuredCharacters.load(std::memory_order_relaxed); }

// Returns the first exact match in drawing order, or null. The pointer leads into the caller's
// vector and is valid only as long as that vector is unchanged.
const ClipMapText* ClipMaps::FindText(const std::vector<ClipMapText>& texts, const std::string& text) {
  for (const auto& t : texts)
    if (t.text == text) return &t;
  return nullptr;
}

}  // namespace cinema_test
