// Snapshot: two paints of a fresh editor on the idle host, the page pictures, the PDF and its
// structure check. The structure check is a bounded scan over the file's bytes.
#include "report/selftest/selftest_snapshot.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "report/editor/rb_canvas.h"
#include "report/layout/report_pagination.h"
#include "report/pdf/report_jpeg_pictures.h"
#include "report/pdf/report_pdf_writer.h"

namespace cinema {

namespace {

constexpr std::string_view kNoHeader = "no header";
constexpr std::string_view kNoStartxref = "no startxref";
constexpr std::string_view kNotXref = "startxref does not point at xref";
// Offsets and counts have at most this many digits (the table's offsets are ten wide).
constexpr size_t kMaxDigits = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits of bytes[from, to): true when there is at least one, at most kMaxDigits, and
// nothing else.
bool ReadNumber(std::string_view bytes, size_t from, size_t to, std::uint64_t& value) {
  if (from >= to || to > bytes.size() || to - from > kMaxDigits) return false;
  value = 0;
  for (size_t i = from; i < to; ++i) {
    if (!IsDigit(bytes[i])) return false;
    value = value * 10 + static_cast<std::uint64_t>(bytes[i] - '0');
  }
  return true;
}

bool Fail(std::string& reason, std::string_view text) {
  reason = std::string(text);
  return false;
}

}  // namespace

bool CheckPdfStructure(std::string_view bytes, std::string& reason) {
  reason.clear();
  const size_t size = bytes.size();
  if (size < 8 || bytes.substr(0, 8) != "%PDF-1.4") return Fail(reason, kNoHeader);

  const size_t startxref = size < 10 ? std::string_view::npos : bytes.rfind("startxref\n");
  if (startxref == std::string_view::npos) return Fail(reason, kNoStartxref);

  // The offset: white space skipped, then the digits up to the first other byte.
  size_t from = startxref + 10;
  while (from < size && (bytes[from] == ' ' || bytes[from] == '\t' || bytes[from] == '\r' || bytes[from] == '\n'))
    ++from;
  size_t to = from;
  while (to < size && to - from <= kMaxDigits && IsDigit(bytes[to])) ++to;
  std::uint64_t xref = 0;
  if (!ReadNumber(bytes, from, to, xref) || xref > size || size - xref < 5 || bytes.substr(xref, 5) != "xref\n")
    return Fail(reason, kNotXref);

  // The count runs from 7 bytes after the table's start to the first line feed at or after X + 5.
  size_t lineFeed = bytes.find('\n', xref + 5);
  if (lineFeed == std::string_view::npos) lineFeed = size;
  std::uint64_t count = 0;
  if (!ReadNumber(bytes, xref + 7, lineFeed, count)) return Fail(reason, kNotXref);

  // Entry k (from 1) starts 21 + 20 (k - 1) bytes after that line feed; an entry past the end is
  // off, so the loop never runs beyond the file's size / 20 entries.
  for (std::uint64_t k = 1; k < count; ++k) {
    const std::string name = std::to_string(k) + " 0 obj";
    const std::uint64_t entry = lineFeed + 21 + 20 * (k - 1);
    std::uint64_t offset = 0;
    const bool fits = entry + kMaxDigits <= size;
    if (!fits || !ReadNumber(bytes, entry, entry + kMaxDigits, offset) || offset > size ||
        size - offset < name.size() || bytes.substr(offset, name.size()) != name)
      return Fail(reason, "xref entry " + std::to_string(k) + " is off");
  }

  if (bytes.find("%%EOF") == std::string_view::npos) return Fail(reason, "");
  return true;
}

namespace {

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void Snapshot(const std::string& folder, const std::string& name, RbReport report, const RbSceneData& scene,
              const RbRenderCache& cache, int width, int height, double editScroll, double pageScroll,
              TestLog& log) {
  const RbFrameState state = [&cache](int blockId, int frame) { return cache.FrameState(blockId, frame); };
  const RbPictureLookup pictures = [&cache](int blockId, int frame) -> const BaseBitmap* {
    return cache.Picture(blockId, frame);
  };

  // The editor binds to mutable objects; with the idle host a paint changes neither the scene nor
  // the cache, so the copy of the scene and the cast of the cache stay as they were.
  RbSceneData sceneCopy = scene;
  RbIdleEditorHost host;
  RbCanvas canvas;
  RbEditor editor;
  editor.Bind(&report, &sceneCopy, const_cast<RbRenderCache*>(&cache), &host);

  const std::vector<RbPage> pages = LayoutPages(report, scene, state);
  const RbSheet sheet = LayoutSheet(report, scene, state);
  editor.pages = &pages;
  editor.sheet = &sheet;
  editor.FreeThumbnails();

  for (int paint = 0; paint < 2; ++paint) {
    if (paint == 1) {
      editor.scroll[0] = editScroll;
      editor.scroll[1] = pageScroll;
    }
    if (!canvas.BeginDraw(width, height)) {
      log.Check(false, name + ": canvas");
      return;
    }
    editor.Paint(canvas, width, height, 1.0);
    canvas.EndDraw();
  }
  log.Check(SaveTestPng(canvas.Bitmap(), TestFilePath(folder, name + ".png")), name + ".png written");

  // Two pictures per page; one that is not made or not saved is a failed check, a saved one adds
  // no line.
  for (size_t i = 0; i < pages.size(); ++i) {
    for (const int s : {1, 2}) {
      const std::string file = name + "_page" + std::to_string(i + 1) + (s == 2 ? "@2x" : "") + ".png";
      RbCanvas page;
      bool saved = false;
      if (page.BeginDraw(560 * s, 792 * s)) {
        page.DrawPage(pages[i].ops, 0, 0, 560.0 * s / 595.276, pictures);
        page.EndDraw();
        saved = SaveTestPng(page.Bitmap(), TestFilePath(folder, file));
      }
      if (!saved) log.Check(false, file + " written");
    }
  }

  const std::filesystem::path pdf(TestFilePath(folder, name + ".pdf"));
  std::string error;
  const bool written = WritePdf(pdf, pages, report, JpegLookupFromBitmaps(pictures), error);
  log.Check(written, name + ".pdf written " + error);

  std::string reason;
  const bool wellFormed = written && CheckPdfStructure(ReadWholeFile(pdf), reason);
  log.Check(wellFormed, name + ".pdf well formed " + reason);

  log.Note(name + ": " + std::to_string(pages.size()) + " page(s)");
}

}  // namespace cinema
