// Text helpers of the search: case folding of A-Z only, number texts through the C-locale formatter.
#include "search/search_texts.h"

#include <cmath>

#include "common/number_text.h"

namespace vellum_core {
namespace {

// Takes an unsigned byte, so the bytes of a multi-byte UTF-8 character, all 128 or more, stay
// outside A-Z and pass through intact.
inline unsigned char LowerByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// True when every digit of a formatted number is 0 (so a leading "-" would read "-0").
bool AllDigitsZero(const std::string& text) {
  // Signs, points, spaces and letters are skipped, so "-inf" also counts as all zero; callers test
  // for finite values themselves.
  for (char c : text) {
    if (c >= '1' && c <= '9') return false;
  }
  return true;
}

}  // namespace

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(LowerByte(static_cast<unsigned char>(c)));
  return out;
}

std::string TrimBlanks(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(begin, end - begin));
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return true;
  // Without this test the unsigned subtraction below would wrap and the scan would read past the
  // haystack.
  if (needle.size() > haystack.size()) return false;
  const size_t last = haystack.size() - needle.size();
  for (size_t i = 0; i <= last; ++i) {
    size_t k = 0;
    while (k < needle.size() && LowerByte(static_cast<unsigned char>(haystack[i + k])) ==
                                    static_cast<unsigned char>(needle[k])) {
      ++k;
    }
    if (k == needle.size()) return true;
  }
  return false;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    // Folding down places "_" (95) before the letters (97 to 122).
    const unsigned char x = LowerByte(static_cast<unsigned char>(a[i]));
    const unsigned char y = LowerByte(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string FormatFixed(double value, int decimals) {
  std::string text = FormatInCLocale("%.*f", decimals, value);
  // -0.004 with two decimals prints "-0.00" and becomes "0.00"; the finite test keeps the sign of
  // "-inf".
  if (!text.empty() && text[0] == '-' && std::isfinite(value) && AllDigitsZero(text)) text.erase(0, 1);
  return text;
}

std::string FormatGroupedNumber(double x) {
  const std::string digits = FormatFixed(std::fabs(x), 0);
  if (!std::isfinite(x)) return x < 0 ? "-" + digits : digits;
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  // Length of the first group, 1 to 3: seven digits give 1, six give 3, so the text never starts
  // with a space. For 1234567 the spaces go before indexes 1 and 4.
  const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i >= lead && (i - lead) % 3 == 0) out += ' ';
    out += digits[i];
  }
  // Tested on the rounded text: -0.4 gives "0", not "-0".
  if (x < 0 && !AllDigitsZero(out)) out.insert(out.begin(), '-');
  return out;
}

std::string FormatNumberText(double x) {
  // Only whole numbers are grouped: 1234.5 stays "1234.5". Infinity and NaN go on to the fixed
  // format, where no point is found to trim.
  if (std::isfinite(x) && std::fabs(x - std::round(x)) <= 1e-9) return FormatGroupedNumber(x);
  std::string text = FormatFixed(x, 2);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    // 2.999 rounds to "3.00" and ends as "3".
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string FormatMeasure(double x, std::string_view suffix) {
  // Written as a negation so that NaN also gives the empty text.
  if (!(x > 0)) return std::string();
  std::string text = FormatGroupedNumber(x);
  text += suffix;
  return text;
}

}  // namespace vellum_core
