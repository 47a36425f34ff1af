// The report self-test's core checks: the editor script first, then 21 one-line checks of number
// texts, WinAnsi, Helvetica metrics, wrapping, frame shapes, the placement table's red marks and
// legend for a stacked rig, and the storage of a report in a document. Main thread only.
#pragma once

#include "report/model/report_document.h"
#include "report/model/report_scene_data.h"
#include "report/selftest/selftest_log.h"

namespace cinema {

// What a laid-out placement table shows, read from its text runs.
struct PlacementProbe {
  bool red = false;          // some text run is drawn red
  bool legend = false;       // some text run begins "In red:"
  bool machineLine = false;  // some text run contains "8,8" (a machine's pitch of 8.83)
  bool rigNote = false;      // some text run contains "machines"
};

// Sets the expand-rigs and flag-range options of the first block of the first section (the report
// keeps them), lays the report out on pages with every frame unrendered and scans every text run.
// A report without such a block is laid out unchanged.
PlacementProbe ProbePlacementTable(RbReport& report, const RbSceneData& scene, bool expandRigs, bool flagRange);

// Whether a loaded report's next id stays above every section and block id of the saved report,
// so that a block added after loading never reuses one of its ids.
bool LoadedIdsStayClear(const RbReport& saved, const RbReport& loaded);

// Whether the fields that storage carries agree: the title, and per section (in order) its title,
// reserved flag and blocks, per block every option, text and per-frame list. Section ids, the
// new-page flag, the other header texts, the header flag and the next id are not compared.
bool SameStoredContent(const RbReport& saved, const RbReport& loaded);

// Runs RunEditorSelfChecks, then appends the 21 core lines (the 3 storage lines as one FAIL line
// "storage: a document can be made" when no host document can be made). The scene's projector
// cameras should carry 16:10 resolutions, as the self-test's synthetic scene does.
void RunCoreSelfChecks(TestLog& log, const RbSceneData& scene);

}  // namespace cinema
