// The catalogue quick pick: a small modal dialog listing every catalogue model as one line (brand
// label and display name), filtered while the user types, whose pick the "Projector Catalog..."
// command adds to the document. The rows and the filter are plain functions over the catalogue
// snapshot; the dialog shows them in the host's tree view. Main thread (the dialog); the row and
// filter functions run on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cinema/cinema.h"
#include "cinema/treeview.h"

namespace vellum_core {
class ProjectorDatabase;
}

namespace cinema {

inline constexpr Int32 kQuickPickQueryId = 1000;
inline constexpr Int32 kQuickPickListId = 1001;
inline constexpr Int32 kQuickPickStatusId = 1002;

// Status line when there are no rows (no catalogue, or one without projectors).
inline constexpr const char* kQuickPickNoDatabaseText =
    "No projector database is available. Run \"Force Database Update\" to download it.";

// One catalogue model as a line of the list, with the lens it is added with.
struct CatalogRow {
  Int32 brandId = 0;
  Int32 projectorId = 0;
  Int32 lensId = 0;         // 0: none
  double throwRatio = 0;    // CommercialRatioMin of that relation, 0: none
  std::string text;         // the line shown
  std::string searchKey;    // text, Ref, Model3DName and series label; 'A'..'Z' folded
};

// One listed row; the entries form a flat doubly linked list over their array.
struct CatalogListEntry {
  CatalogListEntry* next = nullptr;
  CatalogListEntry* prev = nullptr;
  bool selected = false;
  Int32 rowIndex = 0;
  Int32 position = -1;
  std::string text;
};

// The rows of every model of the snapshot, sorted by text in byte order; empty for null.
std::vector<CatalogRow> BuildCatalogRowsFrom(const vellum_core::ProjectorDatabase* snapshot);
// The query lower-cased ('A'..'Z' only) and split at spaces and tabs; no empty terms, in order.
std::vector<std::string> TokenizeCatalogQuery(std::string_view query);
// True when every term occurs in key as a contiguous byte substring (no terms: true).
bool CatalogKeyMatches(std::string_view key, const std::vector<std::string>& terms);
// The status line: the no-database sentence without rows, "%d projectors" with no terms, else
// "%d of %d projectors".
std::string CatalogStatusText(size_t rowCount, size_t entryCount, bool noTerms);

class ProjectorCatalogDialog;

// The tree view's callbacks over the dialog's entries (user data = the dialog).
class CatalogTreeFunctions : public TreeViewFunctions {
 public:
  void* GetFirst(void* root, void* userData) override;
  void* GetDown(void* root, void* userData, void* obj) override;
  void* GetNext(void* root, void* userData, void* obj) override;
  void* GetPred(void* root, void* userData, void* obj) override;
  // Font height + 4 of the area; 16 without one.
  Int32 GetLineHeight(void* root, void* userData, void* obj, Int32 column, GeUserArea* area) override;
  Bool IsSelected(void* root, void* userData, void* obj) override;
  // Clears every flag, flags obj and makes it the selection (null: nothing selected).
  void Select(void* root, void* userData, void* obj, Int32 mode) override;
  String GetName(void* root, void* userData, void* obj) override;
  Int64 GetId(void* root, void* userData, void* obj) override;
  // A left press on an entry picks its row (once) and closes the dialog; right presses and presses
  // below the rows are left to the tree view.
  Bool MouseDown(void* root, void* userData, void* obj, Int32 column, MouseInfo* mouseInfo,
                 Bool rightButton) override;
};

class ProjectorCatalogDialog : public GeDialog {
 public:
  ~ProjectorCatalogDialog() override;

  Bool CreateLayout() override;
  // Builds the rows from the shared snapshot, hands the entries to the tree view, lists every row
  // and focuses the query field; false when the host's own InitValues fails.
  Bool InitValues() override;
  // 1: picks the selection; 1000: 'keyd' / 'keyu' move the selection, else a changed text filters.
  Bool Command(Int32 id, const BaseContainer& msg) override;
  // Enter picks the selection while nothing was picked; the rest is the host's.
  Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

  // Rows from the shared snapshot (released at the end); the list stays empty without one.
  void BuildCatalogRows();
  // Lists the rows whose key holds every term, selects the first, refreshes the tree and status.
  void ApplyCatalogFilter(const std::string& query);
  // Moves the selection by delta (+1 down, -1 up), clamped; with none, Up takes the last, Down the first.
  void MoveCatalogSelection(Int32 delta);
  // Writes the status line 1002.
  void UpdateCatalogStatus(bool noTerms);
  // Sets pickedRow from the selected entry and closes; nothing once picked or without a valid one.
  bool PickSelected();
  // Sets pickedRow from an entry's row and closes; nothing once picked or for an invalid row.
  bool PickEntry(const CatalogListEntry* entry);

  TreeViewCustomGui* treeView = nullptr;
  std::vector<CatalogRow> rows;
  std::vector<CatalogListEntry> entries;
  CatalogListEntry* firstEntry = nullptr;
  std::string lastQuery;
  Int32 selectedPos = -1;
  Int32 pickedRow = -1;

 private:
  void ShowSelection();
  CatalogTreeFunctions functions_;
};

}  // namespace cinema
