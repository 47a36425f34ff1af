// Fixture of the long report: projectors with catalogue values, rigs stacked in one column with
// machines at both ends out of reach, and a report that shows them.
#include "long_report.h"

#include <string>

using namespace cinema;

namespace report_bench {

namespace {

// Each value follows from place alone, so repeated calls build the same projector and the layout
// gets identical input. Place 10 gives "LX-50", 12500 lumens, x 1300, z -910 and heading -170.
RbSceneProjector Projector(int place) {
  RbSceneProjector p;
  p.label = "P" + std::to_string(place);
  p.objectName = "Projector " + std::to_string(place);
  p.cameraId = "proj:" + ObjectHexId(0x1000u + static_cast<unsigned>(place));
  p.brandName = "Lumora";
  // The operators run left to right: the remainder, times 10, plus 20, so names cycle through
  // LX-20 to LX-80.
  p.modelName = "LX-" + std::to_string(place % 7 * 10 + 20);
  p.lensName = "Standard zoom";
  p.lumens = 12000 + 500 * (place % 9);
  p.resolutionWidth = 1920;
  p.resolutionHeight = 1200;
  p.throwRatioMin = 1.2;
  p.throwRatioMax = 1.8;
  p.power = 650;
  p.x = 130.0 * place;
  p.y = 550;
  p.z = -900 - place;
  p.heading = place % 360 - 180;
  p.pitch = -7.5;
  p.throwDistance = 2400;
  p.imageWidth = 1100;
  p.imageHeight = 687.5;
  p.lux = 900 + place;
  // Twelve group names, Surface 0 to Surface 11, are shared by all projectors: P12 and P24 both
  // fall in Surface 0.
  p.groupName = "Surface " + std::to_string(place % 12);
  p.imageCircleKnown = true;
  return p;
}

}  // namespace

RbSceneData LongReportScene() {
  RbSceneData scene;
  for (int i = 1; i <= 200; ++i) {
    RbSceneProjector p = Projector(i);
    if (i >= 10 && i < 50) {
      p.rows = 50;
      p.columns = 1;
      for (int r = 0; r < 50; ++r) {
        RbRigMachine m;
        m.index = r;
        m.row = r;
        // Subtracting 24.5 centres the 50 slots on the projector: offsets run from -490 to 490, so
        // y runs from 60 to 1040.
        m.slotOffsetV = 20 * (r - 24.5);
        m.x = p.x;
        m.y = p.y + m.slotOffsetV;
        m.z = p.z;
        // Percent of half the image height: an offset of 490 over 687.5 gives a shift of about
        // 142.5.
        m.shiftV = m.slotOffsetV / p.imageHeight * 200;
        // True for rows 0, 1, 48 and 49, four machines in each rig.
        m.runsOut = r < 2 || r > 47;
        m.outOfReachV = m.runsOut;
        m.residualDistance = m.runsOut ? 12.5 : 0;
        m.heading = p.heading;
        m.pitch = p.pitch;
        p.machines.push_back(m);
      }
    }
    // This copies p, so its machines must be filled in before this point.
    scene.projectors.push_back(p);
  }
  return scene;
}

RbReport LongReport() {
  RbReport report = NewReport();
  // The escapes are the UTF-8 bytes of an em dash; the space after them ends the last hex escape.
  report.title = "Harbour Lights \xE2\x80\x94 Projection Plan";
  report.summary = "Every projector of the harbour front, its rig and its placement.";
  RbSection notes;
  // Section ids come from the report's own counter, which must advance with each use to keep them
  // distinct.
  notes.id = report.nextId++;
  notes.title = "Site notes";
  for (int t = 0; t < 100; ++t) {
    AppendTextBlock(report, notes, "Note " + std::to_string(t + 1) + ": cable run and mounting checked on site.");
  }
  // The section is moved from here, so its blocks must be complete by now.
  report.sections.push_back(std::move(notes));

  RbSection rigs;
  rigs.id = report.nextId++;
  rigs.title = "Rigs";
  rigs.newPage = true;
  RbBlock rigTable = MakeReportBlock(report, kRbBlockTable);
  rigTable.tableSource = 4;
  rigs.blocks.push_back(rigTable);
  report.sections.push_back(std::move(rigs));

  RbSection summary;
  summary.id = report.nextId++;
  summary.title = "Surfaces and power";
  for (int source : {2, 3}) {
    RbBlock table = MakeReportBlock(report, kRbBlockTable);
    table.tableSource = source;
    summary.blocks.push_back(table);
  }
  RbBlock frames = MakeReportBlock(report, kRbBlockRenderFrames);
  frames.layout = 2;
  summary.blocks.push_back(frames);
  report.sections.push_back(std::move(summary));
  return report;
}

}  // namespace report_bench
