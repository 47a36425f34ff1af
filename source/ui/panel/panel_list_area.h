// The scrolling, custom-drawn list area that the configuration panel's series and model lists and
// the Projector Manager's areas are built on: a twelve-colour palette from the host's interface
// colours, metrics in sevenths of a digit width, a vertical scroll offset with a draggable
// scrollbar strip, wheel scrolling, and click rectangles registered while drawing that turn a
// click into an action posted to the owning dialog. Relies on the UI kit (ui/kit/ui_kit.h). The
// geometry (sevenths, scrollbar, wheel step, clamping, hit search) is plain functions tested
// without a host. Main thread, inside the host's dialog callbacks.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {

class ModelListData;

// Roles of the twelve palette colours, in palette order.
enum PanelColour : Int32 {
  kPanelBackground = 0,  // even rows
  kPanelInk,             // left text of the selected row
  kPanelSunken,
  kPanelHeaderFill,      // header strip
  kPanelRowAlt,          // odd rows
  kPanelRaised,
  kPanelBorder,          // the lists' right border
  kPanelTextStrong,
  kPanelText,            // left text of other rows, right text of the selected row
  kPanelHeaderText,      // header title
  kPanelTextDim,         // right text of other rows, header right text, scrollbar thumb
  kPanelSelection,       // background of the selected row
  kPanelColourCount
};

// The twelve colours of the subsystem's list areas, indexed by PanelColour.
using PanelPalette = std::array<Vector, kPanelColourCount>;

// The fixed colour of the selected row's left strip.
inline const Vector kSelectionStrip(0.341, 0.647, 0.918);

// Keys of the action message an area posts to its dialog (BFM_ACTION, 'meid' = the area's id).
enum : Int32 {
  kPanelActionKey = FourCC("psac"),
  kPanelValueKey = FourCC("psvl"),
  kPanelValue2Key = FourCC("psv2"),
  kPanelValue3Key = FourCC("psv3"),
  kPanelDoubleClickKey = FourCC("psdb"),
  kPanelRightButtonKey = FourCC("psrg"),
};

// Float key of a wheel event holding the turn in notches. The stand-in's wheel events carry only
// the Int32 delta in BFM_INPUT_VALUE (120 per notch); an event without this key, or with 0 in it,
// is read from that delta.
constexpr Int32 kWheelNotchesKey = FourCC("ivsc");

// One click rectangle in the area's local pixels as drawn; x2 and y2 are exclusive. Action and
// values mean what the owning dialog says.
struct HitRegion {
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Int32 action = 0, value = 0, value2 = 0;
};

// Scrollbar numbers for a view of viewHeight pixels over contentHeight, the track starting at
// trackTop. `scrolls` is false (all else 0) when the content fits, the view is empty or the track
// is shorter than 13 pixels.
struct ScrollbarGeometry {
  Bool scrolls = false;
  Int32 range = 0;   // contentHeight - viewHeight
  Int32 track = 0;   // viewHeight - trackTop
  Int32 thumb = 0;   // viewHeight x track / contentHeight, at least 26
  Int32 travel = 0;  // track - thumb, at least 1
};

// n/7 of the digit width: (n x dw + 3) / 7.
Int32 SeventhsOfDigit(Int32 n, Int32 digitWidth);
ScrollbarGeometry ComputeScrollbar(Int32 viewHeight, Int32 contentHeight, Int32 trackTop);
// The thumb position for a scroll offset: scrollY x travel / range.
Int32 ScrollbarThumbPosition(const ScrollbarGeometry& bar, Int32 scrollY);
// The scroll offset for a thumb position limited to 0..travel: pos x range / travel.
Int32 ScrollOffsetForThumb(const ScrollbarGeometry& bar, Int32 thumbPos);
// Pixels a wheel turn scrolls (positive: towards the top): the notches (Float, or the Int32 delta
// / 120 when the Float is exactly 0) limited to -3..3, times 2 x fontHeight, truncated.
Int32 WheelScrollPixels(Float notches, Int32 intDelta, Int32 fontHeight);
// A scroll offset limited to 0..max(0, content - view).
Int32 ClampScrollOffset(Int32 offset, Int32 content, Int32 view);
// The last region containing (x, y) (later regions lie on top), or null.
const HitRegion* FindHitRegion(const std::vector<HitRegion>& regions, Int32 x, Int32 y);
// Rows that fit on a screen work area from top to bottom: (bottom - top - 400/7 dw) / rowHeight;
// 16 when the work area was not read or its bottom is not below its top.
Int32 RowCapacityForWorkArea(Bool read, Int32 top, Int32 bottom, Int32 digitWidth, Int32 rowHeight);

class PanelListArea : public GeUserArea {
 public:
  ~PanelListArea() override;

  // Mouse wheel, scrollbar drag and clicks on the regions; true when the event was used.
  Bool InputEvent(const BaseContainer& msg) override;
  // A click on no region. Does nothing here.
  virtual void EmptyClick(Int32 x, Int32 y, Bool rightButton);

  // Refills the palette from the host's interface colours (the UI kit's formulas: the twelve
  // colours are the kit palette's first twelve); every draw calls it first.
  void UpdatePalette();
  // Makes fontId the current font (remembered in currentFont).
  void SetFont(Int32 fontId);
  // Width of "0" in font 4 (1 when below 2); the current font is switched back afterwards.
  Int32 DigitWidth();
  // n/7 of DigitWidth().
  Int32 Sevenths(Int32 n);
  // Font 4 becomes current, its height goes to fontHeight; max(fontHeight + 9/7 dw, 26/7 dw).
  Int32 RowHeight();
  // Font 7 becomes (and stays) current; max(its height + 6/7 dw, 20/7 dw).
  Int32 HeaderHeight();
  // Rows that fit on the screen's work area under the area's origin; 16 when it cannot be read.
  Int32 ScreenRowCapacity();
  // One full-width row at y: background, selection strip, right text, fitted left text.
  void DrawRow(Int32 y, Int32 width, Int32 height, Int32 rowIndex, const std::string& leftText,
               const std::string& rightText, Bool selected);
  // The header strip at the top: fill, title left, right text right.
  void DrawHeaderStrip(Int32 width, Int32 height, const std::string& title, const std::string& rightText);
  // The scrollbar thumb for the current scroll, when the area scrolls.
  void DrawScrollbarThumb();
  // The modal scrollbar drag that starts at the local point (x, y).
  void DragScrollbar(Int32 x, Int32 y);
  // Sends the parent dialog a BFM_ACTION with 'meid' = gadgetId and the six panel keys.
  void PostAction(Int32 action, Int32 value, Int32 value2, Bool doubleClick, Bool rightButton, Int32 value3);
  // Limits scrollY and scrollX to the content less the view.
  void ClampScroll();
  // Registers a click rectangle for the current draw.
  void AddHitRegion(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 action, Int32 value, Int32 value2);
  // The click rectangle under the pointer, for hover feedback polled from a timer; null when the
  // pointer is outside the area, over no rectangle, or the host cannot tell where it is. Valid until
  // the next draw refills the rectangles.
  const HitRegion* HoveredRegion() const;

  PanelPalette palette{};
  std::vector<HitRegion> hitRegions;
  Int32 currentFont = 1;
  Int32 fontHeight = 16;
  Int32 gadgetId = 0;  // set by the dialog right after it attaches the area
  Int32 scrollY = 0;
  Int32 scrollX = 0;
  Int32 contentWidth = 0;
  Int32 contentHeight = 0;  // including the header, set by the draw
  Int32 ScrollbarInset = 0;
  Int32 TrackTop = 0;  // where the rows and the scrollbar track begin, set by the draw
};

// The configuration panel's list base: the list data it shows (not owned; null until the panel
// binds it) and a row to scroll into view at the next draw.
class ConfigListArea : public PanelListArea {
 public:
  ~ConfigListArea() override;
  // Ignores all input (false) while no list data is bound.
  Bool InputEvent(const BaseContainer& msg) override;
  // Scrolls pendingRow (when >= 0) into view below a header of headerHeight, then clears it.
  void RevealPendingRow(Int32 headerHeight, Int32 rowHeight);

  ModelListData* listData = nullptr;
  Int32 pendingRow = -1;
};

}  // namespace cinema
