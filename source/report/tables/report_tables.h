// The five report tables, built from the scene snapshot alone: projector inventory (source 0),
// placement (1), projection surfaces (2), power budget (3) and rigs (4).
#pragma once

#include "report/model/report_scene_data.h"
#include "report/tables/report_table.h"

namespace cinema {

// The table of a Table block's source; 0 and every value outside 1 to 4 give the inventory.
RbTable BuildReportTable(int source, const RbSceneData& scene);

// The individual builders that BuildReportTable picks from.
RbTable BuildInventoryTable(const RbSceneData& scene);
RbTable BuildPlacementTable(const RbSceneData& scene);
RbTable BuildSurfacesTable(const RbSceneData& scene);
RbTable BuildPowerBudgetTable(const RbSceneData& scene);
RbTable BuildRigTable(const RbSceneData& scene);

// A rig in the tables' sense: two or more machines and at least two machine records.
bool IsListedRig(const RbSceneProjector& projector);

// Unit letter of a rig machine: a to z for indices 0 to 25, index + 1 in digits from 26 on.
std::string RigUnitLetter(int index);

}  // namespace cinema
