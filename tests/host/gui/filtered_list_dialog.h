// A test dialog shaped like a modal quick pick: an edit field (1000) whose text filters a tree-view
// list (1001) of named entries, and a status line (1002). Down and Up in the field move the
// selection, Enter and OK pick the selected entry, a left click on a row picks it, and a pick closes
// the dialog. Used by the tree-view and modal tests, the dialog pictures and the dialog benchmark.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace host_test {

// Ids of the dialog's gadgets.
enum : cinema::Int32 { kListField = 1000, kListTree = 1001, kListStatus = 1002 };

// One list line: the tree view's object, linked to its neighbours in the filtered order.
struct ListEntry {
  ListEntry* next = nullptr;
  ListEntry* prev = nullptr;
  bool selected = false;
  int position = 0;
  int nameIndex = 0;
};

// "Model 0001" .. "Model <count>", zero-padded to four digits.
std::vector<std::string> NumberedNames(int count);

class FilteredListDialog : public cinema::GeDialog {
 public:
  explicit FilteredListDialog(std::vector<std::string> names);
  ~FilteredListDialog() override;

  cinema::Bool CreateLayout() override;
  cinema::Bool InitValues() override;
  cinema::Bool Command(cinema::Int32 id, const cinema::BaseContainer& msg) override;
  cinema::Int32 Message(const cinema::BaseContainer& msg, cinema::BaseContainer& result) override;

  // The picked name's index (-1: nothing picked).
  int Picked() const { return picked_; }
  const std::string& Name(int index) const { return names_[static_cast<size_t>(index)]; }
  // Entries passing the current filter, in list order; the selected one's position or -1.
  const std::vector<ListEntry>& Entries() const { return entries_; }
  int SelectedPosition() const { return selected_; }
  cinema::TreeViewCustomGui* Tree() const { return tree_; }
  // Keeps only the names holding every blank-separated term of `query` (ASCII case folded), selects
  // the first, refreshes the tree and scrolls the selection into view.
  void Filter(const std::string& query);
  // Moves the selection by delta (nothing selected: Up takes the last, Down the first).
  void MoveSelection(int delta);
  // Selects entry `position` (-1: none) and scrolls it into view.
  void SelectPosition(int position);
  // Picks the entry at `position` and closes the dialog.
  bool Pick(int position);

 private:
  class Functions;
  void* FirstEntry();
  std::vector<std::string> names_;
  std::vector<std::string> keys_;  // lower-case names
  std::vector<ListEntry> entries_;
  std::string query_;
  int selected_ = -1;
  int picked_ = -1;
  cinema::TreeViewCustomGui* tree_ = nullptr;
  Functions* functions_ = nullptr;
};

}  // namespace host_test
