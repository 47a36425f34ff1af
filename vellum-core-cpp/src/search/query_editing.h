// Query editing from the search controls: the BRAND combobox and the lumens controls rewrite their
// own clause of the query text, a chip's remove mark deletes its token, and the Fields menu appends
// a field key for the user to complete. The query text stays the single source of the filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/query_language.h"

namespace vellum_core {

struct SearchState;

// Gadget ids of the filter controls.
constexpr int32_t kGadgetBrand = 1003;
constexpr int32_t kGadgetLumensMinEdit = 1004;
constexpr int32_t kGadgetLumensMaxEdit = 1005;
constexpr int32_t kGadgetLumensMinSlider = 1007;
constexpr int32_t kGadgetLumensMaxSlider = 1008;
constexpr int32_t kLumensStep = 500;

// The tokens written in order, separated by one space. A token holding a space or a tab is written
// between double quotes, so tokenizing the text gives the same tokens back.
std::string JoinQueryTokens(const std::vector<QueryToken>& tokens);

// Removes every clause of the field whose canonical key is `key` (aliases and any operator
// included) and, when `value` is not empty, appends key=value at the end. A value holding a space
// or a tab is quoted; a value holding a double quote is written up to that quote (the language has
// no escape).
std::string RewriteQueryClause(const std::string& query, const std::string& key, const std::string& value);

// The text of the token list without the token at `index` (all of it when the index is outside).
std::string RemoveQueryClause(const std::vector<QueryToken>& tokens, int32_t index);

// The query after the chip of token `index` is removed; nothing when the index is not a token of
// the query.
std::optional<std::string> RemoveChipFromQuery(const std::string& query, int32_t index);

// What the controls write.
struct ControlsEdit {
  std::string query;            // the new text of the query field
  bool maximumRaised = false;   // MAX was below MIN: the MAX field and slider are set to `maximum`
  int32_t maximum = 0;          // the value they get (MIN clamped to 0..maxLumens)
};

// The query after the control `gadgetId` changed: the BRAND combobox (1003) rewrites only the brand
// clause from `brandEntry`, a lumens field or slider (1004, 1005, 1007, 1008) only the lumens clause
// from `minimum` and `maximum` (MAX raised to MIN when below it; no clause for 0..maxLumens).
// Other ids leave the query as it is.
ControlsEdit ApplyControlsToQuery(const SearchState& state, const std::string& query, int32_t gadgetId,
                                  int32_t brandEntry, int32_t minimum, int32_t maximum);

// The control a lumens field or slider is mirrored into (1004 -> 1007, 1005 -> 1008, 1007 -> 1004,
// 1008 -> 1005), 0 for other ids; and the value it gets, clamped to 0..maxLumens.
int32_t MirroredLumensGadget(int32_t gadgetId);
int32_t MirrorLumensControl(const SearchState& state, int32_t value);

// The query field after the Fields menu inserted `key`: one space when the text does not end with
// one, then key and "="; the caret goes to the end (counted in characters, as the edit field does).
struct FieldKeyInsertion {
  std::string text;
  int32_t caret = 0;
};
FieldKeyInsertion InsertFieldKey(const std::string& text, const std::string& key);

// The Fields menu as data: four submenus (900001 "Projector - Text", 900002 "Projector - Numbers",
// 900003 "Projector - Options", 900004 "Lenses"), each listing its fields as 900100 + row with the
// text key, ":", three spaces and the label.
struct FieldsMenuEntry {
  int32_t id = 0;
  std::string key;
  std::string text;
};
struct FieldsSubmenu {
  int32_t id = 0;
  std::string title;
  std::vector<FieldsMenuEntry> entries;
};
std::vector<FieldsSubmenu> FieldsMenu();

// The key a menu choice inserts; empty for any other id (no choice included).
std::string FieldKeyForMenuChoice(int32_t choice);

}  // namespace vellum_core
