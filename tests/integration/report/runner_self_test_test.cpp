// The built runner with the report self-test's host options, as scripts/run calls it from the
// project root: the window it waits for within its limit, the exit status it reads from the
// self-test's result files (FAIL lines and verdicts on standard error), and the files the main job's
// proof leaves in build/test-output/report-selftest/ for people to look at, a PDF the system
// refuses, and a custom projector that still holds a catalogue model's ids.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "shell_command.h"
#include "update_test_support.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

using update_test::ReadFile;

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

using integration_test::RunTool;

// Every "<name>: <n> page(s)" note of the log names a PDF of the folder that qpdf finds sound, with
// n pages. Returns the names checked.
std::vector<std::string> CheckNotedPdfs(const fs::path& folder, const std::string& log) {
  std::vector<std::string> names;
  const std::regex noted(R"(^      (\w+): (\d+) page\(s\)$)");
  for (const std::string& line : LinesStartingWith(log, "      ")) {
    std::smatch m;
    if (!std::regex_match(line, m, noted)) continue;
    const fs::path pdf = folder / (m[1].str() + ".pdf");
    std::string tool;
    EXPECT_EQ(RunTool("qpdf --check '" + pdf.string() + "'", tool), 0) << pdf << tool;
    EXPECT_NE(tool.find("No syntax or stream encoding errors found"), std::string::npos) << pdf << tool;
    EXPECT_EQ(RunTool("qpdf --show-npages '" + pdf.string() + "'", tool), 0) << tool;
    EXPECT_EQ(tool, m[2].str() + "\n") << pdf;
    names.push_back(m[1]);
  }
  return names;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

Picture LoadPicture(const fs::path& path) {
  Picture picture;
  cinema::BaseBitmap* bitmap = cinema::BaseBitmap::Alloc();
  if (bitmap->Init(cinema::Filename(path.string())) == cinema::IMAGERESULT_OK) {
    picture.width = bitmap->GetBw();
    picture.height = bitmap->GetBh();
    for (cinema::Int32 y = 0; y < picture.height; ++y)
      for (cinema::Int32 x = 0; x < picture.width; ++x) {
        cinema::UInt16 r = 0, g = 0, b = 0;
        bitmap->GetPixel(x, y, &r, &g, &b);
        picture.rgb.insert(picture.rgb.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                               static_cast<unsigned char>(b)});
      }
  }
  cinema::BaseBitmap::Free(bitmap);
  return picture;
}

class RunnerSelfTest : public integration_test::RunnerScratchTest {
 protected:
  RunnerSelfTest() : RunnerScratchTest("runner_self_test") {}

  // The runner from the project root with `args` after its plugin root; standard error apart.
  RunResult Run(const std::string& args) {
    RunResult result;
    const fs::path errFile = root_ / "stderr.txt";
    result.exitCode = integration_test::RunShellCommand(
        integration_test::RunnerCommandLine(KESTROVE_SOURCE_DIR, (root_ / "plugin").string()) + " " + args + " 2>'" +
            errFile.string() + "'",
        result.out);
    result.err = ReadFile(errFile);
    return result;
  }

  // A fresh output folder under the test output.
  static fs::path Folder(const std::string& name) {
    const fs::path folder = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "report-selftest" / name;
    fs::remove_all(folder);
    return folder;
  }
};

// A window that stays open (the report command's, with no self-test in it) is waited for up to the
// limit, then closed as a person would; the run fails with the limit and the window's last progress.
TEST_F(RunnerSelfTest, AWindowOpenAtTheLimitIsClosedAndFailsTheRun) {
  const fs::path folder = Folder("window-limit");
  const RunResult run = Run("--command 'Installation Report...' --wait-limit 1 '-qv_report_test=" + folder.string() + "'");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("Waiting up to 1 s for background work to finish: window \""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Background work still running after 1 s, ending the host: window \""), std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("report self-test: the window did not finish within 1 s; last progress line: (none)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("report self-test: FAILED (" + folder.string() + ")"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("ALL PASSED ("), std::string::npos);
}

// Without the self-test's options an open window is not waited for, and no verdict is read.
TEST_F(RunnerSelfTest, WithoutTheOptionsNoWindowIsWaitedFor) {
  const RunResult run = Run("--command 'Installation Report...' --wait-limit 30 -qv_other");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("window \""), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("report self-test"), std::string::npos) << run.err;
}

// The built-in checks alone, from an earlier run's folder: the runner's exit follows the fresh
// verdict (the module replaced the stale result), the "=" form reached the module as one argument.
TEST_F(RunnerSelfTest, WithoutASceneTheBuiltInChecksPass) {
  const fs::path folder = Folder("no-scene");
  fs::create_directories(folder);
  std::ofstream(folder / "report_test.txt") << "FAIL  an earlier run\n\n1 FAILURE(S)\n";
  const RunResult run = Run("--wait-limit 60 '-qv_report_test=" + folder.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("report self-test: ALL PASSED (" + folder.string() + ")\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("FAIL  "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("report_test.txt: ALL PASSED"), std::string::npos) << run.err;
  const std::string log = ReadFile(folder / "report_test.txt");
  ASSERT_GE(log.size(), 12u);
  EXPECT_EQ(log.substr(log.size() - 12), "\nALL PASSED\n");
  EXPECT_FALSE(fs::exists(folder / "report_progress.txt"));  // progress lines come with a scene
  EXPECT_EQ(LinesStartingWith(log, "PASS  editor: ").size(), 32u) << log;
  EXPECT_EQ(LinesStartingWith(log, "font ").size(), 5u) << log;
  EXPECT_EQ(LinesStartingWith(log, "FAIL  ").size(), 0u) << log;
  // The 21 core checks stand between the editor's lines and the font report.
  const size_t core = log.find("PASS  RbFixed(12.5, 2)");
  ASSERT_NE(core, std::string::npos) << log;
  EXPECT_EQ(LinesStartingWith(log.substr(core, log.find("\nfont ") - core), "PASS  ").size(), 21u) << log;
  const std::vector<std::string> pdfs = CheckNotedPdfs(folder, log);
  EXPECT_EQ(pdfs, (std::vector<std::string>{"default", "demo", "demo_scrolled", "demo_allvps"}));
  for (const std::string& name : pdfs) EXPECT_TRUE(fs::exists(folder / (name + ".png"))) << name;
}

// A PDF of the self-test that the system refuses (a FIFO where the file goes) fails its check with
// the writer's sentence and the reason, in the log and on standard error; the FIFO stays.
TEST_F(RunnerSelfTest, APdfTheSystemRefusesFailsItsCheckWithTheReason) {
  const fs::path folder = Folder("pdf-refused");
  fs::create_directories(folder);
  const fs::path fifo = folder / "demo.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const RunResult run = Run("--wait-limit 60 '-qv_report_test=" + folder.string() + "'");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const std::string line =
      "FAIL  demo.pdf written The file could not be written. Is it open in another application? (a FIFO, not a "
      "regular file)\n";
  EXPECT_NE(ReadFile(folder / "report_test.txt").find(line), std::string::npos) << ReadFile(folder / "report_test.txt");
  EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
  fs::remove(fifo);
}

// The example stage without rendering: its notes are the projectors and the rig's machines as the
// report reads them, the rig's built machines pass their checks, and the stage's demo report becomes
// the "scene" snapshot; no probe is rendered and no window opens.
TEST_F(RunnerSelfTest, TheStageWithoutRenderingNotesItsProjectorsAndChecksItsRig) {
  const fs::path folder = Folder("stage");
  // The catalogue's manifest names its version, which the scene note shows.
  const fs::path manifest = "modules/vellum_core/data/db/projectors.manifest";
  fs::copy_file(fs::path(KESTROVE_PLUGIN_ROOT) / manifest, root_ / "plugin" / manifest);
  const RunResult run =
      Run("--wait-limit 60 -qv_report_test '" + folder.string() + "' -qv_report_scene examples/stage.scene.json");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("report self-test: ALL PASSED (" + folder.string() + ")\n"), std::string::npos) << run.out;
  const std::string log = ReadFile(folder / "report_test.txt");
  std::string notes;
  for (const std::string& line : LinesStartingWith(log, "      ")) notes += line + "\n";
  EXPECT_EQ(notes, ReadFile(fs::path(KESTROVE_SOURCE_DIR) / "tests/integration/support/data/stage_self_test_notes.txt"));
  EXPECT_EQ(LinesStartingWith(log, "PASS  P2").size(), 10u) << log;  // four per machine, the rig, its count
  EXPECT_NE(log.find("PASS  P2: one built machine per table line (2 built, 2 lines)\n"), std::string::npos) << log;
  EXPECT_EQ(CheckNotedPdfs(folder, log).back(), "scene");
  EXPECT_TRUE(fs::exists(folder / "scene_page1.png"));
  EXPECT_FALSE(fs::exists(folder / "probe_1.png"));
  EXPECT_FALSE(fs::exists(folder / "dialog_test.txt"));
  EXPECT_NE(ReadFile(folder / "report_progress.txt").find("  snapshot\n"), std::string::npos);
}

// The stage's custom projector switched from a catalogue model keeps that model's id and a lens id,
// as the configuration panel leaves them: the self-test's projector line and the PDF's inventory row
// show it as a custom projector with its own lumens and resolution, no catalogue brand, model or lens.
TEST_F(RunnerSelfTest, ACustomProjectorWithLeftoverCatalogueIdsReadsAsCustom) {
  const fs::path folder = Folder("custom-leftover-ids");
  nlohmann::json stage = nlohmann::json::parse(ReadFile(fs::path(KESTROVE_SOURCE_DIR) / "examples/stage.scene.json"));
  bool changed = false;
  for (auto& object : stage["objects"][0]["children"]) {
    if (object["name"] != "Projector right") continue;
    nlohmann::json entries = nlohmann::json::array({{1002, "long", 1}, {1003, "long", 1}});
    for (const auto& entry : object["data"]["entries"])
      if (entry[0] != 1002 && entry[0] != 1003) entries.push_back(entry);
    object["data"]["entries"] = entries;
    changed = true;
  }
  ASSERT_TRUE(changed);
  const fs::path scene = root_ / "custom_leftover_ids.scene.json";
  std::ofstream(scene) << stage.dump();

  const RunResult run =
      Run("--wait-limit 60 -qv_report_test '" + folder.string() + "' -qv_report_scene '" + scene.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string log = ReadFile(folder / "report_test.txt");
  const std::vector<std::string> lines = LinesStartingWith(log, "      P3 ");
  ASSERT_EQ(lines.size(), 1u) << log;
  EXPECT_EQ(lines[0].rfind("      P3 Projector right |  Custom projector |  | 1920x1200 | ", 0), 0u) << lines[0];

  // The inventory's row is the first line of the PDF's text that starts with the label; its cells
  // are split by runs of blanks.
  std::string text;
  ASSERT_EQ(RunTool("pdftotext -layout -enc UTF-8 '" + (folder / "scene.pdf").string() + "' -", text), 0) << text;
  const std::vector<std::string> rows = LinesStartingWith(text, " P3 ");
  ASSERT_FALSE(rows.empty()) << text;
  const std::string row = std::regex_replace(rows[0], std::regex(" +"), " ");
  EXPECT_EQ(row, " P3 Custom projector 9 000 lm 1920\u00d71200 1,5\u20132,2:1 unknown") << text;
}

// The main job's proof, as the README gives it: probe renders through both renderers at 320 x 200,
// the top view at 480 x 300, the test pattern switched on and off, and the window that renders and
// exports the demo report on its own timer while the runner waits.
TEST_F(RunnerSelfTest, TheMainJobsProofRendersProbesAndPassesInTheWindow) {
  const fs::path folder = Folder("main-job");
  const fs::path relative = fs::relative(folder, KESTROVE_SOURCE_DIR);
  const RunResult run = Run("--scene examples/stage.scene.json --output '" + (root_ / "run").string() +
                            "' -qv_report_test '" + relative.string() +
                            "' -qv_report_scene examples/stage.scene.json -qv_report_render");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("report self-test: ALL PASSED (" + folder.string() + ")\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("dialog_test.txt: ALL PASSED"), std::string::npos) << run.err;
  const std::string dialogLog = ReadFile(folder / "dialog_test.txt");
  EXPECT_EQ(LinesStartingWith(dialogLog, "FAIL  ").size(), 0u) << dialogLog;
  EXPECT_EQ(dialogLog.substr(dialogLog.size() - 12), "\nALL PASSED\n");

  for (const char* probe : {"probe_1.png", "probe_2.png", "probe_3.png", "probe_4.png"}) {
    const Picture picture = LoadPicture(folder / probe);
    EXPECT_EQ(picture.width, 320) << probe;
    EXPECT_EQ(picture.height, 200) << probe;
  }
  const Picture top = LoadPicture(folder / "probe_top.png");
  EXPECT_EQ(top.width, 480);
  EXPECT_EQ(top.height, 300);
  const Picture card = LoadPicture(folder / "probe_card.png");
  const Picture content = LoadPicture(folder / "probe_content.png");
  ASSERT_EQ(card.rgb.size(), 320u * 200u * 3u);
  ASSERT_EQ(content.rgb.size(), card.rgb.size());
  EXPECT_NE(card.rgb, content.rgb);

  const std::string log = ReadFile(folder / "report_test.txt");
  EXPECT_NE(log.find("PASS  renders: 'Show test pattern' changes the picture (card vs content)\n"), std::string::npos)
      << log;
  EXPECT_EQ(CheckNotedPdfs(folder, log).size(), 4u);
  std::string tool;
  EXPECT_EQ(RunTool("qpdf --check '" + (folder / "dialog.pdf").string() + "'", tool), 0) << tool;
  EXPECT_TRUE(fs::exists(folder / "dialog.png"));
}

// A scene that does not load: the run fails, its FAIL line and verdict on standard error. The
// folder is relative: it counts from the working directory, the project root.
TEST_F(RunnerSelfTest, AMissingSceneFailsWithItsLineOnStandardError) {
  const fs::path folder = Folder("missing-scene");
  const fs::path relative = fs::relative(folder, KESTROVE_SOURCE_DIR);
  const RunResult run =
      Run("--wait-limit 60 -qv_report_test '" + relative.string() + "' -qv_report_scene examples/no-such.scene.json");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("report_test.txt: FAIL  scene loads: examples/no-such.scene.json"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("report_test.txt: 1 FAILURE(S)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("report self-test: FAILED (" + folder.string() + ")"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("ALL PASSED ("), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(folder / "report_progress.txt"));
}

}  // namespace
