// Where the heads-up panel, its tiles and each projector's lens-shift map lie in a view, the panel's
// resize grip, and the records of the viewport throw-ratio scale that the scale's drawing fills and
// its input reads. Pixel coordinates are the view's, x to the right and y down. The layouts are
// recomputed at every use; nothing here is stored but the scale layout (a projector member).
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "core/projector_prefs.h"

namespace cinema {

class BaseDraw;

// The heads-up panel in one view: the nominal one-tile panel and how many tiles fit. Defaults are the
// values without a view.
struct HudPanelLayout {
  Bool valid = false;
  Bool placed = false;
  Float minX = 0, maxX = 0;  // range of the panel's left edge
  Float minY = 0, maxY = 0;  // range of the panel's top edge
  Float x = 0, y = 0;        // top-left corner of the nominal one-tile panel
  Float nominalWidth = 0;    // 1.7 x 76 x placement scale
  Float nominalHeight = 0;   // nominal width + caption height
  Bool growsLeft = false;
  Bool growsUp = true;
  Int32 count = 1;
  Int32 columns = 1;
  Float unit = 76;           // a tile's map area is 1.7 units square
  Float columnStep = 0;
  Float rowStep = 0;
  Float halfTile = 0;
  Float captionHeight = 0;   // button size + 35
};

// One projector's tile: the centre of its map area, the unit, the tile count and its index.
struct HudTileInfo {
  Float x = 0;
  Float y = 0;
  Float unit = 76;
  Int32 count = 1;
  Int32 index = 0;
};

// One projector's lens-shift map: shift (sx, sy) in image widths lies at pixel
// (originX + sx x scale, originY - sy x scale).
struct ShiftMapLayout {
  Float scale = 1;
  Float originX = 0;
  Float originY = 0;
  Float tileCentreX = 0;
  Float tileCentreY = 0;
  Float meanRadius = 1;
  Int32 tileCount = 1;
  Bool valid = false;
};

// One lens row of the throw-ratio scale: its lens, throw-ratio range as the candidate gave it, and
// its bar rectangle in pixels.
struct ThrowRatioScaleBar {
  Int32 lensId = 0;
  Float throwRatioMin = 0;
  Float throwRatioMax = 0;
  Float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The viewport throw-ratio scale as its layout left it (rebuilt on every draw of the active view).
// Input reacts only while `visible` is set.
struct ThrowRatioScaleLayout {
  Bool visible = false;
  Bool horizontal = false;
  Bool editable = true;
  Float panelX0 = 0, panelY0 = 0, panelX1 = 0, panelY1 = 0;
  Float axisX0 = 0, axisY0 = 0, axisX1 = 0, axisY1 = 0;
  Float gripX0 = 0, gripY0 = 0, gripX1 = 0, gripY1 = 0;
  Float rangeMin = 0, rangeMax = 0;
  Float barThickness = 4;
  Float barSpacing = 2;
  Float textHeight = 13;
  Float marker = 0;
  Float labelLine = 0;
  Float captionX = 0, captionY = 0;
  std::vector<ThrowRatioScaleBar> bars;
  std::vector<Float> ticks;
  std::vector<String> tickLabels;
  std::vector<Float> tickLabelWidths;
};

// Rounds half away from zero (the heads-up pixel rounding).
Float RoundHalfAway(Float v);

// Appends every projector with node data below `first` (depth first: an object, its children, its
// next siblings) whose heads-up display (4003) is on and that is always drawn (4008) or selected.
void CollectHudGenerators(BaseObject* first, std::vector<BaseObject*>& list);
// The heads-up list of one document as collected once, with each projector's place in it.
class HudGeneratorList {
 public:
  HudGeneratorList(BaseDocument* document, std::vector<BaseObject*> objects);
  BaseDocument* Document() const { return document_; }
  Int32 Size() const { return static_cast<Int32>(objects_.size()); }
  const std::vector<BaseObject*>& Objects() const { return objects_; }
  // The object's index in the list, -1 when it is not listed.
  Int32 IndexOf(const BaseObject* object) const;

 private:
  BaseDocument* document_ = nullptr;
  std::vector<BaseObject*> objects_;
  std::vector<std::pair<const BaseObject*, Int32>> sorted_;  // by address, for IndexOf
};
using HudGeneratorListPtr = std::shared_ptr<const HudGeneratorList>;

// The document's heads-up list, collected now (an empty list without a document).
HudGeneratorListPtr CollectHudList(BaseDocument* document);

// While a scope lives, `LocateHudTile` on its thread reads the scope's list for objects of the
// list's document instead of collecting the list again: for callers that locate several tiles while
// nothing changes the document (one draw call, one hover or hit test). Scopes nest; the innermost
// one answers. A null list opens no scope.
class HudListScope {
 public:
  explicit HudListScope(HudGeneratorListPtr list);
  ~HudListScope();
  HudListScope(const HudListScope&) = delete;
  HudListScope& operator=(const HudListScope&) = delete;

 private:
  HudGeneratorListPtr list_;
  const HudGeneratorList* previous_ = nullptr;
};

// The heads-up list of the frame the view is drawing: collected by the first draw call of the frame
// that asks, shared by the later ones, dropped by `EndHudFrame` when the document's "Projector
// Interaction" scene hook draws into the view, which the host does after every object of the view.
// Only the main thread keeps a frame's list, and only while the document has that hook (so that the
// frame is sure to end); otherwise the list is collected now for the caller alone.
HudGeneratorListPtr FrameHudList(BaseDocument* document, BaseDraw* view);
// Ends the view's frame: its next draw collects the list again.
void EndHudFrame(BaseDraw* view);

// The panel layout for `count` tiles in the view at the placement (preferences 1060 to 1062).
HudPanelLayout LayoutHudPanel(BaseDraw* view, Int32 count, const PanelPlacement& placement);
// The object's tile in its document's heads-up list (tile 0 when it is not listed).
HudTileInfo LocateHudTile(BaseObject* object, BaseDraw* view);
// The axis throw ratio at a scale coordinate: the inverse of the scale's log mapping (a vertical
// scale runs from its bottom, rangeMin, to its top, rangeMax).
Float ScaleCoordinateToThrowRatio(const ThrowRatioScaleLayout& layout, Float coordinate);

}  // namespace cinema
