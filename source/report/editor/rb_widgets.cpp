// The editor's widgets: caption, wrapped text, button, page-break band, text field, text area,
// drop-down, check box and layout icon. Each draws at the position given, records its region and,
// where its height depends on its contents, answers it; while measuring none draws or records.
#include <algorithm>
#include <cmath>
#include <string>

#include "report/editor/rb_editor.h"
#include "report/layout/report_layout_presets.h"
#include "report/model/report_document.h"

namespace cinema {

namespace {

// Paints the editor's controls and records a hit region for the interactive ones, so that the
// mouse meets the same rectangle that was drawn. Heights are worked out before the check for
// measuring, which makes a measuring pass and a painting pass agree on the layout. The two text
// widgets use up `fieldStyle` on each call, and the one whose key matches `editKey` also publishes
// its text geometry and scroll position in the shared edit members.
constexpr RbColour kPaperGrey{0.953, 0.953, 0.953};
constexpr RbColour kFrameGrey{0.812, 0.812, 0.812};
constexpr RbColour kWhite{1, 1, 1};

// Nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
double Whole(double v) { return std::floor(v + 0.5); }

// Three quarters of the way to paper grey: the pale look of buttons on the paper.
RbColour Pale(const RbColour& c) {
  // The 0.953 is the value of kPaperGrey and must follow it. A channel of 0 becomes about 0.715,
  // while one already at 0.953 stays as it is.
  return {0.953 + 0.25 * (c.r - 0.953), 0.953 + 0.25 * (c.g - 0.953), 0.953 + 0.25 * (c.b - 0.953)};
}

// An offset past the end of the text gives the whole text.
std::string Prefix(const std::string& text, size_t end) { return text.substr(0, std::min(end, text.size())); }

}  // namespace

double RbEditor::PaintCaption(double x, double y, const char* text, const RbColour& colour) {
  const double h = U(14.5);
  if (measuring || !canvas || !text) return h;
  const double size = U(10);
  canvas->DrawText(x, canvas->Baseline(y, h, RbFontRole::UiBold, size), RbAsciiUpper(text), RbFontRole::UiBold,
                   size, colour);
  return h;
}

double RbEditor::PaintWrapped(double x, double y, double w, const char* text, double size, const RbColour& colour) {
  const std::string content = text ? text : "";
  const double px = U(size);
  // Wrapping runs even while measuring, because the height returned is the number of lines times
  // the pitch: three lines at a pitch of 14.5 give 43.5. Each line is a begin and end offset into
  // `content`, not a string of its own.
  const RbTextLines lines = WrapText(content, w, RbFontRole::Ui, px);
  const double pitch = 1.45 * px;
  if (!measuring && canvas) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const double top = y + pitch * static_cast<double>(i);
      canvas->DrawText(x, canvas->Baseline(top, pitch, RbFontRole::Ui, px),
                       content.substr(lines[i].first, lines[i].second - lines[i].first), RbFontRole::Ui, px, colour);
    }
  }
  return pitch * static_cast<double>(lines.size());
}

void RbEditor::PaintButton(double x, double y, double w, double h, const char* label, double size, bool active,
                           bool disabled, int kind, int section, int block, bool noBorder, bool pale) {
  if (measuring || !canvas) return;
  // The region is recorded before the clip test, so a button scrolled out of view still has one
  // although nothing is drawn for it.
  RbHitRegion& region = AddHit(kRbHitAction, x, y, w, h);
  region.kind = kind;
  region.section = section;
  region.block = block;
  region.disabled = disabled;
  // Wholly outside the clip (scrolled out of its view) the button would draw nothing.
  if (x >= clip[2] || x + w <= clip[0] || y >= clip[3] || y + h <= clip[1]) return;

  RbColour fill = palette.accentWash;
  RbColour border = active && !disabled ? palette.accent : palette.border;
  // Disabled wins over active for both the text and the border colour.
  RbColour text = disabled ? palette.textFaint : active ? palette.accentText : palette.textSecondary;
  // Hover only over the part of the button the clip leaves visible.
  const bool hovered = !disabled && std::max(clip[0], x) <= mouseX && mouseX < std::min(clip[2], x + w) &&
                       std::max(clip[1], y) <= mouseY && mouseY < std::min(clip[3], y + h);
  // Hovering takes precedence over `pale`, so a pale button shows its full colours under the
  // mouse.
  if (hovered) {
    fill = active ? palette.selection : palette.hover;
  } else if (pale) {
    border = Pale(border);
    text = Pale(text);
  }
  // A button that is neither active nor hovered gets no fill, and what lies behind it shows
  // through.
  if (active || hovered) canvas->FillRect(x, y, w, h, fill);
  if (!noBorder) canvas->StrokeRect(x, y, w, h, border, 1);
  const std::string caption = label ? label : "";
  const double px = U(size);
  const double labelWidth = canvas->TextWidth(caption, RbFontRole::Ui, px);
  // Centres the label: one 40 wide in a button 100 wide starts 30 in. No clip is set for it, so a
  // label wider than the button sticks out equally on both sides.
  canvas->DrawText(x + (w - labelWidth) / 2, canvas->Baseline(y, h, RbFontRole::Ui, px), caption, RbFontRole::Ui,
                   px, text);
}

double RbEditor::PaintPageBreak(double x, double y, double w, int page, int section) {
  const double h = U(42);
  if (measuring || !canvas) return h;
  const double bandTop = y + U(18);
  const double bandHeight = U(18);
  // Never thinner than 1, so the rules stay visible at a small scale.
  const double rule = std::max(U(1), 1.0);
  // The band reaches beyond the text column by the same amount on both sides, while the label and
  // the page number keep to the column's own edges.
  canvas->FillRect(x - U(45), bandTop, w + U(90), bandHeight, palette.panel);
  canvas->FillRect(x - U(45), bandTop, w + U(90), rule, palette.border);
  canvas->FillRect(x - U(45), y + U(36) - rule, w + U(90), rule, palette.border);
  const double size = U(10);
  const double baseline = canvas->Baseline(bandTop, bandHeight, RbFontRole::UiBold, size);
  // Section 0 gets the page number only, with neither the label nor the cross button.
  if (section != 0) {
    const std::string label = "\xE2\xA4\x93 PAGE BREAK";  // U+2913
    const double labelWidth = canvas->TextWidth(label, RbFontRole::UiBold, size);
    canvas->DrawText(x, baseline, label, RbFontRole::UiBold, size, palette.accentLight);
    PaintButton(x + labelWidth + U(6), y + U(19), U(16), U(16), "\xC3\x97", 10, false, false, 26, section, 0, true,
                false);
  }
  const std::string pageText = "PAGE " + std::to_string(page);
  const double pageWidth = canvas->TextWidth(pageText, RbFontRole::UiBold, size);
  canvas->DrawText(x + w - pageWidth, baseline, pageText, RbFontRole::UiBold, size, palette.textMuted);
  return h;
}

// On the paper a field shows only while edited (white, accent frame) or hovered (grey frame); in the
// UI look it is always a framed panel.
void RbEditor::PaintFieldFrame(double x, double y, double w, double h, bool paperLook, bool edited) {
  if (paperLook) {
    if (edited) {
      canvas->FillRect(x, y, w, h, kWhite);
      canvas->StrokeRect(x, y, w, h, palette.accent, 1);
    } else if (x <= mouseX && mouseX < x + w && y <= mouseY && mouseY < y + h) {
      canvas->StrokeRect(x, y, w, h, kFrameGrey, 1);
    }
  } else {
    canvas->FillRect(x, y, w, h, palette.panel);
    canvas->StrokeRect(x, y, w, h, edited ? palette.accent : palette.border, 1);
  }
}

void RbEditor::PaintTextField(double x, double y, double w, const RbFieldKey& key, const char* placeholder,
                              int uiRole) {
  const RbFieldStyle style = fieldStyle;
  // Reset before the early return, so that a style set for this field is used up even while
  // measuring and cannot pass to the next field painted.
  fieldStyle.Reset();
  if (measuring || !canvas) return;
  const bool paperLook = style.set;
  const int role = paperLook ? style.role : uiRole;
  const double size = paperLook ? style.size : 13;
  const double px = U(size);
  const double h = paperLook ? U(2) + Whole(px * style.lineFactor) : U(24);
  const double inset = paperLook ? U(3) : U(8);
  const RbColour colour = paperLook ? style.colour : palette.text;

  RbHitRegion& region = AddHit(kRbHitTextField, x, y, w, h);
  // The font role, size, inset and pitch go into the region, so the layout of the text can be
  // worked out again from the region alone.
  region.key = key;
  region.fieldRole = role;
  region.fieldSize = px;
  region.fieldInset = inset;
  region.fieldPitch = Whole(px * (paperLook ? style.lineFactor : 1.45));
  // A field number of 0 means that nothing is being edited, so a key left at 0 does not match.
  const bool edited = editKey.field != 0 && editKey == key;

  PaintFieldFrame(x, y, w, h, paperLook, edited);

  canvas->PushClip(x + inset, y + U(1), w - 2 * inset, h - U(2));
  const double baseline = canvas->Baseline(y, h, role, px);
  const std::string* text = FieldText(key);
  // Missing and empty text are treated alike: the placeholder shows, unless the field is being
  // edited, when the caret takes its place.
  if ((text && !text->empty()) || edited) {
    const std::string empty;
    const std::string& content = text ? *text : empty;
    if (edited) {
      editMultiLine = false;
      editTextX = x + inset;
      editTextY = y;
      editWidth = w - 2 * inset;
      editRole = role;
      editSize = px;
      const double c = canvas->TextWidth(Prefix(content, caret), role, px);
      // Scrolls just far enough to keep the caret in view. With a width of 100 and 2 kept free for
      // the caret bar, a caret at 150 and no scroll gives a scroll of 52, which puts the caret at
      // 98. A caret left of the view pulls the scroll back to it. The `min` with `c` keeps the
      // scroll from passing the caret in a very narrow field.
      if (c - editScrollX > editWidth - U(2))
        editScrollX = std::min(c - (editWidth - U(2)), c);
      else if (editScrollX > c)
        editScrollX = c;
      // Stored after the adjustment, so the region carries the scroll the text is drawn with.
      region.fieldScrollX = editScrollX;
      const double start = editTextX - editScrollX;
      // The anchor may lie on either side of the caret, hence the smaller and larger offset below;
      // when both are equal there is no selection.
      if (anchor != caret) {
        const double from = canvas->TextWidth(Prefix(content, std::min(caret, anchor)), role, px);
        const double to = canvas->TextWidth(Prefix(content, std::max(caret, anchor)), role, px);
        canvas->FillRect(start + from, y + U(4), to - from, h - U(8), palette.selection);
      }
      canvas->DrawText(start, baseline, content, role, px, colour);
      if (caretVisible) canvas->FillRect(start + c, y + U(2), std::max(U(1), 1.0), h - U(4), colour);
    } else {
      canvas->DrawText(x + inset, baseline, content, role, px, colour);
    }
  } else if (placeholder) {
    canvas->DrawText(x + inset, baseline, placeholder, role, px, paperLook ? kFrameGrey : palette.textFaint);
  }
  canvas->PopClip();
}

double RbEditor::PaintTextArea(double x, double y, double w, const RbFieldKey& key, const char* placeholder) {
  const RbFieldStyle style = fieldStyle;
  fieldStyle.Reset();
  const bool paperLook = style.set;
  const int role = paperLook ? style.role : RbFontRole::Ui;
  const double px = U(paperLook ? style.size : 13);
  const double factor = paperLook ? style.lineFactor : 1.45;
  const double inset = paperLook ? U(3) : U(8);
  const RbColour colour = paperLook ? style.colour : palette.text;

  const std::string* found = FieldText(key);
  const std::string content = found ? *found : std::string();
  // Done while measuring too, since the paper look takes its height from the line count.
  const RbTextLines lines = WrapText(content, w - 2 * inset, role, px);
  const double pitch = Whole(px * factor);
  // On paper the area grows with its text and keeps room for one line when empty. The panel look
  // has a fixed height and relies on scrolling instead.
  const double h = paperLook ? U(2) + std::max(pitch * static_cast<double>(lines.size()), pitch) : U(64);
  if (measuring || !canvas) return h;

  RbHitRegion& region = AddHit(kRbHitTextField, x, y, w, h);
  region.key = key;
  region.multiLine = true;
  region.fieldRole = role;
  region.fieldSize = px;
  region.fieldInset = inset;
  region.fieldTop = paperLook ? U(1) : U(4);
  region.fieldPitch = pitch;
  const bool edited = editKey.field != 0 && editKey == key;

  PaintFieldFrame(x, y, w, h, paperLook, edited);

  int caretLine = 0;
  double caretX = 0;
  if (edited) {
    // Returns the caret's horizontal position and writes its line number to `caretLine`; both are
    // needed for the scroll below and the caret bar at the end.
    caretX = CaretInLines(content, lines, caret, role, px, &caretLine);
    const double lineTop = pitch * caretLine;
    const double visible = h - U(8);
    if (lineTop - editScrollY > visible - pitch)
      editScrollY = std::min(lineTop + pitch - visible, lineTop);
    else if (editScrollY > lineTop)
      editScrollY = lineTop;
  }
  // `editScrollY` belongs to the edited field alone; every other area is drawn from its first
  // line.
  const double scrollY = edited ? editScrollY : 0;
  region.fieldScrollY = scrollY;

  canvas->PushClip(x + U(1), y + U(1), w - U(2), h - U(2));
  const double origin = y + region.fieldTop - scrollY;
  if (!content.empty() || edited) {
    // Both ends are limited to the text length, because the `substr` calls below throw when they
    // start past the end.
    const size_t s = std::min({caret, anchor, content.size()});
    const size_t e = std::min(std::max(caret, anchor), content.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const double top = origin + pitch * static_cast<double>(i);
      // Lines wholly above or below the area are skipped, which saves measuring and drawing them
      // in a long text.
      if (top > y + h || top + pitch < y) continue;
      const auto [begin, end] = lines[i];
      if (edited && s < e && begin < e && end >= s) {
        const double from = s > begin ? canvas->TextWidth(content.substr(begin, s - begin), role, px) : 0;
        const size_t stop = std::min(end, e);
        double to = canvas->TextWidth(content.substr(begin, stop - begin), role, px);
        if (end < e) to += U(4);
        canvas->FillRect(x + inset + from, top, to - from, pitch, palette.selection);
      }
      canvas->DrawText(x + inset, canvas->Baseline(top, pitch, role, px), content.substr(begin, end - begin), role,
                       px, colour);
    }
    if (edited) {
      editMultiLine = true;
      editTextX = x + inset;
      // Already includes the vertical scroll. The single-line field differs: its `editTextX`
      // leaves the horizontal scroll out.
      editTextY = origin;
      editWidth = w - 2 * inset;
      editRole = role;
      editSize = px;
      editPitch = pitch;
      if (caretVisible)
        canvas->FillRect(x + inset + caretX, origin + pitch * caretLine + U(1), std::max(U(1), 1.0), pitch - U(2),
                         colour);
    }
  } else if (placeholder) {
    canvas->DrawText(x + inset, canvas->Baseline(origin, pitch, role, px), placeholder, role, px,
                     paperLook ? kFrameGrey : palette.textFaint);
  }
  canvas->PopClip();
  return h;
}

void RbEditor::PaintDropdown(double x, double y, double w, const char* label, int kind, const RbBlock* block,
                             int value) {
  if (measuring || !canvas) return;
  const double h = U(24);
  RbHitRegion& region = AddHit(kRbHitOption, x, y, w, h);
  region.kind = kind;
  // Block id 0 stands for a control that belongs to no block.
  region.block = block ? block->id : 0;
  region.value = value;
  canvas->FillRect(x, y, w, h, palette.panel);
  canvas->StrokeRect(x, y, w, h, palette.border, 1);
  // Keeps a long label clear of the arrow: the text area ends U(20) before the right edge, and the
  // arrow starts U(15) before it.
  canvas->PushClip(x + U(8), y, w - U(28), h);
  const double size = U(13);
  canvas->DrawText(x + U(8), canvas->Baseline(y, h, RbFontRole::Ui, size), label ? label : "", RbFontRole::Ui, size,
                   palette.text);
  canvas->PopClip();
  const double cx = x + w - U(11);
  const double cy = y + U(12);
  const double thickness = std::max(Whole(U(1.2)), 1.0);
  canvas->Line(cx - U(4), cy - U(2), cx, cy + U(2), palette.text, thickness);
  canvas->Line(cx, cy + U(2), cx + U(4), cy - U(2), palette.text, thickness);
}

double RbEditor::PaintCheckbox(double x, double y, const char* label, bool ticked, int kind, const RbBlock* block,
                               int value) {
  const double h = U(18.85);
  if (measuring || !canvas) return h;
  const std::string text = label ? label : "";
  const double size = U(13);
  // The region covers the box and the label, so a click on the text counts as well. Its width
  // needs the canvas to measure the label, which is why it comes after the check.
  RbHitRegion& region = AddHit(kRbHitCheck, x, y, U(19) + canvas->TextWidth(text, RbFontRole::Ui, size), h);
  region.kind = kind;
  region.block = block ? block->id : 0;
  region.value = value;
  const double box = U(13);
  // Centres the box in the row; the row is taller than the box, 18.85 against 13.
  const double top = y + (h - box) / 2;
  if (ticked) {
    canvas->FillRect(x, top, box, box, palette.accent);
    const double thickness = std::max(Whole(U(1.6)), 1.0);
    // The tick is two strokes that share the point (5.5, 9), its lowest corner.
    canvas->Line(x + U(3), top + U(6.5), x + U(5.5), top + U(9), kWhite, thickness);
    canvas->Line(x + U(5.5), top + U(9), x + U(10), top + U(3.5), kWhite, thickness);
  } else {
    canvas->FillRect(x, top, box, box, palette.panel);
    canvas->StrokeRect(x, top, box, box, palette.textMuted, 1);
  }
  canvas->DrawText(x + U(19), canvas->Baseline(y, h, RbFontRole::Ui, size), text, RbFontRole::Ui, size,
                   palette.textSecondary);
  return h;
}

void RbEditor::PaintLayoutIcon(double x, double y, const RbLayoutPreset& preset, bool selected,
                               const RbBlock* block) {
  if (measuring || !canvas) return;
  const double w = U(48);
  const double h = U(32);
  RbHitRegion& region = AddHit(kRbHitLayout, x, y, w, h);
  region.kind = 14;  // choose this layout preset
  region.block = block ? block->id : 0;
  // The region carries the preset's id, so the choice does not depend on the icon's position.
  region.arg = preset.id;
  if (selected) {
    canvas->FillRect(x, y, w, h, palette.accentWash);
    canvas->StrokeRect(x, y, w, h, palette.accent, 1);
  } else {
    canvas->StrokeRect(x, y, w, h, palette.border, 1);
  }
  const double ox = x + U(4);
  const double oy = y + U(4);
  // Each outline is grown by half a unit on every side: a rectangle at 0, 0 of 10 x 10 is drawn
  // from -0.5, -0.5 as 11 x 11. Rectangles that touch therefore overlap slightly instead of
  // leaving a gap.
  for (const auto& [rx, ry, rw, rh] : preset.iconRects)
    canvas->StrokeRect(ox + U(rx) - U(0.5), oy + U(ry) - U(0.5), U(rw) + U(1), U(rh) + U(1), palette.textSecondary,
                       1);
}

}  // namespace cinema
