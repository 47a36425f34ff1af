// PDF file assembly: objects with recorded offsets, images written once per (block, frame),
// pages with their resources, and an exact cross-reference table.
#include "report/pdf/report_pdf_writer.h"

#include <cstdio>

#include "common/atomic_file_write.h"
#include "report/model/report_clock.h"
#include "report/model/report_number_text.h"
#include "report/pdf/report_pdf_content.h"
#include "report/layout/report_text_metrics.h"

namespace cinema {

namespace {

// Builds the complete PDF in one memory buffer and only then hands it to an atomic file write. The
// functions share a PdfFile: PdfNewObject reserves a number, and PdfObject or PdfStream later
// appends that object and records where it begins. WritePdf calls BuildPdfBytes, which stores the
// images, writes the pages that refer to them, then the page tree and catalog, and ends with the
// table of recorded offsets. Bytes already appended must not shift, or those offsets go wrong.
constexpr const char* kNoPageError = "The report has no page.";
constexpr const char* kWriteError = "The file could not be written. Is it open in another application?";

// BuildPdfBytes reserves these five numbers before any other, so pages can refer to the page tree
// before it is written. The reserving loop there must match this list.
constexpr int kCatalog = 1, kPages = 2, kFontRegular = 3, kFontBold = 4, kInfo = 5;

// Must finish before PdfPageContent runs, because that takes the image names and object numbers
// from the table filled here.
void StoreImages(PdfFile& file, const std::vector<RbPage>& pages, const RbJpegLookup& lookup, PdfImageTable& images) {
  if (!lookup) return;
  int count = 0;
  for (const RbPage& page : pages) {
    for (const RbPageOp& op : page.ops) {
      if (op.kind != kRbOpPicture) continue;
      const std::pair<int, int> key{op.pictureBlockId, op.pictureFrameIndex};
      if (images.count(key)) continue;
      RbJpegPicture picture;
      // A failed or empty picture is skipped before a number is reserved, so no object stays
      // unwritten and the Im names have no gaps.
      if (!lookup(key.first, key.second, picture) || picture.jpeg.empty()) continue;

      PdfImage image;
      image.objectNumber = PdfNewObject(file);
      image.width = picture.width;
      image.height = picture.height;
      image.name = "Im" + std::to_string(++count);
      PdfStream(file, image.objectNumber,
                "/Type /XObject /Subtype /Image /Width " + std::to_string(picture.width) + " /Height " +
                    std::to_string(picture.height) +
                    " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                picture.jpeg);
      images.emplace(key, std::move(image));
    }
  }
}

}  // namespace

int PdfNewObject(PdfFile& file) {
  file.offsets.push_back(0);
  return static_cast<int>(file.offsets.size());
}

void PdfObject(PdfFile& file, int n, const std::string& body) {
  // Object numbers start at 1, the vector at 0. The offset is taken before the append, while
  // size() is still the position of the object's first digit.
  file.offsets[n - 1] = file.bytes.size();
  file.bytes += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
}

void PdfStream(PdfFile& file, int n, const std::string& dict, const std::string& data) {
  file.offsets[n - 1] = file.bytes.size();
  file.bytes += std::to_string(n) + " 0 obj\n<< " + dict + " /Length " + std::to_string(data.size()) +
                " >>\nstream\n";
  file.bytes += data;
  file.bytes += "\nendstream\nendobj\n";
}

std::string PdfDateText(const std::tm& t) {
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0: year 124, month 1, day 9 at 08:05:03 gives
  // D:20240209080503.
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::string BuildPdfBytes(const std::vector<RbPage>& pages, const std::string& title, const RbJpegLookup& lookup,
                          const std::string& creationDate) {
  PdfFile file;
  file.bytes = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  for (int i = 0; i < 5; ++i) PdfNewObject(file);

  PdfObject(file, kFontRegular,
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  PdfObject(file, kFontBold,
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
  PdfObject(file, kInfo,
            "<< /Title " + PdfTextString(title) + " /Producer (Kestrove for Cinema 4D) /CreationDate " +
                PdfString(creationDate) + " >>");

  PdfImageTable images;
  StoreImages(file, pages, lookup, images);

  std::string kids;
  for (const RbPage& page : pages) {
    const PdfPageText text = PdfPageContent(page, images);
    // Two numbers per page, following the images: with two images stored, the first page gets
    // content 8 and page object 9.
    const int content = PdfNewObject(file);
    const int pageObject = PdfNewObject(file);
    PdfStream(file, content, "", text.content);
    std::string resources = "/Font << /F1 " + std::to_string(kFontRegular) + " 0 R /F2 " +
                            std::to_string(kFontBold) + " 0 R >>";
    if (!text.xobjects.empty()) resources += " /XObject << " + text.xobjects + ">>";
    PdfObject(file, pageObject,
              "<< /Type /Page /Parent " + std::to_string(kPages) + " 0 R /MediaBox [0 0 " + RbFixed(595.276, 2) +
                  " " + RbFixed(kRbPdfPageHeight, 2) + "] /Resources << " + resources + " >> /Contents " +
                  std::to_string(content) + " 0 R >>");
    kids += std::to_string(pageObject) + " 0 R ";
  }

  // Written after the pages because /Kids needs all their object numbers; their /Parent entries
  // already point here.
  PdfObject(file, kPages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  PdfObject(file, kCatalog, "<< /Type /Catalog /Pages " + std::to_string(kPages) + " 0 R >>");

  const std::uint64_t xref = file.bytes.size();
  const size_t count = file.offsets.size();
  // Entry 0, the head of the free list, is not in offsets, hence count + 1: nine objects give ten
  // entries.
  file.bytes += "xref\n0 " + std::to_string(count + 1) + "\n0000000000 65535 f \n";
  for (std::uint64_t offset : file.offsets) {
    char entry[32];
    // Readers locate entries by position, so each is exactly 20 bytes: ten digits, space, five
    // digits, space, n, space, line feed.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    file.bytes += entry;
  }
  file.bytes += "trailer\n<< /Size " + std::to_string(count + 1) + " /Root " + std::to_string(kCatalog) +
                " 0 R /Info " + std::to_string(kInfo) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  // A member of a local object is not moved implicitly on return; without std::move the whole file
  // would be copied.
  return std::move(file.bytes);
}

bool WritePdf(const std::filesystem::path& path, const std::vector<RbPage>& pages, const RbReport& report,
              const RbJpegLookup& lookup, std::string& error) {
  if (pages.empty()) {
    error = kNoPageError;
    return false;
  }
  const std::string bytes = BuildPdfBytes(pages, report.title, lookup, PdfDateText(ReportLocalTime()));
  std::string reason;
  if (!vellum_core::WriteFileAtomically(path, bytes, &reason)) {
    // The sentence a user knows, then what the system said (a FIFO, a folder that does not exist ...).
    error = kWriteError;
    if (!reason.empty()) error += " (" + reason + ")";
    return false;
  }
  return true;
}

}  // namespace cinema
