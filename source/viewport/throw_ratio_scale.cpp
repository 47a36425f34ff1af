// Layout, log mapping and drawing of the throw-ratio scale. Text metrics come from a 1 x 1 clip map
// made and freed within one layout; the drawing uses the screen-space helpers of hud_drawing.h.

#include "viewport/throw_ratio_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "cinema/draw.h"
#include "core/projector_prefs.h"
#include "projector/datasheet.h"
#include "projector/datasheet_texts.h"
#include "viewport/hud_drawing.h"

namespace cinema {
namespace {

// Turns lens candidates and the current throw ratio into a logarithmic ruler, first as a plain
// record and then as rectangles, lines and text. LayoutThrowRatioScale resets the record, settles
// the range, measures labels, places the panel and adds bars; it sets the visible flag last, so an
// early return leaves nothing to draw. ThrowRatioScaleCoordinate is the mapping that layout and
// drawing share, and it reads the range and axis ends from the record, so these must be filled
// before a bar or marker is placed. DrawThrowRatioScale works from that record without changing
// it.
constexpr Float kFixedCharWidth = 7;
constexpr Float kFixedTextHeight = 13;

// Text widths from the clip map when there is one, else 7 px per character.
struct TextMeasure {
  // Borrowed: the layout function allocates and frees the map. Null selects the fixed character
  // width.
  GeClipMap* map = nullptr;
  Float Width(const String& text) const {
    if (map) return map->GetTextWidth(text);
    return kFixedCharWidth * text.GetLength();
  }
};

// A lens without a short end is sorted by its long end.
Float StartKey(const vellum_core::LensThrowRange& c) { return c.throwRatioMin > 0 ? c.throwRatioMin : c.throwRatioMax; }

}  // namespace

std::vector<Float> ThrowRatioScaleTicks(Float rangeMin, Float rangeMax) {
  std::vector<Float> ticks;
  // The negated comparisons also refuse NaN, and an infinite end would give no usable last decade.
  if (!(rangeMin > 0) || !(rangeMax >= rangeMin) || !std::isfinite(rangeMax)) return ticks;
  // Whole decades around the range are tried and then filtered: 0.8 to 2.5 tries 0.1, 1 and 10 and
  // keeps the ticks 1 and 2.
  const int first = static_cast<int>(std::floor(std::log10(rangeMin)));
  const int last = static_cast<int>(std::ceil(std::log10(rangeMax)));
  static constexpr int kMantissas[] = {1, 2, 3, 5, 7};
  for (int k = first; k <= last; ++k) {
    const Float decade = std::pow(10.0, k);
    for (int m : kMantissas) {
      const Float v = decade * m;
      // The slack keeps a tick that sits on a range end despite rounding, such as 0.1 times 3,
      // which comes out slightly above 0.3.
      if (v >= rangeMin * 0.999 && v <= rangeMax * 1.001) ticks.push_back(v);
    }
  }
  return ticks;
}

std::string FormatThrowRatioTick(Float value) {
  // Gives 1.50, 15.0 and 150 for 1.5, 15 and 150.
  return FormatFixed(value, value < 10 ? 2 : value < 100 ? 1 : 0);
}

Float ThrowRatioScaleCoordinate(const ThrowRatioScaleLayout& layout, Float ratio) {
  const Float a = std::log(std::max(layout.rangeMin, 1e-6));
  const Float b = std::log(std::max(layout.rangeMax, 1e-6));
  // The fraction is taken between logarithms, so equal factors are equally far apart: on a range
  // of 1 to 4 the ratio 2 lies at 0.5. The 1e-6 floors keep the logarithm finite for zero, and a
  // range without extent yields 0 instead of a division by zero.
  const Float t = a < b ? (std::log(std::max(ratio, 1e-6)) - a) / (b - a) : 0;
  if (layout.horizontal) return layout.axisX0 + t * (layout.axisX1 - layout.axisX0);
  // Runs from the bottom end up, because screen y grows downwards.
  return layout.axisY1 + t * (layout.axisY0 - layout.axisY1);
}

void LayoutThrowRatioScale(const std::vector<vellum_core::LensThrowRange>& candidates, Float currentRatio,
                           Bool editable, Int32 left, Int32 top, Int32 right, Int32 bottom, Float explicitMin,
                           Float explicitMax, ThrowRatioScaleLayout& layout) {
  // Starting from a fresh record drops bars, labels and the visible flag of an earlier layout.
  layout = ThrowRatioScaleLayout{};
  layout.editable = editable;
  if (candidates.size() < 2) return;

  // If no candidate has a positive short end, this huge start value stays and the range check
  // below fails.
  Float rangeMin = std::numeric_limits<Float>::max();
  Float rangeMax = 0;
  if (explicitMin > 0 && explicitMin < explicitMax) {
    rangeMin = explicitMin;
    rangeMax = explicitMax;
  } else {
    for (const auto& c : candidates) {
      if (c.throwRatioMin > 0) rangeMin = std::min(rangeMin, c.throwRatioMin);
      if (c.throwRatioMax > 0) rangeMax = std::max(rangeMax, c.throwRatioMax);
    }
  }
  if (!(rangeMin > 0 && rangeMax > rangeMin)) return;
  const Float width = static_cast<Float>(right) - left;
  const Float height = static_cast<Float>(bottom) - top;
  if (width < 120 || height < 120) return;

  layout.rangeMin = rangeMin;
  layout.rangeMax = rangeMax;
  layout.horizontal = GetPrefScaleHorizontal();
  layout.barThickness = std::max<Float>(2, GetPrefScaleThickness());
  layout.barSpacing = layout.barThickness >= 6 ? 2 : 1;
  layout.ticks = ThrowRatioScaleTicks(rangeMin, rangeMax);

  // Text metrics on a 1 x 1 clip map; fixed metrics when the host cannot give one.
  TextMeasure measure;
  GeClipMap* map = GeClipMap::Alloc();
  if (map && map->Init(1, 1, 32) == 1) {
    map->BeginDraw();
    // Set after a successful Init alone, so that EndDraw below runs exactly when BeginDraw did.
    measure.map = map;
  }
  layout.textHeight = measure.map ? std::max<Float>(10, map->GetTextHeight()) : kFixedTextHeight;
  const Float captionWidth = measure.Width(String(kThrowRatioScaleCaption));
  // Starts at the caption's width because the vertical panel puts the caption in the label column.
  Float maxLabelWidth = captionWidth;
  for (Float tick : layout.ticks) {
    String label(FormatThrowRatioTick(tick));
    const Float labelWidth = measure.Width(label);
    maxLabelWidth = std::max(maxLabelWidth, labelWidth);
    layout.tickLabels.push_back(std::move(label));
    layout.tickLabelWidths.push_back(labelWidth);
  }
  if (measure.map) map->EndDraw();
  // Outside the condition, so a map whose Init failed is released too.
  GeClipMap::Free(map);

  // Sizes.
  const Float n = static_cast<Float>(candidates.size());
  // Counts candidates, including those that later give no bar: five at thickness 6 and spacing 2
  // need 30 + 8 = 38 px.
  const Float barsDepth = n * layout.barThickness + (n - 1) * layout.barSpacing;
  const Float alongExtent = layout.horizontal ? width : height;
  // The preferred share of the frame, at most 30 px short of it and at least 60 px: a 120 px
  // extent at 0.9 asks for 108 and gets 90.
  const Float axisLength =
      std::max<Float>(60, std::min(alongExtent * GetPrefScaleLength(), std::max<Float>(alongExtent - 30, 60)));
  Float lead, panelWidth, panelHeight;
  if (layout.horizontal) {
    lead = captionWidth + 12;
    panelWidth = lead + 6 + axisLength;
    panelHeight = layout.textHeight + 10 + barsDepth + 6;
  } else {
    lead = layout.textHeight + 6;
    panelWidth = barsDepth + maxLabelWidth + 16;
    panelHeight = lead + 6 + axisLength;
  }

  // Placement: the stored fractions, else the automatic place; kept inside the frame.
  Float fx = 0, fy = 0;
  Float x0, y0;
  if (GetPrefScalePosition(fx, fy)) {
    x0 = left + width * fx;
    y0 = top + height * fy;
  } else if (layout.horizontal) {
    x0 = left + (width - panelWidth) / 2;
    y0 = bottom - 12 - panelHeight;
  } else {
    x0 = right - 12 - panelWidth;
    y0 = top + (height - panelHeight) / 2;
  }
  // The lower bound wins when the panel does not fit.
  x0 = std::max(std::min(x0, right - panelWidth - 2), left + 2.0);
  y0 = std::max(std::min(y0, bottom - panelHeight - 2), top + 2.0);
  layout.panelX0 = x0;
  layout.panelY0 = y0;
  layout.panelX1 = x0 + panelWidth;
  layout.panelY1 = y0 + panelHeight;
  layout.gripX0 = layout.panelX1 - 9;
  layout.gripY0 = layout.panelY1 - 9;
  layout.gripX1 = layout.panelX1;
  layout.gripY1 = layout.panelY1;

  const Float ix = x0 + 3, iy = y0 + 3;
  Float barsStart;
  if (layout.horizontal) {
    layout.axisX0 = ix + lead;
    layout.axisX1 = ix + lead + axisLength;
    layout.axisY0 = iy;
    layout.axisY1 = iy + barsDepth;
    barsStart = iy;
    layout.labelLine = iy + barsDepth + 10;
    layout.captionX = ix;
    // Text taller than the bars would be centred above the panel edge, so it is held 1 px inside.
    layout.captionY = std::max(iy + (barsDepth - layout.textHeight) / 2, y0 + 1);
  } else {
    layout.axisX0 = ix + maxLabelWidth + 10;
    layout.axisX1 = layout.axisX0 + barsDepth;
    layout.axisY0 = iy + layout.textHeight + 6;
    layout.axisY1 = layout.axisY0 + axisLength;
    barsStart = layout.axisX0;
    layout.labelLine = ix;
    layout.captionX = ix;
    layout.captionY = iy;
  }

  // Rows: start keys merged within 2 % of an earlier one, then sorted by key, priority, long end, index.
  std::vector<Float> keys(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Float own = StartKey(candidates[i]);
    keys[i] = own;
    for (size_t j = 0; j < i; ++j) {
      const Float other = keys[j];
      // The tolerance is relative: 1.52 after 1.50 differs by 0.02, within 0.0304, and takes the
      // key 1.50. Merging before the sort lets the comparison use exact equality; a tolerance
      // inside the comparator would not give the consistent order std::sort needs.
      if (std::fabs(own - other) <= 0.02 * std::max(std::fabs(own), std::fabs(other))) {
        keys[i] = keys[j];
        break;
      }
    }
  }
  std::vector<size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    if (candidates[a].priority != candidates[b].priority) return candidates[a].priority < candidates[b].priority;
    if (candidates[a].throwRatioMax != candidates[b].throwRatioMax)
      return candidates[a].throwRatioMax < candidates[b].throwRatioMax;
    // The index settles full ties, since std::sort does not keep the order of equal elements.
    return a < b;
  });

  for (size_t row = 0; row < order.size(); ++row) {
    const auto& c = candidates[order[row]];
    const Float minimum = std::max(c.throwRatioMin, 0.0);
    const Float maximum = std::max(c.throwRatioMax, 0.0);
    if (minimum <= 0 && maximum <= 0) continue;  // an empty row
    const Float lo = minimum > 0 ? minimum : maximum;
    const Float hi = maximum > 0 ? maximum : lo;
    Float p0 = ThrowRatioScaleCoordinate(layout, lo);
    Float p1 = ThrowRatioScaleCoordinate(layout, hi);
    // A fixed lens has equal ends and would vanish, so it is widened about its middle: 200 becomes
    // 198.5 to 201.5.
    if (std::fabs(p1 - p0) < 3) {
      const Float mid = (p0 + p1) / 2;
      p0 = mid - 1.5;
      p1 = mid + 1.5;
    }
    // Uses the sorted row and not the number of bars, so a skipped row leaves its slot blank.
    const Float across0 = barsStart + (layout.barThickness + layout.barSpacing) * static_cast<Float>(row);
    const Float across1 = across0 + layout.barThickness;
    ThrowRatioScaleBar bar;
    bar.lensId = c.lensId;
    bar.throwRatioMin = c.throwRatioMin;
    bar.throwRatioMax = c.throwRatioMax;
    if (layout.horizontal) {
      bar.x0 = std::min(p0, p1);
      bar.x1 = std::max(p0, p1);
      bar.y0 = across0;
      bar.y1 = across1;
    } else {
      bar.y0 = std::min(p0, p1);
      bar.y1 = std::max(p0, p1);
      bar.x0 = across0;
      bar.x1 = across1;
    }
    layout.bars.push_back(bar);
  }
  if (layout.bars.empty()) return;

  const Float end0 = ThrowRatioScaleCoordinate(layout, rangeMin);
  const Float end1 = ThrowRatioScaleCoordinate(layout, rangeMax);
  // The current ratio may lie outside the range, so the marker stops at the axis ends. On a
  // vertical axis end0 is the larger coordinate, and std::clamp needs its bounds in order.
  layout.marker = std::clamp(ThrowRatioScaleCoordinate(layout, currentRatio), std::min(end0, end1), std::max(end0, end1));
  layout.visible = true;
}

void DrawThrowRatioScale(BaseDraw* view, const ThrowRatioScaleLayout& layout, Int32 currentLensId) {
  if (!view || !layout.visible) return;
  DrawHudPanelBackground(view, layout.panelX0, layout.panelY0, layout.panelX1, layout.panelY1);
  view->SetMatrix_Screen();

  // Grid, tick marks and the labels that do not crowd the last one drawn.
  const Float acrossFrom = layout.horizontal ? layout.axisY0 : layout.axisX0;
  const Float acrossTo = layout.horizontal ? layout.axisY1 : layout.axisX1;
  // Far off the axis, so the first label passes the crowding test.
  Float last = -1e9;
  for (size_t i = 0; i < layout.ticks.size(); ++i) {
    const Float a = ThrowRatioScaleCoordinate(layout, layout.ticks[i]);
    view->SetPen(Vector(0.24, 0.24, 0.28));
    DrawScaleCrossLine(view, layout.horizontal, a, acrossFrom, acrossTo);
    view->SetPen(Vector(0.55, 0.55, 0.6));
    if (layout.horizontal)
      DrawScaleCrossLine(view, true, a, layout.axisY1, layout.axisY1 + 4);
    else
      DrawScaleCrossLine(view, false, a, layout.axisX0, layout.axisX0 - 4);
    if (i >= layout.tickLabels.size()) continue;
    const Float width = i < layout.tickLabelWidths.size() ? layout.tickLabelWidths[i] : 0;
    if (layout.horizontal) {
      if (std::fabs(a - last) < width + 3) continue;
      view->DrawHUDText(static_cast<Int32>(a - width / 2), static_cast<Int32>(layout.labelLine), layout.tickLabels[i]);
    } else {
      if (std::fabs(a - last) < layout.textHeight + 2) continue;
      view->DrawHUDText(static_cast<Int32>(layout.labelLine), static_cast<Int32>(a - layout.textHeight / 2),
                        layout.tickLabels[i]);
    }
    // Reached after a label is drawn, so a skipped label does not push out the next one.
    last = a;
  }
  view->DrawHUDText(static_cast<Int32>(layout.captionX), static_cast<Int32>(layout.captionY),
                    String(kThrowRatioScaleCaption));

  // Bars in the throw-ratio colour of their mean ratio, dimmed unless they are the current lens.
  for (const ThrowRatioScaleBar& bar : layout.bars) {
    const Float lo = bar.throwRatioMin, hi = bar.throwRatioMax;
    // The geometric mean is the bar's middle on a log axis: 1 and 4 give 2. A one-ended range uses
    // the end it has.
    const Float mean = lo > 0 && hi > 0 ? std::sqrt(lo * hi) : lo > 0 ? lo : hi;
    const Float dim = bar.lensId == currentLensId ? 1.0 : 0.45;
    FillScreenRect(view, bar.x0, bar.y0, bar.x1, bar.y1, ThrowRatioColour(mean) * dim);
  }

  // The marker across the bars, 5 px beyond them on each side.
  if (layout.editable) {
    view->SetPen(Vector(1, 1, 1));
    DrawScaleCrossLine(view, layout.horizontal, layout.marker, acrossFrom - 5, acrossTo + 5);
    // A second line one pixel on makes the editable marker thicker.
    DrawScaleCrossLine(view, layout.horizontal, layout.marker + 1, acrossFrom - 5, acrossTo + 5);
  } else {
    view->SetPen(Vector(0.62, 0.62, 0.66));
    DrawScaleCrossLine(view, layout.horizontal, layout.marker, acrossFrom - 5, acrossTo + 5);
  }

  view->SetPen(Vector(0.45, 0.45, 0.5));
  for (Float k : {3.0, 6.0, 9.0})
    view->DrawLine(Vector(layout.panelX1 - 1, layout.panelY1 - k, 0), Vector(layout.panelX1 - k, layout.panelY1 - 1, 0), 0);
}

}  // namespace cinema
