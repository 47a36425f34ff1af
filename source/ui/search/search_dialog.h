// ProjectorSearchDialog: the non-modal "Projector Search" dialog. It loads its own catalogue
// snapshot at every opening, lays out the query controls and the panels, runs the search engine's
// SearchState over the snapshot and carries out what the panels post. The object lives as long as
// the module (the command owns it), so pins, levels, columns, widths, sort and selection survive
// closing and reopening. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "catalogue/projector_database.h"
#include "cinema/cinema.h"
#include "search/search_run.h"
#include "search/search_state.h"
#include "ui/search/search_button_bar.h"
#include "ui/search/search_panels.h"

namespace cinema {

// Gadget and group ids of the search dialog besides the panels.
enum : Int32 {
  kSearchQueryId = 1000,
  kSearchBrandId = 1003,
  kSearchLumensMinId = 1004,
  kSearchLumensMaxId = 1005,
  kSearchStatusId = 1006,
  kSearchLumensMinSliderId = 1007,
  kSearchLumensMaxSliderId = 1008,
  kSearchPagesGroupId = 1030,
  kSearchResultsPageId = 1031,
  kSearchComparePageId = 1032,
};

// The bottom bar's text when no catalogue could be loaded.
inline constexpr const char* kSearchNoCatalogueText =
    "Projector database not found or unreadable. Check the plugin installation.";

// The top of the lumens controls for the largest ISO brightness of a catalogue: 5000 x
// ceil(max(5000, L) / 5000), where only finite values >= 0 count and the result is capped at
// 2,147,480,000 (the largest multiple of 5000 an Int32 holds).
Int32 MaxLumensForCatalogue(const vellum_core::ProjectorDatabase& snapshot);
// The same top for a given largest brightness (a value that does not count reads as 0).
Int32 LumensTopFor(Float largest);

class ProjectorSearchDialog : public GeDialog {
 public:
  ProjectorSearchDialog();
  ~ProjectorSearchDialog() override;

  Bool CreateLayout() override;
  // Loads the catalogue (LoadSearchDatabase); false only when the host's default InitValues fails.
  Bool InitValues() override;
  // Preference change (604): a changed lens luminosity loss redraws the lens list.
  Bool CoreMessage(Int32 id, const BaseContainer& msg) override;
  // Query, controls and panel actions; false for everything while no catalogue is loaded.
  Bool Command(Int32 id, const BaseContainer& msg) override;

  // Finds, checks and loads the catalogue into a fresh snapshot, then fills the controls and runs
  // the search on the empty query; without one the dialog turns inert.
  Bool LoadSearchDatabase();
  // Replaces the snapshot: what points into the old one (results, lens and accessory rows, the
  // search memos) is emptied first; the settings that survive an opening are carried over.
  void ReplaceSnapshot(std::unique_ptr<vellum_core::ProjectorDatabase> fresh);

  // What a panel posted (defined in the actions file).
  void HandlePanelAction(Int32 gadgetId, Int32 action, Int32 value, Int32 value2, Bool doubleClick, Bool rightButton);

  // Runs the query text of gadget 1000 (empty when it cannot be read) and shows the outcome.
  void RunQuery();
  // Copies what the search state holds into the panels and gadgets the outcome names, and redraws.
  void ShowOutcome(const vellum_core::SearchOutcome& outcome);
  // Writes the tree's data into the results panel (both its scroll offsets back to 0 with
  // `scrollReset`, a rebuild that did not keep the scroll position), the tabs, the group-by bar and
  // the status text 1006.
  void ShowTree(Bool scrollReset);
  // Writes the sheet and lens list data into their panels.
  void ShowSheet(Bool scrollReset);
  // Enables or disables "Add to Scene"; redraws the bar only when it changed.
  void ShowAddButton(Bool enabled);
  // Hands the compare table the engine's columns and rows: its scroll offsets are clamped to the
  // content size of its last drawing and it is redrawn.
  void ShowCompareTable();
  // Shows the page of activeTab and updates the tab bar.
  void ShowActivePage();
  // Sets the BRAND entry and the lumens fields and sliders to what the last run took from the query
  // (the entries of the combobox are filled once per catalogue, by FillBrandCombobox).
  void ShowControls();

  std::unique_ptr<vellum_core::ProjectorDatabase> snapshot;  // never null
  Bool databaseLoaded = false;
  std::string databaseVersion;
  SearchHeaderArea headerArea;
  FilterChipsArea chipsArea;
  ResultTabsArea tabBarArea;
  GroupByBarArea groupByArea;
  ResultsTreeArea resultsArea;
  SheetTitleArea sheetTitleArea;
  SpecSheetArea sheetArea;
  LensListArea lensListArea;
  CompareBarArea compareBarArea;
  CompareTableArea compareTableArea;
  ButtonBarArea toolButtons;
  ButtonBarArea actionButtons;
  DividerArea dividerArea;
  // The search's members (results, selection, pins, sort, columns, levels, brands, maxLumens ...)
  // over snapshot; never null.
  std::unique_ptr<vellum_core::SearchState> search;
  Int32 sheetWidth = 0;
  Int32 lensListWidth = 0;
  Bool lensLossEnabled = false;
};

// The dialog's handlers of the panels' actions.
void ShowColumnMenu(ProjectorSearchDialog& dialog);
void ShowGroupLevelMenu(ProjectorSearchDialog& dialog);
void ResetSearch(ProjectorSearchDialog& dialog);
// Adds a model with a lens (0 = none) of the dialog's snapshot to the active document; nothing for
// an id below 1, no active document or a model the snapshot does not hold.
void AddSearchModelToScene(ProjectorSearchDialog& dialog, Int32 modelId, Int32 lensId);
// Guide lines while the sheet column is dragged (edge 0 left, 1 right; W the proposed width).
void PreviewSplitter(ProjectorSearchDialog& dialog, Int32 edge, Int32 width);
// The sheet and lens list widths after a drag (64-bit sums clamped to Int32).
void ApplySplitter(ProjectorSearchDialog& dialog, Int32 edge, Int32 width);
// Group 1031: group-by bar, results tree, sheet title, sheet and lens list.
void LayoutResultsPage(ProjectorSearchDialog& dialog);

}  // namespace cinema
