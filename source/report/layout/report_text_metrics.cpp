// WinAnsi conversion and Helvetica widths. The decoder works segment by segment (a lead byte and
// its continuation bytes), which is exactly how a streaming UTF-8 decoder with "?" recovery reads
// the text, so prefix widths can be measured incrementally by the line wrapper.
#include "report/layout/report_text_metrics.h"

#include <cstdint>

namespace cinema {

namespace {

// Adobe core-font metrics for WinAnsi 0x20..0x7E.
constexpr short kHelvetica[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // 20-2F
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 30-3F
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // 40-4F
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // 50-5F
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // 60-6F
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // 70-7E
constexpr short kHelveticaBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,  // 20-2F
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,  // 30-3F
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,  // 40-4F
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,  // 50-5F
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,  // 60-6F
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};      // 70-7E

// Base letters of 0xC0..0xFF: accented letters measure as their base letter.
constexpr const char* kBaseLetters = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiionooooo/ouuuuypy";

// Windows-1252 characters at 0x80..0x9F (0 = unassigned).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The decoder hands each WinAnsi byte to a sink: one that appends it to a string (ToWinAnsi) and
// one that adds its width units (measuring without building the string). Both go through the same
// decoding, so a width always matches the bytes the PDF shows.
struct ByteSink {
  std::string& out;
  void operator()(char c) { out += c; }
};

struct UnitSink {
  bool bold;
  long long units = 0;
  void operator()(char c) { units += WinAnsiUnits(static_cast<unsigned char>(c), bold); }
};

template <class Sink>
void AppendCodePoint(std::uint32_t cp, Sink& out) {
  if (cp == 0x09) { out(' '); return; }
  if (cp < 0x20) return;
  if (cp <= 0x7E) { out(static_cast<char>(cp)); return; }
  if (cp >= 0xA0 && cp <= 0xFF) { out(static_cast<char>(cp)); return; }
  if (cp > 0xFF) {
    for (int i = 0; i < 32; ++i) {
      if (kCp1252High[i] == cp) { out(static_cast<char>(0x80 + i)); return; }
    }
  }
  switch (cp) {
    case 0x2002: case 0x2003: case 0x2007: case 0x2009: case 0x200A: case 0x202F: out(' '); return;
    case 0x2010: case 0x2011: case 0x2212: out('-'); return;
    case 0x2190: out('<'); out('-'); return;
    case 0x2192: out('-'); out('>'); return;
    case 0x2248: out('~'); return;
    case 0x2264: out('<'); out('='); return;
    case 0x2265: out('>'); out('='); return;
    default: out('?'); return;
  }
}

// Decodes one segment: a lead byte and the continuation bytes that follow it.
template <class Sink>
void AppendSegment(std::string_view seg, bool last, Sink& out) {
  const unsigned char lead = static_cast<unsigned char>(seg[0]);
  size_t i = 1;
  if (lead < 0x80) {
    AppendCodePoint(lead, out);
  } else if (lead >= 0xC0 && lead <= 0xF7) {
    const size_t need = lead <= 0xDF ? 1 : (lead <= 0xEF ? 2 : 3);
    std::uint32_t cp = lead & (lead <= 0xDF ? 0x1F : (lead <= 0xEF ? 0x0F : 0x07));
    size_t got = 0;
    while (got < need && i < seg.size()) {
      cp = (cp << 6) | (static_cast<unsigned char>(seg[i]) & 0x3F);
      ++got;
      ++i;
    }
    if (got == need || last) AppendCodePoint(cp, out);  // an unfinished sequence at the end keeps its bits
    else out('?');                                       // cut short by the next character
  } else {
    out('?');  // a stray continuation byte or 0xF8..0xFF
  }
  for (; i < seg.size(); ++i) out('?');  // continuation bytes beyond the sequence
}

}  // namespace

size_t NextSegmentEnd(std::string_view text, size_t pos) {
  size_t end = pos + 1;
  while (end < text.size() && IsContinuation(static_cast<unsigned char>(text[end]))) ++end;
  return end;
}

std::string ToWinAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = NextSegmentEnd(text, pos);
    ByteSink sink{out};
    AppendSegment(text.substr(pos, end - pos), end == text.size(), sink);
    pos = end;
  }
  return out;
}

int WinAnsiUnits(unsigned char c, bool bold) {
  if (c >= 0x20 && c <= 0x7E) return bold ? kHelveticaBold[c - 0x20] : kHelvetica[c - 0x20];
  if (c < 0x80) return 0;
  switch (c) {
    case 0x80: case 0x86: case 0x87: case 0x96: case 0xAB: case 0xBB: return 556;
    case 0x82: case 0x91: case 0x92: return bold ? 278 : 222;
    case 0x84: case 0x93: case 0x94: return bold ? 500 : 333;
    case 0x85: case 0x89: case 0x97: case 0x99: case 0xC6: return 1000;
    case 0x8B: case 0x9B: case 0xB2: case 0xB3: case 0xB9: return 333;
    case 0x95: return 350;
    case 0xA0: case 0xB7: return 278;
    case 0xA9: case 0xAE: return 737;
    case 0xB0: return 400;
    case 0xBC: case 0xBD: case 0xBE: return 834;
    case 0xD7: case 0xF7: return 584;
    case 0xDF: return 611;
    case 0xE6: return 889;
    case 0xEC: case 0xED: case 0xEE: case 0xEF: return 278;
    default: break;
  }
  if (c < 0xC0) return 556;
  return WinAnsiUnits(static_cast<unsigned char>(kBaseLetters[c - 0xC0]), bold);
}

int SegmentUnits(std::string_view segment, bool last, bool bold) {
  UnitSink sink{bold};
  AppendSegment(segment, last, sink);
  return static_cast<int>(sink.units);
}

long long RbTextUnits(std::string_view text, bool bold, bool followed) {
  const short* ascii = bold ? kHelveticaBold : kHelvetica;
  UnitSink sink{bold};
  const size_t n = text.size();
  size_t pos = 0;
  while (pos < n) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    // A printable ASCII byte that no continuation byte follows is a segment of its own.
    if (c >= 0x20 && c <= 0x7E && (pos + 1 == n || !IsContinuation(static_cast<unsigned char>(text[pos + 1])))) {
      sink.units += ascii[c - 0x20];
      ++pos;
      continue;
    }
    const size_t end = NextSegmentEnd(text, pos);
    AppendSegment(text.substr(pos, end - pos), end == n && !followed, sink);
    pos = end;
  }
  return sink.units;
}

double RbTextWidth(std::string_view text, double size, bool bold) {
  return static_cast<double>(RbTextUnits(text, bold, false)) * size / 1000;
}

}  // namespace cinema
