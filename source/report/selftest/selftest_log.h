// The report self-test's shared tools: the result log of PASS/FAIL lines and notes, the progress
// file with its time-stamped lines, the vector text, the PNG writer and the picture fingerprint.
// Outside texts pass TestLineText before they join a line, so no text forges a line or a verdict.
// Relies on the host's clock, console and bitmaps, libpng and the shared atomic file writer. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cinema/cinema.h"

namespace cinema {

// The run's result log: every check and note appends one line ending in "\n".
struct TestLog {
  std::string text;
  int failures = 0;

  // Appends "PASS  " or "FAIL  ", the label and "\n"; a failed check adds 1 to failures.
  void Check(bool ok, const std::string& label);
  // Appends six blanks, the text and "\n"; counts nothing.
  void Note(const std::string& text);
};

// The run's progress file: the output folder's "report_progress.txt", and the host's millisecond
// clock at the run's first progress line.
struct TestProgressLog {
  std::string path;
  double startMs = 0;
  // Set once the console has been told that the file cannot be written (one line per run).
  bool failureReported = false;
};

inline constexpr const char* kTestProgressFileName = "report_progress.txt";

// A progress log for the folder (UTF-8) whose clock starts now.
TestProgressLog StartTestProgress(const std::string& folder);

// Appends "<seconds, one decimal> s  <text>\n" to the progress file: opened for appending (created
// when missing, never emptied), written and closed per line, so a stopped run leaves its last line.
// A file that cannot be written loses the line; the first such failure gives one console line with
// the path and the reason.
void LogTestProgress(TestProgressLog& log, const std::string& text);

// An outside text (scene path, host error, object name, label, render error) made safe for one log
// line: every control byte (below 0x20, and 0x7F) becomes "\x" and two upper-case hexadecimal
// digits; other bytes stay as they are.
std::string TestLineText(std::string_view text);

// RbFixed(x, 1) + " / " + RbFixed(y, 1) + " / " + RbFixed(z, 1).
std::string TestTripleText(const Vector& v);

// Writes a picture as a PNG file at the UTF-8 path through the host's bitmap saver (PNG filter, no
// save options, no extra save bits). True exactly when the host reports success; false for a null
// picture (nothing written). Nothing is shown or logged here.
bool SaveTestPng(const BaseBitmap* picture, const std::string& path);

// FNV-1a 64 over the keys (red << 16 | green << 8 | blue) of the pixels at every third column of
// every third row; the offset basis 0xCBF29CE484222325 for a null picture or one without rows.
std::uint64_t TestPictureHash(const BaseBitmap* picture);

// The path of the file `name` in `folder`, both UTF-8: every file of a run is named through it.
std::string TestFilePath(const std::string& folder, std::string_view name);

// Writes a result file (UTF-8 path) through the shared atomic writer, so a reader sees either the
// old file or the complete new one. False when it cannot be written, after one console line with
// the path and the reason.
bool WriteTestFile(const std::string& path, std::string_view bytes);

// The console line of a self-test file that could not be written: path and reason.
void ReportTestFileFailure(const std::string& path, const std::string& reason);

}  // namespace cinema
