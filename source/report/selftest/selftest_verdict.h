// The end of the report self-test run: the loaded scene's checks (rigs, the scene-read line, then
// either the snapshot of its demo report or the renders and the window) and the verdict with the
// result file "report_test.txt". Relies on the rig checks, the probes, the snapshot and the log.
// Main thread.
#pragma once

#include <string>

#include "cinema/cinema.h"
#include "report/model/report_scene_data.h"
#include "report/selftest/selftest_log.h"

namespace cinema {

inline constexpr const char* kTestResultFileName = "report_test.txt";
// The dialog self-test's result file beside it (written by the report dialog).
inline constexpr const char* kDialogResultFileName = "dialog_test.txt";

// Removes an earlier "report_test.txt" and "dialog_test.txt" from `folder` (UTF-8), so that a
// verdict on disk always belongs to the run that wrote it. A file that cannot be removed gives one
// console line with its path and the reason.
void RemoveEarlierTestResults(const std::string& folder);

// Steps after the scene notes, for a loaded scene: the rig checks of `document`'s projectors, the
// progress line "scene read: ...", then without `render` the "scene" snapshot of the scene's demo
// report (the document is freed), with `render` the probe renders and the window (the document
// passes to the host). Takes ownership of `document` (not null).
void CheckLoadedScene(BaseDocument* document, const RbSceneData& scene, const std::string& folder, bool render,
                      TestLog& log, TestProgressLog& progress);

// "ALL PASSED" for no failure, else the count and " FAILURE(S)" ("3 FAILURE(S)").
std::string TestVerdictText(int failures);

// Appends "\n" + verdict + "\n" to the log text and writes the whole text to `fileName` in `folder`
// ("report_test.txt" unless the dialog writes its own) through the shared atomic writer. False when
// it cannot be written (one console line).
bool WriteTestVerdict(const std::string& folder, TestLog& log, const char* fileName = kTestResultFileName);

}  // namespace cinema
