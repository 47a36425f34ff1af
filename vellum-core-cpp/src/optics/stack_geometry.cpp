// Stacking and lens-shift geometry: slot layout, the rectangle-in-envelope tests and the searches
// for a fitting shift. Every search runs a fixed number of steps. The envelope indexes of recent
// polygons plain-polygon calls used, and the last answer of FindAnyFeasibleShift, are kept per
// thread: they depend on their arguments alone.
#include "optics/stack_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>

namespace vellum_core {

namespace {

// Liang-Barsky clip of the segment a + t (dx, dy), t in [0, 1], against the open rectangle: true when
// a piece of positive length lies inside it.
inline bool SegmentEntersRect(double ax, double ay, double dx, double dy, double left, double right, double bottom,
                              double top) {
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - left, right - ax, ay - bottom, top - ay};
  double t0 = 0, t1 = 1;
  for (int side = 0; side < 4; ++side) {
    if (p[side] == 0) {
      if (q[side] <= 0) return false;
      continue;
    }
    const double r = q[side] / p[side];
    if (p[side] < 0) {
      if (r > t0) t0 = r;
    } else if (r < t1) {
      t1 = r;
    }
  }
  return t1 - t0 > 1e-12;
}

thread_local uint64_t t_rectangleTests = 0;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRingDirections = 64;

using Polygon = std::vector<Point2>;

double Squared(double x) { return x * x; }

double DistanceSquared(Point2 a, Point2 b) { return Squared(a.x - b.x) + Squared(a.y - b.y); }

// Point of segment (start a, direction d) nearest to q.
Point2 NearestOnSegment(Point2 a, Point2 d, Point2 q) {
  const double length = d.x * d.x + d.y * d.y;
  double t = length <= 1e-24 ? 0.0 : ((q.x - a.x) * d.x + (q.y - a.y) * d.y) / length;
  t = std::clamp(t, 0.0, 1.0);
  return {a.x + t * d.x, a.y + t * d.y};
}

// Work done once per envelope and reused by every rectangle test of one search: each edge with its
// bounding box, and for each horizontal slab between consecutive vertex heights the edges that span
// it, so that a crossing count visits only the edges at the query's height. Every answer is the one
// PointInPolygon and ImageRectInsideCircle give: the same edges are counted with the same
// arithmetic, and only edges or points that provably cannot change the answer are skipped.
class EnvelopeIndex {
 public:
  explicit EnvelopeIndex(const Polygon& polygon);

  bool RectInside(bool boundary, double x, double y, double hw, double hh) const;

  const Polygon& points;

 private:
  struct Edge {
    Point2 a;
    double dx, dy;
    double minX, maxX, minY, maxY;
  };
  // Toggles inside[c] for every edge crossed to the right of (xs[c], y): the crossing-number test of
  // both points at once.
  void CountCrossings(const double xs[2], double y, bool inside[2]) const;
  // Within 1e-9 of some edge: the boundary option's second chance for a point the count put outside.
  bool NearAnEdge(Point2 p) const;

  std::vector<Edge> edges_;
  std::vector<double> heights_;         // distinct vertex heights, ascending
  std::vector<uint32_t> slabStart_;     // slab k's edges: slabEdges_[slabStart_[k] .. slabStart_[k + 1])
  std::vector<uint32_t> slabEdges_;
  double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  double nearSlack_ = 0;  // beyond this distance from an edge's box no point is within 1e-9 of the edge
  bool indexed_ = false;  // false for fewer than three points or a non-finite one: the plain tests answer
};

EnvelopeIndex::EnvelopeIndex(const Polygon& polygon) : points(polygon) {
  const size_t n = polygon.size();
  if (n < 3) return;
  double largest = 0;
  for (const Point2& p : polygon) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
  }
  indexed_ = true;
  nearSlack_ = 1e-8 + 1e-12 * largest;
  edges_.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const Point2& a = polygon[i];
    const Point2& b = polygon[(i + 1) % n];
    edges_.push_back({a, b.x - a.x, b.y - a.y, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y),
                      std::max(a.y, b.y)});
  }
  for (const Point2& p : polygon) heights_.push_back(p.y);
  std::sort(heights_.begin(), heights_.end());
  heights_.erase(std::unique(heights_.begin(), heights_.end()), heights_.end());
  minX_ = std::min_element(edges_.begin(), edges_.end(), [](const Edge& l, const Edge& r) { return l.minX < r.minX; })->minX;
  maxX_ = std::max_element(edges_.begin(), edges_.end(), [](const Edge& l, const Edge& r) { return l.maxX < r.maxX; })->maxX;
  minY_ = heights_.front();
  maxY_ = heights_.back();
  // An edge counts at height y when minY <= y < maxY: exactly the slabs from its lower vertex's
  // height up to, not including, its upper vertex's height.
  const size_t slabs = heights_.size() - 1;
  auto slabOf = [&](double y) {
    return static_cast<size_t>(std::lower_bound(heights_.begin(), heights_.end(), y) - heights_.begin());
  };
  std::vector<uint32_t> counts(slabs + 1, 0);
  for (const Edge& e : edges_) {
    if (!(e.minY < e.maxY)) continue;
    for (size_t k = slabOf(e.minY); k < slabOf(e.maxY); ++k) ++counts[k];
  }
  slabStart_.assign(slabs + 1, 0);
  for (size_t k = 0; k < slabs; ++k) slabStart_[k + 1] = slabStart_[k] + counts[k];
  slabEdges_.resize(slabStart_[slabs]);
  std::vector<uint32_t> fill(slabStart_.begin(), slabStart_.end() - 1);
  for (size_t i = 0; i < edges_.size(); ++i) {
    const Edge& e = edges_[i];
    if (!(e.minY < e.maxY)) continue;
    for (size_t k = slabOf(e.minY); k < slabOf(e.maxY); ++k) slabEdges_[fill[k]++] = static_cast<uint32_t>(i);
  }
}

void EnvelopeIndex::CountCrossings(const double xs[2], double y, bool inside[2]) const {
  // Below the lowest or at or above the highest vertex no edge counts.
  if (!(y >= minY_ && y < maxY_)) return;
  const size_t k = static_cast<size_t>(std::upper_bound(heights_.begin(), heights_.end(), y) - heights_.begin()) - 1;
  for (uint32_t i = slabStart_[k]; i < slabStart_[k + 1]; ++i) {
    const Edge& e = edges_[slabEdges_[i]];
    const double x = e.a.x + (y - e.a.y) * e.dx / e.dy;
    if (x > xs[0]) inside[0] = !inside[0];
    if (x > xs[1]) inside[1] = !inside[1];
  }
}

bool EnvelopeIndex::NearAnEdge(Point2 p) const {
  // Farther than the slack from the bounding box, the point is near no edge.
  if (p.x < minX_ - nearSlack_ || p.x > maxX_ + nearSlack_ || p.y < minY_ - nearSlack_ || p.y > maxY_ + nearSlack_ ||
      std::isnan(p.x) || std::isnan(p.y)) {
    return false;
  }
  for (const Edge& e : edges_) {
    if (p.x < e.minX - nearSlack_ || p.x > e.maxX + nearSlack_ || p.y < e.minY - nearSlack_ ||
        p.y > e.maxY + nearSlack_) {
      continue;
    }
    const Point2 nearest = NearestOnSegment(e.a, {e.dx, e.dy}, p);
    if (DistanceSquared(nearest, p) <= 1e-18) return true;
  }
  return false;
}

bool EnvelopeIndex::RectInside(bool boundary, double x, double y, double hw, double hh) const {
  if (!indexed_) return ImageRectInsideCircle(points, boundary, x, y, hw, hh);
  ++t_rectangleTests;
  // The two corners of a row share their height, so one walk over the edges at that height counts
  // the crossings of both.
  const double xs[2] = {x - hw, x + hw};
  for (const double cornerY : {y - hh, y + hh}) {
    bool inside[2] = {false, false};
    CountCrossings(xs, cornerY, inside);
    for (int c = 0; c < 2; ++c) {
      if (!inside[c] && !(boundary && NearAnEdge({xs[c], cornerY}))) return false;
    }
  }
  const double left = x - hw + 1e-9;
  const double right = x + hw - 1e-9;
  const double bottom = y - hh + 1e-9;
  const double top = y + hh - 1e-9;
  if (top <= bottom || right <= left) return true;
  for (const Edge& e : edges_) {
    // An edge wholly on the far side of one side of the rectangle leaves t1 - t0 <= 0 below.
    if (e.maxX <= left || e.minX >= right || e.maxY <= bottom || e.minY >= top) continue;
    if (SegmentEntersRect(e.a.x, e.a.y, e.dx, e.dy, left, right, bottom, top)) return false;
  }
  return true;
}

// The index of the polygon, kept on this thread in one of 256 slots chosen by the polygon's size and
// first points, and reused while the points are the same bit for bit (building it sorts and buckets
// the edges; a scene's passes ask about each of their envelopes many times). Valid until a call on
// this thread builds another index into the same slot.
// `generation` tells which polygon it is: it changes whenever a kept index is built anew.
const EnvelopeIndex& IndexFor(const Polygon& polygon, uint64_t* generation = nullptr) {
  struct Kept {
    Polygon points;
    std::optional<EnvelopeIndex> index;
    uint64_t generation = 0;
  };
  thread_local std::array<Kept, 256> kept;
  thread_local uint64_t built = 0;
  uint64_t hash = polygon.size() * 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < std::min<size_t>(polygon.size(), 4); ++i) {
    uint64_t bits[2];
    std::memcpy(bits, &polygon[i], sizeof bits);
    hash = (hash ^ bits[0] ^ (bits[1] * 31)) * 0x9E3779B97F4A7C15ull;
  }
  Kept& slot = kept[static_cast<size_t>(hash >> 56)];
  const bool same = slot.index && slot.points.size() == polygon.size() &&
                    (polygon.empty() || std::memcmp(slot.points.data(), polygon.data(), polygon.size() * sizeof(Point2)) == 0);
  if (!same) {
    slot.index.reset();
    slot.points = polygon;
    slot.index.emplace(slot.points);
    slot.generation = ++built;
  }
  if (generation != nullptr) *generation = slot.generation;
  return *slot.index;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every slot's rectangle (half sizes already reduced by the margin) fits at (x, y).
bool EverySlotFits(double x, double y, double hw, double hh, const EnvelopeIndex& envelope, const Polygon* offsets,
                   bool boundary) {
  if (!envelope.RectInside(boundary, x, y, hw, hh)) return false;
  if (offsets == nullptr) return true;
  for (const Point2& o : *offsets) {
    if (!envelope.RectInside(boundary, x + o.x, y + o.y, hw, hh)) return false;
  }
  return true;
}

bool StrictFit(Point2 p, double hw, double hh, const EnvelopeIndex& envelope, const Polygon* offsets) {
  return EverySlotFits(p.x, p.y, hw, hh, envelope, offsets, false);
}

// Nearest point of a closed polygon's boundary to q; the first of equal distances wins.
Point2 NearestOnBoundary(const Polygon& polygon, Point2 q) {
  Point2 best = polygon.front();
  double bestDistance = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point2 a = polygon[i];
    const Point2 b = polygon[(i + 1) % polygon.size()];
    const Point2 p = NearestOnSegment(a, {b.x - a.x, b.y - a.y}, q);
    const double d = DistanceSquared(p, q);
    if (d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
  return best;
}

Point2 Translated(Point2 p, Point2 by, double sign) { return {p.x + sign * by.x, p.y + sign * by.y}; }

// The region of base shifts at which every rectangle corner lies in the convex envelope E
// (counter-clockwise): E minus the first corner, clipped by E minus every further corner.
Polygon CornerRegion(const Polygon& convex, double hw, double hh, const Polygon* offsets) {
  Polygon corners;
  AddRectangleCorners(corners, hw, hh, 0, 0);
  if (offsets != nullptr) {
    for (const Point2& o : *offsets) AddRectangleCorners(corners, hw, hh, o.x, o.y);
  }
  Polygon region;
  region.reserve(convex.size());
  for (const Point2& p : convex) region.push_back(Translated(p, corners[0], -1));
  for (size_t k = 1; k < corners.size() && !region.empty(); ++k) {
    for (size_t j = 0; j < convex.size() && !region.empty(); ++j) {
      const Point2 a = Translated(convex[j], corners[k], -1);
      const Point2 b = Translated(convex[(j + 1) % convex.size()], corners[k], -1);
      ClipPolygonByEdge(region, a.x, a.y, b.x, b.y);
    }
  }
  if (region.size() < 3) region.clear();
  return region;
}

}  // namespace

// ---- Envelope and grid

bool ShiftEnvelope::IsUsable(const ShiftEnvelope& envelope) {
  return envelope.points.size() > 2 && envelope.referenceWidth > 1e-6;
}

double ShiftEnvelope::HalfWidth(const ShiftEnvelope& envelope) { return envelope.referenceWidth * 0.5; }

double ShiftEnvelope::HalfHeight(const ShiftEnvelope& envelope) {
  return (envelope.aspect > 1e-6 ? envelope.referenceWidth * envelope.aspect : envelope.referenceWidth) * 0.5;
}

int32_t StackGrid::EffectiveRows() const { return std::clamp(rows, 1, kMaxStackRows); }

int32_t StackGrid::EffectiveColumns() const { return std::clamp(columns, 1, kMaxStackColumns); }

bool StackGrid::IsStacked() const { return enabled && EffectiveRows() * EffectiveColumns() >= 2; }

Point2 StackGrid::SlotPositionOffset(int32_t row, int32_t column) const {
  const double hr = (EffectiveRows() - 1) / 2.0;
  const double hc = (EffectiveColumns() - 1) / 2.0;
  return {columnPitch * (column - hc), rowPitch * (row - hr)};
}

void StackGrid::SlotShiftOffsets(double width, std::vector<Point2>& out) const {
  out.clear();
  if (!IsStacked() || !(width > 1e-6)) return;
  const int32_t r = EffectiveRows();
  const int32_t c = EffectiveColumns();
  const double hr = (r - 1) / 2.0;
  const double hc = (c - 1) / 2.0;
  // The corner machines: first and last row, first and last column (each once when there is one).
  const int32_t rowIndices[2] = {0, r - 1};
  const int32_t columnIndices[2] = {0, c - 1};
  const int rowCount = r >= 2 ? 2 : 1;
  const int columnCount = c >= 2 ? 2 : 1;
  out.reserve(static_cast<size_t>(rowCount * columnCount));
  for (int i = 0; i < rowCount; ++i) {
    for (int j = 0; j < columnCount; ++j) {
      out.push_back({columnPitch * (columnIndices[j] - hc) / width, -rowPitch * (rowIndices[i] - hr) / width});
    }
  }
}

bool StackGrid::FitsEnvelope(double width, const ShiftEnvelope& envelope) const {
  if (!ShiftEnvelope::IsUsable(envelope) || !IsStacked()) return true;
  std::vector<Point2> offsets;
  SlotShiftOffsets(width, offsets);
  if (offsets.empty()) return true;
  double x = 0, y = 0;
  return FindAnyFeasibleShift(envelope.referenceWidth * 0.5, ShiftEnvelope::HalfHeight(envelope), envelope.points, 0,
                              &offsets, x, y);
}

double StackGrid::FitColumnPitch(double minimumPitch, double width, const ShiftEnvelope& envelope) const {
  if (!ShiftEnvelope::IsUsable(envelope) || !enabled || columns < 2 || !(minimumPitch < columnPitch) ||
      FitsEnvelope(width, envelope)) {
    return columnPitch;
  }
  StackGrid trial = *this;
  trial.columnPitch = minimumPitch;
  if (!trial.FitsEnvelope(width, envelope)) return columnPitch;
  double lo = minimumPitch;
  double hi = columnPitch;
  for (int i = 0; i < 32; ++i) {
    trial.columnPitch = (lo + hi) / 2;
    if (trial.FitsEnvelope(width, envelope)) {
      lo = trial.columnPitch;
    } else {
      hi = trial.columnPitch;
    }
  }
  return lo;
}

bool StackSlot::HasResidual() const { return std::fabs(residualX) > 1e-9 || std::fabs(residualY) > 1e-9; }

namespace {

// The parts of a reach search that do not depend on the requested shift: the convex envelope, the
// corner region and an inner fitting shift. A slot layout asks one search per slot with the same
// envelope, rectangle and offsets, so these are worked out once, on first need, and shared.
struct ReachSearch {
  ReachSearch(const EnvelopeIndex& envelope, double hw, double hh, double margin, const std::vector<Point2>* slotOffsets)
      : envelope(envelope), hw(hw), hh(hh), margin(margin), slotOffsets(slotOffsets) {}

  const EnvelopeIndex& envelope;
  const double hw, hh, margin;
  const std::vector<Point2>* const slotOffsets;

  bool regionMade = false;
  Polygon region;
  bool innerMade = false;
  bool innerFound = false;
  Point2 inner;
};

bool FindReachableShiftIndexed(double qx, double qy, ReachSearch& search, double& outX, double& outY);

}  // namespace

std::vector<StackSlot> StackingLayout(const StackGrid& grid, double width, double baseShiftX, double baseShiftY,
                                      const ShiftEnvelope& envelope, bool skipEnvelopeTest) {
  return StackingLayout(grid, width, baseShiftX, baseShiftY, envelope, skipEnvelopeTest,
                        std::numeric_limits<size_t>::max());
}

std::vector<StackSlot> StackingLayout(const StackGrid& grid, double width, double baseShiftX, double baseShiftY,
                                      const ShiftEnvelope& envelope, bool skipEnvelopeTest, size_t firstSlots) {
  std::vector<StackSlot> slots;
  if (firstSlots == 0) return slots;
  if (!grid.IsStacked()) {
    StackSlot single;
    single.shiftX = baseShiftX;
    single.shiftY = baseShiftY;
    slots.push_back(single);
    return slots;
  }
  // Loops run over the effective grid, so every machine gets exactly one slot.
  const int32_t rows = grid.EffectiveRows();
  const int32_t columns = grid.EffectiveColumns();
  slots.reserve(std::min(static_cast<size_t>(rows) * static_cast<size_t>(columns), firstSlots));
  const bool envelopeStep = !skipEnvelopeTest && ShiftEnvelope::IsUsable(envelope);
  const double hw = ShiftEnvelope::HalfWidth(envelope);
  const double hh = ShiftEnvelope::HalfHeight(envelope);
  std::optional<ReachSearch> search;
  for (int32_t row = 0; row < rows && slots.size() < firstSlots; ++row) {
    for (int32_t column = 0; column < columns && slots.size() < firstSlots; ++column) {
      StackSlot slot;
      slot.row = row;
      slot.column = column;
      const Point2 offset = grid.SlotPositionOffset(row, column);
      slot.offsetX = offset.x;
      slot.offsetY = offset.y;
      double x = baseShiftX;
      double y = baseShiftY;
      if (width > 1e-6) {
        x = baseShiftX + offset.x / width;
        y = baseShiftY - offset.y / width;
      }
      slot.shiftX = x;
      slot.shiftY = y;
      double reachedX = 0, reachedY = 0;
      if (envelopeStep && !ImageRectInsideCircle(envelope.points, false, x, y, hw, hh)) {
        // The envelope's edge index and the search's fixed parts are made once, for the first slot
        // that needs moving, and serve every later slot.
        if (!search) search.emplace(IndexFor(envelope.points), hw, hh, 0, nullptr);
        if (FindReachableShiftIndexed(x, y, *search, reachedX, reachedY)) {
          slot.shiftX = reachedX;
          slot.shiftY = reachedY;
          slot.residualX = x - reachedX;
          slot.residualY = y - reachedY;
        }
      }
      slots.push_back(slot);
    }
  }
  return slots;
}

// ---- Rounding and presentation

double RoundToStep(double value, double step) {
  if (step <= 1e-12) return value;
  const double q = value / step;
  return q >= 0 ? std::floor(q + 0.005) * step : std::ceil(q - 0.005) * step;
}

double ShiftToHalfImageFactor(bool horizontal, int32_t pixelsH, int32_t pixelsV) {
  if (horizontal) return 2.0;
  if (pixelsH > 0 && pixelsV > 0) return 2.0 * static_cast<double>(pixelsH) / static_cast<double>(pixelsV);
  return 1.0;
}

double ShiftPercent(double shift, bool horizontal, int32_t pixelsH, int32_t pixelsV) {
  return RoundToStep(ShiftToHalfImageFactor(horizontal, pixelsH, pixelsV) * shift, 1e-4) * 100.0;
}

// ---- Rectangle-in-envelope tests

bool PointInPolygon(bool boundary, const std::vector<Point2>& polygon, Point2 point) {
  const size_t n = polygon.size();
  if (n < 3) return false;
  bool inside = false;
  for (size_t i = 0; i < n; ++i) {
    const Point2& a = polygon[i];
    const Point2& b = polygon[(i + 1) % n];
    if ((a.y <= point.y && point.y < b.y) || (b.y <= point.y && point.y < a.y)) {
      const double x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x > point.x) inside = !inside;
    }
  }
  if (inside || !boundary) return inside;
  for (size_t i = 0; i < n; ++i) {
    const Point2& a = polygon[i];
    const Point2& b = polygon[(i + 1) % n];
    const Point2 nearest = NearestOnSegment(a, {b.x - a.x, b.y - a.y}, point);
    if (DistanceSquared(nearest, point) <= 1e-18) return true;
  }
  return false;
}

bool ImageRectInsideCircle(const std::vector<Point2>& polygon, bool boundary, double x, double y, double hw,
                           double hh) {
  ++t_rectangleTests;
  const Point2 corners[4] = {{x - hw, y - hh}, {x + hw, y - hh}, {x + hw, y + hh}, {x - hw, y + hh}};
  for (const Point2& corner : corners) {
    if (!PointInPolygon(boundary, polygon, corner)) return false;
  }
  const double left = x - hw + 1e-9;
  const double right = x + hw - 1e-9;
  const double bottom = y - hh + 1e-9;
  const double top = y + hh - 1e-9;
  // A rectangle shrunk to nothing passes on its corners alone.
  if (top <= bottom || right <= left) return true;
  const size_t n = polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const Point2& a = polygon[i];
    const Point2& b = polygon[(i + 1) % n];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (SegmentEntersRect(a.x, a.y, dx, dy, left, right, bottom, top)) return false;
  }
  return true;
}

bool ShiftFitsEnvelope(double x, double y, double hw, double hh, const std::vector<Point2>& polygon, double margin,
                       const std::vector<Point2>* slotOffsets) {
  return EverySlotFits(x, y, hw - margin, hh - margin, IndexFor(polygon), slotOffsets, false);
}

std::vector<Point2> ConvexEnvelopePolygon(const std::vector<Point2>& polygon) {
  const size_t n = polygon.size();
  if (n < 3) return {};
  double twiceArea = 0;
  for (size_t i = 0; i < n; ++i) {
    const Point2& a = polygon[i];
    const Point2& b = polygon[(i + 1) % n];
    twiceArea += a.x * b.y - a.y * b.x;
  }
  if (!(std::fabs(twiceArea) >= 1e-12)) return {};
  std::vector<Point2> copy = polygon;
  if (twiceArea < 0) std::reverse(copy.begin(), copy.end());
  for (size_t i = 1; i <= n; ++i) {
    const Point2& previous = copy[i - 1];
    const Point2& current = copy[i % n];
    const Point2& next = copy[(i + 1) % n];
    const double cross =
        (current.x - previous.x) * (next.y - current.y) - (current.y - previous.y) * (next.x - current.x);
    if (cross < -1e-9) return {};
  }
  return copy;
}

bool HasConvexEnvelope(const std::vector<Point2>& polygon) { return !ConvexEnvelopePolygon(polygon).empty(); }

void ClipPolygonByEdge(std::vector<Point2>& polygon, double ax, double ay, double bx, double by) {
  if (polygon.empty()) return;
  const double dx = bx - ax;
  const double dy = by - ay;
  auto side = [&](const Point2& p) { return dx * (p.y - ay) - dy * (p.x - ax); };
  std::vector<Point2> result;
  result.reserve(polygon.size() + 2);
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point2& p = polygon[i];
    const Point2& next = polygon[(i + 1) % polygon.size()];
    const double s = side(p);
    const double sNext = side(next);
    if (s >= 0) result.push_back(p);
    if ((s > 0 && sNext < 0) || (s < 0 && sNext > 0)) {
      const double f = s / (s - sNext);
      result.push_back({p.x + (next.x - p.x) * f, p.y + (next.y - p.y) * f});
    }
  }
  polygon = std::move(result);
}

void AddRectangleCorners(std::vector<Point2>& list, double hw, double hh, double ox, double oy) {
  list.push_back({ox - hw, oy - hh});
  list.push_back({ox + hw, oy - hh});
  list.push_back({ox + hw, oy + hh});
  list.push_back({ox - hw, oy + hh});
}

std::vector<Point2> FeasibleShiftRegion(const ShiftEnvelope& envelope, const std::vector<Point2>* offsets) {
  if (!ShiftEnvelope::IsUsable(envelope)) return {};
  const Polygon convex = ConvexEnvelopePolygon(envelope.points);
  if (convex.empty()) return {};
  if (offsets == nullptr || offsets->empty()) return convex;
  Polygon region;
  for (const Point2& p : convex) region.push_back(Translated(p, offsets->front(), -1));
  for (size_t k = 1; k < offsets->size(); ++k) {
    for (size_t j = 0; j < convex.size() && !region.empty(); ++j) {
      const Point2 a = Translated(convex[j], (*offsets)[k], -1);
      const Point2 b = Translated(convex[(j + 1) % convex.size()], (*offsets)[k], -1);
      ClipPolygonByEdge(region, a.x, a.y, b.x, b.y);
    }
  }
  if (region.size() < 3) region.clear();
  return region;
}

// ---- Shift box, sampling and bisections

ShiftBox BuildShiftBox(double hw, double hh, const std::vector<Point2>& polygon, double margin,
                       const std::vector<Point2>* slotOffsets) {
  ShiftBox box;
  if (polygon.size() < 3) return box;
  double minX = polygon[0].x, maxX = polygon[0].x, minY = polygon[0].y, maxY = polygon[0].y;
  for (const Point2& p : polygon) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const double w = hw - margin;
  const double h = hh - margin;
  const double loX0 = minX + w, loY0 = minY + h, hiX0 = maxX - w, hiY0 = maxY - h;
  box.loX = loX0;
  box.loY = loY0;
  box.hiX = hiX0;
  box.hiY = hiY0;
  if (slotOffsets != nullptr) {
    for (const Point2& o : *slotOffsets) {
      box.loX = std::max(box.loX, loX0 - o.x);
      box.loY = std::max(box.loY, loY0 - o.y);
      box.hiX = std::min(box.hiX, hiX0 - o.x);
      box.hiY = std::min(box.hiY, hiY0 - o.y);
    }
  }
  box.valid = box.loX <= box.hiX && box.loY <= box.hiY;
  return box;
}

Point2 EnvelopeShiftRange(double hw, double hh, const std::vector<Point2>& polygon, double margin,
                          const std::vector<Point2>* slotOffsets) {
  const ShiftBox box = BuildShiftBox(hw, hh, polygon, margin, slotOffsets);
  if (!box.valid) return {0, 0};
  return {box.hiX - box.loX, box.hiY - box.loY};
}

namespace {

void SampleFeasibleShiftsIndexed(const ShiftBox& box, double hw, double hh, const EnvelopeIndex& envelope, double margin,
                          const std::vector<Point2>* slotOffsets, std::vector<Point2>& out) {
  out.clear();
  if (!box.valid) return;
  constexpr int kSteps = 48;
  for (int j = 0; j < kSteps; ++j) {
    const double y = box.loY + (j + 0.5) * (box.hiY - box.loY) / kSteps;
    for (int i = 0; i < kSteps; ++i) {
      const double x = box.loX + (i + 0.5) * (box.hiX - box.loX) / kSteps;
      if (EverySlotFits(x, y, hw - margin, hh - margin, envelope, slotOffsets, false)) out.push_back({x, y});
    }
  }
}

bool FindAnyFeasibleShiftIndexed(double hw, double hh, const EnvelopeIndex& envelope, double margin,
                          const std::vector<Point2>* slotOffsets, double& outX, double& outY) {
  const double w = hw - margin;
  const double h = hh - margin;
  Point2 start;
  if (slotOffsets != nullptr && !slotOffsets->empty()) {
    for (const Point2& o : *slotOffsets) {
      start.x -= o.x;
      start.y -= o.y;
    }
    start.x /= static_cast<double>(slotOffsets->size());
    start.y /= static_cast<double>(slotOffsets->size());
  }
  if (StrictFit(start, w, h, envelope, slotOffsets)) {
    outX = start.x;
    outY = start.y;
    return true;
  }
  std::vector<Point2> samples;
  SampleFeasibleShiftsIndexed(BuildShiftBox(hw, hh, envelope.points, margin, slotOffsets), hw, hh, envelope, margin,
                              slotOffsets,
                       samples);
  if (samples.empty()) return false;
  Point2 mean;
  for (const Point2& s : samples) {
    mean.x += s.x;
    mean.y += s.y;
  }
  mean.x /= static_cast<double>(samples.size());
  mean.y /= static_cast<double>(samples.size());
  if (StrictFit(mean, w, h, envelope, slotOffsets)) {
    outX = mean.x;
    outY = mean.y;
    return true;
  }
  Point2 nearest = samples.front();
  double nearestDistance = DistanceSquared(nearest, mean);
  for (const Point2& s : samples) {
    const double d = DistanceSquared(s, mean);
    if (d < nearestDistance) {
      nearestDistance = d;
      nearest = s;
    }
  }
  outX = nearest.x;
  outY = nearest.y;
  return true;
}

Point2 BisectReachableShiftIndexed(Point2 start, Point2 target, double hw, double hh, const EnvelopeIndex& envelope,
                            double margin, const std::vector<Point2>* slotOffsets) {
  const Point2 d{target.x - start.x, target.y - start.y};
  double lo = 0, hi = 1;
  for (int i = 0; i < 20; ++i) {
    const double mid = (lo + hi) / 2;
    if (StrictFit({start.x + mid * d.x, start.y + mid * d.y}, hw - margin, hh - margin, envelope, slotOffsets)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return {start.x + lo * d.x, start.y + lo * d.y};
}

double ReachAlongAxisIndexed(double target, double start, double other, bool axisIsX, double hw, double hh,
                      const EnvelopeIndex& envelope, double margin, const std::vector<Point2>* slotOffsets) {
  auto fits = [&](double value) {
    const Point2 p = axisIsX ? Point2{value, other} : Point2{other, value};
    return StrictFit(p, hw - margin, hh - margin, envelope, slotOffsets);
  };
  if (fits(target)) return target;
  double lo = 0, hi = 1;
  for (int i = 0; i < 24; ++i) {
    const double mid = (lo + hi) / 2;
    if (fits(start + (target - start) * mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return start + (target - start) * lo;
}

// ---- Searches

bool FindNearestFeasibleShiftIndexed(double qx, double qy, double hw, double hh, const EnvelopeIndex& envelope,
                              double margin, const std::vector<Point2>* slotOffsets, double& outX, double& outY) {
  const Polygon& polygon = envelope.points;
  const size_t n = polygon.size();
  if (n < 3) return false;
  const double w = hw - margin;
  const double h = hh - margin;
  // A centre that fits, even with edges counting as inside, lies in the shift box give or take the
  // 1e-9 of the boundary test; a box empty beyond that leaves nothing to find.
  constexpr double kBoxSlack = 1e-8;
  const ShiftBox box = BuildShiftBox(hw, hh, polygon, margin, slotOffsets);
  if (!(box.loX <= box.hiX + kBoxSlack && box.loY <= box.hiY + kBoxSlack)) return false;

  struct Segment {
    Point2 a;
    Point2 d;
  };
  std::vector<Point2> translations{{0, 0}};
  if (slotOffsets != nullptr) translations.insert(translations.end(), slotOffsets->begin(), slotOffsets->end());
  const Point2 corners[4] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
  std::vector<Segment> segments;
  segments.reserve(translations.size() * n * 8);
  // Every candidate lies on its segment, so a segment that misses the shift box offers none.
  auto addSegment = [&](Point2 from, Point2 to) {
    if (std::max(from.x, to.x) < box.loX - kBoxSlack || std::min(from.x, to.x) > box.hiX + kBoxSlack ||
        std::max(from.y, to.y) < box.loY - kBoxSlack || std::min(from.y, to.y) > box.hiY + kBoxSlack) {
      return;
    }
    segments.push_back({from, {to.x - from.x, to.y - from.y}});
  };
  for (const Point2& t : translations) {
    for (size_t j = 0; j < n; ++j) {
      const Point2 p = Translated(polygon[j], t, -1);
      const Point2 next = Translated(polygon[(j + 1) % n], t, -1);
      for (const Point2& c : corners) addSegment(Translated(p, c, -1), Translated(next, c, -1));
      addSegment({p.x + w, p.y - h}, {p.x + w, p.y + h});
      addSegment({p.x - w, p.y - h}, {p.x - w, p.y + h});
      addSegment({p.x - w, p.y + h}, {p.x + w, p.y + h});
      addSegment({p.x - w, p.y - h}, {p.x + w, p.y - h});
    }
  }

  const Point2 q{qx, qy};
  const size_t count = segments.size();
  std::vector<Point2> nearest(count);
  std::vector<double> nearestDistance(count);
  for (size_t i = 0; i < count; ++i) {
    nearest[i] = NearestOnSegment(segments[i].a, segments[i].d, q);
    const double d = DistanceSquared(nearest[i], q);
    nearestDistance[i] = std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
  }

  // The answer is the nearest candidate that fits. Candidates are taken segment by segment in order
  // of the segment's own distance: a crossing of two segments is no nearer than either of them, so
  // once a fitting candidate is nearer than the next segment, no later candidate can beat it. This
  // keeps memory linear and usually stops long before all pairs are crossed.
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return nearestDistance[a] < nearestDistance[b]; });

  double bestDistance = std::numeric_limits<double>::infinity();
  Point2 best;
  bool found = false;
  auto consider = [&](Point2 c, double distance) {
    if (!(distance < bestDistance)) return;
    if (c.x < box.loX - kBoxSlack || c.x > box.hiX + kBoxSlack || c.y < box.loY - kBoxSlack ||
        c.y > box.hiY + kBoxSlack) {
      return;
    }
    if (!EverySlotFits(c.x, c.y, w, h, envelope, slotOffsets, true)) return;
    // The candidate sits on a boundary; a nudge of 1e-8 moves it inside for the strict test.
    static constexpr Point2 kNudges[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const Point2& direction : kNudges) {
      const Point2 moved{c.x + 1e-8 * direction.x, c.y + 1e-8 * direction.y};
      if (StrictFit(moved, w, h, envelope, slotOffsets)) {
        bestDistance = distance;
        best = moved;
        found = true;
        return;
      }
    }
    // Where the fitting region meets the candidate in a wedge narrower than those eight directions,
    // a finer ring of directions finds its opening.
    for (int k = 0; k < kRingDirections; ++k) {
      const double angle = 2 * kPi * k / kRingDirections;
      const Point2 moved{c.x + 1e-8 * std::cos(angle), c.y + 1e-8 * std::sin(angle)};
      if (StrictFit(moved, w, h, envelope, slotOffsets)) {
        bestDistance = distance;
        best = moved;
        found = true;
        return;
      }
    }
    // No opening at all (the region of fitting shifts is this single point or a line through it):
    // the candidate itself, which fits with edges counting as inside, is the answer.
    bestDistance = distance;
    best = c;
    found = true;
  };

  for (size_t rank = 0; rank < count; ++rank) {
    const size_t i = order[rank];
    if (nearestDistance[i] > bestDistance) break;
    consider(nearest[i], nearestDistance[i]);
    for (size_t earlier = 0; earlier < rank; ++earlier) {
      const size_t j = order[earlier];
      const Segment& si = segments[std::min(i, j)];
      const Segment& sj = segments[std::max(i, j)];
      const double cross = si.d.x * sj.d.y - si.d.y * sj.d.x;
      if (std::fabs(cross) < 1e-18 || std::isnan(cross)) continue;
      const double ex = sj.a.x - si.a.x;
      const double ey = sj.a.y - si.a.y;
      const double t = (ex * sj.d.y - ey * sj.d.x) / cross;
      const double u = (ex * si.d.y - ey * si.d.x) / cross;
      if (t < -1e-12 || t > 1 + 1e-12 || u < -1e-12 || u > 1 + 1e-12) continue;
      const Point2 c{si.a.x + t * si.d.x, si.a.y + t * si.d.y};
      consider(c, DistanceSquared(c, q));
    }
  }
  if (!found) return false;
  outX = best.x;
  outY = best.y;
  return true;
}

bool FindReachableShiftIndexed(double qx, double qy, ReachSearch& search, double& outX, double& outY) {
  const EnvelopeIndex& envelope = search.envelope;
  const double hw = search.hw, hh = search.hh, margin = search.margin;
  const std::vector<Point2>* slotOffsets = search.slotOffsets;
  const double w = hw - margin;
  const double h = hh - margin;
  const Point2 q{qx, qy};
  if (StrictFit(q, w, h, envelope, slotOffsets)) {
    outX = qx;
    outY = qy;
    return true;
  }
  if (!search.regionMade) {
    const Polygon convex = ConvexEnvelopePolygon(envelope.points);
    if (!convex.empty()) search.region = CornerRegion(convex, w, h, slotOffsets);
    search.regionMade = true;
  }
  const Polygon& region = search.region;
  if (region.empty() && FindNearestFeasibleShiftIndexed(qx, qy, hw, hh, envelope, margin, slotOffsets, outX, outY)) {
    return true;
  }
  if (!search.innerMade) {
    search.innerFound =
        FindAnyFeasibleShiftIndexed(hw, hh, envelope, margin, slotOffsets, search.inner.x, search.inner.y);
    search.innerMade = true;
  }
  if (!search.innerFound) return false;
  const Point2 inner = search.inner;
  Point2 answer;
  if (region.empty()) {
    answer = BisectReachableShiftIndexed(inner, q, hw, hh, envelope, margin, slotOffsets);
  } else {
    const Point2 edge = NearestOnBoundary(region, q);
    const Point2 towardInner{inner.x - edge.x, inner.y - edge.y};
    const Point2 slightly{edge.x + 1e-9 * towardInner.x, edge.y + 1e-9 * towardInner.y};
    const Point2 further{edge.x + 1e-7 * towardInner.x, edge.y + 1e-7 * towardInner.y};
    if (StrictFit(slightly, w, h, envelope, slotOffsets)) {
      answer = slightly;
    } else if (StrictFit(further, w, h, envelope, slotOffsets)) {
      answer = further;
    } else {
      answer = BisectReachableShiftIndexed(inner, edge, hw, hh, envelope, margin, slotOffsets);
    }
  }
  outX = answer.x;
  outY = answer.y;
  return true;
}

bool FindReachableShiftOnAxisIndexed(bool axisIsX, double edited, double other, double hw, double hh,
                              const EnvelopeIndex& envelope, double margin, const std::vector<Point2>* slotOffsets,
                              double& outX, double& outY) {
  const double w = hw - margin;
  const double h = hh - margin;
  // Points are handled as (primary, secondary) and mapped to (x, y) by the axis flag.
  auto toXY = [&](double primary, double secondary) {
    return axisIsX ? Point2{primary, secondary} : Point2{secondary, primary};
  };
  auto fits = [&](double primary, double secondary) {
    return StrictFit(toXY(primary, secondary), w, h, envelope, slotOffsets);
  };
  auto reach = [&](double start, double secondary) {
    return ReachAlongAxisIndexed(edited, start, secondary, axisIsX, hw, hh, envelope, margin, slotOffsets);
  };
  auto answer = [&](double primary, double secondary) {
    const Point2 p = toXY(primary, secondary);
    outX = p.x;
    outY = p.y;
    return true;
  };
  // A request that fits is the answer as it stands.
  if (fits(edited, other)) return answer(edited, other);

  bool haveNearest = false;
  double nearestPrimary = 0, nearestSecondary = 0;
  if (!HasConvexEnvelope(envelope.points)) {
    double x = 0, y = 0;
    if (FindNearestFeasibleShiftIndexed(axisIsX ? edited : other, axisIsX ? other : edited, hw, hh, envelope, margin,
                                 slotOffsets, x, y)) {
      haveNearest = true;
      nearestPrimary = axisIsX ? x : y;
      nearestSecondary = axisIsX ? y : x;
    }
  }
  const ShiftBox box = BuildShiftBox(hw, hh, envelope.points, margin, slotOffsets);
  std::vector<Point2> samples;
  SampleFeasibleShiftsIndexed(box, hw, hh, envelope, margin, slotOffsets, samples);
  if (samples.empty()) {
    if (haveNearest) return answer(nearestPrimary, nearestSecondary);
    return false;
  }

  size_t chosen = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const Point2& s = samples[i];
    const Point2& c = samples[chosen];
    const double primaryDistance = std::fabs((axisIsX ? s.x : s.y) - edited);
    const double chosenPrimary = std::fabs((axisIsX ? c.x : c.y) - edited);
    const double secondaryDistance = std::fabs((axisIsX ? s.y : s.x) - other);
    const double chosenSecondary = std::fabs((axisIsX ? c.y : c.x) - other);
    if (primaryDistance < chosenPrimary - 1e-12 ||
        (primaryDistance <= chosenPrimary + 1e-12 && secondaryDistance < chosenSecondary)) {
      chosen = i;
    }
  }
  double v = axisIsX ? samples[chosen].y : samples[chosen].x;
  double reached = reach(axisIsX ? samples[chosen].x : samples[chosen].y, v);

  // Walk the secondary coordinate while that lets the edited one come nearer its request.
  double step = (axisIsX ? box.hiY - box.loY : box.hiX - box.loX) / 48;
  for (int round = 0; round < 40 && step > 1e-9 && std::fabs(reached - edited) > 1e-12; ++round) {
    const double gap = std::fabs(reached - edited);
    bool moved = false;
    for (double sign : {1.0, -1.0}) {
      const double trial = v + sign * step;
      if (!fits(reached, trial)) continue;
      const double z = reach(reached, trial);
      if (gap - 1e-12 > std::fabs(z - edited)) {
        v = trial;
        reached = z;
        moved = true;
        break;
      }
    }
    if (!moved) step *= 0.5;
  }

  // Bring the secondary coordinate back toward its request.
  if (fits(reached, other)) {
    v = other;
  } else {
    double lo = 0, hi = 1;
    for (int i = 0; i < 24; ++i) {
      const double mid = (lo + hi) / 2;
      if (fits(reached, v + (other - v) * mid)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    v = v + (other - v) * lo;
  }
  if (haveNearest && std::fabs(reached - edited) - 1e-12 > std::fabs(nearestPrimary - edited)) {
    return answer(nearestPrimary, nearestSecondary);
  }
  return answer(reached, v);
}

}  // namespace

void SampleFeasibleShifts(const ShiftBox& box, double hw, double hh, const std::vector<Point2>& polygon, double margin,
                          const std::vector<Point2>* slotOffsets, std::vector<Point2>& out) {
  SampleFeasibleShiftsIndexed(box, hw, hh, IndexFor(polygon), margin, slotOffsets, out);
}

bool FindAnyFeasibleShift(double hw, double hh, const std::vector<Point2>& polygon, double margin,
                          const std::vector<Point2>* slotOffsets, double& outX, double& outY) {
  // The last answer on this thread is given again for the same question (same envelope, sizes and
  // offsets, bit for bit): a derived pass asks it from the gap, feasibility and shift checks alike.
  struct Answer {
    uint64_t generation = 0;
    double hw = 0, hh = 0, margin = 0;
    bool withOffsets = false;
    Polygon offsets;
    bool found = false;
    Point2 at;
  };
  thread_local Answer last;
  uint64_t generation = 0;
  const EnvelopeIndex& index = IndexFor(polygon, &generation);
  const bool withOffsets = slotOffsets != nullptr;
  const bool same =
      last.generation == generation && SameBits(last.hw, hw) && SameBits(last.hh, hh) && SameBits(last.margin, margin) &&
      last.withOffsets == withOffsets &&
      (!withOffsets || (last.offsets.size() == slotOffsets->size() &&
                        (slotOffsets->empty() || std::memcmp(last.offsets.data(), slotOffsets->data(),
                                                             slotOffsets->size() * sizeof(Point2)) == 0)));
  if (!same) {
    last.generation = 0;  // unusable until filled below
    Point2 at;
    last.found = FindAnyFeasibleShiftIndexed(hw, hh, index, margin, slotOffsets, at.x, at.y);
    last.at = at;
    last.hw = hw;
    last.hh = hh;
    last.margin = margin;
    last.withOffsets = withOffsets;
    if (withOffsets) {
      last.offsets = *slotOffsets;
    } else {
      last.offsets.clear();
    }
    last.generation = generation;
  }
  if (!last.found) return false;
  outX = last.at.x;
  outY = last.at.y;
  return true;
}

Point2 BisectReachableShift(Point2 start, Point2 target, double hw, double hh, const std::vector<Point2>& polygon,
                            double margin, const std::vector<Point2>* slotOffsets) {
  return BisectReachableShiftIndexed(start, target, hw, hh, IndexFor(polygon), margin, slotOffsets);
}

double ReachAlongAxis(double target, double start, double other, bool axisIsX, double hw, double hh,
                      const std::vector<Point2>& polygon, double margin, const std::vector<Point2>* slotOffsets) {
  return ReachAlongAxisIndexed(target, start, other, axisIsX, hw, hh, IndexFor(polygon), margin, slotOffsets);
}

bool FindNearestFeasibleShift(double qx, double qy, double hw, double hh, const std::vector<Point2>& polygon,
                              double margin, const std::vector<Point2>* slotOffsets, double& outX, double& outY) {
  return FindNearestFeasibleShiftIndexed(qx, qy, hw, hh, IndexFor(polygon), margin, slotOffsets, outX, outY);
}

bool FindReachableShift(double qx, double qy, double hw, double hh, const std::vector<Point2>& polygon, double margin,
                        const std::vector<Point2>* slotOffsets, double& outX, double& outY) {
  ReachSearch search(IndexFor(polygon), hw, hh, margin, slotOffsets);
  return FindReachableShiftIndexed(qx, qy, search, outX, outY);
}

bool FindReachableShiftOnAxis(bool axisIsX, double edited, double other, double hw, double hh,
                              const std::vector<Point2>& polygon, double margin, const std::vector<Point2>* slotOffsets,
                              double& outX, double& outY) {
  return FindReachableShiftOnAxisIndexed(axisIsX, edited, other, hw, hh, IndexFor(polygon), margin, slotOffsets,
                                         outX, outY);
}

uint64_t ShiftRectangleTests() { return t_rectangleTests; }

}  // namespace vellum_core
