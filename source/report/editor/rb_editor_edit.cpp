// Text editing of the report editor: beginning, ending and cancelling the edit of a report text, the
// caret under a point, inserting and deleting at the caret, line moves and the keys with the host's
// clipboard. Works on the live text in the bound report; every change is reported to the host.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cinema/gui_input.h"
#include "report/editor/rb_editor.h"

namespace cinema {

namespace {

// Qualifier bits of a key.
constexpr int kShift = 1;
constexpr int kCtrl = 2;

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Bytes of the well-formed sequence that a lead byte opens: the range of its second byte (the
// others are 0x80..0xBF) and its length; length 0 for a byte that opens none.
struct LeadRule {
  unsigned char low, high;
  size_t length;
};
LeadRule RuleOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {0x80, 0xBF, 2};
  if (lead == 0xE0) return {0xA0, 0xBF, 3};
  if (lead == 0xED) return {0x80, 0x9F, 3};  // no surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {0x80, 0xBF, 3};
  if (lead == 0xF0) return {0x90, 0xBF, 4};
  if (lead >= 0xF1 && lead <= 0xF3) return {0x80, 0xBF, 4};
  if (lead == 0xF4) return {0x80, 0x8F, 4};  // nothing past U+10FFFF
  return {0, 0, 0};
}

// The text with each ill-formed sequence (a lead byte and the continuation bytes that fit it, or a
// byte that opens nothing) replaced by one U+FFFD.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += text[i++];
      continue;
    }
    const LeadRule rule = RuleOf(lead);
    size_t fit = 1;
    while (rule.length > 0 && fit < rule.length && i + fit < text.size()) {
      const auto c = static_cast<unsigned char>(text[i + fit]);
      const bool ok = fit == 1 ? c >= rule.low && c <= rule.high : c >= 0x80 && c <= 0xBF;
      if (!ok) break;
      ++fit;
    }
    if (rule.length > 0 && fit == rule.length)
      out.append(text, i, fit);
    else
      out += kReplacement;
    i += fit;
  }
  return out;
}

// The character boundary at or before `at` (clamped to the text), so that no offset splits a
// valid character.
size_t OnBoundary(const std::string& text, size_t at) {
  at = std::min(at, text.size());
  for (size_t back = 1; back <= 3 && back <= at; ++back) {
    const size_t start = at - back;
    if (RbCharLength(text, start, text.size()) > back) return start;
  }
  return at;
}

// The boundary before `at` (0 stays 0): a valid character whole, a stray byte alone.
size_t PreviousBoundary(const std::string& text, size_t at) {
  if (at == 0) return 0;
  for (size_t back = 2; back <= 4 && back <= at; ++back)
    if (RbCharLength(text, at - back, text.size()) == back) return at - back;
  return at - 1;
}

// The boundary after `at` (the end stays the end).
size_t NextBoundary(const std::string& text, size_t at) {
  return at >= text.size() ? text.size() : at + RbCharLength(text, at, text.size());
}

// The character boundaries after `begin` up to `end` of a text and the widths of the text from
// `begin` to each, measured on demand and kept. The widths grow with the boundary.
class PrefixWidths {
 public:
  PrefixWidths(RbCanvas& canvas, const std::string& text, size_t begin, size_t end, int role, double size)
      : canvas_(canvas), text_(text), begin_(begin), role_(role), size_(size) {
    for (size_t i = begin; i < end;) {
      i += RbCharLength(text, i, end);
      bounds_.push_back(i);
    }
  }
  size_t Count() const { return bounds_.size(); }
  size_t Boundary(size_t k) const { return bounds_[k]; }
  double Width(size_t k) {
    for (const auto& [index, width] : measured_)
      if (index == k) return width;
    const double width = canvas_.TextWidth(text_.substr(begin_, bounds_[k] - begin_), role_, size_);
    measured_.emplace_back(k, width);
    return width;
  }

  // The first index below `count` whose width is at least `limit` (`count` when none), found by
  // bisection of the bracket around it. Each probe goes where the bracket's end widths put the
  // limit, rounded towards the side not yet probed, so that on even text a few probes close the
  // bracket from both sides; when a probe leaves more than half the bracket, the next one halves
  // it. A probe measures a whole prefix, so their number is what a click costs in a long text.
  size_t FirstReaching(double limit, size_t count) {
    if (count == 0 || Width(count - 1) < limit) return count;
    size_t low = 0, high = count - 1;  // the answer lies in [low, high]; high reaches the limit
    double lowWidth = low == 0 ? 0 : Width(low - 1), highWidth = Width(high);
    bool halve = false, lastBelow = false;
    while (low < high) {
      size_t probe = low + (high - low) / 2;
      if (!halve && high - low > 2 && highWidth > lowWidth) {
        // Fractional index where the limit lies between boundary low - 1 (width lowWidth) and high.
        const double at = static_cast<double>(low) - 1 +
                          (limit - lowWidth) / (highWidth - lowWidth) * static_cast<double>(high - low + 1);
        const double rounded = lastBelow ? std::ceil(at) : std::floor(at);
        probe = static_cast<size_t>(std::clamp(rounded, static_cast<double>(low), static_cast<double>(high - 1)));
      }
      const size_t before = high - low;
      const double width = Width(probe);
      lastBelow = width < limit;
      if (lastBelow) {
        low = probe + 1;
        lowWidth = width;
      } else {
        high = probe;
        highWidth = width;
      }
      halve = high - low > before / 2;
    }
    return low;
  }

 private:
  RbCanvas& canvas_;
  const std::string& text_;
  size_t begin_;
  int role_;
  double size_;
  std::vector<size_t> bounds_;
  std::vector<std::pair<size_t, double>> measured_;
};

// The boundary of [begin, end) whose prefix width lies nearest to `a`, the earlier one on a tie:
// the first boundary whose width reaches `a`, or the one before it.
size_t NearestBoundary(RbCanvas& canvas, const std::string& text, size_t begin, size_t end, double a, int role,
                       double size) {
  // Every width is at least 0, so nothing lies nearer than the start for a <= 0.
  if (!std::isfinite(a) || a <= 0 || begin >= end) return begin;
  PrefixWidths widths(canvas, text, begin, end, role, size);
  const size_t count = widths.Count();
  const size_t k = widths.FirstReaching(a, count);
  const double below = k == 0 ? 0 : widths.Width(k - 1);
  if (k < count && widths.Width(k) - a < a - below) return widths.Boundary(k);
  if (k == 0 || below <= 0) return begin;
  if (k == 1 || widths.Width(k - 2) < below) return widths.Boundary(k - 1);
  // Characters without width before it: the earliest boundary of that width.
  return widths.Boundary(widths.FirstReaching(below, k - 1));
}

}  // namespace

void RbEditor::BeginEdit(const RbHitRegion& region) {
  const std::string* text = FieldText(region.key);
  if (!text) return;
  editKey = region.key;
  editBuffer = *text;
  editMultiLine = region.multiLine;
  if (region.fieldSize > 0) {
    // Drawn by a field painter: the caret lands where the text was drawn, at its scroll.
    editTextX = region.x + region.fieldInset;
    editTextY = region.y + region.fieldTop - region.fieldScrollY;
    editWidth = region.w - 2 * region.fieldInset;
    editScrollX = region.fieldScrollX;
    editScrollY = region.fieldScrollY;
    editRole = region.fieldRole;
    editSize = region.fieldSize;
    editPitch = region.fieldPitch;
  } else {
    editTextX = region.x + U(8);
    editTextY = region.y + U(4);
    editWidth = region.w - U(16);
    editScrollX = editScrollY = 0;
    editRole = region.key.field == 7 ? RbFontRole::UiSemibold : RbFontRole::Ui;
    editSize = U(13);
    editPitch = std::floor(U(13) * 1.45 + 0.5);
  }
  caret = anchor = text->size();
  caretVisible = true;
  if (host) host->FocusEditor(region.x, region.y);
}

void RbEditor::EndEdit() {
  if (editKey.field == 0) return;
  ClearEdit();
}

void RbEditor::CancelEdit() {
  if (editKey.field == 0) return;
  std::string* text = FieldText(editKey);
  if (text && *text != editBuffer) {
    *text = editBuffer;
    if (host) host->Changed(-1);
  }
  EndEdit();
}

bool RbEditor::BlinkCaret() {
  if (editKey.field == 0) return false;
  caretVisible = !caretVisible;
  return true;
}

size_t RbEditor::CaretIndexAt(double x, double y) const {
  const std::string* text = FieldText(editKey);
  if (!text || !canvas) return 0;
  double a = x - editTextX;
  size_t begin = 0, end = text->size();
  if (editMultiLine) {
    const RbTextLines lines = WrapText(*text, editWidth, editRole, editSize);
    const double row = std::floor((y - editTextY) / editPitch);
    const double last = static_cast<double>(lines.size() - 1);
    const size_t line = std::isnan(row) ? 0 : static_cast<size_t>(std::clamp(row, 0.0, last));
    begin = lines[line].first;
    end = lines[line].second;
  } else {
    a += editScrollX;
  }
  return NearestBoundary(*canvas, *text, begin, end, a, editRole, editSize);
}

void RbEditor::DeleteSelection() {
  std::string* text = FieldText(editKey);
  if (!text) return;
  const size_t s = std::min({caret, anchor, text->size()});
  const size_t e = std::min(std::max(caret, anchor), text->size());
  text->erase(s, e - s);
  caret = anchor = s;
}

void RbEditor::InsertText(const std::string& typed) {
  std::string* text = FieldText(editKey);
  if (!text) return;
  std::string filtered;
  for (const char c : ValidUtf8(typed)) {
    if (c == '\r') continue;
    if (c == '\n') {
      filtered += editMultiLine ? '\n' : ' ';
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20) continue;
    filtered += c;
  }
  if (filtered.empty()) return;
  DeleteSelection();
  text->insert(caret, filtered);
  caret = anchor = caret + filtered.size();
}

std::pair<size_t, size_t> RbEditor::CaretLineBounds() const {
  const std::string* text = FieldText(editKey);
  if (!text) return {0, 0};
  if (!editMultiLine) return {0, text->size()};
  const RbTextLines lines = WrapText(*text, editWidth, editRole, editSize);
  int line = 0;
  CaretInLines(*text, lines, caret, editRole, editSize, &line);
  return lines[static_cast<size_t>(line)];
}

void RbEditor::MoveCaretLine(int delta, bool shift) {
  const std::string* text = FieldText(editKey);
  if (!text) return;
  const RbTextLines lines =
      editMultiLine ? WrapText(*text, editWidth, editRole, editSize) : RbTextLines{{0, text->size()}};
  int line = 0;
  const double x = CaretInLines(*text, lines, caret, editRole, editSize, &line);
  const long target = static_cast<long>(line) + delta;
  if (target < 0) {
    caret = 0;
  } else if (target >= static_cast<long>(lines.size())) {
    caret = text->size();
  } else {
    const auto [begin, end] = lines[static_cast<size_t>(target)];
    caret = canvas ? NearestBoundary(*canvas, *text, begin, end, x, editRole, editSize) : begin;
  }
  if (!shift) anchor = caret;
}

bool RbEditor::KeyDown(int key, int qualifier, const std::string& typed) {
  if (editKey.field == 0) return false;
  std::string* text = FieldText(editKey);
  if (!text) {
    EndEdit();
    return false;
  }
  const std::string before = *text;
  caret = OnBoundary(*text, caret);
  anchor = OnBoundary(*text, anchor);
  const bool shift = (qualifier & kShift) != 0;
  const bool ctrl = (qualifier & kCtrl) != 0;
  const bool selection = caret != anchor;
  const size_t length = text->size();
  bool handled = true;
  bool moved = false;  // a caret move: the anchor follows unless Shift is held
  switch (key) {
    case KEY_BACKSPACE:
      if (selection) {
        DeleteSelection();
      } else if (caret > 0) {
        const size_t start = PreviousBoundary(*text, caret);
        text->erase(start, caret - start);
        caret = anchor = start;
      }
      break;
    case KEY_DELETE:
      if (selection)
        DeleteSelection();
      else if (caret < length)
        text->erase(caret, NextBoundary(*text, caret) - caret);
      break;
    case KEY_TAB:
      EndEdit();
      break;
    case KEY_ENTER:
      if (ctrl || !editMultiLine)
        EndEdit();
      else
        InsertText("\n");
      break;
    case KEY_ESC:
      CancelEdit();
      break;
    case KEY_UP:
    case KEY_DOWN:
      if (editMultiLine) {
        MoveCaretLine(key == KEY_UP ? -1 : 1, shift);
      } else {
        caret = key == KEY_UP ? 0 : length;
        moved = true;
      }
      break;
    case KEY_LEFT:
      caret = selection && !shift ? std::min(caret, anchor) : PreviousBoundary(*text, caret);
      moved = true;
      break;
    case KEY_RIGHT:
      caret = selection && !shift ? std::max(caret, anchor) : NextBoundary(*text, caret);
      moved = true;
      break;
    case KEY_HOME:
      caret = CaretLineBounds().first;
      moved = true;
      break;
    case KEY_END:
      caret = CaretLineBounds().second;
      moved = true;
      break;
    default:
      if (ctrl) {
        if (key == 'A' || key == 'a') {
          anchor = 0;
          caret = length;
        } else if (key == 'C' || key == 'c' || key == 'X' || key == 'x') {
          if (selection) {
            const size_t s = std::min(caret, anchor);
            const String copied(text->substr(s, std::max(caret, anchor) - s));
            // A cut removes the text only once the clipboard holds it.
            if (CopyStringToClipboard(copied) && (key == 'X' || key == 'x')) DeleteSelection();
          }
        } else if (key == 'V' || key == 'v') {
          String pasted;
          if (GetStringFromClipboard(&pasted)) InsertText(EncodeUtf8(pasted.Chars()));
        } else {
          handled = false;
        }
      } else if (!typed.empty()) {
        InsertText(typed);
      } else {
        handled = false;
      }
      break;
  }
  if (editKey.field == 0) return handled;
  if (moved && !shift) anchor = caret;
  if (handled) caretVisible = true;
  const std::string* after = FieldText(editKey);
  if (host && after && *after != before) host->Changed(-1);
  return handled;
}

}  // namespace cinema
