// Throw-ratio formulas: substitution of the catalogue's names, then a recursive-descent parse; and
// the same grammar compiled once into a postfix program over bound variables.
// Numbers are read and printed with <charconv>, so a comma-decimal locale changes nothing.
#include "optics/throw_ratio_formula.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace vellum_core {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads an unsigned number at `begin`: decimal digits with point and exponent, or "0x" and hexadecimal
// digits with an optional binary exponent. Returns the end of the number, or null when there is no
// finite number there.
const char* ScanUnsignedNumber(const char* begin, const char* end, double& value) {
  value = 0;
  std::from_chars_result result{begin, std::errc::invalid_argument};
  const bool hexPrefix = end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X') &&
                         (IsHexDigit(begin[2]) || (begin[2] == '.' && end - begin > 3 && IsHexDigit(begin[3])));
  if (hexPrefix) {
    result = std::from_chars(begin + 2, end, value, std::chars_format::hex);
  } else if (begin < end && (IsDigit(*begin) || *begin == '.')) {
    result = std::from_chars(begin, end, value, std::chars_format::general);
  }
  if (result.ec != std::errc() || result.ptr == begin || !std::isfinite(value)) return nullptr;
  return result.ptr;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Six decimals, as "%f" prints them in the C locale.
std::string FixedSix(double value) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "nan";  // only for magnitudes no formula can use
  return std::string(buffer, result.ptr);
}

}  // namespace

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty() || text.size() < from.size()) return;
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

void FormulaParser::SkipBlanks() {
  while (position < text.size() && IsBlank(text[position])) ++position;
}

bool FormulaParser::MatchKeyword(std::string_view word) {
  SkipBlanks();
  if (text.size() - position < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (LowerAscii(text[position + i]) != LowerAscii(word[i])) return false;
  }
  position += word.size();
  return true;
}

double FormulaParser::ParseSum() {
  double value = ParseProduct();
  while (ok) {
    SkipBlanks();
    if (AtEnd()) break;
    const char c = text[position];
    if (c != '+' && c != '-') break;
    ++position;
    const double next = ParseProduct();
    value = c == '+' ? value + next : value - next;
    if (!std::isfinite(value)) ok = false;
  }
  return ok ? value : 0.0;
}

double FormulaParser::ParseProduct() {
  // One optional unary sign before a factor.
  auto signedFactor = [this]() {
    SkipBlanks();
    bool negate = false;
    if (!AtEnd() && (text[position] == '+' || text[position] == '-')) {
      negate = text[position] == '-';
      ++position;
    }
    const double factor = ParseFactor();
    return negate ? -factor : factor;
  };
  double value = signedFactor();
  while (ok) {
    SkipBlanks();
    if (AtEnd()) break;
    const char c = text[position];
    if (c != '*' && c != '/') break;
    ++position;
    const double factor = signedFactor();
    if (!ok) break;
    if (c == '*') {
      value *= factor;
    } else {
      if (std::fabs(factor) <= 1e-12) {
        ok = false;
        return 0.0;
      }
      value /= factor;
    }
    if (!std::isfinite(value)) ok = false;
  }
  return ok ? value : 0.0;
}

double FormulaParser::ParseFactor() {
  if (!ok) return 0.0;
  SkipBlanks();
  auto nested = [this]() {
    if (++depth > kMaxFormulaDepth) {
      ok = false;
      return 0.0;
    }
    const double value = ParseSum();
    --depth;
    SkipBlanks();
    if (!ok || AtEnd() || text[position] != ')') {
      ok = false;
      return 0.0;
    }
    ++position;
    return value;
  };
  if (MatchKeyword("sqrt")) {
    SkipBlanks();
    if (AtEnd() || text[position] != '(') {
      ok = false;
      return 0.0;
    }
    ++position;
    const double value = nested();
    if (!ok || value < 0) {
      ok = false;
      return 0.0;
    }
    return std::sqrt(value);
  }
  if (!AtEnd() && text[position] == '(') {
    ++position;
    return nested();
  }

  // A number: optional sign, then decimal digits with point and exponent, or "0x" and hexadecimal
  // digits with an optional binary exponent.
  size_t at = position;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  double value = 0;
  const char* next = ScanUnsignedNumber(text.data() + at, text.data() + text.size(), value);
  if (!next) {
    ok = false;
    return 0.0;
  }
  position = static_cast<size_t>(next - text.data());
  return negative ? -value : value;
}

bool EvaluateLensFormula(const std::string& formula, double widthM, double distanceM, int32_t resolutionH,
                         int32_t resolutionV, double& outValue) {
  if (formula.empty()) return false;
  std::string text = formula;
  ReplaceAll(text, "RACINE(", "sqrt(");
  ReplaceAll(text, ",", ".");
  const std::string horizontal = std::to_string(resolutionH);
  const std::string vertical = std::to_string(resolutionV);
  ReplaceAll(text, "RMH", horizontal);
  ReplaceAll(text, "RMV", vertical);
  ReplaceAll(text, "MH", horizontal);
  ReplaceAll(text, "MV", vertical);
  ReplaceAll(text, "SW", FixedSix(widthM));
  ReplaceAll(text, "L", FixedSix(distanceM));

  FormulaParser parser(text);
  const double value = parser.ParseSum();
  parser.SkipBlanks();
  if (!parser.ok || !parser.AtEnd() || !std::isfinite(value)) return false;
  outValue = value;
  return true;
}

namespace {

// Stand-ins for the substituted names in the compiled text: MH, MV, SW, L.
constexpr char kFirstPlaceholder = '\x01';
constexpr char kLastPlaceholder = '\x04';

bool IsPlaceholder(char c) { return c >= kFirstPlaceholder && c <= kLastPlaceholder; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A character that a number printed in place of a name could run into.
bool JoinsANumber(char c) { return IsDigit(c) || IsLetter(c) || c == '.' || IsPlaceholder(c); }

LensFormulaVariable BindPrinted(const std::string& printed) {
  LensFormulaVariable variable;
  const bool negative = !printed.empty() && printed[0] == '-';
  const char* begin = printed.data() + (negative ? 1 : 0);
  const char* end = printed.data() + printed.size();
  double value = 0;
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  variable.printedNegative = negative;
  variable.finite = begin < end && IsDigit(*begin) && result.ec == std::errc() && result.ptr == end &&
                    std::isfinite(value);
  variable.value = negative ? -value : value;
  return variable;
}

// The grammar of FormulaParser over the text with placeholders, emitting postfix steps instead of
// values. `giveUp` is set where a placeholder stands where an operator is expected: a negative
// printed value would read as a minus there, so only the text path knows the answer.
struct FormulaCompiler {
  using Step = CompiledLensFormula::Step;
  std::string_view text;
  size_t position = 0;
  bool ok = true;
  bool giveUp = false;
  int depth = 0;
  std::vector<Step> steps;

  void SkipBlanks() {
    while (position < text.size() && IsBlank(text[position])) ++position;
  }
  bool AtEnd() const { return position >= text.size(); }
  void Emit(Step::Op op) {
    Step step;
    step.op = op;
    steps.push_back(step);
  }
  void Fail() { ok = false; }
  // After an operand: a placeholder here is the one place where the texts may parse differently.
  bool OperatorExpectedAtPlaceholder() {
    if (!AtEnd() && IsPlaceholder(text[position])) {
      giveUp = true;
      ok = false;
      return true;
    }
    return false;
  }

  void Sum() {
    Product();
    while (ok) {
      SkipBlanks();
      if (AtEnd() || OperatorExpectedAtPlaceholder()) break;
      const char c = text[position];
      if (c != '+' && c != '-') break;
      ++position;
      Product();
      Emit(c == '+' ? Step::Op::kAdd : Step::Op::kSubtract);
    }
  }

  void SignedFactor() {
    SkipBlanks();
    bool negate = false;
    if (!AtEnd() && (text[position] == '+' || text[position] == '-')) {
      negate = text[position] == '-';
      ++position;
    }
    Factor();
    if (negate) Emit(Step::Op::kNegate);
  }

  void Product() {
    SignedFactor();
    while (ok) {
      SkipBlanks();
      if (AtEnd()) break;
      const char c = text[position];
      if (c != '*' && c != '/') break;
      ++position;
      SignedFactor();
      if (!ok) break;
      Emit(c == '*' ? Step::Op::kMultiply : Step::Op::kDivide);
    }
  }

  bool MatchKeyword(std::string_view word) {
    SkipBlanks();
    if (text.size() - position < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (LowerAscii(text[position + i]) != LowerAscii(word[i])) return false;
    }
    position += word.size();
    return true;
  }

  void Nested() {
    if (++depth > kMaxFormulaDepth) return Fail();
    Sum();
    --depth;
    SkipBlanks();
    if (!ok || AtEnd() || text[position] != ')') return Fail();
    ++position;
  }

  void Factor() {
    if (!ok) return;
    SkipBlanks();
    if (MatchKeyword("sqrt")) {
      SkipBlanks();
      if (AtEnd() || text[position] != '(') return Fail();
      ++position;
      Nested();
      if (ok) Emit(Step::Op::kSqrt);
      return;
    }
    if (!AtEnd() && text[position] == '(') {
      ++position;
      return Nested();
    }
    size_t at = position;
    int8_t sign = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      sign = text[at] == '-' ? -1 : 1;
      ++at;
    }
    if (at < text.size() && IsPlaceholder(text[at])) {
      Step step;
      step.op = Step::Op::kVariable;
      step.numberSign = sign;
      step.variable = static_cast<uint8_t>(text[at] - kFirstPlaceholder);
      steps.push_back(step);
      position = at + 1;
      return;
    }
    double value = 0;
    const char* next = ScanUnsignedNumber(text.data() + at, text.data() + text.size(), value);
    if (!next) return Fail();
    position = static_cast<size_t>(next - text.data());
    Step step;
    step.op = Step::Op::kConstant;
    step.constant = sign < 0 ? -value : value;
    steps.push_back(step);
  }
};

// True where every placeholder stands alone: printed digits next to it could not merge with a
// digit, letter, point or another name, nor a sign before it join an exponent ("1e-SW").
bool PlaceholdersStandAlone(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsPlaceholder(text[i])) continue;
    if (i + 1 < text.size() && JoinsANumber(text[i + 1])) return false;
    if (i == 0) continue;
    const char before = text[i - 1];
    if (JoinsANumber(before)) return false;
    if ((before == '+' || before == '-') && i >= 2 && IsLetter(text[i - 2])) return false;
  }
  return true;
}

// Longest value stack a compiled program may need; deeper ones (beyond any real formula) keep the
// text path.
constexpr size_t kMaxStack = 96;

size_t StackNeeded(const std::vector<CompiledLensFormula::Step>& steps) {
  using Op = CompiledLensFormula::Step::Op;
  size_t size = 0, most = 0;
  for (const auto& step : steps) {
    if (step.op == Op::kConstant || step.op == Op::kVariable) {
      most = std::max(most, ++size);
    } else if (step.op != Op::kNegate && step.op != Op::kSqrt) {
      --size;
    }
  }
  return most;
}

}  // namespace

LensFormulaBindings BindLensFormula(double widthM, double distanceM, int32_t resolutionH, int32_t resolutionV) {
  LensFormulaBindings bindings;
  bindings.widthM = widthM;
  bindings.distanceM = distanceM;
  bindings.resolutionH = resolutionH;
  bindings.resolutionV = resolutionV;
  bindings.variables[0] = {static_cast<double>(resolutionH), resolutionH < 0, true};
  bindings.variables[1] = {static_cast<double>(resolutionV), resolutionV < 0, true};
  // The side that does not drive is +0, printed "0.000000": no need to print it.
  const LensFormulaVariable zero{0.0, false, true};
  const bool widthZero = widthM == 0 && !std::signbit(widthM);
  const bool distanceZero = distanceM == 0 && !std::signbit(distanceM);
  bindings.variables[2] = widthZero ? zero : BindPrinted(FixedSix(widthM));
  bindings.variables[3] = distanceZero ? zero : BindPrinted(FixedSix(distanceM));
  return bindings;
}

CompiledLensFormula::CompiledLensFormula(const std::string& formula) {
  if (formula.empty()) return;  // kFails
  std::string text = formula;
  bool clean = true;
  for (char c : text) clean = clean && !IsPlaceholder(c);
  if (clean) {
    // The same substitutions, in the same order, with one placeholder per name.
    ReplaceAll(text, "RACINE(", "sqrt(");
    ReplaceAll(text, ",", ".");
    ReplaceAll(text, "RMH", "\x01");
    ReplaceAll(text, "RMV", "\x02");
    ReplaceAll(text, "MH", "\x01");
    ReplaceAll(text, "MV", "\x02");
    ReplaceAll(text, "SW", "\x03");
    ReplaceAll(text, "L", "\x04");
    clean = PlaceholdersStandAlone(text);
  }
  if (clean) {
    FormulaCompiler compiler;
    compiler.text = text;
    compiler.Sum();
    compiler.SkipBlanks();
    if (!compiler.giveUp && compiler.ok && !compiler.AtEnd()) compiler.OperatorExpectedAtPlaceholder();
    if (!compiler.giveUp) {
      if (!compiler.ok || !compiler.AtEnd()) return;  // no values make this text parse: kFails
      if (StackNeeded(compiler.steps) <= kMaxStack) {
        program_ = std::move(compiler.steps);
        mode_ = Mode::kProgram;
        return;
      }
    }
  }
  mode_ = Mode::kText;
  text_ = formula;
}

bool CompiledLensFormula::Evaluate(const LensFormulaBindings& bindings, double& outValue) const {
  if (mode_ == Mode::kFails) return false;
  if (mode_ == Mode::kText) {
    return EvaluateLensFormula(text_, bindings.widthM, bindings.distanceM, bindings.resolutionH,
                               bindings.resolutionV, outValue);
  }
  double stack[kMaxStack];
  size_t size = 0;
  for (const Step& step : program_) {
    switch (step.op) {
      case Step::Op::kConstant:
        stack[size++] = step.constant;
        break;
      case Step::Op::kVariable: {
        const LensFormulaVariable& variable = bindings.variables[step.variable];
        // "nan" and "inf" do not parse; "--1.5" after a written sign does not either.
        if (!variable.finite || (step.numberSign != 0 && variable.printedNegative)) return false;
        stack[size++] = step.numberSign < 0 ? -variable.value : variable.value;
        break;
      }
      case Step::Op::kNegate:
        stack[size - 1] = -stack[size - 1];
        break;
      case Step::Op::kSqrt:
        if (stack[size - 1] < 0) return false;
        stack[size - 1] = std::sqrt(stack[size - 1]);
        break;
      default: {
        const double right = stack[--size];
        double& left = stack[size - 1];
        switch (step.op) {
          case Step::Op::kAdd:
            left = left + right;
            break;
          case Step::Op::kSubtract:
            left = left - right;
            break;
          case Step::Op::kMultiply:
            left *= right;
            break;
          default:
            if (std::fabs(right) <= 1e-12) return false;
            left /= right;
            break;
        }
        if (!std::isfinite(left)) return false;
        break;
      }
    }
  }
  if (size != 1 || !std::isfinite(stack[0])) return false;
  outValue = stack[0];
  return true;
}

std::shared_ptr<const CompiledLensFormula> CompiledLensFormulaFor(const std::string& formula) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::shared_ptr<const CompiledLensFormula>> table;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = table.find(formula);
    if (found != table.end()) return found->second;
  }
  auto compiled = std::make_shared<const CompiledLensFormula>(formula);
  std::lock_guard<std::mutex> lock(mutex);
  if (table.size() >= 4096) table.clear();
  return table.emplace(formula, std::move(compiled)).first->second;
}

}  // namespace vellum_core
