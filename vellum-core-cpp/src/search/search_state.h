// SearchState: the search dialog's state that the search engine reads and writes, over one loaded
// catalogue snapshot: query results, selection, lens and accessory rows, pins, tree settings and the
// brand entries, plus what the dialog's panels and gadgets were last given (chips, tree, sheet, lens
// list, controls, compare table, Add to Scene). The dialog copies those into its gadgets and redraws
// what the outcome records of the operations name. Main thread; the snapshot must outlive the state.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalogue/projector_database.h"
#include "search/compare_table.h"
#include "search/lens_accessory_rows.h"
#include "search/query_language.h"
#include "search/result_grouping.h"
#include "search/search_catalogue.h"
#include "search/property_rows.h"
#include "search/property_sheet.h"

namespace vellum_core {

// The lumens fields and their sliders: the MIN edit and slider share one value, so do MAX's; both
// have the limits 0..top and the step 500.
struct LumensControls {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t top = 0;
  int32_t step = 500;
};

struct SearchState {
  // `maxLumens` is the top of the lumens controls.
  SearchState(const ProjectorDatabase& snapshot, int32_t maxLumens);

  SearchCatalogue catalogue;  // the snapshot with the search's memos

  // Dialog members, initial values as the dialog starts.
  int32_t activeTab = 0;
  std::vector<const ProjectorRecord*> results;  // in catalogue order
  std::vector<LensRow> lensRows;
  std::vector<std::string> freeTerms;
  std::vector<AccessoryRow> accessoryRows;
  std::vector<int32_t> pinnedModels;  // in pin order, no duplicates
  bool differencesOnly = false;
  int32_t selectedModelId = 0;
  int32_t selectedLensId = 0;
  int32_t sheetModelId = 0;
  SpecRowId sortRowId = kSpecRowLumens;
  bool sortAscending = false;
  std::vector<SpecRowId> resultColumns{kSpecRowLumens, kSpecRowResolution};
  std::vector<int32_t> columnWidths{0, 0};  // same length as resultColumns
  std::vector<SpecRowId> groupLevels{kSpecRowBrand, kSpecRowResolution};  // at most three
  std::vector<std::string> groupPaths;
  std::unordered_set<std::string> collapsedGroups;
  std::vector<int32_t> brandIds;  // IdBrand per BRAND entry; entry 0 "All brands" = 0
  int32_t maxLumens = 0;

  // What the panels and gadgets were last given.
  std::vector<QueryChip> chips;
  std::vector<std::string> brandEntries;  // BRAND combobox labels, entry 0 "All brands"
  int32_t brandEntry = 0;
  LumensControls lumens;
  ResultTreeView tree;
  std::vector<std::string> groupLevelLabels;
  ResultTabCounts tabs;
  std::string statusText;  // static text 1006
  std::vector<SpecSheetLine> sheetLines;
  LensListView lensList;
  bool addEnabled = false;  // "Add to Scene"
  std::vector<CompareColumn> compareColumns;
  std::vector<CompareRow> compareRows;
};

}  // namespace vellum_core
