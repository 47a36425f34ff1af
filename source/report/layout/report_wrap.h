// Line wrapping of UTF-8 report texts in Helvetica metrics: keeps hard line breaks and empty
// lines, breaks greedily at single blanks, and cuts a word wider than the line at a character
// boundary. Runs in time linear in the text for a fixed width.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cinema {

// Lines of the text set at `size` (bold: Helvetica-Bold) within `width` points; at least one line,
// none holding a line feed. A line exceeds its width only when it is a single character.
std::vector<std::string> RbWrap(std::string_view text, double size, bool bold, double width);

// As above, but the very first line of the result is fitted to `firstWidth`.
std::vector<std::string> RbWrap(std::string_view text, double size, bool bold, double firstWidth, double width);

}  // namespace cinema
