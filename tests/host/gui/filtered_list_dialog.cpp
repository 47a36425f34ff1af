// The filtered list test dialog: filtering, selection moves, picks and the tree's callback table.
#include "filtered_list_dialog.h"

#include <cstdio>
#include <sstream>

using namespace cinema;

namespace host_test {

namespace {

// Runs a pick list: text typed in the field narrows the names, the tree shows what is left, and
// one pick closes the dialog. Filter rebuilds entries_ from names_ and links the rows, and the
// tree walks these links through the callback table, which gets the dialog as its user data. The
// selection is held twice, in selected_ and in each entry's flag, so SelectPosition and the
// table's Select both write the two together. Clicks, Enter and OK all end in Pick, which stores
// an index into names_ and not a row.
std::string Lower(std::string text) {
  for (char& c : text) {
    // Only ASCII letters are folded; the bytes of other UTF-8 characters pass unchanged, so they
    // match only in the same case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The objects the tree hands back are the entry pointers it got from GetFirst and GetNext, good
// only until the next Filter.
ListEntry* AsEntry(void* obj) { return static_cast<ListEntry*>(obj); }

}  // namespace

std::vector<std::string> NumberedNames(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    char text[32];
    // Four digits is a minimum width: 7 gives "Model 0007" and 12345 gives "Model 12345".
    std::snprintf(text, sizeof text, "Model %04d", i);
    names.emplace_back(text);
  }
  return names;
}

// Holds no state: as a nested class it may reach the dialog's private members, through the
// userData given to SetRoot.
class FilteredListDialog::Functions : public TreeViewFunctions {
 public:
  void* GetFirst(void* root, void* userData) override { return Dialog(userData).FirstEntry(); }
  void* GetDown(void*, void*, void*) override { return nullptr; }
  void* GetNext(void*, void*, void* obj) override { return AsEntry(obj)->next; }
  void* GetPred(void*, void*, void* obj) override { return AsEntry(obj)->prev; }
  Int32 GetLineHeight(void*, void*, void*, Int32, GeUserArea* area) override {
    return area ? area->DrawGetFontHeight() + 4 : 16;
  }
  Bool IsSelected(void*, void*, void* obj) override { return AsEntry(obj)->selected; }
  // Clears every flag first, whatever mode is passed, so at most one row is selected; a null obj
  // leaves none.
  void Select(void*, void* userData, void* obj, Int32) override {
    FilteredListDialog& dialog = Dialog(userData);
    for (ListEntry& entry : dialog.entries_) entry.selected = false;
    dialog.selected_ = -1;
    if (obj) {
      AsEntry(obj)->selected = true;
      dialog.selected_ = AsEntry(obj)->position;
    }
  }
  String GetName(void*, void* userData, void* obj) override {
    // Goes by nameIndex because rows shift under a filter: with "model 499" over 5,000 names, row
    // 1 is name 1498, "Model 1499".
    return String(Dialog(userData).names_[static_cast<size_t>(AsEntry(obj)->nameIndex)]);
  }
  // The row's address is unique within the list but stands for a row, not a name: after a new
  // Filter the same id can belong to another name.
  Int64 GetId(void*, void*, void* obj) override { return reinterpret_cast<Int64>(obj); }
  Bool MouseDown(void*, void* userData, void* obj, Int32, MouseInfo*, Bool right) override {
    if (right || !obj) return false;
    Dialog(userData).Pick(AsEntry(obj)->position);
    return true;
  }

 private:
  static FilteredListDialog& Dialog(void* userData) { return *static_cast<FilteredListDialog*>(userData); }
};

FilteredListDialog::FilteredListDialog(std::vector<std::string> names)
    : names_(std::move(names)), functions_(new Functions()) {
  // Reads names_, as the parameter has been moved from. keys_ keeps the same indexes as names_,
  // and folding once here spares Filter the work on each keystroke.
  for (const std::string& name : names_) keys_.push_back(Lower(name));
}

FilteredListDialog::~FilteredListDialog() { delete functions_; }

Bool FilteredListDialog::CreateLayout() {
  SetTitle(String("Filtered List"));
  GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0);
  GroupBorderSpace(6, 6, 6, 6);
  GroupSpace(0, 4);
  AddEditText(kListField, BFH_SCALEFIT, 0, 0, EDITTEXT_HELPTEXT);
  BaseContainer settings;
  settings.SetInt32(TREEVIEW_BORDER, 1);
  settings.SetBool(TREEVIEW_HAS_HEADER, false);
  settings.SetBool(TREEVIEW_FIXED_LAYOUT, true);
  settings.SetBool(TREEVIEW_ALTERNATE_BG, true);
  settings.SetBool(TREEVIEW_NO_MULTISELECT, true);
  tree_ = static_cast<TreeViewCustomGui*>(
      AddCustomGui(kListTree, CUSTOMGUI_TREEVIEW, String(), BFH_SCALEFIT | BFV_SCALEFIT, 0, 320, settings));
  AddStaticText(kListStatus, BFH_SCALEFIT, 0, 0, String(), 0);
  GroupEnd();
  return true;
}

Bool FilteredListDialog::InitValues() {
  if (!GeDialog::InitValues()) return false;
  // The tree needs its callbacks and user data before Filter, which refreshes and scrolls it.
  if (tree_) {
    BaseContainer layout;
    layout.SetInt32(1, LV_TREE);
    tree_->SetLayout(1, layout);
    tree_->SetRoot(nullptr, functions_, this);
  }
  Filter("");
  Activate(kListField);
  return true;
}

void* FilteredListDialog::FirstEntry() { return entries_.empty() ? nullptr : &entries_.front(); }

void FilteredListDialog::Filter(const std::string& query) {
  query_ = query;
  std::vector<std::string> terms;
  // Reading by words drops repeated blanks; an empty query gives no terms, so every name passes.
  std::istringstream words(Lower(query));
  for (std::string term; words >> term;) terms.push_back(term);
  entries_.clear();
  entries_.reserve(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    bool passes = true;
    for (const std::string& term : terms) passes = passes && keys_[i].find(term) != std::string::npos;
    if (passes) entries_.push_back({nullptr, nullptr, false, static_cast<int>(entries_.size()), static_cast<int>(i)});
  }
  // Linked in a second pass, when the vector has stopped growing and the addresses are final.
  for (size_t k = 0; k < entries_.size(); ++k) {
    entries_[k].prev = k > 0 ? &entries_[k - 1] : nullptr;
    entries_[k].next = k + 1 < entries_.size() ? &entries_[k + 1] : nullptr;
  }
  SelectPosition(entries_.empty() ? -1 : 0);
  SetString(kListStatus, String(std::to_string(entries_.size()) + " of " + std::to_string(names_.size()) + " entries"));
}

void FilteredListDialog::SelectPosition(int position) {
  for (ListEntry& entry : entries_) entry.selected = false;
  // A position outside the list counts as none, and selected_ becomes -1.
  selected_ = position >= 0 && position < static_cast<int>(entries_.size()) ? position : -1;
  if (selected_ >= 0) entries_[static_cast<size_t>(selected_)].selected = true;
  if (!tree_) return;
  tree_->Refresh();
  if (selected_ >= 0) tree_->MakeVisible(&entries_[static_cast<size_t>(selected_)]);
}

void FilteredListDialog::MoveSelection(int delta) {
  if (entries_.empty()) return;
  const int count = static_cast<int>(entries_.size());
  // With nothing selected, Up (-1) starts at the last row and Down (+1) at the first; the clamp
  // below stops at the ends, so row 14 of 15 stays at 14.
  int target = selected_ >= 0 ? selected_ + delta : (delta < 1 ? count - 1 : 0);
  target = std::min(std::max(target, 0), count - 1);
  if (target != selected_) SelectPosition(target);
}

bool FilteredListDialog::Pick(int position) {
  // A second pick is refused, so the first choice stands; picked_ is set before Close, so that it
  // already holds while the dialog closes.
  if (picked_ >= 0 || position < 0 || position >= static_cast<int>(entries_.size())) return false;
  picked_ = entries_[static_cast<size_t>(position)].nameIndex;
  Close();
  return true;
}

Bool FilteredListDialog::Command(Int32 id, const BaseContainer& msg) {
  if (id == IDC_OK) {
    // With no selection Pick refuses and the dialog stays open, yet the command counts as handled.
    Pick(selected_);
    return true;
  }
  if (id != kListField) return false;
  if (msg.GetBool(BFM_ACTION_KEYDOWN)) {
    MoveSelection(+1);
  } else if (msg.GetBool(BFM_ACTION_KEYUP)) {
    MoveSelection(-1);
  } else {
    String text;
    // Filters only when the text differs, since each Filter moves the selection back to the first
    // row.
    if (GetString(kListField, text) && text.ToUtf8() != query_) Filter(text.ToUtf8());
  }
  return true;
}

Int32 FilteredListDialog::Message(const BaseContainer& msg, BaseContainer& result) {
  // Enter is taken only if it picks something; otherwise the message goes on to the base class.
  if (msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_KEYBOARD && msg.GetInt32(BFM_INPUT_CHANNEL) == KEY_ENTER &&
      picked_ < 0 && Pick(selected_)) {
    return true;
  }
  return GeDialog::Message(msg, result);
}

}  // namespace host_test
