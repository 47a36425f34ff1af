// The core self-checks: each is one comparison written as one PASS or FAIL line, in a fixed order
// after the editor script. The storage checks use a free host document that is never listed.
#include "report/selftest/selftest_core_checks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "report/layout/report_frame_blocks.h"
#include "report/layout/report_pagination.h"
#include "report/layout/report_text_metrics.h"
#include "report/layout/report_wrap.h"
#include "report/model/report_demo.h"
#include "report/model/report_number_text.h"
#include "report/model/report_storage.h"
#include "report/selftest/selftest_editor_checks.h"

namespace cinema {

// Checks number texts, text metrics, wrapping, frame shapes, the placement table and storage, and
// logs each result as a pass or fail. RunCoreSelfChecks drives it all: the editor checks come
// first, then direct comparisons, then probes of a small made-up rig, and finally a save and load
// through a temporary document. The probe sets two switches in the report's first block, lays out
// the pages and notes which telltale texts and colours appear. Those switches stay set in the
// caller's report, so each call passes both.
PlacementProbe ProbePlacementTable(RbReport& report, const RbSceneData& scene, bool expandRigs, bool flagRange) {
  if (!report.sections.empty() && !report.sections[0].blocks.empty()) {
    RbBlock& block = report.sections[0].blocks[0];
    block.expandStacks = expandRigs;
    block.flagRange = flagRange;
  }
  PlacementProbe probe;
  for (const RbPage& page : LayoutPages(report, scene, RbFrameState())) {
    for (const RbPageOp& op : page.ops) {
      if (op.kind != kRbOpText) continue;
      // A range instead of one exact red, so the shade may vary; black fails on the red part,
      // white on the other two.
      if (op.colour.r > 0.6 && op.colour.g < 0.3 && op.colour.b < 0.3) probe.red = true;
      if (op.text.compare(0, 7, "In red:") == 0) probe.legend = true;
      // Matches the pitch of 8.83 that RigSceneData gives the second machine, written with a
      // decimal comma. Changing that pitch means changing this text.
      if (op.text.find("8,8") != std::string::npos) probe.machineLine = true;
      if (op.text.find("machines") != std::string::npos) probe.rigNote = true;
    }
  }
  return probe;
}

// Sections and blocks are measured together against the single counter nextId. With saved ids 1, 2
// and 7 the loaded counter must be at least 8; equal to 7 would hand out a used id.
bool LoadedIdsStayClear(const RbReport& saved, const RbReport& loaded) {
  int largest = 0;
  for (const RbSection& section : saved.sections) {
    largest = std::max(largest, section.id);
    for (const RbBlock& block : section.blocks) largest = std::max(largest, block.id);
  }
  return loaded.nextId > largest;
}

namespace {

// A field missing from this list can get lost in storage without any check failing, so a newly
// stored block field belongs here too.
bool SameStoredBlock(const RbBlock& a, const RbBlock& b) {
  return a.id == b.id && a.kind == b.kind && a.text == b.text && a.caption == b.caption && a.layout == b.layout &&
         a.aspect == b.aspect && a.quality == b.quality && a.cameras == b.cameras && a.patternBits == b.patternBits &&
         a.tableSource == b.tableSource && a.soloBits == b.soloBits && a.soloOnAll == b.soloOnAll &&
         a.patternOnAll == b.patternOnAll && a.columns == b.columns && a.expandStacks == b.expandStacks &&
         a.flagRange == b.flagRange;
}

bool SameStoredSection(const RbSection& a, const RbSection& b) {
  // The four-iterator form of std::equal also compares the lengths, so a lost or extra block gives
  // false instead of a read past the end. The section's own id is not compared.
  return a.title == b.title && a.reservedFlag == b.reservedFlag &&
         std::equal(a.blocks.begin(), a.blocks.end(), b.blocks.begin(), b.blocks.end(), SameStoredBlock);
}

}  // namespace

bool SameStoredContent(const RbReport& saved, const RbReport& loaded) {
  return saved.title == loaded.title && std::equal(saved.sections.begin(), saved.sections.end(),
                                                   loaded.sections.begin(), loaded.sections.end(), SameStoredSection);
}

namespace {

bool Near(double value, double target, double tolerance) { return std::fabs(value - target) < tolerance; }

// The shape (width / height) of a block's only frame; false unless it has exactly one.
bool SingleFrameShape(const RbBlock& block, const RbSceneData& scene, double& shape) {
  const std::vector<RbRect> rects = FrameRectsPt(block, scene);
  // Returns before rects[0] is touched and leaves shape as it was, so callers must test the result
  // before they read shape.
  if (rects.size() != 1) return false;
  shape = rects[0].w / rects[0].h;
  return true;
}

// One 2 x 1 rig: machine 1 is dialled to -90 % vertically, which its lens cannot reach.
RbSceneData RigSceneData() {
  RbSceneProjector projector;
  projector.label = "P1";
  projector.objectName = "Left";
  projector.lumens = -1;
  projector.power = -1;
  projector.rows = 2;
  projector.columns = 1;
  projector.resolutionWidth = 3840;
  projector.resolutionHeight = 2400;
  projector.active = true;
  projector.projecting = true;
  projector.sharedShiftFits = true;
  projector.imageCircleKnown = true;
  // Keeps its defaults, so the values that mark a machine as out of reach come from the second one
  // alone.
  RbRigMachine first;
  RbRigMachine second;
  second.index = 1;
  second.row = 1;
  second.shiftV = -90;
  second.runsOut = true;
  second.residualDistance = 12;
  second.pitch = 8.83;
  second.outOfReachV = true;
  // The braces copy both machines, so their fields have to be set before this line.
  projector.machines = {first, second};

  RbSceneData scene;
  scene.documentName = "rig";
  scene.projectors.push_back(projector);
  return scene;
}

// A report with one section "Placement" holding one placement Table block.
RbReport RigReport() {
  // This has to be the first block of the first section, the only one whose switches
  // ProbePlacementTable sets.
  RbBlock block;
  block.id = 1;
  block.kind = kRbBlockTable;
  block.tableSource = 1;
  block.columns = 2;
  block.patternOnAll = true;
  block.soloOnAll = false;
  block.expandStacks = true;
  block.flagRange = true;
  RbSection section;
  section.id = 1;
  section.title = "Placement";
  section.blocks.push_back(block);
  RbReport report;
  report.sections.push_back(section);
  return report;
}

// Takes the report by value because it sets a flag and appends a block before saving; the caller's
// demo stays unchanged.
void RunStorageChecks(TestLog& log, RbReport demo) {
  BaseDocument* document = BaseDocument::Alloc();
  if (!document) {
    // Not left out silently: the three storage checks could not run.
    log.Check(false, "storage: a document can be made");
    return;
  }
  if (demo.sections.size() >= 2) demo.sections[1].reservedFlag = true;
  RbBlock table = MakeReportBlock(demo, kRbBlockTable);
  table.tableSource = 4;
  table.expandStacks = false;
  table.flagRange = false;
  if (!demo.sections.empty()) demo.sections[0].blocks.push_back(table);

  SaveReport(document, demo);
  RbReport loaded;
  const bool ok = LoadReport(document, loaded);
  log.Check(ok, "report loads back from the document");
  // The content is compared only after a successful load, so a failed load fails this check as
  // well.
  log.Check(ok && SameStoredContent(demo, loaded), "every section and block survives the round trip");
  // The largest saved id, not the last block of the last section: the appended Table block above
  // takes the demo's next id, the largest of all.
  log.Check(LoadedIdsStayClear(demo, loaded), "new ids stay clear of the loaded ones");
  BaseDocument::Free(document);
}

}  // namespace

void RunCoreSelfChecks(TestLog& log, const RbSceneData& scene) {
  RunEditorSelfChecks(log, scene);

  log.Check(RbFixed(12.5, 2) == "12.50", "RbFixed(12.5, 2) == 12.50");
  // Rounding to two places would leave "-0.00"; the sign has to go as well.
  log.Check(RbFixed(-0.004, 2) == "0.00", "RbFixed(-0.004, 2) == 0.00 (no negative zero)");
  log.Check(RbFixed(1234.5678, 1) == "1234.6", "RbFixed rounds");
  // Seven UTF-8 bytes become three: C3 A9 is E9, E2 80 93 is 96 and C3 97 is D7.
  log.Check(ToWinAnsi("\xC3\xA9\xE2\x80\x93\xC3\x97") == "\xE9\x96\xD7", "WinAnsi: e acute, en dash, times");
  log.Check(ToWinAnsi("\xE2\x88\x92") == "-", "WinAnsi: minus sign folds to hyphen");
  // The standard Helvetica widths of the nine letters add up to 4112 thousandths of the font size,
  // so 10 pt gives 41.12.
  log.Check(Near(RbTextWidth("Helvetica", 10, false), 41.12, 0.01), "Helvetica metrics: 'Helvetica' at 10 pt");

  const std::vector<std::string> wrapped = RbWrap("one two three four five six seven", 10, false, 60);
  const bool inside = std::all_of(wrapped.begin(), wrapped.end(),
                                  [](const std::string& line) { return RbTextWidth(line, 10, false) <= 60; });
  // The count matters too: all_of is true for an empty list, so a wrap that returned nothing would
  // otherwise pass.
  log.Check(wrapped.size() >= 2 && inside, "RbWrap keeps every line inside the width");
  log.Check(RbWrap("a\n\nb", 10, false, 100).size() == 3, "RbWrap keeps hard breaks and empty lines");

  const RbReport demo = MakeDemoReport(scene);
  RbBlock hero;
  // Without a second block in the demo, hero stays a default block and the checks below still run
  // without indexing out of range.
  if (!demo.sections.empty() && demo.sections[0].blocks.size() >= 2) hero = demo.sections[0].blocks[1];
  const std::vector<RbRect> rects = FrameRectsPt(hero, scene);
  log.Check(rects.size() == 3, "Hero layout has three frames");
  if (rects.size() == 3) {
    log.Check(Near(rects[0].w / rects[0].h, 1.6, 0.001), "Hero main frame has its projector's shape (3840 x 2400)");
    log.Check(Near(rects[1].w / RbPointsPerUnit, 153.3334, 0.05), "Hero small frame spans two columns");
  }
  RbBlock single = hero;
  single.layout = 0;
  double shape = 0;
  // The && order matters: shape is read only when SingleFrameShape has just set it. In the next
  // check it still holds this result, which a failed call must not pass on.
  log.Check(SingleFrameShape(single, scene, shape) && Near(shape, 1.6, 0.001),
            "a single frame 'from projector' has exactly the projector's shape");
  // 16:9 is about 1.778, far from the 1.6 above compared with the tolerance of 0.001, so the check
  // fails if the setting is ignored.
  single.aspect = 1;
  log.Check(SingleFrameShape(single, scene, shape) && Near(shape, 16.0 / 9.0, 0.001),
            "a single 16:9 frame is exactly 16:9");

  const RbSceneData rigScene = RigSceneData();
  RbReport rigReport = RigReport();
  const PlacementProbe a = ProbePlacementTable(rigReport, rigScene, true, true);
  log.Check(a.red, "a machine the lens could not reach is printed in red");
  log.Check(a.legend, "and the table says underneath what the red means");
  log.Check(a.machineLine && a.rigNote, "an expanded rig prints its note and a line per machine");
  // Each further probe turns off one switch compared with the first, so a changed result can be
  // traced to that switch.
  const PlacementProbe b = ProbePlacementTable(rigReport, rigScene, true, false);
  log.Check(!b.red && !b.legend, "'Flag shifts out of lens range' off: no red, and no legend either");
  const PlacementProbe c = ProbePlacementTable(rigReport, rigScene, false, true);
  log.Check(!c.machineLine && c.rigNote, "a folded rig keeps the note that says it is several machines");

  RunStorageChecks(log, demo);
}

}  // namespace cinema
