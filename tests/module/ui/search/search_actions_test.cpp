// What the search dialog does with posted panel actions over the card catalogue: pages, sorting,
// levels, widths, menus, Close, Reset, adding to the scene and the sheet column's splitter.
#include <gtest/gtest.h>

#include "search/property_rows.h"
#include "search_dialog_fixture.h"

using namespace cinema;
using namespace cinema_test;
using search_dialog_test::SearchDialogTest;

namespace {

// 301 to 303 are used as model ids, 51 and 52 as lens ids. The tests rely on how they relate:
// selecting kFull has to bring up kFullLens, while kGapsLens has no relation to kFull.
enum : Int32 { kFull = 301, kGaps = 302, kLoose = 303, kFullLens = 51, kGapsLens = 52 };

// Scans the spec rows in id order and returns the first exact label match, or -1 when there is
// none. The sorting test asserts the id is at least 0 before posting, so a renamed label fails
// there instead of posting -1.
vellum_core::SpecRowId RowNamed(const std::string& label) {
  for (vellum_core::SpecRowId id = 0; id < vellum_core::kSpecRowCount; ++id) {
    if (vellum_core::GetSpecRow(id).label == label) return id;
  }
  return -1;
}

}  // namespace

TEST_F(SearchDialogTest, TabsSwitchThePages) {
  OpenDialog();
  ASSERT_TRUE(Post(1012, kActionSelectTab, 1));
  EXPECT_EQ(dialog_.search->activeTab, 1);
  EXPECT_TRUE(Dialogs::Gadget(dialog_, 1031)->hidden);
  EXPECT_FALSE(Dialogs::Gadget(dialog_, 1032)->hidden);
  // The tab bar draws from its own copy of the selected tab, so it has to follow
  // search->activeTab.
  EXPECT_EQ(dialog_.tabBarArea.selectedTab, 1);
  ASSERT_TRUE(Post(1012, kActionSelectTab, 0));
  EXPECT_FALSE(Dialogs::Gadget(dialog_, 1031)->hidden);
  EXPECT_TRUE(Dialogs::Gadget(dialog_, 1032)->hidden);
}

TEST_F(SearchDialogTest, SortingFlipsOrStartsByKindOfColumn) {
  OpenDialog();
  struct Case {
    vellum_core::SpecRowId id;
    bool ascending;
  } cases[] = {{RowNamed("Lumens"), true}, {RowNamed("Brand"), true}, {RowNamed("Weight"), false}};
  // The cases share one dialog and depend on their order. The dialog starts on Lumens descending,
  // so posting Lumens flips it to ascending; Brand and Weight are new sort columns and start in
  // their own direction, ascending and descending.
  for (const Case& c : cases) {
    ASSERT_GE(c.id, 0);
    ASSERT_TRUE(Post(1015, kActionSortByColumn, c.id));
    EXPECT_EQ(dialog_.search->sortRowId, c.id);
    EXPECT_EQ(dialog_.search->sortAscending, c.ascending) << c.id;
    EXPECT_EQ(dialog_.resultsArea.sortAscending, c.ascending);
  }
}

TEST_F(SearchDialogTest, LevelsAddUpToThreeAndIgnoreOutOfRangeIndices) {
  OpenDialog();
  Menus::Clear();
  // The answer must be queued before the post, because the menu opens while the action is handled.
  // A level's menu id is 900200 plus its row id.
  Menus::ScriptAnswers({900200 + RowNamed("Weight")});
  ASSERT_TRUE(Post(1013, kActionAddLevel, 0));
  const std::vector<MenuRecord> levelMenus = Menus::Records();
  ASSERT_EQ(levelMenus.size(), 1u);
  for (const MenuItemRecord& item : levelMenus[0].items) {
    EXPECT_NE(item.id, 900200) << "Model is never a level";
    // Brand is already one of the two default levels, so the menu must not offer it again.
    EXPECT_NE(item.id, 900200 + vellum_core::kSpecRowBrand);
  }
  EXPECT_EQ(dialog_.search->groupLevels.size(), 3u);

  Modals::Clear();
  ASSERT_TRUE(Post(1013, kActionAddLevel, 0));
  // Still one record: with three levels in place the action shows a message and opens no second
  // menu.
  EXPECT_EQ(Menus::Records().size(), 1u);
  ASSERT_EQ(Modals::Records().size(), 1u);
  EXPECT_EQ(Modals::Records()[0].text, "Three levels is as deep as the tree goes. Drop one to add another.");

  // Valid indices are 0 to 2 here, so 3 is the first one past the end. The posts still count as
  // handled, but the levels stay as they are.
  for (Int32 index : {-1, 3, 99}) ASSERT_TRUE(Post(1013, kActionRemoveLevel, index));
  EXPECT_EQ(dialog_.search->groupLevels.size(), 3u);
  ASSERT_TRUE(Post(1013, kActionRemoveLevel, 0));
  // Dropping index 0 removes Brand and the other two keep their order.
  EXPECT_EQ(dialog_.search->groupLevels,
            (std::vector<vellum_core::SpecRowId>{vellum_core::kSpecRowResolution, RowNamed("Weight")}));
  for (Int32 index : {-1, 1000}) ASSERT_TRUE(Post(1015, kActionToggleGroup, index));
  EXPECT_TRUE(dialog_.search->collapsedGroups.empty());
}

TEST_F(SearchDialogTest, ColumnWidthsStoreNonNegativeValuesInRange) {
  OpenDialog();
  struct Case {
    Int32 column, width;
    std::vector<int32_t> widths;
  } cases[] = {{0, 120, {120, 0}}, {1, -40, {120, 0}}, {2, 50, {120, 0}}, {-1, 50, {120, 0}}, {0, 0, {0, 0}}};
  // Widths carry over from case to case, starting at {0, 0}. Width 120 gives {120, 0}; the
  // negative width and the columns 2 and -1 leave that unchanged; the last case shows that 0 is a
  // valid width and is stored.
  for (const Case& c : cases) {
    ASSERT_TRUE(PostValues(1015, kActionSetColumnWidth, c.column, c.width));
    EXPECT_EQ(dialog_.search->columnWidths, c.widths) << c.column << " " << c.width;
  }
}

TEST_F(SearchDialogTest, RightClickOpensTheColumnMenuOnlyFromTheTree) {
  OpenDialog();
  Menus::Clear();
  // The last two arguments are the double click and right button flags. From gadget 1017 a right
  // click must neither open a menu nor change the selection.
  ASSERT_TRUE(Post(1017, kActionSelectModel, kFull, false, true));
  EXPECT_TRUE(Menus::Records().empty());
  EXPECT_NE(dialog_.search->selectedModelId, kFull);

  // Removing the sort column (Lumens) sorts by model name ascending.
  Menus::ScriptAnswers({900600 + vellum_core::kSpecRowLumens});
  ASSERT_TRUE(Post(1015, kActionTreeBackground, -1, false, true));
  // Kept as a copy because its item count is needed again after the second menu has opened.
  const std::vector<MenuRecord> columnMenus = Menus::Records();
  ASSERT_EQ(columnMenus.size(), 1u);
  const MenuRecord& menu = columnMenus[0];
  ASSERT_GE(menu.items.size(), 3u);
  // The first two entries are commands, not columns, which is why the column count further down is
  // the item count minus 2.
  EXPECT_EQ(menu.items[0].id, 900627);
  EXPECT_EQ(menu.items[1].id, 900628);
  int marked = 0;
  // Counts the items that start with a UTF-8 bullet and a space. There are two because the menu
  // was built while Resolution and Lumens were both shown, before the answer removed Lumens.
  for (const MenuItemRecord& item : menu.items) marked += item.text.rfind("\xE2\x80\xA2 ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(marked, 2);
  EXPECT_EQ(dialog_.search->resultColumns, std::vector<vellum_core::SpecRowId>{vellum_core::kSpecRowResolution});
  // Widths are stored by column position, so removing a column must also remove its width.
  EXPECT_EQ(dialog_.search->columnWidths.size(), 1u);
  EXPECT_EQ(dialog_.search->sortRowId, vellum_core::kSpecRowModel);
  EXPECT_TRUE(dialog_.search->sortAscending);

  Menus::ScriptAnswers({900627});
  ASSERT_TRUE(Post(1015, kActionSelectModel, kFull, false, true));
  EXPECT_EQ(dialog_.search->resultColumns.size(), dialog_.search->columnWidths.size());
  // Answer 900627 shows every column the menu lists, each with a width entry.
  EXPECT_EQ(dialog_.search->resultColumns.size(), menu.items.size() - 2);
}

TEST_F(SearchDialogTest, ResetOnTheComparePageRestoresEveryDefault) {
  // Every post up to the tab switch moves one setting off its default, so the checks after Reset
  // can't pass on untouched state. A new setting that Reset must restore needs a step here and a
  // check below.
  OpenDialog();
  ASSERT_TRUE(Post(1015, kActionTogglePin, kFull));
  ASSERT_TRUE(Post(1019, kActionDifferencesOnly, 0));
  ASSERT_TRUE(Post(1015, kActionSortByColumn, RowNamed("Brand")));
  ASSERT_TRUE(PostValues(1015, kActionSetColumnWidth, 0, 90));
  ASSERT_TRUE(Post(1013, kActionRemoveLevel, 0));
  ASSERT_TRUE(PostValues(1017, kActionSheetResizeEnd, 0, 300));
  ASSERT_TRUE(Dialogs::Edit(dialog_, 1000, GeData(String("nova"))));
  ASSERT_TRUE(Post(1012, kActionSelectTab, 1));

  ASSERT_TRUE(Post(1023, kActionReset, 0));
  const vellum_core::SearchState& s = *dialog_.search;
  EXPECT_EQ(Dialogs::Gadget(dialog_, 1000)->text, "");
  EXPECT_TRUE(s.pinnedModels.empty());
  EXPECT_FALSE(s.differencesOnly);
  EXPECT_FALSE(dialog_.compareBarArea.differencesOnly);
  EXPECT_EQ(s.sortRowId, vellum_core::kSpecRowLumens);
  EXPECT_FALSE(s.sortAscending);
  EXPECT_EQ(s.columnWidths, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(s.groupLevels, (std::vector<vellum_core::SpecRowId>{vellum_core::kSpecRowBrand, vellum_core::kSpecRowResolution}));
  // 0 means that no width has been dragged; it replaces the 300 set above, both in the dialog and
  // in the sheet's override.
  EXPECT_EQ(dialog_.sheetWidth, 0);
  EXPECT_EQ(dialog_.sheetArea.widthOverride, 0);
  EXPECT_EQ(s.activeTab, 0);
  EXPECT_FALSE(Dialogs::Gadget(dialog_, 1031)->hidden);
  EXPECT_EQ(s.results.size(), 3u);
  EXPECT_EQ(dialog_.tabBarArea.pinnedCount, 0);
  EXPECT_EQ(s.maxLumens, 10000);
}

TEST_F(SearchDialogTest, CloseClosesTheDialog) {
  OpenDialog();
  ASSERT_TRUE(Post(1021, kActionClose, 0));
  EXPECT_FALSE(dialog_.IsOpen());
}

TEST_F(SearchDialogTest, AddToSceneTakesTheSelectedModelAndLens) {
  OpenDialog();
  ASSERT_TRUE(Post(1015, kActionSelectModel, kFull));
  // No lens was posted: selecting the model picks its lens too, and Add to Scene then uses both.
  ASSERT_EQ(dialog_.search->selectedLensId, kFullLens);
  ASSERT_TRUE(Post(1021, kActionAddToScene, 0));
  BaseObject* op = doc_->GetFirstObject();
  ASSERT_NE(op, nullptr);
  const BaseContainer* data = op->GetDataInstance();
  EXPECT_EQ(data->GetInt32(1002), kFull);
  EXPECT_EQ(data->GetInt32(1003), kFullLens);
  EXPECT_DOUBLE_EQ(data->GetFloat(2008), 1.2);

  // A double click on a lens without a relation to the model adds it without a lens.
  ASSERT_TRUE(Post(1018, kActionSelectLens, kGapsLens, true));
  BaseObject* second = doc_->GetFirstObject();
  // The new object becomes the document's first, so a different first object proves that a second
  // one was added.
  ASSERT_NE(second, op);
  EXPECT_EQ(second->GetDataInstance()->GetInt32(1002), kFull);
  EXPECT_EQ(second->GetDataInstance()->GetInt32(1003), 0);
}

TEST_F(SearchDialogTest, AddingNeedsADocumentAndAKnownModel) {
  OpenDialog();
  AddSearchModelToScene(dialog_, 9999, 0);
  AddSearchModelToScene(dialog_, 0, kFullLens);
  SetActiveDocument(nullptr);
  // Model and lens are both valid here, so only the missing active document can stop the
  // insertion. The single check on doc_ covers all three calls.
  AddSearchModelToScene(dialog_, kFull, kFullLens);
  EXPECT_EQ(doc_->GetFirstObject(), nullptr);
}

TEST_F(SearchDialogTest, SplitterGuidesAndWidths) {
  OpenDialog();
  struct Case {
    Int32 edge, width;
    Int32 treeGuide, sheetGuide, lensGuide;  // after the move
    Int32 sheetWidth, lensWidth;             // after the release
  } cases[] = {
      {0, 262, 550, -1, -1, 262, 340}, {1, 262, -1, -1, 50, 262, 290}, {1, 500, -1, -1, 288, 500, 160},
      {1, 100, -1, 100, -1, 120, 452}, {0, 150, -1, 62, -1, 150, 340}, {1, 150, -1, 150, -1, 150, 402},
  };
  // Edge 0 lies between tree and sheet, edge 1 between sheet and lens list. Widening the sheet
  // from 212 to 262 at edge 0 puts the guide at 600 - 50 = 550 in the tree; at edge 1 it sits at
  // 50 in the lens list, which shrinks to 290. Width 500 would leave the list 340 - 288 = 52, so
  // it stops at 160. Width 100 is raised to 120 for the sheet, yet the list still gains the full
  // 112 and becomes 452.
  for (const Case& c : cases) {
    // Each case needs the same starting sizes, because guides and new widths are measured from
    // them and the previous release changed the widths.
    UserAreas::SetSize(dialog_.resultsArea, 600, 400);
    UserAreas::SetSize(dialog_.sheetArea, 212, 400);
    UserAreas::SetSize(dialog_.lensListArea, 340, 400);
    ASSERT_TRUE(PostValues(1017, kActionSheetResizeMove, c.edge, c.width));
    EXPECT_EQ(dialog_.resultsArea.guideX, c.treeGuide) << c.edge << " " << c.width;
    EXPECT_EQ(dialog_.sheetArea.guideX, c.sheetGuide) << c.edge << " " << c.width;
    EXPECT_EQ(dialog_.lensListArea.guideX, c.lensGuide) << c.edge << " " << c.width;
    ASSERT_TRUE(PostValues(1017, kActionSheetResizeEnd, c.edge, c.width));
    EXPECT_EQ(dialog_.sheetWidth, c.sheetWidth);
    EXPECT_EQ(dialog_.lensListWidth, c.lensWidth);
    EXPECT_EQ(dialog_.lensListArea.widthOverride, c.lensWidth);
    // -1 means no guide; the release must clear it in all three areas, whichever one showed it.
    EXPECT_EQ(dialog_.resultsArea.guideX, -1);
    EXPECT_EQ(dialog_.sheetArea.guideX, -1);
    EXPECT_EQ(dialog_.lensListArea.guideX, -1);
  }
}

TEST_F(SearchDialogTest, HugeSplitterWidthsStayInInt32) {
  OpenDialog();
  UserAreas::SetSize(dialog_.sheetArea, 212, 400);
  UserAreas::SetSize(dialog_.lensListArea, 340, 400);
  // The smallest Int32, written as a subtraction because 2147483648 doesn't fit in an int. The
  // lens list would become 340 + 212 + 2147483648, beyond Int32, so its width must stop at
  // 2147483647 and not wrap to a negative value.
  ASSERT_TRUE(PostValues(1017, kActionSheetResizeEnd, 1, -2147483647 - 1));
  EXPECT_EQ(dialog_.lensListWidth, 2147483647);
  EXPECT_EQ(dialog_.sheetWidth, 120);
}
