// Throw-ratio formulas: substitution of the catalogue's names, then a recursive-descent parse.
// Numbers are read and printed with <charconv>, so a comma-decimal locale changes nothing.
#include "optics/throw_ratio_formula.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vellum_core {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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
  const char* begin = text.data() + at;
  const char* end = text.data() + text.size();
  double value = 0;
  std::from_chars_result result{begin, std::errc::invalid_argument};
  const bool hexPrefix = end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X') &&
                         (IsHexDigit(begin[2]) || (begin[2] == '.' && end - begin > 3 && IsHexDigit(begin[3])));
  if (hexPrefix) {
    result = std::from_chars(begin + 2, end, value, std::chars_format::hex);
  } else if (begin < end && (IsDigit(*begin) || *begin == '.')) {
    result = std::from_chars(begin, end, value, std::chars_format::general);
  }
  if (result.ec != std::errc() || result.ptr == begin || !std::isfinite(value)) {
    ok = false;
    return 0.0;
  }
  position = static_cast<size_t>(result.ptr - text.data());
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

}  // namespace vellum_core
