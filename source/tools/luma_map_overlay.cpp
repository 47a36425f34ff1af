// The luma map overlay: surfaces collected from the scene, a grid per polygon refined along light
// edges within the sample and cell budgets, cells coloured by the pass's ramp, and the legend.
// Relies on the pass's settings (luma_map_videopost), the projector registry of the scene hook and
// the prepared light sources of vellum_core.
#include "tools/luma_map_overlay.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/number_text.h"
#include "objects/sonde_generator.h"
#include "projector/projector_access.h"
#include "projector/projector_generator.h"
#include "scenehook/projector_scenehook.h"
#include "tools/luma_map_videopost.h"

namespace cinema {

namespace {

constexpr UInt64 kFnvBasis = 0xcbf29ce484222325ULL;
constexpr UInt64 kFnvPrime = 0x100000001b3ULL;
constexpr Int32 kSignatureDirtyFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA | DIRTYFLAGS_CACHE;  // 22
constexpr Int32 kPolygonObjectType = 5100;
constexpr Int32 kLegendStrips = 32;
// Batches of fewer grid points than this are sampled on the calling thread: waking the host's
// workers costs more than so few points save.
constexpr Int32 kParallelGridPoints = 4096;

void Mix(UInt64& h, UInt64 v) { h = (h ^ v) * kFnvPrime; }

Bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

vellum_core::Vec3 Metres(const Vector& p) { return {p.x * 0.01, p.y * 0.01, p.z * 0.01}; }

// The grid point (s, t) of the polygon, lifted off the surface.
Vector GridPoint(const LumaPolygon& q, Float64 s, Float64 t) {
  return (q.a * (1 - s) + q.b * s) * (1 - t) + (q.d * (1 - s) + q.c * s) * t + q.lift;
}

// The legend bar's height in pixels for the view's frame and the placement's scale.
Float64 LegendBarHeight(Int32 top, Int32 bottom, Float64 scale) {
  return std::clamp(0.35 * (bottom - top), 60.0, 160.0) * scale;
}

// The projectors of the document's registry, listed under its lock, in registry order.
std::vector<BaseObject*> RegistryProjectors(BaseDocument* document) {
  std::vector<BaseObject*> out;
  if (const ProjectorRegistry* registry = GetProjectorRegistry(document)) {
    registry->ForEachProjector(document, [&out](BaseObject* op) {
      out.push_back(op);
      return true;
    });
  }
  return out;
}

// The lux of a sample at `position` (cm) of the polygon: the sum over the sources that cover it, in
// source order (those the polygon's mask leaves out light none of its points);
// with occlusion on, each covered source is first tested with a ray from its lens (main thread).
Float64 SampleLux(LumaBuildContext& context, const LumaPolygon& polygon, const Vector& position) {
  const vellum_core::Vec3 p = Metres(position);
  if (!context.settings->occlusion || !context.measure) {
    return vellum_core::TotalLuxAtPoint(context.prepared, polygon.sourceMask, p);
  }
  Float64 sum = 0;
  for (size_t i = 0; i < context.prepared.size(); ++i) {
    const LumaIllumination at = ProjectorIlluminanceAt(context.prepared[i], p);
    if (!at.covered) continue;
    const vellum_core::Vec3 lens = context.sources[i].matrix.GetTranslation();
    const Vector from(lens.x * 100, lens.y * 100, lens.z * 100);
    if (context.measure->IsOccluded(context.document, from, position, nullptr, context.projectors[i])) continue;
    sum += at.lux;
  }
  return sum;
}

// True when a cell at `depth` with these corners splits, budgets aside: refinement left, at least
// 0.15 cm, and a light edge (lit and unlit corners, or a contrast above 6 %).
Bool SplitsAlongEdge(const LumaMapSettings& settings, Int32 depth, const LumaSample& tl, const LumaSample& tr,
                     const LumaSample& br, const LumaSample& bl) {
  if (depth >= settings.edgeRefinement) return false;
  const Float64 lo = std::min({tl.lux, tr.lux, br.lux, bl.lux});
  const Float64 hi = std::max({tl.lux, tr.lux, br.lux, bl.lux});
  const Float64 size = std::max((tr.position - tl.position).GetLength(), (bl.position - tl.position).GetLength());
  const Bool edge = (lo <= 0 && hi > 0) || (hi > 0 && hi - lo > 0.06 * hi);
  return size >= 0.15 && edge;
}

// The sample a refinement asks for next: the one taken ahead for it when there is one at the same
// point (spending one sample like SampleLumaPoint), else a new one.
LumaSample NextRefinementSample(LumaBuildContext& context, const LumaPolygon& polygon, Float64 s, Float64 t) {
  if (context.aheadLeft > 0) {
    const LumaSample& ahead = *context.aheadNext;
    if (ahead.position == GridPoint(polygon, s, t)) {
      ++context.aheadNext;
      --context.aheadLeft;
      --context.sampleBudget;
      return ahead;
    }
    context.aheadLeft = 0;  // not the point asked for: take every further sample anew
  }
  return SampleLumaPoint(context, polygon, s, t);
}

// The polygon's world corners and lift, and its grid size before the sample budget is applied;
// false for a polygon that gets no grid (a corner index out of range, non-finite or degenerate).
Bool PrepareLumaPolygon(const LumaSurface& surface, Int32 index, Float64 cellSize, LumaPolygon& q, Int32& nu,
                        Int32& nv) {
  const auto* object = static_cast<const PolygonObject*>(surface.object);
  const Vector* vertices = object->GetPointR();
  const Int32 pointCount = object->GetPointCount();
  const CPolygon& poly = object->GetPolygonR()[index];
  if (std::min({poly.a, poly.b, poly.c, poly.d}) < 0 || std::max({poly.a, poly.b, poly.c, poly.d}) >= pointCount) {
    return false;
  }
  q.a = surface.mg * vertices[poly.a];
  q.b = surface.mg * vertices[poly.b];
  q.c = surface.mg * vertices[poly.c];
  q.d = surface.mg * vertices[poly.d];
  const Vector n = Cross(q.b - q.a, q.c - q.a);
  const Float64 normalLength = n.GetLength();
  const Float64 u = std::max((q.b - q.a).GetLength(), (q.c - q.d).GetLength());
  const Float64 v = std::max((q.d - q.a).GetLength(), (q.c - q.b).GetLength());
  // Non-finite corners, normal or extents never reach the integer grid size.
  if (!Finite(q.a) || !Finite(q.b) || !Finite(q.c) || !Finite(q.d) || !Finite(n) || !std::isfinite(u) ||
      !std::isfinite(v)) {
    return false;
  }
  if (normalLength < 1e-12 || std::max(u, v) < 1e-9) return false;
  q.lift = n * (std::max(0.002 * std::max(u, v), 0.002) / normalLength);
  nu = static_cast<Int32>(std::clamp(std::ceil(u / cellSize), 1.0, static_cast<Float64>(kLumaMaxGridSteps)));
  nv = static_cast<Int32>(std::clamp(std::ceil(v / cellSize), 1.0, static_cast<Float64>(kLumaMaxGridSteps)));
  return true;
}

// Halves the grid while it would take more than a quarter of the samples left.
void FitGridToBudget(Int64 sampleBudget, Int32& nu, Int32& nv) {
  while (nu * nv > 4 && static_cast<Int64>(nu + 1) * (nv + 1) > sampleBudget / 4) {
    nu = std::max(1, nu / 2);
    nv = std::max(1, nv / 2);
  }
}

// The grids of the polygons a build is about to sample, with their lux (without occlusion) computed
// ahead in one parallel loop. Each polygon's grid is made for the budget it would find if no cell
// were refined before it; a polygon that finds less and gets a coarser grid is sampled anew, so the
// lux computed ahead only ever replaces the same arithmetic on the same points.
struct LumaGridBatch {
  struct Grid {
    size_t surface = 0;
    Int32 polygon = 0;
    LumaPolygon q;
    Int32 nu = 1, nv = 1;
    size_t first = 0;      // index of its first point in `lux`; rows of nu + 1 points
    size_t firstCell = 0;  // index of its first cell in `cellsAhead`; rows of nu cells
  };
  std::vector<Grid> grids;
  std::vector<Float64> lux;
  size_t cellCount = 0;
  std::vector<LumaCellAhead> cellsAhead;                // empty when no refinement was sampled ahead
  std::vector<std::vector<LumaSample>> chunkSamples;  // what cellsAhead points into, per loop chunk
  size_t next = 0;                                    // the first grid not yet used by the build
};

// Points per job of the parallel loop over a batch's grid points, cells per job of the loops that
// refine ahead and that colour the cells.
constexpr Int32 kGridChunkPoints = 256;
constexpr Int32 kRefineChunkCells = 256;
constexpr Int32 kColourChunkCells = 1024;
// Samples a refine-ahead job takes per cell of its chunk at most (it finishes the cell it is in):
// bounds the work done ahead to a few times the grid, whatever the edges.
constexpr size_t kAheadSamplesPerCell = 4;

// The lux of points [from, to) of the batch's grids (no occlusion). Pure; any thread.
void FillGridLux(const LumaBuildContext& context, LumaGridBatch& batch, size_t from, size_t to) {
  auto grid = std::upper_bound(batch.grids.begin(), batch.grids.end(), from,
                               [](size_t index, const LumaGridBatch::Grid& g) { return index < g.first; }) -
              1;
  for (size_t index = from; index < to; ++index) {
    while (index >= grid->first + static_cast<size_t>(grid->nu + 1) * (grid->nv + 1)) ++grid;
    const size_t local = index - grid->first;
    const Int32 row = static_cast<Int32>(local / (grid->nu + 1)), column = static_cast<Int32>(local % (grid->nu + 1));
    const Vector position =
        GridPoint(grid->q, static_cast<Float64>(column) / grid->nu, static_cast<Float64>(row) / grid->nv);
    batch.lux[index] = vellum_core::TotalLuxAtPoint(context.prepared, grid->q.sourceMask, Metres(position));
  }
}

// Computes the lux of every grid point of the batch, spread over ParallelFor when there are enough
// of them; when the loop fails, the calling thread computes them all (the same pure arithmetic).
void ComputeBatchLux(const LumaBuildContext& context, LumaGridBatch& batch) {
  const size_t points = batch.lux.size();
  if (points >= static_cast<size_t>(kParallelGridPoints)) {
    const Int32 chunks = static_cast<Int32>((points + kGridChunkPoints - 1) / kGridChunkPoints);
    const Result<bool> result = ParallelFor(
        0, chunks,
        [&](Int32 chunk) {
          const size_t from = static_cast<size_t>(chunk) * kGridChunkPoints;
          FillGridLux(context, batch, from, std::min(points, from + kGridChunkPoints));
        },
        1);
    if (result.IsOk()) return;
  }
  FillGridLux(context, batch, 0, points);
}

// Appends the samples RefineLumaCell asks for on this cell, in its order, as if the budgets had no
// end (no occlusion). Pure; any thread.
void RefineAhead(const LumaBuildContext& context, const LumaPolygon& polygon, Float64 s0, Float64 t0, Float64 s1,
                 Float64 t1, const LumaSample& tl, const LumaSample& tr, const LumaSample& br, const LumaSample& bl,
                 Int32 depth, std::vector<LumaSample>& out) {
  if (!SplitsAlongEdge(*context.settings, depth, tl, tr, br, bl)) return;
  const Float64 sm = (s0 + s1) / 2, tm = (t0 + t1) / 2;
  LumaSample taken[5];
  const Float64 at[5][2] = {{sm, t0}, {sm, t1}, {s0, tm}, {s1, tm}, {sm, tm}};
  for (Int32 i = 0; i < 5; ++i) {
    taken[i].position = GridPoint(polygon, at[i][0], at[i][1]);
    taken[i].lux = vellum_core::TotalLuxAtPoint(context.prepared, polygon.sourceMask, Metres(taken[i].position));
    out.push_back(taken[i]);
  }
  const LumaSample &top = taken[0], &bottom = taken[1], &left = taken[2], &right = taken[3], &centre = taken[4];
  RefineAhead(context, polygon, s0, t0, sm, tm, tl, top, centre, left, depth + 1, out);
  RefineAhead(context, polygon, sm, t0, s1, tm, top, tr, right, centre, depth + 1, out);
  RefineAhead(context, polygon, sm, tm, s1, t1, centre, right, br, bottom, depth + 1, out);
  RefineAhead(context, polygon, s0, tm, sm, t1, left, centre, bottom, bl, depth + 1, out);
}

// Samples the refinement of the batch's cells ahead over ParallelFor (only for a batch large enough
// to be spread); nothing is kept when the loop fails, and the build then samples them itself.
void RefineBatchAhead(const LumaBuildContext& context, LumaGridBatch& batch) {
  batch.cellsAhead.clear();
  batch.chunkSamples.clear();
  if (batch.lux.size() < static_cast<size_t>(kParallelGridPoints) || context.settings->edgeRefinement < 1) return;
  const size_t cellCount = batch.cellCount;
  const Int32 chunks = static_cast<Int32>((cellCount + kRefineChunkCells - 1) / kRefineChunkCells);
  std::vector<size_t> starts(cellCount, 0);
  batch.cellsAhead.assign(cellCount, {});
  batch.chunkSamples.assign(static_cast<size_t>(chunks), {});
  const Result<bool> result = ParallelFor(
      0, chunks,
      [&](Int32 chunk) {
        const size_t from = static_cast<size_t>(chunk) * kRefineChunkCells;
        const size_t to = std::min(cellCount, from + kRefineChunkCells);
        std::vector<LumaSample>& out = batch.chunkSamples[static_cast<size_t>(chunk)];
        auto grid = std::upper_bound(batch.grids.begin(), batch.grids.end(), from,
                                     [](size_t index, const LumaGridBatch::Grid& g) { return index < g.firstCell; }) -
                    1;
        for (size_t c = from; c < to && out.size() < kAheadSamplesPerCell * (to - from); ++c) {
          while (c >= grid->firstCell + static_cast<size_t>(grid->nu) * grid->nv) ++grid;
          const Int32 nu = grid->nu, nv = grid->nv;
          const Int32 k = static_cast<Int32>((c - grid->firstCell) / nu), j = static_cast<Int32>((c - grid->firstCell) % nu);
          auto corner = [&](Int32 column, Int32 row) {
            LumaSample sample;
            sample.position = GridPoint(grid->q, static_cast<Float64>(column) / nu, static_cast<Float64>(row) / nv);
            sample.lux = batch.lux[grid->first + static_cast<size_t>(row) * (nu + 1) + column];
            return sample;
          };
          starts[c] = out.size();
          RefineAhead(context, grid->q, static_cast<Float64>(j) / nu, static_cast<Float64>(k) / nv,
                      static_cast<Float64>(j + 1) / nu, static_cast<Float64>(k + 1) / nv, corner(j, k), corner(j + 1, k),
                      corner(j + 1, k + 1), corner(j, k + 1), 0, out);
          batch.cellsAhead[c].count = out.size() - starts[c];
        }
      },
      1);
  if (!result.IsOk()) {
    batch.cellsAhead.clear();
    batch.chunkSamples.clear();
    return;
  }
  for (size_t c = 0; c < cellCount; ++c) {
    if (batch.cellsAhead[c].count > 0) batch.cellsAhead[c].first = batch.chunkSamples[c / kRefineChunkCells].data() + starts[c];
  }
}

// Starts a new batch at polygon `index` of surface `surfaceIndex` with the polygons that follow it
// while their grids fit in the sample budget left (at least the first), and computes their lux.
void FillGridBatch(const LumaBuildContext& context, const std::vector<LumaSurface>& surfaces, size_t surfaceIndex,
                   Int32 index, Float64 cellSize, LumaGridBatch& batch) {
  batch.grids.clear();
  batch.next = 0;
  size_t points = 0, cellCount = 0;
  Bool full = false;
  for (size_t s = surfaceIndex; s < surfaces.size() && !full; ++s) {
    const Int32 polygonCount = static_cast<const PolygonObject*>(surfaces[s].object)->GetPolygonCount();
    for (Int32 i = s == surfaceIndex ? index : 0; i < polygonCount; ++i) {
      LumaGridBatch::Grid grid;
      if (!PrepareLumaPolygon(surfaces[s], i, cellSize, grid.q, grid.nu, grid.nv)) continue;
      grid.q.sourceMask = LumaSourceMask(context.prepared, grid.q);
      const Int64 left = context.sampleBudget - static_cast<Int64>(points);
      FitGridToBudget(left, grid.nu, grid.nv);
      const size_t gridPoints = static_cast<size_t>(grid.nu + 1) * (grid.nv + 1);
      if (!batch.grids.empty() && static_cast<Int64>(gridPoints) > left) {
        full = true;
        break;
      }
      grid.surface = s;
      grid.polygon = i;
      grid.first = points;
      grid.firstCell = cellCount;
      batch.grids.push_back(grid);
      points += gridPoints;
      cellCount += static_cast<size_t>(grid.nu) * grid.nv;
    }
  }
  batch.lux.assign(points, 0);
  batch.cellCount = cellCount;
  ComputeBatchLux(context, batch);
  RefineBatchAhead(context, batch);
}

}  // namespace

PanelDragBounds LumaLegendLayout::DragBounds() const {
  PanelDragBounds bounds;
  bounds.left = minimumX;
  bounds.right = maximumX;
  bounds.top = minimumY;
  bounds.bottom = maximumY;
  return bounds;
}

LumaLegendLayout LayoutLumaLegend(BaseDraw* view, const PanelPlacement& placement) {
  LumaLegendLayout layout;
  if (!view) return layout;
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view->GetFrame(&left, &top, &right, &bottom);
  layout.width = std::max(112.0, 70 + 14 * placement.scale);
  layout.height = LegendBarHeight(top, bottom, placement.scale) + 32;
  layout.minimumX = left + 18;
  layout.minimumY = top + 12;
  layout.maximumX = std::max(right - 18 - layout.width, layout.minimumX);
  layout.maximumY = std::max(bottom - 20 - layout.height, layout.minimumY);
  layout.x = layout.minimumX + (layout.maximumX - layout.minimumX) * placement.x;
  layout.y = layout.minimumY + (layout.maximumY - layout.minimumY) * placement.y;
  layout.valid = true;
  return layout;
}

UInt64 LumaSourceMask(const std::vector<vellum_core::PreparedLuxSource>& prepared, const LumaPolygon& polygon) {
  // Every sample is a blend of the four lifted corners with weights in [0, 1]: it lies in their hull.
  const vellum_core::Vec3 corners[4] = {Metres(GridPoint(polygon, 0, 0)), Metres(GridPoint(polygon, 1, 0)),
                                        Metres(GridPoint(polygon, 1, 1)), Metres(GridPoint(polygon, 0, 1))};
  UInt64 mask = ~0ULL;
  for (size_t i = 0; i < prepared.size() && i < 64; ++i) {
    if (!vellum_core::MayLightHull(prepared[i], corners, 4)) mask &= ~(1ULL << i);
  }
  return mask;
}

String FormatLuxLabel(Float64 lux) {
  using vellum_core::FormatInCLocale;
  if (lux >= 10000) return String(FormatInCLocale("%.1f klux", lux / 1000));
  if (lux >= 100) return String(FormatInCLocale("%.0f lux", lux));
  return String(FormatInCLocale("%.1f lux", lux));
}

void CollectLumaSurfaces(LumaMapOverlay& overlay, BaseObject* first, Bool inheritedHidden,
                         std::vector<LumaSurface>& surfaces, UInt64& signature) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->GetType() == kProjectorId || op->GetType() == kSondeObjectId) continue;
    const Int32 mode = op->GetEditorMode();
    const Bool hidden = mode == MODE_OFF ? true : (mode == MODE_ON ? false : inheritedHidden);
    BaseObject* generated = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache();
    if (generated) {
      if (!hidden) CollectLumaSurfaces(overlay, generated, false, surfaces, signature);
    } else if (!hidden && !op->GetBit(BIT_CONTROLOBJECT) && op->GetType() == kPolygonObjectType &&
               static_cast<PolygonObject*>(op)->GetPolygonCount() > 0) {
      Mix(signature, op->GetSerial());
      Mix(signature, op->GetDirty(kSignatureDirtyFlags));
      surfaces.push_back({op, op->GetMg()});
    }
    CollectLumaSurfaces(overlay, op->GetDown(), hidden, surfaces, signature);
  }
}

LumaSample SampleLumaPoint(LumaBuildContext& context, const LumaPolygon& polygon, Float64 s, Float64 t) {
  LumaSample sample;
  sample.position = GridPoint(polygon, s, t);
  --context.sampleBudget;
  sample.lux = SampleLux(context, polygon, sample.position);
  return sample;
}

void RefineLumaCell(LumaBuildContext& context, const LumaPolygon& polygon, Float64 s0, Float64 t0, Float64 s1,
                    Float64 t1, const LumaSample& tl, const LumaSample& tr, const LumaSample& br,
                    const LumaSample& bl, Int32 depth, LumaMapOverlay& overlay) {
  if (context.cellBudget < 1) return;
  const Float64 hi = std::max({tl.lux, tr.lux, br.lux, bl.lux});
  if (context.cellBudget >= 5 && context.sampleBudget >= 6 &&
      SplitsAlongEdge(*context.settings, depth, tl, tr, br, bl)) {
    const Float64 sm = (s0 + s1) / 2, tm = (t0 + t1) / 2;
    const LumaSample top = NextRefinementSample(context, polygon, sm, t0);
    const LumaSample bottom = NextRefinementSample(context, polygon, sm, t1);
    const LumaSample left = NextRefinementSample(context, polygon, s0, tm);
    const LumaSample right = NextRefinementSample(context, polygon, s1, tm);
    const LumaSample centre = NextRefinementSample(context, polygon, sm, tm);
    RefineLumaCell(context, polygon, s0, t0, sm, tm, tl, top, centre, left, depth + 1, overlay);
    RefineLumaCell(context, polygon, sm, t0, s1, tm, top, tr, right, centre, depth + 1, overlay);
    RefineLumaCell(context, polygon, sm, tm, s1, t1, centre, right, br, bottom, depth + 1, overlay);
    RefineLumaCell(context, polygon, s0, tm, sm, t1, left, centre, bottom, bl, depth + 1, overlay);
    return;
  }
  if (hi <= 0 && !context.settings->colourUnlit) return;
  LumaCell& cell = overlay.cells.emplace_back();
  cell.corners[0] = tl;
  cell.corners[1] = tr;
  cell.corners[2] = br;
  cell.corners[3] = bl;
  --context.cellBudget;
}

// Samples the polygon's nu x nv grid and refines its cells in row order, with what was taken ahead
// for it (null: every sample is taken here). Occlusion rays and the budget accounting run here in
// the sequential order, so the cells, their order and the budgets equal those of a purely
// sequential build.
void LumaMapOverlay::SamplePolygon(LumaBuildContext& context, const LumaPolygon& polygon, Int32 nu, Int32 nv,
                                   const LumaPolygonAhead* ahead) {
  const Float64* gridLux = ahead ? ahead->gridLux : nullptr;
  auto row = [&](Int32 k, std::vector<LumaSample>& out) {
    out.resize(static_cast<size_t>(nu) + 1);
    const Float64 t = static_cast<Float64>(k) / nv;
    for (Int32 j = 0; j <= nu; ++j) {
      LumaSample& sample = out[j];
      sample.position = GridPoint(polygon, static_cast<Float64>(j) / nu, t);
      --context.sampleBudget;
      sample.lux = gridLux ? gridLux[static_cast<size_t>(k) * (nu + 1) + j] : SampleLux(context, polygon, sample.position);
    }
  };
  std::vector<LumaSample>& upper = context.upperRow;
  std::vector<LumaSample>& lower = context.lowerRow;
  row(0, upper);
  for (Int32 k = 0; k < nv; ++k) {
    row(k + 1, lower);
    const Float64 t0 = static_cast<Float64>(k) / nv, t1 = static_cast<Float64>(k + 1) / nv;
    for (Int32 j = 0; j < nu; ++j) {
      if (ahead && ahead->cells) {
        const LumaCellAhead& cell = ahead->cells[static_cast<size_t>(k) * nu + j];
        context.aheadNext = cell.first;
        context.aheadLeft = cell.count;
      }
      RefineLumaCell(context, polygon, static_cast<Float64>(j) / nu, t0, static_cast<Float64>(j + 1) / nu, t1, upper[j],
                     upper[j + 1], lower[j + 1], lower[j], 0, *this);
      context.aheadLeft = 0;  // a budget that stopped the refinement leaves samples unused
    }
    std::swap(upper, lower);
  }
}

void LumaMapOverlay::Build(BaseDocument* doc, const LumaMapSettings& settings,
                           const std::vector<LumaSurface>& surfaces) {
  cells.clear();
  partial = false;
  samplesSpent = 0;
  ++buildCount;

  LumaBuildContext context;
  context.document = doc;
  context.settings = &settings;
  context.measure = &measure;
  for (BaseObject* op : RegistryProjectors(doc)) {
    ProjectorLightRecord record;
    if (!op->GetDeformMode() || !GetProjectorLightRecord(op, record)) continue;
    context.sources.push_back(MakeLuxSource(record));
    context.projectors.push_back(op);
  }
  if (context.sources.empty() || surfaces.empty()) return;
  context.prepared = vellum_core::PrepareLuxSources(context.sources);
  context.sampleBudget = settings.occlusion ? kLumaOcclusionSampleBudget : kLumaSampleBudget;
  context.cellBudget = kLumaCellBudget;
  if (cells.capacity() < kLumaReservedCells) cells.reserve(kLumaReservedCells);
  const Int64 startBudget = context.sampleBudget;
  const Float64 cellSize = std::max(settings.cellSize, 0.2);

  // Without occlusion the grids' lux is computed ahead, batch by batch, in parallel; with it, every
  // sample is taken here (its rays stay on this thread).
  const Bool ahead = !settings.occlusion || !context.measure;
  LumaGridBatch batch;
  std::vector<Float64> single;
  for (size_t s = 0; s < surfaces.size() && !partial; ++s) {
    const Int32 polygonCount = static_cast<const PolygonObject*>(surfaces[s].object)->GetPolygonCount();
    for (Int32 i = 0; i < polygonCount; ++i) {
      if (context.sampleBudget < 1 || context.cellBudget < 1) {
        partial = true;
        break;
      }
      LumaPolygon q;
      Int32 nu = 1, nv = 1;
      if (!PrepareLumaPolygon(surfaces[s], i, cellSize, q, nu, nv)) continue;
      q.sourceMask = LumaSourceMask(context.prepared, q);
      FitGridToBudget(context.sampleBudget, nu, nv);
      LumaPolygonAhead taken;
      if (ahead) {
        if (batch.next == batch.grids.size()) {
          FillGridBatch(context, surfaces, s, i, cellSize, batch);
          // Room for the batch's grid cells at once, instead of growing the list cell by cell.
          const size_t room = std::min(cells.size() + batch.cellCount, static_cast<size_t>(kLumaCellBudget));
          if (cells.capacity() < room) cells.reserve(room);
        }
        const LumaGridBatch::Grid& grid = batch.grids[batch.next++];
        if (grid.surface == s && grid.polygon == i && grid.nu == nu && grid.nv == nv) {
          taken.gridLux = &batch.lux[grid.first];
          if (!batch.cellsAhead.empty()) taken.cells = &batch.cellsAhead[grid.firstCell];
        } else {
          // Refinement left less budget than the batch assumed: this polygon's coarser grid anew.
          LumaGridBatch own;
          own.grids.push_back({s, i, q, nu, nv, 0, 0});
          own.lux.assign(static_cast<size_t>(nu + 1) * (nv + 1), 0);
          ComputeBatchLux(context, own);
          single.swap(own.lux);
          taken.gridLux = single.data();
        }
      }
      SamplePolygon(context, q, nu, nv, ahead ? &taken : nullptr);
    }
  }
  samplesSpent = startBudget - context.sampleBudget;
  if (partial && !budgetWarned) {
    budgetWarned = true;
    GePrint(String(kLumaBudgetMessage));
  }
}

void LumaMapOverlay::ColourCells(const LumaMapSettings& settings) {
  legendMinimum = settings.minimumLux;
  legendMaximum = settings.maximumLux;
  if (settings.autoMaximum) {
    Float64 largest = 0;
    for (const LumaCell& cell : cells) {
      for (const LumaSample& corner : cell.corners) largest = std::max(largest, corner.lux);
    }
    if (largest > 0) legendMaximum = largest;
  }
  if (legendMinimum >= legendMaximum) legendMaximum = legendMinimum + 1;
  const Float64 range = legendMaximum - legendMinimum;
  auto colour = [&](size_t from, size_t to) {
    for (size_t c = from; c < to; ++c) {
      LumaCell& cell = cells[c];
      for (Int32 i = 0; i < 4; ++i) cell.colours[i] = settings.GradientColour((cell.corners[i].lux - legendMinimum) / range);
    }
  };
  // Each cell's colours depend on that cell alone: many cells are coloured over ParallelFor, and all
  // of them here when the loop fails.
  if (cells.size() >= static_cast<size_t>(kParallelGridPoints)) {
    const Int32 chunks = static_cast<Int32>((cells.size() + kColourChunkCells - 1) / kColourChunkCells);
    const Result<bool> result = ParallelFor(
        0, chunks,
        [&](Int32 chunk) {
          const size_t from = static_cast<size_t>(chunk) * kColourChunkCells;
          colour(from, std::min(cells.size(), from + kColourChunkCells));
        },
        1);
    if (result.IsOk()) return;
  }
  colour(0, cells.size());
}

void LumaMapOverlay::DrawCells(BaseDraw* view, Float64 opacity) {
  if (!view || cells.empty()) return;
  view->SetMatrix_Matrix(nullptr, Matrix(), 6);
  view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(Int32(-1)));
  view->SetTransparency(-static_cast<Int32>((1 - opacity) * 255));
  for (const LumaCell& cell : cells) {
    const Vector points[4] = {cell.corners[0].position, cell.corners[1].position, cell.corners[2].position,
                              cell.corners[3].position};
    view->DrawPolygon(points, cell.colours, true);
  }
  view->SetTransparency(0);
  view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(Int32(0)));
  view->SetMatrix_Matrix(nullptr, Matrix(), 0);
}

void LumaMapOverlay::DrawLegend(BaseDraw* view, const LumaMapSettings& settings) {
  if (!view) return;
  const PanelPlacement placement = GetPrefLumaLegendPlacement();
  const LumaLegendLayout layout = LayoutLumaLegend(view, placement);
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view->GetFrame(&left, &top, &right, &bottom);
  view->SetMatrix_Screen();
  view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(Int32(-1)));
  view->SetTransparency(0);

  const Float64 g = LegendBarHeight(top, bottom, placement.scale);
  const Float64 x0 = layout.x, x1 = layout.x + 14 * placement.scale;
  const Float64 yb = layout.y + 24 + g, yt = layout.y + 24;
  for (Int32 i = 1; i <= kLegendStrips; ++i) {
    const Float64 lower = yb - g * (i - 1) / kLegendStrips, upper = yb - g * i / kLegendStrips;
    const Vector low = settings.GradientColour(static_cast<Float64>(i - 1) / kLegendStrips);
    const Vector high = settings.GradientColour(static_cast<Float64>(i) / kLegendStrips);
    const Vector points[4] = {Vector(x0, lower, 0), Vector(x1, lower, 0), Vector(x1, upper, 0), Vector(x0, upper, 0)};
    const Vector colours[4] = {low, low, high, high};
    view->DrawPolygon(points, colours, true);
  }
  view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(Int32(0)));

  const Int32 labelX = static_cast<Int32>(x1 + 6);
  view->DrawHUDText(labelX, static_cast<Int32>(yt) - 7, FormatLuxLabel(legendMaximum));
  view->DrawHUDText(labelX, static_cast<Int32>(yb) - 7, FormatLuxLabel(legendMinimum));
  view->DrawHUDText(static_cast<Int32>(layout.x), static_cast<Int32>(yt) - 24,
                    String(partial ? "Luma Map (partial)" : "Luma Map"));

  view->SetPen(Vector(0.45, 0.45, 0.5));
  const Float64 r = layout.x + layout.width, b = layout.y + layout.height;
  for (const Float64 step : {3.0, 6.0, 9.0}) view->DrawLine2D(Vector(r - step, b - 1, 0), Vector(r - 1, b - step, 0));
}

Int32 LumaMapOverlay::HitTestLegend(BaseDraw* view, Int32 x, Int32 y) const {
  if (!view || !legendShown) return 0;
  const LumaLegendLayout layout = LayoutLumaLegend(view, GetPrefLumaLegendPlacement());
  const Float64 r = layout.x + layout.width, b = layout.y + layout.height;
  if (r - 10 <= x && x <= r + 2 && b - 10 <= y && y <= b + 2) return 2;
  if (layout.x <= x && x <= r && layout.y <= y && y <= b) return 1;
  return 0;
}

void LumaMapOverlay::Clear() {
  cells.clear();
  cells.shrink_to_fit();
  document = nullptr;
  documentSerial = 0;
  signature = 0;
  legendMinimum = 0;
  legendMaximum = 0;
  partial = false;
  legendShown = false;
  measure.Reset();
}

Bool LumaMapOverlay::Update(BaseDocument* doc, BaseDraw* view, LumaMapSettings& settings) {
  if (!doc || !view) return false;
  const BaseContainer* data = view->GetDataInstance();
  if (!data || data->GetType(kLumaMapViewParameter) != DA_LONG || !data->GetBool(kLumaMapViewParameter)) {
    Clear();
    return false;
  }
  if (!FindLumaMapSettings(doc, settings)) {
    Clear();
    return false;
  }
  if (doc->GetSerial() != documentSerial) {
    Clear();
    document = doc;
    documentSerial = doc->GetSerial();
  }
  UInt64 h = kFnvBasis;
  Mix(h, static_cast<UInt32>(settings.settingsStamp));
  Mix(h, static_cast<UInt64>(2 - (settings.occlusion ? 1 : 0)));
  Mix(h, static_cast<UInt64>(4 - (settings.colourUnlit ? 1 : 0)));
  for (BaseObject* op : RegistryProjectors(doc)) {
    Mix(h, op->GetSerial());
    Mix(h, op->GetDirty(kSignatureDirtyFlags));
  }
  std::vector<LumaSurface> surfaces;
  CollectLumaSurfaces(*this, doc->GetFirstObject(), false, surfaces, h);
  if (h != signature) {
    signature = h;
    Build(doc, settings, surfaces);
    ColourCells(settings);
  }
  return true;
}

void LumaMapOverlay::Draw(BaseDocument* doc, BaseDraw* view) {
  ++drawCalls;
  if (!doc || !view) return;
  try {
    LumaMapSettings settings;
    if (!Update(doc, view, settings)) return;
    DrawCells(view, settings.opacity);
    legendShown = settings.showLegend;
    if (legendShown) DrawLegend(view, settings);
  } catch (const std::exception&) {
    // Out of memory in the middle of a build: nothing half-built stays on screen.
    Clear();
  }
}

}  // namespace cinema
