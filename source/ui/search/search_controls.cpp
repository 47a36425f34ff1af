// The search dialog's filter controls and the query edits they make; the engine computes every
// text and value, this file reads and writes the gadgets.
#include "ui/search/search_controls.h"

#include "search/search_run.h"
#include "ui/search/search_dialog.h"

namespace cinema {

namespace {

// Writes the engine's lumens controls into both fields and both sliders.
void WriteLumensGadgets(ProjectorSearchDialog& dialog) {
  // Value, top and step come from one struct, so a field and its slider get the same limits.
  const vellum_core::LumensControls& lumens = dialog.search->lumens;
  for (Int32 id : {kSearchLumensMinId, kSearchLumensMinSliderId}) {
    dialog.SetInt32(id, lumens.minimum, 0, lumens.top, lumens.step);
  }
  for (Int32 id : {kSearchLumensMaxId, kSearchLumensMaxSliderId}) {
    dialog.SetInt32(id, lumens.maximum, 0, lumens.top, lumens.step);
  }
}

// Writes `query` into 1000 and runs the search on that text (not on a second read of the field).
void WriteQueryAndRun(ProjectorSearchDialog& dialog, const std::string& query) {
  // The field is written before the run. ShowOutcome then ends in ShowControls, which sets the
  // brand and lumens gadgets again from the search state, so after a control edit they show what
  // the run took from this text.
  dialog.SetString(kSearchQueryId, String(query));
  dialog.ShowOutcome(vellum_core::RunSearch(*dialog.search, query));
}

}  // namespace

void FillBrandCombobox(ProjectorSearchDialog& dialog) {
  vellum_core::SearchState& search = *dialog.search;
  // The qualified call is the engine's function of the same name, not a recursion. It has to come
  // first because the loop below reads the brandEntries it fills.
  vellum_core::FillBrandCombobox(search);
  dialog.FreeChildren(kSearchBrandId);
  for (size_t i = 0; i < search.brandEntries.size(); ++i) {
    // The child id is the index into brandEntries, so the number ApplyControlsToQuery later reads
    // from the combobox is that index.
    dialog.AddChild(kSearchBrandId, static_cast<Int32>(i), String(search.brandEntries[i]));
  }
  dialog.SetInt32(kSearchBrandId, search.brandEntry);
}

void SetLumensControls(ProjectorSearchDialog& dialog, Int32 minimum, Int32 maximum) {
  vellum_core::SetLumensControls(*dialog.search, minimum, maximum);
  WriteLumensGadgets(dialog);
}

void ProjectorSearchDialog::ShowControls() {
  SetInt32(kSearchBrandId, search->brandEntry);
  WriteLumensGadgets(*this);
}

Bool MirrorLumensControl(ProjectorSearchDialog& dialog, Int32 gadgetId) {
  // The engine gives 0 for an id that is not a lumens control, and the test below then returns
  // before reading a gadget.
  const Int32 target = vellum_core::MirroredLumensGadget(gadgetId);
  Int32 value = 0;
  if (target == 0 || !dialog.GetInt32(gadgetId, value)) return false;
  const Int32 top = dialog.search->maxLumens;
  // The partner gadget alone is written here. The changed one keeps what the user entered until
  // the search run rewrites all four through ShowControls.
  dialog.SetInt32(target, vellum_core::MirrorLumensControl(*dialog.search, value), 0, top, vellum_core::kLumensStep);
  return true;
}

void ApplyControlsToQuery(ProjectorSearchDialog& dialog, Int32 gadgetId) {
  vellum_core::SearchState& search = *dialog.search;
  Int32 brandEntry = 0, minimum = 0, maximum = 0;
  if (gadgetId == kSearchBrandId) {
    if (!dialog.GetInt32(kSearchBrandId, brandEntry)) return;
  } else if (vellum_core::MirroredLumensGadget(gadgetId) != 0) {
    // Both values come from the number fields even when a slider moved. MirrorLumensControl must
    // therefore have copied the slider into its field first, as Command does.
    if (!dialog.GetInt32(kSearchLumensMinId, minimum) || !dialog.GetInt32(kSearchLumensMaxId, maximum)) return;
    // Read back into 0..maxLumens, the range the controls stand for.
    minimum = vellum_core::MirrorLumensControl(search, minimum);
    maximum = vellum_core::MirrorLumensControl(search, maximum);
  } else {
    return;
  }
  String query;
  // All reads are done before the first write, so a failed one leaves the gadgets and the search
  // as they were.
  if (!dialog.GetString(kSearchQueryId, query)) return;

  const vellum_core::ControlsEdit edit =
      vellum_core::ApplyControlsToQuery(search, query.ToUtf8(), gadgetId, brandEntry, minimum, maximum);
  // Example: a minimum of 8000 with a maximum of 5000 gives edit.maximum 8000, which both maximum
  // gadgets take before the search runs.
  if (edit.maximumRaised) {
    for (Int32 id : {kSearchLumensMaxId, kSearchLumensMaxSliderId}) {
      dialog.SetInt32(id, edit.maximum, 0, search.maxLumens, vellum_core::kLumensStep);
    }
  }
  WriteQueryAndRun(dialog, edit.query);
}

void RemoveChip(ProjectorSearchDialog& dialog, Int32 tokenIndex) {
  String query;
  if (!dialog.GetString(kSearchQueryId, query)) return;
  const auto edited = vellum_core::RemoveChipFromQuery(query.ToUtf8(), tokenIndex);
  // The test asks whether there is a result, not whether the text is empty: removing the last
  // token may leave an empty query, which is still written and run.
  if (edited) WriteQueryAndRun(dialog, *edited);
}

void AddFieldsSubmenu(BaseContainer& menu, const vellum_core::FieldsSubmenu& submenu) {
  BaseContainer entries;
  entries.SetString(POPUP_SUBMENU_TITLE, String(submenu.title));
  // The entry id is what the popup returns for a choice and what FieldKeyForMenuChoice turns back
  // into a key, so ids have to differ across all submenus.
  for (const vellum_core::FieldsMenuEntry& entry : submenu.entries) entries.SetString(entry.id, String(entry.text));
  menu.SetContainer(submenu.id, entries);
}

void ShowFieldsMenu(ProjectorSearchDialog& dialog) {
  BaseContainer menu;
  for (const vellum_core::FieldsSubmenu& submenu : vellum_core::FieldsMenu()) AddFieldsSubmenu(menu, submenu);
  const std::string key = vellum_core::FieldKeyForMenuChoice(ShowPopupMenu(&dialog, MOUSEPOS, MOUSEPOS, menu));
  if (!key.empty()) InsertFieldKey(dialog, key);
}

void InsertFieldKey(ProjectorSearchDialog& dialog, const std::string& key) {
  String query;
  if (!dialog.GetString(kSearchQueryId, query)) return;
  const vellum_core::FieldKeyInsertion insertion = vellum_core::InsertFieldKey(query.ToUtf8(), key);
  dialog.SetString(kSearchQueryId, String(insertion.text));
  dialog.Activate(kSearchQueryId);
  // The edit field's caret counts bytes: the end of the text is its byte length.
  BaseContainer caret(BFM_EDITFIELD_SETCURSOR);
  // Example: "abc" with the key "k" becomes "abc k=", so the caret goes to 6, ready for the value
  // to be typed.
  caret.SetInt32(BFM_EDITFIELD_CURSOR, static_cast<Int32>(insertion.text.size()));
  dialog.SendMessage(kSearchQueryId, caret);
}

}  // namespace cinema
