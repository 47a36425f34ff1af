// The tree-view gadget: only rows in view are named and drawn, MakeVisible scrolls the least,
// clicks go to MouseDown first and the host's default selects (nothing below the rows), and the
// layout accepts one tree column only.
#include <gtest/gtest.h>

#include "filtered_list_dialog.h"
#include "host_control.h"
#include "modal_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::TreeViews;
using host_test::FilteredListDialog;

namespace {

constexpr Int32 kPluginId = 990601;

// The list dialog opened asynchronously at 380 x 460 in fixed metrics (rows 17 px high).
class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  }
  void TearDown() override { Host::Reset(); }

  FilteredListDialog& Open(int count) {
    dialog_ = std::make_unique<FilteredListDialog>(host_test::NumberedNames(count));
    EXPECT_TRUE(dialog_->Open(DLG_TYPE_ASYNC, kPluginId, -1, -1, 380, 460));
    return *dialog_;
  }
  TreeViewCustomGui& Tree() { return *TreeViews::Find(*dialog_); }

  std::vector<std::string> VisibleNames() {
    std::vector<std::string> names;
    for (const auto& row : TreeViews::VisibleRows(Tree())) names.push_back(row.name);
    return names;
  }

  std::unique_ptr<FilteredListDialog> dialog_;
};

// Counts the names the host asks for.
class CountingNames : public TreeViewFunctions {
 public:
  explicit CountingNames(int rows) : rows_(rows) {}
  void* GetFirst(void*, void*) override { return Obj(0); }
  void* GetDown(void*, void*, void*) override { return nullptr; }
  void* GetNext(void*, void*, void* obj) override { return Obj(Index(obj) + 1); }
  String GetName(void*, void*, void* obj) override {
    ++names;
    return String("row " + std::to_string(Index(obj)));
  }
  Int64 GetId(void*, void*, void* obj) override { return Index(obj); }
  int names = 0;

 private:
  void* Obj(int i) { return i < rows_ ? &cells_[0] + i : nullptr; }
  int Index(void* obj) { return static_cast<int>(static_cast<char*>(obj) - &cells_[0]); }
  int rows_;
  std::vector<char> cells_ = std::vector<char>(5000);
};

TEST_F(TreeViewTest, OnlyRowsInViewAreNamedAndDrawn) {
  Open(5000);
  CountingNames functions(5000);
  Tree().SetRoot(nullptr, &functions, nullptr);
  ASSERT_TRUE(cinema_test::UserAreas::Paint(TreeViews::Area(Tree())));
  const Int32 window = TreeViews::Area(Tree()).GetHeight() - 2;  // inside the frame
  const int inView = (window + 16) / 17;
  EXPECT_EQ(functions.names, inView);
  int texts = 0;
  for (const auto& op : cinema_test::UserAreas::DisplayList(TreeViews::Area(Tree()))) texts += op.kind == "text";
  EXPECT_EQ(texts, inView);
  EXPECT_EQ(TreeViews::RowCount(Tree()), 5000);
}

TEST_F(TreeViewTest, MakeVisibleOfTheLastEntryScrollsItToTheBottom) {
  FilteredListDialog& dialog = Open(5000);
  const Int32 window = TreeViews::Area(Tree()).GetHeight() - 2;
  EXPECT_EQ(VisibleNames().front(), "Model 0001");
  dialog.SelectPosition(4999);
  EXPECT_EQ(TreeViews::ScrollOffset(Tree()), 5000 * 17 - window);
  const auto rows = TreeViews::VisibleRows(Tree());
  EXPECT_EQ(rows.back().name, "Model 5000");
  EXPECT_TRUE(rows.back().selected);
  EXPECT_EQ(rows.back().top + rows.back().height, 1 + window);
  // Back to the first: the least scroll brings its row to the top.
  dialog.SelectPosition(0);
  EXPECT_EQ(TreeViews::ScrollOffset(Tree()), 0);
  EXPECT_FALSE(Tree().MakeVisible(nullptr));
}

TEST_F(TreeViewTest, ClicksGoToMouseDownFirstThenTheDefaultSelects) {
  FilteredListDialog& dialog = Open(5000);
  dialog.Filter("model 499");  // 0499, 1499, 2499, 3499, 4499, 4990 .. 4999
  ASSERT_EQ(dialog.Entries().size(), 15u);
  // A right click is not handled by the dialog: the host selects the row.
  ASSERT_TRUE(TreeViews::ClickRow(Tree(), 3, true));
  EXPECT_EQ(dialog.SelectedPosition(), 3);
  EXPECT_TRUE(TreeViews::VisibleRows(Tree())[3].selected);
  // Below the rows nothing is selected afterwards.
  ASSERT_TRUE(TreeViews::ClickBelowRows(Tree()));
  EXPECT_EQ(dialog.SelectedPosition(), -1);
  for (const auto& row : TreeViews::VisibleRows(Tree())) EXPECT_FALSE(row.selected);
  // A left click is the dialog's pick: it closes the window (and with it the tree).
  ASSERT_TRUE(TreeViews::ClickRow(Tree(), 3));
  EXPECT_EQ(dialog.Name(dialog.Picked()), "Model 3499");
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(TreeViews::Find(dialog), nullptr);
}

TEST_F(TreeViewTest, ClicksThatCannotLandAreRefused) {
  FilteredListDialog& dialog = Open(5000);
  EXPECT_FALSE(TreeViews::ClickBelowRows(Tree()));  // the rows fill the window
  EXPECT_FALSE(TreeViews::ClickRow(Tree(), 500));   // not in view
  dialog.Enable(host_test::kListTree, false);
  EXPECT_FALSE(TreeViews::ClickRow(Tree(), 1));
  EXPECT_EQ(dialog.SelectedPosition(), 0);
  EXPECT_EQ(Host::CountOf("treeViewError"), 3);
}

TEST_F(TreeViewTest, TheLayoutTakesOneTreeColumn) {
  Open(3);
  BaseContainer two;
  two.SetInt32(1, LV_TREE);
  two.SetInt32(2, LV_TREE);
  EXPECT_FALSE(Tree().SetLayout(2, two));
  BaseContainer none;
  none.SetInt32(1, FourCC("text"));
  EXPECT_FALSE(Tree().SetLayout(1, none));
  EXPECT_EQ(Host::CountOf("treeViewError"), 2);
}

TEST_F(TreeViewTest, SelectedRowsAndAlternateRowsHaveTheirBackgrounds) {
  Open(3);
  GeUserArea& area = TreeViews::Area(Tree());
  ASSERT_TRUE(cinema_test::UserAreas::Paint(area));
  Int32 r = 0, g = 0, b = 0, fr = 0, fg = 0, fb = 0, ar = 0, ag = 0, ab = 0;
  area.GetColorRGB(COLOR_FOCUS, fr, fg, fb);
  area.GetColorRGB(COLOR_BG, ar, ag, ab);
  ASSERT_TRUE(cinema_test::UserAreas::Pixel(area, 100, 1 + 8, r, g, b));  // row 0: selected
  EXPECT_EQ(std::vector<Int32>({r, g, b}), std::vector<Int32>({fr, fg, fb}));
  ASSERT_TRUE(cinema_test::UserAreas::Pixel(area, 100, 1 + 17 + 8, r, g, b));  // row 1: alternate
  EXPECT_EQ(std::vector<Int32>({r, g, b}), std::vector<Int32>({ar, ag, ab}));
}

}  // namespace
