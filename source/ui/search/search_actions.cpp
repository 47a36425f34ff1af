// What the search dialog does with its panels' actions: pages, selection, adding to the scene,
// pins, sorting, grouping, column widths and menus, the sheet column's splitter, Close and Reset;
// and the layout of the results page.
#include <algorithm>
#include <cstdint>
#include <string>

#include "catalog/catalogue_projector.h"
#include "search/compare_table.h"
#include "search/lens_accessory_rows.h"
#include "search/property_rows.h"
#include "search/property_sheet.h"
#include "search/result_grouping.h"
#include "ui/search/search_controls.h"
#include "ui/search/search_dialog.h"

namespace cinema {

namespace {

// Menu entry ids are this base plus a row id, so rows 1 to 24 take 900601 to 900624 and the two
// bulk entries lie above them. ShowColumnMenu subtracts the base from the chosen id to get the row
// back.
constexpr Int32 kColumnMenuBase = 900600;
constexpr Int32 kColumnMenuAddAll = 900627;
constexpr Int32 kColumnMenuRemoveAll = 900628;
constexpr Int32 kLevelMenuBase = 900200;
constexpr Int32 kMaxGroupLevels = 3;
constexpr Int32 kMinLensListWidth = 160;
constexpr Int32 kMinSheetWidth = 120;
constexpr const char* kTooManyLevelsText = "Three levels is as deep as the tree goes. Drop one to add another.";

bool Contains(const std::vector<vellum_core::SpecRowId>& ids, vellum_core::SpecRowId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Callers change the search state first and then call this, which rebuilds the grouped rows from
// that state and passes the resulting scroll decision to the tree. They pass keepScroll true for
// folding, widths and toggling a single column, and false when the order or the levels change.
void Regroup(ProjectorSearchDialog& dialog, bool keepScroll) {
  dialog.ShowTree(vellum_core::RebuildGrouping(*dialog.search, keepScroll).scrollReset);
}

// Returns early on an unchanged position, so a drag that reports the same place again costs no
// redraw. The splitter functions pass -1 for a panel that shows no guide.
void SetGuide(SearchPanelArea& panel, Int32 x) {
  if (panel.guideX == x) return;
  panel.guideX = x;
  panel.Redraw();
}

Int32 ClampToInt32(int64_t value) {
  return static_cast<Int32>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The chip bar draws from its own copy of the flag, so the copy is updated before the redraw. The
// table is then rebuilt from the state before it is shown.
void ShowDifferencesOnly(ProjectorSearchDialog& dialog) {
  dialog.compareBarArea.differencesOnly = dialog.search->differencesOnly;
  dialog.compareBarArea.Redraw();
  vellum_core::BuildCompareTable(*dialog.search);
  dialog.ShowCompareTable();
}

void ShowPinOutcome(ProjectorSearchDialog& dialog, const vellum_core::PinOutcome& outcome) {
  dialog.ShowTree(outcome.grouping.scrollReset);
  dialog.ShowCompareTable();
  dialog.ShowAddButton(outcome.add.enabled);
}

// When SelectModel returns false, tree, sheet and Add button stay as they are and the outcome is
// not read.
void SelectModelRow(ProjectorSearchDialog& dialog, Int32 modelId) {
  vellum_core::SearchOutcome outcome;
  if (vellum_core::SelectModel(*dialog.search, modelId, &outcome)) {
    dialog.ShowTree(outcome.grouping.scrollReset);
    dialog.ShowSheet(outcome.sheet.scrollReset);
    dialog.ShowAddButton(outcome.add.enabled);
  }
}

// The lens id and its accessory rows go into the state before the sheet and the button state are
// worked out from that state. The tree is left alone, since a lens choice does not go through
// grouping.
void SelectLensRow(ProjectorSearchDialog& dialog, Int32 lensId) {
  vellum_core::SearchState& search = *dialog.search;
  search.selectedLensId = lensId;
  vellum_core::BuildAccessoryRows(search, search.selectedModelId, lensId);
  const vellum_core::SheetOutcome sheet = vellum_core::BuildSpecSheet(search);
  dialog.ShowSheet(sheet.scrollReset);
  dialog.ShowAddButton(vellum_core::RefreshAddButton(search).enabled);
}

}  // namespace

void ProjectorSearchDialog::HandlePanelAction(Int32 gadgetId, Int32 action, Int32 value, Int32 value2,
                                              Bool doubleClick, Bool rightButton) {
  // A right click ends here whatever action it carries, so it can't select, pin or sort. The
  // results tree is the one panel that answers it, with the column menu.
  if (rightButton) {
    if (gadgetId == kSearchResultsId) ShowColumnMenu(*this);
    return;
  }
  vellum_core::SearchState& state = *search;
  switch (action) {
    case kActionRemoveChip:
      RemoveChip(*this, value);
      break;
    case kActionSelectTab:
      state.activeTab = value;
      ShowActivePage();
      break;
    case kActionSelectModel:
      if (value < 1) break;
      SelectModelRow(*this, value);
      // The lens id is read after SelectModelRow has run, so the object gets the lens that the new
      // selection left in the state and not one read beforehand.
      if (doubleClick) AddSearchModelToScene(*this, value, state.selectedLensId);
      break;
    case kActionTogglePin: {
      const bool pinned = std::find(state.pinnedModels.begin(), state.pinnedModels.end(), value) !=
                          state.pinnedModels.end();
      ShowPinOutcome(*this, vellum_core::SetModelPinned(state, value, !pinned));
      break;
    }
    case kActionUnpin:
      // Passes false outright where the toggle above negates the current state, so a repeated
      // unpin can't pin the model again.
      ShowPinOutcome(*this, vellum_core::SetModelPinned(state, value, false));
      break;
    case kActionSelectLens:
      if (value < 1) break;
      SelectLensRow(*this, value);
      // With no model selected the id is 0, and AddSearchModelToScene returns without creating
      // anything.
      if (doubleClick) AddSearchModelToScene(*this, state.selectedModelId, value);
      break;
    case kActionSortByColumn:
      // A second click on the sorted column flips the direction. A new column starts descending
      // when its row is numeric, so large values come first, and ascending when it is text.
      if (value == state.sortRowId) {
        state.sortAscending = !state.sortAscending;
      } else {
        state.sortRowId = value;
        state.sortAscending = !vellum_core::GetSpecRow(value).numeric;
      }
      Regroup(*this, false);
      break;
    case kActionRemoveLevel:
      // The value is an index into groupLevels; one outside the list is dropped before it reaches
      // erase.
      if (value < 0 || value >= static_cast<Int32>(state.groupLevels.size())) break;
      state.groupLevels.erase(state.groupLevels.begin() + value);
      // Folded groups are remembered by path, and those paths belong to the old set of levels, so
      // they are cleared along with the change.
      state.collapsedGroups.clear();
      Regroup(*this, false);
      break;
    case kActionAddLevel:
      ShowGroupLevelMenu(*this);
      break;
    case kActionToggleGroup: {
      if (value < 0 || value >= static_cast<Int32>(state.groupPaths.size())) break;
      // The panel sends an index, but the folded set stores the path itself, so a fold doesn't
      // depend on the group keeping its index after a rebuild.
      const std::string path = state.groupPaths[value];
      // The erase is also the test: it returns 0 when the path was not folded, and then the path
      // is inserted. One click folds, the next unfolds.
      if (state.collapsedGroups.erase(path) == 0) state.collapsedGroups.insert(path);
      Regroup(*this, true);
      break;
    }
    case kActionDifferencesOnly:
      state.differencesOnly = !state.differencesOnly;
      ShowDifferencesOnly(*this);
      break;
    case kActionSetColumnWidth:
      if (value >= 0 && value < static_cast<Int32>(state.columnWidths.size())) {
        // Negative widths become 0, the same value that newly added columns get.
        state.columnWidths[value] = std::max(0, value2);
      }
      Regroup(*this, true);
      break;
    case kActionSheetResizeEnd:
      // For both splitter actions value names the dragged edge and value2 is the width asked for
      // the sheet. Moves only draw guides; the end of the drag changes the layout.
      ApplySplitter(*this, value, value2);
      break;
    case kActionSheetResizeMove:
      PreviewSplitter(*this, value, value2);
      break;
    case kActionClose:
      Close();
      break;
    case kActionAddToScene:
      AddSearchModelToScene(*this, state.selectedModelId, state.selectedLensId);
      break;
    case kActionFields:
      ShowFieldsMenu(*this);
      break;
    case kActionReset:
      ResetSearch(*this);
      break;
    default:  // TreeBackground does nothing on a left click
      break;
  }
}

// Does nothing without a valid model id, an active document or a catalogue record for the model,
// checked in that order, so the name and the object are built from a record that exists.
void AddSearchModelToScene(ProjectorSearchDialog& dialog, Int32 modelId, Int32 lensId) {
  if (modelId < 1) return;
  BaseDocument* document = GetActiveDocument();
  if (!document) return;
  const vellum_core::ProjectorDatabase& snapshot = *dialog.snapshot;
  const vellum_core::ProjectorRecord* model = snapshot.FindProjector(modelId);
  if (!model) return;

  // The lens is kept only if the catalogue relates it to this model, and the relation's minimum
  // ratio becomes the throw ratio. An unrelated lens turns into 0 with ratio 0, so the model is
  // still added, without a lens.
  Int32 lens = lensId;
  Float throwRatio = 0;
  if (lensId >= 1) {
    if (const vellum_core::RelationRecord* relation = snapshot.FindRelation(modelId, lensId)) {
      throwRatio = relation->CommercialRatioMin;
    } else {
      lens = 0;
    }
  }
  const String name = MakeProjectorObjectName(&snapshot, model->IdBrand, modelId, lens);
  CreateCatalogueProjector(document, name, model->IdBrand, modelId, lens, throwRatio);
}

void ShowColumnMenu(ProjectorSearchDialog& dialog) {
  vellum_core::SearchState& state = *dialog.search;
  BaseContainer menu;
  menu.SetString(kColumnMenuAddAll, String("Add all"));
  menu.SetString(kColumnMenuRemoveAll, String("Remove all"));
  // Holds the rows offered as columns, in id order. It serves both as the list for "Add all" and
  // as the check on a single choice.
  std::vector<vellum_core::SpecRowId> columnRows;
  for (vellum_core::SpecRowId id = 1; id <= 24; ++id) {
    const vellum_core::SpecRow& row = vellum_core::GetSpecRow(id);
    if (!row.column) continue;
    columnRows.push_back(id);
    const std::string mark = Contains(state.resultColumns, id) ? "\xE2\x80\xA2 " : "";
    menu.SetString(kColumnMenuBase + id, String(mark + row.label));
  }

  const Int32 d = ShowPopupMenu(&dialog, MOUSEPOS, MOUSEPOS, menu) - kColumnMenuBase;
  // A result of 0 from the popup gives -900600 and stops here. The upper limit 28 is the offset of
  // "Remove all", the highest entry.
  if (d < 0 || d > 28) return;
  if (d + kColumnMenuBase == kColumnMenuAddAll || d + kColumnMenuBase == kColumnMenuRemoveAll) {
    if (d + kColumnMenuBase == kColumnMenuAddAll) {
      // Replaces the whole list, so the columns end up in row id order and any earlier arrangement
      // is lost.
      state.resultColumns = columnRows;
    } else {
      state.resultColumns.clear();
    }
    // columnWidths runs parallel to resultColumns, one width per column at the same index, so each
    // change to one list must be made to the other.
    state.columnWidths.assign(state.resultColumns.size(), 0);
    // Sorting must not rest on a hidden column. After "Remove all" the list is empty, so the sort
    // falls back to the model, ascending.
    if (!Contains(state.resultColumns, state.sortRowId)) {
      state.sortRowId = vellum_core::kSpecRowModel;
      state.sortAscending = true;
    }
    Regroup(dialog, false);
    return;
  }
  // Stops offsets that lie within the limits but were not offered, such as 25 and 26 or a row that
  // can't be a column.
  if (std::find(columnRows.begin(), columnRows.end(), d) == columnRows.end()) return;
  const auto found = std::find(state.resultColumns.begin(), state.resultColumns.end(), d);
  if (found == state.resultColumns.end()) {
    state.resultColumns.push_back(d);
    state.columnWidths.push_back(0);
  } else {
    // The width goes first because its index is computed from the iterator, which erasing from
    // resultColumns would invalidate. Removing the second column erases index 1 from both lists.
    state.columnWidths.erase(state.columnWidths.begin() + (found - state.resultColumns.begin()));
    state.resultColumns.erase(found);
    if (state.sortRowId == d) {
      state.sortRowId = vellum_core::kSpecRowModel;
      state.sortAscending = true;
    }
  }
  Regroup(dialog, true);
}

void ShowGroupLevelMenu(ProjectorSearchDialog& dialog) {
  vellum_core::SearchState& state = *dialog.search;
  // The limit is tested before the menu is built, so at the third level the user gets the message
  // and no menu.
  if (static_cast<Int32>(state.groupLevels.size()) >= kMaxGroupLevels) {
    MessageDialog(String(kTooManyLevelsText));
    return;
  }
  BaseContainer menu;
  Int32 entries = 0;
  for (vellum_core::SpecRowId id = 1; id <= 26; ++id) {
    // Rows already in use are left out, so the same row can't be chosen as a level twice.
    if (Contains(state.groupLevels, id)) continue;
    menu.SetString(kLevelMenuBase + id, String(vellum_core::GetSpecRow(id).label));
    ++entries;
  }
  if (entries == 0) return;
  const Int32 chosen = ShowPopupMenu(&dialog, MOUSEPOS, MOUSEPOS, menu) - kLevelMenuBase;
  // Levels are rows 1..26; "Model" (0) is never a level.
  if (chosen < 1 || chosen > 26) return;
  // The new level goes to the end and becomes the innermost one.
  state.groupLevels.push_back(chosen);
  state.collapsedGroups.clear();
  Regroup(dialog, false);
}

// Puts controls, state and panels back to their defaults first and runs the query afterwards, so
// the query works on the reset values. The compare table is rebuilt after that, and the first tab
// is shown last.
void ResetSearch(ProjectorSearchDialog& dialog) {
  vellum_core::SearchState& state = *dialog.search;
  dialog.SetString(kSearchQueryId, String());
  dialog.SetInt32(kSearchBrandId, 0);
  state.brandEntry = 0;

  // The upper limit is taken afresh from the catalogue before the controls are set, so their range
  // runs from 0 to the current maximum.
  state.maxLumens = MaxLumensForCatalogue(*dialog.snapshot);
  SetLumensControls(dialog, 0, state.maxLumens);

  state.groupLevels = {vellum_core::kSpecRowBrand, vellum_core::kSpecRowResolution};
  state.resultColumns = {vellum_core::kSpecRowLumens, vellum_core::kSpecRowResolution};
  // Needs one entry for each of the two default columns set above.
  state.columnWidths = {0, 0};

  // Drops the widths stored by ApplySplitter, both in the dialog and in the two panels; the
  // relayout makes the change take effect.
  dialog.sheetWidth = 0;
  dialog.lensListWidth = 0;
  dialog.sheetArea.widthOverride = 0;
  dialog.lensListArea.widthOverride = 0;
  dialog.LayoutChanged(kSearchResultsPageId);

  state.collapsedGroups.clear();
  state.pinnedModels.clear();
  state.differencesOnly = false;
  dialog.compareBarArea.differencesOnly = false;
  dialog.compareBarArea.Redraw();

  state.sortRowId = vellum_core::kSpecRowLumens;
  state.sortAscending = false;

  // Model, lens and the lists that hang on them are cleared together, so no lens or accessory row
  // outlasts the selection it came from.
  state.selectedModelId = 0;
  state.selectedLensId = 0;
  state.lensRows.clear();
  state.accessoryRows.clear();

  dialog.RunQuery();
  vellum_core::BuildCompareTable(state);
  dialog.ShowCompareTable();

  state.activeTab = 0;
  dialog.ShowActivePage();
}

// Draws a guide where the edge would land without moving anything. Edge 1 lies between sheet and
// lens list: with a sheet of 300, a width of 250 puts the guide at 250 in the sheet, and 340 puts
// it at 40 in the lens list. The other edge lies between tree and sheet, which grows leftwards:
// 340 puts the guide 40 left of the tree's right end, and 250 puts it at 50 in the sheet.
void PreviewSplitter(ProjectorSearchDialog& dialog, Int32 edge, Int32 width) {
  const int64_t d = static_cast<int64_t>(width) - dialog.sheetArea.GetWidth();
  const int64_t tree = dialog.resultsArea.GetWidth();
  if (edge == 1) {
    SetGuide(dialog.resultsArea, -1);
    SetGuide(dialog.sheetArea, d <= 0 ? width : -1);
    SetGuide(dialog.lensListArea, d > 0 ? ClampToInt32(d) : -1);
  } else {
    SetGuide(dialog.lensListArea, -1);
    SetGuide(dialog.resultsArea, d > 0 ? ClampToInt32(tree - d) : -1);
    SetGuide(dialog.sheetArea, d > 0 ? -1 : ClampToInt32(-d));
  }
}

void ApplySplitter(ProjectorSearchDialog& dialog, Int32 edge, Int32 width) {
  SetGuide(dialog.resultsArea, -1);
  SetGuide(dialog.sheetArea, -1);
  SetGuide(dialog.lensListArea, -1);

  int64_t lens = dialog.lensListArea.GetWidth();
  if (edge == 1) {
    // Moving edge 1 shifts width between the two panels: a lens list of 240 beside a sheet of 300
    // becomes 200 when the sheet is dragged to 340. At 400 the result would be 140, so the minimum
    // of 160 applies. The sum is taken in 64 bits.
    lens = lens + dialog.sheetArea.GetWidth() - static_cast<int64_t>(width);
    if (lens <= kMinLensListWidth) lens = kMinLensListWidth;
  }
  const Int32 sheet = width <= kMinSheetWidth ? kMinSheetWidth : width;

  dialog.sheetWidth = sheet;
  dialog.lensListWidth = ClampToInt32(lens);
  // The dialog and the panels each hold the width, so both are set before the relayout.
  dialog.sheetArea.widthOverride = dialog.sheetWidth;
  dialog.lensListArea.widthOverride = dialog.lensListWidth;
  dialog.LayoutChanged(kSearchResultsPageId);
}

void LayoutResultsPage(ProjectorSearchDialog& dialog) {
  // The gadget is added before the panel is attached to its id. The panel also stores the id,
  // which lets HandlePanelAction tell which panel an action came from.
  auto attach = [&dialog](SearchPanelArea& panel, Int32 id, Int32 flags) {
    dialog.AddUserArea(id, flags);
    dialog.AttachUserArea(panel, id, USERAREA_COREMESSAGE);
    panel.gadgetId = id;
  };
  dialog.GroupBegin(kSearchResultsPageId, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0);
  attach(dialog.groupByArea, kSearchGroupById, BFH_SCALEFIT);
  dialog.GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0);
  dialog.GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0);
  attach(dialog.resultsArea, kSearchResultsId, BFH_SCALEFIT | BFV_SCALEFIT);
  dialog.GroupEnd();
  // This column has no horizontal scaling, so spare width goes to the tree on its left. Inside it
  // the sheet keeps its own width as well, and the lens list takes what remains.
  dialog.GroupBegin(0, BFV_SCALEFIT, 1, 0);
  attach(dialog.sheetTitleArea, kSearchSheetTitleId, BFH_SCALEFIT);
  dialog.GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0);
  attach(dialog.sheetArea, kSearchSheetId, BFV_SCALEFIT);
  attach(dialog.lensListArea, kSearchLensListId, BFH_SCALEFIT | BFV_SCALEFIT);
  dialog.GroupEnd();
  dialog.GroupEnd();
  dialog.GroupEnd();
  dialog.GroupEnd();
}

}  // namespace cinema
