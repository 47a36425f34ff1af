// Rig table: for every stacked rig a note naming it, one line per machine with its slot, offset,
// the shift the slot needs and how its picture lands, and a warning when no single shift fits.
#include <cmath>

#include "report/model/report_labels.h"
#include "report/model/report_number_text.h"
#include "report/tables/report_tables.h"

namespace cinema {

namespace {

// For each listed rig the builder emits a note row, then a detail row per machine, then a warning
// row if no shared shift fits, and this order is what ties the rows to their rig. Single machines
// are skipped, so a scene without rigs leaves the rows empty and the table note takes their place.
constexpr const char* kEmDash = "\xE2\x80\x94";

// Indices are stored from 0 and shown from 1, and a direction with a single line is left out: row
// index 1 in a rig of two rows and one column reads "row 2".
std::string SlotText(const RbSceneProjector& p, const RbRigMachine& m) {
  std::string text;
  if (p.rows >= 2) text += "row " + std::to_string(m.row + 1);
  if (p.rows >= 2 && p.columns >= 2) text += ", ";
  if (p.columns >= 2) text += "col " + std::to_string(m.column + 1);
  return text.empty() ? kEmDash : text;
}

// Offsets are in centimetres, and up to 0.05 either way counts as none. A vertical offset of 35
// becomes 0.35 with its sign, followed by "up".
std::string OffsetText(const RbRigMachine& m) {
  std::string text;
  if (std::fabs(m.slotOffsetV) > 0.05) text += RbSigned(m.slotOffsetV / 100, 2) + " up";
  if (!text.empty() && std::fabs(m.slotOffsetH) > 0.05) text += ", ";
  if (std::fabs(m.slotOffsetH) > 0.05) text += RbSigned(m.slotOffsetH / 100, 2) + " across";
  return text.empty() ? kEmDash : text + " m";
}

// The unknown image circle is tested first because it overrides the run-out result: without the
// circle the row states a demand, not a landing.
RbTableCell LandingCell(const RbSceneProjector& p, const RbRigMachine& m) {
  if (!p.imageCircleKnown) {
    return {std::string("no image circle for this model ") + kEmDash +
                " this is what the slot demands, not what the lens reaches",
            true};
  }
  if (m.runsOut) {
    return {std::string("shift runs out ") + kEmDash + " this one lands " +
                RbTrimDecimals(RbNumber(m.residualDistance, 1)) + " cm off the shared image",
            true};
  }
  return {std::string("lens shift ") + kEmDash + " on the shared image", false};
}

}  // namespace

RbTable BuildRigTable(const RbSceneData& scene) {
  RbTable table;
  table.headers = {"Rig", "Unit", "Slot", "Offset", "Shift H", "Shift V", "How it lands"};
  table.columnWidths = {8, 8, 16, 11, 11, 11, 35};
  table.note = "No rig in the scene: every projector is a single machine.";

  for (const RbSceneProjector& p : scene.projectors) {
    if (!IsListedRig(p)) continue;
    table.AddNote(p.label + " \xC2\xB7 " + ProjectorLabel(p) + " " + kEmDash + " " + RigSummaryLine(p));
    for (const RbRigMachine& m : p.machines) {
      RbTableRow row;
      row.kind = kRbRowDetail;
      row.cells = {{p.label},          {RigUnitLetter(m.index)},   {SlotText(p, m)},
                   {OffsetText(m)},    {RbPercent(m.shiftH), m.outOfReachH},
                   {RbPercent(m.shiftV), m.outOfReachV},              LandingCell(p, m)};
      table.rows.push_back(std::move(row));
    }
    if (!p.sharedShiftFits) {
      table.AddNote("The lens cannot span this frame at " + RbMetres(p.imageWidth, 2) +
                    " of image: no single shift puts every machine on the same rectangle, and the "
                    "machines stay parallel, so their pictures land apart. Tighten the frame, or "
                    "change the lens.");
    }
  }
  return table;
}

}  // namespace cinema
