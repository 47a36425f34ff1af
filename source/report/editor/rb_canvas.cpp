// The editor canvas over one host clip map: font discovery and calibration against fixed sample
// widths, the cached font-size search, pixel rounding, the clip stack, fills, text, the scaled
// picture cache and DrawPage.
#include "report/editor/rb_canvas.h"

#include <algorithm>
#include <cmath>

#include "report/model/report_number_text.h"

namespace cinema {

namespace {

// Widths of kRbFontSample at nominal size 100, by role. Whatever font is found is scaled towards
// these, so that text takes about the same room on machines with different fonts.
constexpr double kReferenceWidth[kRbRoleCount] = {2548.83, 2611.13, 2723.49, 2562.7, 2723.1};
// Ascent and descent are fractions of the font size; Baseline uses them to centre a line of text.
constexpr double kLineAscent[kRbRoleCount] = {1.08, 1.08, 1.08, 0.91, 0.91};
constexpr double kLineDescent[kRbRoleCount] = {0.25, 0.25, 0.25, 0.21, 0.21};
constexpr const char* kRoleName[kRbRoleCount] = {"Ui", "UiSemibold", "UiBold", "Paper", "PaperBold"};
constexpr double kMinScale = 0.4, kMaxScale = 2.5;
constexpr int kProbeWidth = 3000, kProbeHeight = 260;
constexpr double kProbeSize = 100;
constexpr size_t kPictureCacheLimit = 49;
constexpr int kListedLimit = 24;

// px(v) = floor(v + 0.5); false for a value that is not finite (the call then draws nothing).
// Finite values are held to +-2^30 so that later sums stay inside int.
bool Px(double v, int& out) {
  // Halves round upwards for both signs: 2.5 gives 3 and -2.5 gives -2, so a shape keeps its pixel
  // size when it crosses zero.
  if (!std::isfinite(v)) return false;
  out = static_cast<int>(std::clamp(std::floor(v + 0.5), -1073741824.0, 1073741824.0));
  return true;
}

int Channel(double c) {
  // Catches NaN, which the clamps below would let through to the integer cast. Otherwise 0.5 gives
  // 255 x 0.5 + 0.5 = 128.
  if (!(c == c)) return 0;
  return std::clamp(static_cast<int>(std::clamp(255 * c + 0.5, -1.0, 256.0)), 0, 255);
}

// Only A to Z change, so the bytes of multi-byte UTF-8 characters stay intact.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A name of a font description, lower-cased; empty when unavailable.
std::string FontName(const BaseContainer& font, Int32 kind) {
  String name;
  if (!GeClipMap::GetFontName(&font, kind, &name)) return std::string();
  return LowerAscii(name.ToUtf8());
}

// The process-wide list of installed fonts, loaded once.
struct FontList {
  bool loaded = false;
  std::vector<BaseContainer> fonts;
};

FontList& TheFontList() {
  static FontList list;
  return list;
}

// An entry with a family name is taken as a font and not searched further; a nameless one is
// treated as a group. Starting from depth 0, groups are opened down to depth 2, which bounds the
// recursion.
void CollectFonts(const BaseContainer& node, int depth, std::vector<BaseContainer>& out) {
  for (Int32 i = 0;; ++i) {
    const Int32 id = node.GetIndexId(i);
    if (id == -1) break;
    const BaseContainer* sub = node.GetContainerInstance(id);
    if (!sub) continue;
    String family;
    if (GeClipMap::GetFontName(sub, GE_FONT_NAME_FAMILY, &family) && !family.ToUtf8().empty()) {
      out.push_back(*sub);
    } else if (depth <= 1) {
      CollectFonts(*sub, depth + 1, out);
    }
  }
}

const std::vector<BaseContainer>& LoadFontList() {
  FontList& list = TheFontList();
  if (!list.loaded) {
    BaseContainer installed;
    GeClipMap::EnumerateFonts(&installed, 0);
    CollectFonts(installed, 0, list.fonts);
    // Set even when no font was found, so an empty result is not enumerated again until
    // RbReleaseFontList.
    list.loaded = true;
  }
  return list.fonts;
}

// The family order outranks the style order, and both outrank the order of the installed list. The
// wanted names must be lower case because the host's names are lowered before the exact
// comparison. `out` is untouched on failure, so callers can assign their own fallback.
bool FindFont(const std::vector<std::string>& families, const std::vector<std::string>& styles, BaseContainer& out) {
  const std::vector<BaseContainer>& fonts = LoadFontList();
  for (const auto& family : families)
    for (const auto& style : styles)
      for (const auto& font : fonts) {
        String f, s;
        if (!GeClipMap::GetFontName(&font, GE_FONT_NAME_FAMILY, &f) || !GeClipMap::GetFontName(&font, GE_FONT_NAME_STYLE, &s))
          continue;
        if (LowerAscii(f.ToUtf8()) == family && LowerAscii(s.ToUtf8()) == style) {
          out = font;
          return true;
        }
      }
  return false;
}

}  // namespace

double RbReferenceWidth(int role) { return role >= 0 && role < kRbRoleCount ? kReferenceWidth[role] : 0; }

// The next LoadFontList enumerates again. Canvases that already discovered their fonts hold copies
// and are not affected.
void RbReleaseFontList() {
  FontList& list = TheFontList();
  std::vector<BaseContainer>().swap(list.fonts);  // frees the storage too, not only the entries
  list.loaded = false;
}

RbCanvas::RbCanvas() = default;

RbCanvas::~RbCanvas() {
  DropPictures();
  GeClipMap::Free(surface_);
}

// On failure `drawing_` is not set, so the drawing calls that follow return at once. Sizes below 1
// are raised to 1.
bool RbCanvas::BeginDraw(int w, int h) {
  if (!surface_) {
    surface_ = GeClipMap::Alloc();
    if (!surface_) return false;
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  // The surface is initialised again only when the size changes; repeated draws at one size reuse
  // it.
  if (w != width_ || h != height_) {
    if (surface_->Init(w, h, 32) != IMAGERESULT_OK) return false;
    width_ = w;
    height_ = h;
  }
  if (!fontsDiscovered_) DiscoverFonts();
  surface_->BeginDraw();
  drawing_ = true;
  // Makes the next SetFont really select a font; a role left from the previous draw would let its
  // shortcut skip the host call.
  currentRole_ = kRbRoleNone;
  clips_.clear();
  surface_->SetClipRegion(0, 0, width_ - 1, height_ - 1);
  return true;
}

void RbCanvas::EndDraw() {
  if (drawing_ && surface_) surface_->EndDraw();
  drawing_ = false;
}

BaseBitmap* RbCanvas::Bitmap() const { return surface_ ? surface_->GetBitmap() : nullptr; }

// Frees the scaled copies only; the source bitmaps belong to the caller.
void RbCanvas::DropPictures() {
  for (auto& picture : pictures_) GeClipMap::Free(picture.scaled);
  pictures_.clear();
}

// Picks a font for each role, then measures it on a scratch clip map to get the size scale and ink
// ascent, and finally writes a text report. If the scratch map fails, both measures keep the
// values they had.
void RbCanvas::DiscoverFonts() {
  const BaseContainer systemFont = GeClipMap::GetDefaultFont(GE_FONT_DEFAULT_SYSTEM);
  const std::vector<std::string> regular = {"regular", "normal", "book", "standard"};
  const std::vector<std::string> bold = {"bold", "gras", "fett", "grassetto", "negrita", "negrito", "vet"};
  using RbFontRole::Paper, RbFontRole::PaperBold, RbFontRole::Ui, RbFontRole::UiBold, RbFontRole::UiSemibold;
  // The order of these assignments matters, because later roles fall back on earlier ones:
  // semibold tries bold and then Ui, bold takes semibold, and PaperBold takes Paper.
  if (!FindFont({"segoe ui", "helvetica neue", "arial"}, regular, fonts_[Ui])) fonts_[Ui] = systemFont;
  if (!FindFont({"segoe ui", "helvetica neue"}, {"semibold", "demibold", "medium"}, fonts_[UiSemibold]) &&
      !FindFont({"segoe ui", "helvetica neue", "arial"}, bold, fonts_[UiSemibold]))
    fonts_[UiSemibold] = fonts_[Ui];
  if (!FindFont({"segoe ui", "helvetica neue", "arial"}, bold, fonts_[UiBold])) fonts_[UiBold] = fonts_[UiSemibold];
  if (!FindFont({"arial", "helvetica"}, regular, fonts_[Paper])) fonts_[Paper] = systemFont;
  if (!FindFont({"arial", "helvetica"}, bold, fonts_[PaperBold])) fonts_[PaperBold] = fonts_[Paper];

  GeClipMap* probe = GeClipMap::Alloc();
  if (probe && probe->Init(kProbeWidth, kProbeHeight, 32) == IMAGERESULT_OK) {
    probe->BeginDraw();
    const String sample(kRbFontSample);
    const String letter("H");
    for (int role = 0; role < kRbRoleCount; ++role) {
      probe->SetFont(&fonts_[role], kProbeSize);
      const double measured = probe->GetTextWidth(sample);
      // A Ui font measuring 2400 gets 2548.83 / 2400 = 1.062. A width below 1 counts as no
      // measurement and leaves the scale at 1.
      double scale = measured >= 1 ? kReferenceWidth[role] / measured : 1.0;
      scale = std::clamp(scale, kMinScale, kMaxScale);
      scale_[role] = scale;
      probe->SetFont(&fonts_[role], kProbeSize * scale);
      probe->SetColor(0, 0, 0, 255);
      // Blackens the whole area scanned below, which also wipes the letter of the previous role.
      probe->FillRect(0, 0, 299, 259);
      probe->SetColor(255, 255, 255, 255);
      // H stands on the baseline with no descender, so its lowest lit row marks the baseline.
      probe->TextAt(20, 20, letter);
      int bottom = -1;
      // Scans from the bottom row up and stops at the first lit one; red alone is enough because
      // the letter is white on black.
      for (int y = kProbeHeight - 1; y >= 0 && bottom < 0; --y)
        for (int x = 0; x < 300; ++x) {
          Int32 r = 0;
          probe->GetPixelRGBA(x, y, &r, nullptr, nullptr, nullptr);
          if (r > 128) {
            bottom = y;
            break;
          }
        }
      // The letter was placed at row 20, so a lowest row of 110 means 91 rows of ink, or 0.91 of
      // the nominal size 100. DrawText uses this to get from a baseline to the top the host
      // expects.
      if (bottom > 20) inkAscent_[role] = (bottom - 19) / 100.0;
    }
    probe->EndDraw();
  }
  GeClipMap::Free(probe);

  fontReport_.clear();
  for (int role = 0; role < kRbRoleCount; ++role) {
    fontReport_ += "font " + std::string(kRoleName[role]) + ": family '" + FontName(fonts_[role], GE_FONT_NAME_FAMILY) +
                   "' style '" + FontName(fonts_[role], GE_FONT_NAME_STYLE) + "' display '" +
                   FontName(fonts_[role], GE_FONT_NAME_DISPLAY) + "' scale " + RbFixed(scale_[role], 3) +
                   " ink ascent " + RbFixed(inkAscent_[role], 3) + "\n";
  }
  const std::vector<BaseContainer>& fonts = LoadFontList();
  int listed = 0;
  for (const auto& font : fonts) {
    if (listed >= kListedLimit) break;
    const std::string family = FontName(font, GE_FONT_NAME_FAMILY);
    if (family.find("segoe ui") == std::string::npos && family != "arial") continue;
    fontReport_ += "  listed: '" + family + "' / '" + FontName(font, GE_FONT_NAME_STYLE) + "'\n";
    ++listed;
  }
  fontReport_ += "  font list entries: " + std::to_string(fonts.size()) + "\n";
  fontsDiscovered_ = true;
}

void RbCanvas::SetHostColour(const RbColour& colour) {
  surface_->SetColor(Channel(colour.r), Channel(colour.g), Channel(colour.b), 255);
}

// Right and bottom are inclusive here, unlike the half-open edges the drawing methods compute, so
// callers pass the edge minus 1.
void RbCanvas::HostFill(int left, int top, int right, int bottom) { surface_->FillRect(left, top, right, bottom); }

void RbCanvas::ApplyClip() {
  if (clips_.empty()) {
    surface_->SetClipRegion(0, 0, width_ - 1, height_ - 1);
  } else {
    // Entries are already intersected with the ones below them, so the top one alone is enough.
    const Clip& c = clips_.back();
    surface_->SetClipRegion(c.left, c.top, c.right, c.bottom);
  }
}

// While drawing, each call pushes exactly one entry, even an empty one, so that each PopClip
// removes its own partner.
void RbCanvas::PushClip(double x, double y, double w, double h) {
  if (!drawing_) return;
  Clip c{0, 0, -1, -1};
  int right = 0, bottom = 0;
  // A clip with a coordinate that is not finite is empty, so that what it encloses draws nothing.
  if (Px(x, c.left) && Px(y, c.top) && Px(x + w, right) && Px(y + h, bottom)) {
    // Converts to inclusive edges: x = 10 with w = 5 covers pixels 10 to 14.
    c.right = right - 1;
    c.bottom = bottom - 1;
  } else {
    // The failed test may already have filled left or top, so the whole clip is reset to the empty
    // one.
    c = {0, 0, -1, -1};
  }
  if (!clips_.empty()) {
    const Clip& outer = clips_.back();
    c.left = std::max(c.left, outer.left);
    c.top = std::max(c.top, outer.top);
    c.right = std::min(c.right, outer.right);
    c.bottom = std::min(c.bottom, outer.bottom);
  }
  // An empty clip keeps its right edge below its left one here, since left only grows and right
  // only shrinks.
  c.left = std::max(c.left, 0);
  c.top = std::max(c.top, 0);
  c.right = std::min(c.right, width_ - 1);
  c.bottom = std::min(c.bottom, height_ - 1);
  clips_.push_back(c);
  ApplyClip();
}

void RbCanvas::PopClip() {
  if (!drawing_) return;
  if (!clips_.empty()) clips_.pop_back();
  ApplyClip();
}

void RbCanvas::FillRect(double x, double y, double w, double h, const RbColour& colour) {
  if (!drawing_) return;
  int left, right, top, bottom;
  // The edges are rounded, not the size, so rectangles that share an edge meet without gap or
  // overlap: x = 0.4 with w = 1.2 fills pixels 0 and 1, and a neighbour starting at 1.6 begins at
  // pixel 2.
  if (!Px(x, left) || !Px(x + w, right) || !Px(y, top) || !Px(y + h, bottom)) return;
  if (left >= right || top >= bottom) return;
  SetHostColour(colour);
  HostFill(left, top, right - 1, bottom - 1);
}

void RbCanvas::StrokeRect(double x, double y, double w, double h, const RbColour& colour, double thickness) {
  if (!drawing_ || !std::isfinite(thickness)) return;
  const double t = std::max(1.0, std::round(std::min(thickness, 1e9)));
  FillRect(x, y, w, t, colour);
  FillRect(x, y + h - t, w, t, colour);
  // The sides start below the top bar and end above the bottom one, so corners are not painted
  // twice; when h is no more than 2t, FillRect drops them.
  FillRect(x, y + t, t, h - 2 * t, colour);
  FillRect(x + w - t, y + t, t, h - 2 * t, colour);
}

void RbCanvas::DashRect(double x, double y, double w, double h, const RbColour& colour, double dash) {
  if (!drawing_) return;
  int left, right, top, bottom, d;
  if (!Px(x, left) || !Px(x + w, right) || !Px(y, top) || !Px(y + h, bottom) || !Px(dash, d)) return;
  // From here right and bottom are the last pixels inside, so a rectangle only one pixel wide or
  // high draws nothing.
  --right;
  --bottom;
  if (left >= right || top >= bottom) return;
  // One dash plus a gap of the same length. Px allows 2^30, whose double no longer fits an int,
  // hence long long.
  const long long step = 2LL * std::max(1, d);
  const int len = std::max(1, d);
  // Dashes before the surface's first pixel are skipped whole, so a huge rectangle costs only its
  // visible dashes; the dashes drawn are those of the full pattern.
  auto first = [step](int from) { return from >= 0 ? from : from + (static_cast<long long>(-from) / step) * step; };
  SetHostColour(colour);
  const long long lastX = std::min(right, width_ - 1 + len), lastY = std::min(bottom, height_ - 1 + len);
  // With dash 3 the step is 6; a left edge at -20 skips 18 pixels and starts at -2, which keeps
  // the rhythm of the full pattern.
  for (long long s = first(left); s <= lastX; s += step) {
    // The last dash is cut at the rectangle's edge instead of running past it.
    const int end = static_cast<int>(std::min<long long>(s + len - 1, right));
    HostFill(static_cast<int>(s), top, end, top);
    HostFill(static_cast<int>(s), bottom, end, bottom);
  }
  for (long long s = first(top); s <= lastY; s += step) {
    const int end = static_cast<int>(std::min<long long>(s + len - 1, bottom));
    HostFill(left, static_cast<int>(s), left, end);
    HostFill(right, static_cast<int>(s), right, end);
  }
}

void RbCanvas::Line(double x1, double y1, double x2, double y2, const RbColour& colour, double width) {
  if (!drawing_) return;
  int l, ix1, iy1, ix2, iy2;
  if (!Px(width, l) || !Px(x1, ix1) || !Px(y1, iy1) || !Px(x2, ix2) || !Px(y2, iy2)) return;
  SetHostColour(colour);
  // Thin lines go to the host's own line call; thicker ones are built below from squares of l by l
  // pixels.
  if (l <= 1) {
    surface_->Line(ix1, iy1, ix2, iy2);
    return;
  }
  int n;
  // Counting steps along the longer axis keeps them to about one pixel, so the squares leave no
  // gaps: (0,0) to (10,4) takes 10 steps and 11 squares.
  if (!Px(std::max(std::abs(x2 - x1), std::abs(y2 - y1)), n)) return;
  // A line of no length still gets n = 1, which avoids dividing by zero and draws its square.
  n = std::max(1, n);
  for (int k = 0; k <= n; ++k) {
    int sx, sy;
    if (!Px(x1 + (x2 - x1) * k / n - l / 2.0, sx) || !Px(y1 + (y2 - y1) * k / n - l / 2.0, sy)) return;
    HostFill(sx, sy, sx + l - 1, sy + l - 1);
  }
}

void RbCanvas::VerticalGradient(double x, double y, double w, double h, const RbColour& top, const RbColour& bottom) {
  if (!drawing_) return;
  int left, right, rows;
  if (!Px(x, left) || !Px(x + w, right) || !Px(h, rows) || !std::isfinite(y)) return;
  if (left >= right) return;
  // A height that rounds to 0 or less still draws one row, in the top colour.
  const int n = std::max(1, rows);
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 makes the last row exactly the bottom colour: five rows give 0, 0.25, 0.5,
    // 0.75 and 1.
    const double t = rows < 2 ? 0.0 : static_cast<double>(i) / (n - 1);
    const RbColour c{(1 - t) * top.r + t * bottom.r, (1 - t) * top.g + t * bottom.g, (1 - t) * top.b + t * bottom.b};
    int first, next;
    if (!Px(y + i, first) || !Px(y + i + 1, next) || next <= first) continue;
    SetHostColour(c);
    HostFill(left, first, right - 1, next - 1);
  }
}

// Selects the real font size whose sample width comes closest to the role's reference width, and
// sets `widthFactor_` to cover what is left of the difference. Results are cached by role and
// size, since the search measures up to 13 candidates.
void RbCanvas::SetFont(int role, double size) {
  if (!surface_ || role < 0 || role >= kRbRoleCount || !std::isfinite(size)) return;
  if (role == currentRole_ && std::abs(size - currentSize_) < 0.01) return;
  // The key is the size in hundredths, so 12.5 becomes 1250; the clamp keeps the cast inside int.
  const int key = static_cast<int>(std::clamp(std::floor(size * 100 + 0.5), -2e9, 2e9));
  double real;
  auto cached = sizeCache_[role].find(key);
  if (cached != sizeCache_[role].end()) {
    real = cached->second;
    widthFactor_ = factorCache_[role][key];
  } else {
    const String sample(kRbFontSample);
    const double target = size * kReferenceWidth[role] / 100;
    const double base = size * scale_[role];
    bool found = false;
    double bestSize = base, bestWidth = 0, bestError = 0;
    // Tries quarter steps up to 1.5 either side of the scaled size. Candidates ascend and only a
    // smaller error replaces the best, so a tie keeps the smaller size.
    for (int i = -6; i <= 6; ++i) {
      const double candidate = base + 0.25 * i;
      if (candidate < 1) continue;
      surface_->SetFont(&fonts_[role], candidate);
      const double measured = surface_->GetTextWidth(sample);
      const double error = std::abs(measured - target);
      if (!found || error < bestError) {
        found = true;
        bestSize = candidate;
        bestWidth = measured;
        bestError = error;
      }
    }
    real = bestSize;
    // With a target of 300 and a best width of 297 the factor is 1.0101. It corrects the widths
    // that are reported, not the glyphs that are drawn. If no candidate was tried it is 1.
    widthFactor_ = found && bestWidth != 0 ? target / bestWidth : 1.0;
    sizeCache_[role][key] = real;
    factorCache_[role][key] = widthFactor_;
  }
  // Needed after a search too, because the trials leave the last candidate selected on the
  // surface.
  surface_->SetFont(&fonts_[role], real);
  currentRole_ = role;
  currentSize_ = size;
}

// `y` is the baseline, not the top. Returns the x where following text continues, or `x` unchanged
// when nothing is drawn.
double RbCanvas::DrawText(double x, double y, const std::string& text, int role, double size, const RbColour& colour) {
  if (text.empty() || !drawing_ || role < 0 || role >= kRbRoleCount) return x;
  int left, top;
  if (!Px(x, left) || !Px(y - size * inkAscent_[role], top)) return x;
  SetFont(role, size);
  SetHostColour(colour);
  const String host(text);
  surface_->TextAt(left, top, host);
  return x + surface_->GetTextWidth(host) * widthFactor_;
}

double RbCanvas::TextWidth(const std::string& text, int role, double size) {
  if (text.empty() || role < 0 || role >= kRbRoleCount || !std::isfinite(size)) return 0;
  // Measuring needs an open surface, so outside a draw this opens one at the present size and
  // closes it afterwards; a draw already under way is left open.
  const bool began = !drawing_;
  if (began && !BeginDraw(std::max(width_, 1), std::max(height_, 1))) return 0;
  SetFont(role, size);
  const double width = surface_->GetTextWidth(String(text)) * widthFactor_;
  if (began) EndDraw();
  return width;
}

double RbCanvas::Baseline(double top, double height, int role, double size) const {
  if (role < 0 || role >= kRbRoleCount) role = RbFontRole::Ui;
  const double a = kLineAscent[role], d = kLineDescent[role];
  // Centres the line box in the height and steps down by the ascent: Paper at size 10 in a height
  // of 20 gives (20 - 11.2) / 2 + 9.1 = 13.5 below the top. An unknown role is treated as Ui.
  return top + (height - (a + d) * size) / 2 + a * size;
}

void RbCanvas::DrawPicture(const BaseBitmap* bitmap, double x, double y, double w, double h) {
  if (!drawing_ || !bitmap || !(w >= 1) || !(h >= 1) || bitmap->GetBw() < 1 || bitmap->GetBh() < 1) return;
  int px, py, pw, ph;
  if (!Px(x, px) || !Px(y, py) || !Px(w, pw) || !Px(h, ph)) return;
  // The larger ratio makes the picture cover the whole box, and the overflow is cropped evenly:
  // 400 x 200 in a box of 100 x 100 scales by 0.5 to 200 x 100 and shows columns 50 to 149.
  const double s = std::max(w / bitmap->GetBw(), h / bitmap->GetBh());
  int sw, sh;
  if (!Px(s * bitmap->GetBw(), sw) || !Px(s * bitmap->GetBh(), sh)) return;
  sw = std::max(sw, 1);
  sh = std::max(sh, 1);
  GeClipMap* scaled = nullptr;
  for (const auto& entry : pictures_)
    if (entry.source == bitmap && entry.width == sw && entry.height == sh) scaled = entry.scaled;
  if (!scaled) {
    BaseBitmap* temp = BaseBitmap::Alloc();
    if (!temp) return;
    if (temp->Init(sw, sh, 24) != IMAGERESULT_OK) {
      BaseBitmap::Free(temp);
      return;
    }
    bitmap->ScaleIt(temp, 256, true, false);
    scaled = GeClipMap::Alloc();
    if (!scaled || scaled->Init(temp) != IMAGERESULT_OK) {
      GeClipMap::Free(scaled);
      BaseBitmap::Free(temp);
      return;
    }
    BaseBitmap::Free(temp);
    // A full cache is emptied whole. This comes before the new entry is added, so the picture
    // about to be drawn is not freed with the rest.
    if (pictures_.size() >= kPictureCacheLimit) DropPictures();
    pictures_.push_back({bitmap, sw, sh, scaled});
  }
  const int ox = std::max(0, (sw - pw) / 2), oy = std::max(0, (sh - ph) / 2);
  // The source limits are inclusive, and the minimum keeps them inside the scaled picture when
  // rounding leaves it smaller than the box.
  surface_->Blit(px, py, *scaled, ox, oy, std::min(ox + pw - 1, sw - 1), std::min(oy + ph - 1, sh - 1), 0);
}

// Maps page units to pixels as offset plus scale times value and draws in list order, so later
// operations cover earlier ones.
void RbCanvas::DrawPage(const std::vector<RbPageOp>& ops, double ox, double oy, double scale, const RbPictureLookup& lookup) {
  if (!drawing_) return;
  for (const RbPageOp& op : ops) {
    const double X = ox + scale * op.x, Y = oy + scale * op.y, W = scale * op.w, H = scale * op.h;
    // The extra pixel keeps a stroke or edge that rounds onto the clip's far border from being cut
    // off.
    if (op.clip) PushClip(ox + scale * op.clipX, oy + scale * op.clipY, scale * op.clipW + 1, scale * op.clipH + 1);
    switch (op.kind) {
      case kRbOpFill:
        FillRect(X, Y, W, H, op.colour);
        break;
      case kRbOpStroke:
        if (op.dashed) {
          // The dash grows with the page: it is 3 pixels at a scale of 560 / 595.276 and 6 at
          // twice that.
          DashRect(X, Y, W, H, op.colour, 3 * scale / (560 / 595.276));
        } else {
          // Solid outlines stay one pixel thick at any scale, unlike rules, which grow with it but
          // never fall below one pixel.
          FillRect(X, Y, W, 1, op.colour);
          FillRect(X, Y + H - 1, W, 1, op.colour);
          FillRect(X, Y + 1, 1, H - 2, op.colour);
          FillRect(X + W - 1, Y + 1, 1, H - 2, op.colour);
        }
        break;
      case kRbOpRule:
        FillRect(X, Y, W, std::max(1.0, scale * op.lineWidth), op.colour);
        break;
      case kRbOpText:
        DrawText(X, Y, op.text, op.bold ? RbFontRole::PaperBold : RbFontRole::Paper, scale * op.fontSize, op.colour);
        break;
      case kRbOpPicture:
        // A lookup that returns null is harmless, since DrawPicture ignores a missing bitmap.
        if (lookup) DrawPicture(lookup(op.pictureBlockId, op.pictureFrameIndex), X, Y, W, H);
        break;
      default:
        break;
    }
    if (op.clip) PopClip();
  }
}

}  // namespace cinema
