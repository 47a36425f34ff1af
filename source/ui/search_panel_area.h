// SearchPanelArea: the base of the search dialog's custom-drawn panels. It holds the theme palette,
// the current font and its height, the gadget id the panel is attached under, scroll offsets and
// content size, a guide line, and the click regions a panel registers while it draws; a click on a
// region becomes an action posted to the dialog. Relies on the UI kit (ui/ui_kit.h). Main thread.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "ui/ui_kit.h"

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

// n/7 of the digit width dw: (n x dw + 3) / 7.
Int32 SearchSevenths(Int32 n, Int32 digitWidth);
// The last region with x1 <= x < x2 and y1 <= y < y2 (later regions lie on top), or null.
const SearchHitRegion* FindSearchHitRegion(const std::vector<SearchHitRegion>& regions, Int32 x, Int32 y);

class SearchPanelArea : public GeUserArea {
 public:
  ~SearchPanelArea() override;

  // Mouse only: wheel scrolling, scrollbar strips, then a click on the last region hit posts its
  // action (double click from 'ipdb', right button for channel 2). A click on no region is still
  // used (true); anything but a mouse left or right button or wheel answers false.
  Bool InputEvent(const BaseContainer& msg) override;

  // Modal scrollbar drag from the local point (x, y) along one axis; nothing on an axis that does
  // not scroll or whose track is 12 pixels or shorter.
  void DragScrollbar(Bool vertical, Int32 x, Int32 y);
  // Sends the dialog BFM_ACTION with 'meid' = gadgetId, 'sact', 'sval', then 'sva2' (a post that
  // carries a second value) or 'sdbl' and 'srgt' (a click on a region).
  void PostAction(Int32 action, Int32 value, Int32 value2, Bool doubleClick, Bool rightButton);
  // Posts from a click on a region: 'sdbl' and 'srgt'.
  void PostClick(Int32 action, Int32 value, Bool doubleClick, Bool rightButton);
  // Posts carrying a second value (column widths, sheet resizing): 'sva2'.
  void PostValues(Int32 action, Int32 value, Int32 value2);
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
  // Off-screen drawing, the palette reloaded, the whole area filled with Background.
  void PaintBackground();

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
