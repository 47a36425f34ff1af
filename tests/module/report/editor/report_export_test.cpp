// The installation report's PDF export from the open dialog: the proposed file, the save dialog,
// the question after writing and the open request, queued frames, a cancelled dialog, a writer
// that fails or a target the system refuses, and a file replaced with its permissions and through a
// link.

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host_control.h"
#include "report/editor/report_builder_dialog.h"
#include "report/editor/report_builder_dialog_export.h"
#include "report/report_builder_command.h"
#include "report_test_support.h"

using namespace cinema;
using cinema_test::Choosers;
using cinema_test::Host;
using cinema_test::Modals;
using report_test::ReadFile;
using report_test::ScratchFolder;
using report_test::WithFileSizeCap;
using report_test::WriteFile;

namespace {

namespace fs = std::filesystem;

// A command's standard output; -1 when it cannot be run.
int RunCommand(const std::string& command, std::string& output) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buffer{};
  output.clear();
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  return ::pclose(pipe);
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ReportExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    document = BaseDocument::Alloc();
    document->SetName(String("Stage"));
    InsertBaseDocument(document);
    SetActiveDocument(document);
    command = std::make_unique<ReportBuilderCommand>();
    ASSERT_TRUE(command->Execute(GetActiveDocument(), nullptr));
    folder = ScratchFolder("export_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    if (Dialog().IsOpen()) Dialog().Close();
    command.reset();
    Host::Reset();
  }
  ReportBuilderDialog& Dialog() { return command->Dialog(); }
  // The editor's export: the save dialog answers `path` (nullopt: cancel), the question `answer`.
  void Export(const std::optional<std::string>& path, Int32 answer = MESSAGE_ANSWER_NO) {
    Modals::ScriptFileSelect(path);
    Modals::ScriptAnswers({answer});
    RbEditorHost& host = Dialog();
    host.Command(3, 0);
  }
  // The proposal of the save dialog after binding a document named `name`.
  std::string ProposalFor(const std::string& name) {
    Modals::Clear();
    document->SetDocumentName(Filename(name));
    Dialog().BindDocument(document);
    Export(std::nullopt);
    const auto selects = Modals::FileSelects();
    return selects.size() == 1 ? selects[0].defaultName : "(" + std::to_string(selects.size()) + " dialogs)";
  }

  BaseDocument* document = nullptr;
  std::unique_ptr<ReportBuilderCommand> command;
  fs::path folder;
};

// A report with one Render frames block of two frames side by side (id 2).
RbReport TwoFrameReport() {
  RbReport report = NewReport();
  RbSection section;
  section.id = report.nextId++;
  section.title = "Stage";
  RbBlock block = MakeReportBlock(report, kRbBlockRenderFrames);
  block.layout = 1;
  section.blocks.push_back(block);
  report.sections.push_back(section);
  return report;
}

cinema::BaseBitmap* Picture(int w, int h) {
  cinema::BaseBitmap* bitmap = cinema::BaseBitmap::Alloc();
  EXPECT_EQ(bitmap->Init(w, h, 24), IMAGERESULT_OK);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bitmap->SetPixel(x, y, 40 + x, 90, 200 - y);
  return bitmap;
}

}  // namespace

TEST(ReportExportNames, ProposalDropsTheLastExtensionAndKeepsALeadingDot) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"stage_plan.scn", "stage_plan_report.pdf"},
      {"show.final.scn", "show.final_report.pdf"},
      {"scene", "scene_report.pdf"},
      {".scn", ".scn_report.pdf"},
      {"", "installation_report.pdf"},
      {"stage.scene.json", "stage.scene_report.pdf"},
      // Separators and control bytes never reach the proposal: it stays a plain name.
      {"../../etc/passwd.scn", ".._.._etc_passwd_report.pdf"},
      {"a\\b.scn", "a_b_report.pdf"},
      {"tab\there\n\x7F.scn", "tab_here___report.pdf"},
      {"Bühne.scn", "Bühne_report.pdf"},
  };
  for (const auto& [name, proposal] : cases) EXPECT_EQ(ProposedReportPdfName(name), proposal) << name;
}

TEST(ReportExportNames, TheTargetAlwaysEndsInPdf) {
  EXPECT_EQ(ReportPdfTarget("/tmp/a/report.pdf"), "/tmp/a/report.pdf");
  EXPECT_EQ(ReportPdfTarget("/tmp/a/Report.PDF"), "/tmp/a/Report.PDF");
  EXPECT_EQ(ReportPdfTarget("/tmp/a/report"), "/tmp/a/report.pdf");
  EXPECT_EQ(ReportPdfTarget("/tmp/a/run.sh"), "/tmp/a/run.sh.pdf");
  EXPECT_EQ(ReportPdfTarget(""), ".pdf");
}

TEST_F(ReportExportTest, ProposesTheDocumentsNameInItsFolder) {
  EXPECT_EQ(ProposalFor("stage_plan.scn"), "stage_plan_report.pdf");
  EXPECT_EQ(ProposalFor(""), "installation_report.pdf");
  document->SetDocumentPath(Filename(folder.string()));
  EXPECT_EQ(ProposalFor("show.final.scn"), (folder / "show.final_report.pdf").string());
  const auto select = Modals::FileSelects().at(0);
  EXPECT_EQ(select.mode, "save");
  EXPECT_EQ(select.type, FILESELECTTYPE_ANYTHING);
  EXPECT_EQ(select.title, "Export PDF");
  EXPECT_EQ(select.suffix, "pdf");

  // A closed document proposes no folder, only the name the snapshot still holds.
  KillDocument(document);
  Modals::Clear();
  Export(std::nullopt);
  EXPECT_EQ(Modals::FileSelects().at(0).defaultName, "show.final_report.pdf");
}

TEST_F(ReportExportTest, CancelWritesAndShowsNothing) {
  Export(std::nullopt);
  EXPECT_EQ(Modals::FileSelects().size(), 1u);
  EXPECT_TRUE(Modals::Records().empty());
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(Choosers::OpenedFiles().empty());
}

TEST_F(ReportExportTest, AskedToOpenTheWrittenFileOnlyYesOpensIt) {
  for (const Int32 answer : {MESSAGE_ANSWER_NO, MESSAGE_ANSWER_YES}) {
    SCOPED_TRACE(answer);
    Modals::Clear();
    Choosers::Clear();
    const fs::path file = folder / ("answer_" + std::to_string(answer) + ".pdf");
    Export(file.string(), answer);
    ASSERT_EQ(ReadFile(file).rfind("%PDF-1.4", 0), 0u);
    const auto records = Modals::Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].flags, 36);
    EXPECT_EQ(records[0].text, "PDF exported (1 pages).\n\nOpen it now?");
    const auto opened = Choosers::OpenedFiles();
    if (answer == MESSAGE_ANSWER_YES) {
      EXPECT_EQ(opened, std::vector<std::string>{file.string()});
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
  // Nothing but the two PDFs: the writer leaves no temporary file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(ReportExportTest, ASuffixInCapitalsIsWrittenAndOpenedAsChosen) {
  // The save dialog forces the suffix; a name that already has it in capitals is kept as chosen.
  const fs::path file = folder / "Report.PDF";
  Export(file.string(), MESSAGE_ANSWER_YES);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(Choosers::OpenedFiles(), std::vector<std::string>{file.string()});
}

TEST_F(ReportExportTest, QueuedFramesExportAsNotRenderedAndPicturesAsImages) {
  Dialog().report = TwoFrameReport();
  const RbBlock& block = Dialog().report.sections[0].blocks[0];
  ASSERT_EQ(block.FrameCount(Dialog().scene), 2);
  Dialog().cache.StorePicture(block.id, 0, Picture(64, 40));
  Dialog().cache.Enqueue(block, Dialog().scene);
  Dialog().Relayout();
  ASSERT_EQ(Dialog().cache.FrameState(block.id, 1), 1);

  const fs::path file = folder / "frames.pdf";
  Export(file.string());
  std::string output;
  ASSERT_TRUE(report_test::QpdfCheck(file, output)) << output;
  ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 '" + file.string() + "' -", output), 0) << output;
  EXPECT_EQ(CountOf(output, "render \xC2\xB7 Top view"), 1u) << output;  // the frame without a picture
  EXPECT_EQ(output.find("Rendering"), std::string::npos) << output;
  ASSERT_EQ(RunCommand("pdfimages -list '" + file.string() + "'", output), 0) << output;
  EXPECT_EQ(CountOf(output, " image "), 1u) << output;
  // The export renders nothing and leaves the queue as it was.
  EXPECT_EQ(Dialog().cache.QueuedCount(block.id), 2);
}

TEST_F(ReportExportTest, WriterFailureIsShownAndKeepsTheOldFile) {
  const fs::path file = folder / "report.pdf";
  WriteFile(file, "old contents");
  // The new file fails after it was opened.
  ASSERT_TRUE(WithFileSizeCap(256, [&] { Export(file.string(), MESSAGE_ANSWER_YES); }));

  const auto records = Modals::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].flags, 48);
  EXPECT_EQ(records[0].text,
            "The PDF could not be exported.\nThe file could not be written. Is it open in another application? (the "
            "file could not be written: File too large)");
  EXPECT_EQ(ReadFile(file), "old contents");
  EXPECT_TRUE(Choosers::OpenedFiles().empty());
  // The scripted Yes was never asked for; the report and the dialog can export again.
  Modals::Clear();
  Export(file.string());
  EXPECT_EQ(ReadFile(file).rfind("%PDF-1.4", 0), 0u);
}

// A target the system refuses shows the writer's sentence with the system's reason, and opens nothing.
TEST_F(ReportExportTest, ATargetTheSystemRefusesIsShownWithItsReason) {
  const fs::path fifo = folder / "pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    fs::path target;
    std::string reason;
  } cases[] = {
      {fifo, "a FIFO, not a regular file"},
      {folder / "missing" / "report.pdf",
       "no temporary file could be created beside the file: No such file or directory"},
  };
  for (const auto& c : cases) {
    Modals::Clear();
    Export(c.target.string(), MESSAGE_ANSWER_YES);
    const auto records = Modals::Records();
    ASSERT_EQ(records.size(), 1u) << c.target;
    EXPECT_EQ(records[0].text, "The PDF could not be exported.\nThe file could not be written. Is it open in another "
                               "application? (" + c.reason + ")");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_FALSE(fs::exists(folder / "missing"));
  EXPECT_TRUE(Choosers::OpenedFiles().empty());
}

TEST_F(ReportExportTest, OverAnExistingFileKeepsItsPermissionsAndWritesThroughALink) {
  const fs::path archive = folder / "archive";
  fs::create_directories(archive);
  const fs::path kept = archive / "plan.pdf";
  WriteFile(kept, "old contents");
  const fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(kept, privateFile, fs::perm_options::replace);
  const fs::path link = folder / "latest.pdf";
  fs::create_symlink("archive/plan.pdf", link);

  for (const fs::path& chosen : {kept, link}) {
    SCOPED_TRACE(chosen.string());
    Modals::Clear();
    WriteFile(kept, "old contents");
    Export(chosen.string());
    ASSERT_EQ(Modals::Records().size(), 1u);
    EXPECT_EQ(Modals::Records()[0].flags, 36);
    EXPECT_EQ(ReadFile(kept).rfind("%PDF-1.4", 0), 0u);
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, privateFile);
    EXPECT_TRUE(fs::is_symlink(link));
  }
  // The link and its folder, the written file alone in that folder: no temporary file anywhere.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(archive), fs::directory_iterator()), 1);
}

TEST_F(ReportExportTest, ATextBeingEditedEndsAndItsTypedTextIsInThePdf) {
  RbEditor& editor = Dialog().area.editor;
  RbHitRegion title;
  title.type = kRbHitTextField;
  title.key = {1, 0, 0};
  editor.BeginEdit(title);
  ASSERT_TRUE(editor.KeyDown('A', 2, ""));  // Ctrl+A, then the typed text replaces the title
  ASSERT_TRUE(editor.KeyDown('S', 0, "Stage plan for the hall"));
  ASSERT_EQ(editor.editKey.field, 1);

  const fs::path file = folder / "edited.pdf";
  Export(file.string());
  EXPECT_EQ(editor.editKey.field, 0);
  EXPECT_EQ(Dialog().report.title, "Stage plan for the hall");
  std::string output;
  ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 '" + file.string() + "' -", output), 0) << output;
  EXPECT_NE(output.find("Stage plan for the hall"), std::string::npos) << output;
}
