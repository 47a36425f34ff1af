// One-line texts that name a projector with its rig size and sum up a rig, as the report tables
// print them.
#pragma once

#include <string>

#include "report/model/report_scene_data.h"

namespace cinema {

// Number of machines of a projector: max(rows, 1) x max(columns, 1).
int MachineCount(const RbSceneProjector& projector);

// Brand and model (the model alone without a brand), with " (rig of N)" for a rig.
std::string ProjectorLabel(const RbSceneProjector& projector);

// "Rig R × C — N machines", the spacing of rows and columns in metres, and the total brightness.
std::string RigSummaryLine(const RbSceneProjector& projector);

}  // namespace cinema
