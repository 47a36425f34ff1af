// Table dispatch and the projector inventory table (catalogue figures per projector).
#include <cmath>

#include "report/model/report_labels.h"
#include "report/model/report_number_text.h"
#include "report/tables/report_tables.h"

namespace cinema {

namespace {

// Each projector of the snapshot becomes one plain row whose cells are text already, so a missing
// figure shows as a word or a dash instead of a zero. BuildReportTable is the dispatcher over this
// builder and the four others, while the rig test and the unit letter here also serve the
// placement and rig tables.
constexpr const char* kEmDash = "\xE2\x80\x94";

// Two machines keep the single machine's lumens behind the factor 2, whereas PowerCell multiplies
// the watts out.
std::string BrightnessCell(const RbSceneProjector& p, int n) {
  if (p.lumens <= 0) return "unknown";
  std::string text = RbNumber(p.lumens, 0) + " lm";
  if (n > 1) text = std::to_string(n) + " \xC3\x97 " + text;
  return text;
}

std::string ResolutionCell(const RbSceneProjector& p) {
  if (p.resolutionWidth < 1 || p.resolutionHeight < 1) return kEmDash;
  return std::to_string(p.resolutionWidth) + "\xC3\x97" + std::to_string(p.resolutionHeight);
}

// The lower ratio sets the decimals for both ends, so 0.8 to 1.2 is written with two decimals
// throughout. Ends closer than 0.005 collapse into one ratio.
std::string LensCell(const RbSceneProjector& p) {
  std::string cell = p.lensName;
  if (p.throwRatioMin > 0 && p.throwRatioMax > 0) {
    const int d = p.throwRatioMin < 1 ? 2 : 1;
    std::string ratio = std::fabs(p.throwRatioMax - p.throwRatioMin) < 0.005
                            ? RbNumber(p.throwRatioMin, d) + ":1"
                            : RbNumber(p.throwRatioMin, d) + "\xE2\x80\x93" + RbNumber(p.throwRatioMax, d) + ":1";
    cell = cell.empty() ? ratio : cell + " \xC2\xB7 " + ratio;
  }
  return cell.empty() ? kEmDash : cell;
}

// Zero watts counts as a figure here; a negative value or a custom projector does not.
std::string PowerCell(const RbSceneProjector& p, int n) {
  if (p.custom || p.power < 0) return "unknown";
  return RbNumber(p.power * n, 0) + " W";
}

}  // namespace

std::string RigUnitLetter(int index) {
  if (index >= 0 && index < 26) return std::string(1, static_cast<char>('a' + index));
  return std::to_string(index + 1);
}

// Both counts are tested because the tables loop over the machine records, not over the machine
// count.
bool IsListedRig(const RbSceneProjector& projector) {
  return MachineCount(projector) >= 2 && projector.machines.size() >= 2;
}

RbTable BuildInventoryTable(const RbSceneData& scene) {
  RbTable table;
  table.headers = {"ID", "Model", "Brightness", "Resolution", "Lens", "Power"};
  table.note = "No projector in the scene.";
  for (const RbSceneProjector& p : scene.projectors) {
    const int n = MachineCount(p);
    table.AddRow({{p.label}, {ProjectorLabel(p)}, {BrightnessCell(p, n)}, {ResolutionCell(p)},
                  {LensCell(p)}, {PowerCell(p, n)}});
  }
  return table;
}

RbTable BuildReportTable(int source, const RbSceneData& scene) {
  switch (source) {
    case 1: return BuildPlacementTable(scene);
    case 2: return BuildSurfacesTable(scene);
    case 3: return BuildPowerBudgetTable(scene);
    case 4: return BuildRigTable(scene);
    default: return BuildInventoryTable(scene);
  }
}

}  // namespace cinema
