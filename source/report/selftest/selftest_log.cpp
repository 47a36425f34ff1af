// The self-test's log lines, progress file, PNG writer (the host's bitmap saver) and picture
// fingerprint.
#include "report/selftest/selftest_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/atomic_file_write.h"
#include "report/model/report_number_text.h"

namespace cinema {

// Collects verdicts in memory, appends progress lines to disk, and names, writes and fingerprints
// the files and pictures of a run. The result log only grows its text and leaves storing it to the
// caller, while a progress line is on its way to disk before the call returns. A progress log must
// first be started, which sets its path and clock. Progress and result files that cannot be
// written end in a console line; a picture that cannot be saved is told to the caller alone.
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
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only then.
  if (file) written = std::fclose(file) == 0 && written;
  if (!written && !log.failureReported) {
    log.failureReported = true;
    // errno is read only when fopen failed, before another call can change it.
    ReportTestFileFailure(log.path, file ? "the line could not be written" : std::strerror(errno));
  }
}

std::string TestLineText(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up could be negative and be escaped as control bytes. A
    // line feed, 0x0A, becomes "\x0A".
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

bool SaveTestPng(const BaseBitmap* picture, const std::string& path) {
  if (!picture) return false;
  return picture->Save(Filename(path), FILTER_PNG, nullptr, 0) == IMAGERESULT_OK;
}

std::uint64_t TestPictureHash(const BaseBitmap* picture) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  if (!picture) return h;
  // A 320 x 200 picture gives 107 columns by 67 rows, 7169 samples.
  for (Int32 y = 0; y < picture->GetBh(); y += 3) {
    for (Int32 x = 0; x < picture->GetBw(); x += 3) {
      UInt16 r = 0, g = 0, b = 0;
      picture->GetPixel(x, y, &r, &g, &b);
      const std::uint32_t key = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
      // Each step feeds on the last, so the order of the pixels counts too; the product wraps at
      // 64 bits.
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
