// PDF 1.4 writer of the installation report: every laid-out page becomes one PDF page in the
// standard fonts Helvetica and Helvetica-Bold (referenced, never embedded), every distinct rendered
// frame one JPEG image shared by all pages that show it, and the Info dictionary carries the title
// as a PDF text string (UTF-16BE beyond ASCII, so readers show it as typed; page text is WinAnsi).
//
// Host seams: the writer is host-free. Pictures reach it as JPEG bytes through RbJpegLookup, which
// the host edge implements by looking up the frame's bitmap in the render cache and saving it with
// the host's picture saver as JPEG (quality 90) into memory. The file is written with plain C++
// file I/O through vellum_core::WriteFileAtomically (a temporary file beside the target renamed over it).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "report/model/report_document.h"
#include "report/layout/report_page_model.h"

namespace cinema {

// A rendered frame as the writer stores it: pixel size and the JPEG bytes (three 8-bit colour
// components, of exactly that pixel size).
struct RbJpegPicture {
  int width = 0;
  int height = 0;
  std::string jpeg;
};

// Fills `picture` with the JPEG of a rendered frame and returns true; returns false when the frame
// has no picture or it could not be encoded. Called on the writer's thread, during the first pass
// only; the writer asks again for a later operation with the same key after a false. May be empty.
using RbJpegLookup = std::function<bool(int blockId, int frameIndex, RbJpegPicture& picture)>;

// The file under construction: its bytes and the offset of every object (entry n-1 for object n).
struct PdfFile {
  std::string bytes;
  std::vector<std::uint64_t> offsets;
};

// Hands out the next object number (from 1).
int PdfNewObject(PdfFile& file);
// Writes object n: "n 0 obj\n" + body + "\nendobj\n", recording its offset.
void PdfObject(PdfFile& file, int n, const std::string& body);
// Writes stream object n with the dict entries, a direct /Length of the data alone, and the data.
void PdfStream(PdfFile& file, int n, const std::string& dict, const std::string& data);

// "D:" and the 14 digits of year, month, day, hour, minute and second, without a time zone.
std::string PdfDateText(const std::tm& local);

// The complete file in memory: header, fonts 3 and 4, Info 5, images from 6 in order of first use,
// then content stream and page object of every page, page tree 2, catalog 1, cross-reference table.
std::string BuildPdfBytes(const std::vector<RbPage>& pages, const std::string& title, const RbJpegLookup& lookup,
                          const std::string& creationDate);

// Writes the pages as a PDF file at `path`, dated with the current local time; of the report only
// the title is read. Returns true when the complete file was written; otherwise false, with the
// error text replaced by one sentence for the user, and any file already at `path` left unchanged.
// A file that could not be written gives "The file could not be written. Is it open in another
// application?" followed by the reason in parentheses ("(a FIFO, not a regular file)", "(no
// temporary file could be created beside the file: No such file or directory)").
bool WritePdf(const std::filesystem::path& path, const std::vector<RbPage>& pages, const RbReport& report,
              const RbJpegLookup& lookup, std::string& error);

}  // namespace cinema
