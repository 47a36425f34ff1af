// Reading number texts back in tests: a text's numbers as the C locale writes them (a point, never a
// comma) replaced by '#', so a test says in one line which words and units a text keeps and which
// values it shows, each read back and compared within half a unit of its last decimal.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace number_test {

// `text` shows `shape` with each '#' a number (an optional '-' and digits with at most one point
// between digits), and those numbers are `values` in order: each within half a unit of its last
// decimal of the value (and 1e-15 of its size), so a number cut to fewer digits, written with a
// comma or losing its unit fails.
inline ::testing::AssertionResult ShowsValues(const std::string& text, const std::string& shape,
                                              const std::vector<double>& values) {
  std::string seen;
  std::vector<double> read;
  std::vector<int> decimals;
  auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  for (std::size_t i = 0; i < text.size();) {
    const bool sign =
        text[i] == '-' && digit(i + 1) && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
    if (!digit(i) && !sign) {
      seen += text[i++];
      continue;
    }
    const std::size_t start = i;
    if (sign) ++i;
    while (digit(i)) ++i;
    int places = 0;
    if (i + 1 < text.size() && text[i] == '.' && digit(i + 1)) {
      ++i;
      while (digit(i)) ++i, ++places;
    }
    double value = 0;
    std::from_chars(text.data() + start, text.data() + i, value);
    read.push_back(value);
    decimals.push_back(places);
    seen += '#';
  }
  if (seen != shape) return ::testing::AssertionFailure() << "\"" << text << "\" reads as \"" << seen << "\"";
  if (read.size() != values.size()) {
    return ::testing::AssertionFailure() << "\"" << text << "\" shows " << read.size() << " numbers";
  }
  for (std::size_t k = 0; k < read.size(); ++k) {
    const double slack = 0.5 * std::pow(10.0, -decimals[k]) + std::fabs(values[k]) * 1e-15;
    if (!(std::fabs(read[k] - values[k]) <= slack)) {
      std::ostringstream out;
      out.precision(17);
      out << "\"" << text << "\": number " << k + 1 << " reads " << read[k] << ", not " << values[k];
      return ::testing::AssertionFailure() << out.str();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace number_test
