// Projector and rig labels of the report tables.
#include "report/model/report_labels.h"

#include <cmath>

#include "report/model/report_number_text.h"

namespace cinema {

// Turns a projector's rows, columns and machine records into short label texts. Counts below 1 are
// read as 1, so a projector without rig data counts as a single machine and gets no rig suffix in
// its label. The summary line uses the same rule and adds each further part only when the
// projector has data for it.
int MachineCount(const RbSceneProjector& projector) {
  const int rows = projector.rows < 1 ? 1 : projector.rows;
  const int columns = projector.columns < 1 ? 1 : projector.columns;
  return rows * columns;
}

std::string ProjectorLabel(const RbSceneProjector& projector) {
  std::string label = projector.brandName.empty() ? projector.modelName
                                                  : projector.brandName + " " + projector.modelName;
  const int n = MachineCount(projector);
  if (n > 1) label += " (rig of " + std::to_string(n) + ")";
  return label;
}

std::string RigSummaryLine(const RbSceneProjector& projector) {
  const int rows = projector.rows < 1 ? 1 : projector.rows;
  const int columns = projector.columns < 1 ? 1 : projector.columns;
  const int n = rows * columns;
  const auto& machines = projector.machines;
  // Spacing is taken between the first and last record, so it needs two; with fewer it prints as
  // zero.
  const bool twoRecords = machines.size() >= 2;

  std::string line = "Rig " + std::to_string(rows) + " \xC3\x97 " + std::to_string(columns) +
                     " \xE2\x80\x94 " + std::to_string(n) + " machines";
  // Two or more rows also keep the divisor below at 1 or higher. Three rows with end offsets 0 and
  // 100 cm give 100 / 2 = 50 cm, printed as "0,50 m apart".
  if (projector.rows >= 2) {
    const double spacing =
        twoRecords ? std::fabs(machines.back().slotOffsetV - machines.front().slotOffsetV) / (rows - 1) : 0.0;
    line += ", " + RbMetres(spacing, 2) + " apart";
  }
  if (projector.columns >= 2) {
    const double spacing =
        twoRecords ? std::fabs(machines.back().slotOffsetH - machines.front().slotOffsetH) / (columns - 1)
                   : 0.0;
    line += ", " + RbMetres(spacing, 2) + " across";
  }
  // Brightness is per machine: 4 machines of 20000 print 80 000 lm as the total.
  if (projector.lumens > 0) {
    line += " \xC2\xB7 " + std::to_string(n) + " \xC3\x97 " + RbNumber(projector.lumens, 0) + " = " +
            RbNumber(projector.lumens * n, 0) + " lm";
  }
  return line;
}

}  // namespace cinema
