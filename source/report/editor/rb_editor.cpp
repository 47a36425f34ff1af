// The editor's record: palette from the host theme, binding, the paint entry, hit regions and
// tooltips, the report texts addressed by field keys, and the UI text wrapping and caret helpers.
// Widths come from the bound canvas; the host is asked only for its GUI colours.
#include "report/editor/rb_editor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "cinema/bitmaps.h"
#include "cinema/gui.h"
#include "report/model/report_document.h"

namespace cinema {

namespace {

RbColour Hex(unsigned rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// a B + b T channel by channel, plus a constant.
RbColour Blend(const RbColour& back, double a, const RbColour& text, double b, double add = 0) {
  return {a * back.r + b * text.r + add, a * back.g + b * text.g + add, a * back.b + b * text.b + add};
}

}  // namespace

size_t RbCharLength(const std::string& text, size_t i, size_t end) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t n = 1;
  if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
  if (n == 1 || i + n > end) return 1;
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if (c < 0x80 || c > 0xBF) return 1;
  }
  return n;
}

// Lines by text and metrics; keyed by a hash, each entry holding its whole key.
struct RbEditor::WrapCache {
  struct Entry {
    std::string text;
    double maxWidth = 0;
    int role = 0;
    double size = 0;
    RbTextLines lines;
  };
  const RbCanvas* canvas = nullptr;
  std::unordered_map<size_t, Entry> current, previous;
  size_t bytes = 0;
};

RbEditorHost::~RbEditorHost() = default;

RbPalette::RbPalette()
    : window(Hex(0x2B2B2B)),
      panel(Hex(0x232323)),
      raised(Hex(0x333333)),
      hover(Hex(0x3D3D3D)),
      border(Hex(0x464646)),
      text(Hex(0xF2F2F2)),
      textSecondary(Hex(0xD0D0D0)),
      textMuted(Hex(0xA6A6A6)),
      textFaint(Hex(0x6E6E6E)),
      accent(Hex(0x2F7FD8)),
      accentText(Hex(0xDCEAFB)),
      accentLight(Hex(0x8EC2F0)),
      accentBright(Hex(0x57A5EA)),
      accentDeep(Hex(0x2668B0)),
      accentDark(Hex(0x1C3F6B)),
      selection(Hex(0x2C3C4E)),
      accentWash(Hex(0x2B333C)),
      barTop(Hex(0x353535)),
      barBottom(Hex(0x232323)) {}

RbPalette RbPalette::FromColours(const RbColour& b, const RbColour& t) {
  RbPalette p;
  if (b.r + b.g + b.b < 1.5) return p;
  const RbColour a = p.accent;
  p.window = b;
  p.panel = Blend(b, 0.91, t, 0);
  p.raised = Blend(b, 0.95, t, 0.05);
  p.hover = Blend(b, 0.89, t, 0.11);
  p.border = Blend(b, 0.87, t, 0.13);
  p.text = Blend(b, 0.04, t, 0.96);
  p.textSecondary = Blend(b, 0.12, t, 0.88);
  p.textMuted = Blend(b, 0.25, t, 0.75);
  p.textFaint = Blend(b, 0.58, t, 0.42);
  p.accentText = p.accentDark;
  p.accentLight = p.accentDeep;
  p.selection = Blend(b, 0.8, a, 0.2);
  p.accentWash = Blend(b, 0.9, a, 0.1);
  p.barTop = Blend(b, 0.94, t, 0, 0.06);
  p.barBottom = Blend(b, 0.94, t, 0);
  return p;
}

RbPalette RbPalette::FromTheme() {
  const Vector b = GetGuiWorldColor(COLOR_BG);
  const RbColour back{b.x, b.y, b.z};
  // A dark theme never needs the text colour.
  if (back.r + back.g + back.b < 1.5) return RbPalette();
  const Vector t = GetGuiWorldColor(COLOR_TEXT);
  return FromColours(back, {t.x, t.y, t.z});
}

std::string RbAsciiUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

RbEditor::~RbEditor() {
  FreeThumbnails();
  delete thumbCanvas;
  delete wrapCache;
}

void RbEditor::FreeThumbnails() {
  for (BaseBitmap*& bitmap : thumbnails) BaseBitmap::Free(bitmap);
  thumbnails.clear();
  thumbsStale = true;
}

void RbEditor::Bind(RbReport* boundReport, RbSceneData* boundScene, RbRenderCache* boundCache,
                    RbEditorHost* boundHost) {
  report = boundReport;
  scene = boundScene;
  cache = boundCache;
  host = boundHost;
  ClearEdit();
}

void RbEditor::ClearEdit() {
  editKey = RbFieldKey();
  editBuffer.clear();
  caret = anchor = 0;
  editMultiLine = false;
  editTextX = editTextY = editWidth = 0;
  editScrollX = editScrollY = 0;
}

void RbEditor::Paint(RbCanvas& target, int paintWidth, int paintHeight, double scale) {
  canvas = &target;
  uiScale = scale;
  width = paintWidth;
  height = paintHeight;
  hits.clear();
  measuring = false;
  clip[0] = 0, clip[1] = 0, clip[2] = 1e9, clip[3] = 1e9;
  target.FillRect(0, 0, width, height, palette.window);
  if (!report || !scene) return;
  viewTop = U(44);
  viewHeight = std::max(height - U(44), 0.0);
  if (mode == 1) PaintPages(0, viewTop, width, viewHeight);
  else PaintEditView(0, viewTop, width, viewHeight);
  // After the view, so that the bar's regions lie on top.
  PaintTopBar(width);
  PaintTooltip();
}

RbHitRegion& RbEditor::AddHit(int type, double x, double y, double w, double h) {
  RbHitRegion& region = hits.emplace_back();
  region.x = x;
  region.y = y;
  region.w = w;
  region.h = h;
  region.clipLeft = clip[0];
  region.clipTop = clip[1];
  region.clipRight = clip[2];
  region.clipBottom = clip[3];
  region.type = type;
  return region;
}

void RbEditor::SetTooltip(const char* title, const char* text) {
  if (measuring || !title || hits.empty()) return;
  hits.back().tipTitle = title;
  if (text) hits.back().tipText = text;
}

std::string* RbEditor::FieldText(const RbFieldKey& key) const {
  if (!report) return nullptr;
  switch (key.field) {
    case 1: return &report->title;
    case 2: return &report->place;
    case 3: return &report->client;
    case 4: return &report->dates;
    case 5: return &report->version;
    case 6: return &report->summary;
    case 7:
      for (RbSection& section : report->sections)
        if (section.id == key.section) return &section.title;
      return nullptr;
    case 8:
    case 9:
      for (RbSection& section : report->sections)
        for (RbBlock& block : section.blocks)
          if (block.id == key.block) return key.field == 8 ? &block.text : &block.caption;
      return nullptr;
    default: return nullptr;
  }
}

namespace {

// The wrapping itself, with widths from the canvas (none without one). A text grows no narrower as
// characters are added: when the stretch from a line's start to some place fits, every shorter one
// does, and when it does not, no longer one does. A line's end is so found by measuring stretches
// whose length doubles (1, 3, 7 ... characters) up to the first that does not fit, then by bisection
// between the last that fits and that one: over the spaces there, or, when not even the first word
// fits, over the characters of that word. A line costs about its own length a few times over, however
// wide the line and however long the word or the paragraph it is taken from.
RbTextLines WrapLines(RbCanvas* canvas, const std::string& text, double maxWidth, int role, double size,
                      const RbWrapLook& looked) {
  RbTextLines lines;
  // A stretch of text fits when its width is at most the maximum; a NaN width or maximum never fits.
  auto fits = [&](size_t begin, size_t end) {
    const double w = canvas && end > begin ? canvas->TextWidth(text.substr(begin, end - begin), role, size) : 0;
    return w <= maxWidth;
  };
  // The last of the ascending places that fits from `start` (npos when none does).
  auto lastFitting = [&](size_t start, const std::vector<size_t>& places) {
    size_t fitting = 0, failing = places.size();  // places[0, fitting) fit, places[failing, ...) do not
    while (fitting < failing) {
      const size_t mid = fitting + (failing - fitting) / 2;
      if (fits(start, places[mid])) fitting = mid + 1;
      else failing = mid;
    }
    return fitting > 0 ? places[fitting - 1] : std::string::npos;
  };
  size_t paragraph = 0;
  while (true) {
    size_t pe = text.find('\n', paragraph);
    if (pe == std::string::npos) pe = text.size();
    if (paragraph == pe) lines.emplace_back(pe, pe);
    auto next = [&](size_t at) { return at + RbCharLength(text, at, pe); };
    size_t pos = paragraph;
    while (pos < pe) {
      const size_t start = pos;
      // The search for a break reads the text through this, so that a test can see what it reads.
      const auto isSpace = [&](size_t b) {
        if (looked) looked(start, b);
        return text[b] == ' ';
      };
      // Not even the empty line fits (a width below 0 or NaN): the line takes one character.
      if (!fits(start, start)) {
        const size_t end = next(start);
        lines.emplace_back(start, end);
        pos = end < pe && isSpace(end) ? end + 1 : end;
        continue;
      }
      // The stretch up to `fitting` fits, the one up to `failing` does not (npos: the paragraph's end fits).
      size_t fitting = start, failing = std::string::npos;
      for (size_t step = 1; fitting < pe; step *= 2) {
        size_t probe = fitting;
        for (size_t n = 0; n < step && probe < pe; ++n) probe = next(probe);
        if (!fits(start, probe)) {
          failing = probe;
          break;
        }
        fitting = probe;
      }
      if (failing == std::string::npos) {
        lines.emplace_back(start, pe);
        pos = pe;
        continue;
      }
      // The line ends at the last space that fits: one between the two measured ends, else the last
      // at or before the one that fits.
      std::vector<size_t> spaces;
      for (size_t b = next(fitting); b < failing; b = next(b))
        if (isSpace(b)) spaces.push_back(b);
      size_t last = lastFitting(start, spaces);
      // Only this line's own stretch is searched: a long word must not send every line back over
      // the text before it.
      for (size_t b = fitting + 1; last == std::string::npos && b-- > start;)
        if (isSpace(b)) last = b;
      if (last != std::string::npos) {
        lines.emplace_back(start, last);
        pos = last + 1;
        continue;
      }
      // Not even the first word fits: break inside it by whole characters, at least one, and as many
      // more as fit before its end.
      const size_t wordEnd = spaces.empty() ? failing : spaces.front();
      std::vector<size_t> between;
      for (size_t b = next(fitting); b < wordEnd; b = next(b)) between.push_back(b);
      size_t end = lastFitting(start, between);
      if (end == std::string::npos) end = fitting;
      if (end == start) end = next(start);
      lines.emplace_back(start, end);
      pos = end < pe && isSpace(end) ? end + 1 : end;
    }
    if (pe >= text.size()) break;
    paragraph = pe + 1;
  }
  if (lines.empty()) lines.emplace_back(0, 0);
  return lines;
}

// Bounds of the wrap cache: when the texts of the current generation exceed them, it becomes the
// previous one and the one before is dropped, so texts painted on every paint stay cached.
constexpr size_t kWrapCacheBytes = size_t{1} << 20;
constexpr size_t kWrapCacheEntries = 1024;

}  // namespace

RbTextLines RbWrapTextLines(RbCanvas* canvas, const std::string& text, double maxWidth, int role, double size,
                            const RbWrapLook& looked) {
  return WrapLines(canvas, text, maxWidth, role, size, looked);
}

RbTextLines RbEditor::WrapText(const std::string& text, double maxWidth, int role, double size) const {
  // Widths come from the canvas; without one, or with metrics that never compare equal, nothing is kept.
  if (!canvas || !std::isfinite(maxWidth) || !std::isfinite(size))
    return WrapLines(canvas, text, maxWidth, role, size, {});
  if (!wrapCache) wrapCache = new WrapCache;
  WrapCache& cache = *wrapCache;
  if (cache.canvas != canvas) {
    cache.current.clear();
    cache.previous.clear();
    cache.bytes = 0;
    cache.canvas = canvas;
  }
  size_t key = std::hash<std::string>()(text);
  for (const double v : {maxWidth, static_cast<double>(role), size})
    key ^= std::hash<double>()(v) + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2);
  auto same = [&](const WrapCache::Entry& e) {
    return e.maxWidth == maxWidth && e.role == role && e.size == size && e.text == text;
  };
  if (auto it = cache.current.find(key); it != cache.current.end() && same(it->second)) return it->second.lines;
  WrapCache::Entry entry;
  if (auto it = cache.previous.find(key); it != cache.previous.end() && same(it->second)) {
    entry = std::move(it->second);
    cache.previous.erase(it);
  } else {
    entry = {text, maxWidth, role, size, WrapLines(canvas, text, maxWidth, role, size, {})};
  }
  if (cache.bytes + text.size() > kWrapCacheBytes || cache.current.size() >= kWrapCacheEntries) {
    cache.previous = std::move(cache.current);
    cache.current.clear();
    cache.bytes = 0;
  }
  auto [slot, added] = cache.current.try_emplace(key);
  if (!added) cache.bytes -= std::min(cache.bytes, slot->second.text.size());  // a colliding entry goes
  cache.bytes += text.size();
  slot->second = std::move(entry);
  return slot->second.lines;
}

double RbEditor::CaretInLines(const std::string& text, const RbTextLines& lines, size_t caretAt, int role,
                              double size, int* line) const {
  size_t index = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].first <= caretAt) index = i;
  if (line) *line = static_cast<int>(index);
  if (lines.empty() || !canvas) return 0;
  const size_t begin = std::min(lines[index].first, text.size());
  const size_t end = std::min({lines[index].second, caretAt, text.size()});
  if (end <= begin) return 0;
  return canvas->TextWidth(text.substr(begin, end - begin), role, size);
}

void RbEditor::PaintTooltip() {
  if (!canvas || hoverIndex < 0 || hoverIndex >= static_cast<int>(hits.size())) return;
  const RbHitRegion& region = hits[static_cast<size_t>(hoverIndex)];
  if (region.tipTitle.empty()) return;
  const double size = U(10);
  const double pitch = std::floor(U(10) * 1.4 + 0.5);
  const bool withBody = !region.tipText.empty();
  double boxWidth;
  double head;
  RbTextLines body;
  if (withBody) {
    boxWidth = U(180);
    body = WrapText(region.tipText, boxWidth - U(16), RbFontRole::Ui, size);
    head = pitch + U(2);
  } else {
    boxWidth = canvas->TextWidth(region.tipTitle, RbFontRole::Ui, size) + U(16);
    head = pitch;
  }
  const double boxHeight = U(12) + head + pitch * static_cast<double>(body.size());
  const double cx = region.x + region.w / 2;
  const double x = std::max(std::min(width - boxWidth - U(4), cx - boxWidth / 2), U(4));
  double y = region.y + region.h + U(6);
  if (y + boxHeight > height) y = region.y - boxHeight - U(6);

  canvas->PushClip(0, 0, width, height);
  canvas->FillRect(x, y, boxWidth, boxHeight, palette.raised);
  canvas->StrokeRect(x, y, boxWidth, boxHeight, palette.border, 1);
  canvas->FillRect(x, y, boxWidth, U(2), palette.accent);
  const double textX = x + U(8);
  double top = y + U(6);
  if (withBody) {
    canvas->DrawText(textX, canvas->Baseline(top, pitch, RbFontRole::UiBold, size), RbAsciiUpper(region.tipTitle),
                     RbFontRole::UiBold, size, palette.textSecondary);
    top += pitch + U(2);
    for (const auto& [begin, end] : body) {
      canvas->DrawText(textX, canvas->Baseline(top, pitch, RbFontRole::Ui, size),
                       region.tipText.substr(begin, end - begin), RbFontRole::Ui, size, palette.text);
      top += pitch;
    }
  } else {
    canvas->DrawText(textX, canvas->Baseline(top, pitch, RbFontRole::Ui, size), region.tipTitle, RbFontRole::Ui,
                     size, palette.text);
  }
  canvas->PopClip();
}

}  // namespace cinema
