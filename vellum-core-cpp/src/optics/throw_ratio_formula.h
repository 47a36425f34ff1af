// The catalogue's throw-ratio formulas: texts such as "0,5 * SW + 1" or "RACINE(RMH * RMV) / 1000"
// that give a lens's throw ratio from the image width (SW), the throw distance (L) and the pixel
// counts, evaluated by a small recursive-descent parser. Locale-independent; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The values a formula is evaluated at, bound the way the substitution above prints them: the
// pixel counts as integers, width and distance rounded to six decimals. `printedNegative` tells
// whether the printed text starts with "-" (a second sign right before it makes the text invalid);
// `finite` is false where the printed text is "nan" or "inf", which no formula accepts.
struct LensFormulaVariable {
  double value = 0;
  bool printedNegative = false;
  bool finite = true;
};

struct LensFormulaBindings {
  double widthM = 0;
  double distanceM = 0;
  int32_t resolutionH = 0;
  int32_t resolutionV = 0;
  LensFormulaVariable variables[4];  // MH (and RMH), MV (and RMV), SW, L
};

LensFormulaBindings BindLensFormula(double widthM, double distanceM, int32_t resolutionH, int32_t resolutionV);

// A formula parsed once into a postfix program over bound variables, giving bit for bit what
// EvaluateLensFormula gives for the same text and values. Formulas whose substituted numbers could
// run into neighbouring text (a digit, letter or point next to a name, a name where an operator is
// expected) are kept as text and evaluated through EvaluateLensFormula. Immutable once built; any
// thread.
class CompiledLensFormula {
 public:
  explicit CompiledLensFormula(const std::string& formula);

  // True, with `outValue` written, exactly when EvaluateLensFormula is true for the bound values.
  bool Evaluate(const LensFormulaBindings& bindings, double& outValue) const;

  // False where the text is evaluated through substitution (the rare formulas described above).
  bool IsCompiled() const { return mode_ != Mode::kText; }

  struct Step {
    enum class Op : uint8_t { kConstant, kVariable, kNegate, kAdd, kSubtract, kMultiply, kDivide, kSqrt };
    Op op = Op::kConstant;
    int8_t numberSign = 0;  // kVariable: sign written right before the name, 0 for none
    uint8_t variable = 0;   // kVariable: index into LensFormulaBindings::variables
    double constant = 0;    // kConstant
  };

 private:
  enum class Mode : uint8_t { kFails, kProgram, kText };
  Mode mode_ = Mode::kFails;
  std::string text_;  // kText only
  std::vector<Step> program_;
};

// The compiled form of `formula`, shared through a process-wide table keyed by the text. Catalogue
// snapshots repeat a few hundred distinct formulas, so the table stays small; it is emptied when it
// passes 4096 entries so that arbitrary texts cannot grow it without bound. Any thread.
std::shared_ptr<const CompiledLensFormula> CompiledLensFormulaFor(const std::string& formula);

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
