// WinAnsi text and Helvetica metrics: UTF-8 report texts become the single-byte WinAnsi strings of
// the PDF (folding a few characters WinAnsi lacks), and are measured with the core-font widths of
// Helvetica and Helvetica-Bold, so the layout measures exactly what a PDF viewer draws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cinema {

// UTF-8 -> WinAnsi (Windows-1252) bytes. Never fails: malformed input and characters without a
// WinAnsi form become "?"; control characters vanish except the tab, which becomes a blank.
std::string ToWinAnsi(std::string_view text);

// Width units (thousandths of the font size) of the text's WinAnsi form, without building it. With
// `followed` the text is measured as the start of a longer one whose next byte is not a
// continuation byte: an unfinished sequence at its end then counts as "?" (see SegmentUnits).
long long RbTextUnits(std::string_view text, bool bold, bool followed);

// Width in points of the text's WinAnsi form in Helvetica (Helvetica-Bold when bold) at `size`.
double RbTextWidth(std::string_view text, double size, bool bold);

// Advance width in thousandths of the font size of one WinAnsi byte (0 for bytes below 0x20 and
// 0x7F, which ToWinAnsi never produces).
int WinAnsiUnits(unsigned char code, bool bold);

// Character segments, for measuring prefixes in linear time: a segment is a byte that is not a
// continuation byte (10xxxxxx) with the continuation bytes after it; a run of continuation bytes
// at the very start of a text forms the first segment. Returns the end of the segment at `pos`.
size_t NextSegmentEnd(std::string_view text, size_t pos);

// Width units of one segment's WinAnsi form. `last` tells that the text ends after the segment;
// an unfinished sequence then maps its gathered bits, while inside a text it gives "?". The units
// of a text are the units of its segments with only the final one measured as last.
int SegmentUnits(std::string_view segment, bool last, bool bold);

}  // namespace cinema
