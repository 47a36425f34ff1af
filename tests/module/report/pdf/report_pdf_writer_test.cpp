// PDF file writer: object numbering, cross-reference offsets, shared images, Info dictionary,
// qpdf's verdict on the files, and the failures that must leave an existing file alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "report/pdf/report_pdf_writer.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

// Turns small pages into PDF bytes with BuildPdfBytes, or into a file with WritePdf, then checks
// them as text, through their cross-reference table and with qpdf and pdfinfo. Objects 1 to 5 are
// the catalogue, page list, two fonts and Info dictionary; pictures follow from 6 in order of
// first use, then a content stream and a page object per page. Pictures reach the builder through
// a lookup callback whose calls are counted. The file tests place old contents at the target and
// count folder entries afterwards, which reveals both damage and leftover temporary files.
RbPageOp Picture(int block, int frame) {
  RbPageOp op;
  op.kind = kRbOpPicture;
  op.x = 50;
  op.y = 60;
  op.w = 200;
  op.h = 120;
  op.pictureBlockId = block;
  op.pictureFrameIndex = frame;
  return op;
}

RbPage TextPage(const std::string& text) {
  RbPage page;
  EmitText(page.ops, 60, 80, text, 12, false, RbInk);
  return page;
}

// Pictures for (block 4, frames 0 and 1), counting the lookups.
struct PictureSource {
  // The sizes given here must match the ones Lookup reports, because the tests compare the image
  // dictionaries with them.
  std::string first = MakeJpeg(32, 18, 0.1);
  std::string second = MakeJpeg(24, 24, 0.8);
  int calls = 0;
  RbJpegLookup Lookup() {
    // The callback captures this, so the source has to outlive the build that uses it.
    return [this](int block, int frame, RbJpegPicture& picture) {
      // Counting comes before the refusal, so lookups that deliver nothing are included.
      ++calls;
      if (block != 4 || frame > 1) return false;
      picture.width = frame == 0 ? 32 : 24;
      picture.height = frame == 0 ? 18 : 24;
      picture.jpeg = frame == 0 ? first : second;
      return true;
    };
  }
};

// Offsets of the cross-reference table: every entry must point at its object's header.
void ExpectExactCrossReference(const std::string& pdf, int size) {
  // Searching from the end finds the closing keyword even if the same bytes occur earlier in
  // stream data.
  const size_t start = pdf.rfind("startxref\n");
  ASSERT_NE(start, std::string::npos);
  const size_t xref = std::stoull(pdf.substr(start + 10));
  ASSERT_EQ(pdf.compare(xref, 7, "xref\n0 "), 0);
  ASSERT_EQ(pdf.compare(xref, 7 + std::to_string(size).size() + 1, "xref\n0 " + std::to_string(size) + "\n"), 0);
  // Starting at xref + 5 skips the line feed after "xref", so the search finds the end of the "0
  // <size>" line and the entries begin right behind it.
  const size_t entries = pdf.find('\n', xref + 5) + 1;
  ASSERT_EQ(pdf.compare(entries, 20, "0000000000 65535 f \n"), 0);
  for (int n = 1; n < size; ++n) {
    // Entries have a fixed length of 20 bytes: ten offset digits, then a ten-byte tail with
    // generation, type letter and line end. That is why entry n can be addressed by
    // multiplication, and why a tail of another length would shift the later ones.
    const std::string entry = pdf.substr(entries + 20 * n, 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n") << n;
    const size_t offset = std::stoull(entry.substr(0, 10));
    const std::string head = std::to_string(n) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << n;
  }
  EXPECT_NE(pdf.find("trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Info 5 0 R >>\n"), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "\n%%EOF\n");
}

// Returns the object numbers in the order they stand in the file, which differs from numeric order
// because the page list and the catalogue are written last.
std::vector<int> ObjectOrder(const std::string& pdf) {
  std::vector<int> order;
  const std::regex header("(^|\n)(\\d+) 0 obj\n");
  // Image streams hold binary data, so scan object headers only where "endobj" left off.
  size_t pos = 0;
  while (true) {
    std::smatch match;
    // The match holds iterators into this string, so it needs a named copy that lives until the
    // match has been read.
    const std::string rest = pdf.substr(pos);
    if (!std::regex_search(rest, match, header)) break;
    order.push_back(std::stoi(match[2]));
    pos += match.position(0) + match.length(0);
    const size_t end = pdf.find("\nendobj\n", pos);
    if (end == std::string::npos) break;
    // The marker has 8 bytes; advancing by 7 leaves its last line feed in front of the next
    // header, where the pattern expects it.
    pos = end + 7;
  }
  return order;
}

void ExpectQpdfAccepts(const std::filesystem::path& file) {
  std::string output;
  EXPECT_TRUE(QpdfCheck(file, output)) << file << "\n" << output;
}

}  // namespace

TEST(ReportPdfWriter, OnePageWithoutPicturesHasSevenObjects) {
  // The creation date is passed in as text, so the bytes do not depend on the clock.
  const std::string pdf = BuildPdfBytes({TextPage("Hello")}, "Report", {}, "D:20261221093000");
  EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  // Five fixed objects plus content stream 6 and page 7 make seven; the table size of 8 below adds
  // entry 0.
  EXPECT_EQ(ObjectOrder(pdf), (std::vector<int>{3, 4, 5, 6, 7, 2, 1}));
  ExpectExactCrossReference(pdf, 8);
  EXPECT_NE(pdf.find("3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"),
            std::string::npos);
  EXPECT_NE(pdf.find("5 0 obj\n<< /Title (Report) /Producer (Kestrove for Cinema 4D) /CreationDate (D:20261221093000) >>"),
            std::string::npos);
  EXPECT_NE(pdf.find("7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 3 0 R "
                     "/F2 4 0 R >> >> /Contents 6 0 R >>\nendobj\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("2 0 obj\n<< /Type /Pages /Kids [7 0 R ] /Count 1 >>"), std::string::npos);
  EXPECT_NE(pdf.find("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>"), std::string::npos);
  // /Length counts this text alone. The line feed the writer puts before "endstream" is not part
  // of it.
  const std::string content = "BT /F1 12.00 Tf 0.125 0.125 0.125 rg 60.00 761.89 Td (Hello) Tj ET\n";
  EXPECT_NE(pdf.find("6 0 obj\n<<  /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                     "\nendstream\nendobj\n"),
            std::string::npos);
}

// Four picture operations name two distinct pictures, so two lookups suffice. The numbers run 6
// and 7 for the images, then 8/9, 10/11 and 12/13 for the content and page pairs, 13 objects in
// all.
TEST(ReportPdfWriter, ThreePagesWithTwoPicturesStoreEachPictureOnce) {
  RbPage first = TextPage("One");
  first.ops.push_back(Picture(4, 0));
  RbPage second = TextPage("Two");
  second.ops.push_back(Picture(4, 1));
  second.ops.push_back(Picture(4, 0));
  RbPage third = TextPage("Three");
  third.ops.push_back(Picture(4, 0));
  PictureSource source;
  const std::string pdf = BuildPdfBytes({first, second, third}, "Report", source.Lookup(), "D:20261221093000");

  EXPECT_EQ(source.calls, 2);
  EXPECT_EQ(ObjectOrder(pdf), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 2, 1}));
  ExpectExactCrossReference(pdf, 14);
  EXPECT_NE(pdf.find("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 32 /Height 18 /ColorSpace /DeviceRGB "
                     "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
                     std::to_string(source.first.size()) + " >>\nstream\n" + source.first + "\nendstream\nendobj\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("7 0 obj\n<< /Type /XObject /Subtype /Image /Width 24 /Height 24"), std::string::npos);
  EXPECT_NE(pdf.find("/Resources << /Font << /F1 3 0 R /F2 4 0 R >> /XObject << /Im1 6 0 R >> >> /Contents 8 0 R"),
            std::string::npos);
  // Names belong to the document while the listing follows the drawing order of the page, so the
  // second page has Im2 before Im1.
  EXPECT_NE(pdf.find("/XObject << /Im2 7 0 R /Im1 6 0 R >> >> /Contents 10 0 R"), std::string::npos);
  EXPECT_NE(pdf.find("/XObject << /Im1 6 0 R >> >> /Contents 12 0 R"), std::string::npos);
  EXPECT_NE(pdf.find("<< /Type /Pages /Kids [9 0 R 11 0 R 13 0 R ] /Count 3 >>"), std::string::npos);

  const std::filesystem::path file = ScratchFolder("three_pages") / "three_pages.pdf";
  WriteFile(file, pdf);
  ExpectQpdfAccepts(file);
}

// A refused picture takes neither a name nor an object number. The first one delivered is block 4
// frame 1, so that one becomes Im1 in object 6 with width 24, although frame 0 has the lower
// index.
TEST(ReportPdfWriter, PicturesThatDoNotArriveAreLeftOutAndAskedForAgain) {
  RbPage page = TextPage("Pictures");
  page.ops.push_back(Picture(9, 0));  // never delivered
  page.ops.push_back(Picture(4, 1));
  page.ops.push_back(Picture(9, 0));
  page.ops.push_back(Picture(4, 0));
  PictureSource source;
  const std::string pdf = BuildPdfBytes({page}, "Report", source.Lookup(), "D:20261221093000");
  // Block 9 is asked for twice and the two delivered pictures once each. Failures are not
  // remembered, successes are.
  EXPECT_EQ(source.calls, 4);  // the missing picture is asked for at each of its operations
  EXPECT_NE(pdf.find("/XObject << /Im1 6 0 R /Im2 7 0 R >>"), std::string::npos);
  EXPECT_NE(pdf.find("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 24"), std::string::npos);
  ExpectExactCrossReference(pdf, 10);

  // An empty std::function throws when called, so the builder has to test the lookup before using
  // it. The result is the plain seven-object file.
  const std::string none = BuildPdfBytes({page}, "Report", {}, "D:20261221093000");
  EXPECT_EQ(none.find("/XObject"), std::string::npos);
  ExpectExactCrossReference(none, 8);
}

TEST(ReportPdfWriter, EmptyPageHasAZeroLengthStream) {
  const std::string pdf = BuildPdfBytes({RbPage{}}, "", {}, "D:20261221093000");
  // Two line feeds stand between "stream" and "endstream": one ends the keyword line, the other
  // precedes "endstream", and neither counts towards the length.
  EXPECT_NE(pdf.find("6 0 obj\n<<  /Length 0 >>\nstream\n\nendstream\nendobj\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Title ()"), std::string::npos);
}

TEST(ReportPdfWriter, TitleIsEscapedInTheInfoDictionary) {
  const std::string pdf = BuildPdfBytes({RbPage{}}, "Cafe (draft) \\ v2", {}, "D:20261221093000");
  EXPECT_NE(pdf.find("/Title (Cafe \\(draft\\) \\\\ v2) /Producer (Kestrove for Cinema 4D)"), std::string::npos);
  // Beyond ASCII the title is UTF-16BE with a byte-order mark, still escaped byte by byte.
  const std::string accented = BuildPdfBytes({RbPage{}}, "Caf\xC3\xA9 (", {}, "D:20261221093000");
  EXPECT_NE(accented.find("/Title (\\376\\377\\000C\\000a\\000f\\000\\351\\000 \\000\\() /Producer"), std::string::npos);
  // tm counts years from 1900 and months from 0, so 11 means December, and one-digit fields are
  // padded: day 1, 07:05:09 gives 01070509.
  tm date{};
  date.tm_year = 2026 - 1900;
  date.tm_mon = 11;
  date.tm_mday = 1;
  date.tm_hour = 7;
  date.tm_min = 5;
  date.tm_sec = 9;
  EXPECT_EQ(PdfDateText(date), "D:20261201070509");
}

TEST(ReportPdfWriter, PdfReadersShowTheTitleAsWritten) {
  // An em dash, a euro sign, a no-break space and a Greek word: WinAnsi bytes would read as other
  // characters (the em dash as a caron S) or not at all.
  const std::string title = "Lights on the Hall \xE2\x80\x94 Show 2026 \xC2\xB7 12\xC2\xA0\xE2\x82\xAC \xCE\xA6\xCF\x89\xCF\x82";
  RbReport report = NewReport();
  report.title = title;
  const std::filesystem::path file = ScratchFolder("info_title") / "info_title.pdf";
  std::string error;
  ASSERT_TRUE(WritePdf(file, {TextPage(title)}, report, {}, error)) << error;
  EXPECT_EQ(PdfInfoField(file, "Title"), title);
  EXPECT_EQ(PdfInfoField(file, "Producer"), "Kestrove for Cinema 4D");
  ExpectQpdfAccepts(file);
  // The page text stays in WinAnsi.
  EXPECT_NE(ReadFile(file).find("(Lights on the Hall \\227 Show 2026 \\267 12\\240\\200 ??" "?) Tj"), std::string::npos);
}

TEST(ReportPdfWriter, WritesTheFileAndReplacesAnOldOneWithoutLeftovers) {
  const std::filesystem::path folder = ScratchFolder("write");
  const std::filesystem::path file = folder / "report.pdf";
  WriteFile(file, "old contents");
  RbReport report = NewReport();
  report.title = "Written (test)";
  PictureSource source;
  RbPage page = TextPage("Hello \xE2\x80\x94 world");
  page.ops.push_back(Picture(4, 0));
  // A marker instead of an empty string shows that success does not even clear the caller's error
  // text.
  std::string error = "untouched";
  ASSERT_TRUE(WritePdf(file, {page, TextPage("Second page")}, report, source.Lookup(), error));
  EXPECT_EQ(error, "untouched");
  const std::string pdf = ReadFile(file);
  EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
  // WritePdf takes the date from the clock, so only its shape can be checked: 14 digits.
  EXPECT_TRUE(std::regex_search(pdf, std::regex("/CreationDate \\(D:\\d{14}\\) >>")));
  // One entry means the report itself and no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  ExpectQpdfAccepts(file);
}

TEST(ReportPdfWriter, NoPageIsAnErrorThatLeavesTheFileUntouched) {
  const std::filesystem::path folder = ScratchFolder("no_page");
  const std::filesystem::path file = folder / "report.pdf";
  WriteFile(file, "old contents");
  std::string error;
  EXPECT_FALSE(WritePdf(file, {}, NewReport(), {}, error));
  EXPECT_EQ(error, "The report has no page.");
  EXPECT_EQ(ReadFile(file), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// Each target that cannot be written keeps the sentence a user knows and adds what the system says
// about it; what stood at the target stays as it was, with nothing left beside it.
TEST(ReportPdfWriter, UnwritableTargetsReportTheWriteErrorWithTheSystemsReason) {
  const std::filesystem::path folder = ScratchFolder("unwritable");
  const std::string sentence = "The file could not be written. Is it open in another application?";
  WriteFile(folder / "plain.txt", "a file");
  // Opening a FIFO for writing can block until a reader appears, so the target's type has to be
  // recognised without a plain open.
  ASSERT_EQ(mkfifo((folder / "pipe.pdf").c_str(), 0600), 0);
  // The inner folder is there to show afterwards that the contents of the occupied target
  // survived.
  std::filesystem::create_directories(folder / "taken.pdf" / "inner");
  // The relative target resolves inside the same folder, so this link points to itself. Here the
  // loop lies in the parent path, while the loop_a/loop_b pair below puts it at the target.
  std::filesystem::create_directory_symlink("looped", folder / "looped");
  std::filesystem::create_symlink("loop_b.pdf", folder / "loop_a.pdf");
  std::filesystem::create_symlink("loop_a.pdf", folder / "loop_b.pdf");
  const std::string noTemporary = "no temporary file could be created beside the file: ";
  const struct {
    std::filesystem::path target;
    std::string reason;
  } cases[] = {
      {folder / "missing" / "report.pdf", noTemporary + "No such file or directory"},
      {folder / "plain.txt" / "report.pdf", noTemporary + "Not a directory"},
      {folder / "looped" / "report.pdf", noTemporary + "Too many levels of symbolic links"},
      {folder / "pipe.pdf", "a FIFO, not a regular file"},
      {folder / "taken.pdf", "a folder, not a file"},
      {folder / "loop_a.pdf", "the file's symbolic links lead round in a loop"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(WritePdf(c.target, {TextPage("x")}, NewReport(), {}, error)) << c.target;
    EXPECT_EQ(error, sentence + " (" + c.reason + ")") << c.target;
  }
  EXPECT_EQ(ReadFile(folder / "plain.txt"), "a file");
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe.pdf"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.pdf" / "inner"));
  // Six entries are the ones set up above: plain.txt, pipe.pdf, taken.pdf, looped and the two loop
  // links. The iterator does not descend, so "inner" is not counted.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 6);
}

TEST(ReportPdfWriter, AWriteThatFailsHalfwayKeepsTheOldFile) {
  const std::filesystem::path folder = ScratchFolder("halfway");
  const std::filesystem::path file = folder / "report.pdf";
  WriteFile(file, "old contents");
  std::string error;
  RbPage big;
  // Forty lines of 34 characters give at least 1360 bytes of text, well beyond the 512-byte cap,
  // so the write must fail after some bytes could already be stored.
  for (int i = 0; i < 40; ++i) EmitText(big.ops, 60, 80 + 10 * i, "A line long enough to pass the cap", 9, false, RbInk);
  // The new file fails after it was opened.
  bool written = true;
  ASSERT_TRUE(WithFileSizeCap(512, [&] { written = WritePdf(file, {big}, NewReport(), {}, error); }));

  EXPECT_FALSE(written);
  EXPECT_EQ(error,
            "The file could not be written. Is it open in another application? (the file could not be written: File "
            "too large)");
  EXPECT_EQ(ReadFile(file), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}
