// Greedy line wrapping. A word too wide for the line is cut into pieces by one forward scan over
// its characters that stops one character past the cut, so a long paste without blanks wraps in
// linear time; widths are summed in integer font units exactly as RbTextWidth sums them, and a
// line's width grows by its words' widths instead of being measured again for every word.
#include "report/layout/report_wrap.h"

#include "report/layout/report_text_metrics.h"

namespace cinema {

namespace {

bool Fits(long long units, double size, double limit) {
  return static_cast<double>(units) * size / 1000 <= limit;
}

// A text whose last byte is ASCII measures the same whether or not more text follows.
bool EndsInAscii(std::string_view text) {
  return text.empty() || static_cast<unsigned char>(text.back()) < 0x80;
}

// Whether a lead byte of a multi-byte sequence is followed by fewer continuation bytes than it needs:
// only such a sequence measures differently at the end of a text than before more text.
bool HasUnfinishedSequence(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    const size_t end = lead < 0x80 ? pos + 1 : NextSegmentEnd(text, pos);
    if (lead >= 0xC0 && lead <= 0xF7) {
      const size_t need = lead <= 0xDF ? 1 : (lead <= 0xEF ? 2 : 3);
      if (end - pos - 1 < need) return true;
    }
    pos = end;
  }
  return false;
}

// For a piece that is wider than nothing in particular: whether it fits whole, and otherwise the
// length of the longest prefix ending at a character boundary that fits (the first character when
// none does). `single` tells that the piece is one character.
struct PieceCut {
  bool fits = false;
  bool single = false;
  size_t cut = 0;
};

PieceCut CutPiece(std::string_view piece, double size, bool bold, double limit) {
  PieceCut result;
  const size_t firstEnd = NextSegmentEnd(piece, 0);
  result.single = firstEnd >= piece.size();
  result.cut = firstEnd;
  long long before = 0;  // units of the segments before the current one, each followed by more text
  size_t pos = 0;
  while (pos < piece.size()) {
    const size_t end = NextSegmentEnd(piece, pos);
    const std::string_view seg = piece.substr(pos, end - pos);
    const bool last = end >= piece.size();
    // Width of the prefix that ends after this segment.
    if (Fits(before + SegmentUnits(seg, true, bold), size, limit)) {
      if (last) {
        result.fits = true;
        result.cut = piece.size();
        return result;
      }
      result.cut = end;
    }
    if (last) break;
    before += SegmentUnits(seg, false, bold);
    // Widths only grow from here on: no longer prefix can fit.
    if (!Fits(before, size, limit)) break;
    pos = end;
  }
  return result;
}

}  // namespace

std::vector<std::string> RbWrap(std::string_view text, double size, bool bold, double width) {
  return RbWrap(text, size, bold, width, width);
}

std::vector<std::string> RbWrap(std::string_view text, double size, bool bold, double firstWidth, double width) {
  std::vector<std::string> lines;
  // A one-line text that fits whole is its own single line: with every sequence complete, each
  // candidate line that greedy wrapping would try measures at most the whole text.
  if (!text.empty() && text.back() != '\r' && text.find('\n') == std::string_view::npos && !HasUnfinishedSequence(text) &&
      Fits(RbTextUnits(text, bold, false), size, firstWidth)) {
    lines.emplace_back(text);
    return lines;
  }
  double firstLimit = firstWidth;
  const long long space = WinAnsiUnits(' ', bold);

  size_t paraStart = 0;
  while (true) {
    const size_t feed = text.find('\n', paraStart);
    std::string_view para = text.substr(paraStart, feed == std::string_view::npos ? std::string_view::npos : feed - paraStart);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);

    if (para.empty()) {
      lines.emplace_back();
    } else {
      const size_t start = lines.size();
      auto limit = [&] { return lines.size() == start ? firstLimit : width; };
      std::string line;
      long long lineUnits = 0;  // of the line as followed by a blank
      bool open = false;
      size_t wordStart = 0;
      while (true) {
        const size_t blank = para.find(' ', wordStart);
        const std::string_view word =
            para.substr(wordStart, blank == std::string_view::npos ? std::string_view::npos : blank - wordStart);

        // The candidate "line + blank + word" measures as its three parts: the blank is a segment
        // of its own (with any continuation bytes the word starts with, which measure the same
        // either way), so only the word's last character is measured as ending the text.
        const long long before = open ? lineUnits + space : 0;
        const long long followed = RbTextUnits(word, bold, true);
        const long long ending = EndsInAscii(word) ? followed : RbTextUnits(word, bold, false);
        if (Fits(before + ending, size, limit())) {
          if (open) line += ' ';
          line += word;
          lineUnits = before + followed;
        } else {
          if (open) lines.push_back(line);
          std::string_view piece = word;
          while (true) {
            const PieceCut cut = CutPiece(piece, size, bold, limit());
            if (cut.fits || cut.single) break;
            lines.emplace_back(piece.substr(0, cut.cut));
            piece.remove_prefix(cut.cut);
          }
          line.assign(piece);
          lineUnits = RbTextUnits(piece, bold, true);
        }
        open = true;

        if (blank == std::string_view::npos) break;
        wordStart = blank + 1;
      }
      lines.push_back(std::move(line));
    }
    firstLimit = width;

    if (feed == std::string_view::npos) break;
    paraStart = feed + 1;
  }
  return lines;
}

}  // namespace cinema
