// Page content streams: every operation sets its own colour, width and font, and saves and
// restores the graphics state only around clips and pictures.
#include "report/pdf/report_pdf_content.h"

#include <algorithm>
#include <cstdio>

#include "report/model/report_number_text.h"
#include "report/layout/report_text_metrics.h"

namespace cinema {

namespace {

// Turns a page's drawing operations into PDF content stream text and gathers the image resources
// that text refers to. PdfPageContent writes the operations in order, so later ones paint over
// earlier ones. Page operations measure y downwards from the top edge while PDF measures upwards
// from the bottom, so every y is subtracted from kRbPdfPageHeight on output. The string helpers
// escape bytes so that text can stand inside a PDF literal.
std::string F2(double v) { return RbFixed(v, 2); }

std::string Color(const RbColor& c) { return PdfColor(c.r, c.g, c.b); }

void AppendPicture(const RbPageOp& op, const PdfImageTable& images, PdfPageText& out) {
  // A frame without a usable picture draws nothing and adds no resource entry.
  const auto it = images.find({op.pictureBlockId, op.pictureFrameIndex});
  if (it == images.end()) return;
  const PdfImage& image = it->second;
  if (image.width < 1 || image.height < 1) return;

  // The slash and the trailing space make the search match whole names: "/A1 " is not found inside
  // "/A12 ". Each image is thus listed once per page however often it is drawn.
  if (out.xobjects.find("/" + image.name + " ") == std::string::npos) {
    out.xobjects += "/" + image.name + " " + std::to_string(image.objectNumber) + " 0 R ";
  }
  // Cover the frame, centred; the clip cuts off the overflow.
  const double a = static_cast<double>(image.width) / image.height;
  const double f = op.w / std::max(op.h, 0.000001);
  double dw, dh, left, top;
  // A picture wider in shape than its frame fills the height and overflows sideways: 1600 x 900 in
  // a 100 x 100 frame gives dh = 100, dw = 177.78 and a left edge 38.89 before the frame.
  if (f < a) {
    dh = op.h;
    dw = op.h * a;
    left = op.x - (dw - op.w) / 2;
    top = op.y;
  } else {
    dw = op.w;
    dh = op.w / a;
    left = op.x;
    top = op.y - (dh - op.h) / 2;
  }
  // PDF draws an image into a unit square, which the matrix scales to dw x dh and moves to its
  // lower left corner. The q and Q pair keeps both clip and matrix from reaching later operations.
  out.content += "q\n" + PdfRect(op.x, op.y, op.w, op.h) + "W n\n";
  out.content += F2(dw) + " 0 0 " + F2(dh) + " " + F2(left) + " " + F2(kRbPdfPageHeight - top - dh) + " cm /" +
                 image.name + " Do\nQ\n";
}

}  // namespace

std::string PdfString(const std::string& bytes) {
  std::string out = "(";
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char octal[8];
      // Always three octal digits, so a digit that follows is not read as part of the escape: a
      // line feed before "5" becomes \0125.
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

namespace {

// The code point of the UTF-8 sequence at `pos` and its length; a malformed, overlong or surrogate
// sequence, or one beyond U+10FFFF, reads as U+FFFD of one byte.
std::pair<char32_t, size_t> DecodeUtf8(std::string_view text, size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1};
  size_t need = 0;
  // C0 and C1 could only start overlong forms, and leads above F4 only values beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) need = 1;
  else if (lead >= 0xE0 && lead <= 0xEF) need = 2;
  else if (lead >= 0xF0 && lead <= 0xF4) need = 3;
  // Also catches stray continuation bytes and sequences cut off by the end of the text. The length
  // of 1 lets the caller resume at the next byte.
  if (need == 0 || pos + need >= text.size()) return {0xFFFD, 1};
  char32_t cp = lead & (need == 1 ? 0x1F : (need == 2 ? 0x0F : 0x07));
  for (size_t i = 1; i <= need; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[pos + i]);
    if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
  return {cp, need + 1};
}

// High byte first, to match the FE FF mark that PdfTextString writes. The unit must be below
// 0x10000.
void AppendUtf16Unit(char32_t unit, std::string& out) {
  out += static_cast<char>(unit >> 8);
  out += static_cast<char>(unit & 0xFF);
}

}  // namespace

// Printable ASCII is written as it is; anything else, control characters included, becomes UTF-16
// with a byte order mark.
std::string PdfTextString(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c >= 32 && c <= 126;
  if (ascii) return PdfString(std::string(utf8));

  std::string bytes = "\xFE\xFF";
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto [cp, length] = DecodeUtf8(utf8, pos);
    if (cp >= 0x10000) {
      // Surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
      AppendUtf16Unit(0xD800 + ((cp - 0x10000) >> 10), bytes);
      AppendUtf16Unit(0xDC00 + ((cp - 0x10000) & 0x3FF), bytes);
    } else {
      AppendUtf16Unit(cp, bytes);
    }
    pos += length;
  }
  return PdfString(bytes);
}

// Adds only the path; the caller appends the operator that fills, strokes or clips. PDF anchors a
// rectangle at its lower edge, hence y + h is subtracted.
std::string PdfRect(double x, double y, double w, double h) {
  return F2(x) + " " + F2(kRbPdfPageHeight - y - h) + " " + F2(w) + " " + F2(h) + " re\n";
}

std::string PdfColor(double r, double g, double b) {
  return RbFixed(r, 3) + " " + RbFixed(g, 3) + " " + RbFixed(b, 3);
}

PdfPageText PdfPageContent(const RbPage& page, const PdfImageTable& images) {
  PdfPageText out;
  for (const RbPageOp& op : page.ops) {
    // The Q after the switch must match this q, or the clip would stay on for the rest of the
    // page.
    if (op.clip) out.content += "q\n" + PdfRect(op.clipX, op.clipY, op.clipW, op.clipH) + "W n\n";
    switch (op.kind) {
      case kRbOpFill:
        out.content += Color(op.colour) + " rg\n" + PdfRect(op.x, op.y, op.w, op.h) + "f\n";
        break;
      case kRbOpStroke: {
        const double lw = op.lineWidth;
        out.content += Color(op.colour) + " RG " + F2(lw) + " w\n";
        if (op.dashed) {
          const std::string d = F2(3 * lw);
          out.content += "[" + d + " " + d + "] 0 d\n";
        }
        // A stroke is centred on its path, so the path is inset by half the line width: 100 wide
        // with a line of 2 gives a path 98 wide whose ink spans exactly 100.
        out.content += PdfRect(op.x + lw / 2, op.y + lw / 2, op.w - lw, op.h - lw) + "S\n";
        // The dash pattern would otherwise carry over to later strokes, as no saved state
        // surrounds this one.
        if (op.dashed) out.content += "[] 0 d\n";
        break;
      }
      case kRbOpRule:
        out.content += Color(op.colour) + " rg\n" + PdfRect(op.x, op.y, op.w, op.lineWidth) + "f\n";
        break;
      case kRbOpText:
        // Conversion to the font's encoding comes before escaping, because PdfString works on the
        // final bytes.
        out.content += std::string("BT ") + (op.bold ? "/F2" : "/F1") + " " + F2(op.fontSize) + " Tf " +
                       Color(op.colour) + " rg " + F2(op.x) + " " + F2(kRbPdfPageHeight - op.y) + " Td " +
                       PdfString(ToWinAnsi(op.text)) + " Tj ET\n";
        break;
      case kRbOpPicture:
        AppendPicture(op, images, out);
        break;
      default:
        break;
    }
    if (op.clip) out.content += "Q\n";
  }
  return out;
}

}  // namespace cinema
