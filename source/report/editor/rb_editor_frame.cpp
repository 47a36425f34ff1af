// The editor's frames: the edit view (paper, content column, option panel, scroll bar), the
// "+ Section" / "+ Page break" bar, the page view with its lazily made page pictures, and the top
// bar with its title, view toggle, actions, section count and document stamp.
#include <algorithm>
#include <cmath>
#include <string>

#include "cinema/bitmaps.h"
#include "report/editor/rb_editor.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_page_model.h"
#include "report/model/report_document.h"
#include "report/model/report_scene_data.h"

namespace cinema {

namespace {

constexpr double kPaperWidth = 560;   // u
constexpr double kColumnInset = 44;   // u, paper edge to content column
constexpr double kColumnWidth = 472;  // u
constexpr double kPanelRoom = 240;    // u kept right of the paper for the option panel
constexpr double kMargin = 24;        // u
constexpr double kPageHeight = 792;   // u
constexpr double kPageGap = 16;       // u
constexpr double kBarHeight = 44;     // u
constexpr double kPdfPageWidth = 595.276;

constexpr const char* kMiddot = "\xC2\xB7";  // U+00B7

double Whole(double v) { return std::floor(v + 0.5); }

// The vertical scroll bar of a view: a region over the bar's strip, unclipped, and the thumb.
void PaintScrollBar(RbEditor& e, int type, double x, double y, double w, double h, double content,
                           double offset) {
  if (!(content > h + 0.5) || e.measuring) return;
  e.AddHit(type, x + w - e.U(12), y, e.U(12), h);
  const double thumb = std::max(h * h / content, e.U(26));
  const double top = y + e.U(2) + offset / std::max(content - h, 1.0) * std::max(h - thumb, 1.0);
  e.canvas->FillRect(x + w - e.U(9), top, e.U(6), thumb - e.U(4), e.palette.textFaint);
}

}  // namespace

void RbEditor::PaintEditView(double x, double y, double w, double h) {
  if (!canvas || !report) return;
  scroll[0] = std::max(std::min(std::max(contentHeight[0] - h, 0.0), scroll[0]), 0.0);
  const bool drawing = !measuring;
  canvas->PushClip(x, y, w, h);
  clip[0] = x, clip[1] = y, clip[2] = x + w, clip[3] = y + h;
  if (drawing) canvas->FillRect(x, y, w, h, palette.panel);

  const double paperLeft = x + std::max((w - U(kPanelRoom) - U(kPaperWidth)) / 2, U(kMargin));
  const double paperTop = y + U(kMargin) - scroll[0];
  const double column = paperLeft + U(kColumnInset);
  const double columnTop = paperTop + U(kColumnInset);
  const double columnWidth = U(kColumnWidth);
  // The header row, the top section bar when there are sections, and every section; answers the
  // bottom of the stack.
  auto stack = [&] {
    double t = columnTop;
    t += PaintHeaderRow(column, t, columnWidth);
    if (!report->sections.empty()) t += PaintSectionBar(column, t, columnWidth, true);
    for (size_t i = 0; i < report->sections.size(); ++i)
      t += PaintSection(column, t, columnWidth, static_cast<int>(i));
    return t;
  };

  const bool wasMeasuring = measuring;
  measuring = true;
  const double measured = stack();
  measuring = wasMeasuring;
  if (drawing) {
    const double paperHeight = std::max(measured + U(kColumnInset) + U(14) - paperTop, U(kPageHeight));
    canvas->FillRect(paperLeft, paperTop, U(kPaperWidth), paperHeight, RbPaper);
    canvas->StrokeRect(paperLeft, paperTop, U(kPaperWidth), paperHeight, palette.border, 1);
  }
  double bottom = stack();
  bottom += PaintSectionBar(column, bottom, columnWidth, false);
  contentHeight[0] = bottom + U(kColumnInset) + U(kMargin) + scroll[0] - y;

  if (selectedBlock != 0) {
    RbSection* section = nullptr;
    if (RbBlock* block = FindBlock(selectedBlock, &section, nullptr); block && section)
      PaintOptionPanel(paperLeft + U(kPaperWidth) + U(10), optionPanelY, *section, *block);
  }
  canvas->PopClip();
  clip[0] = 0, clip[1] = 0, clip[2] = 1e9, clip[3] = 1e9;
  PaintScrollBar(*this, kRbHitEditScroll, x, y, w, h, contentHeight[0], scroll[0]);
}

double RbEditor::PaintSectionBar(double x, double y, double w, bool top) {
  const double h = U(22);
  if (measuring || !canvas) return h;
  const double size = U(10);
  const double a = canvas->TextWidth("+ Section", RbFontRole::Ui, size);
  const double b = canvas->TextWidth("+ Page break", RbFontRole::Ui, size);
  const double first = a + U(22), second = b + U(22);
  const double rule = std::max((w - (first + second + U(6)) - U(12)) / 2, 0.0);
  const double thickness = std::max(U(1), 1.0);
  canvas->FillRect(x, y + U(11), rule, thickness, palette.accent);
  canvas->FillRect(x + w - rule, y + U(11), rule, thickness, palette.accent);

  const double left = x + rule + U(6);
  PaintButton(left, y + U(1), first, U(20), "+ Section", 10, false, false, kRbKindAddSection, 0, 0, false, true);
  hits.back().arg = top ? 1 : 0;
  SetTooltip(top ? "Insert a new section at the top" : "Add a new section at the end", nullptr);
  PaintButton(left + first + U(6), y + U(1), second, U(20), "+ Page break", 10, false, false, kRbKindAddSection, 0,
              0, false, true);
  hits.back().arg = top ? 3 : 2;
  SetTooltip(top ? "Insert a new section that starts on the next page"
                 : "Add a new section that starts on the next page",
             nullptr);
  return h;
}

void RbEditor::PaintPages(double x, double y, double w, double h) {
  if (!(w > 1) || !canvas) return;
  const size_t count = pages ? pages->size() : 0;
  scroll[1] = std::max(std::min(std::max(contentHeight[1] - h, 0.0), scroll[1]), 0.0);
  canvas->PushClip(x, y, w, h);
  clip[0] = x, clip[1] = y, clip[2] = x + w, clip[3] = y + h;
  canvas->FillRect(x, y, w, h, palette.panel);

  if (thumbsStale) {
    // The pictures were freed or will be re-made: scaled copies kept by either canvas under their
    // addresses would show the old pages or frames if a new bitmap took the same address.
    canvas->DropPictures();
    if (thumbCanvas) thumbCanvas->DropPictures();
    thumbsStale = false;
  }
  if (!thumbCanvas) thumbCanvas = new RbCanvas();
  if (thumbnails.size() < count) thumbnails.resize(count, nullptr);

  const double pageWidth = U(kPaperWidth), pageHeight = U(kPageHeight);
  const int pictureWidth = static_cast<int>(Whole(2 * pageWidth));
  const int pictureHeight = static_cast<int>(Whole(2 * pageHeight));
  const double scale = pageWidth / kPdfPageWidth;
  const double left = x + std::max((w - pageWidth) / 2, U(kMargin));
  const double firstTop = y + U(kMargin) - scroll[1];
  const RbPictureLookup lookup = [this](int blockId, int frame) -> const BaseBitmap* {
    return cache ? cache->Picture(blockId, frame) : nullptr;
  };

  auto pageTop = [&](size_t i) { return firstTop + static_cast<double>(i) * (pageHeight + U(kPageGap)); };
  // Page pictures are large (3360 x 4752 at UI scale 3): those more than a view height away are
  // freed and made again when they come back. A freed picture's address may be taken by the next
  // one, so the target canvas forgets its scaled copies before anything is drawn.
  bool freed = false;
  for (size_t i = 0; i < count; ++i) {
    const double top = pageTop(i);
    if (thumbnails[i] && (top > y + 2 * h || top + pageHeight < y - h)) {
      BaseBitmap::Free(thumbnails[i]);
      freed = true;
    }
  }
  if (freed) canvas->DropPictures();

  for (size_t i = 0; i < count; ++i) {
    const double top = pageTop(i);
    if (top > y + h || top + pageHeight < y) continue;
    BaseBitmap*& thumbnail = thumbnails[i];
    if (thumbnail && (thumbnail->GetBw() != pictureWidth || thumbnail->GetBh() != pictureHeight)) {
      canvas->DropPictures();
      BaseBitmap::Free(thumbnail);
    }
    if (!thumbnail && thumbCanvas->BeginDraw(pictureWidth, pictureHeight)) {
      thumbCanvas->DrawPage((*pages)[i].ops, 0, 0, 2 * scale, lookup);
      thumbCanvas->EndDraw();
      if (const BaseBitmap* picture = thumbCanvas->Bitmap()) thumbnail = picture->GetClone();
    }
    if (thumbnail) {
      canvas->DrawPicture(thumbnail, left, top, pageWidth, pageHeight);
    } else {
      canvas->PushClip(left, top, pageWidth, pageHeight);
      canvas->DrawPage((*pages)[i].ops, left, top, scale, lookup);
      canvas->PopClip();
    }
    canvas->StrokeRect(left, top, pageWidth, pageHeight, palette.border, 1);
  }

  contentHeight[1] = count == 0 ? U(2 * kMargin) : pageTop(count - 1) + pageHeight + U(kMargin) + scroll[1] - y;
  canvas->PopClip();
  clip[0] = 0, clip[1] = 0, clip[2] = 1e9, clip[3] = 1e9;
  PaintScrollBar(*this, kRbHitPageScroll, x, y, w, h, contentHeight[1], scroll[1]);
}

void RbEditor::PaintTopBar(double w) {
  if (!canvas) return;
  const double band = U(kBarHeight - 1);
  clip[0] = 0, clip[1] = 0, clip[2] = w, clip[3] = U(kBarHeight);
  canvas->VerticalGradient(0, 0, w, band, palette.barTop, palette.barBottom);
  canvas->FillRect(0, band, w, U(1), palette.accentDark);

  // The mark: an "A" of three strokes on a 24-step grid in an 18 u square.
  const double markLeft = U(14), markTop = (band - U(18)) / 2, k = U(18) / 24;
  const double stroke = std::max(Whole(U(1.5)), 1.0);
  auto markLine = [&](double x1, double y1, double x2, double y2) {
    canvas->Line(markLeft + x1 * k, markTop + y1 * k, markLeft + x2 * k, markTop + y2 * k, palette.accentBright,
                 stroke);
  };
  markLine(4, 21, 12, 3);
  markLine(12, 3, 20, 21);
  markLine(8, 13, 16, 13);

  const double titleSize = U(13);
  const double titleEnd = canvas->DrawText(U(42), canvas->Baseline(0, band, RbFontRole::UiSemibold, titleSize),
                                           "Installation report", RbFontRole::UiSemibold, titleSize, palette.text);

  // View toggle: two borderless buttons in one outline.
  const std::string pagesLabel =
      std::string("Pages ") + kMiddot + " " + std::to_string(pages ? pages->size() : size_t{0});
  const double toggleLeft = titleEnd + U(10);
  const double editWidth = canvas->TextWidth("Edit", RbFontRole::Ui, titleSize) + U(22);
  const double pagesWidth = canvas->TextWidth(pagesLabel, RbFontRole::Ui, titleSize) + U(22);
  canvas->StrokeRect(toggleLeft, U(10.5), editWidth + pagesWidth, U(22), palette.border, 1);
  PaintButton(toggleLeft, U(10.5), editWidth, U(22), "Edit", 13, mode == 0, false, kRbKindModeEdit, 0, 0, true,
              false);
  PaintButton(toggleLeft + editWidth, U(10.5), pagesWidth, U(22), pagesLabel.c_str(), 13, mode == 1, false,
              kRbKindModePages, 0, 0, true, false);
  const double toggleEnd = toggleLeft + editWidth + pagesWidth;

  // Actions from the right edge leftwards; "Export PDF" is the filled one.
  struct Action {
    const char* label;
    int kind;
  };
  static constexpr Action kActions[] = {{"Export PDF", kRbKindExport},
                                        {"Render all", kRbKindRenderAll},
                                        {"Reload from scene", kRbKindReload},
                                        {"Demo content", kRbKindDemo}};
  double right = w - U(14);
  for (const Action& action : kActions) {
    const double buttonWidth = canvas->TextWidth(action.label, RbFontRole::Ui, titleSize) + U(22);
    PaintButton(right - buttonWidth, U(9.5), buttonWidth, U(24), action.label, 13, action.kind == kRbKindExport,
                false, action.kind, 0, 0, false, false);
    right -= buttonWidth + U(10);
  }

  // Section count in a pill with cut corners.
  const double pillSize = U(10);
  const std::string count = std::to_string(report ? report->sections.size() : size_t{0}) + " SECTIONS";
  const double pillWidth = canvas->TextWidth(count, RbFontRole::UiBold, pillSize) + U(16);
  const double pillHeight = U(18.5);
  const double pillLeft = right - pillWidth;
  const double pillTop = (band - pillHeight) / 2;
  canvas->FillRect(pillLeft + U(1), pillTop, pillWidth - U(2), pillHeight, palette.accentWash);
  canvas->FillRect(pillLeft, pillTop + U(1), pillWidth, pillHeight - U(2), palette.accentWash);
  canvas->DrawText(pillLeft + U(8), canvas->Baseline(pillTop, pillHeight, RbFontRole::UiBold, pillSize), count,
                   RbFontRole::UiBold, pillSize, palette.accentLight);

  // Document stamp between the toggle and the pill, cut where the room ends.
  const std::string name = scene && !scene->documentName.empty() ? scene->documentName : "Untitled";
  const std::string stamp = scene && !scene->catalogueStamp.empty() ? "v" + scene->catalogueStamp : "unknown";
  const double stampLeft = toggleEnd + U(14);
  const double stampRoom = pillLeft - U(10) - stampLeft;
  if (stampRoom > 0) {
    canvas->PushClip(stampLeft, 0, stampRoom, band);
    canvas->DrawText(stampLeft, canvas->Baseline(0, band, RbFontRole::Ui, pillSize),
                     RbAsciiUpper(name + " " + kMiddot + " database " + stamp), RbFontRole::Ui, pillSize,
                     palette.textMuted);
    canvas->PopClip();
  }
}

}  // namespace cinema
