// The built runner with an --input script on the example stage, as a new user works: the
// "Installation Report..." dialog, demo content, an edited paragraph, a moved block, every frame
// rendered (the audience view as the plan's render shows the stage), snapshots, the PDF export and
// the saved scene; a stored report whose title is one word of 100,000 characters opened, paged and
// saved back; scripts whose steps cannot run; snapshots kept inside the output folder and a folder
// refused as the export's file name; an export the system refuses, with its reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "host_control.h"
#include "module_ids.h"
#include "shell_command.h"
#include "stage_file.h"
#include "update_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSentence = "Rigging by the venue crew.";
constexpr const char* kCaption = "Projector positions and projection cones";
// The report is kept in the document's container under its command's id.
using integration_test::kReportCommand;

using integration_test::RunTool;

using update_test::ReadFile;

// Whether any string inside the JSON value contains `text`.
bool HoldsText(const nlohmann::json& value, const std::string& text) {
  if (value.is_string()) return value.get<std::string>().find(text) != std::string::npos;
  if (value.is_array() || value.is_object())
    for (const auto& item : value)
      if (HoldsText(item, text)) return true;
  return false;
}

class RunnerInput : public integration_test::RunnerScratchTest {
 protected:
  RunnerInput() : RunnerScratchTest("report_runner_input") {}

  // The runner in the scratch folder (relative paths of the script count from there) with the
  // report command and `script`; on a scene (the example stage unless given) or none, with the plan
  // and snapshots in run/.
  enum class Stage { None, Scene, SceneAndPlan };
  int Run(const std::string& script, Stage stage, std::string& output,
          const std::string& scene = std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json") {
    std::ofstream(root_ / "script.txt") << script;
    std::string command = integration_test::RunnerCommandLine(root_, "plugin");
    if (stage != Stage::None) command += " --scene '" + scene + "'";
    if (stage == Stage::SceneAndPlan) command += " --output run";
    command += " --command 'Installation Report...' --input script.txt --wait-limit 0";
    return RunTool(command, output);
  }

};

// The audience view, the widest of the frames pdfimages wrote to `run`/frame-*.png, shows each
// projector's card as the plan's render.png from the same camera does: over a square of 50 cm of
// the screen around each card's centre the mean brightness agrees, within what the PDF's JPEG and
// the two picture sizes change (a card lit otherwise differs by 9 or more).
void ExpectTheAudienceFrameShowsTheCardsAsTheRender(const fs::path& run) {
  const nlohmann::json example =
      nlohmann::json::parse(ReadFile(fs::path(KESTROVE_SOURCE_DIR) / "examples/stage.scene.json"));
  integration_test::StageView stage;
  std::string error;
  ASSERT_TRUE(stage.Read(example, error)) << error;
  double renderAspect = 0;
  for (const auto& entry : example["renderData"][0]["data"]["entries"])
    if (entry[0] == 6006) renderAspect = entry[2].get<double>();
  ASSERT_GT(renderAspect, 0);

  const integration_test::PictureFile render((run / "render.png").string());
  ASSERT_NE(render.bmp, nullptr);
  std::unique_ptr<integration_test::PictureFile> widest;
  for (const auto& entry : fs::directory_iterator(run)) {
    if (entry.path().filename().string().rfind("frame-", 0) != 0) continue;
    auto frame = std::make_unique<integration_test::PictureFile>(entry.path().string());
    ASSERT_NE(frame->bmp, nullptr) << entry.path();
    if (!widest || frame->bmp->GetBw() * widest->bmp->GetBh() > widest->bmp->GetBw() * frame->bmp->GetBh())
      widest = std::move(frame);
  }
  ASSERT_NE(widest, nullptr);
  cinema::BaseBitmap* audience = widest->bmp;
  const double frameAspect = static_cast<double>(audience->GetBw()) / audience->GetBh();
  for (const char* name : {"Projector left", "Projector centre stack", "Projector right"}) {
    cinema::Vector centre;
    ASSERT_TRUE(stage.CardCentre(example, name, centre)) << name;
    EXPECT_NEAR(stage.MeanOverSquare(*audience, frameAspect, centre, 25),
                stage.MeanOverSquare(*render.bmp, renderAspect, centre, 25), 6)
        << name;
  }
}

}  // namespace

TEST_F(RunnerInput, ANewUsersReportOnTheStageIsEditedRenderedExportedAndSaved) {
  const std::string script =
      "# The example stage's first report\n"
      "click \"Demo content\"\n"
      "wait 200\n"
      "# The hero block selected (its options beside the paper), then its paragraph above edited.\n"
      "click \"Top view\"\n"
      "click \"from the surfaces.\"\n"
      "key End\n"
      "type \" Rigging by the venue crew.\"\n"
      "snapshot report_edit\n"
      "# The arrows of the section bar and the Text block come first; the Render frames block moves up.\n"
      "click \"\xE2\x86\x91\" #3\n"
      "click \"Render all\"\n"
      "wait 1000\n"
      "click \"Pages\"\n"
      "wait 200\n"
      "snapshot report_pages\n"
      "answer save run/report.pdf\n"
      "answer box no\n"
      "click \"Export PDF\"\n"
      "close\n"
      "save stage_with_report.scene.json\n";
  std::string output;
  ASSERT_EQ(Run(script, Stage::SceneAndPlan, output), 0) << output;
  // Demo content on the new report asks nothing; the export asks once, and No opens nothing.
  const std::regex exported(R"(\[message box\] PDF exported \((\d+) pages\)\.\n\nOpen it now\?\n)");
  std::smatch pages;
  ASSERT_TRUE(std::regex_search(output, pages, exported)) << output;
  EXPECT_GE(std::stoi(pages[1]), 2);
  EXPECT_EQ(output.find("[message box]"), output.find("[message box] PDF exported")) << output;
  EXPECT_EQ(output.find("[open with"), std::string::npos) << output;
  EXPECT_NE(output.find("[status bar] Installation report: rendering frames"), std::string::npos) << output;
  // Proposed beside the scene; the relative answer is taken from the working directory.
  const std::string proposal = std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene_report.pdf";
  EXPECT_NE(output.find("[file dialog] Export PDF (" + proposal + "): " + (root_ / "run/report.pdf").string()),
            std::string::npos)
      << output;

  for (const char* picture : {"report_edit.png", "report_pages.png"})
    EXPECT_EQ(ReadFile(root_ / "run" / picture).substr(0, 4), "\x89PNG") << picture;

  const fs::path pdf = root_ / "run/report.pdf";
  std::string tool;
  ASSERT_EQ(RunTool("qpdf --check '" + pdf.string() + "'", tool), 0) << tool;
  EXPECT_NE(tool.find("No syntax or stream encoding errors found"), std::string::npos) << tool;
  ASSERT_EQ(RunTool("pdftotext -enc UTF-8 '" + pdf.string() + "' -", tool), 0) << tool;
  const size_t caption = tool.find(kCaption);
  ASSERT_NE(caption, std::string::npos) << tool;
  EXPECT_NE(tool.find(kSentence, caption), std::string::npos) << tool;  // the moved block comes first now
  // Every frame rendered: the hero block's three and the audience view.
  ASSERT_EQ(RunTool("pdfimages -list '" + pdf.string() + "'", tool), 0) << tool;
  EXPECT_EQ(std::count(tool.begin(), tool.end(), '\n') - 2, 4) << tool;
  EXPECT_NE(tool.find(" jpeg "), std::string::npos) << tool;
  // The plan leaves the projectors selected and the host evaluates the stage before the plan's
  // pictures: the light budget keeps the lights of the rig and "Projector right", "Projector left"
  // is camera-mapped. Seen through each projector, the hero block's second and third frames show a
  // lit test pattern either way.
  ASSERT_EQ(RunTool("pdfimages -png '" + pdf.string() + "' '" + (root_ / "run/frame").string() + "'", tool), 0)
      << tool;
  for (const char* frame : {"frame-001.png", "frame-002.png"}) {
    cinema::BaseBitmap* picture = cinema::BaseBitmap::Alloc();
    ASSERT_EQ(picture->Init(cinema::Filename((root_ / "run" / frame).string())), cinema::IMAGERESULT_OK) << frame;
    int brightest = 0;
    for (cinema::Int32 y = 0; y < picture->GetBh(); ++y)
      for (cinema::Int32 x = 0; x < picture->GetBw(); ++x) {
        cinema::UInt16 r = 0, g = 0, b = 0;
        picture->GetPixel(x, y, &r, &g, &b);
        brightest = std::max(brightest, (r + g + b) / 3);
      }
    cinema::BaseBitmap::Free(picture);
    EXPECT_GT(brightest, 200) << frame;
  }
  ExpectTheAudienceFrameShowsTheCardsAsTheRender(root_ / "run");

  // The saved scene holds the edited report in its document container.
  const nlohmann::json scene = nlohmann::json::parse(ReadFile(root_ / "stage_with_report.scene.json"));
  bool found = false;
  for (const auto& entry : scene["data"]["entries"])
    if (entry[0] == kReportCommand) found = HoldsText(entry[2], kSentence) && HoldsText(entry[2], kCaption);
  EXPECT_TRUE(found) << scene["data"].dump().substr(0, 2000);
  // The audience view looks through the stage's "Audience" camera, not a map camera of a projector.
  EXPECT_TRUE(HoldsText(scene["data"], "cam:00000000000a0005")) << scene["data"].dump().substr(0, 2000);

  // Opened again, the scene shows the edited report in the dialog.
  ASSERT_EQ(Run("click \"" + std::string(kSentence) + "\"\n", Stage::Scene, output,
                (root_ / "stage_with_report.scene.json").string()),
            0)
      << output;
}

TEST_F(RunnerInput, ClicksDragsWheelKeysAndMenusReachTheEditor) {
  const std::string script =
      "click \"Demo content\"\n"
      "wait 200\n"
      "# A double click selects the word under it, and typing replaces it.\n"
      "doubleclick \"Hall\"\n"
      "type \"Halle\"\n"
      "# Shift with the arrows selects; the year is typed over.\n"
      "click \"Show 2026\"\n"
      "key End\n"
      "key Shift+Left\n"
      "key Shift+Left\n"
      "key Shift+Left\n"
      "key Shift+Left\n"
      "type \"2027\"\n"
      "# A drag across the paragraph's first line selects from one word to the other.\n"
      "click \"south facade\"\n"
      "drag \"The show\" to \"adjoining\"\n"
      "type \"X\"\n"
      "key Tab\n"
      "# The fourth section lies below the view until the wheel scrolls down to it.\n"
      "wheel \"The scene\" -3\n"
      "wheel \"The scene\" -3\n"
      "wheel \"The scene\" -3\n"
      "click \"Placement\"\n"
      "key Ctrl+A\n"
      "type \"Rigging\"\n"
      "# A pop-up menu of the selected block's options: the quality chosen from it.\n"
      "click \"Top view\"\n"
      "answer menu 900001\n"
      "click \"Viewport\"\n"
      "answer menu 0\n"
      "click \"Realistic\"\n"
      "close\n"
      "save edited.scene.json\n";
  std::string output;
  ASSERT_EQ(Run(script, Stage::Scene, output), 0) << output;
  const nlohmann::json scene = nlohmann::json::parse(ReadFile(root_ / "edited.scene.json"));
  nlohmann::json report;
  for (const auto& entry : scene["data"]["entries"])
    if (entry[0] == kReportCommand) report = entry[2];
  EXPECT_NE(output.find("\"Realistic\" -> 900001"), std::string::npos) << output;
  EXPECT_TRUE(HoldsText(report, "Lights on the Halle \xE2\x80\x94 Sound & Light Show 2027")) << report.dump();
  EXPECT_TRUE(HoldsText(report, "Rigging")) << report.dump();
  EXPECT_FALSE(HoldsText(report, "Placement")) << report.dump();
  EXPECT_FALSE(HoldsText(report, "south facade")) << report.dump();
  EXPECT_TRUE(HoldsText(report, "Xning clock tower, with floor projection")) << report.dump();
}

// Replaces every string equal to `from` inside the JSON value by `to`; how many it replaced.
int ReplaceText(nlohmann::json& value, const std::string& from, const std::string& to) {
  if (value.is_string()) {
    if (value.get<std::string>() != from) return 0;
    value = to;
    return 1;
  }
  int replaced = 0;
  if (value.is_array() || value.is_object())
    for (auto& item : value) replaced += ReplaceText(item, from, to);
  return replaced;
}

TEST_F(RunnerInput, AStoredReportWhoseTitleIsOneLongWordOpensAndShowsItsPages) {
  std::string output;
  ASSERT_EQ(Run("click \"Demo content\"\nwait 200\nclose\nsave demo.scene.json\n", Stage::Scene, output), 0) << output;
  // The stored title becomes one word of 100,000 characters, as a paste without a blank leaves it.
  std::string word;
  for (int i = 0; i < 100000; ++i) word += static_cast<char>('a' + (i * 7) % 26);
  nlohmann::json scene = nlohmann::json::parse(ReadFile(root_ / "demo.scene.json"));
  int replaced = 0;
  for (auto& entry : scene["data"]["entries"])
    if (entry[0] == kReportCommand)
      replaced += ReplaceText(entry[2], "Lights on the Hall \xE2\x80\x94 Sound & Light Show 2026", word);
  ASSERT_EQ(replaced, 1) << scene["data"].dump().substr(0, 2000);
  std::ofstream(root_ / "long_title.scene.json") << scene.dump();

  // Opened, the editor and its page view lay the title out; the report is saved back whole.
  ASSERT_EQ(Run("click \"Pages\"\nwait 200\nclose\nsave again.scene.json\n", Stage::Scene, output,
                (root_ / "long_title.scene.json").string()),
            0)
      << output.substr(0, 4000);
  const nlohmann::json again = nlohmann::json::parse(ReadFile(root_ / "again.scene.json"));
  bool kept = false;
  for (const auto& entry : again["data"]["entries"])
    if (entry[0] == kReportCommand) kept = HoldsText(entry[2], word) && HoldsText(entry[2], kCaption);
  EXPECT_TRUE(kept);
}

TEST_F(RunnerInput, AStepThatCannotRunNamesItsLineAndFailsTheRun) {
  struct Case {
    std::string script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"wait 10\njump 3 4\n", "script.txt:2: unknown step \"jump\""},
      {"\n# nothing shown yet\nclick \"No such label\"\n", "script.txt:3: no text containing \"No such label\" is shown"},
      {"click \"Demo content\" #4\n", "script.txt:1: a text containing \"Demo content\" is shown 1 time(s), not 4"},
      {"wait -5\n", "script.txt:1: wait takes whole milliseconds"},
      {"type \"abc\"\n", "script.txt:1: 0 of 3 typed characters were taken"},
      // A malformed byte is one character, as the host types it.
      {"type \"a\x80\"\n", "script.txt:1: 0 of 2 typed characters were taken"},
      {"answer box maybe\n", "script.txt:1: a message box is answered yes, no, ok or cancel"},
      {"key Ctrl+Hyper\n", "script.txt:1: unknown key \"Hyper\""},
      {"click \"open\n", "script.txt:1: a text is missing its closing quote"},
      {"snapshot first\n", "script.txt:1: snapshot needs the runner's --output folder"},
      // The demo content on a report with sections asks first: a question nobody answers fails.
      {"click \"Demo content\"\nwait 100\nclick \"Demo content\"\n", "script.txt:3: a modal was shown with no answer"},
      {"close\nclick 10 10\n", "script.txt:2: no dialog is open"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_NE(Run(c.script, Stage::None, output), 0) << c.script;
    EXPECT_NE(output.find(c.error), std::string::npos) << c.script << "\n" << output;
  }
}

// An export the system refuses (a FIFO chosen, a folder that does not exist) shows the writer's
// sentence with the system's reason; the run goes on and nothing is made in their place.
TEST_F(RunnerInput, AnExportTheSystemRefusesSaysWhy) {
  ASSERT_EQ(mkfifo((root_ / "pipe.pdf").c_str(), 0600), 0);
  const struct {
    std::string target, reason;
  } cases[] = {
      {"pipe.pdf", "a FIFO, not a regular file"},
      {"missing/report.pdf", "no temporary file could be created beside the file: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(Run("answer save " + c.target + "\nanswer box ok\nclick \"Export PDF\"\n", Stage::None, output), 0)
        << output;
    EXPECT_NE(output.find("[message box] The PDF could not be exported.\nThe file could not be written. Is it open "
                          "in another application? (" + c.reason + ")\n"),
              std::string::npos)
        << c.target << "\n" << output;
  }
  EXPECT_TRUE(fs::is_fifo(root_ / "pipe.pdf"));
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(RunnerInput, SnapshotsStayInTheOutputFolderAndAFolderIsNoExportName) {
  fs::create_directories(root_ / "exports");
  const std::string outside = "runner_snapshot_outside_" + std::to_string(getpid());
  struct Case {
    std::string script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"snapshot ../../" + outside + "/first\n",
       "script.txt:1: a snapshot is written inside the --output folder, and \"../../" + outside +
           "/first\" leads out of it"},
      {"snapshot " + (fs::temp_directory_path() / outside / "first").string() + "\n",
       "leads out of it"},
      {"answer save exports\nanswer box no\nclick \"Export PDF\"\n",
       "script.txt:1: the save dialog takes a file name, and exports is a folder"},
      {"answer save new/\n", "script.txt:1: the save dialog takes a file name, and new/ is a folder"},
  };
  for (const Case& c : cases) {
    std::ofstream(root_ / "script.txt") << c.script;
    std::string output;
    EXPECT_EQ(RunTool(integration_test::RunnerCommandLine(root_, "plugin") +
                          " --output run --command 'Installation Report...' --input script.txt --wait-limit 0",
                      output),
              1)
        << c.script << "\n" << output;
    EXPECT_NE(output.find(c.error), std::string::npos) << c.script << "\n" << output;
  }
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / outside));
  fs::remove_all(fs::temp_directory_path() / outside);
  EXPECT_FALSE(fs::exists(root_ / "exports.pdf"));
  // A name with a sub-folder inside the output folder is still a snapshot.
  std::ofstream(root_ / "script.txt") << "snapshot pages/first\n";
  std::string output;
  EXPECT_EQ(RunTool(integration_test::RunnerCommandLine(root_, "plugin") +
                        " --output run --command 'Installation Report...' --input script.txt --wait-limit 0",
                    output),
            0)
      << output;
  EXPECT_TRUE(fs::exists(root_ / "run/pages/first.png")) << output;
}
