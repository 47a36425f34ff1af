// The font registry: TrueType faces read from a folder list with stb_truetype (names from the
// font's name table), the fixed-metrics and empty test modes, and text measuring and rasterising
// for clip maps and user areas. The face list is rebuilt when the folder list or mode changes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "raster/font_registry.h"
#include "core/host_state.h"
#include "clipmap_control.h"

namespace cinema::host {

// Per-face memo of what stb_truetype answers: glyph index per character, horizontal advance per
// glyph, kerning per glyph pair (all in font units, so valid at every size) and rendered glyph
// bitmaps per (glyph, scale, subpixel shift). Bounded: a table past its limit starts afresh.
struct FaceCache {
  // Box edges are relative to the pen position and the baseline, with y growing downwards, so y0
  // is usually negative. The pixels are rows of x1 - x0 coverage bytes; a blank glyph such as a
  // space keeps none.
  struct Rendered {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<unsigned char> pixels;
  };
  // Guards the four tables. CacheSession holds it for a whole text, and Clear leaves the locking
  // to its caller.
  std::mutex mutex;
  std::unordered_map<char32_t, int> glyphs;
  std::unordered_map<int, int> advances;
  std::unordered_map<unsigned long long, int> kerning;
  // Scale and shift are compared by their bits, so equality and hash agree exactly and only the
  // very same float finds a bitmap again.
  struct RenderKey {
    int glyph = 0;
    std::uint32_t scaleBits = 0, shiftBits = 0;
    bool operator==(const RenderKey& o) const {
      return glyph == o.glyph && scaleBits == o.scaleBits && shiftBits == o.shiftBits;
    }
  };
  struct RenderKeyHash {
    size_t operator()(const RenderKey& k) const {
      return std::hash<unsigned long long>()((static_cast<unsigned long long>(k.scaleBits) << 32 | k.shiftBits) ^
                                             static_cast<unsigned long long>(k.glyph) * 0x9e3779b97f4a7c15ull);
    }
  };
  std::unordered_map<RenderKey, std::shared_ptr<const Rendered>, RenderKeyHash> rendered;

  void Clear() {
    glyphs.clear();
    advances.clear();
    kerning.clear();
    rendered.clear();
  }
};

namespace {

// Read once as a session starts, so switching it leaves a text already under way as it was.
std::atomic<bool> g_cachesEnabled{true};
std::atomic<unsigned> g_generation{1};
std::atomic<long long> g_cacheHits{0};

constexpr size_t kCacheLimit = 8192;
constexpr size_t kRenderedLimit = 2048;

// The lookups of one text: one lock of the face's cache for the whole text, or plain computation
// while the caches are off.
class CacheSession {
  // Returns the value by copy, so emptying a full table can't invalidate what a caller holds. With
  // limit 8192, the miss that finds 8192 entries empties the table and leaves just the new one.
  template <typename Map, typename Key, typename Compute>
  auto Get(Map FaceCache::*table, const Key& key, Compute compute, size_t limit) {
    if (!cache_) return compute();
    auto& map = cache_->*table;
    auto it = map.find(key);
    if (it != map.end()) {
      ++hits_;
      return it->second;
    }
    auto value = compute();
    if (map.size() >= limit) map.clear();
    map.emplace(key, value);
    return value;
  }

 public:
  // The cache pointer is null when the caches are off or the face has none; Get then computes each
  // answer and no lock is taken. The face must outlive the session, which keeps only a reference
  // and a raw pointer.
  explicit CacheSession(const FontFace& face)
      : face_(face), cache_(g_cachesEnabled.load(std::memory_order_relaxed) ? face.cache.get() : nullptr) {
    if (cache_) lock_ = std::unique_lock<std::mutex>(cache_->mutex);
  }
  ~CacheSession() {
    // Hits are gathered in a plain counter and added once here, which spares an atomic operation
    // per lookup.
    if (hits_) g_cacheHits.fetch_add(hits_, std::memory_order_relaxed);
  }
  CacheSession(const CacheSession&) = delete;
  CacheSession& operator=(const CacheSession&) = delete;

  int Glyph(char32_t c) {
    return Get(&FaceCache::glyphs, c, [&] { return stbtt_FindGlyphIndex(&face_.info, static_cast<int>(c)); },
               kCacheLimit);
  }

  int Advance(int glyph) {
    return Get(&FaceCache::advances, glyph, [&] {
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&face_.info, glyph, &advance, &bearing);
      return advance;
    }, kCacheLimit);
  }

  int Kern(int left, int right) {
    // The left glyph fills the upper half and the right one the lower, so (36, 57) and (57, 36)
    // are separate entries. Casting through unsigned keeps a sign bit from spreading into the
    // upper half.
    const unsigned long long key = (static_cast<unsigned long long>(static_cast<unsigned>(left)) << 32) |
                                   static_cast<unsigned>(right);
    return Get(&FaceCache::kerning, key, [&] { return stbtt_GetGlyphKernAdvance(&face_.info, left, right); },
               kCacheLimit);
  }

  std::shared_ptr<const FaceCache::Rendered> Render(int glyph, float scale, float shift) {
    FaceCache::RenderKey key;
    key.glyph = glyph;
    std::memcpy(&key.scaleBits, &scale, sizeof key.scaleBits);
    std::memcpy(&key.shiftBits, &shift, sizeof key.shiftBits);
    return Get(&FaceCache::rendered, key, [&] {
      auto r = std::make_shared<FaceCache::Rendered>();
      stbtt_GetGlyphBitmapBoxSubpixel(&face_.info, glyph, scale, scale, shift, 0, &r->x0, &r->y0, &r->x1, &r->y1);
      const int gw = r->x1 - r->x0, gh = r->y1 - r->y0;
      // A blank glyph is cached too, with its empty box, so its lookup also counts as a hit next
      // time.
      if (gw > 0 && gh > 0) {
        r->pixels.assign(size_t(gw) * gh, 0);
        stbtt_MakeGlyphBitmapSubpixel(&face_.info, r->pixels.data(), gw, gh, gw, scale, scale, shift, 0, glyph);
      }
      // The pointer-to-const type is spelled out to match the table's values; returning r itself
      // would give Get two different return types.
      return std::shared_ptr<const FaceCache::Rendered>(std::move(r));
    }, kRenderedLimit);
  }

 private:
  const FontFace& face_;
  FaceCache* cache_;
  std::unique_lock<std::mutex> lock_;
  long long hits_ = 0;
};

// Keys of a font description container (our numbering).
enum : Int32 { kDescFamily = 500, kDescStyle = 501, kDescDisplay = 502, kDescFile = 503 };

constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kFixedFamily = "Stand-in Fixed";

struct Registry {
  // Guards all fields of the registry. Where a second mutex is needed, this one is taken first:
  // before the state's in Refresh and before a face cache's in ResetFonts.
  std::mutex mutex;
  cinema_test::FontMode mode = cinema_test::FontMode::Normal;
  Int32 fixedAdvance = 7;
  std::vector<std::string> folders;  // empty: the default folders
  std::string loadedKey;
  // Order counts: searches take the first match, and the front face is the fallback default.
  std::vector<FaceRef> faces;
  // Set by every change of mode, advance or folders; with the plugin path seen last it lets a
  // lookup skip rebuilding the key while nothing changed.
  bool dirty = true;
  std::string lastPluginPath;
  // Files registered by test control under a family and style of the test's choosing; they come
  // before the folders' faces.
  struct Registered {
    std::string path, family, style;
  };
  std::vector<Registered> registered;
};

// Marks the face list for rebuilding. Caller holds the registry's mutex.
void MarkDirty(Registry& reg) {
  reg.dirty = true;
  // The number moves on at once, while the rebuild itself waits for the next lookup.
  g_generation.fetch_add(1);
}

Registry& GetRegistry() {
  static Registry* registry = new Registry();  // never destroyed: faces may be used at exit
  return *registry;
}

// The length counts bytes, and an odd last byte is ignored. A surrogate pair becomes one
// character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step of two
// passes its second half.
std::string Utf16BeToUtf8(const char* data, int length) {
  std::u32string chars;
  for (int i = 0; i + 1 < length; i += 2) {
    char32_t c = (char32_t(static_cast<unsigned char>(data[i])) << 8) | static_cast<unsigned char>(data[i + 1]);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < length) {
      const char32_t low =
          (char32_t(static_cast<unsigned char>(data[i + 2])) << 8) | static_cast<unsigned char>(data[i + 3]);
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    chars.push_back(c);
  }
  return EncodeUtf8(chars);
}

// A name of the font's name table: Windows Unicode English first, then Macintosh Roman.
std::string NameString(const stbtt_fontinfo& info, int nameId) {
  // stb_truetype returns a pointer into the font's own bytes without a terminating zero, so the
  // length in bytes has to go with it.
  int length = 0;
  if (const char* s = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP,
                                              STBTT_MS_LANG_ENGLISH, nameId))
    return Utf16BeToUtf8(s, length);
  if (const char* s = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MAC, STBTT_MAC_EID_ROMAN,
                                              STBTT_MAC_LANG_ENGLISH, nameId))
    return std::string(s, size_t(length));
  return std::string();
}

std::shared_ptr<FontFace> LoadFace(const std::filesystem::path& path) {
  auto face = std::make_shared<FontFace>();
  // The bytes must be in place before stbtt_InitFont and stay where they are afterwards, because
  // info keeps a pointer into them, not a copy.
  if (!ReadFileBytes(Filename(path.string()), face->bytes) || face->bytes.size() < 12) return nullptr;
  const int offset = stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes.data(), offset)) return nullptr;
  int lineGap = 0;
  stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &lineGap);
  // ScaleOf divides by this difference, so a face where it is zero or negative is refused. Descent
  // is normally negative, which makes it the full height.
  if (face->ascent - face->descent <= 0) return nullptr;
  // Name ids 1, 2 and 4 are the family, style and full name. A font without a family name goes by
  // its file name without the extension, and a missing full name is put together from the other
  // two.
  face->family = NameString(face->info, 1);
  face->style = NameString(face->info, 2);
  face->display = NameString(face->info, 4);
  if (face->family.empty()) face->family = path.stem().string();
  if (face->display.empty()) face->display = face->family + (face->style.empty() ? "" : " " + face->style);
  face->path = path.string();
  face->cache = std::make_shared<FaceCache>();
  return face;
}

std::vector<std::string> EffectiveFolders(const Registry& reg) {
  // Folders set explicitly replace the defaults altogether; they are not added to them.
  if (!reg.folders.empty()) return reg.folders;
  std::vector<std::string> out;
  const Filename plugin = GeGetPluginPath();
  if (plugin.IsPopulated()) out.push_back((plugin + Filename("res") + Filename("fonts")).GetPath());
  out.push_back(kSystemFontFolder);
  return out;
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Reloads the face list when the mode or the folders changed. Caller holds the registry's mutex.
void Refresh(Registry& reg) {
  {
    auto& st = GetState();
    std::lock_guard lock(st.mutex);
    // The plugin path matters only while the default folders are in use, since EffectiveFolders
    // reads it just then.
    const bool pluginSame = !reg.folders.empty() || st.pluginPath == reg.lastPluginPath;
    if (!reg.dirty && pluginSame) return;
    reg.dirty = false;
    reg.lastPluginPath = st.pluginPath;
  }
  // The key joins all the settings that shape the list: with advance 7, no registered files and
  // folders /a and /b it ends in "|7|/a|/b".
  std::string key = std::to_string(int(reg.mode)) + "|" + std::to_string(reg.fixedAdvance);
  for (const auto& r : reg.registered) key += "|+" + r.path + "/" + r.family + "/" + r.style;
  const std::vector<std::string> folders = EffectiveFolders(reg);
  for (const auto& f : folders) key += "|" + f;
  // An equal key keeps the faces and with them their filled glyph caches, even after a setter has
  // run.
  if (key == reg.loadedKey) return;
  // Stored before loading, so a file or folder that fails isn't tried again until a setting
  // changes.
  reg.loadedKey = key;
  reg.faces.clear();
  if (reg.mode == cinema_test::FontMode::Empty) return;
  if (reg.mode == cinema_test::FontMode::FixedMetrics) {
    auto face = std::make_shared<FontFace>();
    face->family = kFixedFamily;
    face->style = "Regular";
    face->display = std::string(kFixedFamily) + " Regular";
    // No font data lies behind this face, so measuring and drawing test this flag before they
    // touch info or the cache.
    face->fixed = true;
    face->fixedAdvance = reg.fixedAdvance;
    reg.faces.push_back(face);
    return;
  }
  for (const auto& r : reg.registered) {
    auto face = LoadFace(r.path);
    if (!face) continue;
    // The given names replace the font's own before the duplicate test. The first registration of
    // a family and style wins, and it also hides a folder face of the same names.
    face->family = r.family;
    face->style = r.style;
    face->display = r.family + (r.style.empty() ? "" : " " + r.style);
    const bool known = std::any_of(reg.faces.begin(), reg.faces.end(), [&](const FaceRef& f) {
      return f->family == face->family && f->style == face->style;
    });
    if (!known) reg.faces.push_back(face);
  }
  for (const auto& folder : folders) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code, a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string ext = LowerAscii(entry.path().extension().string());
      if (entry.is_regular_file(ec) && (ext == ".ttf" || ext == ".otf")) files.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting settles which of two files with the same family and
    // style is kept: the first by path.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      auto face = LoadFace(file);
      if (!face) continue;
      const bool known = std::any_of(reg.faces.begin(), reg.faces.end(), [&](const FaceRef& f) {
        return f->family == face->family && f->style == face->style;
      });
      if (!known) reg.faces.push_back(face);
    }
  }
}

float ScaleOf(const SizedFont& font) {
  const FontFace& f = *font.face;
  // Converts font units to pixels so that ascent to descent spans the size: ascent 1900, descent
  // -500 and size 24 give 24 / 2400 = 0.01.
  return static_cast<float>(font.size / double(f.ascent - f.descent));
}

}  // namespace

// Hands out a copy of the list, so the caller can walk it without the registry's mutex.
std::vector<FaceRef> RegistryFaces() {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  Refresh(reg);
  return reg.faces;
}

namespace {

// The default face among the registry's faces.
FaceRef DefaultFaceOf(const std::vector<FaceRef>& faces) {
  for (const auto& f : faces)
    if (f->family == "DejaVu Sans" && f->style == "Book") return f;
  return faces.empty() ? nullptr : faces.front();
}

}  // namespace

FaceRef DefaultFace() {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  Refresh(reg);
  return DefaultFaceOf(reg.faces);
}

// Family and style must match exactly and no default steps in, so null tells the caller that the
// described font isn't there. A path that no longer fits is forgiven, since the second search
// ignores it.
FaceRef FindFace(const BaseContainer& description) {
  const std::string file = description.GetString(kDescFile).ToUtf8();
  const std::string family = description.GetString(kDescFamily).ToUtf8();
  const std::string style = description.GetString(kDescStyle).ToUtf8();
  if (family.empty()) return nullptr;
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  Refresh(reg);
  for (const auto& f : reg.faces)
    if (f->path == file && f->family == family && f->style == style) return f;
  for (const auto& f : reg.faces)
    if (f->family == family && f->style == style) return f;
  return nullptr;
}

// The search widens in steps: family and style, then the first face of the family in whatever
// style, then the default. Null comes back only when the registry has no faces.
FaceRef FindFaceByName(const std::string& family, const std::string& style) {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  Refresh(reg);
  for (const auto& f : reg.faces)
    if (f->family == family && f->style == style) return f;
  for (const auto& f : reg.faces)
    if (f->family == family) return f;
  // Goes through the helper because DefaultFace would lock the mutex already held here.
  return DefaultFaceOf(reg.faces);
}

BaseContainer FaceDescription(const FontFace& face) {
  BaseContainer bc(1000494);
  bc.SetString(kDescFamily, String(face.family));
  bc.SetString(kDescStyle, String(face.style));
  bc.SetString(kDescDisplay, String(face.display));
  bc.SetString(kDescFile, String(face.path));
  return bc;
}

Bool DescriptionName(const BaseContainer& description, Int32 kind, String& out) {
  // Kinds 0, 1 and 2 ask for the display name, family and style; other kinds fail. The type test
  // tells a missing entry from an empty string, and a failure leaves out as it was.
  const Int32 id = kind == 0 ? kDescDisplay : kind == 1 ? kDescFamily : kind == 2 ? kDescStyle : -1;
  if (id < 0 || description.GetType(id) != DA_STRING) return false;
  out = description.GetString(id);
  return true;
}

Int32 TextWidthPx(const SizedFont& font, const std::u32string& text) {
  if (!font.face || text.empty()) return 0;
  const FontFace& f = *font.face;
  if (f.fixed) return f.fixedAdvance * static_cast<Int32>(text.size());
  const float scale = ScaleOf(font);
  CacheSession cache(f);
  // The sum stays fractional and is rounded once at the end, so errors don't add up: three
  // advances of 5.4 give 16.2 and so 16, where rounding each would give 15.
  double pen = 0;
  int previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int glyph = cache.Glyph(text[i]);
    // Kerning belongs to the gap before this glyph, so the first glyph has none.
    if (i > 0) pen += cache.Kern(previous, glyph) * double(scale);
    pen += cache.Advance(glyph) * double(scale);
    previous = glyph;
  }
  return static_cast<Int32>(std::floor(pen + 0.5));
}

Int32 TextHeightPx(const SizedFont& font) {
  if (!font.face) return 0;
  if (font.face->fixed) return font.face->fixedHeight;
  // The small subtraction keeps a size a hair above a whole number from gaining a row:
  // 12.0000000001 gives 12, while 12.3 gives 13.
  return std::max<Int32>(1, static_cast<Int32>(std::ceil(font.size - 1e-9)));
}

void ForEachGlyph(const SizedFont& font, const std::u32string& text, Int32 x, Int32 y,
                  const std::function<void(const GlyphCoverage&)>& each) {
  if (!font.face || text.empty()) return;
  const FontFace& f = *font.face;
  if (f.fixed) {
    // Each visible character is a solid block: columns 0..advance-2 (at least one), rows 2..height-3.
    const Int32 inkWidth = std::max(1, f.fixedAdvance - 1);
    const Int32 inkHeight = f.fixedHeight - 4;
    if (inkHeight <= 0) return;
    const std::vector<unsigned char> block(size_t(inkWidth) * inkHeight, 255);
    for (size_t i = 0; i < text.size(); ++i) {
      // Spaces and control characters draw nothing but still take up their cell, as the position
      // comes from the index.
      if (text[i] <= U' ') continue;
      each({x + static_cast<Int32>(i) * f.fixedAdvance, y + 2, inkWidth, inkHeight, block.data()});
    }
    return;
  }
  const float scale = ScaleOf(font);
  // The given y is the top of the line: with y 10, ascent 1900 and scale 0.01 the baseline falls
  // on row 29.
  const Int32 baseline = y + static_cast<Int32>(std::floor(f.ascent * scale + 0.5f));
  float pen = static_cast<float>(x);
  int previous = 0;
  // The face's cache stays locked while the callback runs, so the callback must not measure or
  // draw text in the same face; the mutex isn't recursive.
  CacheSession cache(f);
  for (size_t i = 0; i < text.size(); ++i) {
    const int glyph = cache.Glyph(text[i]);
    if (i > 0) pen += cache.Kern(previous, glyph) * scale;
    // Floor keeps the shift between 0 and 1 on both sides of zero: pen 10.25 gives column 10 and
    // shift 0.25, pen -0.25 gives column -1 and shift 0.75.
    const float fx = std::floor(pen);
    const float shift = pen - fx;
    // Holding the shared pointer keeps the pixels valid during the callback; one that needs them
    // later must copy them.
    const auto r = cache.Render(glyph, scale, shift);
    const int gw = r->x1 - r->x0, gh = r->y1 - r->y0;
    if (gw > 0 && gh > 0) each({static_cast<Int32>(fx) + r->x0, baseline + r->y0, gw, gh, r->pixels.data()});
    pen += cache.Advance(glyph) * scale;
    previous = glyph;
  }
}

void RasteriseText(const SizedFont& font, const std::u32string& text, Int32 x, Int32 y,
                   const std::function<void(Int32, Int32, Int32)>& plot) {
  ForEachGlyph(font, text, x, y, [&](const GlyphCoverage& g) {
    // Pixels without coverage are skipped, so plot receives values from 1 to 255.
    for (Int32 gy = 0; gy < g.h; ++gy)
      for (Int32 gx = 0; gx < g.w; ++gx)
        if (const int c = g.pixels[size_t(gy) * g.w + gx]) plot(g.left + gx, g.top + gy, c);
  });
}

unsigned FontSetupGeneration() { return g_generation.load(std::memory_order_relaxed); }

void ResetFonts() {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  reg.mode = cinema_test::FontMode::Normal;
  MarkDirty(reg);
  reg.fixedAdvance = 7;
  reg.folders.clear();
  reg.registered.clear();
  // If the settings end up as they were loaded, Refresh keeps these faces, so their caches have to
  // be emptied here.
  for (const auto& face : reg.faces) {
    if (!face->cache) continue;
    std::lock_guard cacheLock(face->cache->mutex);
    face->cache->Clear();
  }
  g_cachesEnabled = true;
  g_cacheHits = 0;
}

}  // namespace cinema::host

namespace cinema_test {

void Fonts::SetMode(FontMode mode) {
  auto& reg = cinema::host::GetRegistry();
  std::lock_guard lock(reg.mutex);
  // Takes effect at the next lookup, which rebuilds the list.
  reg.mode = mode;
  cinema::host::MarkDirty(reg);
}

void Fonts::SetFixedAdvance(Int32 advance) {
  auto& reg = cinema::host::GetRegistry();
  std::lock_guard lock(reg.mutex);
  // Values below 1 become 1, so character cells never collapse or run backwards.
  reg.fixedAdvance = std::max<Int32>(1, advance);
  cinema::host::MarkDirty(reg);
}

void Fonts::SetFolders(const std::vector<std::string>& folders) {
  auto& reg = cinema::host::GetRegistry();
  std::lock_guard lock(reg.mutex);
  reg.folders = folders;
  cinema::host::MarkDirty(reg);
}

bool FontFiles::Register(const std::string& path, const std::string& family, const std::string& style) {
  // The trial load runs before the mutex is taken and its face is dropped; Refresh loads the file
  // again. A file that fails here leaves the registry unchanged.
  if (family.empty() || !cinema::host::LoadFace(path)) return false;
  auto& reg = cinema::host::GetRegistry();
  std::lock_guard lock(reg.mutex);
  reg.registered.push_back({path, family, style});
  cinema::host::MarkDirty(reg);
  return true;
}

std::vector<std::string> Fonts::FaceNames() {
  std::vector<std::string> out;
  for (const auto& f : cinema::host::RegistryFaces()) out.push_back(f->family + " / " + f->style);
  return out;
}

// The tables are kept while the caches are off, so switching them on again finds them still
// filled.
void FontCaches::SetEnabled(bool on) { cinema::host::g_cachesEnabled = on; }

void FontCaches::Clear() {
  // Walks a copy of the list, so the registry's mutex isn't held while waiting for a cache in use.
  for (const auto& face : cinema::host::RegistryFaces()) {
    if (!face->cache) continue;
    std::lock_guard lock(face->cache->mutex);
    face->cache->Clear();
  }
  cinema::host::g_cacheHits = 0;
}

// Covers sessions that have ended; a text still in progress adds its hits when it finishes.
long long FontCaches::Hits() { return cinema::host::g_cacheHits.load(); }

}  // namespace cinema_test
