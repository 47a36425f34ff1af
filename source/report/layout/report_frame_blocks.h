// Frame blocks of the report (Render frames and All VPs view): where the frames sit, and the flow
// item that shows each frame as its rendered picture or as a placeholder naming its camera.
#pragma once

#include <functional>
#include <vector>

#include "report/model/report_document.h"
#include "report/layout/report_flow_item.h"
#include "report/layout/report_page_model.h"
#include "report/model/report_scene_data.h"

namespace cinema {

// State of a frame: 0 not rendered, 1 queued, 2 picture ready (other values count as 0). Supplied
// by the report editor from its render cache; may be empty (every frame then counts as 0).
using RbFrameState = std::function<int(int blockId, int frameIndex)>;

// Frame rectangles of the block in layout units relative to its top-left corner, in frame order;
// `height` receives the total height of the frame area.
std::vector<RbRect> FrameRects(const RbBlock& block, const RbSceneData& scene, double& height);

// The same rectangles in points (the render queue sizes its pictures from them).
std::vector<RbRect> FrameRectsPt(const RbBlock& block, const RbSceneData& scene);

// Appends the block's item (frames and caption) to the flow.
void AppendFrameBlock(const RbBlock& block, const RbSceneData& scene, const RbFrameState& state,
                      std::vector<RbFlowItem>& flow);

}  // namespace cinema
