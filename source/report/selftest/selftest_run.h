// The report self-test's run: the synthetic scene snapshot with its core checks, font probe and four
// snapshots, then with a scene file the load, one evaluation, the scene read and its notes, before
// the rig checks, renders and verdict take over. Relies on the report model, the editor canvas, the
// snapshot, the core checks and the self-test's log tools. Main thread.
#pragma once

#include <string>
#include <vector>

#include "report/model/report_document.h"
#include "report/model/report_scene_data.h"
#include "report/selftest/selftest_log.h"

namespace cinema {

// The demo report's version text in every self-test run (the dash is U+2014).
inline constexpr const char* kSelfTestDemoVersion = "v1.2 \xE2\x80\x94 13 Sept 2026";

// The fixed scene snapshot the run checks without a scene file: four catalogue projectors (P1 a
// 2 x 1 rig, P2 a 1 x 2 rig whose shared shift does not fit) and seven camera choices ("top",
// "view", "cam:audience", then "proj:design1" to "proj:design4").
RbSceneData MakeSelfTestScene();

// One snapshot of the run: its name, report and the edit-view and page-view scroll offsets.
struct SelfTestSnapshotCase {
  std::string name;
  RbReport report;
  double editScroll = 0;
  double pageScroll = 0;
};

// Appends an All VPs view block (the report's next id) to the report's first section, when it has one.
void AppendAllViewsBlock(RbReport& report);

// The run's four snapshots in order: "default" (a new report), "demo" (the scene's demo report with
// kSelfTestDemoVersion), "demo_scrolled" (the demo at 700 / 860) and "demo_allvps" (the demo with
// an All VPs view block appended to its first section, at 520 / 0).
std::vector<SelfTestSnapshotCase> SelfTestSnapshotCases(const RbSceneData& scene);

// The letters of a machine's index: "a" to "z" for 0 to 25, then "aa", "ab", ... (26 is "aa",
// 27 "ab", 702 "aaa"), so every index gives lower-case ASCII. A negative index gives "".
std::string MachineLetters(int index);

// The scene note "scene: <P> projector(s), <C> camera choice(s), database <stamp or "unknown">".
std::string SelfTestSceneNote(const RbSceneData& scene);

// One line per projector: label, name, catalogue, resolution, lux, tilt, lens position, HPB,
// shift, rig and fit fields. Outside texts (name, brand, model, lens) pass TestLineText.
std::string SelfTestProjectorLine(const RbSceneProjector& projector);

// One line per machine of a rig: "  <label>.<letters> slot <row>,<column> | offset ... | lens ...
// | HPB ... | shift ..." and, when set, " | lands <cm> cm off", " H short", " V short".
std::string SelfTestMachineLine(const RbSceneProjector& projector, const RbRigMachine& machine);

// The run after its run-once steps, for the output folder and the scene file (both UTF-8; the
// scene may be empty) with frame rendering on or off. Writes its files into the folder and ends
// with "report_test.txt" on every path.
void RunReportSelfTestSteps(const std::string& folder, const std::string& scene, bool render);

}  // namespace cinema
