// SearchPanelArea: the base of the search dialog's custom-drawn panels. It holds the theme palette,
// the current font and its height, the gadget id the panel is attached under, scroll offsets and
// content size, a guide line, and the click regions a panel registers while it draws; a click on a
// region becomes an action posted to the dialog. Relies on the UI kit (ui/kit/ui_kit.h). Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "ui/kit/ui_kit.h"

namespace cinema {

// What a panel's click asks the dialog to do (the dialog carries it out in HandlePanelAction).
enum SearchPanelAction : Int32 {
  kActionRemoveChip = 1,
  kActionSelectTab = 2,
  kActionSelectModel = 3,
  kActionTogglePin = 4,
  kActionUnpin = 5,
  kActionSelectLens = 6,
  kActionSortByColumn = 7,
  kActionRemoveLevel = 8,
  kActionAddLevel = 9,
  kActionToggleGroup = 10,
  kActionDifferencesOnly = 11,
  kActionTreeBackground = 12,
  kActionSetColumnWidth = 13,
  kActionSheetResizeEnd = 14,
  kActionSheetResizeMove = 15,
  kActionClose = 16,
  kActionAddToScene = 17,
  kActionFields = 18,
  kActionReset = 19,
};

// Keys of the action message a panel posts (BFM_ACTION, 'meid' = the panel's gadget id).
enum : Int32 {
  kSearchActionKey = FourCC("sact"),
  kSearchValueKey = FourCC("sval"),
  kSearchValue2Key = FourCC("sva2"),
  kSearchDoubleClickKey = FourCC("sdbl"),
  kSearchRightButtonKey = FourCC("srgt"),
};

// The panels' fixed colours, the same in both themes.
inline const Vector kAccentBlue(0.149, 0.408, 0.69);
inline const Vector kAccentPale(0.863, 0.918, 0.984);
inline const Vector kMarkerBlue(0.184, 0.498, 0.847);
inline const Vector kPinRim(0.341, 0.647, 0.918);
inline const Vector kLogoViolet(0.694, 0.247, 0.784);
inline const Vector kHeaderRule(0.11, 0.247, 0.42);
inline const Vector kThrowTrack(0.216, 0.325, 0.435);
inline const Vector kThrowFill(0.639, 0.788, 0.937);

// One click rectangle in the panel's local pixels as drawn; x2 and y2 are exclusive.
struct SearchHitRegion {
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Int32 action = 0, value = 0;
};

// Flags of SearchPanelArea::StrokeFrame: the edges and rounded corners of the panels' shared outline.
enum : Int32 {
  kFrameLeft = 1,
  kFrameRight = 2,
  kFrameTop = 4,
  kFrameBottom = 8,
  kFrameTopLeft = 16,
  kFrameTopRight = 32,
  kFrameBottomLeft = 64,
  kFrameBottomRight = 128,
};

// n/7 of the digit width dw: (n x dw + 3) / 7.
Int32 SearchSevenths(Int32 n, Int32 digitWidth);
// A pixel position or size computed in 64 bits, limited to -2^30..2^30 so that it and a sum of two
// of them stay within Int32 when they reach a drawing call.
Int32 ClampPixels(int64_t value);
// The last region with x1 <= x < x2 and y1 <= y < y2 (later regions lie on top), or null.
const SearchHitRegion* FindSearchHitRegion(const std::vector<SearchHitRegion>& regions, Int32 x, Int32 y);

class SearchPanelArea : public GeUserArea {
 public:
  ~SearchPanelArea() override;

  // Mouse only: wheel scrolling, scrollbar strips, then a click on the last region hit posts its
  // action (double click from 'ipdb', right button for channel 2). A click on no region is still
  // used (true); anything but a mouse left or right button or wheel answers false.
  Bool InputEvent(const BaseContainer& msg) override;

  // The pointer of a mouse event ('ipvx', 'ipvy') truncated to whole pixels (0 when not finite) in
  // the area's own coordinates.
  void EventPoint(const BaseContainer& msg, Int32& x, Int32& y) const;
  // Modal scrollbar drag from the local point (x, y) along one axis; nothing on an axis that does
  // not scroll or whose track is 12 pixels or shorter.
  void DragScrollbar(Bool vertical, Int32 x, Int32 y);
  // Sends the dialog BFM_ACTION with 'meid' = gadgetId, 'sact', 'sval', then 'sva2' for the posts
  // that carry a second value (column widths, sheet resizing) or 'sdbl' and 'srgt' for the others
  // (clicks on a region).
  void PostAction(Int32 action, Int32 value, Int32 value2, Bool doubleClick, Bool rightButton);
  // Limits scrollY to 0..max(0, contentHeight - view height), scrollX likewise.
  void ClampScroll();
  // Registers a click rectangle for the current draw.
  void AddHitRegion(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 action, Int32 value);

  // Makes fontId the current font and stores its height in fontHeight.
  void SetFont(Int32 fontId);
  // Width of "0" in font 4 (1 below 2); the current font is switched back afterwards.
  Int32 DigitWidth();
  // n/7 of DigitWidth().
  Int32 Sevenths(Int32 n);
  // The start of every draw: off-screen drawing on and the palette reloaded.
  void BeginDraw();
  // BeginDraw, then the whole area filled with Background, or with the palette colour `role` as the
  // reloaded palette holds it.
  void PaintBackground();
  void PaintBackground(Vector UiKitPalette::*role);

  // A rounded chip fontHeight + 8 high centred on centreY, text width + 2 pad + extra wide, radius
  // min(height / 3, 4): fill, outline, then the text at x + pad in textColour. Returns its right edge.
  Int32 DrawChip(Int32 x, Int32 centreY, const std::string& text, const Vector& fill, const Vector& stroke,
                 const Vector& textColour, Int32 pad, Int32 extra);
  // The chosen edges and rounded corners (kFrame* flags) of the outline along the area's border;
  // nothing when the area is narrower than 3 or lower than 2 pixels.
  void StrokeFrame(Int32 flags, Int32 radius, const Vector& colour);
  // The vertical scrollbar thumb in TextDim, when the content is taller than the view and the track
  // below trackTop is longer than 12 pixels.
  void DrawVerticalThumb();
  // The horizontal scrollbar thumb along the bottom in TextDim, when the content is wider than the view.
  void DrawHorizontalThumb();
  // The one-pixel guide line at guideX in MarkerBlue, when 0 <= guideX < width.
  void DrawGuideLine();
  // The cross of a removable chip whose text ends at textRight: two lines from (textRight + 19,
  // centreY -+ 3) to (textRight + 25, centreY +- 3).
  void DrawRemoveMark(Int32 textRight, Int32 centreY, const Vector& colour);
  // A right-pointing triangle of one-pixel columns x..x + 3, the first from centreY - 4 to centreY + 3.
  void DrawRightTriangle(Int32 x, Int32 centreY, const Vector& colour);
  // A down-pointing triangle: row y from x to x + width - 1, each further row one pixel shorter at
  // both ends, down to a single pixel (width odd).
  void DrawDownTriangle(Int32 x, Int32 y, Int32 width, const Vector& colour);

  UiKitPalette palette{};
  std::vector<SearchHitRegion> hitRegions;
  Int32 currentFont = 1;
  Int32 fontHeight = 16;
  Int32 gadgetId = 0;  // set by the dialog right after it attaches the panel
  Int32 scrollY = 0;
  Int32 scrollX = 0;
  Int32 contentWidth = 0;
  Int32 contentHeight = 0;
  Int32 scrollbarInset = 0;
  Int32 trackTop = 0;
  Int32 guideX = -1;
};

}  // namespace cinema
