// PDF page content: the operator text of every operation kind, byte for byte.
#include <gtest/gtest.h>

#include "report/pdf/report_pdf_content.h"

using namespace cinema;

namespace {

// Renders hand-built page operations with PdfPageContent and compares the returned operator text
// with literal strings. The operations measure y downwards from the top of the page while PDF
// measures it upwards, so the expected boxes sit at 841.89 - y - h and text baselines at 841.89 -
// y. The helpers fill in kind and geometry, and a test then sets colour, text or clip on the
// returned copy. Picture tests also pass a table keyed by block and frame, which supplies object
// number, pixel size and resource name.
RbPageOp Op(int kind, double x, double y, double w, double h) {
  RbPageOp op;
  op.kind = kind;
  op.x = x;
  op.y = y;
  op.w = w;
  op.h = h;
  return op;
}

// With the default empty table no picture can be found, so this form suits operations that draw
// without images.
std::string Content(std::vector<RbPageOp> ops, const PdfImageTable& images = {}) {
  return PdfPageContent(RbPage{std::move(ops)}, images).content;
}

PdfImageTable Images() {
  PdfImageTable images;
  images[{3, 0}] = PdfImage{6, 1600, 900, "Im1"};
  images[{3, 1}] = PdfImage{7, 900, 1600, "Im2"};
  // The zero width makes this entry present but not drawable, which is a different case from a key
  // that is absent.
  images[{3, 2}] = PdfImage{8, 0, 900, "Im3"};
  return images;
}

RbPageOp Picture(int frame, double x, double y, double w, double h) {
  RbPageOp op = Op(kRbOpPicture, x, y, w, h);
  op.pictureBlockId = 3;
  op.pictureFrameIndex = frame;
  return op;
}

}  // namespace

TEST(ReportPdfContent, FilledRectanglesAndTheLayoutBackground) {
  RbPageOp white = Op(kRbOpFill, 0, 0, 595.28, 841.89);
  white.colour = {1, 1, 1};
  EXPECT_EQ(Content({white}), "1.000 1.000 1.000 rg\n0.00 0.00 595.28 841.89 re\nf\n");

  // The layout's 560 x 792 units scale to the A4 page: 560 units become 595.28 points, about 1.063
  // points per unit.
  RbPageOp paper = Op(kRbOpFill, 0, 0, 560 * RbPointsPerUnit, 792 * RbPointsPerUnit);
  paper.colour = RbPaper;
  EXPECT_EQ(Content({paper}), "0.953 0.953 0.953 rg\n0.00 0.00 595.28 841.89 re\nf\n");
}

TEST(ReportPdfContent, StrokesLieInsideTheirRectangleAndDashesReset) {
  // PDF centres a stroke on its path, so the path moves in by half the line width. With width 1
  // the box 10, 20, 100 x 50 becomes x 10.5, y 841.89 - 70 + 0.5 = 772.39, and 99 x 49.
  RbPageOp stroke = Op(kRbOpStroke, 10, 20, 100, 50);
  stroke.lineWidth = 1;
  stroke.colour = RbLineGrey;
  EXPECT_EQ(Content({stroke}), "0.812 0.812 0.812 RG 1.00 w\n10.50 772.39 99.00 49.00 re\nS\n");

  stroke.lineWidth = 0.5;
  // The dash pattern is graphics state that would carry over to later strokes, hence the closing
  // "[] 0 d".
  stroke.dashed = true;
  EXPECT_EQ(Content({stroke}),
            "0.812 0.812 0.812 RG 0.50 w\n[1.50 1.50] 0 d\n10.25 772.14 99.50 49.50 re\nS\n[] 0 d\n");
}

TEST(ReportPdfContent, RulesAreBarsOfTheLineWidth) {
  // The bar is filled, not stroked, so its height is h and its lower edge is 841.89 - 57.4 - 1.063
  // = 783.43.
  RbPageOp rule = Op(kRbOpRule, 46.772, 57.4, 501.733, 1.063);
  rule.lineWidth = 1.063;
  EXPECT_EQ(Content({rule}), "0.000 0.000 0.000 rg\n46.77 783.43 501.73 1.06 re\nf\n");
}

TEST(ReportPdfContent, TextRunsAreCompleteTextObjectsWithEscapedStrings) {
  RbPageOp title = Op(kRbOpText, 44, 100, 0, 0);
  title.text = "Title";
  title.fontSize = 24;
  title.bold = true;
  EXPECT_EQ(Content({title}), "BT /F2 24.00 Tf 0.000 0.000 0.000 rg 44.00 741.89 Td (Title) Tj ET\n");

  RbPageOp text = Op(kRbOpText, 10, 20, 0, 0);
  // One string covers the separate conversions: brackets and backslash are escaped, the tab
  // becomes a space, e acute becomes the octal WinAnsi byte 351, and the minus sign U+2212 falls
  // back to a hyphen.
  text.text = "(a)\\b\tc\xC3\xA9\xE2\x88\x92";
  text.colour = RbMuted;
  EXPECT_EQ(Content({text}), "BT /F1 10.00 Tf 0.431 0.431 0.431 rg 10.00 821.89 Td (\\(a\\)\\\\b c\\351-) Tj ET\n");
}

TEST(ReportPdfContent, TextStringsBeyondAsciiAreUtf16WithAByteOrderMark) {
  // Octal 376 377 is the byte-order mark, and each UTF-16 byte is then escaped by itself, so
  // printable ones stay readable. U+1F3A5 becomes D83C DFA5, whose second byte 3C appears as "<".
  const struct {
    std::string utf8;
    std::string pdf;
  } cases[] = {
      {"Plan (v2)", "(Plan \\(v2\\))"},
      {"", "()"},
      {"\xE2\x80\x94", "(\\376\\377 \\024)"},                             // em dash U+2014
      {"\xE2\x82\xAC\xC2\xA0", "(\\376\\377 \\254\\000\\240)"},           // euro sign, no-break space
      {"\xCE\xA6", "(\\376\\377\\003\\246)"},                                // Greek capital phi
      {"\xF0\x9F\x8E\xA5", "(\\376\\377\\330<\\337\\245)"},                 // U+1F3A5 as a surrogate pair
      {"a\xC3", "(\\376\\377\\000a\\377\\375)"},                             // cut sequence: U+FFFD
      {"\xC0\xAF", "(\\376\\377\\377\\375\\377\\375)"},                     // overlong: U+FFFD per byte
      {"\xED\xA0\x80", "(\\376\\377\\377\\375\\377\\375\\377\\375)"},    // surrogate code point
      {"tab\t", "(\\376\\377\\000t\\000a\\000b\\000\\011)"},                 // control byte: not plain ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(PdfTextString(c.utf8), c.pdf) << c.utf8;
}

TEST(ReportPdfContent, PdfStringEscapesEveryByteOutsidePrintableAscii) {
  EXPECT_EQ(PdfString("plain"), "(plain)");
  EXPECT_EQ(PdfString("\xE9\x7F\n"), "(\\351\\177\\012)");
  EXPECT_EQ(PdfString("a(b)c\\"), "(a\\(b\\)c\\\\)");
  EXPECT_EQ(PdfString(""), "()");
  EXPECT_EQ(PdfColor(0.184, 0.498, 0.847), "0.184 0.498 0.847");
  EXPECT_EQ(PdfRect(0, 0, 10, 841.8903), "0.00 0.00 10.00 841.89 re\n");
}

TEST(ReportPdfContent, PicturesCoverTheirFrameCentred) {
  const PdfImageTable images = Images();
  // Covering takes the larger of the two scales: 100/900 makes the 1600 x 900 image 177.78 x 100.
  // Half the excess width goes to the left, 44 - 38.89 = 5.11, and the clip cuts off what lies
  // outside the frame.
  const PdfPageText wide = PdfPageContent(RbPage{{Picture(0, 44, 200, 100, 100)}}, images);
  EXPECT_EQ(wide.content, "q\n44.00 541.89 100.00 100.00 re\nW n\n177.78 0 0 100.00 5.11 541.89 cm /Im1 Do\nQ\n");
  EXPECT_EQ(wide.xobjects, "/Im1 6 0 R ");

  // Here the excess is vertical, so the lower edge drops from 541.89 by 38.89 to 503.00.
  const PdfPageText tall = PdfPageContent(RbPage{{Picture(1, 44, 200, 100, 100)}}, images);
  EXPECT_EQ(tall.content, "q\n44.00 541.89 100.00 100.00 re\nW n\n100.00 0 0 177.78 44.00 503.00 cm /Im2 Do\nQ\n");
}

TEST(ReportPdfContent, APictureShownTwiceIsListedOnce) {
  const PdfPageText page =
      PdfPageContent(RbPage{{Picture(0, 0, 0, 50, 50), Picture(1, 0, 0, 50, 50), Picture(0, 60, 0, 50, 50)}}, Images());
  EXPECT_EQ(page.xobjects, "/Im1 6 0 R /Im2 7 0 R ");
  size_t draws = 0;
  for (size_t at = page.content.find("/Im1 Do"); at != std::string::npos; at = page.content.find("/Im1 Do", at + 1)) {
    ++draws;
  }
  EXPECT_EQ(draws, 2u);

  // "/Im1" is a prefix of "/Im10". With the longer name listed first, a plain substring search
  // would take Im1 for already listed and drop it.
  PdfImageTable many;
  many[{1, 0}] = PdfImage{16, 10, 10, "Im10"};
  many[{1, 1}] = PdfImage{7, 10, 10, "Im1"};
  RbPageOp first = Picture(0, 0, 0, 5, 5);
  first.pictureBlockId = 1;
  RbPageOp second = first;
  second.pictureFrameIndex = 1;
  EXPECT_EQ(PdfPageContent(RbPage{{first, second}}, many).xobjects, "/Im10 16 0 R /Im1 7 0 R ");
}

TEST(ReportPdfContent, MissingPicturesAndUnknownKindsDrawNothingButKeepTheirClip) {
  RbPageOp missing = Picture(9, 10, 20, 30, 40);
  missing.clip = true;
  missing.clipX = 10;
  missing.clipY = 20;
  missing.clipW = 30;
  missing.clipH = 40;
  RbPageOp unknown = missing;
  unknown.kind = 7;
  // This operation has no clip of its own, so it adds nothing at all; the expected text holds just
  // the clips of the other two.
  RbPageOp empty = Picture(2, 10, 20, 30, 40);  // an image whose width is below 1
  const std::string clip = "q\n10.00 781.89 30.00 40.00 re\nW n\nQ\n";
  const PdfPageText page = PdfPageContent(RbPage{{missing, unknown, empty}}, Images());
  EXPECT_EQ(page.content, clip + clip);
  EXPECT_TRUE(page.xobjects.empty());
  EXPECT_EQ(Content({}), "");
}
