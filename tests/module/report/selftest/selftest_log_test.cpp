// The self-test's command-line options and run-once rule, its log lines, progress file, line-safe
// texts, vector text, picture fingerprint, PNG writer and result files, on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_control.h"
#include "report/report_builder_command.h"
#include "report/selftest/selftest_log.h"
#include "report_test_support.h"

using namespace cinema;
using report_test::ReadFile;
using report_test::ScratchFolder;

namespace {

// The parsed options outlive a single test, so they are reset on both sides: before, against what
// earlier tests left, and after, so that no pending folder reaches a later one.
class SelfTestLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    ResetReportTestOptions();
  }
  void TearDown() override { ResetReportTestOptions(); }
};

// One command line and the options expected from it. An empty string means that the option was not
// set or was given no value.
struct OptionCase {
  std::vector<const char*> argv;
  std::string folder;
  std::string scene;
  bool render;
};

// Both spellings are covered, "option=value" and the value as the next argument, together with the
// inputs that must leave an option unset.
TEST_F(SelfTestLogTest, OptionsAreReadByteForByteAndTheLastOneWins) {
  // In the first case the folder option takes the next argument whatever it looks like, so
  // "-qv_report_scene" becomes the folder, and "s.json" is left over and sets no scene. An option
  // at the very end has no next argument and stays empty. The render switch accepts neither a
  // value nor capitals. The last case shows that argument 0 is read like the others and that a
  // null entry is skipped.
  const std::vector<OptionCase> cases = {
      {{"host", "-qv_report_test", "-qv_report_scene", "s.json"}, "-qv_report_scene", "", false},
      {{"host", "-qv_report_test="}, "", "", false},
      {{"host", "-qv_report_test=out"}, "out", "", false},
      {{"host", "-qv_report_test", "out"}, "out", "", false},
      {{"host", "-qv_report_render=1", "-QV_REPORT_RENDER"}, "", "", false},
      {{"host", "-qv_report_render"}, "", "", true},
      {{"host", "-qv_report_scene", "a.json", "-qv_report_test"}, "", "a.json", false},
      {{"host", "-qv_report_test", "one", "-qv_report_test=two"}, "two", "", false},
      {{"-qv_report_test=argv0", nullptr, "-qv_report_scene=x.json"}, "argv0", "x.json", false},
  };
  for (const OptionCase& c : cases) {
    // Without this reset a value from the case before could stay in the options and make the next
    // case pass or fail wrongly.
    ResetReportTestOptions();
    std::vector<char*> argv;
    // The parser takes writable argument pointers as a program's entry point does, while these
    // point to string literals, which must not be written to.
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    ParseReportTestOptions(static_cast<Int32>(argv.size()), argv.data());
    const ReportTestOptions& options = GetReportTestOptions();
    EXPECT_EQ(options.folder, c.folder) << c.argv.size() << " arguments, first " << c.argv[0];
    EXPECT_EQ(options.scene, c.scene);
    EXPECT_EQ(options.render, c.render);
  }
}

// Covers the order in which the host has already started when the command line arrives. The parse
// must then start the run itself, because no later start-up message would do it.
TEST_F(SelfTestLogTest, CommandLineAfterStartUpRunsOnceAtTheEndOfTheParse) {
  RunReportSelfTest();  // the host has finished starting; nothing pending
  EXPECT_TRUE(GetLastReportTestRun().folder.empty());
  // The string is kept in a variable because the argument list below holds a pointer into it.
  const std::string folder = ScratchFolder("selftest_run_once").string();
  std::vector<char*> argv = {const_cast<char*>("host"), const_cast<char*>("-qv_report_test"),
                             const_cast<char*>(folder.c_str())};
  ParseReportTestOptions(3, argv.data());
  EXPECT_EQ(GetLastReportTestRun().folder, folder);
  // The run has used up the pending folder, which is what keeps a later start-up call from
  // repeating it.
  EXPECT_TRUE(GetReportTestOptions().folder.empty());
  ResetReportTestOptions();
  RunReportSelfTest();
  EXPECT_TRUE(GetLastReportTestRun().folder.empty()) << "a second start-up message runs nothing";
}

// Verdicts and the note indent are both six characters wide, so notes line up under the labels. An
// empty note still writes its indented line, and notes leave the failure count alone.
TEST_F(SelfTestLogTest, ChecksAndNotesAppendLinesAndCountFailures) {
  TestLog log;
  log.Check(true, "a passes");
  log.Check(false, "b fails");
  log.Note("a note");
  log.Note("");
  log.Check(false, "c fails");
  EXPECT_EQ(log.text, "PASS  a passes\nFAIL  b fails\n      a note\n      \nFAIL  c fails\n");
  EXPECT_EQ(log.failures, 2);
}

TEST_F(SelfTestLogTest, ProgressLinesCarryTheElapsedSecondsAndAppendToEarlierRuns) {
  const std::filesystem::path folder = ScratchFolder("selftest_progress");
  report_test::WriteFile(folder / kTestProgressFileName, "earlier run\n");
  cinema_test::Host::SetClock(1000);
  TestProgressLog log = StartTestProgress(folder.string());
  cinema_test::Host::SetClock(3250);
  LogTestProgress(log, "text");
  cinema_test::Host::SetClock(1000);
  LogTestProgress(log, "at the start");
  EXPECT_EQ(ReadFile(folder / kTestProgressFileName), "earlier run\n2.3 s  text\n0.0 s  at the start\n");
}

TEST_F(SelfTestLogTest, AnUnwritableProgressFileGivesOneConsoleLine) {
  const std::filesystem::path folder = ScratchFolder("selftest_progress_missing") / "missing";
  TestProgressLog log = StartTestProgress(folder.string());
  // Cleared after the log is started, so the count below covers only what the two writes print.
  cinema_test::Host::ClearLog();
  // Both writes fail, but only one may reach the console. A long run into a missing folder would
  // otherwise repeat the same message for each progress line.
  LogTestProgress(log, "one");
  LogTestProgress(log, "two");
  const auto console = cinema_test::Host::Log("console");
  ASSERT_EQ(console.size(), 1u);
  EXPECT_NE(console[0].text.find(log.path), std::string::npos) << console[0].text;
  EXPECT_NE(console[0].text.find("No such file"), std::string::npos) << console[0].text;
  // The log must not create the missing folder on its own.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// Result files are read line by line, so a line feed in a scene name could otherwise start a line
// that looks like a verdict.
TEST_F(SelfTestLogTest, ControlBytesOfOutsideTextsAreWrittenAsHex) {
  // Bytes above 0x7F pass unchanged, which keeps UTF-8 letters readable. A backslash is not
  // doubled, so the escaped text cannot be turned back into the original without doubt.
  EXPECT_EQ(TestLineText("plain \xC3\xA9 text\\"), "plain \xC3\xA9 text\\");
  EXPECT_EQ(TestLineText("name\nPASS  forged\r\t\x7F"), "name\\x0APASS  forged\\x0D\\x09\\x7F");
  // The length is given explicitly because a plain literal would end at its zero byte and the case
  // would test just "a".
  EXPECT_EQ(TestLineText(std::string_view("a\0b", 3)), "a\\x00b");
  TestLog log;
  log.Note(TestLineText("x\n\nALL PASSED"));
  EXPECT_EQ(log.text, "      x\\x0A\\x0AALL PASSED\n");
}

// Exact halves round away from zero, -3.25 to -3.3, and a small negative such as -0.04 prints as
// 0.0 without a sign.
TEST_F(SelfTestLogTest, TripleTextRoundsEachComponentToOneDecimal) {
  EXPECT_EQ(TestTripleText(Vector(12, -3.25, 0.04)), "12.0 / -3.3 / 0.0");
  EXPECT_EQ(TestTripleText(Vector(-0.04, 1e3, 0.05)), "0.0 / 1000.0 / 0.1");
}

// FNV-1a 64 over the keys of the given pixels, typed out independently of the code under test.
std::uint64_t Fnv(const std::vector<std::uint32_t>& keys) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  // A pixel's key goes in as one step, one XOR and one multiplication, and not byte by byte.
  // Feeding the three bytes separately would give other hashes.
  for (const std::uint32_t k : keys) h = (h ^ k) * 0x100000001B3ull;
  return h;
}

// Gives neighbouring pixels different colours, so a shifted or swapped sample shows up. A width of
// 0 leaves the bitmap allocated but without an image, which is the empty picture the tests need.
// The caller frees the result.
BaseBitmap* Picture(int w, int h, int bits = 24) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (w > 0) {
    EXPECT_EQ(bmp->Init(w, h, bits), IMAGERESULT_OK);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp->SetPixel(x, y, 10 * x + 1, 20 * y + 2, x + y);
  return bmp;
}

// Packs red, green and blue as the hash is expected to, with the colour formula of Picture
// repeated; the two must change together. For (3, 3) the colours are 31, 62 and 6, giving
// 0x1F3E06.
std::uint32_t Key(int x, int y) {
  return (std::uint32_t(10 * x + 1) << 16) | (std::uint32_t(20 * y + 2) << 8) | std::uint32_t(x + y);
}

TEST_F(SelfTestLogTest, PictureHashSamplesEveryThirdPixelOfEveryThirdRow) {
  struct Case {
    int size;
    std::vector<std::uint32_t> keys;
  };
  // Sizes 1 and 3 both reach only the sample at 0. Size 4 is the smallest with a second sample, at
  // 3, in each direction.
  const std::vector<Case> cases = {
      {1, {Key(0, 0)}},
      {3, {Key(0, 0)}},
      {4, {Key(0, 0), Key(3, 0), Key(0, 3), Key(3, 3)}},
  };
  for (const Case& c : cases) {
    BaseBitmap* bmp = Picture(c.size, c.size);
    EXPECT_EQ(TestPictureHash(bmp), Fnv(c.keys)) << c.size;
    // Pixels between the samples, in a sampled row and in a skipped one, do not count.
    if (c.size > 1) {
      bmp->SetPixel(1, 0, 255, 255, 255);
      bmp->SetPixel(0, 1, 255, 255, 255);
      EXPECT_EQ(TestPictureHash(bmp), Fnv(c.keys)) << c.size;
    }
    BaseBitmap::Free(bmp);
  }
  BaseBitmap* empty = Picture(0, 0);
  // This is the hash's starting value, so a picture without pixels and a null picture both count
  // as no samples.
  EXPECT_EQ(TestPictureHash(empty), 0xCBF29CE484222325ull);
  EXPECT_EQ(TestPictureHash(nullptr), 0xCBF29CE484222325ull);
  BaseBitmap::Free(empty);
}

TEST_F(SelfTestLogTest, NullPictureWritesNothing) {
  const std::filesystem::path file = ScratchFolder("selftest_png_null") / "null.png";
  EXPECT_FALSE(SaveTestPng(nullptr, file.string()));
  BaseBitmap* empty = Picture(0, 0);
  EXPECT_FALSE(SaveTestPng(empty, file.string()));
  BaseBitmap::Free(empty);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::is_empty(file.parent_path())) << "no temporary file left behind";
}

TEST_F(SelfTestLogTest, PngRoundTripKeepsEveryPixelAndAlpha) {
  const std::filesystem::path folder = ScratchFolder("selftest_png_round_trip");
  for (const int bits : {24, 32}) {
    BaseBitmap* bmp = Picture(37, 23, bits);
    // One alpha value per column, spread over the rows. The largest is 7 * 36 = 252, which still
    // fits a byte.
    if (bits == 32)
      for (int x = 0; x < 37; ++x) bmp->SetAlphaPixel(x, x % 23, 7 * x);
    const std::filesystem::path file = folder / ("round_trip_" + std::to_string(bits) + ".png");
    ASSERT_TRUE(SaveTestPng(bmp, file.string()));
    BaseBitmap* back = BaseBitmap::Alloc();
    ASSERT_EQ(back->Init(Filename(file.string())), IMAGERESULT_OK);
    ASSERT_EQ(back->GetBw(), 37);
    ASSERT_EQ(back->GetBh(), 23);
    EXPECT_EQ(back->HasAlpha(), bits == 32);
    // Mismatches are counted and reported once, since a broken writer could otherwise print a
    // message for each of the 851 pixels.
    int differing = 0;
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 37; ++x) {
        UInt16 r1, g1, b1, r2, g2, b2;
        bmp->GetPixel(x, y, &r1, &g1, &b1);
        back->GetPixel(x, y, &r2, &g2, &b2);
        // The comparison reads both bitmaps back and does not recompute the colours: Picture's
        // formula reaches 361 at x = 36, more than a byte holds.
        if (r1 != r2 || g1 != g2 || b1 != b2 || bmp->GetAlphaPixel(x, y) != back->GetAlphaPixel(x, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << bits;
    BaseBitmap::Free(back);
    BaseBitmap::Free(bmp);
  }
}

// Two causes of failure, a missing folder and a failing host save. Neither may leave a file under
// the final name.
TEST_F(SelfTestLogTest, PngFailsWhenTheHostCannotSaveIt) {
  BaseBitmap* bmp = Picture(2, 2);
  const std::filesystem::path folder = ScratchFolder("selftest_png_failing");
  EXPECT_FALSE(SaveTestPng(bmp, (folder / "missing" / "a.png").string()));
  cinema_test::Faults::Arm("BaseBitmap.Save.PNG");
  EXPECT_FALSE(SaveTestPng(bmp, (folder / "a.png").string()));
  EXPECT_FALSE(std::filesystem::exists(folder / "a.png"));
  // The fault is used up by the failed save, so the same call now succeeds. This shows that the
  // earlier failure came from the fault and that nothing it left behind blocks a retry.
  EXPECT_TRUE(SaveTestPng(bmp, (folder / "a.png").string()));
  BaseBitmap::Free(bmp);
}

// Unlike the progress file, a result file is replaced, so an old verdict cannot remain beside the
// new one.
TEST_F(SelfTestLogTest, ResultFilesReplaceWholeOrReportPathAndReason) {
  const std::filesystem::path folder = ScratchFolder("selftest_result_file");
  const std::filesystem::path file = folder / "report_test.txt";
  report_test::WriteFile(file, "old verdict\n");
  EXPECT_TRUE(WriteTestFile(file.string(), "PASS  x\n\nALL PASSED\n"));
  EXPECT_EQ(ReadFile(file), "PASS  x\n\nALL PASSED\n");
  cinema_test::Host::ClearLog();
  // The line feed in the folder name does two jobs: the folder does not exist, so the write fails,
  // and the path in the message must be escaped to keep it on one line.
  const std::string missing = (folder / "no\nfolder" / "report_test.txt").string();
  EXPECT_FALSE(WriteTestFile(missing, "x"));
  const auto console = cinema_test::Host::Log("console");
  ASSERT_EQ(console.size(), 1u);
  EXPECT_NE(console[0].text.find(TestLineText(missing)), std::string::npos) << console[0].text;
  EXPECT_EQ(console[0].text.find('\n'), std::string::npos) << "one line";
}

}  // namespace
