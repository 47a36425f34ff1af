// The search dialog's panels on the SearchPanelArea base: header, filter chips, result tabs,
// group-by bar, results tree, sheet title, model data sheet, lens list, compare bar and compare
// table, each with the data the dialog writes into it before it redraws the panel. Here each panel
// paints its background; what it shows on it is drawn by the panel's own drawing code. Main thread.
#pragma once

#include <string>
#include <vector>

#include "search/compare_table.h"
#include "search/lens_accessory_rows.h"
#include "search/property_sheet.h"
#include "search/query_language.h"
#include "search/result_grouping.h"
#include "ui/search_panel_area.h"

namespace cinema {

// Gadget ids of the panels in the search dialog.
enum : Int32 {
  kSearchHeaderId = 1010,
  kSearchChipsId = 1011,
  kSearchTabsId = 1012,
  kSearchGroupById = 1013,
  kSearchResultsId = 1015,
  kSearchSheetTitleId = 1016,
  kSearchSheetId = 1017,
  kSearchLensListId = 1018,
  kSearchCompareBarId = 1019,
  kSearchCompareTableId = 1020,
  kSearchActionBarId = 1021,
  kSearchDividerId = 1022,
  kSearchToolBarId = 1023,
};

// A panel that paints its background and asks for no minimum size.
class SearchBackgroundPanel : public SearchPanelArea {
 public:
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
};

// 1010: title band with the catalogue's model count and version.
class SearchHeaderArea : public SearchBackgroundPanel {
 public:
  Int32 modelCount = 0;
  std::string catalogueVersion;
};

// 1011: one chip per query clause.
class FilterChipsArea : public SearchBackgroundPanel {
 public:
  std::vector<vellum_core::QueryChip> chips;
};

// 1012: the Results and Compare tabs.
class ResultTabsArea : public SearchBackgroundPanel {
 public:
  Int32 selectedTab = 0;
  Int32 resultCount = 0;
  Int32 pinnedCount = 0;
};

// 1013: the grouping levels.
class GroupByBarArea : public SearchBackgroundPanel {
 public:
  std::vector<std::string> levelLabels;
};

// Column geometry of the results tree, computed at each draw (content pixels).
struct ResultsTreeLayout {
  Int32 marginLeft = 0, pinWidth = 0, gap = 0, marginRight = 0, modelX = 0, modelWidth = 0, contentWidth = 0;
  std::vector<Int32> columnX, columnWidth;
};

// 1015: the grouped result list.
class ResultsTreeArea : public SearchBackgroundPanel {
 public:
  std::vector<vellum_core::ResultTreeRow> rows;
  std::vector<vellum_core::ResultColumn> columns;
  std::string longestName;
  Int32 extraWidth = 0;
  Int32 sortId = 3;
  Bool sortAscending = false;
  ResultsTreeLayout layout;
  Int32 headerHeight = 20;
  Int32 minColumnWidth = 40;
  Int32 stickyEnd = 0;
  Int32 draggedColumn = -99;
  Int32 draggedWidth = 0;
};

// 1016: the band over the sheet and the lens list.
class SheetTitleArea : public SearchBackgroundPanel {};

// 1017: the data sheet of the selected model.
class SpecSheetArea : public SearchBackgroundPanel {
 public:
  std::vector<vellum_core::SpecSheetLine> lines;
  Int32 widthOverride = 0;  // 0 = the default width
  Int32 gripWidth = 5;
};

// 1018: the lenses of the selected model.
class LensListArea : public SearchBackgroundPanel {
 public:
  std::vector<vellum_core::LensRow> rows;
  Float rangeMin = 0, rangeMax = 1;
  std::string rangeText = "-";
  Int32 barX = 0, barWidth = 0;
  Int32 rangeRight = 0;
  Int32 lossX = 0, lossWidth = 0;
  Int32 widthOverride = 0;  // 0 = the default width
};

// 1019: the compare caption and the differences-only toggle.
class CompareBarArea : public SearchBackgroundPanel {
 public:
  Bool differencesOnly = false;
};

// 1020: the compare table.
class CompareTableArea : public SearchBackgroundPanel {
 public:
  std::vector<vellum_core::CompareColumn> columns;
  std::vector<vellum_core::CompareRow> rows;
};

}  // namespace cinema
