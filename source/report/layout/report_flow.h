// The report flow: the whole report as one column of unbreakable items (title block, section
// headings, text, frame and table blocks) before it is cut into pages. The flow is the single
// place where the report's typography is decided.
#pragma once

#include <vector>

#include "report/model/report_document.h"
#include "report/layout/report_flow_item.h"
#include "report/layout/report_frame_blocks.h"
#include "report/model/report_scene_data.h"

namespace cinema {

// Items of the report in reading order; `state` may be empty. Reads the report and scene only.
std::vector<RbFlowItem> BuildFlow(const RbReport& report, const RbSceneData& scene, const RbFrameState& state);

}  // namespace cinema
