// The edit view's contents, painted down the paper's content column: the document header (or its
// "+ Header" button), the title block, each section with its header, add-block rows and blocks, and
// the blocks' bodies (a paragraph field, or the block's laid-out sheet at screen scale). Every
// painter answers its height and, while measuring, draws and records nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "report/editor/rb_editor.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_document.h"

namespace cinema {

namespace {

constexpr RbColour kInk{0.125, 0.125, 0.125};
constexpr RbColour kCaptionGrey{0.431, 0.431, 0.431};
constexpr RbColour kFrameGrey{0.812, 0.812, 0.812};
constexpr RbColour kPaperGrey{0.953, 0.953, 0.953};

// Button glyphs.
constexpr const char* kGlyphBreak = "\xE2\xA4\x93";  // U+2913
constexpr const char* kGlyphUp = "\xE2\x86\x91";     // U+2191
constexpr const char* kGlyphDown = "\xE2\x86\x93";   // U+2193
constexpr const char* kGlyphTimes = "\xC3\x97";      // U+00D7

// Pixels per PDF point of the sheet at UI scale 1.
constexpr double kSheetScale = 560 / 595.276;

double Nearest(double v) { return std::round(v); }

// Sets the one-shot style of the next field on the paper.
void PaperStyle(RbFieldStyle& style, double size, int role, const RbColour& colour) {
  style.Reset();
  style.set = true;
  style.size = size;
  style.role = role;
  style.colour = colour;
}

struct AddBlockButton {
  const char* label;
  int kind;
  const char* tipTitle;
  const char* tipText;
};

constexpr AddBlockButton kAddBlockButtons[] = {
    {"+ Text", kRbKindAddText, "Text", "A free paragraph typed directly on the page."},
    {"+ Render frames", kRbKindAddRender, "Render frames",
     "One to three renders from scene cameras, in a chosen layout. Viewport or Realistic preset, aspect from the "
     "projector."},
    {"+ Table", kRbKindAddTable, "Table",
     "A table filled from the scene or the projector database: inventory, placement, surfaces or power budget."},
    {"+ All VPs view", kRbKindAddAllViews, "All VPs view",
     "One frame per projector in the scene, seen from its own lens, with optional test pattern."},
};

// Screen extent of a sheet operation drawn at y offset oy and scale k, as top and bottom. A text's
// cell may reach beyond its nominal size on either side of the baseline (ascent, descent, a face
// with a fixed cell height), so a text gets twice its size plus 16 pixels each way.
void OpExtent(const RbPageOp& op, double oy, double k, double& top, double& bottom) {
  if (op.kind == kRbOpText) {
    const double reach = 2 * k * op.fontSize + 16;
    top = oy + k * op.y - reach;
    bottom = oy + k * op.y + reach;
  } else {
    top = oy + k * op.y;
    bottom = top + std::max(k * op.h, op.kind == kRbOpRule ? std::max(1.0, k * op.lineWidth) : 0.0);
  }
  if (op.clip) {
    top = std::max(top, oy + k * op.clipY);
    bottom = std::min(bottom, oy + k * op.clipY + k * op.clipH + 1);
  }
}

// A box [x, x + w) x [y, y + h) holds the mouse.
bool MouseIn(const RbEditor& editor, double x, double y, double w, double h) {
  return x <= editor.mouseX && editor.mouseX < x + w && y <= editor.mouseY && editor.mouseY < y + h;
}

}  // namespace

double RbEditor::PaintHeaderRow(double x, double y, double w) {
  if (!report) return 0;
  if (!report->showHeader) {
    const double h = U(38);
    if (measuring || !canvas) return h;
    const char* label = "+ Header";
    const double bw = canvas->TextWidth(label, RbFontRole::Ui, U(10)) + U(22);
    PaintButton(x + (w - bw) / 2, y + U(1), bw, U(20), label, 10, false, false, kRbKindHeaderAdd, 0, 0, false, true);
    SetTooltip("Add the document header", "The title, the summary, and the venue, client, dates and version.");
    return h;
  }
  if (!measuring) {
    measuring = true;
    const double h = PaintTitleBlock(x, y, w - U(80));
    measuring = false;
    // Kind 0: the pointer entering or leaving the header changes the hovered action.
    AddHit(kRbHitAction, x, y, w, h);
    PaintButton(x + w - U(20), y, U(20), U(20), kGlyphTimes, 10, false, false, kRbKindHeaderRemove, 0, 0, false,
                !MouseIn(*this, x, y, w, h));
    SetTooltip("Remove header", nullptr);
  }
  return PaintTitleBlock(x, y, w - U(80));
}

double RbEditor::PaintTitleBlock(double x, double y, double w) {
  const double hL = Nearest(U(8) * 1.55);
  if (!measuring && canvas) {
    canvas->FillRect(x, y + hL / 2 - U(1), U(20), U(2), palette.accent);
    canvas->DrawText(x + U(26), canvas->Baseline(y, hL, RbFontRole::UiBold, U(8)), "VIDEO INSTALLATION REPORT",
                     RbFontRole::UiBold, U(8), palette.accentDeep);
  }
  const double y1 = y + hL + U(6);
  PaperStyle(fieldStyle, 24, RbFontRole::UiSemibold, kInk);
  const double hT = PaintTextArea(x, y1, w, {1, 0, 0}, "Project title");
  const double y2 = y1 + hT + U(6);
  PaperStyle(fieldStyle, 11, RbFontRole::Ui, kCaptionGrey);
  const double hS = PaintTextArea(x, y2, std::min(U(330), w), {6, 0, 0}, "Summary of the project\xE2\x80\xA6");
  const double y3 = y2 + hS + U(16);
  const double c = (w - U(30)) / 4;
  const double hC = Nearest(U(7.5) * 1.55);
  static constexpr const char* kCaptions[4] = {"VENUE", "CLIENT", "DATES", "VERSION"};
  double m = U(2) + Nearest(U(9.5) * 1.55);
  for (int i = 0; i < 4; ++i) {
    const double xi = x + i * (c + U(10));
    if (!measuring && canvas)
      canvas->DrawText(xi, canvas->Baseline(y3, hC, RbFontRole::UiBold, U(7.5)), kCaptions[i], RbFontRole::UiBold,
                       U(7.5), kCaptionGrey);
    PaperStyle(fieldStyle, 9.5, RbFontRole::Ui, kInk);
    m = std::max(m, PaintTextArea(xi, y3 + hC, c, {2 + i, 0, 0}, "\xE2\x80\x94"));
  }
  return y3 + hC + m - y;
}

double RbEditor::PaintSection(double x, double y, double w, int sectionIndex) {
  if (!report || sectionIndex < 0 || sectionIndex >= static_cast<int>(report->sections.size())) return 0;
  RbSection& section = report->sections[static_cast<size_t>(sectionIndex)];
  const bool painting = !measuring && canvas;
  double h = 0;
  if (painting) {
    measuring = true;
    h = PaintSection(x, y, w, sectionIndex);
    measuring = false;
    // Kind 0: makes the pointer's entering or leaving the section a change of the hovered action.
    AddHit(kRbHitAction, x, y, w, h);
  }

  const int page = sheet ? sheet->PageOfSection(section.id) : 0;
  double t = y;
  if (page > 0 || section.newPage)
    t += PaintPageBreak(x, y, w, std::max(page, 0), section.newPage ? section.id : 0);

  t += U(10);
  const double numberHeight = Nearest(U(15) * 1.55);
  double room = 0;
  if (painting) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", sectionIndex + 1);
    canvas->DrawText(x, canvas->Baseline(t, numberHeight, RbFontRole::UiSemibold, U(15)), number,
                     RbFontRole::UiSemibold, U(15), palette.accentDeep);
    // The room of "00 " whatever the digits, so that every title starts at the same x.
    room = canvas->TextWidth("00 ", RbFontRole::UiSemibold, U(15));
    const bool pale = MouseIn(*this, x, y, w, h) ? false : !section.newPage;
    const double j = x + w - U(89);
    PaintButton(j, t, U(20), U(20), kGlyphBreak, 10, section.newPage, false, kRbKindSectionBreak, section.id, 0,
                false, pale);
    SetTooltip("Start this section on a new page", nullptr);
    PaintButton(j + U(23), t, U(20), U(20), kGlyphUp, 10, false, false, kRbKindSectionUp, section.id, 0, false, pale);
    SetTooltip("Move section up", nullptr);
    PaintButton(j + U(46), t, U(20), U(20), kGlyphDown, 10, false, false, kRbKindSectionDown, section.id, 0, false,
                pale);
    SetTooltip("Move section down", nullptr);
    PaintButton(j + U(69), t, U(20), U(20), kGlyphTimes, 10, false, false, kRbKindSectionRemove, section.id, 0, false,
                pale);
    SetTooltip("Delete section", nullptr);
  }
  PaperStyle(fieldStyle, 15, RbFontRole::UiSemibold, kInk);
  PaintTextField(x + room, t, w - U(104) - room, {7, section.id, 0}, "Section title", RbFontRole::UiSemibold);

  t += numberHeight + U(6);
  if (painting) canvas->FillRect(x, t, w, std::max(uiScale, 1.0), kFrameGrey);
  t += U(1);

  for (RbBlock& block : section.blocks) {
    if (sheet) {
      const int blockPage = sheet->PageOfBlock(block.id);
      if (blockPage > 0) t += PaintPageBreak(x, t, w, blockPage, 0);
    }
    t += PaintAddBlockRow(x, t, w, section.id, block.id);
    t += PaintBlock(x, t, w, section, block);
  }
  t += PaintAddBlockRow(x, t, w, section.id, 0);
  return t - y;
}

double RbEditor::PaintAddBlockRow(double x, double y, double w, int sectionId, int beforeBlockId) {
  const double h = U(22);
  if (measuring || !canvas) return h;
  const bool hovered = MouseIn(*this, x - U(20), y - U(3), w + U(40), U(28));
  double widths[4];
  double total = U(18);
  for (int i = 0; i < 4; ++i) {
    widths[i] = canvas->TextWidth(kAddBlockButtons[i].label, RbFontRole::Ui, U(10)) + U(22);
    total += widths[i];
  }
  const double side = std::max((w - total - U(12)) / 2, 0.0);
  const RbColour& accent = palette.accent;
  const RbColour line = hovered ? accent
                                : RbColour{(accent.r + kPaperGrey.r) / 2, (accent.g + kPaperGrey.g) / 2,
                                           (accent.b + kPaperGrey.b) / 2};
  const double thickness = std::max(uiScale, 1.0);
  canvas->FillRect(x, y + U(11), side, thickness, line);
  canvas->FillRect(x + w - side, y + U(11), side, thickness, line);
  double bx = x + side + U(6);
  for (int i = 0; i < 4; ++i) {
    const AddBlockButton& button = kAddBlockButtons[i];
    PaintButton(bx, y + U(1), widths[i], U(20), button.label, 10, false, false, button.kind, sectionId, beforeBlockId,
                false, !hovered);
    SetTooltip(button.tipTitle, button.tipText);
    bx += widths[i] + U(6);
  }
  return h;
}

double RbEditor::PaintBlock(double x, double y, double w, RbSection& section, RbBlock& block) {
  const bool saved = measuring;
  measuring = true;
  const double h = PaintBlockBody(x, y, w, section, block);
  measuring = saved;
  if (measuring || !canvas) return h;

  const bool selected = selectedBlock == block.id;
  if (selected) optionPanelY = y;
  // The box reaches beyond the column towards the option panel.
  const bool hovered = MouseIn(*this, x - U(10), y, w + U(110), h);
  if (selected)
    canvas->FillRect(x - U(8), y, U(2), h, palette.accent);
  else if (hovered)
    canvas->FillRect(x - U(8), y, U(2), h, palette.border);

  // Recorded before the body, so that the body's fields lie on top of it.
  RbHitRegion& region = AddHit(kRbHitAction, x - U(8), y, w + U(16), h);
  region.kind = kRbKindBlockSelect;
  region.section = section.id;
  region.block = block.id;

  PaintBlockBody(x, y, w, section, block);

  const bool pale = !hovered && !selected;
  PaintButton(x + w - U(66), y + U(2), U(20), U(20), kGlyphUp, 10, false, false, kRbKindBlockUp, section.id, block.id,
              false, pale);
  SetTooltip("Move up", nullptr);
  PaintButton(x + w - U(43), y + U(2), U(20), U(20), kGlyphDown, 10, false, false, kRbKindBlockDown, section.id,
              block.id, false, pale);
  SetTooltip("Move down", nullptr);
  PaintButton(x + w - U(20), y + U(2), U(20), U(20), kGlyphTimes, 10, false, false, kRbKindBlockRemove, section.id,
              block.id, false, pale);
  SetTooltip("Delete block", nullptr);
  return h;
}

double RbEditor::PaintBlockBody(double x, double y, double w, RbSection& section, RbBlock& block) {
  const double t = y + U(8);
  if (block.kind == kRbBlockText) {
    PaperStyle(fieldStyle, 10.5, RbFontRole::Ui, kInk);
    return U(8) + PaintTextArea(x, t, std::min(U(367.5), w), {8, section.id, block.id},
                                "Paragraph text\xE2\x80\xA6");
  }
  const double h = PaintSheetOps(x, t, block.id, 0);
  // Render frames and All VPs view: an editable caption over the layout's own caption line. A block
  // the sheet does not hold yet has no preview and so no caption line to cover.
  const double captionHeight = U(2) + Nearest(U(9) * 1.55);
  if (block.RendersFrames() && h >= captionHeight) {
    const double top = t + h - captionHeight;
    if (!measuring && canvas) canvas->FillRect(x, top, w, captionHeight, kPaperGrey);
    PaperStyle(fieldStyle, 9, RbFontRole::Ui, kCaptionGrey);
    PaintTextField(x, top, w, {9, section.id, block.id}, "Caption\xE2\x80\xA6", RbFontRole::Ui);
  }
  return U(8) + h;
}

double RbEditor::PaintSheetOps(double x, double y, int blockId, int sectionId) {
  if (!sheet) return 0;
  const RbSheetItem* first = nullptr;
  const RbSheetItem* last = nullptr;
  auto taken = [&](const RbSheetItem& item) {
    return blockId != 0 ? item.blockId == blockId : item.blockId == 0 && item.sectionId == sectionId;
  };
  for (const RbSheetItem& item : sheet->items) {
    if (!taken(item)) continue;
    if (!first) first = &item;
    last = &item;
  }
  if (!first) return 0;
  const double top = first->y;
  const double bottom = last->y + last->height;
  const double k = uiScale * kSheetScale;
  const double h = (bottom - top) * k;
  if (measuring || !canvas) return h;

  const double ox = x - U(44);
  const double oy = y - top * k;
  RbPictureLookup lookup;
  if (cache) {
    const RbRenderCache* pictures = cache;
    lookup = [pictures](int block, int frame) -> const BaseBitmap* { return pictures->Picture(block, frame); };
  }
  // Operations outside the view are dropped before they are measured or drawn: an item wholly in
  // view is drawn as it is, one that straddles the view's edge through a copy of its visible ops.
  const double viewTop = clip[1];
  const double viewBottom = clip[3];
  std::vector<RbPageOp> visible;
  for (const RbSheetItem* item = first; item <= last; ++item) {
    if (!taken(*item) || item->ops.empty()) continue;
    size_t inView = 0;
    for (const RbPageOp& op : item->ops) {
      double opTop = 0, opBottom = 0;
      OpExtent(op, oy, k, opTop, opBottom);
      if (opBottom >= viewTop && opTop <= viewBottom) ++inView;
    }
    if (inView == item->ops.size()) {
      canvas->DrawPage(item->ops, ox, oy, k, lookup);
    } else if (inView > 0) {
      visible.clear();
      for (const RbPageOp& op : item->ops) {
        double opTop = 0, opBottom = 0;
        OpExtent(op, oy, k, opTop, opBottom);
        if (opBottom >= viewTop && opTop <= viewBottom) visible.push_back(op);
      }
      canvas->DrawPage(visible, ox, oy, k, lookup);
    }
  }
  return h;
}

RbBlock* RbEditor::FindBlock(int blockId, RbSection** section, int* index) const {
  if (!report) return nullptr;
  for (RbSection& s : report->sections) {
    for (size_t i = 0; i < s.blocks.size(); ++i) {
      if (s.blocks[i].id != blockId) continue;
      if (section) *section = &s;
      if (index) *index = static_cast<int>(i);
      return &s.blocks[i];
    }
  }
  return nullptr;
}

}  // namespace cinema
