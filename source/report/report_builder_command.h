// The "Installation Report..." command (1070268) and the report self-test options read from the
// host's command line.
#pragma once

#include <string>

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kReportBuilderId = 1070268;

class ReportBuilderDialog;

// The registered command: holds the one report dialog for the life of the command.
class ReportBuilderCommand : public CommandData {
 public:
  ReportBuilderCommand();
  ~ReportBuilderCommand() override;
  // Opens the dialog asynchronously (type 20, id 1070268, host default position, 1320 x 880).
  Bool Execute(BaseDocument* doc, GeListNode* parentManager) override;
  // Restores the dialog of id 1070268, sub-id 0, from the host's layout data.
  Bool RestoreLayout(void* secret) override;

  ReportBuilderDialog& Dialog() { return *dialog_; }

 private:
  ReportBuilderDialog* dialog_;
};

// The dialog of the registered command; null before registration and after the host released it.
ReportBuilderDialog* GetReportBuilderDialog();

// Registers the command with its icon and help line; the host's result.
Bool RegisterReportBuilder();

// Reads "-qv_report_test" (folder), "-qv_report_scene" (scene), each as "-opt value" or
// "-opt=value", and "-qv_report_render"; starts the self-test at once when the host has already
// finished starting. Returns whether a self-test folder is pending. Main thread.
Bool ParseReportTestOptions(Int32 count, char** arguments);
// Marks that the host has finished starting; when a self-test folder is pending, takes it (so the
// self-test runs once) and runs the self-test. Main thread.
void RunReportSelfTest();

// The self-test options as read so far (tests).
struct ReportTestOptions {
  std::string folder;
  std::string scene;
  bool render = false;
  bool hostStarted = false;
};
const ReportTestOptions& GetReportTestOptions();
// The folder, scene and render flag of the last run that was started (tests).
const ReportTestOptions& GetLastReportTestRun();
// Tests: back to the start of a run of the host.
void ResetReportTestOptions();

}  // namespace cinema
