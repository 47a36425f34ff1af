// The Calculation Block's and the throw-ratio scale's numbers and texts, without the host. Number
// texts go through std::to_chars / std::from_chars, which ignore the process locale.
#include "ui/gadgets/gadget_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace cinema {

namespace {

// Turns plain doubles into the texts, columns and tick positions the two gadgets show, and turns
// typed text back into numbers. Block functions take a row number from 0 to 3 and a driving mode,
// clamp both, then pick a table entry or a switch case, so a bad index cannot read past a table.
// Lengths are held in centimetres and shown in metres. The scale functions share one logarithmic
// mapping: a ratio becomes a position from 0 to 1, then a pixel column. No mutable state is kept
// between calls, so there is no required call order.
constexpr int kRowOrders[4][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 1, 0, 3}, {3, 1, 0, 2}};
// Minimum, step and per-pixel amounts are in stored units, not shown ones: a step of 10 in rows 0
// and 1 is 10 cm, shown as 0.10 m.
constexpr double kRowMinimum[4] = {0.01, 1, 0.001, 0.1};
constexpr double kRowStep[4] = {10, 10, 0.05, 10};
constexpr double kRowPerPixel[4] = {1, 1, 0.005, 5};

// Any row outside 0..3 becomes row 0, so the default case in the switches below is reached by row
// 3 alone.
int ClampRow(int row) { return row < 0 || row > 3 ? 0 : row; }

// "%.*f" in the C locale, whole: the buffer holds the longest such text of a finite double.
std::string FixedText(double v, int decimals) {
  // to_chars writes no terminating NUL, so the string is built from the pointer range it returns.
  char buffer[kMaxNumberTextBytes];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed,
                                    std::clamp(decimals, 0, 17));
  if (result.ec != std::errc()) return "-";
  return std::string(buffer, result.ptr);
}

bool IsSeparator(char ch) { return ch == '.' || ch == ','; }
bool HasSeparator(const std::string& text) { return text.find_first_of(".,") != std::string::npos; }

// The width O that honours the target, or false in mode 2 (no column).
bool HonourWidth(const BlockValues& v, double& o) {
  switch (ClampDrivingMode(v.drivingMode)) {
    case 1: o = v.targetWidth; return true;
    // Pixel size grows in proportion to image width: at 400 cm and 2 mm, a 1 mm target gives 400 *
    // 1 / 2 = 200 cm. A pixel size of 0.001 or less would blow up the quotient, so the current
    // width stands in.
    case 3: o = v.pixelSize > 0.001 ? v.width * v.targetPixelSize / v.pixelSize : v.width; return true;
    case 4:
      // The same light spread over a larger area is dimmer by the square of the width, hence the
      // root: 200 lux at 400 cm with an 800 lux target gives 400 * sqrt(0.25) = 200 cm.
      o = v.targetIlluminance > 0.001 ? v.width * std::sqrt(v.illuminance / v.targetIlluminance) : v.width;
      return true;
    default: return false;
  }
}

// A cell's text, "" (drawn as the empty cell's "-") when the number is not finite.
std::string CellText(double v, int decimals, const char* unit) {
  return std::isfinite(v) ? FormatFixed(v, decimals, unit) : std::string();
}

}  // namespace

std::string FormatFixed(double v, int decimals, const std::string& unit) {
  if (!std::isfinite(v)) return "-";
  std::string text = FixedText(v, decimals);
  if (!unit.empty()) text += " " + unit;
  return text;
}

bool HasDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// With ',' turned into '.', a second separator ends the number: "1,234.5" becomes "1.234.5" and
// reads as 1.234.
bool ReadDecimalPrefix(const std::string& text, double& value) {
  if (!HasDigit(text)) return false;
  std::string copy = text;
  std::replace(copy.begin(), copy.end(), ',', '.');
  // from_chars does not skip leading white space itself. strchr also matches the terminating NUL,
  // so the loop rules that character out separately.
  std::size_t start = 0;
  while (start < copy.size() && std::strchr(" \t\n\v\f\r", copy[start]) && copy[start] != '\0') ++start;
  double parsed = 0;
  const auto result = std::from_chars(copy.data() + start, copy.data() + copy.size(), parsed);
  if (result.ec == std::errc::result_out_of_range) return false;
  // A digit exists but no number starts the text, as in "x5", so the result is 0 and still counts
  // as read.
  if (result.ec != std::errc()) parsed = 0;
  // from_chars also accepts "inf" and "nan", which can pass the digit test when a digit follows,
  // as in "inf5".
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

int ClampDrivingMode(int mode) { return mode >= 1 && mode <= 4 ? mode : 1; }

// Clamping first keeps the index within 0..3. The pointer refers to a static table of four
// entries, so the caller must not free it.
const int* BlockRowOrder(int mode) { return kRowOrders[ClampDrivingMode(mode) - 1]; }

// With w = 323 and a name width of 80, the label takes 96 and leaves 227: the field starts at 209
// and is 114 wide, three buttons get 56 and the last gets 59. Taking the last sizes as remainders
// makes the parts add up to w despite integer division.
BlockGeometry ComputeBlockGeometry(int w, int maxNameWidth) {
  BlockGeometry g;
  g.labelWidth = std::max(40, std::min(maxNameWidth + 16, w / 2));
  const int valueWidth = w - g.labelWidth;
  g.fieldX = g.labelWidth + valueWidth / 2;
  g.fieldW = w - g.fieldX;
  g.colW = valueWidth / 4;
  g.lastColW = valueWidth - 3 * g.colW;
  return g;
}

int ModeButtonAt(const BlockGeometry& g, int w, int x) {
  // Besides rejecting the label column, this keeps the divisor below positive in a block narrower
  // than the 40 pixel label minimum.
  if (x < g.labelWidth || w <= g.labelWidth) return 0;
  // Widened to 64 bits so the multiplication by 4 cannot overflow. The clamp keeps an x past the
  // right edge on button 4.
  const long long index = static_cast<long long>(x - g.labelWidth) * 4 / (w - g.labelWidth);
  return static_cast<int>(std::clamp<long long>(index, 0, 3)) + 1;
}

std::string BlockSceneText(const BlockValues& v, int row) {
  switch (ClampRow(row)) {
    case 0: return CellText(v.width / 100, 2, "m");
    case 1: return CellText(v.distance / 100, 2, "m");
    case 2: return CellText(v.pixelSize, 2, "mm");
    default: return CellText(v.illuminance, 0, "lux");
  }
}

std::string BlockInputText(const BlockValues& v, int row) {
  switch (ClampRow(row)) {
    case 0: return CellText(v.targetWidth / 100, 2, "m");
    case 1: return CellText(v.distance / 100, 2, "m");
    case 2: return CellText(v.targetPixelSize, 2, "mm");
    default: return CellText(v.targetIlluminance, 0, "lux");
  }
}

// Scales the present setup by u, the new width over the current one. Going from 400 to 600 cm
// gives u = 1.5, so 800 cm of distance shows as 12.00 m, 2 mm pixels as 3.00 mm and 900 lux as 900
// / 2.25 = 400 lux.
std::string BlockHonourText(const BlockValues& v, int row) {
  double o = 0;
  if (!HonourWidth(v, o)) return std::string();
  const bool hasWidth = v.width > 0.001;
  // Without a usable width the scale is 1, so pixel size and illuminance show unchanged while the
  // distance row shows 0.
  const double u = hasWidth ? o / v.width : 1;
  switch (ClampRow(row)) {
    case 0: return CellText(o / 100, 2, "m");
    case 1: return CellText(o * (hasWidth ? v.distance / v.width : 0) / 100, 2, "m");
    case 2: return CellText(u * v.pixelSize, 2, "mm");
    default: return CellText(u > 0.001 ? v.illuminance / (u * u) : 0, 0, "lux");
  }
}

double BlockRowMinimum(int row) { return kRowMinimum[ClampRow(row)]; }
double BlockRowStep(int row) { return kRowStep[ClampRow(row)]; }
double BlockRowPerPixel(int row) { return kRowPerPixel[ClampRow(row)]; }

double BlockRowValue(const BlockValues& v, int row) {
  switch (ClampRow(row)) {
    case 0: return v.targetWidth;
    case 1: return v.distance;
    case 2: return v.targetPixelSize;
    default: return v.targetIlluminance;
  }
}

// No unit is added, since the text is edited as a bare number. Row 2 gets three decimals because
// its drag amount of 0.005 would be lost with two.
std::string BlockEditStartText(const BlockValues& v, int row) {
  const double value = BlockRowValue(v, row);
  if (!std::isfinite(value)) return std::string();
  switch (ClampRow(row)) {
    case 0:
    case 1: return FixedText(value / 100, 2);
    case 2: return FixedText(value, 3);
    default: return FixedText(value, 0);
  }
}

double BlockTypedToStored(int row, double typed) { return ClampRow(row) <= 1 ? typed * 100 : typed; }

bool BlockAcceptsCharacter(const std::string& text, int selStart, int selLength, char ch) {
  // Length is measured as if the selection were already replaced: 32 bytes with 4 selected count
  // as 28, so another character fits. Clamping the selection length keeps the unsigned subtraction
  // from wrapping.
  if (text.size() - static_cast<std::size_t>(std::clamp<int>(selLength, 0, static_cast<int>(text.size()))) >=
      kMaxEditorBytes)
    return false;
  if (ch >= '0' && ch <= '9') return true;
  if (IsSeparator(ch)) return !HasSeparator(text);
  if (ch == '-') return selStart == 0 && text.find('-') == std::string::npos;
  return false;
}

// Logarithmic, so equal ratios take equal distances: over [1, 4] the ratio 2 sits at 0.5. The
// floor of 1e-6 keeps the logarithm finite for zero or negative input.
double RatioToScalePosition(double ratio, double mn, double mx) {
  const double a = std::log(std::max(mn, 1e-6));
  const double b = std::log(std::max(mx, mn * 1.0001));
  // If the upper logarithm is not above the lower one, or is NaN, the comparison fails and a small
  // positive span avoids a division by zero.
  const double span = a < b ? b - a : 0.001;
  const double t = (std::log(std::max(ratio, 1e-6)) - a) / span;
  // Tested before the clamp, which would let NaN through to the int conversion in ScaleColumn.
  if (std::isnan(t)) return 0;
  return std::clamp(t, 0.0, 1.0);
}

// Inverse of RatioToScalePosition, and it must keep the same floors and span or a dragged marker
// would drift from its ratio. Over [1, 4], position 0.5 gives 2.
double ScalePositionToRatio(double t, double mn, double mx) {
  const double a = std::log(std::max(mn, 1e-6));
  const double b = std::log(std::max(mx, mn * 1.0001));
  const double span = a < b ? b - a : 0.001;
  const double clamped = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  return std::exp(a + clamped * span);
}

int ScaleSpan(int w) { return std::max(1, w - 20); }

int ScaleColumn(double ratio, double mn, double mx, int w) {
  return 10 + static_cast<int>(RatioToScalePosition(ratio, mn, mx) * ScaleSpan(w));
}

ScaleTicks ComputeScaleTicks(double mn, double mx) {
  ScaleTicks ticks;
  if (!std::isfinite(mn) || !std::isfinite(mx)) return ticks;
  std::vector<double> list{mn};
  const bool valid = mn < mx && mn > 0;
  bool endsOnly = false;
  // A range up to a factor of 3 gets evenly spaced ticks, with the step rounded up to 1, 2, 5 or
  // 10 times a power of ten. For [1, 2.2] the raw step 0.15 becomes 0.2, giving 1, 1.2, 1.4, 1.6,
  // 1.8, 2 and 2.2.
  if (valid && mx <= 3 * mn) {
    const double j = (mx - mn) / 8;
    const double k = std::pow(10.0, std::floor(std::log10(j)));
    const double q = j / k;
    const double d = (q <= 1 ? 1 : q <= 2 ? 2 : q <= 5 ? 5 : 10) * k;
    const double count = std::floor(mx / d) - std::ceil(mn / d) + 1;
    // Written as negated comparisons so that a NaN count or step also falls back to the two ends,
    // before anything is cast to an integer.
    if (!(d > 0) || !std::isfinite(d) || !(count <= kMaxScaleTicks)) {
      endsOnly = true;
    } else {
      ticks.step = d;
      // The counter is an integer so that it advances even where n x d no longer changes.
      int64_t n = static_cast<int64_t>(std::ceil(mn / d));
      for (int guard = 0; guard <= kMaxScaleTicks && static_cast<double>(n) * d < mx; ++guard, ++n) {
        const double v = static_cast<double>(n) * d;
        // Round values within a twentieth of a step from an end are left out, because the ends are
        // added themselves and the labels would collide.
        if (mn + 0.05 * d < v && v < mx - 0.05 * d) list.push_back(v);
      }
    }
  } else if (valid) {
    // Wider ranges take 1, 2, 3, 5 and 7 times powers of ten: [0.5, 20] gives 0.5, 0.7, 1, 2, 3,
    // 5, 7, 10 and 20.
    const double e0 = std::floor(std::log10(mn));
    const double e1 = std::ceil(std::log10(mx));
    // This bounds the number of decades, so the loop stays short; the tick count itself is checked
    // after merging.
    if (!(e1 - e0 + 1 <= kMaxScaleTicks)) {
      endsOnly = true;
    } else {
      for (int e = static_cast<int>(e0); e <= static_cast<int>(e1); ++e)
        for (double m : {1.0, 2.0, 3.0, 5.0, 7.0}) {
          const double v = m * std::pow(10.0, e);
          if (mn * 0.999 <= v && v <= mx * 1.001) list.push_back(v);
        }
    }
  }
  if (endsOnly) list.resize(1);
  list.push_back(mx);
  std::sort(list.begin(), list.end());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Drops near duplicates, such as an end the decade loop also produced. When the last entry is
    // the duplicate it replaces the kept one.
    if (!ticks.values.empty() && list[i] <= 1.0001 * ticks.values.back()) {
      if (i + 1 == list.size()) ticks.values.back() = list[i];
      continue;
    }
    ticks.values.push_back(list[i]);
  }
  if (ticks.values.size() > static_cast<std::size_t>(kMaxScaleTicks)) {
    ticks.values = {ticks.values.front(), ticks.values.back()};
    ticks.step = 0;
  }
  // Enough decimals to show the step: 0.2 needs 1 and 0.05 needs 2. The tiny offset stops rounding
  // noise in log10 from giving 0.01 a third decimal.
  if (ticks.step > 0)
    ticks.decimals = std::clamp(static_cast<int>(std::ceil(-0.000001 - std::log10(ticks.step))), 1, kMaxTickDecimals);
  return ticks;
}

std::string FormatScaleValue(double v) { return FormatFixed(v, 3); }

// Trimming stops at the digit after the point: "1.500" becomes "1.5" and "2.000" becomes "2.0".
std::string FormatTickLabel(double v, int decimals, bool trim) {
  std::string text = FormatFixed(v, std::clamp(decimals, 0, kMaxTickDecimals + 1));
  if (trim && text.find('.') != std::string::npos)
    while (text.size() >= 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

// Decimals are chosen before rounding, so 9.96 shows as "10.0" and not "10".
std::string FormatTickLabelAdaptive(double v) { return FormatFixed(v, v < 1 ? 2 : v < 10 ? 1 : 0); }

bool IsDecadeTick(double v) {
  if (!(v > 0) || !std::isfinite(v)) return false;
  const double l = std::log10(v);
  // The tolerance is in log10 units, so around 10 it accepts roughly 9.55 to 10.47.
  return std::fabs(l - std::round(l)) <= 0.02;
}

bool ScaleAcceptsCharacter(const std::string& rest, char ch) {
  if (rest.size() >= kMaxEditorBytes) return false;
  if (ch >= '0' && ch <= '9') return true;
  return IsSeparator(ch) && !HasSeparator(rest);
}

// Skips unwanted characters instead of rejecting the paste, and they do not use up the limit.
// Pasting "1.234,5" into an empty editor yields "1.2345"; if the remaining text already has a
// separator, it yields "12345".
std::string FilterScalePaste(const std::string& clip, const std::string& rest) {
  const std::size_t room = rest.size() >= kMaxEditorBytes ? 0 : kMaxEditorBytes - rest.size();
  const std::size_t limit = std::min(kMaxPasteBytes, room);
  bool separator = HasSeparator(rest);
  std::string taken;
  for (char ch : clip) {
    if (taken.size() >= limit) break;
    if (ch >= '0' && ch <= '9') {
      taken += ch;
    } else if (IsSeparator(ch) && !separator) {
      taken += ch;
      separator = true;
    }
  }
  return taken;
}

std::string ReadLensLabel(const char* label, std::size_t size) {
  if (!label) return std::string();
  std::size_t n = 0;
  while (n < size && label[n] != '\0') ++n;
  // Drop a last character whose bytes were cut off.
  std::size_t lead = n;
  while (lead > 0 && n - lead < 4 && (static_cast<unsigned char>(label[lead - 1]) & 0xC0) == 0x80) --lead;
  // The lead byte tells how many bytes its character needs. A three-byte character cut after two
  // has need 3 but only 2 present, so the text ends before it.
  if (lead > 0) {
    const unsigned char c = static_cast<unsigned char>(label[lead - 1]);
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (c >= 0xC0 && n - (lead - 1) < need) n = lead - 1;
  }
  return std::string(label, n);
}

int ClampBarCount(int count) { return std::clamp(count, 0, kMaxBars); }

int NearestIndex(const std::vector<int>& xs, int x, int fallback) {
  if (xs.empty()) return fallback;
  int best = 0;
  long long bestDistance = -1;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // The difference is taken in 64 bits, as two distant ints could overflow. The strict
    // comparison below keeps the first entry on a tie.
    const long long distance = std::llabs(static_cast<long long>(xs[i]) - x);
    if (bestDistance < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

int ToPixel(double v) {
  if (std::isnan(v)) return 0;
  // Clamping first keeps the conversion defined for huge values and infinities, which end at plus
  // or minus 1000000.
  return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

}  // namespace cinema
