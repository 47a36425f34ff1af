// Placement table: where each projector stands and points, its throw, lens shift and illuminance,
// with a rig summary and one detail line per machine under a rig.
#include "report/model/report_labels.h"
#include "report/model/report_number_text.h"
#include "report/tables/report_tables.h"

namespace cinema {

namespace {

constexpr const char* kEmDash = "\xE2\x80\x94";

// Metres: X signed, Y and Z plain without trailing decimal zeros.
std::string PositionText(double x, double y, double z, int d) {
  return RbSigned(x / 100, d) + " / " + RbTrimDecimals(RbNumber(y / 100, d)) + " / " +
         RbTrimDecimals(RbNumber(z / 100, d));
}

std::string IlluminanceText(const RbSceneProjector& p) {
  if (!p.active) return "off";
  if (!p.projecting) return "lamp off";
  return "~" + RbNumber(p.lux, 0);
}

}  // namespace

RbTable BuildPlacementTable(const RbSceneData& scene) {
  RbTable table;
  table.headers = {"ID", "Surface", "Position X/Y/Z (m)", "Aim H/P/B", "Distance", "Shift H", "Shift V", "Lux"};
  table.columnWidths = {9.5, 9.5, 20, 20, 10, 10.5, 10.5, 10};
  table.note = "No projector in the scene.";
  table.labelColumn = 0;

  for (const RbSceneProjector& p : scene.projectors) {
    table.AddRow({{p.label},
                  {p.groupName.empty() ? kEmDash : p.groupName},
                  {PositionText(p.x, p.y, p.z, 1)},
                  {RbTriple(p.heading, p.pitch, p.bank)},
                  {p.throwDistance > 0 ? RbMetres(p.throwDistance, 1) : kEmDash},
                  {RbPercent(p.shiftH)},
                  {RbPercent(p.shiftV)},
                  {IlluminanceText(p)}});
    if (!IsListedRig(p)) continue;

    table.AddNote(RigSummaryLine(p));
    for (const RbRigMachine& m : p.machines) {
      RbTableRow row;
      row.kind = kRbRowDetail;
      row.cells = {{p.label + "\xC2\xA0\xC2\xB7\xC2\xA0" + RigUnitLetter(m.index)},
                   {""},
                   {PositionText(m.x, m.y, m.z, 2)},
                   {RbTriple(m.heading, m.pitch, m.bank)},
                   {""},
                   {RbPercent(m.shiftH), m.outOfReachH},
                   {RbPercent(m.shiftV), m.outOfReachV},
                   {""}};
      table.rows.push_back(std::move(row));
    }
  }
  return table;
}

}  // namespace cinema
