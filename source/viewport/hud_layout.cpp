// The heads-up panel, tile and shift-map layouts, the panel's resize grip and the input on the
// viewport throw-ratio scale (arming a drag, hitting a lens bar, picking a lens, setting the ratio).
#include "viewport/hud_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "cinema/document.h"
#include "cinema/draw.h"
#include "projector/auto_lens.h"
#include "projector/derived_values.h"
#include "projector/orientation.h"
#include "projector/parameter_sanitising.h"
#include "projector/projector_generator.h"
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"

namespace cinema {

namespace {

// Computes the pixel geometry of the heads-up tiles and shift maps, and turns pointer input on the
// throw-ratio scale into projector parameters. A tile's place follows from its object's index in
// the document's list: LocateHudTile looks it up in the thread's scoped list or a fresh one, and
// LayoutHudPanel supplies the grid that TileAt places it in. Shift maps and the resize grip build
// on that tile. Lists shared within a frame are kept per view until EndHudFrame drops them. On the
// input side, PickLensOnScale goes through SetThrowRatioFromScale first, and both finish a change
// by sanitising the parameters and updating the derived values.
constexpr Float kNominalUnit = 76;
constexpr Float kTileSide = 1.7;      // a tile's map area in units
constexpr Float kMinUnit = 34;
constexpr Float kColumnGap = 6;
constexpr Float kRowGap = 12;
constexpr Int32 kMaxColumns = 10;

void ViewFrame(BaseDraw* view, Float& left, Float& top, Float& right, Float& bottom) {
  // These start values remain for any edge that GetFrame does not write.
  Int32 l = 0, t = 0, r = 640, b = 480;
  view->GetFrame(&l, &t, &r, &b);
  left = l;
  top = t;
  right = r;
  bottom = b;
}

// The innermost `HudListScope` of this thread.
thread_local const HudGeneratorList* t_scopedList = nullptr;

// The lists of the frames being drawn, by view; the serials guard against a freed view or document
// whose address was taken again.
struct FrameList {
  UInt64 viewSerial = 0;
  UInt64 documentSerial = 0;
  HudGeneratorListPtr list;
};
// Guards g_frameLists, which FrameHudList fills and EndHudFrame erases.
std::mutex g_frameMutex;
std::map<const BaseDraw*, FrameList> g_frameLists;

// Whether the document's interaction hook will draw into its views after the objects (and so end
// the frame). Main thread: the host makes a missing hook on request.
Bool FrameWillEnd(BaseDocument* document) {
  BaseSceneHook* hook = document->FindSceneHook(kProjectorInteractionHookId);
  // A hook whose node data is missing or of another type counts as no hook, so FrameHudList keeps
  // no list that nothing would drop.
  return hook && dynamic_cast<ProjectorInteractionHook*>(hook->GetNodeData()) != nullptr;
}

// The centre of tile `index` of `count` in the view.
HudTileInfo TileAt(BaseDraw* view, Int32 index, Int32 count) {
  HudTileInfo tile;
  const HudPanelLayout layout = LayoutHudPanel(view, count, GetPrefHudPanelPlacement());
  const Int32 columns = std::max(layout.columns, 1);
  // Tiles fill row by row: with 3 columns, index 4 lands in column 1 of row 1.
  const Int32 column = index % columns;
  const Int32 row = index / columns;
  // A panel that grows left starts at the nominal panel's right edge and steps back from there. At
  // the nominal unit, tile 0 has the same centre in either direction, so a change of direction
  // does not move it.
  tile.x = layout.growsLeft ? layout.x + layout.nominalWidth - layout.halfTile - column * layout.columnStep
                            : layout.x + layout.halfTile + column * layout.columnStep;
  tile.y = layout.growsUp ? layout.y + layout.nominalHeight - layout.halfTile - row * layout.rowStep
                          : layout.y + layout.captionHeight + layout.halfTile + row * layout.rowStep;
  tile.unit = layout.unit;
  tile.count = count;
  tile.index = index;
  return tile;
}

}  // namespace

// Keeps the objects in drawing order and builds a second array of address and index pairs for
// IndexOf. The addresses are compared with std::less because a plain < on unrelated pointers has
// no guaranteed order. The object pointers are not owned, so a list is good only while its objects
// live.
HudGeneratorList::HudGeneratorList(BaseDocument* document, std::vector<BaseObject*> objects)
    : document_(document), objects_(std::move(objects)) {
  sorted_.reserve(objects_.size());
  for (size_t i = 0; i < objects_.size(); ++i) sorted_.emplace_back(objects_[i], static_cast<Int32>(i));
  // The first index of an address stays first, as a search of the list in order finds it.
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [](const auto& a, const auto& b) { return std::less<const BaseObject*>()(a.first, b.first); });
}

// Binary search for the first entry not below the address; an object listed twice yields its
// smaller index. The search may stop at a neighbour, hence the equality check.
Int32 HudGeneratorList::IndexOf(const BaseObject* object) const {
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), object, [](const auto& entry, const BaseObject* key) {
    return std::less<const BaseObject*>()(entry.first, key);
  });
  return it != sorted_.end() && it->first == object ? it->second : -1;
}

HudGeneratorListPtr CollectHudList(BaseDocument* document) {
  std::vector<BaseObject*> objects;
  if (document) CollectHudGenerators(document->GetFirstObject(), objects);
  return std::make_shared<const HudGeneratorList>(document, std::move(objects));
}

// Holding the shared pointer keeps the list alive while t_scopedList points into it. With a null
// list the thread's pointer is left alone, so an enclosing scope goes on answering.
HudListScope::HudListScope(HudGeneratorListPtr list) : list_(std::move(list)), previous_(t_scopedList) {
  if (list_) t_scopedList = list_.get();
}

// Restoring the saved pointer is right only if scopes end on their own thread in reverse order of
// their start, as local variables do.
HudListScope::~HudListScope() { t_scopedList = previous_; }

HudGeneratorListPtr FrameHudList(BaseDocument* document, BaseDraw* view) {
  if (!document || !view || !GeIsMainThread() || !FrameWillEnd(document)) return CollectHudList(document);
  std::lock_guard<std::mutex> lock(g_frameMutex);
  FrameList& entry = g_frameLists[view];
  // A new entry has a null list and is filled here, as is one left by another document or by a
  // view that had the same address.
  if (!entry.list || entry.viewSerial != view->GetSerial() || entry.documentSerial != document->GetSerial() ||
      entry.list->Document() != document) {
    entry.viewSerial = view->GetSerial();
    entry.documentSerial = document->GetSerial();
    // Runs with g_frameMutex held; the mutex is not recursive, so collecting must not lead back to
    // FrameHudList or EndHudFrame.
    entry.list = CollectHudList(document);
  }
  // The caller gets its own reference, so the list outlives an EndHudFrame that erases the entry.
  return entry.list;
}

void EndHudFrame(BaseDraw* view) {
  std::lock_guard<std::mutex> lock(g_frameMutex);
  g_frameLists.erase(view);
}

// Negative values are mirrored first: -2.5 becomes -3, where floor(v + 0.5) alone would give -2.
Float RoundHalfAway(Float v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Walks siblings in a loop and recurses only into children, so stack use grows with the depth of
// the hierarchy and not with its width. The order of appending decides the tile indices.
void CollectHudGenerators(BaseObject* first, std::vector<BaseObject*>& list) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->IsInstanceOf(kProjectorId) && ProjectorGenerator::From(op)) {
      const BaseContainer* data = ProjectorData(op);
      if (data && data->GetBool(PROJECTOR_SHOW_HUD_TILE) &&
          (data->GetBool(PROJECTOR_SHOW_UNSELECTED) || op->GetBit(BIT_ACTIVE))) {
        list.push_back(op);
      }
    }
    // Children are visited even when their parent is not listed.
    CollectHudGenerators(op->GetDown(), list);
  }
}

HudPanelLayout LayoutHudPanel(BaseDraw* view, Int32 count, const PanelPlacement& placement) {
  HudPanelLayout layout;
  if (!view) return layout;
  Float left, top, right, bottom;
  ViewFrame(view, left, top, right, bottom);
  const Int32 n = std::max(count, 1);
  const Float caption = GetPrefHudButtonSize() + 4 + 10 + 13 + 8;
  const Float g = kNominalUnit * placement.scale;
  const Float w1 = kTileSide * g;
  const Float h1 = w1 + caption;
  layout.minX = left + 12;
  layout.minY = top + 40;
  // In a view too small for the panel the range shrinks to nothing and the panel stays at minX;
  // maxY does the same below.
  layout.maxX = std::max(right - 12 - w1, layout.minX);
  layout.maxY = std::max(bottom - 42 - h1, layout.minY);
  // The placement is a fraction of the range: 0 is the left limit, 1 the right one.
  layout.x = layout.minX + (layout.maxX - layout.minX) * placement.x;
  layout.y = layout.minY + (layout.maxY - layout.minY) * placement.y;
  layout.nominalWidth = w1;
  layout.nominalHeight = h1;
  // The panel grows towards the larger side: left when its centre lies right of the view's centre,
  // and up when it lies below.
  layout.growsLeft = (left + right) / 2 < layout.x + w1 / 2;
  layout.growsUp = (top + bottom) / 2 < layout.y + h1 / 2;
  // Room is counted from the edge that stays fixed, so it includes the nominal tile itself.
  const Float roomX = layout.growsLeft ? layout.x + w1 - layout.minX : right - 12 - layout.x;
  const Float roomY = layout.growsUp ? layout.y + h1 - layout.minY : bottom - 42 - layout.y;

  // The smallest unit allowed, which a small placement scale can push below kMinUnit.
  const Float m = std::min(kMinUnit, g);
  // The extra gap in the numerator accounts for the last column needing none. With 400 pixels of
  // room and m = 34 this is 406 / 63.8, so 6 columns fit at the smallest size. The value is
  // clamped as a Float before it becomes an Int32.
  Float fit = roomX > 0 ? std::trunc((roomX + kColumnGap) / (kTileSide * m + kColumnGap)) : 1;
  fit = std::min(std::min(std::max(fit, 1.0), static_cast<Float>(n)), static_cast<Float>(kMaxColumns));
  Int32 columns = static_cast<Int32>(fit);
  // Rounds up: 7 tiles in 3 columns take 3 rows.
  Int32 rows = (n + columns - 1) / columns;
  // Four or more rows are folded into three wider ones: 25 tiles in 6 columns would take 5 rows
  // and become 9 columns by 3 rows.
  if (rows >= 4) {
    columns = (n + 2) / 3;
    rows = 3;
  }
  rows = std::max(rows, 1);
  // Takes the largest unit that fits the rows and the columns, but no more than the nominal g. The
  // lower bound m is applied last and wins, so in a tight view the grid can extend past the room.
  const Float unit = std::max(std::min({((roomY + kRowGap) / rows - caption - kRowGap) / kTileSide,
                                        (roomX / columns - kColumnGap) / kTileSide, g}),
                              m);
  layout.count = n;
  layout.columns = columns;
  layout.unit = unit;
  layout.columnStep = kTileSide * unit + kColumnGap;
  layout.rowStep = kTileSide * unit + caption + kRowGap;
  layout.halfTile = 0.85 * unit;
  layout.captionHeight = caption;
  layout.valid = true;
  layout.placed = true;
  return layout;
}

HudTileInfo LocateHudTile(BaseObject* object, BaseDraw* view) {
  if (!view) return HudTileInfo();
  BaseDocument* document = object ? object->GetDocument() : nullptr;
  const HudGeneratorList* list = t_scopedList;
  HudGeneratorListPtr collected;
  // A scope for another document cannot answer for this object. The local shared pointer keeps a
  // freshly collected list alive until the return.
  if (!list || list->Document() != document) {
    collected = CollectHudList(document);
    list = collected.get();
  }
  const Int32 index = std::max(list->IndexOf(object), 0);
  return TileAt(view, index, std::max(list->Size(), 1));
}

ShiftMapLayout ProjectorGenerator::LayoutShiftMap(BaseObject* op, BaseDraw* view) {
  ShiftMapLayout map;
  const vellum_core::ShiftEnvelope& envelope = shiftEnvelope;
  if (envelope.points.empty() || !view) return map;
  // The bounding box of the envelope gives the point that is placed on the tile's centre.
  vellum_core::Point2 lo = envelope.points.front(), hi = envelope.points.front();
  for (const vellum_core::Point2& p : envelope.points) {
    lo.x = std::min(lo.x, p.x);
    lo.y = std::min(lo.y, p.y);
    hi.x = std::max(hi.x, p.x);
    hi.y = std::max(hi.y, p.y);
  }
  const Float mx = (lo.x + hi.x) / 2, my = (lo.y + hi.y) / 2;
  const HudTileInfo tile = LocateHudTile(op, view);
  map.tileCount = tile.count;
  const Float extent = envelope.referenceWidth > 1e-6 ? envelope.referenceWidth : hi.x - lo.x;
  // Pixels per unit of shift: a tile unit of 76 and a reference width of 2 give 38.
  map.scale = extent > 1e-6 ? tile.unit / extent : 1;
  if (extent > 1e-6 && IsCustomProjector(op)) {
    Float radius = 0;
    for (const vellum_core::Point2& p : envelope.points) radius = std::max(radius, std::hypot(p.x - mx, p.y - my));
    // Shrinks a custom projector's map when its farthest point would leave the tile; the circle
    // through that point then spans exactly the 1.7 units of the map area.
    if (kTileSide * extent < 2 * radius) map.scale *= kTileSide * extent / (2 * radius);
  }
  map.tileCentreX = tile.x;
  map.tileCentreY = tile.y;
  // Chosen so that the box's middle maps to the tile centre: tile.x = 300, mx = 0.5 and scale 38
  // give 281. The vertical sign is reversed because pixel y runs down while shift y runs up.
  map.originX = RoundHalfAway(tile.x - mx * map.scale);
  map.originY = RoundHalfAway(tile.y + my * map.scale);
  Float sum = 0;
  for (const vellum_core::Point2& p : envelope.points) {
    // Distances are measured on rounded pixels. The division below cannot be by zero, as an empty
    // envelope returned early.
    const Float px = map.originX + RoundHalfAway(map.scale * p.x);
    const Float py = map.originY + RoundHalfAway(-map.scale * p.y);
    sum += std::hypot(px - tile.x, py - tile.y);
  }
  map.meanRadius = sum / static_cast<Float>(envelope.points.size());
  map.valid = true;
  return map;
}

// Places the grip diagonally below and right of the tile centre, at the shift map's mean radius
// or, without an envelope, at 0.65 units, plus 4 pixels. When it returns false, x and y are
// unchanged.
Bool ProjectorGenerator::HudResizeGripPoint(BaseObject* op, BaseDraw* view, Float& x, Float& y) {
  if (shiftEnvelope.points.empty()) {
    const HudTileInfo tile = LocateHudTile(op, view);
    x = tile.x + 0.65 * tile.unit + 4;
    y = tile.y + 0.65 * tile.unit + 4;
    return true;
  }
  const ShiftMapLayout map = LayoutShiftMap(op, view);
  if (!map.valid) return false;
  x = map.tileCentreX + map.meanRadius + 4;
  y = map.tileCentreY + map.meanRadius + 4;
  return true;
}

void ProjectorGenerator::BeginScaleDrag(BaseDraw* view, Float x, Float y) {
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  if (view) view->GetFrame(&left, &top, &right, &bottom);
  // Works on a copy, so the start values belong to one layout even if the scale is laid out again
  // during the drag.
  const ThrowRatioScaleLayout layout = ScaleLayoutSnapshot();
  scaleDrag.viewWidth = std::max<Float>(right - left, 1);
  scaleDrag.viewHeight = std::max<Float>(bottom - top, 1);
  scaleDrag.pointerStartX = x;
  scaleDrag.pointerStartY = y;
  scaleDrag.startTaken = false;
  // Stored relative to the view's frame, unlike the pointer position, which is kept as passed in.
  scaleDrag.panelX = layout.panelX0 - left;
  scaleDrag.panelY = layout.panelY0 - top;
  scaleDrag.startLength = GetPrefScaleLength();
  scaleDrag.startThickness = GetPrefScaleThickness();
  scaleDrag.startMarker = layout.marker;
  scaleDrag.rangeMin = layout.rangeMin;
  scaleDrag.rangeMax = layout.rangeMax;
  drag.scaleDragArmed = true;
}

Bool ProjectorGenerator::HitTestScaleBar(Float x, Float y, ThrowRatioScaleBar& bar) const {
  // The lock is held for the whole search, and the hit is copied into bar, because the layout may
  // be rebuilt once it is released.
  std::lock_guard<std::mutex> lock(drawCacheMutex);
  const ThrowRatioScaleLayout& layout = scaleLayout;
  if (!layout.visible || layout.bars.empty()) return false;
  const Float along = layout.horizontal ? x : y;
  const Float across = layout.horizontal ? y : x;
  // Half the distance between rows: thickness 4 and spacing 2 reach 3 pixels either side of a
  // bar's centre line.
  Float best = (layout.barThickness + layout.barSpacing) / 2;
  Bool found = false;
  for (const ThrowRatioScaleBar& candidate : layout.bars) {
    const Float a0 = layout.horizontal ? candidate.x0 : candidate.y0;
    const Float a1 = layout.horizontal ? candidate.x1 : candidate.y1;
    if (along < a0 - 1 || along > a1 + 1) continue;
    const Float centre = layout.horizontal ? (candidate.y0 + candidate.y1) / 2 : (candidate.x0 + candidate.x1) / 2;
    const Float d = std::fabs(across - centre);
    // Each hit narrows the reach to its own distance, so the nearest bar wins and, at equal
    // distance, the later one.
    if (d <= best) {
      bar = candidate;
      best = d;
      found = true;
    }
  }
  return found;
}

void ProjectorGenerator::PickLensOnScale(BaseObject* op, BaseContainer* data, const ThrowRatioScaleBar& bar) {
  if (!op || !data || bar.lensId <= 0) return;
  const Float lo = bar.throwRatioMin, hi = bar.throwRatioMax;
  const Float t = std::max(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001);
  Bool fits = false;
  // A real range must contain the current ratio; a lens with a single usable limit fits within 2
  // percent of it. For a fixed 1.5, a ratio of 1.52 fits and 1.6 does not.
  if (lo > 0 && hi > lo + 1e-9) {
    fits = lo <= t && t <= hi;
  } else if (lo > 0) {
    fits = std::fabs(t - lo) / lo <= 0.02;
  } else {
    fits = hi > 0 && std::fabs(t - hi) / hi <= 0.02;
  }
  const Bool sameLens = data->GetInt32(PROJECTOR_LENS_ID) == bar.lensId;
  // The ratio is kept only when this lens is already set and covers it. Otherwise it moves to the
  // geometric mean, the middle of the bar on a logarithmic scale: 1.2 to 2.4 gives about 1.70.
  if (!(sameLens && fits)) {
    const Float ratio = lo > 0 && hi > 0 ? std::sqrt(lo * hi) : (lo > 0 ? lo : hi);
    SetThrowRatioFromScale(op, data, ratio);
  }
  // Read again instead of using sameLens, since the ratio change above can run AutoPickLens.
  if (data->GetInt32(PROJECTOR_LENS_ID) == bar.lensId) return;
  data->SetInt32(PROJECTOR_LENS_ID, bar.lensId);
  // The next scene build sees the lens change as its own and keeps the aim anchor in place.
  SetPendingLensId(bar.lensId);
  // Must come after the new lens id is written and before the record is fetched, so that the steps
  // below do not work from the earlier record.
  InvalidateModelRecord();
  std::shared_ptr<const ModelRecord> model = GetModelRecord(op);
  KeepImageOnLensChange(op, model.get());
  SanitizeProjectorParams(op, model.get());
  UpdateDerivedValues(op, model.get(), false);
  AutoNameProjector(op, false);
}

void ProjectorGenerator::SetThrowRatioFromScale(BaseObject* op, BaseContainer* data, Float ratio) {
  // Written as a negated comparison so that NaN is rejected too.
  if (!op || !data || !(ratio > 0.001)) return;
  const Int32 mode = data->GetInt32(PROJECTOR_INPUT_MODE);
  if (mode != 1 && mode != 2) return;
  if (std::fabs(ratio - data->GetFloat(PROJECTOR_THROW_RATIO)) < 1e-9) return;
  // In mode 1 the throw distance is held and the image width gives way. Without a usable stored
  // distance it is rebuilt from the old width and ratio: 4 x 1.5 = 6, so a new ratio of 2 makes
  // the width 3. The old ratio must therefore be read before it is overwritten below.
  if (mode != 2) {
    const Float stored = data->GetFloat(PROJECTOR_TARGET_DISTANCE);
    const Float distance = !data->GetBool(PROJECTOR_FREE_ORIENTATION) && stored > 0.001
                               ? stored
                               : std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001) *
                                     std::max(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001);
    const Float width = distance / ratio;
    // Leaves before anything has been written, so a refused ratio changes no parameter.
    if (!(width > 0.001)) return;
    data->SetFloat(PROJECTOR_REQUESTED_WIDTH, width);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, width);
  }
  data->SetFloat(PROJECTOR_THROW_RATIO, ratio);
  AutoPickLens(op, true);
  std::shared_ptr<const ModelRecord> model = GetModelRecord(op);
  SanitizeProjectorParams(op, model.get());
  UpdateDerivedValues(op, model.get(), false);
}

Float ScaleCoordinateToThrowRatio(const ThrowRatioScaleLayout& layout, Float coordinate) {
  // Pixel y runs down, so a vertical scale starts at axisY1, its bottom end.
  const Float a = layout.horizontal ? layout.axisX0 : layout.axisY1;
  const Float b = layout.horizontal ? layout.axisX1 : layout.axisY0;
  Float f = 0;
  // An axis without length leaves f at 0 and yields the range's minimum.
  if (std::fabs(b - a) > 1e-6) {
    f = std::min((coordinate - a) / (b - a), 1.0);
    // Clamps positions before the axis start and also turns NaN into 0.
    if (!(f > 0)) f = 0;
  }
  // The floor keeps both logarithms finite when a limit is zero or negative.
  const Float lo = std::max(layout.rangeMin, 1e-6);
  const Float hi = std::max(layout.rangeMax, 1e-6);
  // Interpolates between the logarithms: halfway along a scale from 0.5 to 8 the ratio is 2, not
  // 4.25.
  return std::exp(std::log(lo) + f * (std::log(hi) - std::log(lo)));
}

}  // namespace cinema
