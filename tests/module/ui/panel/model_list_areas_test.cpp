// The series and model lists on the stand-in with the list catalogue: minimum sizes, what they draw
// (rows, counts, empty messages, thumb), the actions their rows post, and the brand combobox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_control.h"
#include "catalogue_fixture.h"
#include "dialog_control.h"
#include "host_control.h"
#include "model_list_fixture.h"
#include "ui/panel/model_list_areas.h"

using namespace cinema;
using namespace cinema_test;
using namespace model_list_test;

namespace {

// The tests fill a ModelListData, bind it to a list area through listData, size and paint the
// area, then read back the display list and the hit regions. Layout is checked in pixels: a
// 20-pixel header, then rows of 26. Size and data must be set before painting, because the
// expected rows, scroll offset and scrollbar room depend on both. Clicks go through a host dialog
// that records the actions posted to it.
constexpr Int32 kDialogId = 1069998;

// Keeps drawing order, so expected lists show what is painted last: the header's title and count
// follow the rows.
std::vector<std::string> Texts(const GeUserArea& area) {
  std::vector<std::string> out;
  for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
    if (op.kind == "text") out.push_back(op.text);
  }
  return out;
}

// The catalogue is loaded once for the suite and shared by its tests, while the host is reset
// around each one so that sizes, colours or fonts set by one test do not reach the next.
class ListAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    // Fixed metrics make text measurable by hand: the centring checks below count 7 pixels a
    // character and a height of 13.
    Fonts::SetMode(FontMode::FixedMetrics);
  }
  // The raw pointer takes over ownership from the unique_ptr, and TearDownTestSuite must delete
  // it.
  static void SetUpTestSuite() { db_ = LoadModelListCatalogue().release(); }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void TearDown() override { Host::Reset(); }
  ModelListData Built(int brand, int model = 0) {
    ModelListData data;
    data.RebuildFrom(db_, brand, model);
    return data;
  }
  static inline vellum_core::ProjectorDatabase* db_ = nullptr;
};

// Minimum size of a fresh list of each kind over `data` (null: none bound).
std::pair<Int32, Int32> MinSize(bool series, ModelListData* data) {
  SeriesListArea seriesList;
  ModelListArea modelList;
  // The two lists are sibling types, so one operand needs the cast to their base for the
  // conditional to have a common type. The reference then points at one of the locals, which live
  // until the function returns.
  ConfigListArea& area = series ? static_cast<ConfigListArea&>(seriesList) : modelList;
  area.listData = data;
  Int32 w = 0, h = 0;
  EXPECT_TRUE(area.GetMinSize(w, h));
  return {w, h};
}

}  // namespace

// The height is the header plus a row count held between 3 and 16. No data gives 20 + 3 * 26 = 98,
// Lumina's four rows give 124 in either list, and twenty models stop at 16 rows, 436. A low work
// area reduces the upper bound further.
TEST_F(ListAreasTest, MinimumSizes) {
  ModelListData lumina = Built(kLumina);
  ModelListData many;
  // No series rows are built here, so the twenty models all count as visible.
  for (int i = 0; i < 20; ++i) many.models.push_back(ModelListRow{i + 1, "M", "", 0});
  EXPECT_EQ(MinSize(true, nullptr), std::make_pair(150, 20 + 3 * 26));
  EXPECT_EQ(MinSize(false, nullptr), std::make_pair(170, 20 + 3 * 26));
  EXPECT_EQ(MinSize(true, &lumina), std::make_pair(150, 20 + 4 * 26));
  EXPECT_EQ(MinSize(false, &lumina), std::make_pair(170, 20 + 4 * 26));
  EXPECT_EQ(MinSize(false, &many), std::make_pair(170, 20 + 16 * 26));
  Screen::SetWorkArea(0, 0, 1920, 530);  // room for 5 rows
  EXPECT_EQ(MinSize(false, &many), std::make_pair(170, 20 + 5 * 26));
}

TEST_F(ListAreasTest, TheMinimumSizeSwitchesBackToTheCurrentFont) {
  SeriesListArea area;
  // Bold is set first so that a font left behind by the measuring would show up as a difference.
  area.SetFont(FONT_BOLD);
  Int32 w = 0, h = 0;
  area.GetMinSize(w, h);
  EXPECT_EQ(area.currentFont, FONT_BOLD);
}

TEST_F(ListAreasTest, TheSeriesListDrawsItsRowsWithCountsAndTheSeriesCount) {
  ModelListData data = Built(kLumina, 101);
  SeriesListArea area;
  area.listData = &data;
  UserAreas::SetSize(area, 150, 200);
  ASSERT_TRUE(UserAreas::Paint(area));
  // Each row draws its count before its label. Gamma has no series and so gets a row of its own
  // with count 1. The header's 2 counts only the real series, not All or Gamma.
  EXPECT_EQ(Texts(area), (std::vector<std::string>{"4", "All", "1", "Gamma", "2", "B", "1", "A", "SERIES", "2"}));
  ASSERT_EQ(area.hitRegions.size(), 4u);
  // A series row's hit value is its index in seriesRows, whereas a model row carries the projector
  // id.
  EXPECT_EQ(area.hitRegions[3].value, 3);
  EXPECT_EQ(area.hitRegions[3].x2, 150);  // fits: no scrollbar room
  EXPECT_EQ(area.TrackTop, 20);
  EXPECT_EQ(area.contentHeight, 20 + 4 * 26);
}

TEST_F(ListAreasTest, TheModelListShowsTheSelectedSeriesModels) {
  // Model 102 belongs to Pro B, so only that series is listed, brightest first: Delta at 15000,
  // then Beta at 9000. The selected model is not moved to the top.
  ModelListData data = Built(kLumina, 102);
  ModelListArea area;
  area.listData = &data;
  UserAreas::SetSize(area, 170, 200);
  ASSERT_TRUE(UserAreas::Paint(area));
  EXPECT_EQ(Texts(area), (std::vector<std::string>{"Delta", "Beta", "MODEL", "2"}));
  ASSERT_EQ(area.hitRegions.size(), 2u);
  EXPECT_EQ(area.hitRegions[1].action, kModelRowAction);
  EXPECT_EQ(area.hitRegions[1].value, 102);
}

TEST_F(ListAreasTest, EmptyModelListsSayWhy) {
  ModelListData none = Built(kVoid);
  ModelListData emptyGroup = Built(kLumina);
  emptyGroup.seriesRows[1].modelIndices.clear();
  // Row 1 is Gamma's. Emptying its indices by hand gives a group without models inside a brand
  // that has some, which is what separates the two messages.
  emptyGroup.selectedSeries = 1;
  struct Case {
    ModelListData* data;
    std::string message;
  };
  for (const Case& c : {Case{nullptr, kNoModelInBrand}, Case{&none, kNoModelInBrand}, Case{&emptyGroup, kNoModelInGroup}}) {
    ModelListArea area;
    area.listData = c.data;
    UserAreas::SetSize(area, 170, 120);
    ASSERT_TRUE(UserAreas::Paint(area));
    EXPECT_EQ(Texts(area), (std::vector<std::string>{c.message, "MODEL", "0"}));
    for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
      // Skipping other operations cannot hide a missing message, since the text list above has
      // already required it.
      if (op.text != c.message) continue;
      EXPECT_EQ(op.x1, (170 - static_cast<Int32>(c.message.size()) * 7) / 2);
      // The message is centred in the space below the header: 120 - 13 - 20 leaves 87, halved to
      // 43 by integer division, so y is 63.
      EXPECT_EQ(op.y1, 20 + (120 - 13 - 20) / 2);
    }
  }
}

TEST_F(ListAreasTest, ALongListScrollsRevealsThePendingRowAndKeepsRowsOffTheScrollbar) {
  ModelListData data = Built(kLumina, 101);
  SeriesListArea area;
  area.listData = &data;
  area.pendingRow = 3;
  UserAreas::SetSize(area, 150, 80);  // 60 pixels of rows
  ASSERT_TRUE(UserAreas::Paint(area));
  // Four rows take 104 pixels and 60 are visible, so bringing row 3 (78 to 104) fully into view
  // needs an offset of 44, which puts its lower edge on the area's bottom.
  EXPECT_EQ(area.scrollY, 4 * 26 - 60);
  // The request is used up by the paint, so a later paint does not pull the list back to that row.
  EXPECT_EQ(area.pendingRow, -1);
  ASSERT_FALSE(area.hitRegions.empty());
  EXPECT_EQ(area.hitRegions.back().x2, 150 - 12);
  // At offset 44 row 1 would start at 20 + 26 - 44 = 2, under the header. Its region begins at 20
  // instead, so a header click cannot select it.
  EXPECT_EQ(area.hitRegions.front().y1, 20);  // the row under the header is cut at it
  bool thumb = false;
  for (const UserAreaOp& op : UserAreas::DisplayList(area)) thumb = thumb || (op.kind == "rect" && op.x1 == 141);
  EXPECT_TRUE(thumb);
}

TEST_F(ListAreasTest, RowClicksPostTheirActionsAndHeaderClicksHitNothing) {
  ModelListData data = Built(kLumina);
  for (bool series : {true, false}) {
    SeriesListArea seriesList;
    ModelListArea modelList;
    ConfigListArea& area = series ? static_cast<ConfigListArea&>(seriesList) : modelList;
    area.listData = &data;
    area.gadgetId = ListHostDialog::kAreaId;
    // The dialog is declared after the areas and so is destroyed before the area attached to it.
    ListHostDialog dialog(area);
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, kDialogId, -1, -1, 240, 240));
    UserAreas::SetSize(area, 170, 200);
    // Painting comes before the clicks because it lays out the row regions that they are matched
    // against.
    UserAreas::Paint(area);
    EXPECT_TRUE(Dialogs::ClickArea(dialog, ListHostDialog::kAreaId, 40, 10));       // header
    EXPECT_TRUE(Dialogs::ClickArea(dialog, ListHostDialog::kAreaId, 40, 20 + 26 + 5));  // second row
    // The header click is accepted by the area but posts nothing, so the single action must come
    // from the second row, which covers y 46 to 72.
    ASSERT_EQ(dialog.actions.size(), 1u);
    EXPECT_EQ(dialog.actions[0].action, series ? kSeriesRowAction : kModelRowAction);
    // Row 1 is Gamma's index in the series list, and Alpha, id 101, in the model list. Model 0
    // leaves All selected, so the model list shows the whole brand.
    EXPECT_EQ(dialog.actions[0].value, series ? 1 : 101);
    dialog.Close();
  }
}

TEST_F(ListAreasTest, TheBrandComboboxListsTheBrandsByLabel) {
  class ComboDialog : public GeDialog {
   public:
    Bool CreateLayout() override {
      AddComboBox(1010, BFH_SCALEFIT);
      // The combobox must exist before it is filled, so this follows AddComboBox.
      FillBrandCombo(*this, 1010);
      return true;
    }
  };
  catalogue_test::TempFolder root;
  vellum_core::SetPluginRootFolder(root.Path().string());
  {
    ComboDialog dialog;
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, kDialogId, -1, -1, 200, 100));
    EXPECT_TRUE(Dialogs::OfferedChildren(dialog, 1010).empty());  // no catalogue
    dialog.Close();
  }
  // The catalogue is written only after the first dialog has shown an empty list, so both states
  // are covered with one folder.
  WriteModelListCatalogue(root / vellum_core::kInstalledCatalogueRelativePath);
  vellum_core::SetPluginRootFolder("");
  vellum_core::SetPluginRootFolder(root.Path().string());
  ComboDialog dialog;
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, kDialogId, -1, -1, 200, 100));
  using Child = std::pair<Int32, std::string>;
  // Child ids are the brand ids, so a choice maps straight back to the catalogue. Void is offered
  // although it has no models.
  EXPECT_EQ(Dialogs::OfferedChildren(dialog, 1010),
            (std::vector<Child>{{5, "Accents"}, {1, "Lumina"}, {4, "Mono"}, {3, "Void"}, {2, "Zeta"}}));
  dialog.Close();
  // The root folder is a setting shared beyond this test, so it must not go on naming the
  // temporary folder.
  vellum_core::SetPluginRootFolder("");
}
