// The catalogue's throw-ratio formulas: texts such as "0,5 * SW + 1" or "RACINE(RMH * RMV) / 1000"
// that give a lens's throw ratio from the image width (SW), the throw distance (L) and the pixel
// counts, evaluated by a small recursive-descent parser. Locale-independent; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum_core {

// Replaces every occurrence of `from` in `text` by `to`, searching on after the inserted text. An
// empty `from`, or a text shorter than `from`, changes nothing.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// Evaluates a formula at an image width and throw distance in metres and a native resolution.
// Substitutes, in this order and case-sensitively: "RACINE(" -> "sqrt(", "," -> ".", "RMH", "RMV",
// "MH", "MV" -> the pixel counts, "SW" -> the width, "L" -> the distance (both printed with six
// decimals), then parses sums, products, parentheses, sqrt (any case) and numbers. True, with
// `outValue` written, only when the whole text parses to a finite value; a division by a value of
// magnitude at most 1e-12, the root of a negative value, nesting deeper than kMaxFormulaDepth or a
// non-finite intermediate value makes it false.
bool EvaluateLensFormula(const std::string& formula, double widthM, double distanceM, int32_t resolutionH,
                         int32_t resolutionV, double& outValue);

// Deepest nesting of parentheses and roots a formula may use.
constexpr int kMaxFormulaDepth = 32;

// A cursor over a formula text. Each rule first skips white space (space, tab, line feed, vertical
// tab, form feed, carriage return); a rule that fails clears `ok` and yields 0, and once `ok` is
// false every later rule yields 0.
struct FormulaParser {
  std::string_view text;
  size_t position = 0;
  bool ok = true;
  int depth = 0;

  explicit FormulaParser(std::string_view formula) : text(formula) {}

  // Products joined by "+" and "-".
  double ParseSum();
  // Factors joined by "*" and "/", each factor with one optional unary sign.
  double ParseProduct();
  // "sqrt(" sum ")", "(" sum ")" or a number (optional sign, decimal or hexadecimal digits,
  // exponent), read the same way whatever the process locale is.
  double ParseFactor();
  // After blanks, compares the next characters with `word` regardless of ASCII case; on a match the
  // cursor moves past them.
  bool MatchKeyword(std::string_view word);
  void SkipBlanks();
  // True at the end of the text.
  bool AtEnd() const { return position >= text.size(); }
};

}  // namespace vellum_core
