// Host-free numbers of the Calculation Block and the throw-ratio scale: the block's geometry and
// computed columns, the ruler's mapping and ticks, and every number text they draw or read. Texts
// are written and read in the C locale whatever the process locale is, and are whole (a double's
// fixed text is bounded); nothing here calls the host. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cinema {

// ---- Limits shared by both editors ----
inline constexpr std::size_t kMaxEditorBytes = 32;  // typing and pasting stop here
inline constexpr std::size_t kMaxPasteBytes = 16;   // the scale's paste filter takes at most this
// The longest number text: a finite double in fixed notation with at most 17 decimals (a sign, 309
// digits, the point and the decimals). Number texts are never cut: a cell's drawing shortens a text
// that does not fit with "...", so a shown number is never another value.
inline constexpr std::size_t kMaxNumberTextBytes = 1 + 309 + 1 + 17;
inline constexpr int kMaxScaleTicks = 64;
inline constexpr int kMaxTickDecimals = 9;
inline constexpr int kMaxBars = 24;

// ---- Number texts ----
// v with `decimals` (0..17) digits after the point ("%.*f" in the C locale), whole: at most
// kMaxNumberTextBytes; "-" for a non-finite v. `unit`, when not empty, follows after a space.
std::string FormatFixed(double v, int decimals, const std::string& unit = std::string());
// Reads the number at the start of `text` after turning every ',' into '.': leading white space
// skipped, the longest prefix forming a decimal number used, 0 when there is none. False when the
// text holds no digit 0..9 or the number is not finite (too large); `value` is then untouched.
bool ReadDecimalPrefix(const std::string& text, double& value);
// True when the text holds a digit 0..9.
bool HasDigit(const std::string& text);

// ---- Calculation Block ----
// The block's values as plain numbers (CalcBlockData without the host).
struct BlockValues {
  int drivingMode = 1;
  double width = 0;
  double pixelSize = 0;
  double illuminance = 0;
  double targetWidth = 0;
  double targetPixelSize = 0;
  double targetIlluminance = 0;
  double distance = 0;
};

// A driving mode outside 1..4 (a damaged file) reads as 1.
int ClampDrivingMode(int mode);
// Row order of the table for a driving mode (read through ClampDrivingMode), driving row first.
const int* BlockRowOrder(int mode);

// Geometry of a block w pixels wide whose widest row name (or "INPUT") measures `maxNameWidth`.
struct BlockGeometry {
  int labelWidth = 0;
  int fieldX = 0;
  int fieldW = 0;
  int colW = 0;      // width of mode buttons 0..2
  int lastColW = 0;  // width of mode button 3
};
BlockGeometry ComputeBlockGeometry(int w, int maxNameWidth);
// The mode whose button holds x (0..w-1) in the button band, or 0 when none.
int ModeButtonAt(const BlockGeometry& g, int w, int x);

// "FROM SCENE" and input-field texts of a row (0..3), and the "TO HONOUR IT" text ("" in mode 2).
std::string BlockSceneText(const BlockValues& v, int row);
std::string BlockInputText(const BlockValues& v, int row);
std::string BlockHonourText(const BlockValues& v, int row);

// Per-row editing constants.
double BlockRowMinimum(int row);
double BlockRowStep(int row);
double BlockRowPerPixel(int row);
// The row's edited value (targetWidth, distance, targetPixelSize, targetIlluminance).
double BlockRowValue(const BlockValues& v, int row);
// The editor's start text of a row ("%.2f" m, "%.2f" m, "%.3f", "%.0f"); empty for non-finite.
std::string BlockEditStartText(const BlockValues& v, int row);
// A committed number in the row's stored unit (metres become cm for rows 0 and 1).
double BlockTypedToStored(int row, double typed);
// Whether the block's numeric editor takes `ch` into `text` whose selection starts at `selStart`:
// digits, one '.' or ',', a leading '-' once; never past kMaxEditorBytes (after the selection goes).
bool BlockAcceptsCharacter(const std::string& text, int selStart, int selLength, char ch);

// ---- Throw-ratio scale ----
// Ruler mapping over [mn, mx]: position 0..1 of a ratio (NaN reads 0) and back.
double RatioToScalePosition(double ratio, double mn, double mx);
double ScalePositionToRatio(double t, double mn, double mx);
// The ruler span s = max(1, w - 20) and the pixel column of a ratio, 10 + t x s truncated.
int ScaleSpan(int w);
int ScaleColumn(double ratio, double mn, double mx, int w);

// Tick list of a ruler: the ratios (ends included), the linear step (0 for decade ticks or an
// invalid range) and the decimals of the inner labels. A non-finite range has no ticks; a range
// that would give over 64 ticks keeps its two ends only.
struct ScaleTicks {
  std::vector<double> values;
  double step = 0;
  int decimals = 1;
};
ScaleTicks ComputeScaleTicks(double mn, double mx);
// Texts of the scale: "%.3f"; "%.*f" with optional trimming of trailing zeros (one decimal stays);
// "%.2f" below 1, "%.1f" below 10, else "%.0f". Whole, "-" for non-finite.
std::string FormatScaleValue(double v);
std::string FormatTickLabel(double v, int decimals, bool trim);
std::string FormatTickLabelAdaptive(double v);
// True when v > 0 and log10 v lies within 0.02 of a whole number (a decade label, drawn bright).
bool IsDecadeTick(double v);
// The scale editor's filters. `rest` is the editor's text with the selection removed.
bool ScaleAcceptsCharacter(const std::string& rest, char ch);
std::string FilterScalePaste(const std::string& clip, const std::string& rest);
// The lens label: up to its first NUL or `size` bytes, minus a broken trailing UTF-8 sequence.
std::string ReadLensLabel(const char* label, std::size_t size);
// The bar count read as 0..24.
int ClampBarCount(int count);

// ---- Shared ----
// Index of the entry of `xs` nearest to x, the first on a tie; `fallback` when xs is empty.
int NearestIndex(const std::vector<int>& xs, int x, int fallback);
// Clamps a double to an int pixel coordinate (NaN reads 0).
int ToPixel(double v);

}  // namespace cinema
