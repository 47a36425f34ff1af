// Stacking and lens-shift geometry: where each machine of a stacked projector sits, which lens shift
// brings its image onto the common image, and which shifts keep every image rectangle inside the
// lens-shift envelope. Pure functions over plain values: no shared state, no locks; any thread. A
// thread keeps the edge index of the last envelope it searched and the last FindAnyFeasibleShift
// answer, which saves work on repeated questions and changes no result.
//
// Units: pitches, slot offsets and image widths in centimetres; lens shifts and envelope points in
// image widths (x to the right, y upward, (0, 0) on the lens axis; the vertical shift is measured in
// image widths too).
//
// Some callers know these operations by other names: StackGrid::SlotPosition is
// StackGrid::SlotPositionOffset, StackGrid::ShiftFeasible is StackGrid::FitsEnvelope,
// StackGrid::LargestFeasibleColumnPitch is StackGrid::FitColumnPitch, StackSlot::NeedsCorrection is
// StackSlot::HasResidual, FindFeasibleShift is FindAnyFeasibleShift, PullShiftTowards is
// BisectReachableShift, and the skipCorrection flag of StackingLayout is skipEnvelopeTest. The grid
// operations are members called on the grid (grid.SlotShiftOffsets(width, list)), and the searches
// that take an envelope are given its polygon (envelope.points).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellum_core {

// Rows and columns are bounded wherever a grid is read, so a damaged or absurd parameter cannot
// make a layout allocate or loop without limit.
constexpr int32_t kMaxStackRows = 64;
constexpr int32_t kMaxStackColumns = 64;

// A pair of doubles: a lens shift or an envelope point in image widths, or an offset in cm where an
// operation says so.
struct Point2 {
  double x = 0;
  double y = 0;
  bool operator==(const Point2&) const = default;
};

// The region the projected image must stay in: a polygon (implicitly closed, either orientation)
// around the lens axis, with the reference width and aspect (height / width) of the image rectangle.
// Fewer than three points means no usable envelope. `edges` holds the closing index pairs
// (i, i + 1 mod n) for readers that draw the outline; the geometry itself does not read it.
struct ShiftEnvelope {
  std::vector<Point2> points;
  std::vector<std::array<int32_t, 2>> edges;
  double referenceWidth = 1;
  double aspect = 1;

  // More than two points and a reference width above 1e-6.
  static bool IsUsable(const ShiftEnvelope& envelope);
  // Reference width x 0.5: half the image width in envelope units.
  static double HalfWidth(const ShiftEnvelope& envelope);
  // (reference width x aspect when the aspect is above 1e-6, else the reference width) x 0.5.
  static double HalfHeight(const ShiftEnvelope& envelope);
};

// The stacking grid. A projector's stacking record begins with these five fields in this order.
struct StackGrid {
  bool enabled = false;
  int32_t rows = 1;
  int32_t columns = 1;
  double rowPitch = 0;     // cm, vertical centre distance between neighbouring rows
  double columnPitch = 0;  // cm, horizontal centre distance between neighbouring columns

  // Rows and columns as the geometry reads them: below 2 read as 1, above the maximum as the maximum.
  int32_t EffectiveRows() const;
  int32_t EffectiveColumns() const;
  // Enabled and at least two machines.
  bool IsStacked() const;

  // Offset of a machine from the stack centre, in cm: x = columnPitch x (column - hc),
  // y = rowPitch x (row - hr), hr and hc the centre indices of the effective grid. Ignores `enabled`.
  Point2 SlotPositionOffset(int32_t row, int32_t column) const;
  // Replaces `out` with the shift offsets (image widths) of the outermost machines: first and last
  // row, first and last column, row-major, each listed once (2 or 4 entries). Empty unless the grid
  // is stacked and the width exceeds 1e-6. The vertical sign is opposite to SlotPositionOffset.
  void SlotShiftOffsets(double width, std::vector<Point2>& out) const;
  // Whether some base shift lets every outermost machine's image fit the envelope (strict test).
  // True when the envelope is not usable or the grid is not stacked.
  bool FitsEnvelope(double width, const ShiftEnvelope& envelope) const;
  // The largest column pitch between `minimumPitch` (which must fit) and the current pitch at which
  // the grid fits, found by 32 bisection steps; the current pitch when the envelope is not usable,
  // the grid not enabled, with fewer than 2 columns, the minimum not below the pitch, the grid
  // already fits, or it does not fit even at the minimum.
  double FitColumnPitch(double minimumPitch, double width, const ShiftEnvelope& envelope) const;
};

// One machine of a layout.
struct StackSlot {
  int32_t row = 0;
  int32_t column = 0;
  double offsetX = 0;  // cm from the stack centre
  double offsetY = 0;  // cm, grows with the row index
  double shiftX = 0;   // image widths, the shift this machine uses
  double shiftY = 0;
  double residualX = 0;  // needed shift minus the shift used; 0 when the needed shift was used
  double residualY = 0;

  // |residualX| or |residualY| above 1e-9: the machine does not use the shift it needs.
  bool HasResidual() const;
};

// One slot per machine, rows outer and columns inner. Each machine's needed shift is the base shift
// plus its offset / width (the base shift alone at a width of 1e-6 or less). Unless
// `skipEnvelopeTest` is set or the envelope is not usable, a machine whose image does not fit gets
// the nearest reachable shift and a residual; without a reachable shift it keeps the needed one.
// A grid that is not stacked yields one slot with the base shift and no envelope test.
std::vector<StackSlot> StackingLayout(const StackGrid& grid, double width, double baseShiftX, double baseShiftY,
                                      const ShiftEnvelope& envelope, bool skipEnvelopeTest);
// The first `firstSlots` of those slots (all of them when there are no more), each exactly as the
// whole layout has it: for a caller that shows only the first few machines.
std::vector<StackSlot> StackingLayout(const StackGrid& grid, double width, double baseShiftX, double baseShiftY,
                                      const ShiftEnvelope& envelope, bool skipEnvelopeTest, std::size_t firstSlots);

// Rounds toward zero to a multiple of `step`, taking a quotient within 0.005 below the next whole
// number away from zero up to it. The value unchanged when step is at most 1e-12.
double RoundToStep(double value, double step);
// 2 for the horizontal axis; 2 x pixelsH / pixelsV for the vertical one (1 when a count is not
// above 0). A shift in image widths times this factor is in half image widths or heights.
double ShiftToHalfImageFactor(bool horizontal, int32_t pixelsH, int32_t pixelsV);
// A shift in image widths as a percentage of the half image width or height, two decimals,
// truncated toward zero like RoundToStep.
double ShiftPercent(double shift, bool horizontal, int32_t pixelsH, int32_t pixelsV);

// ---- Lens-shift reach. Half sizes hw, hh in image widths; operations with a margin m test the
// rectangle with half sizes hw - m and hh - m. Slot offsets may be null (absent); an absent and an
// empty list both mean the single rectangle. "Every slot fits at s": the rectangle fits at s and at
// s + o for each offset o, in list order.

// Crossing-number test; fewer than three points: false. With `boundary`, a point within 1e-9 of an
// edge counts as inside.
bool PointInPolygon(bool boundary, const std::vector<Point2>& polygon, Point2 point);
// The rectangle centred at (x, y) with half sizes hw, hh lies inside: its four corners are inside
// and no edge of the polygon crosses its interior (shrunk by 1e-9).
bool ImageRectInsideCircle(const std::vector<Point2>& polygon, bool boundary, double x, double y, double hw, double hh);
// Every slot fits at (x, y), strict test.
bool ShiftFitsEnvelope(double x, double y, double hw, double hh, const std::vector<Point2>& polygon, double margin,
                       const std::vector<Point2>* slotOffsets);
// A counter-clockwise copy of a convex polygon; empty for fewer than three points, a degenerate
// area or a reflex turn.
std::vector<Point2> ConvexEnvelopePolygon(const std::vector<Point2>& polygon);
bool HasConvexEnvelope(const std::vector<Point2>& polygon);
// One Sutherland-Hodgman step: keeps the part of the polygon on the left of the line a -> b.
void ClipPolygonByEdge(std::vector<Point2>& polygon, double ax, double ay, double bx, double by);
// Appends the corners (ox - hw, oy - hh), (ox + hw, oy - hh), (ox + hw, oy + hh), (ox - hw, oy + hh).
void AddRectangleCorners(std::vector<Point2>& list, double hw, double hh, double ox, double oy);
// For drawing: the convex envelope intersected with itself moved by minus each offset (the convex
// envelope itself without offsets); empty when the envelope is not usable or not convex.
std::vector<Point2> FeasibleShiftRegion(const ShiftEnvelope& envelope, const std::vector<Point2>* offsets);

// The axis-aligned range of centre positions that the polygon's bounding box allows for all slots.
struct ShiftBox {
  double loX = 0;
  double hiX = 0;
  double loY = 0;
  double hiY = 0;
  bool valid = false;
};
ShiftBox BuildShiftBox(double hw, double hh, const std::vector<Point2>& polygon, double margin,
                       const std::vector<Point2>* slotOffsets);
// How far the image can travel on each axis, bounded by the polygon's bounding box only; (0, 0)
// when the box is not valid.
Point2 EnvelopeShiftRange(double hw, double hh, const std::vector<Point2>& polygon, double margin,
                          const std::vector<Point2>* slotOffsets);
// Replaces `out` with the points of a 48 x 48 grid over the box at which every slot fits (strict).
void SampleFeasibleShifts(const ShiftBox& box, double hw, double hh, const std::vector<Point2>& polygon, double margin,
                          const std::vector<Point2>* slotOffsets, std::vector<Point2>& out);
// Some shift at which every slot fits (strict): minus the mean offset when it fits, else the mean of
// the fitting samples when it fits, else the sample nearest to that mean. False, outputs untouched,
// when nothing fits.
bool FindAnyFeasibleShift(double hw, double hh, const std::vector<Point2>& polygon, double margin,
                          const std::vector<Point2>* slotOffsets, double& outX, double& outY);
// The farthest point from `start` (assumed to fit) toward `target` at which every slot fits, by 20
// halvings; `start` itself when nothing else fitted.
Point2 BisectReachableShift(Point2 start, Point2 target, double hw, double hh, const std::vector<Point2>& polygon,
                            double margin, const std::vector<Point2>* slotOffsets);
// Along one axis (x when `axisIsX`) with the other coordinate held: `target` when it fits, else the
// farthest fitting value from `start` toward it, by 24 halvings.
double ReachAlongAxis(double target, double start, double other, bool axisIsX, double hw, double hh,
                      const std::vector<Point2>& polygon, double margin, const std::vector<Point2>* slotOffsets);
// Nearest shift for any envelope, convex or not: the candidate nearest to the request among the
// places where a rectangle corner meets an edge or a rectangle side meets a vertex, that fits with
// edges counting as inside, nudged by 1e-8 (along the axes and diagonals, then a finer ring of 64
// directions) so that it passes the strict test. When no nudge passes, the candidate itself is the
// answer: it then fits only with edges counting as inside (for example when the image rectangle is
// the whole envelope). False when no candidate fits even with edges counting as inside.
bool FindNearestFeasibleShift(double qx, double qy, double hw, double hh, const std::vector<Point2>& polygon,
                              double margin, const std::vector<Point2>* slotOffsets, double& outX, double& outY);
// The request unchanged when every slot fits there; otherwise the nearest shift at which every slot
// fits (strict). False, outputs untouched, when no shift fits.
bool FindReachableShift(double qx, double qy, double hw, double hh, const std::vector<Point2>& polygon, double margin,
                        const std::vector<Point2>* slotOffsets, double& outX, double& outY);
// For an edit of one axis (x when `axisIsX`): the request unchanged when it fits; otherwise a fitting
// shift whose edited coordinate comes as near `edited` as the envelope allows, and whose other
// coordinate then comes back as near `other` as it can. False when no shift fits.
bool FindReachableShiftOnAxis(bool axisIsX, double edited, double other, double hw, double hh,
                              const std::vector<Point2>& polygon, double margin, const std::vector<Point2>* slotOffsets,
                              double& outX, double& outY);

// Number of rectangle-in-envelope tests made on the calling thread so far. Every search above has a
// fixed budget of such tests; this lets a caller see how much of it one call used (a repeated
// FindAnyFeasibleShift question answered from the kept answer uses none).
uint64_t ShiftRectangleTests();

}  // namespace vellum_core
