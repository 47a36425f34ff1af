// The Projector Manager's list (user area 2001): a scrolling table of group header rows and
// projector rows with the name column and nine narrow state cells (CAM, LK, SO, A, L, COL, TG, SZ,
// BK). Drawing, layout, hit regions, the icon cache and the 80 ms hover / caret-blink timer live in
// manager_list_draw.cpp; mouse and keyboard handling (gestures and the inline rename) in
// manager_list_input.cpp; SetRows with the dialog's row model. The area never edits the scene: it
// posts ManagerAction values to the dialog. Main thread, inside the host's dialog callbacks.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "ui/gadgets/inline_text_edit.h"
#include "ui/manager/manager_columns.h"
#include "ui/manager/manager_rows.h"
#include "ui/panel/panel_list_area.h"

namespace cinema {

class BaseBitmap;

// Glyphs drawn centred on (cx, cy) within a square of side c; shapes with a non-positive size are
// skipped.
void DrawLampGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, const Vector& colour);
// secondColour fills the lens (the row background).
void DrawCameraGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, const Vector& colour, const Vector& secondColour);
void DrawLockGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, const Vector& lineColour, const Vector& bodyColour);
void DrawTargetGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, const Vector& lineColour, const Vector& fillColour);
// angle in radians, 0 = horizontal.
void DrawBankingGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 c, Float angle, const Vector& colour);

// A new n x n white picture whose alpha is the picture's coverage (alpha channel, else the
// brightest channel) scaled so that its largest value is 255; null for a null picture, n <= 0, a
// picture without pixels or one without any coverage. The caller frees it.
BaseBitmap* MakeIconMask(const BaseBitmap* picture, Int32 n);

class ManagerListArea : public PanelListArea {
 public:
  ~ManagerListArea() override;

  // Starts the 80 ms area timer.
  Bool Init() override;
  // 420 x 160 pixels.
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // Hover tracking and the rename caret blink.
  void Timer(const BaseContainer& msg) override;

  // Input (manager_list_input.cpp).
  Bool InputEvent(const BaseContainer& msg) override;
  void EmptyClick(Int32 x, Int32 y, Bool rightButton) override;
  void BeginRename(Int32 row);
  void PlaceCaret(Int32 px);
  void DragRows(Int32 x0, Int32 y0, Int32 row);
  void FindDropTarget(Int32 x, Int32 y);
  void PaintToggles(Int32 action, Int32 row);
  void DragValue(Int32 x0, Int32 y0, Int32 action, Int32 row);
  void DragTarget(Int32 x0, Int32 y0, Int32 row);

  // Takes the rows, re-anchors a rename and a row drag in progress, redraws (with the row model).
  void SetRows(std::vector<ManagerRow> newRows);

  // Drawing (manager_list_draw.cpp), parts of DrawMsg.
  void LayoutColumns();
  void DrawColumnHeader();
  void DrawGroupRow(const ManagerRow& row, Int32 index, Int32 y, Int32 h);
  void DrawProjectorRow(const ManagerRow& row, Int32 index, Int32 y, Int32 h);
  void DrawDragBadge();
  void DrawRenameBox(Int32 x, Int32 y, Int32 w, Int32 h);
  // kind 0 size (SZ), 1 target (TG), 2 banking (BK), drawn into a square of side `size`.
  void DrawColumnIcon(Int32 kind, Int32 cx, Int32 cy, Int32 size, Bool enabled, const Vector& background);
  // The cached mask of a kind at a size (remade when the size changes); null when the icon did not load.
  BaseBitmap* ColumnIcon(Int32 kind, Int32 size);
  // Frees the three masks.
  void ReleaseIcons();

  std::vector<ManagerRow> rows;

  // Layout of the last draw.
  Int32 projectorRowHeight = 18;
  Int32 groupRowHeight = 18;
  Int32 columnHeaderHeight = 16;
  ManagerColumns columns;
  Int32 firstUngroupedY = 0;
  Int32 viewWidth = 0;
  Int32 viewHeight = 0;
  Int32 digitWidth = 7;

  // Hit region under the pointer (timer).
  Int32 hoverRow = -1;
  Int32 hoverAction = 0;

  // Icon masks of kinds 0..2 and the glyph size they were made at.
  BaseBitmap* iconMasks[3] = {nullptr, nullptr, nullptr};
  Int32 iconSize = 0;
  Bool iconsMade = false;

  // Inline rename.
  InlineTextEdit editor;
  Int32 editedRow = -1;
  BaseLink* editedProjector = nullptr;  // owned; reads null once the object is deleted
  std::string editedGroupName;
  Int32 boxX = 0, boxY = 0, boxW = 0, boxH = 0;
  Int32 textScroll = 0;
  Bool caretVisible = false;
  Int64 lastBlink = 0;
  std::vector<CharStop> charStops;  // in screen x after the last draw

  // Row drag.
  Int32 draggedRow = -1;
  BaseLink* draggedProjector = nullptr;  // owned
  Bool cancelled = false;
  Bool started = false;
  Int32 pointerX = 0;
  Int32 pointerY = 0;
  Bool overTarget = false;
  Int32 targetRow = -1;
  std::string targetName;

  // Qualifier bits of the last input event (1 Shift, 2 Ctrl).
  Int32 qualifier = 0;
};

}  // namespace cinema
