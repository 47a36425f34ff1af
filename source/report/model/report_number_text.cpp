// Fixed-point number texts for the report and their table forms.
// Rounding works on the scaled double as it is, so 1.005 with two decimals prints 1.00.
#include "report/model/report_number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cinema {

namespace {

constexpr const char* kMinusSign = "\xE2\x88\x92";    // U+2212
constexpr const char* kNoBreakSpace = "\xC2\xA0";     // U+00A0
constexpr double kLargestScaled = 9.2e18;              // below 2^63

}  // namespace

std::string RbFixed(double value, int decimals) {
  const int d = decimals > 6 ? 6 : (decimals < 0 ? 0 : decimals);
  std::int64_t unit = 1;
  for (int i = 0; i < d; ++i) unit *= 10;
  const bool finite = std::isfinite(value);
  const double magnitude = finite ? std::fabs(value) : 0.0;
  // Magnitudes beyond the 64-bit range have no meaningful text; capping them keeps the digits
  // well-formed instead of letting an out-of-range conversion produce a negative count.
  const double scaled = std::min(magnitude * static_cast<double>(unit), kLargestScaled);
  const std::int64_t n = std::llround(scaled);

  std::string out;
  if (finite && value < 0 && n != 0) out += '-';
  out += std::to_string(n / unit);
  if (d > 0) {
    std::string fraction = std::to_string(n % unit);
    out += '.';
    out.append(static_cast<size_t>(d) - fraction.size(), '0');
    out += fraction;
  }
  return out;
}

std::string RbNumber(double value, int decimals) {
  std::string t = RbFixed(value, decimals);
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) t.erase(0, 1);
  const size_t point = t.find('.');
  const std::string digits = t.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : t.substr(point + 1);

  std::string out = negative ? kMinusSign : "";
  const size_t count = digits.size();
  for (size_t i = 0; i < count; ++i) {
    if (count > 3 && i > 0 && (count - i) % 3 == 0) out += kNoBreakSpace;
    out += digits[i];
  }
  if (!fraction.empty()) out += "," + fraction;
  return out;
}

std::string RbTrimDecimals(std::string text) {
  if (text.find(',') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == ',') text.pop_back();
  return text;
}

std::string RbSigned(double value, int decimals) {
  std::string t = RbTrimDecimals(RbNumber(value, decimals));
  if (value >= 0.05 && t != "0") return "+" + t;
  return t;
}

std::string RbTriple(double x, double y, double z) {
  return RbSigned(x, 1) + " / " + RbSigned(y, 1) + " / " + RbSigned(z, 1);
}

std::string RbMetres(double centimetres, int decimals) {
  return RbNumber(centimetres / 100, decimals) + " m";
}

std::string RbPercent(double value) {
  return RbSigned(value, 2) + kNoBreakSpace + "%";
}

}  // namespace cinema
