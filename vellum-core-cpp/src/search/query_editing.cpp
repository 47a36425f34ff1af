// Query edits of the BRAND combobox, the lumens controls, chip removal and the Fields menu.
#include "search/query_editing.h"

#include <algorithm>

#include "search/search_state.h"

namespace vellum_core {
namespace {

// Edits the query text on behalf of the search controls and supplies the menu of field keys. Edits
// to clauses follow one path: split the query into tokens, drop the ones concerned, join the rest
// with single spaces and, for a control, append the new clause at the end. Joining puts quotes
// around tokens that contain a space or tab. Inserting a field key skips this path and appends to
// the text as typed. Results are returned to the caller, and the search state is only read.
bool HasBlank(const std::string& text) { return text.find_first_of(" \t") != std::string::npos; }

std::string Quoted(const std::string& text) { return HasBlank(text) ? "\"" + text + "\"" : text; }

struct MenuGroup {
  int32_t id;
  const char* title;
  SearchFieldCategory category;
};
const MenuGroup kMenuGroups[] = {{900001, "Projector - Text", SearchFieldCategory::Text},
                                 {900002, "Projector - Numbers", SearchFieldCategory::Number},
                                 {900003, "Projector - Options", SearchFieldCategory::Option},
                                 {900004, "Lenses", SearchFieldCategory::Lens}};
// A field's menu id is this base plus its index in the field table, so index 5 gives 900105. The
// submenu ids lie below the base and cannot be mistaken for fields.
constexpr int32_t kFirstFieldEntry = 900100;

}  // namespace

std::string JoinQueryTokens(const std::vector<QueryToken>& tokens) {
  std::string text;
  for (const QueryToken& token : tokens) {
    if (!text.empty()) text += ' ';
    text += Quoted(token.text);
  }
  return text;
}

std::string RewriteQueryClause(const std::string& query, const std::string& key, const std::string& value) {
  std::vector<QueryToken> tokens = TokenizeQuery(query);
  // Compares the key of the field that the token resolves to, not its spelling, so another
  // accepted spelling of the field is removed too. Tokens without an operator or with an unknown
  // field stay.
  std::erase_if(tokens, [&key](const QueryToken& token) {
    if (!token.hasOperator) return false;
    const SearchField* field = LookupSearchField(token.field);
    return field != nullptr && key == field->key;
  });
  std::string text = JoinQueryTokens(tokens);
  // Cuts the value at its first double quote, which would otherwise end the quoted clause early:
  // 'Acme 12" X' is written as "Acme 12". If nothing is left, the old clause is just removed.
  const std::string written = value.substr(0, value.find('"'));
  if (!written.empty()) {
    if (!text.empty()) text += ' ';
    text += key + "=" + Quoted(written);
  }
  return text;
}

std::string RemoveQueryClause(const std::vector<QueryToken>& tokens, int32_t index) {
  std::vector<QueryToken> kept;
  kept.reserve(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (static_cast<int64_t>(i) != index) kept.push_back(tokens[i]);
  }
  return JoinQueryTokens(kept);
}

std::optional<std::string> RemoveChipFromQuery(const std::string& query, int32_t index) {
  const std::vector<QueryToken> tokens = TokenizeQuery(query);
  // The index counts tokens of this same query text; an index outside it gives no result, which
  // callers can tell apart from a query that became empty.
  if (index < 0 || static_cast<size_t>(index) >= tokens.size()) return std::nullopt;
  return RemoveQueryClause(tokens, index);
}

ControlsEdit ApplyControlsToQuery(const SearchState& state, const std::string& query, int32_t gadgetId,
                                  int32_t brandEntry, int32_t minimum, int32_t maximum) {
  ControlsEdit edit;
  edit.query = query;
  edit.maximum = maximum;
  if (gadgetId == kGadgetBrand) {
    std::string brand;
    // Entry 0 or an entry past the list leaves brand empty, and the rewrite below then removes the
    // brand clause.
    if (brandEntry > 0 && static_cast<size_t>(brandEntry) < state.brandIds.size()) {
      if (const LookupItem* item = state.catalogue.Snapshot().FindBrand(state.brandIds[static_cast<size_t>(brandEntry)])) {
        brand = item->Label;
      }
    }
    edit.query = RewriteQueryClause(query, "brand", brand);
  } else if (MirroredLumensGadget(gadgetId) != 0) {
    // A minimum above the maximum pulls the maximum up: 8000 with 5000 becomes 8000-8000, and
    // maximumRaised tells the caller that the other control must follow.
    if (maximum < minimum) {
      maximum = minimum;
      edit.maximumRaised = true;
      edit.maximum = MirrorLumensControl(state, minimum);
    }
    std::string lumens;
    // The full span is no restriction, so its clause is dropped. With maxLumens 30000, 0 to 30000
    // writes nothing, while 5000 to 30000 writes lumens=5000-30000.
    if (minimum > 0 || maximum < state.maxLumens) lumens = std::to_string(minimum) + "-" + std::to_string(maximum);
    edit.query = RewriteQueryClause(query, "lumens", lumens);
  }
  return edit;
}

// Pairs each edit box with its slider in both directions; 0 also tells ApplyControlsToQuery that
// the gadget is not a lumens control.
int32_t MirroredLumensGadget(int32_t gadgetId) {
  switch (gadgetId) {
    case kGadgetLumensMinEdit: return kGadgetLumensMinSlider;
    case kGadgetLumensMaxEdit: return kGadgetLumensMaxSlider;
    case kGadgetLumensMinSlider: return kGadgetLumensMinEdit;
    case kGadgetLumensMaxSlider: return kGadgetLumensMaxEdit;
    default: return 0;
  }
}

int32_t MirrorLumensControl(const SearchState& state, int32_t value) {
  return std::max(0, std::min(value, state.maxLumens));
}

FieldKeyInsertion InsertFieldKey(const std::string& text, const std::string& key) {
  FieldKeyInsertion insertion;
  insertion.text = text;
  if (!insertion.text.empty() && insertion.text.back() != ' ') insertion.text += ' ';
  insertion.text += key + "=";
  for (unsigned char c : insertion.text) {
    // Counts characters rather than bytes by skipping UTF-8 continuation bytes. "é" with the key
    // "brand" gives "é brand=", 9 bytes but caret 8, just after the equals sign.
    if ((c & 0xC0) != 0x80) ++insertion.caret;
  }
  return insertion;
}

std::vector<FieldsSubmenu> FieldsMenu() {
  std::vector<FieldsSubmenu> menu;
  const SearchField* fields = SearchFieldTable();
  for (const MenuGroup& group : kMenuGroups) {
    FieldsSubmenu submenu{group.id, group.title, {}};
    for (int32_t i = 0; i < kSearchFieldCount; ++i) {
      if (fields[i].category != group.category) continue;
      // The id uses the index in the whole table, not the position within the submenu, so
      // FieldKeyForMenuChoice can reverse it without knowing the group.
      submenu.entries.push_back(
          FieldsMenuEntry{kFirstFieldEntry + i, fields[i].key, std::string(fields[i].key) + ":   " + fields[i].label});
    }
    menu.push_back(std::move(submenu));
  }
  return menu;
}

std::string FieldKeyForMenuChoice(int32_t choice) {
  // Ids outside the field entries, including those of the submenus, give an empty key instead of
  // reading past the table.
  if (choice < kFirstFieldEntry || choice >= kFirstFieldEntry + kSearchFieldCount) return std::string();
  return SearchFieldTable()[choice - kFirstFieldEntry].key;
}

}  // namespace vellum_core
