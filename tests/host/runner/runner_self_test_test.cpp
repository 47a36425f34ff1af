// The runner's command line (its own options apart, the rest handed to the module in order) and its
// reading of the report self-test's result files: the exit verdict over a table of folders.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner_options.h"
#include "self_test_verdict.h"

namespace fs = std::filesystem;

namespace {

runner::RunnerOptions Parse(const std::vector<std::string>& args) {
  // Holds pointers into args, which outlives the call. No null pointer ends the list, so the
  // parser has only the count to tell it where to stop.
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return runner::ParseRunnerOptions(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(RunnerOptions, HostOptionsKeepTheirOrderBesideTheRunnersOwn) {
  // What scripts/run hands over for the main job's self-test.
  const runner::RunnerOptions options =
      Parse({"/b/kestrove_runner", "--plugin-root", "build/plugin", "--scene", "examples/stage.scene.json", "--output",
             "build/run", "-qv_report_test", "build/run/report-test", "-qv_report_scene", "examples/stage.scene.json",
             "-qv_report_render"});
  // The program name stays first and the runner's own options vanish together with their values.
  // The rest keeps its order, including values such as the folder after -qv_report_test.
  EXPECT_EQ(options.hostArgs,
            (std::vector<std::string>{"/b/kestrove_runner", "-qv_report_test", "build/run/report-test",
                                      "-qv_report_scene", "examples/stage.scene.json", "-qv_report_render"}));
  EXPECT_EQ(options.root, "build/plugin");
  EXPECT_EQ(options.scene, "examples/stage.scene.json");
  EXPECT_EQ(options.outDir, "build/run");
  EXPECT_EQ(options.waitLimit, runner::kDefaultWaitLimitSeconds);

  const runner::RunnerOptions mixed =
      Parse({"r", "-qv_report_test=out", "--wait-limit", "5", "x", "--command", "Report", "--input", "s.txt", "-y",
             "--render-record", "renders.txt", "--scene"});
  // Unknown words such as x and -y pass through from between the runner's options. The last
  // --scene has no value after it, so it is handed on as well and scene stays empty.
  EXPECT_EQ(mixed.hostArgs, (std::vector<std::string>{"r", "-qv_report_test=out", "x", "-y", "--scene"}));
  EXPECT_EQ(mixed.waitLimit, 5);
  EXPECT_EQ(mixed.commands, (std::vector<std::string>{"Report"}));
  EXPECT_EQ(mixed.inputScript, "s.txt");
  EXPECT_EQ(mixed.renderRecord, "renders.txt");
  EXPECT_TRUE(options.renderRecord.empty());
  EXPECT_TRUE(mixed.scene.empty());

  // A wait limit has to be a whole, non-negative number: a minus sign or a trailing unit gives an
  // error text instead of a partly read value.
  EXPECT_FALSE(Parse({"r", "--wait-limit", "-1"}).error.empty());
  EXPECT_FALSE(Parse({"r", "--wait-limit", "2s"}).error.empty());
  EXPECT_TRUE(Parse({"r", "--help"}).help);
}

TEST(RunnerSelfTest, FolderAsTheModuleReadsIt) {
  const std::string cwd = fs::current_path().string();
  struct Case {
    std::vector<std::string> args;
    // Expected answer: an absolute path with parts such as a/.. resolved, or empty when no folder
    // is given. The last mention wins, even an empty one, and names are case-sensitive. An option
    // that takes a value swallows the next word even if it looks like an option, so
    // -qv_report_test after -qv_report_scene is only a scene name.
    std::string folder;
  } cases[] = {
      {{"r"}, ""},
      {{"r", "-qv_report_test", "/x/y"}, "/x/y"},
      {{"r", "-qv_report_test=/x/y"}, "/x/y"},
      {{"r", "-qv_report_test"}, ""},
      {{"r", "-qv_report_test="}, ""},
      {{"r", "-qv_report_test", "/a", "-qv_report_test=/b"}, "/b"},
      {{"r", "-qv_report_test=/a", "-qv_report_test="}, ""},
      {{"r", "-qv_report_scene", "-qv_report_test", "/x"}, ""},
      {{"r", "-qv_report_test", "-qv_report_scene"}, cwd + "/-qv_report_scene"},
      {{"r", "-QV_REPORT_TEST", "/x"}, ""},
      {{"r", "-qv_report_test", "build/run/report-test"}, cwd + "/build/run/report-test"},
      {{"r", "-qv_report_test", "a/../b/"}, cwd + "/b/"},
  };
  for (const Case& c : cases) EXPECT_EQ(runner::SelfTestFolder(c.args), c.folder) << c.args.back();
}

namespace {

// A file with its contents; `stale` sets its time an hour before the run's start.
struct ResultFile {
  const char* name;
  std::string text;
  // Left out in most table rows, which makes the file count as written during the run.
  bool stale = false;
};

struct VerdictCase {
  const char* label;
  std::vector<ResultFile> files;
  // Passed on as the run's flag for a window that was stopped at the time limit. The message it
  // leads to quotes the last line of dialog_progress.txt.
  bool windowStopped;
  bool passed;
  std::vector<std::string> errorParts;  // each must appear on standard error
};

// Rewinds first, because the writer left the position at the end of the file. The file stays open;
// the caller closes it.
std::string ReadAll(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[512];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

}  // namespace

TEST(RunnerSelfTest, VerdictOverResultFiles) {
  // This line decides whether dialog_test.txt is needed. If it reads PASS, the dialog's own result
  // file must be there and pass too; if it reads FAIL, the first file alone settles the verdict.
  const std::string opened = "PASS  window: the Report Builder opens on the scene\n";
  // A readable file ends in a blank line, then ALL PASSED or a failure count, then a line feed.
  // The count must be above 0 and equal the number of FAIL lines: one FAIL line with "2
  // FAILURE(S)" or with "ALL PASSED" is reported as a mismatch.
  const VerdictCase cases[] = {
      {"pass", {{"report_test.txt", "PASS  a\n      note\n\nALL PASSED\n"}}, false, true, {}},
      {"missing", {}, false, false, {"report_test.txt: missing"}},
      {"stale", {{"report_test.txt", "PASS  a\n\nALL PASSED\n", true}}, false, false,
       {"report_test.txt: older than this run"}},
      {"no verdict", {{"report_test.txt", "PASS  a\n"}}, false, false, {"report_test.txt: does not end in a verdict"}},
      {"no blank line", {{"report_test.txt", "PASS  a\nALL PASSED\n"}}, false, false, {"does not end in a verdict"}},
      {"no final line feed", {{"report_test.txt", "PASS  a\n\nALL PASSED"}}, false, false,
       {"does not end in a verdict"}},
      {"zero failures", {{"report_test.txt", "PASS  a\n\n0 FAILURE(S)\n"}}, false, false,
       {"does not end in a verdict"}},
      {"count mismatch", {{"report_test.txt", "FAIL  a\n\n2 FAILURE(S)\n"}}, false, false,
       {"report_test.txt: FAIL  a", "1 FAIL line(s), but the verdict says 2"}},
      {"hidden failure", {{"report_test.txt", "FAIL  a\n\nALL PASSED\n"}}, false, false,
       {"1 FAIL line(s), but the verdict says 0"}},
      {"failures", {{"report_test.txt", "PASS  a\nFAIL  b\n\n1 FAILURE(S)\n"}}, false, false,
       {"report_test.txt: FAIL  b", "report_test.txt: 1 FAILURE(S)"}},
      {"window, dialog missing", {{"report_test.txt", opened + "\nALL PASSED\n"}}, false, false,
       {"report_test.txt: ALL PASSED", "dialog_test.txt: missing"}},
      {"window, dialog passes",
       {{"report_test.txt", opened + "\nALL PASSED\n"}, {"dialog_test.txt", "PASS  w\n\nALL PASSED\n"}}, false, true,
       {}},
      {"window, dialog fails",
       {{"report_test.txt", opened + "\nALL PASSED\n"},
        {"dialog_test.txt", "FAIL  window: frames were queued (0)\n\n1 FAILURE(S)\n"}},
       false, false, {"dialog_test.txt: FAIL  window: frames were queued (0)", "dialog_test.txt: 1 FAILURE(S)"}},
      {"window, dialog stale",
       {{"report_test.txt", opened + "\nALL PASSED\n"}, {"dialog_test.txt", "PASS  w\n\nALL PASSED\n", true}}, false,
       false, {"dialog_test.txt: older than this run"}},
      {"window stopped at the limit",
       {{"report_test.txt", opened + "\nALL PASSED\n"},
        {"dialog_progress.txt", "0.1 s  window open on stage, 3 projector(s)\n4.0 s  frame 2 of 9 done\n"}},
       true, false,
       {"did not finish within 7 s; last progress line: 4.0 s  frame 2 of 9 done", "dialog_test.txt: missing"}},
      {"window never opened: no dialog file needed",
       {{"report_test.txt", "FAIL  window: the Report Builder opens on the scene\n\n1 FAILURE(S)\n"}}, false, false,
       {"report_test.txt: FAIL  window: the Report Builder opens on the scene"}},
  };
  const fs::path root = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "runner-self-test-verdict";
  // Removes what an earlier run left, so that a case expecting a missing file does not find an old
  // one.
  fs::remove_all(root);
  int index = 0;
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Folders are numbered because the labels hold spaces, commas and colons, which do not all
    // suit a file name.
    const fs::path folder = root / std::to_string(index++);
    fs::create_directories(folder);
    runner::SelfTestRun run;
    run.folder = folder.string();
    // Set one second back so that files written just below count as newer than the start, even
    // where file times are coarse.
    run.start = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    run.windowStopped = c.windowStopped;
    // The case stopped at the limit looks for "within 7 s", so this number and that text have to
    // change together.
    run.limitSeconds = 7;
    for (const ResultFile& file : c.files) {
      // Binary mode keeps the line feeds as given, which the checks on the file's ending depend
      // on. The unnamed stream is closed at the end of the statement, so the time set next is not
      // overwritten by a late flush.
      std::ofstream(folder / file.name, std::ios::binary) << file.text;
      if (file.stale) fs::last_write_time(folder / file.name, run.start - std::chrono::hours(1));
    }
    // Temporary files stand in for standard output and standard error, so both texts can be read
    // back; each is removed when closed.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(runner::CheckSelfTestVerdict(run, out, err), c.passed);
    const std::string outText = ReadAll(out);
    const std::string errText = ReadAll(err);
    std::fclose(out);
    std::fclose(err);
    if (c.passed) {
      EXPECT_EQ(outText, "report self-test: ALL PASSED (" + run.folder + ")\n");
      // The two spaces matter: they match a copied result line, not the word FAILED in the
      // summary.
      EXPECT_EQ(errText.find("FAIL  "), std::string::npos) << errText;
    } else {
      // A failed verdict writes to the error stream only, so nothing on standard output can be
      // taken for a pass.
      EXPECT_EQ(outText, "");
      EXPECT_NE(errText.find("report self-test: FAILED (" + run.folder + ")"), std::string::npos) << errText;
    }
    for (const std::string& part : c.errorParts) EXPECT_NE(errText.find(part), std::string::npos) << errText;
  }
}
