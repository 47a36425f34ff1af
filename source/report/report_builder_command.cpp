// The "Installation Report..." command's registration and the self-test options of the command
// line with their run-once rule.
#include "report/report_builder_command.h"

#include <cstring>

#include "core/command_icons.h"
#include "core/registration.h"
#include "report/editor/report_builder_dialog.h"
#include "report/selftest/selftest_run.h"

namespace cinema {

namespace {

// Connects the report dialog to the host's command system and starts a self-test requested on the
// command line. The command owns the dialog, while g_dialog only lets other code reach it. Option
// parsing and the host's start signal may come in either order: both meet in g_options, and
// whichever comes second starts the run. Taking the folder out of g_options is what keeps one
// request from running twice.
constexpr std::string_view kTestOption = "-qv_report_test";
constexpr std::string_view kSceneOption = "-qv_report_scene";
constexpr std::string_view kRenderOption = "-qv_report_render";

ReportTestOptions g_options;
ReportBuilderDialog* g_dialog = nullptr;
ReportTestOptions g_lastRun;

// "-opt=value": true with the rest after "=" (an argument longer than the option and "=").
bool ReadEqualsForm(std::string_view arg, std::string_view option, std::string& value) {
  // The size test comes first so that index option.size() is valid. "-qv_report_test=out" gives
  // "out"; "-qv_report_test=" also matches and sets an empty value.
  if (arg.size() <= option.size() || arg.substr(0, option.size()) != option || arg[option.size()] != '=') return false;
  value = std::string(arg.substr(option.size() + 1));
  return true;
}

}  // namespace

ReportBuilderCommand::ReportBuilderCommand() : dialog_(new ReportBuilderDialog()) { g_dialog = dialog_; }

ReportBuilderCommand::~ReportBuilderCommand() {
  // A command constructed later has replaced the pointer with its own dialog, which must then stay
  // reachable.
  if (g_dialog == dialog_) g_dialog = nullptr;
  delete dialog_;
}

Bool ReportBuilderCommand::Execute(BaseDocument*, GeListNode*) {
  return dialog_->Open(DLG_TYPE_ASYNC, kReportBuilderId, -1, -1, kReportDialogWidth, kReportDialogHeight, 0, 0);
}

Bool ReportBuilderCommand::RestoreLayout(void* secret) { return dialog_->RestoreLayout(kReportBuilderId, 0, secret); }

ReportBuilderDialog* GetReportBuilderDialog() { return g_dialog; }

Bool RegisterReportBuilder() {
  return RegisterCommandWithIcon(kReportBuilderId, String("Installation Report..."), 0, ICON_REPORT,
                                 String("Build a PDF report of the installation: a header, text, frames rendered from the "
                                        "scene and the projectors, and tables filled from the scene and the projector "
                                        "database."),
                                 new ReportBuilderCommand());
}

Bool ParseReportTestOptions(Int32 count, char** arguments) {
  for (Int32 i = 0; arguments && i < count; ++i) {
    if (!arguments[i]) continue;
    const std::string_view arg(arguments[i]);
    if (arg == kTestOption) {
      // The next argument is taken as the value whatever it looks like, and ++i keeps it from
      // being read as an option. With nothing following, the earlier folder stays.
      if (i + 1 < count && arguments[i + 1]) g_options.folder = arguments[++i];
    } else if (ReadEqualsForm(arg, kTestOption, g_options.folder)) {
    } else if (arg == kSceneOption) {
      if (i + 1 < count && arguments[i + 1]) g_options.scene = arguments[++i];
    } else if (ReadEqualsForm(arg, kSceneOption, g_options.scene)) {
    } else if (arg == kRenderOption) {
      g_options.render = true;
    }
  }
  // Read before the run below, which empties the folder; afterwards the answer would be false.
  const Bool pending = !g_options.folder.empty();
  if (g_options.hostStarted) RunReportSelfTest();
  return pending;
}

void RunReportSelfTest() {
  g_options.hostStarted = true;
  if (g_options.folder.empty()) return;
  ReportTestOptions run = g_options;
  // Cleared before the steps start, so a call made during the run finds no folder and returns. The
  // copy keeps the values; scene and render stay set in g_options.
  g_options.folder.clear();
  g_lastRun = run;
  RunReportSelfTestSteps(run.folder, run.scene, run.render);
}

const ReportTestOptions& GetReportTestOptions() { return g_options; }
const ReportTestOptions& GetLastReportTestRun() { return g_lastRun; }

void ResetReportTestOptions() {
  g_options = ReportTestOptions();
  g_lastRun = ReportTestOptions();
}

}  // namespace cinema
