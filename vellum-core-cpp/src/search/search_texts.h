// Byte-string helpers of the search: ASCII-only case folding, containment and ordering, blank
// trimming, and the number texts the search shows. Texts are UTF-8 byte strings; only A-Z fold.
// Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace vellum_core {

// The text with its ASCII letters A-Z lower-cased; every other byte unchanged.
std::string LowerAscii(std::string_view text);

// The text without leading and trailing spaces and tabs.
std::string TrimBlanks(std::string_view text);

// True when `needle` is empty or occurs in `haystack` once the haystack's A-Z are lower-cased. The
// needle is taken as it is: callers pass lower-cased needles.
bool ContainsNoCase(std::string_view haystack, std::string_view needle);

// -1, 0 or 1: both texts lower-cased (A-Z), compared bytewise as unsigned over their common length,
// then the shorter first.
int CompareNoCase(std::string_view a, std::string_view b);

// printf "%.<decimals>f" of `value` in the C locale, of any length (no fixed buffer), never reading
// "-0", "-0.00" and the like: a negative value that rounds to zero loses its sign.
std::string FormatFixed(double value, int decimals);

// "%.0f" of |x| with its digits grouped by three from the right, joined by one space, and "-" in
// front when x is negative and the text is not zero (1234567 -> "1 234 567", -1500 -> "-1 500").
std::string FormatGroupedNumber(double x);

// A whole number (within 1e-9) as FormatGroupedNumber; else "%.2f" without trailing zeros and a
// trailing point (2.50 -> "2.5", 0.126 -> "0.13").
std::string FormatNumberText(double x);

// Empty for x <= 0, else FormatGroupedNumber(x) followed by `suffix`.
std::string FormatMeasure(double x, std::string_view suffix = {});

}  // namespace vellum_core
