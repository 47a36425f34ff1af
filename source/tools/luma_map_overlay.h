// The luma map in the editor: the visible polygon surfaces of the scene covered with small cells
// coloured by the illuminance the projectors deliver there, sampled on a grid refined along light
// edges within fixed budgets, and a legend that maps colours to lux. It follows the first "Luma Map"
// render pass (tools/luma_map_videopost.h) and the view's parameter 1072. The scene hook owns one
// instance and drives it from its draw pass and mouse input, on the main thread only.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "core/projector_prefs.h"
#include "optics/illuminance.h"
#include "tools/lux_scene_measure.h"

namespace cinema {

struct LumaMapSettings;

// Budgets and limits of one overlay build.
inline constexpr Int64 kLumaSampleBudget = 120000;
inline constexpr Int64 kLumaOcclusionSampleBudget = 12000;
inline constexpr Int64 kLumaCellBudget = 60000;
inline constexpr size_t kLumaReservedCells = 4096;
inline constexpr Int32 kLumaMaxGridSteps = 64;

// The view parameter (Bool) that shows the overlay in a view.
inline constexpr Int32 kLumaMapViewParameter = 1072;

// One illuminance sample: world position (cm, already lifted off the surface) and its lux.
struct LumaSample {
  Vector position;
  Float64 lux = 0;
};

// One cell: corners in the order (s0, t0), (s1, t0), (s1, t1), (s0, t1) of the polygon's
// parameter square, and one colour (RGB) per corner, zero until ColourCells.
struct LumaCell {
  LumaSample corners[4];
  Vector colours[4];
};

// A polygon object and its world matrix taken when it was collected.
struct LumaSurface {
  BaseObject* object = nullptr;
  Matrix mg;
};

// The legend's layout (LayoutLumaLegend): the range of the panel's top-left corner (minimum and
// maximum per axis), the panel's corner and size, in pixels. Not valid, all zero, without a view.
struct LumaLegendLayout {
  Bool valid = false;
  Float64 minimumX = 0, maximumX = 0, minimumY = 0, maximumY = 0;
  Float64 x = 0, y = 0, width = 0, height = 0;
  // The same range as the panel drag loop's bounds (left/right = minimum/maximum x, top/bottom
  // = minimum/maximum y).
  PanelDragBounds DragBounds() const;
};

// What a build works with: the document, the settings, the light sources (prepared once per build)
// with the projector each comes from, the overlay's measure for occlusion rays, and the budgets
// left (they may go below 0 within one polygon; a build stops before the next one).
struct LumaBuildContext {
  BaseDocument* document = nullptr;
  const LumaMapSettings* settings = nullptr;
  std::vector<vellum_core::LuxSource> sources;
  std::vector<vellum_core::PreparedLuxSource> prepared;
  std::vector<BaseObject*> projectors;
  LuxSceneMeasure* measure = nullptr;
  Int64 sampleBudget = 0;
  Int64 cellBudget = 0;
  std::vector<LumaSample> upperRow, lowerRow;  // a polygon's two grid rows in the making, kept between polygons
  // Samples taken ahead for the cell being refined, in the order its refinement asks for them.
  const LumaSample* aheadNext = nullptr;
  size_t aheadLeft = 0;
};

// What a build took ahead for one polygon (in parallel, without occlusion): the lux of its grid
// points (rows of nu + 1), and per cell in row order the samples its refinement asks for, in order,
// as if the budgets had no end (none for a cell left to the build itself).
struct LumaCellAhead {
  const LumaSample* first = nullptr;
  size_t count = 0;
};
struct LumaPolygonAhead {
  const Float64* gridLux = nullptr;
  const LumaCellAhead* cells = nullptr;  // null: every refinement sample is taken by the build
};

// One polygon's world corners (a triangle repeats its third corner), its lift off the surface, and
// the sources that may light it (bit i for source i of the build; see LumaSourceMask).
struct LumaPolygon {
  Vector a, b, c, d;
  Vector lift;
  UInt64 sourceMask = ~0ULL;
};

// The sources of `prepared` that may light some point of the polygon's lifted quad (bit i for source
// i, vellum_core::MayLightHull on its four lifted corners); sources from index 64 on are kept.
UInt64 LumaSourceMask(const std::vector<vellum_core::PreparedLuxSource>& prepared, const LumaPolygon& polygon);

class LumaMapOverlay {
 public:
  LumaMapOverlay() = default;
  LumaMapOverlay(const LumaMapOverlay&) = delete;
  LumaMapOverlay& operator=(const LumaMapOverlay&) = delete;

  // Brings the map up to date for the document (Update) and draws its cells and, when the pass
  // shows it, the legend. Nothing for a null document or view. Never throws.
  void Draw(BaseDocument* document, BaseDraw* view);
  // Steps of Draw before the drawing: reads the view's 1072 and the pass's settings (clearing the
  // overlay when either is missing or off), and rebuilds and colours the cells only when the input
  // signature changed. True when the overlay is to be drawn; `settings` then holds the pass's.
  // Benchmarks call it after Clear to time one rebuild.
  Bool Update(BaseDocument* document, BaseDraw* view, LumaMapSettings& settings);

  // 0 outside (also without a view or when the last draw showed no legend), 1 on the legend, 2 on
  // its resize grip (10 px inside to 2 px outside its bottom-right corner).
  Int32 HitTestLegend(BaseDraw* view, Int32 x, Int32 y) const;

  // Steps of Draw, public for tests and benchmarks.
  // Rebuilds the cells from the surfaces; sources from the document's projector registry.
  void Build(BaseDocument* document, const LumaMapSettings& settings, const std::vector<LumaSurface>& surfaces);
  // Colours every corner for the settings' range (automatic maximum included).
  void ColourCells(const LumaMapSettings& settings);
  // The cells as four-colour polygons in world space, transparency from `opacity`.
  void DrawCells(BaseDraw* view, Float64 opacity);
  // The colour bar, its two labels, the title and the resize grip, in screen space.
  void DrawLegend(BaseDraw* view, const LumaMapSettings& settings);
  // Empties the cells and resets document, signature, range, partial and legendShown (the budget
  // warning stays written); resets the measure.
  void Clear();

  const std::vector<LumaCell>& Cells() const { return cells; }
  Bool IsPartial() const { return partial; }
  Bool IsLegendShown() const { return legendShown; }
  Float64 LegendMinimum() const { return legendMinimum; }
  Float64 LegendMaximum() const { return legendMaximum; }
  // Illuminance samples the last build spent, and builds since creation (for tests and benchmarks).
  Int64 SamplesSpent() const { return samplesSpent; }
  Int32 BuildCount() const { return buildCount; }

  // Calls of Draw since creation (the scene hook's tests count them).
  Int32 drawCalls = 0;

 private:
  friend void RefineLumaCell(LumaBuildContext& context, const LumaPolygon& polygon, Float64 s0, Float64 t0, Float64 s1,
                             Float64 t1, const LumaSample& tl, const LumaSample& tr, const LumaSample& br,
                             const LumaSample& bl, Int32 depth, LumaMapOverlay& overlay);
  void SamplePolygon(LumaBuildContext& context, const LumaPolygon& polygon, Int32 nu, Int32 nv,
                     const LumaPolygonAhead* ahead);

  std::vector<LumaCell> cells;
  BaseDocument* document = nullptr;
  UInt64 documentSerial = 0;  // the document is compared by serial, never by address alone
  UInt64 signature = 0;
  Float64 legendMinimum = 0;
  Float64 legendMaximum = 0;
  Bool partial = false;
  Bool legendShown = false;
  Bool budgetWarned = false;
  LuxSceneMeasure measure;
  Int64 samplesSpent = 0;
  Int32 buildCount = 0;
};

// The legend's layout for the placement (see LumaLegendLayout). Main thread.
LumaLegendLayout LayoutLumaLegend(BaseDraw* view, const PanelPlacement& placement);

// Collects the visible polygon surfaces below `first` (skipping projectors, Sondes and their
// children, walking caches of visible generators) and mixes each one's serial and dirty count into
// `signature` (FNV-1a 64). Objects are keyed by node serial. Main thread.
void CollectLumaSurfaces(LumaMapOverlay& overlay, BaseObject* first, Bool inheritedHidden,
                         std::vector<LumaSurface>& surfaces, UInt64& signature);

// The grid point (s, t) of the polygon, lifted; spends one sample; its lux over the context's
// sources (occluded sources left out when the settings ask for occlusion).
LumaSample SampleLumaPoint(LumaBuildContext& context, const LumaPolygon& polygon, Float64 s, Float64 t);

// Appends the cell, or splits it in four along a light edge while the budgets and the settings'
// edge refinement allow; a cell whose corners are all unlit is dropped unless colourUnlit.
void RefineLumaCell(LumaBuildContext& context, const LumaPolygon& polygon, Float64 s0, Float64 t0, Float64 s1,
                    Float64 t1, const LumaSample& tl, const LumaSample& tr, const LumaSample& br,
                    const LumaSample& bl, Int32 depth, LumaMapOverlay& overlay);

// "%.1f klux" from 10000, "%.0f lux" from 100, else "%.1f lux", in the C locale (a decimal point
// whatever the process locale) and whole: a huge value keeps every digit, never cut to another number.
String FormatLuxLabel(Float64 lux);

// The console line written once per overlay when a build ran out of budget.
inline constexpr const char* kLumaBudgetMessage =
    "[LumaMap] overlay budget reached: the map is partial. Raise \"Detail (cell size)\", lower \"Edge "
    "Refinement\", or hide geometry. (The rendered map is per-pixel and unaffected.)";

}  // namespace cinema
