// Table blocks of the report: heading row, rows with hairlines, red cells and the rig legend, as
// one unbreakable item when the table fits a page, else one item per row under a repeated heading.
#pragma once

#include <vector>

#include "report/model/report_document.h"
#include "report/layout/report_flow_item.h"
#include "report/model/report_scene_data.h"
#include "report/tables/report_table.h"

namespace cinema {

// Lays out the block's table (BuildReportTable of its source) and appends its items, and the legend
// when a red cell was shown. A table without headers appends nothing.
void AppendTableBlock(const RbBlock& block, const RbSceneData& scene, std::vector<RbFlowItem>& flow);

// Lays out a given table with the block's flags; used by AppendTableBlock.
void AppendTableItems(const RbTable& table, const RbBlock& block, std::vector<RbFlowItem>& flow);

// Appends the legend that explains red cells when `flag` is true; else nothing.
void RigLegend(bool flag, std::vector<RbFlowItem>& flow);

}  // namespace cinema
