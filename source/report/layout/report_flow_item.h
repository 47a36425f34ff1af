// One unbreakable item of the report flow: the long column of title block, section headings and
// blocks that pagination cuts into pages and the editor's sheet shows whole.
#pragma once

#include <vector>

#include "report/layout/report_page_model.h"

namespace cinema {

struct RbFlowItem {
  double spaceBefore = 0;   // gap above, dropped when the item is placed first on a page
  double height = 0;
  std::vector<RbPageOp> ops;  // layout units, x from the left margin, y from the item's top
  bool keepWithNext = false;  // moves to a new page together with the next item
  int repeatItem = -1;        // flow index of an item drawn again atop a page this item starts
  int sectionId = 0;          // 0 for the title block
  int blockId = 0;            // 0 for the title block and section headings
  bool pageBreakBefore = false;
};

}  // namespace cinema
