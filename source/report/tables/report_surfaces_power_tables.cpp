// The two summary tables: projection surfaces (one line per projector group) and the electrical
// power budget of the active projectors.
#include <algorithm>
#include <cmath>

#include "report/model/report_labels.h"
#include "report/model/report_number_text.h"
#include "report/tables/report_tables.h"

namespace cinema {

namespace {

// Both builders condense many projectors into few figures. The surfaces table first groups
// pointers by surface name and then reduces each group to one row, counting inactive projectors
// too; the power table sums over active projectors only and derives current, circuits, heat and
// energy from that one total of watts.
constexpr const char* kEmDash = "\xE2\x80\x94";
constexpr const char* kEnDash = "\xE2\x80\x93";

std::string SizeText(double widthCm, double heightCm) {
  return RbTrimDecimals(RbNumber(widthCm / 100, 2)) + " \xC3\x97 " +
         RbTrimDecimals(RbNumber(heightCm / 100, 2)) + " m";
}

std::vector<RbTableCell> SurfaceRow(const std::string& group, const std::vector<const RbSceneProjector*>& members) {
  std::string labels;
  double widest = 0, heightOfWidest = 0, area = 0;
  bool anyLit = false;
  double lo = 0, hi = 0;
  for (const RbSceneProjector* p : members) {
    if (!labels.empty()) labels += ", ";
    labels += p->label;
    // Width and height are taken from the same projector, so the size shown belongs to a real
    // image. With equal widths the first member stays.
    if (p->imageWidth > widest) {
      widest = p->imageWidth;
      heightOfWidest = p->imageHeight;
    }
    // Area adds up one image per projector, whatever its number of machines.
    area += (p->imageWidth / 100) * (p->imageHeight / 100);
    // The first lit member seeds both ends; starting from the initial 0 would pin the minimum at
    // 0.
    if (p->projecting && p->lux > 0) {
      lo = anyLit ? std::min(lo, p->lux) : p->lux;
      hi = anyLit ? std::max(hi, p->lux) : p->lux;
      anyLit = true;
    }
  }

  std::string images = kEmDash;
  if (widest > 0) {
    images = SizeText(widest, heightOfWidest);
    if (members.size() > 1) images = std::to_string(members.size()) + " images, up to " + images;
  }
  const std::string areaText = area > 0 ? RbNumber(area, 0) + " m\xC2\xB2" : kEmDash;
  std::string lux = "off";
  if (anyLit) {
    // A spread under 0.5 lux shows as one value: 410.0 and 410.3 give a single 410.
    lux = hi - lo < 0.5 ? "~" + RbNumber(lo, 0) + " lux"
                        : RbNumber(lo, 0) + kEnDash + RbNumber(hi, 0) + " lux";
  }
  return {{group.empty() ? "Ungrouped" : group}, {labels}, {images}, {areaText}, {lux}};
}

}  // namespace

RbTable BuildSurfacesTable(const RbSceneData& scene) {
  RbTable table;
  table.headers = {"Surface", "Projectors", "Images", "Area", "Illuminance"};
  table.note = "No projector in the scene.";

  // Groups in the order of their first member; members keep snapshot order.
  std::vector<std::pair<std::string, std::vector<const RbSceneProjector*>>> groups;
  for (const RbSceneProjector& p : scene.projectors) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == p.groupName; });
    if (it == groups.end()) {
      groups.push_back({p.groupName, {}});
      it = groups.end() - 1;
    }
    // The pointers refer into the scene's own vector, which outlives this call and is not changed
    // during it.
    it->second.push_back(&p);
  }
  for (const auto& [name, members] : groups) table.AddRow(SurfaceRow(name, members));
  return table;
}

RbTable BuildPowerBudgetTable(const RbSceneData& scene) {
  RbTable table;
  table.headers = {"Item", "Value"};
  table.note = "No projector in the scene.";
  // Returning before any row is added lets the note appear; otherwise an empty scene would show a
  // table of zeros.
  if (scene.projectors.empty()) return table;

  int active = 0, units = 0, withoutFigure = 0;
  double watts = 0;
  for (const RbSceneProjector& p : scene.projectors) {
    if (!p.active) continue;
    const int n = MachineCount(p);
    ++active;
    units += n;
    // A projector without a figure still counts as active and in the units, but adds no watts, so
    // the total is then a lower bound that its cell marks.
    if (p.custom || p.power < 0) ++withoutFigure;
    else watts += p.power * n;
  }
  // Each circuit is filled to 12.8 A at 230 V, and a started one counts whole: 6000 W is about
  // 26.1 A, or 2.04 circuits, so 3.
  const long long circuits = watts > 0 ? static_cast<long long>(std::ceil(watts / 230 / 12.8)) : 0;

  std::string count = std::to_string(active) + " active of " + std::to_string(scene.projectors.size());
  if (units > active) count += " (" + std::to_string(units) + " units)";
  std::string total = RbNumber(watts, 0) + " W";
  if (withoutFigure > 0) total += " (" + std::to_string(withoutFigure) + " without a published figure)";

  table.AddRow({{"Projectors"}, {count}});
  table.AddRow({{"Total power"}, {total}});
  table.AddRow({{"Current at 230 V"}, {RbNumber(watts / 230, 1) + " A"}});
  table.AddRow({{"16 A circuits"}, {std::to_string(circuits) + " dedicated"}});
  table.AddRow({{"Heat output"}, {"~ " + RbNumber(watts * 3.412, 0) + " BTU/h"}});
  table.AddRow({{"Per hour of operation"}, {"~ " + RbNumber(watts / 1000, 2) + " kWh"}});
  return table;
}

}  // namespace cinema
