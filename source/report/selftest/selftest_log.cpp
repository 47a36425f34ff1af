// The self-test's log lines, progress file, PNG writer (libpng into memory, then the shared atomic
// writer) and picture fingerprint.
#include "report/selftest/selftest_log.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/atomic_file_write.h"
#include "report/model/report_number_text.h"

namespace cinema {

namespace {

// Rows go unfiltered through deflate's fastest level: the pictures are flat areas, hard edges and
// text, which deflate's matches take without a per-row filter search.
constexpr int kPngLevel = 1;

}  // namespace

void TestLog::Check(bool ok, const std::string& label) {
  text += ok ? "PASS  " : "FAIL  ";
  text += label;
  text += '\n';
  if (!ok) ++failures;
}

void TestLog::Note(const std::string& note) {
  text += "      ";
  text += note;
  text += '\n';
}

TestProgressLog StartTestProgress(const std::string& folder) {
  TestProgressLog log;
  log.path = TestFilePath(folder, kTestProgressFileName);
  log.startMs = GeGetMilliSeconds();
  return log;
}

void LogTestProgress(TestProgressLog& log, const std::string& text) {
  const std::string line = RbFixed((GeGetMilliSeconds() - log.startMs) / 1000.0, 1) + " s  " + text + "\n";
  // Binary append: no newline translation; the file is created when missing and never emptied.
  std::FILE* file = std::fopen(log.path.c_str(), "ab");
  bool written = file && std::fwrite(line.data(), 1, line.size(), file) == line.size();
  if (file) written = std::fclose(file) == 0 && written;
  if (!written && !log.failureReported) {
    log.failureReported = true;
    ReportTestFileFailure(log.path, file ? "the line could not be written" : std::strerror(errno));
  }
}

std::string TestLineText(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string TestTripleText(const Vector& v) {
  return RbFixed(v.x, 1) + " / " + RbFixed(v.y, 1) + " / " + RbFixed(v.z, 1);
}

namespace {

struct PngSink {
  std::string bytes;
};

void PngWrite(png_structp png, png_bytep data, png_size_t size) {
  static_cast<PngSink*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), size);
}

void PngFlush(png_structp) {}

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarning(png_structp, png_const_charp) {}

// Encodes into sink.bytes; false when libpng fails. The rows are read into `row` one at a time.
// Locals that must survive the longjmp are kept outside this function.
bool EncodePng(const BaseBitmap& picture, PngSink& sink, std::vector<png_byte>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const Int32 w = picture.GetBw();
  const Int32 h = picture.GetBh();
  const bool alpha = picture.HasAlpha();
  const size_t comps = alpha ? 4 : 3;
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  png_set_compression_level(png, kPngLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (Int32 y = 0; y < h; ++y) {
    png_byte* p = row.data();
    for (Int32 x = 0; x < w; ++x, p += comps) {
      UInt16 r = 0, g = 0, b = 0;
      picture.GetPixel(x, y, &r, &g, &b);
      p[0] = static_cast<png_byte>(r);
      p[1] = static_cast<png_byte>(g);
      p[2] = static_cast<png_byte>(b);
      if (alpha) p[3] = static_cast<png_byte>(picture.GetAlphaPixel(x, y));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool SaveTestPng(const BaseBitmap* picture, const std::string& path, std::string* error) {
  if (!picture || picture->GetBw() <= 0 || picture->GetBh() <= 0) {
    if (error) *error = "no picture";
    return false;
  }
  PngSink sink;
  std::vector<png_byte> row(size_t(picture->GetBw()) * 4);
  if (!EncodePng(*picture, sink, row)) {
    if (error) *error = "the picture could not be encoded";
    return false;
  }
  return vellum_core::WriteFileAtomically(std::filesystem::path(path), sink.bytes, error);
}

std::uint64_t TestPictureHash(const BaseBitmap* picture) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  if (!picture) return h;
  for (Int32 y = 0; y < picture->GetBh(); y += 3) {
    for (Int32 x = 0; x < picture->GetBw(); x += 3) {
      UInt16 r = 0, g = 0, b = 0;
      picture->GetPixel(x, y, &r, &g, &b);
      const std::uint32_t key = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
      h = (h ^ std::uint64_t(key)) * 0x100000001B3ull;
    }
  }
  return h;
}

std::string TestFilePath(const std::string& folder, std::string_view name) {
  return (std::filesystem::path(folder) / name).string();
}

bool WriteTestFile(const std::string& path, std::string_view bytes) {
  std::string error;
  if (vellum_core::WriteFileAtomically(std::filesystem::path(path), bytes, &error)) return true;
  ReportTestFileFailure(path, error);
  return false;
}

void ReportTestFileFailure(const std::string& path, const std::string& reason) {
  ApplicationOutput("[Report self-test] cannot write @: @", TestLineText(path), TestLineText(reason));
}

}  // namespace cinema
