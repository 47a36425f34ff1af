// Drawing of the Projector Manager's list: layout, column header, group and projector rows, cell
// glyphs, column icons, drag badge, drop-target highlight, rename box, and the hover / blink timer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cinema/bitmaps.h"
#include "cinema/threads.h"
#include "core/command_icons.h"
#include "ui/gadgets/gadget_numbers.h"
#include "ui/manager/manager_dialog.h"
#include "ui/manager/manager_header.h"
#include "ui/manager/manager_list_area.h"
#include "ui/kit/ui_kit.h"

namespace cinema {
namespace {

// Paints the list on DrawMsg and leaves behind the state that input handling reads. A draw
// measures the fonts, sums the row heights, clamps the scroll and lays out the columns before it
// paints rows; the column header comes after the rows so that it covers those scrolled under it.
// Painting a row also adds its hit regions, so a click or hover is judged by the last picture
// drawn. Timer compares the region under the pointer with the stored hover cell and redraws on a
// change, and the rows then show a dim glyph in a hovered toggle cell that is off.
constexpr Int32 kRowFont = FONT_DEFAULT;
constexpr Int32 kGroupFont = FONT_BOLD;
constexpr Int32 kSmallFont = FONT_SMALL;
constexpr Int32 kTimerMs = 80;
constexpr Int32 kBlinkMs = 500;

const Vector kActiveGreen(0.498, 0.749, 0.416);
const Vector kSoloFill(0.694, 0.247, 0.784);
const Vector kSoloOutline(0.788, 0.392, 0.867);
const Vector kSelectedTextFill(0.184, 0.498, 0.847);

// Both corners are inclusive, so callers pass x + w - 1. A width of 0 gives x2 = x1 - 1 and draws
// nothing, which lets callers skip their own size checks.
void Fill(GeUserArea& area, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& colour) {
  if (x2 < x1 || y2 < y1) return;
  area.DrawSetPen(colour);
  area.DrawRectangle(x1, y1, x2, y2);
}

void Line(GeUserArea& area, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& colour) {
  area.DrawSetPen(colour);
  area.DrawLine(x1, y1, x2, y2);
}

// Takes a diameter, as the glyph geometry does, and halves it because DrawEllipseFill wants radii.
void Disc(GeUserArea& area, Float cx, Float cy, Float diameter, const Vector& colour) {
  if (diameter <= 0) return;
  area.DrawSetPen(colour);
  area.DrawEllipseFill(cx, cy, diameter / 2.0, diameter / 2.0);
}

// The aim flag (2014) of a projector row.
Bool InAimMode(const ManagerRow& row) { return row.state.freeOrientation; }

Vector RowColour(const ManagerRow& row) { return Vector(row.colour[0], row.colour[1], row.colour[2]); }

}  // namespace

void DrawLampGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, const Vector& colour) {
  if (c <= 0) return;
  const LampGlyphShape s = LampGlyphGeometry(cx, cy, c);
  Disc(area, s.bulbCx, s.bulbCy, s.bulbD, colour);
  Fill(area, s.bar.x1, s.bar.y1, s.bar.x2, s.bar.y2, colour);
  Fill(area, s.line.x1, s.line.y1, s.line.x2, s.line.y2, colour);
  Fill(area, s.shortLine.x1, s.shortLine.y1, s.shortLine.x2, s.shortLine.y2, colour);
}

void DrawCameraGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, const Vector& colour, const Vector& secondColour) {
  if (c <= 0) return;
  const CameraGlyphShape s = CameraGlyphGeometry(cx, cy, c);
  Fill(area, s.body.x1, s.body.y1, s.body.x2, s.body.y2, colour);
  Fill(area, s.bump.x1, s.bump.y1, s.bump.x2, s.bump.y2, colour);
  // The lens is painted over the body in the row background, so it reads as a hole; a caller has
  // to pass the colour that is really behind the glyph.
  if (s.lensR > 0) Disc(area, s.lensCx, s.lensCy, 2.0 * s.lensR, secondColour);
}

void DrawLockGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, const Vector& lineColour, const Vector& bodyColour) {
  if (c <= 0) return;
  const LockGlyphShape s = LockGlyphGeometry(cx, cy, c);
  // The two uprights stop one pixel above the body, so the body outline drawn last does not
  // overlap them.
  Line(area, s.shackleLeft, s.shackleTop, s.shackleLeft, s.body.y1 - 1, lineColour);
  Line(area, s.shackleRight, s.shackleTop, s.shackleRight, s.body.y1 - 1, lineColour);
  Line(area, s.shackleLeft, s.shackleTop, s.shackleRight, s.shackleTop, lineColour);
  // The body corners are inclusive, hence the + 1 when they are turned into a width and height for
  // StrokeCutCornerRect. The fill is inset by one pixel to leave that outline its own edge.
  const Int32 w = s.body.x2 - s.body.x1 + 1;
  const Int32 h = s.body.y2 - s.body.y1 + 1;
  Fill(area, s.body.x1 + 1, s.body.y1 + 1, s.body.x2 - 1, s.body.y2 - 1, bodyColour);
  StrokeCutCornerRect(area, s.body.x1, s.body.y1, w, h, lineColour);
}

void DrawTargetGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, const Vector& lineColour, const Vector& fillColour) {
  if (c <= 0) return;
  // Integer scaling from a 13-pixel design, with floors that keep the parts visible when small.
  // For c = 11: d = max(99 / 13, 7) = 7, the centre dot is 2 across, tick is 2 and out is 4, so
  // the left tick covers cx - 6 to cx - 5.
  const Int32 d = std::max(9 * c / 13, 7);
  const Float r = d / 2.0;
  area.DrawSetPen(fillColour);
  area.DrawEllipseFill(cx, cy, r, r);
  area.DrawSetPen(lineColour);
  area.DrawEllipseLine(cx, cy, r, r, 1.0);
  Disc(area, cx, cy, std::max(3 * c / 13, 2), lineColour);
  const Int32 tick = std::max(2 * c / 13, 2);
  const Int32 out = (d + 1) / 2;
  Line(area, cx - out - tick, cy, cx - out - 1, cy, lineColour);
  Line(area, cx + out + 1, cy, cx + out + tick, cy, lineColour);
  Line(area, cx, cy - out - tick, cx, cy - out - 1, lineColour);
  Line(area, cx, cy + out + 1, cx, cy + out + tick, lineColour);
}

void DrawBankingGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, Float angle, const Vector& colour) {
  if (c <= 0) return;
  // The same 13-pixel scaling: c = 11 gives half = 4, pen = 2 and a hub 3 across.
  const Int32 half = std::max(5 * c / 13, 4);
  const Int32 pen = std::max(2 * c / 13, 2);
  const Int32 dx = static_cast<Int32>(std::lround(std::cos(angle) * half));
  const Int32 dy = static_cast<Int32>(std::lround(std::sin(angle) * half));
  // Twice the longer half-extent is the bar's length along its main axis, so the stamps advance
  // one pixel at a time and leave no gaps. With angle 0 and half = 4, dx is 4, n is 8 and px runs
  // from cx - 4 to cx + 4. The 1 keeps the divisor above zero.
  const Int32 n = std::max({std::abs(dx), std::abs(dy), 1}) * 2;
  area.DrawSetPen(colour);
  for (Int32 k = 0; k <= n; ++k) {
    // Multiplies before dividing, so the integer division truncates the finished offset instead of
    // a per-step slope, and the last stamp lands exactly on cx + dx.
    const Int32 px = cx - dx + k * 2 * dx / n;
    const Int32 py = cy - dy + k * 2 * dy / n;
    area.DrawRectangle(px - pen / 2, py - pen / 2, px - pen / 2 + pen - 1, py - pen / 2 + pen - 1);
  }
  Disc(area, cx, cy, std::max(4 * c / 13, 3), colour);
}

BaseBitmap* MakeIconMask(const BaseBitmap* picture, Int32 n) {
  if (!picture || n <= 0) return nullptr;
  const Int32 w = picture->GetBw();
  const Int32 h = picture->GetBh();
  if (w <= 0 || h <= 0) return nullptr;
  const Bool hasAlpha = picture->HasAlpha();
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (Int32 y = 0; y < h; ++y) {
    for (Int32 x = 0; x < w; ++x) {
      UInt16 r = 0, g = 0, b = 0;
      picture->GetPixel(x, y, &r, &g, &b);
      uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      p[0] = static_cast<uint8_t>(r), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(b);
      // A picture without an alpha channel gets 255 here; hasAlpha is passed on as well, so that
      // MakeMaskAlpha can take coverage from the colours instead.
      p[3] = static_cast<uint8_t>(hasAlpha ? picture->GetAlphaPixel(x, y) : 255);
    }
  }
  std::vector<uint8_t> alpha;
  // Runs before the bitmap is allocated, so a picture without coverage returns null with nothing
  // to free.
  if (!MakeMaskAlpha(pixels, w, h, hasAlpha, n, alpha)) return nullptr;
  BaseBitmap* mask = BaseBitmap::Alloc();
  if (!mask) return nullptr;
  // The mask belongs to this function until it is returned, so a failed Init has to free it here.
  if (mask->Init(n, n, 32) != IMAGERESULT_OK) {
    BaseBitmap::Free(mask);
    return nullptr;
  }
  for (Int32 y = 0; y < n; ++y) {
    for (Int32 x = 0; x < n; ++x) {
      // Colour is constant white and the shape lives in the alpha channel alone.
      mask->SetPixel(x, y, 255, 255, 255);
      mask->SetAlphaPixel(x, y, alpha[static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)]);
    }
  }
  return mask;
}

ManagerListArea::~ManagerListArea() {
  // The area owns the three masks and both links; a rename or row drag may still hold a link when
  // the area goes away.
  ReleaseIcons();
  BaseLink::Free(editedProjector);
  BaseLink::Free(draggedProjector);
}

Bool ManagerListArea::Init() {
  SetTimer(kTimerMs);
  return true;
}

Bool ManagerListArea::GetMinSize(Int32& w, Int32& h) {
  w = 420;
  h = 160;
  return true;
}

void ManagerListArea::ReleaseIcons() {
  // The loop variable is a reference to the array slot, so Free works on the stored pointer and
  // not on a copy.
  for (BaseBitmap*& mask : iconMasks) BaseBitmap::Free(mask);
  // Makes the next ColumnIcon call build the masks again, whatever size it asks for.
  iconsMade = false;
}

BaseBitmap* ManagerListArea::ColumnIcon(Int32 kind, Int32 size) {
  // One size is cached for the three kinds together, so asking for another size frees and rebuilds
  // them all. A pointer returned earlier must not be kept across such a call.
  if (!iconsMade || size != iconSize) {
    ReleaseIcons();
    for (Int32 k = 0; k < 3; ++k) iconMasks[k] = MakeIconMask(LoadHudIcon(k), size);
    iconSize = size;
    // Set even when a mask came out null, so an icon that failed is not loaded again on each cell
    // drawn; the retry comes with the next size change or ReleaseIcons.
    iconsMade = true;
  }
  return kind >= 0 && kind < 3 ? iconMasks[kind] : nullptr;
}

void ManagerListArea::LayoutColumns() {
  // Needs digitWidth and contentHeight of the current draw: the last argument tells the layout
  // whether the rows overflow the view. DrawMsg therefore calls it after the height sum.
  columns = LayoutManagerColumns(GetWidth(), digitWidth, contentHeight > GetHeight());
}

void ManagerListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  UpdatePalette();
  // The regions are rebuilt from nothing on each draw; keeping old ones would leave cells
  // clickable where rows used to be.
  hitRegions.clear();
  viewWidth = GetWidth();
  viewHeight = GetHeight();
  Fill(*this, 0, 0, viewWidth - 1, viewHeight - 1, palette[kPanelBackground]);
  // Measured before the row heights and the column layout, which scale with it.
  digitWidth = DigitWidth();

  SetFont(kRowFont);
  const Int32 rowFontHeight = DrawGetFontHeight();
  // Font height plus a small margin, but not less than the scaled 18. The text can thus grow with
  // the font without being cut, while small fonts still leave room for the glyphs.
  projectorRowHeight = std::max(rowFontHeight + Sevenths(2), Sevenths(18));
  SetFont(kGroupFont);
  groupRowHeight = std::max(DrawGetFontHeight() + Sevenths(2), Sevenths(18));
  columnHeaderHeight = Sevenths(16);
  TrackTop = columnHeaderHeight;
  ScrollbarInset = 0;

  // Starts with the header and a little space below the last row. The sum is 64-bit and capped at
  // 0x3FFFFFFF before it is narrowed, so a huge list cannot overflow Int32.
  Int64 total = columnHeaderHeight + Sevenths(4);
  for (const ManagerRow& row : rows) {
    total += row.kind == ManagerRowKind::GroupHeader ? groupRowHeight : projectorRowHeight;
  }
  contentHeight = static_cast<Int32>(std::min<Int64>(total, 0x3FFFFFFF));
  // The row count or view height may have changed since the last draw, so the offset is brought
  // back into range before y is derived from it.
  ClampScroll();
  LayoutColumns();

  if (rows.empty()) {
    SetFont(kRowFont);
    const std::string text = "No projector in this scene.";
    const Int32 x = (viewWidth - MeasureTextWidth(*this, text)) / 2;
    // Centres the text in the space below the column header: header 16, view 160 and font height
    // 13 give 16 + 131 / 2 = 81.
    const Int32 y = columnHeaderHeight + (viewHeight - rowFontHeight - columnHeaderHeight) / 2;
    DrawTextLeft(*this, x, y, text, palette[kPanelTextDim], palette[kPanelBackground]);
    firstUngroupedY = columnHeaderHeight;
    DrawColumnHeader();
    return;
  }

  // RowUnder in the input code starts from the same position with the same heights; the two have
  // to change together or clicks land on the wrong row.
  Int32 y = columnHeaderHeight - scrollY;
  Bool ungroupedFound = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ManagerRow& row = rows[i];
    const Bool group = row.kind == ManagerRowKind::GroupHeader;
    const Int32 h = group ? groupRowHeight : projectorRowHeight;
    // Noted before the visibility test, because the drop strip needs the position even when that
    // row is scrolled out of view. For the same reason the loop runs on past the bottom edge until
    // such a row turns up.
    if (!group && !row.inGroup && !ungroupedFound) {
      firstUngroupedY = y;
      ungroupedFound = true;
    }
    // A row partly under the column header is still drawn. With a header of 16 and scrollY 10, the
    // first row starts at y = 6 and the header later paints over its top ten pixels.
    if (y < viewHeight && y + h > columnHeaderHeight) {
      if (group) {
        DrawGroupRow(row, static_cast<Int32>(i), y, h);
      } else {
        DrawProjectorRow(row, static_cast<Int32>(i), y, h);
      }
    } else if (y >= viewHeight && ungroupedFound) {
      break;  // nothing below is visible and the first ungrouped row is known
    }
    y += h;
  }
  // Without an ungrouped row, the end of the list takes its place.
  if (!ungroupedFound) firstUngroupedY = y;

  // A target with an empty name is the ungrouped part of the list, marked by a strip above its
  // first row; a named target is highlighted by DrawGroupRow instead. The strip is held at the
  // header's lower edge when that row is scrolled higher.
  if (started && overTarget && targetName.empty() && digitWidth > 1) {
    const Int32 top = std::max(firstUngroupedY - 1, columnHeaderHeight);
    Fill(*this, 0, top, columns.rowsWidth - 1, top + Sevenths(2) - 1, kSelectionStrip);
  }
  if (started) DrawDragBadge();
  DrawColumnHeader();
  DrawScrollbarThumb();
}

void ManagerListArea::DrawColumnHeader() {
  const Int32 hh = columnHeaderHeight;
  Fill(*this, 0, 0, viewWidth - 1, hh - 1, palette[kPanelHeaderFill]);
  if (viewWidth > 0) Line(*this, 0, hh - 1, viewWidth - 1, hh - 1, palette[kPanelBorder]);
  SetFont(kSmallFont);
  const Int32 ty = (hh - DrawGetFontHeight() - 1) / 2;
  const Vector& ink = palette[kPanelTextDim];
  const Vector& bg = palette[kPanelHeaderFill];
  DrawTextLeft(*this, columns.nameX, ty, "PROJECTOR", ink, bg);
  struct Title {
    const char* text;
    Int32 x;
    Int32 sevenths;
  };
  // The widths repeat those of the hit cells in DrawProjectorRow and must stay equal to them, or
  // the titles drift off the centre of their columns.
  const Title titles[] = {{"CAM", columns.cam, 24}, {"LK", columns.lk, 20}, {"SO", columns.so, 24},
                          {"A", columns.a, 22},     {"L", columns.l, 22},   {"COL", columns.col, 26},
                          {"TG", columns.tg, 22},   {"SZ", columns.sz, 22}, {"BK", columns.bk, 22}};
  for (const Title& t : titles) {
    const Int32 tw = MeasureTextWidth(*this, t.text);
    DrawTextLeft(*this, t.x + (Sevenths(t.sevenths) - tw) / 2, ty, t.text, ink, bg);
  }
  // A divider to the left of the TG column, hh - digitWidth pixels long. With digitWidth 7, a
  // header of 16 and a top of 3, it covers y = 3 to 11.
  if (digitWidth < hh) {
    const Int32 x = columns.tg - Sevenths(4);
    const Int32 y2 = hh + Sevenths(3) - digitWidth - 1;
    if (y2 >= Sevenths(3)) Line(*this, x, Sevenths(3), x, y2, palette[kPanelBorder]);
  }
}

void ManagerListArea::DrawGroupRow(const ManagerRow& row, Int32 index, Int32 y, Int32 h) {
  // Matches by group name and not by targetRow, so the highlight follows the name that
  // FindDropTarget stored.
  const Bool dropTarget = started && overTarget && !targetName.empty() && targetName == row.label;
  // A blend of 65% row colour and 35% of the blue in kSelectedTextFill, already multiplied out:
  // 0.35 * 0.184 = 0.0644, 0.35 * 0.498 = 0.1743, 0.35 * 0.847 = 0.29645. A change to that blue
  // does not reach this line.
  const Vector bg = dropTarget ? palette[kPanelRaised] * 0.65 + Vector(0.0644, 0.1743, 0.29645) : palette[kPanelRaised];
  const Int32 right = columns.rowsWidth - 1;
  Fill(*this, 0, y, right, y + h - 1, bg);
  Line(*this, 0, y + h - 1, right, y + h - 1, palette[kPanelBorder]);
  if (dropTarget) StrokeCutCornerRect(*this, 0, y, columns.rowsWidth, h, kSelectionStrip);

  // Chevron: a triangle pointing right (collapsed) or down (expanded), one-pixel lines.
  const Int32 s = Sevenths(9);
  const Int32 top = y + (h - s) / 2;
  const Int32 x0 = columns.leftPad - Sevenths(2);
  DrawSetPen(palette[kPanelText]);
  // Each line is two pixels shorter than the one before: s = 9 gives five lines of 9, 7, 5, 3 and
  // 1 pixels.
  for (Int32 k = 0; k < (s + 1) / 2; ++k) {
    if (row.collapsed) {
      DrawLine(x0 + k, top + k, x0 + k, top + s - 1 - k);
    } else {
      DrawLine(x0 + k, top + k, x0 + s - 1 - k, top + k);
    }
  }
  AddHitRegion(0, y, columns.nameX, y + h, static_cast<Int32>(ManagerAction::ToggleCollapse), index, 0);

  if (editor.active && editedRow == index) {
    DrawRenameBox(columns.nameX, y + Sevenths(1), columns.nameWidth, h - Sevenths(3));
  } else {
    SetFont(kGroupFont);
    // Fitting measures with the current font, so the bold font is set first. The scaled 30 held
    // back leaves room for the member count after the label.
    const std::string label = FitTextWithEllipsis(*this, row.label, columns.nameWidth - Sevenths(30));
    const Int32 end =
        DrawTextLeft(*this, columns.nameX, y + (h - DrawGetFontHeight()) / 2, label, palette[kPanelInk], bg);
    SetFont(kSmallFont);
    DrawTextLeft(*this, end + Sevenths(6), y + (h - DrawGetFontHeight()) / 2, std::to_string(row.memberCount),
                 dropTarget ? palette[kPanelInk] : palette[kPanelTextDim], bg);
    AddHitRegion(columns.nameX, y, columns.nameX + columns.nameWidth, y + h,
                 static_cast<Int32>(ManagerAction::SelectRow), index, 0);
  }

  const Int32 cy = y + h / 2;
  const Int32 glyph = Sevenths(11);
  const struct {
    Int32 x;
    GroupTriState state;
    ManagerAction action;
  } cells[] = {{columns.a, row.activeState, ManagerAction::ToggleActive},
               {columns.l, row.lampState, ManagerAction::ToggleLamp}};
  // Mixed shows a dash, All shows the glyph, and the remaining state leaves the cell empty. The
  // hit region is added in each case, since an empty cell must still accept the click that
  // switches the group on.
  for (const auto& cell : cells) {
    const Int32 cx = cell.x + Sevenths(11);
    if (cell.state == GroupTriState::Mixed) {
      // For glyph = 11 the dash is max(88 / 13, 6) = 6 pixels long. Its thickness is (77 + 3) / 56
      // = 1 at digitWidth 7 and becomes 2 at digitWidth 14.
      const Int32 len = std::max(glyph * 8 / 13, 6);
      const Int32 thick = std::max((11 * digitWidth + 3) / 56, 1);
      Fill(*this, cx - len / 2, cy, cx - len / 2 + len - 1, cy + thick - 1, palette[kPanelTextDim]);
    } else if (cell.state == GroupTriState::All) {
      if (cell.action == ManagerAction::ToggleActive) {
        DrawCheckGlyph(*this, cx, cy, glyph, kActiveGreen);
      } else {
        DrawLampGlyph(*this, cx, cy, glyph, palette[kPanelInk]);
      }
    }
    AddHitRegion(cell.x, y, cell.x + Sevenths(22), y + h, static_cast<Int32>(cell.action), index, 0);
  }
}

void ManagerListArea::DrawProjectorRow(const ManagerRow& row, Int32 index, Int32 y, Int32 h) {
  const Vector bg = row.selected ? palette[kPanelSelection] : palette[kPanelBackground];
  const Int32 right = columns.rowsWidth - 1;
  // DrawMsg has already painted the normal background, so only a selected row is filled.
  if (row.selected) Fill(*this, 0, y, right, y + h - 1, bg);
  Line(*this, 0, y + h - 1, right, y + h - 1, palette[kPanelBackground] * 0.93 + palette[kPanelInk] * 0.07);
  const ProjectorStateInfo& st = row.state;
  // Ends at y + h - 2 to leave the separator line in the row's last pixel uncovered.
  if (st.solo && digitWidth > 1 && h > 1) Fill(*this, 0, y, Sevenths(2) - 1, y + h - 2, kSoloFill);

  const Int32 g = Sevenths(11);
  const Int32 cy = y + h / 2;
  const Int32 indent = row.inGroup ? Sevenths(12) : 0;
  if (row.inGroup) {
    const Int32 tx = columns.leftPad + Sevenths(2);
    // For the last member the vertical line stops at mid-row, where the horizontal stub closes the
    // corner: h = 18 covers y to y + 8 and the stub lies at y + 9. Other members run the full
    // height and join the next row.
    const Int32 len = row.lastInGroup ? h / 2 : h;
    if (len > 0) Line(*this, tx, y, tx, y + len - 1, palette[kPanelBorder]);
    if (Sevenths(6) > 0) Line(*this, tx, cy, tx + Sevenths(6) - 1, cy, palette[kPanelBorder]);
  }

  const Int32 nameLeft = columns.nameX + indent;
  if (editor.active && editedRow == index) {
    DrawRenameBox(nameLeft, y + Sevenths(1), columns.nameWidth - indent, h - Sevenths(3));
  } else {
    SetFont(kRowFont);
    const Int32 ty = y + (h - DrawGetFontHeight()) / 2;
    const std::string label = FitTextWithEllipsis(*this, row.label, columns.nameWidth - indent);
    const Int32 end =
        DrawTextLeft(*this, nameLeft, ty, label, st.active ? palette[kPanelTextStrong] : palette[kPanelTextDim], bg);
    // The subtitle gets what the label left of the name column, and is dropped when that is too
    // narrow to be readable.
    const Int32 rest = columns.nameX + columns.nameWidth - end;
    if (!row.subtitle.empty() && rest > Sevenths(24)) {
      const Vector dim = st.active ? palette[kPanelTextDim] : palette[kPanelBackground] * 0.74 + palette[kPanelInk] * 0.26;
      DrawTextLeft(*this, end, ty, FitTextWithEllipsis(*this, row.subtitle, rest), dim, bg);
    }
    // Reaches from the left edge to the CAM column, so the indent and tree line select the row
    // too. It is left out during a rename, when InputEvent handles presses before it looks at
    // regions.
    AddHitRegion(0, y, columns.cam, y + h, static_cast<Int32>(ManagerAction::SelectRow), index, 0);
  }

  // True for the cell that Timer last found under the pointer. The toggle cells below use it to
  // show a dim preview where the state is off.
  auto hovered = [&](ManagerAction action) {
    return hoverRow == index && hoverAction == static_cast<Int32>(action);
  };
  const Vector& dim = palette[kPanelTextDim];

  // CAM
  if (row.viewing) {
    DrawCameraGlyph(*this, columns.cam + Sevenths(12), cy, g, kSelectionStrip, bg);
  } else if (hovered(ManagerAction::LookThrough)) {
    DrawCameraGlyph(*this, columns.cam + Sevenths(12), cy, g, dim, bg);
  }
  // LK
  if (st.locked) {
    DrawLockGlyph(*this, columns.lk + Sevenths(10), cy, g, palette[kPanelHeaderText], palette[kPanelRaised]);
  } else if (hovered(ManagerAction::ToggleLock)) {
    DrawLockGlyph(*this, columns.lk + Sevenths(10), cy, g, dim, bg);
  }
  // SO
  {
    const Int32 cx = columns.so + Sevenths(12);
    const Float r = Sevenths(8) / 2.0;
    if (st.solo || hovered(ManagerAction::ToggleSolo)) {
      // Solo gives a filled disc; a hovered cell gets the row background inside the ring, so it
      // looks hollow.
      Disc(*this, cx, cy, Sevenths(8), st.solo ? kSoloFill : bg);
      if (r > 0) {
        DrawSetPen(st.solo ? kSoloOutline : dim);
        DrawEllipseLine(cx, cy, r, r, 1.0);
      }
    }
  }
  // A
  if (st.active) {
    DrawCheckGlyph(*this, columns.a + Sevenths(11), cy, g, kActiveGreen);
  } else if (hovered(ManagerAction::ToggleActive)) {
    DrawCheckGlyph(*this, columns.a + Sevenths(11), cy, g, dim);
  }
  // L
  if (st.active && st.lampOn) {
    // An inactive projector shows no lamp even when lampOn is set. A lit one that another
    // projector's solo mutes keeps its glyph but in the dim colour.
    DrawLampGlyph(*this, columns.l + Sevenths(11), cy, g, st.mutedBySolo ? dim : palette[kPanelInk]);
  } else if (hovered(ManagerAction::ToggleLamp)) {
    DrawLampGlyph(*this, columns.l + Sevenths(11), cy, g, dim);
  }
  // COL: always drawn.
  {
    const Int32 sw = Sevenths(16);
    // Height and half-height are rounded from the same product: digitWidth 7 gives sh = 66 / 7 = 9
    // and an offset of 66 / 14 = 4, so the swatch spans cy - 4 to cy + 4.
    const Int32 sh = (9 * digitWidth + 3) / 7;
    const Int32 sx = columns.col + (Sevenths(26) - sw) / 2;
    const Int32 sy = cy - (9 * digitWidth + 3) / 14;
    Fill(*this, sx, sy, sx + sw - 1, sy + sh - 1, RowColour(row));
    StrokeCutCornerRect(*this, sx, sy, sw, sh, hovered(ManagerAction::PickColour) ? dim : palette[kPanelBorder]);
  }
  // TG, SZ, BK
  DrawColumnIcon(1, columns.tg + Sevenths(11), cy, g, true, bg);
  DrawColumnIcon(0, columns.sz + Sevenths(11), cy, g, true, bg);
  DrawColumnIcon(2, columns.bk + Sevenths(11), cy, g, !InAimMode(row), bg);

  const struct {
    Int32 x;
    Int32 sevenths;
    ManagerAction action;
  } cells[] = {{columns.cam, 24, ManagerAction::LookThrough}, {columns.lk, 20, ManagerAction::ToggleLock},
               {columns.so, 24, ManagerAction::ToggleSolo},   {columns.a, 22, ManagerAction::ToggleActive},
               {columns.l, 22, ManagerAction::ToggleLamp},    {columns.col, 26, ManagerAction::PickColour},
               {columns.tg, 22, ManagerAction::TargetCell},   {columns.sz, 22, ManagerAction::SetSize},
               {columns.bk, 22, ManagerAction::SetBanking}};
  for (const auto& cell : cells) {
    // With the aim flag set the banking cell gets no region, so a press there never reaches
    // DragValue and Timer finds no cell to hover.
    if (cell.action == ManagerAction::SetBanking && InAimMode(row)) continue;
    AddHitRegion(cell.x, y, cell.x + Sevenths(cell.sevenths), y + h, static_cast<Int32>(cell.action), index, 0);
  }
}

void ManagerListArea::DrawColumnIcon(Int32 kind, Int32 cx, Int32 cy, Int32 size, Bool enabled, const Vector& background) {
  const BaseBitmap* icon = ColumnIcon(kind, size);
  // The drawn shapes further down are the fallback for a mask that could not be made.
  if (icon && icon->GetBw() > 0 && icon->GetBh() > 0) {
    DrawSetPen(background);
    DrawBitmap(icon, cx - size / 2, cy - size / 2, size, size, 0, 0, icon->GetBw(), icon->GetBh(), BMP_ALLOWALPHA);
    return;
  }
  const Vector colour = enabled ? palette[kPanelText] : palette[kPanelTextDim];
  if (kind == 0) {
    // The size fallback is a box with a measuring line inside, closed by ticks three pixels high;
    // the floors of 9 and 6 leave room for it.
    const Int32 w = std::max(size, 9);
    const Int32 h = std::max(9 * size / 13, 6);
    const Int32 x = cx - w / 2;
    const Int32 y = cy - h / 2;
    StrokeCutCornerRect(*this, x, y, w, h, colour);
    const Int32 lx1 = x + 2;
    const Int32 lx2 = x + w - 1 - 3;
    Line(*this, lx1, cy, lx2, cy, colour);
    Line(*this, lx1, cy - 1, lx1, cy + 1, colour);
    Line(*this, lx2, cy - 1, lx2, cy + 1, colour);
  } else if (kind == 1) {
    DrawTargetGlyph(*this, cx, cy, size, colour, background);
  } else {
    DrawBankingGlyph(*this, cx, cy, size, 0.0, colour);
  }
}

void ManagerListArea::DrawDragBadge() {
  if (draggedRow < 0 || draggedRow >= static_cast<Int32>(rows.size())) return;
  const ManagerRow& dragged = rows[static_cast<size_t>(draggedRow)];
  // Counts what the drag carries. An unselected row travels alone; a selected one brings the other
  // selected projectors, so with two more selected the badge reads "3 projectors". Skipping
  // draggedRow avoids counting it twice.
  Int32 count = dragged.kind == ManagerRowKind::Projector ? 1 : 0;
  if (dragged.selected) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (static_cast<Int32>(i) != draggedRow && rows[i].kind == ManagerRowKind::Projector && rows[i].selected) {
        ++count;
      }
    }
  }
  const std::string text = count < 2 ? dragged.label : std::to_string(count) + " projectors";
  SetFont(kRowFont);
  const Int32 textWidth = std::min(MeasureTextWidth(*this, text), Sevenths(220));
  const Int32 pad = Sevenths(6);
  const Int32 bw = textWidth + 2 * pad;
  const Int32 bh = DrawGetFontHeight() + Sevenths(6);
  // The lower bound is applied last, so a badge larger than the view keeps its left and top edges
  // visible, below the column header.
  const Int32 x = std::max(std::min(pointerX + Sevenths(12), viewWidth - bw), 0);
  const Int32 y = std::max(std::min(pointerY + Sevenths(6), viewHeight - bh), columnHeaderHeight);
  Fill(*this, x, y, x + bw - 1, y + bh - 1, palette[kPanelRaised]);
  StrokeCutCornerRect(*this, x, y, bw, bh, overTarget ? kSelectionStrip : palette[kPanelTextDim]);
  DrawTextLeft(*this, x + pad, y + (6 * digitWidth + 3) / 14, FitTextWithEllipsis(*this, text, textWidth),
               overTarget ? palette[kPanelInk] : palette[kPanelHeaderText], palette[kPanelRaised]);
}

void ManagerListArea::DrawRenameBox(Int32 x, Int32 y, Int32 w, Int32 h) {
  // InputEvent compares a press with this box to choose between moving the caret and committing
  // the rename.
  boxX = x, boxY = y, boxW = w, boxH = h;
  Fill(*this, x, y, x + w - 1, y + h - 1, palette[kPanelSunken]);
  StrokeCutCornerRect(*this, x, y, w, h, kSelectionStrip);
  SetFont(kRowFont);
  const Int32 pad = Sevenths(3);
  const Int32 textY = y + (h - DrawGetFontHeight()) / 2;
  const std::string& text = editor.text;

  charStops.clear();
  for (const Int32 offset : CharStopOffsets(text)) {
    // Measures the whole prefix up to each stop rather than adding up single characters. The
    // offsets are byte positions in the UTF-8 text, and x starts out relative to the text.
    charStops.push_back({offset, MeasureTextWidth(*this, text.substr(0, static_cast<size_t>(offset)))});
  }
  const Int32 inner = std::max(w - 2 * pad, 1);
  const Int32 caretX = CaretStopX(charStops, editor.caret);
  // Starts from the previous scroll and has to see unshifted positions; only afterwards are the
  // stops moved to screen x, the form PlaceCaret expects.
  textScroll = RenameBoxScroll(textScroll, caretX, charStops.empty() ? 0 : charStops.back().x, inner);
  for (CharStop& stop : charStops) stop.x += x + pad - textScroll;

  // Keeps scrolled text inside the one-pixel frame. It has to be cleared at the end, because the
  // remaining rows are drawn after this box.
  SetClippingRegion(x + 1, y + 1, w - 2, h - 2);
  const Int32 length = static_cast<Int32>(text.size());
  // Caret and anchor may stand in either order; the clamp keeps the substr calls below within the
  // text.
  const Int32 from = std::clamp(std::min(editor.caret, editor.anchor), 0, length);
  const Int32 to = std::clamp(std::max(editor.caret, editor.anchor), 0, length);
  const Vector& strong = palette[kPanelTextStrong];
  const Vector& sunken = palette[kPanelSunken];
  Int32 tx = x + pad - textScroll;
  if (from == to) {
    DrawTextLeft(*this, tx, textY, text, strong, sunken);
  } else {
    // Each piece starts where the previous one ended, as returned by DrawTextLeft.
    tx = DrawTextLeft(*this, tx, textY, text.substr(0, static_cast<size_t>(from)), strong, sunken);
    tx = DrawTextLeft(*this, tx, textY, text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)),
                      Vector(1, 1, 1), kSelectedTextFill);
    DrawTextLeft(*this, tx, textY, text.substr(static_cast<size_t>(to)), strong, sunken);
  }
  // The caret runs from y + 2 to y + h - 3, which is one pixel at h = 5 and nothing below that.
  if (caretVisible && h > 4) {
    const Int32 cw = std::max((digitWidth + 3) / 7, 1);
    const Int32 cx = charStops.empty() ? x : CaretStopX(charStops, editor.caret);
    Fill(*this, cx, y + 2, cx + cw - 1, y + h - 3, strong);
  }
  ClearClippingRegion();
}

void ManagerListArea::Timer(const BaseContainer&) {
  if (editor.active) {
    const Int64 now = static_cast<Int64>(GeGetMilliSeconds());
    // Only tested on the 80 ms ticks, so the caret flips on the seventh, after about 560 ms.
    // Typing resets lastBlink, which keeps the caret visible while keys arrive.
    if (now - lastBlink >= kBlinkMs) {
      lastBlink = now;
      caretVisible = !caretVisible;
      Redraw();
    }
  }
  const HitRegion* region = HoveredRegion();
  const Int32 row = region ? region->value : -1;
  const Int32 action = region ? region->action : 0;
  // No region maps to -1 and 0, the same values the fields start with, so an idle pointer outside
  // the cells causes no redraws.
  if (row != hoverRow || action != hoverAction) {
    hoverRow = row;
    hoverAction = action;
    Redraw();
  }
}

}  // namespace cinema
