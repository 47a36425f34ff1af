// The search dialog's filter controls: the BRAND combobox (1003) and the lumens fields and sliders
// (1004, 1005, 1007, 1008) written from the search state, and the query edits that they, a chip's
// remove mark and the Fields menu make. The query text of 1000 stays the single source of the
// filter: each control rewrites only its own clause (the search engine's rewrite rule) and a gadget
// that cannot be read changes nothing. Relies on the engine's query editing (search/query_editing.h).
// Main thread, inside the dialog's command handling.
#pragma once

#include <string>

#include "cinema/cinema.h"
#include "search/query_editing.h"

namespace cinema {

class ProjectorSearchDialog;

// Refills the engine's brand entries and combobox 1003 with them ("All brands", then the brands
// with a label sorted without case) and selects entry 0. Called once per loaded catalogue.
void FillBrandCombobox(ProjectorSearchDialog& dialog);
// Sets the lumens controls: the engine cuts both values to 0..maxLumens (a maximum below the
// minimum stays); 1004 and 1007 take the minimum, 1005 and 1008 the maximum, each with the limits
// 0..maxLumens and the step 500.
void SetLumensControls(ProjectorSearchDialog& dialog, Int32 minimum, Int32 maximum);

// Copies a lumens field into its slider or a slider into its field (1004 -> 1007, 1005 -> 1008,
// 1007 -> 1004, 1008 -> 1005), clamped to 0..maxLumens. False, and nothing copied, for another id
// or when the source cannot be read (the change it made is then unknown).
Bool MirrorLumensControl(ProjectorSearchDialog& dialog, Int32 gadgetId);
// After control `gadgetId` changed: the BRAND combobox (1003) rewrites the query's brand clause, a
// lumens control (1004, 1005, 1007, 1008) its lumens clause from 1004 and 1005 read back and clamped
// to 0..maxLumens (MAX below MIN: 1005 and 1008 raised to MIN); the new text goes into 1000 and the
// search runs on it. Nothing at all when 1000 or a control the rewrite needs cannot be read.
void ApplyControlsToQuery(ProjectorSearchDialog& dialog, Int32 gadgetId);
// The remove mark of the chip of token `tokenIndex`: that token leaves the query text of 1000 and the
// search runs. Nothing for an index that is no token of the text, or when 1000 cannot be read.
void RemoveChip(ProjectorSearchDialog& dialog, Int32 tokenIndex);

// Adds one submenu of the engine's Fields menu to `menu`: a container under the submenu's id with its
// title at POPUP_SUBMENU_TITLE and one entry per field.
void AddFieldsSubmenu(BaseContainer& menu, const vellum_core::FieldsSubmenu& submenu);
// The Fields button: the four submenus at the pointer; a chosen field's key goes into the query by
// InsertFieldKey. Nothing without a choice.
void ShowFieldsMenu(ProjectorSearchDialog& dialog);
// Appends `key` and "=" to the query (after one space when the text does not end with one), gives
// 1000 the keyboard focus and puts its caret at the end. The search does not run: it runs when the
// user edits the field. Nothing when 1000 cannot be read.
void InsertFieldKey(ProjectorSearchDialog& dialog, const std::string& key);

}  // namespace cinema
