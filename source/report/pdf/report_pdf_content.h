// Content streams of the report's PDF pages: the drawing operators of one laid-out page and the
// images it uses, plus the string, rectangle and colour texts every operator is built from.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "report/layout/report_page_model.h"

namespace cinema {

// One image object of the file: object number, pixel size and resource name ("Im1", "Im2", ...).
struct PdfImage {
  int objectNumber = 0;
  int width = 0;
  int height = 0;
  std::string name;
};

// Images by (block id, frame index).
using PdfImageTable = std::map<std::pair<int, int>, PdfImage>;

struct PdfPageText {
  std::string content;   // printable ASCII and line feeds
  std::string xobjects;  // "/Im1 6 0 R " per image, each once, in order of first use; may be empty
};

// "(" + bytes + ")" with "(", ")" and backslash escaped and every byte outside 32..126 written as
// a backslash and three octal digits.
std::string PdfString(const std::string& bytes);

// A PDF text string (document information such as the title) from UTF-8: printable ASCII stays a
// plain PdfString, anything else becomes UTF-16BE with the byte-order mark FE FF, written through
// PdfString. Malformed UTF-8 becomes U+FFFD; characters beyond U+FFFF become surrogate pairs.
std::string PdfTextString(std::string_view utf8);

// "x bottom w h re\n" with y turned upwards on the A4 page (bottom = 841.89 - y - h), two decimals.
std::string PdfRect(double x, double y, double w, double h);

// "r g b" with three decimals each.
std::string PdfColor(double r, double g, double b);

// The operators of one page (in points, y downward) and the images it shows. A picture without an
// entry in the table, or of an operation kind outside 0 to 4, draws nothing.
PdfPageText PdfPageContent(const RbPage& page, const PdfImageTable& images);

}  // namespace cinema
