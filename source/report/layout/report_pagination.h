// Pagination of the report flow into A4 pages (with background and footer, in PDF points) and
// into the continuous sheet that the report editor paints, marked with the page breaks.
#pragma once

#include <vector>

#include "report/model/report_document.h"
#include "report/layout/report_flow_item.h"
#include "report/layout/report_frame_blocks.h"
#include "report/layout/report_page_model.h"
#include "report/model/report_scene_data.h"

namespace cinema {

struct RbPlacement {
  int item = 0;    // index in the flow
  double y = 0;    // top of the item in layout units below the page's body origin
};

struct RbPagination {
  std::vector<std::vector<RbPlacement>> pages;  // placements of each page in drawing order
  std::vector<int> startedPage;  // per flow item: 1-based page it starts, 0 when it starts none
};

// Cuts the flow into pages of 684 units; an item never splits, and an item taller than a page
// stands alone and runs past the body.
RbPagination Paginate(const std::vector<RbFlowItem>& flow);

// The report's pages in points with background, items and footer; at least one page.
std::vector<RbPage> LayoutPages(const RbReport& report, const RbSceneData& scene, const RbFrameState& state);

struct RbSheetItem {
  int sectionId = 0;
  int blockId = 0;
  double y = 0;            // points, top of the item's box on the sheet
  double height = 0;       // points
  double spaceBefore = 0;  // points
  int startedPage = 0;     // as in RbPagination
  std::vector<RbPageOp> ops;  // sheet points
};

struct RbSheet {
  std::vector<RbSheetItem> items;
  double height = 0;  // points

  // Started-page number of the section's heading item (block id 0), 0 when none.
  int PageOfSection(int sectionId) const;
  // Started-page number of the first item of the block, 0 when none.
  int PageOfBlock(int blockId) const;
};

// The report as one continuous column for the editor: every space kept, no repeated headings,
// no background or footer.
RbSheet LayoutSheet(const RbReport& report, const RbSceneData& scene, const RbFrameState& state);

// The title as the footer prints it within `maxWidth` at 8 points: whole, or cut between whole
// characters and ended with "…".
std::string FooterTitle(const std::string& title, double maxWidth);

}  // namespace cinema
