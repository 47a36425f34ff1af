// The catalogue quick pick's rows, filter and dialog. Rows are built once per dialog from the shared
// snapshot; each keystroke only scans the prepared keys. The pick is added by the command.
#include "ui/search/quick_pick_dialog.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "catalogue/catalogue_handle.h"
#include "catalogue/projector_database.h"
#include "cinema/gui_input.h"
#include "search/display_names.h"

namespace cinema {

namespace {

// Turns catalogue records into sorted text rows and lets the user narrow them by typing until one
// is picked. Rows stay fixed after InitValues, while each filter run rebuilds the entries, which
// point back into the rows by index and to each other by address. The tree callbacks hold nothing
// themselves: they walk and mark the dialog's entries through the user data. Keyboard and mouse
// picks both end in PickEntry, which records the row index in pickedRow and closes the dialog.
constexpr Int32 kTreeViewColumnId = 1;

// Folds to lower case in place. Bytes outside 'A'..'Z' stay as they are, so multi-byte UTF-8
// survives, but an accented capital does not match its small form. TokenizeCatalogQuery must fold
// the same way or typed capitals would find nothing.
void FoldAsciiUpper(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

ProjectorCatalogDialog* DialogOf(void* userData) { return static_cast<ProjectorCatalogDialog*>(userData); }
CatalogListEntry* EntryOf(void* obj) { return static_cast<CatalogListEntry*>(obj); }

}  // namespace

// Records without a lens or a known brand still give a row, with lensId 0 or the display name
// alone. Rows with equal text come out in no particular order, since the sort is not stable.
std::vector<CatalogRow> BuildCatalogRowsFrom(const vellum_core::ProjectorDatabase* snapshot) {
  std::vector<CatalogRow> rows;
  if (!snapshot) return rows;
  std::unordered_map<int32_t, std::string> brandLabels;
  for (const auto& brand : snapshot->GetBrands()) brandLabels[brand.id] = brand.Label;

  rows.reserve(snapshot->GetProjectors().size());
  for (const auto& record : snapshot->GetProjectors()) {
    CatalogRow row;
    const vellum_core::LensRecord* lens = nullptr;
    if (const auto* relation = snapshot->GetDefaultRelation(record.IdProjector)) {
      row.throwRatio = relation->CommercialRatioMin;
      lens = snapshot->FindLens(relation->IdLens);
    }
    // Reached when there is no default relation or its lens is not in the snapshot. The first
    // compatible lens stands in, and the ratio is replaced only if that pair has a relation.
    if (!lens) {
      const auto compatible = snapshot->GetLensesForProjector(record.IdProjector);
      if (!compatible.empty() && compatible.front()) {
        lens = compatible.front();
        if (const auto* relation = snapshot->FindRelation(record.IdProjector, lens->IdLens)) {
          row.throwRatio = relation->CommercialRatioMin;
        }
      }
    }
    row.brandId = record.IdBrand;
    row.projectorId = record.IdProjector;
    row.lensId = lens ? lens->IdLens : 0;

    const auto brand = brandLabels.find(record.IdBrand);
    // One branch is a temporary, so the conditional yields a string of its own in both cases, and
    // the reference keeps it alive to the end of the iteration.
    const std::string& brandLabel = brand == brandLabels.end() ? std::string() : brand->second;
    const std::string display = vellum_core::ProjectorDisplayName(record);
    row.text = brandLabel.empty() ? display : brandLabel + " " + display;

    // The spaces between fields keep a search term from matching across two of them, because terms
    // never contain a space.
    row.searchKey = row.text + " " + record.Ref + " " + record.Model3DName;
    if (const auto* series = snapshot->FindSeries(record.IdSerie)) {
      row.searchKey += " ";
      row.searchKey += series->Label;
    }
    FoldAsciiUpper(row.searchKey);
    rows.push_back(std::move(row));
  }
  // std::string compares as unsigned bytes (char_traits<char>::compare is memcmp-like).
  std::sort(rows.begin(), rows.end(), [](const CatalogRow& a, const CatalogRow& b) { return a.text < b.text; });
  return rows;
}

std::vector<std::string> TokenizeCatalogQuery(std::string_view query) {
  std::vector<std::string> terms;
  std::string term;
  for (char c : query) {
    if (c == ' ' || c == '\t') {
      // The moved-from term is cleared before reuse, as a move leaves its content unspecified. "
      // Foo\tBAR " gives "foo" and "bar"; the last term of a query has no separator after it and
      // is pushed after the loop.
      if (!term.empty()) terms.push_back(std::move(term));
      term.clear();
      continue;
    }
    term += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (!term.empty()) terms.push_back(std::move(term));
  return terms;
}

bool CatalogKeyMatches(std::string_view key, const std::vector<std::string>& terms) {
  for (const auto& term : terms) {
    // The size test only answers sooner what find would also reject. Terms may occur in any order
    // and inside words: "10 ac" matches the key "acme x10".
    if (term.size() > key.size() || key.find(term) == std::string_view::npos) return false;
  }
  return true;
}

std::string CatalogStatusText(size_t rowCount, size_t entryCount, bool noTerms) {
  // Tested before noTerms, so an empty catalogue never reads "0 projectors". With 200 rows and 12
  // matches the line is "12 of 200 projectors".
  if (rowCount == 0) return kQuickPickNoDatabaseText;
  if (noTerms) return std::to_string(rowCount) + " projectors";
  return std::to_string(entryCount) + " of " + std::to_string(rowCount) + " projectors";
}

// ---- Tree callbacks ----

void* CatalogTreeFunctions::GetFirst(void*, void* userData) { return DialogOf(userData)->firstEntry; }
void* CatalogTreeFunctions::GetDown(void*, void*, void*) { return nullptr; }
void* CatalogTreeFunctions::GetNext(void*, void*, void* obj) { return obj ? EntryOf(obj)->next : nullptr; }
void* CatalogTreeFunctions::GetPred(void*, void*, void* obj) { return obj ? EntryOf(obj)->prev : nullptr; }

Int32 CatalogTreeFunctions::GetLineHeight(void*, void*, void*, Int32, GeUserArea* area) {
  return area ? area->DrawGetFontHeight() + 4 : 16;
}

Bool CatalogTreeFunctions::IsSelected(void*, void*, void* obj) { return obj && EntryOf(obj)->selected; }

// The mode is ignored, so every call replaces the selection. Flags and selectedPos change together
// because the tree draws from the flags while Enter and the arrow keys work from selectedPos.
void CatalogTreeFunctions::Select(void*, void* userData, void* obj, Int32) {
  ProjectorCatalogDialog* dialog = DialogOf(userData);
  for (CatalogListEntry* e = dialog->firstEntry; e; e = e->next) e->selected = false;
  dialog->selectedPos = -1;
  if (!obj) return;
  CatalogListEntry* entry = EntryOf(obj);
  entry->selected = true;
  if (entry->position >= 0 && entry->position < static_cast<Int32>(dialog->entries.size())) {
    dialog->selectedPos = entry->position;
  }
}

String CatalogTreeFunctions::GetName(void*, void*, void* obj) { return obj ? String(EntryOf(obj)->text) : String(); }

// The entry's address serves as its id, so an id holds only until the next filter run rebuilds the
// entries.
Int64 CatalogTreeFunctions::GetId(void*, void*, void* obj) { return static_cast<Int64>(reinterpret_cast<intptr_t>(obj)); }

Bool CatalogTreeFunctions::MouseDown(void*, void* userData, void* obj, Int32, MouseInfo*, Bool rightButton) {
  if (rightButton || !obj) return false;
  DialogOf(userData)->PickEntry(EntryOf(obj));
  return true;
}

// ---- Dialog ----

ProjectorCatalogDialog::~ProjectorCatalogDialog() = default;

Bool ProjectorCatalogDialog::CreateLayout() {
  SetTitle(String("Projector Catalog"));
  GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0);
  GroupBorderSpace(6, 6, 6, 6);
  GroupSpace(0, 4);
  AddEditText(kQuickPickQueryId, BFH_SCALEFIT, 0, 0, 16);
  BaseContainer settings;
  settings.SetInt32(TREEVIEW_BORDER, 1);
  settings.SetBool(TREEVIEW_HAS_HEADER, false);
  settings.SetBool(TREEVIEW_FIXED_LAYOUT, true);
  settings.SetBool(TREEVIEW_ALTERNATE_BG, true);
  settings.SetBool(TREEVIEW_NO_MULTISELECT, true);
  treeView = static_cast<TreeViewCustomGui*>(AddCustomGui(kQuickPickListId, CUSTOMGUI_TREEVIEW, String(),
                                                          BFH_SCALEFIT | BFV_SCALEFIT, 0, 320, settings));
  AddStaticText(kQuickPickStatusId, BFH_SCALEFIT, 0, 0, String());
  GroupEnd();
  return true;
}

Bool ProjectorCatalogDialog::InitValues() {
  if (!GeDialog::InitValues()) return false;
  // Rows must exist before the first filter run, and the tree gets its root before it too, so that
  // the refresh in that run has something to show.
  BuildCatalogRows();
  if (treeView) {
    BaseContainer layout;
    layout.SetInt32(kTreeViewColumnId, LV_TREE);
    treeView->SetLayout(1, layout);
    treeView->SetRoot(&entries, &functions_, this);
  }
  ApplyCatalogFilter(std::string());
  ActivateGadget(kQuickPickQueryId);
  return true;
}

Bool ProjectorCatalogDialog::Command(Int32 id, const BaseContainer& msg) {
  if (id == IDC_OK) {
    PickSelected();
    return true;
  }
  if (id != kQuickPickQueryId) return false;
  if (msg.GetBool(BFM_ACTION_KEYDOWN)) {
    MoveCatalogSelection(+1);
  } else if (msg.GetBool(BFM_ACTION_KEYUP)) {
    MoveCatalogSelection(-1);
  } else {
    String text;
    GetString(kQuickPickQueryId, text);
    const std::string query = text.ToUtf8();
    // Filtering again on unchanged text would throw the selection back to the first entry.
    if (query != lastQuery) ApplyCatalogFilter(query);
  }
  return true;
}

Int32 ProjectorCatalogDialog::Message(const BaseContainer& msg, BaseContainer& result) {
  if (msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_KEYBOARD && msg.GetInt32(BFM_INPUT_CHANNEL) == KEY_ENTER &&
      pickedRow < 0) {
    if (PickSelected()) return true;
  }
  return GeDialog::Message(msg, result);
}

void ProjectorCatalogDialog::BuildCatalogRows() {
  // The rows copy their strings and ids, so they need nothing from the snapshot once this returns.
  const auto snapshot = vellum_core::GetDatabase();
  rows = BuildCatalogRowsFrom(snapshot.get());
}

void ProjectorCatalogDialog::ApplyCatalogFilter(const std::string& query) {
  lastQuery = query;
  const auto terms = TokenizeCatalogQuery(query);
  // Reset first so that it never points at a destroyed entry.
  firstEntry = nullptr;
  entries.clear();
  entries.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!CatalogKeyMatches(rows[i].searchKey, terms)) continue;
    CatalogListEntry entry;
    entry.rowIndex = static_cast<Int32>(i);
    entry.text = rows[i].text;
    entries.push_back(std::move(entry));
  }
  const Int32 count = static_cast<Int32>(entries.size());
  // Links are set only once the array is complete, since growth or a move of the vector would
  // leave them dangling.
  for (Int32 k = 0; k < count; ++k) {
    entries[k].position = k;
    entries[k].prev = k > 0 ? &entries[k - 1] : nullptr;
    entries[k].next = k + 1 < count ? &entries[k + 1] : nullptr;
  }
  firstEntry = count > 0 ? &entries[0] : nullptr;
  selectedPos = -1;
  if (count > 0) {
    entries[0].selected = true;
    selectedPos = 0;
  }
  ShowSelection();
  UpdateCatalogStatus(terms.empty());
}

void ProjectorCatalogDialog::MoveCatalogSelection(Int32 delta) {
  const Int32 count = static_cast<Int32>(entries.size());
  if (count == 0) return;
  // With five entries and the last selected, +1 gives 5, which clamps back to 4 and returns
  // without a refresh.
  Int32 target = selectedPos >= 0 ? selectedPos + delta : (delta < 1 ? count - 1 : 0);
  target = std::clamp(target, 0, count - 1);
  if (target == selectedPos) return;
  for (auto& entry : entries) entry.selected = false;
  entries[target].selected = true;
  selectedPos = target;
  ShowSelection();
}

void ProjectorCatalogDialog::UpdateCatalogStatus(bool noTerms) {
  SetString(kQuickPickStatusId, String(CatalogStatusText(rows.size(), entries.size(), noTerms)));
}

bool ProjectorCatalogDialog::PickSelected() {
  if (pickedRow >= 0) return false;
  if (selectedPos < 0 || selectedPos >= static_cast<Int32>(entries.size())) return false;
  return PickEntry(&entries[selectedPos]);
}

bool ProjectorCatalogDialog::PickEntry(const CatalogListEntry* entry) {
  if (pickedRow >= 0 || !entry) return false;
  if (entry->rowIndex < 0 || entry->rowIndex >= static_cast<Int32>(rows.size())) return false;
  // Set before Close, so a further Enter or click while closing finds a pick already made and is
  // refused.
  pickedRow = entry->rowIndex;
  Close();
  return true;
}

void ProjectorCatalogDialog::ShowSelection() {
  if (!treeView) return;
  treeView->Refresh();
  if (selectedPos >= 0 && selectedPos < static_cast<Int32>(entries.size())) treeView->MakeVisible(&entries[selectedPos]);
}

}  // namespace cinema
