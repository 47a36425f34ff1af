// The search dialog's shell: layout, loading its own catalogue snapshot at every opening, the
// preference change and the dispatch of commands; copying the search state into panels and gadgets.
#include "ui/search/search_dialog.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "catalogue/catalogue_handle.h"
#include "catalogue/database_manifest.h"
#include "core/projector_prefs.h"
#include "ui/search/search_controls.h"

namespace cinema {

namespace {

// Lets the attached panels receive core messages too.
constexpr Int32 kUserAreaFlags = USERAREA_COREMESSAGE;
// Serves the state built in the constructor. LoadSearchDatabase replaces it with the top computed
// from the catalogue once one is loaded.
constexpr Int32 kDefaultMaxLumens = 50000;
// The largest multiple of 5000 an Int32 holds.
constexpr Float kMaxLumensCap = 2147480000.0;

void AttachPanel(GeDialog& dialog, SearchPanelArea& panel, Int32 id, Int32 flags, Bool setGadgetId = true) {
  dialog.AddUserArea(id, flags);
  // The gadget must exist before a panel can be attached to it, so AddUserArea goes first.
  dialog.AttachUserArea(panel, id, kUserAreaFlags);
  if (setGadgetId) panel.gadgetId = id;
}

}  // namespace

Int32 MaxLumensForCatalogue(const vellum_core::ProjectorDatabase& snapshot) {
  // Starting at 0 means a catalogue without any usable brightness still gives a valid top:
  // LumensTopFor(0) is 5000.
  Float largest = 0;
  for (const vellum_core::ProjectorRecord& model : snapshot.GetProjectors()) {
    // NaN, infinite and negative values are passed over, so one bad record cannot decide the range
    // of the controls.
    const Float lumens = model.LumensNormalISO;
    if (std::isfinite(lumens) && lumens >= 0 && lumens > largest) largest = lumens;
  }
  return LumensTopFor(largest);
}

Int32 LumensTopFor(Float largest) {
  if (!std::isfinite(largest) || largest < 0) largest = 0;
  // Rounds up to a whole multiple of 5000, with 5000 as the least result. Examples: 0 and 5000
  // give 5000, 5001 gives 10000, and 12500 gives ceil(2.5) = 3 steps, so 15000.
  const Float top = 5000.0 * std::ceil(std::max(5000.0, largest) / 5000.0);
  // The cap is applied while the number is still a Float, because casting a value beyond the Int32
  // range is undefined.
  return static_cast<Int32>(std::min(top, kMaxLumensCap));
}

// The snapshot member is declared before search and so is built first, which lets the state bind
// to *snapshot; swapping the declarations would break this. The database object is only
// constructed here, and its Load is called in LoadSearchDatabase.
ProjectorSearchDialog::ProjectorSearchDialog()
    : snapshot(std::make_unique<vellum_core::ProjectorDatabase>(vellum_core::DefaultDatabasePath())),
      search(std::make_unique<vellum_core::SearchState>(*snapshot, kDefaultMaxLumens)) {}

ProjectorSearchDialog::~ProjectorSearchDialog() {
  // The search state points into the snapshot: it goes first.
  search.reset();
  snapshot.reset();
}

Bool ProjectorSearchDialog::CreateLayout() {
  SetTitle(String("Projector Search  [v7 - search and compare]"));
  AttachPanel(*this, headerArea, kSearchHeaderId, BFH_SCALEFIT);

  // Nine columns for nine children: three labels, the combobox, two fields, two sliders and the
  // group around the status text. A gadget added to this row needs the count raised.
  GroupBegin(0, BFH_SCALEFIT, 9, 0);
  GroupBorderSpace(14, 8, 14, 0);
  GroupSpace(8, 0);
  AddStaticText(0, BFH_LEFT, 70, 0, String("BRAND"));
  AddComboBox(kSearchBrandId, BFH_LEFT, 240, 0, false, true);
  AddStaticText(0, BFH_LEFT, 0, 0, String("LUMENS MIN"));
  AddEditNumber(kSearchLumensMinId, BFH_LEFT, 65, 0);
  AddSlider(kSearchLumensMinSliderId, BFH_SCALEFIT, 180, 0);
  AddStaticText(0, BFH_LEFT, 0, 0, String("MAX"));
  AddEditNumber(kSearchLumensMaxId, BFH_LEFT, 65, 0);
  AddSlider(kSearchLumensMaxSliderId, BFH_SCALEFIT, 180, 0);
  GroupBegin(0, BFH_SCALEFIT, 1, 0);
  AddStaticText(kSearchStatusId, BFH_RIGHT, 160, 0, String());
  GroupEnd();
  GroupEnd();

  GroupBegin(0, BFH_SCALEFIT, 3, 0);
  GroupBorderSpace(14, 7, 14, 0);
  GroupSpace(10, 0);
  AddStaticText(0, BFH_LEFT, 70, 0, String("SEARCH"));
  AddEditText(kSearchQueryId, BFH_SCALEFIT, 0, 0, 0);
  // The list is assigned at each layout because the panel is a member of the dialog object, which
  // outlives a closed window.
  toolButtons.buttons = {{"Fields", kActionFields, false, true}, {"Reset", kActionReset, false, true}};
  toolButtons.Redraw();
  AttachPanel(*this, toolButtons, kSearchToolBarId, BFH_LEFT);
  GroupEnd();

  GroupBegin(0, BFH_SCALEFIT, 2, 0);
  GroupBorderSpace(14, 7, 14, 0);
  GroupSpace(10, 0);
  // An empty label as wide as the SEARCH label, with the same border and spacing, puts the chips
  // under the query field.
  AddStaticText(0, BFH_LEFT, 70, 0, String());
  AttachPanel(*this, chipsArea, kSearchChipsId, BFH_SCALEFIT);
  GroupEnd();

  GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0);
  GroupBorderSpace(14, 9, 14, 0);
  GroupSpace(0, 0);
  AttachPanel(*this, tabBarArea, kSearchTabsId, BFH_SCALEFIT);
  // Both pages are laid out inside this one group, and ShowActivePage hides the one that is not
  // active.
  GroupBegin(kSearchPagesGroupId, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0);
  GroupSpace(0, 0);
  LayoutResultsPage(*this);
  GroupBegin(kSearchComparePageId, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0);
  GroupSpace(0, 0);
  AttachPanel(*this, compareBarArea, kSearchCompareBarId, BFH_SCALEFIT);
  AttachPanel(*this, compareTableArea, kSearchCompareTableId, BFH_SCALEFIT | BFV_SCALEFIT);
  // The three ends close the compare page, the pages group and the group that also holds the tab
  // bar.
  GroupEnd();
  GroupEnd();
  GroupEnd();

  GroupBegin(0, BFH_SCALEFIT, 1, 0);
  GroupBorderSpace(0, 10, 0, 0);
  AttachPanel(*this, dividerArea, kSearchDividerId, BFH_SCALEFIT, false);
  GroupEnd();

  GroupBegin(0, BFH_SCALEFIT, 1, 0);
  GroupBorderSpace(14, 8, 14, 10);
  actionButtons.buttons = {{"Close", kActionClose, false, true}, {"Add to Scene", kActionAddToScene, true, false}};
  actionButtons.Redraw();
  AttachPanel(*this, actionButtons, kSearchActionBarId, BFH_SCALEFIT);
  GroupEnd();
  return true;
}

Bool ProjectorSearchDialog::InitValues() { return LoadSearchDatabase(); }

void ProjectorSearchDialog::ReplaceSnapshot(std::unique_ptr<vellum_core::ProjectorDatabase> fresh) {
  // This reference names the object that search owns and dangles once search is reassigned below,
  // so everything carried over has to be taken from it before that.
  vellum_core::SearchState& old = *search;
  // The new state is bound to a database that is not loaded yet: LoadSearchDatabase calls Load
  // after this method returns. The old maxLumens is a placeholder until the new top is computed.
  auto kept = std::make_unique<vellum_core::SearchState>(*fresh, old.maxLumens);
  kept->pinnedModels = std::move(old.pinnedModels);
  kept->differencesOnly = old.differencesOnly;
  // The selection is carried over as ids, because a pointer into the old records would not outlive
  // them.
  kept->selectedModelId = old.selectedModelId;
  kept->selectedLensId = old.selectedLensId;
  kept->sortRowId = old.sortRowId;
  kept->sortAscending = old.sortAscending;
  kept->resultColumns = std::move(old.resultColumns);
  kept->columnWidths = std::move(old.columnWidths);
  kept->groupLevels = std::move(old.groupLevels);
  kept->collapsedGroups = std::move(old.collapsedGroups);
  kept->activeTab = old.activeTab;
  // Everything that points into the old records (results, rows, memos, tree) goes with the old
  // state, before the old records are released.
  search = std::move(kept);
  resultsArea.rows.clear();
  lensListArea.rows.clear();
  sheetArea.lines.clear();
  compareTableArea.columns.clear();
  compareTableArea.rows.clear();
  // This assignment destroys the old database, so it has to stay the last step.
  snapshot = std::move(fresh);
}

Bool ProjectorSearchDialog::LoadSearchDatabase() {
  // Remembers the preference as it is at opening, so that CoreMessage reacts to later changes
  // only.
  lensLossEnabled = GetPrefLensLuminosityLoss();
  if (!GeDialog::InitValues()) return false;

  std::filesystem::path path;
  if (vellum_core::FindDatabasePath(path)) {
    std::unique_ptr<vellum_core::ProjectorDatabase> fresh;
    try {
      fresh = std::make_unique<vellum_core::ProjectorDatabase>(path);
    } catch (const std::exception&) {
      // A database that cannot be constructed is treated like one that was not found. The previous
      // snapshot then stays in place, so the pointer is never null, and databaseLoaded turns the
      // dialog off.
      fresh.reset();
    }
    if (fresh) {
      ReplaceSnapshot(std::move(fresh));
      // The old snapshot has already been replaced here, so a failed Load does not bring the
      // previous catalogue back.
      databaseLoaded = snapshot->Load();
      vellum_core::DatabaseManifest manifest;
      // The manifest supplies just the version text; failing to read it does not make the load
      // fail.
      if (vellum_core::ReadManifest(path.parent_path() / "projectors.manifest", manifest, nullptr)) {
        databaseVersion = manifest.version;
      }
    } else {
      databaseLoaded = false;
    }
  } else {
    databaseLoaded = false;
  }

  if (databaseLoaded) {
    actionButtons.SetStatusText(std::string());
    headerArea.modelCount = static_cast<Int32>(snapshot->GetProjectors().size());
    headerArea.catalogueVersion = databaseVersion;
    headerArea.Redraw();
    FillBrandCombobox(*this);
    // The top must be set before the next call, which cuts its values to 0..maxLumens. With a
    // largest model of 12500 the controls open at 0 and 15000.
    search->maxLumens = MaxLumensForCatalogue(*snapshot);
    // Calls the engine's function directly, as ShowControls writes the gadgets right after it.
    vellum_core::SetLumensControls(*search, 0, search->maxLumens);
    ShowControls();
    search->activeTab = 0;
    ShowActivePage();
    // Runs last: the outcome is copied into the controls, tabs and panels, which need the brands,
    // limits and active page set above.
    RunQuery();
  } else {
    actionButtons.SetStatusText(kSearchNoCatalogueText);
    toolButtons.SetButtonEnabled(kActionFields, false);
    toolButtons.SetButtonEnabled(kActionReset, false);
    for (Int32 id : {kSearchQueryId, kSearchBrandId, kSearchLumensMinId, kSearchLumensMaxId, kSearchLumensMinSliderId,
                     kSearchLumensMaxSliderId}) {
      Enable(id, false);
    }
    search->activeTab = 0;
    ShowActivePage();
  }
  // Also true without a catalogue, so the dialog opens and can show the message in its bottom bar.
  return true;
}

Bool ProjectorSearchDialog::CoreMessage(Int32 id, const BaseContainer& msg) {
  if (id == EVMSG_CHANGE) {
    const Bool enabled = GetPrefLensLuminosityLoss();
    // EVMSG_CHANGE arrives for many kinds of scene change, so the stored value is compared first
    // to avoid needless redraws.
    if (enabled != lensLossEnabled) {
      lensLossEnabled = enabled;
      lensListArea.Redraw();
      // A redraw alone is not enough: the loss column adds to the width that the lens list's
      // GetMinSize asks for, so the page has to be laid out again.
      LayoutChanged(kSearchResultsPageId);
    }
  }
  return true;
}

Bool ProjectorSearchDialog::Command(Int32 id, const BaseContainer& msg) {
  if (!databaseLoaded) return false;
  switch (id) {
    case kSearchQueryId:
      RunQuery();
      return true;
    case kSearchLumensMinId:
    case kSearchLumensMaxId:
    case kSearchLumensMinSliderId:
    case kSearchLumensMaxSliderId:
      // A control that cannot be read changed to an unknown value: no clause is rewritten.
      if (MirrorLumensControl(*this, id)) ApplyControlsToQuery(*this, id);
      return true;
    case kSearchBrandId:
      // The combobox has no partner gadget, so nothing is mirrored before the query is rewritten.
      ApplyControlsToQuery(*this, id);
      return true;
    case kSearchChipsId:
    case kSearchTabsId:
    case kSearchGroupById:
    case kSearchResultsId:
    case kSearchSheetId:
    case kSearchLensListId:
    case kSearchCompareBarId:
    case kSearchCompareTableId:
    case kSearchActionBarId:
    case kSearchToolBarId:
      // A panel puts its action and values into the message container. A key it did not set reads
      // as 0 or false.
      HandlePanelAction(id, msg.GetInt32(kSearchActionKey), msg.GetInt32(kSearchValueKey),
                        msg.GetInt32(kSearchValue2Key), msg.GetBool(kSearchDoubleClickKey),
                        msg.GetBool(kSearchRightButtonKey));
      return true;
    default:
      return false;
  }
}

void ProjectorSearchDialog::RunQuery() {
  String query;
  if (!GetString(kSearchQueryId, query)) query = String();
  ShowOutcome(vellum_core::RunSearch(*search, query.ToUtf8()));
}

void ProjectorSearchDialog::ShowOutcome(const vellum_core::SearchOutcome& outcome) {
  chipsArea.chips = search->chips;
  chipsArea.Redraw();
  ShowTree(outcome.grouping.scrollReset);
  ShowSheet(outcome.sheet.scrollReset);
  // Comes after the run because the query text is the source: typing a brand or lumens clause
  // moves the controls to match. The compare table is not refreshed here; ShowCompareTable does
  // that.
  ShowControls();
  ShowAddButton(outcome.add.enabled);
}

void ProjectorSearchDialog::ShowTree(Bool scrollReset) {
  const vellum_core::ResultTreeView& tree = search->tree;
  if (scrollReset) resultsArea.scrollX = resultsArea.scrollY = 0;
  resultsArea.rows = tree.rows;
  resultsArea.columns = tree.columns;
  resultsArea.longestName = tree.widestName;
  resultsArea.extraWidth = tree.indent;
  resultsArea.sortId = tree.sortRowId;
  resultsArea.sortAscending = tree.sortAscending;
  resultsArea.Redraw();
  groupByArea.levelLabels = search->groupLevelLabels;
  groupByArea.Redraw();
  // ShowActivePage writes the same three tab values, so a change to what the tabs show has to be
  // made in both places.
  tabBarArea.selectedTab = search->activeTab;
  tabBarArea.resultCount = static_cast<Int32>(search->results.size());
  tabBarArea.pinnedCount = static_cast<Int32>(search->pinnedModels.size());
  tabBarArea.Redraw();
  SetString(kSearchStatusId, String(search->statusText));
}

void ProjectorSearchDialog::ShowSheet(Bool scrollReset) {
  sheetArea.lines = search->sheetLines;
  lensListArea.rows = search->lensList.rows;
  lensListArea.rangeMin = search->lensList.rangeMin;
  lensListArea.rangeMax = search->lensList.rangeMax;
  lensListArea.rangeText = search->lensList.header;
  // Without a reset the offsets stay as they are. The lens list calls ClampScroll in its next
  // drawing, after working out its new content height.
  if (scrollReset) {
    sheetArea.scrollX = sheetArea.scrollY = 0;
    lensListArea.scrollX = lensListArea.scrollY = 0;
  }
  sheetArea.Redraw();
  lensListArea.Redraw();
}

void ProjectorSearchDialog::ShowAddButton(Bool enabled) { actionButtons.SetButtonEnabled(kActionAddToScene, enabled); }

void ProjectorSearchDialog::ShowCompareTable() {
  compareTableArea.SetData(search->compareColumns, search->compareRows);
}

void ProjectorSearchDialog::ShowActivePage() {
  HideElement(kSearchResultsPageId, search->activeTab != 0);
  HideElement(kSearchComparePageId, search->activeTab != 1);
  // Hiding or showing an element takes effect once the group around it is laid out again.
  LayoutChanged(kSearchPagesGroupId);
  tabBarArea.selectedTab = search->activeTab;
  tabBarArea.resultCount = static_cast<Int32>(search->results.size());
  tabBarArea.pinnedCount = static_cast<Int32>(search->pinnedModels.size());
  tabBarArea.Redraw();
}

}  // namespace cinema
