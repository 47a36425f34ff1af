// The search dialog's sheet, lens list and Compare page through the module loaded with dlopen on
// the sample catalogue, clicked where they were drawn: the selected model's sheet and lenses at
// opening, a double click on a lens row adding the model with that lens, three pins on the Compare
// page with BEST and the coverage row, "Differences only", and the header crosses unpinning down to
// the two hints (pictures in <build>/test-output/search/).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "ui/search/search_dialog.h"
#include "module_ids.h"

using namespace cinema;
using namespace cinema_test;
namespace fs = std::filesystem;

namespace {

using integration_test::kSearch;

class SearchPanelsThroughModule : public DocumentBootedModule {
 protected:
  SearchPanelsThroughModule() : DocumentBootedModule("search_panels", kSearch) {}
  void SetUp() override {
    DocumentBootedModule::SetUp();
    Fonts::SetMode(FontMode::FixedMetrics);
    Fonts::SetFixedAdvance(7);
  }
  ProjectorSearchDialog& Open() {
    EXPECT_TRUE(CallCommand(kSearch));
    GeDialog* dialog = Dialogs::Find(kSearch);
    EXPECT_NE(dialog, nullptr);
    return *static_cast<ProjectorSearchDialog*>(dialog);
  }
  // Paints the panel and clicks the centre of its first region with this action and value (any
  // value when value is -1); false when it drew none.
  static bool ClickRegion(ProjectorSearchDialog& dialog, SearchPanelArea& area, Int32 action, Int32 value = -1) {
    if (!UserAreas::Paint(area)) return false;
    for (const SearchHitRegion& r : area.hitRegions) {
      if (r.action == action && (value == -1 || r.value == value))
        return Dialogs::ClickArea(dialog, area.gadgetId, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }
    return false;
  }
  static std::vector<Int32> Values(const SearchPanelArea& area, Int32 action) {
    std::vector<Int32> values;
    for (const SearchHitRegion& r : area.hitRegions) {
      if (r.action == action) values.push_back(r.value);
    }
    return values;
  }
  static std::vector<UserAreaOp> Texts(const GeUserArea& area) {
    std::vector<UserAreaOp> out;
    for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
      if (op.kind == "text") out.push_back(op);
    }
    return out;
  }
  static bool HasText(const GeUserArea& area, const std::string& text) {
    const auto texts = Texts(area);
    return std::any_of(texts.begin(), texts.end(), [&](const UserAreaOp& op) { return op.text == text; });
  }
  // The row labels of the compare table's frozen column (font 7 at 14/7 dw).
  static std::vector<std::string> Labels(const GeUserArea& table) {
    std::vector<std::string> labels;
    for (const UserAreaOp& op : Texts(table)) {
      if (op.x1 == 14 && op.font == FONT_SMALL && op.text != "MODEL") labels.push_back(op.text);
    }
    return labels;
  }
  static fs::path Pictures() {
    const fs::path folder = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "search";
    fs::create_directories(folder);
    return folder;
  }
};

}  // namespace

TEST_F(SearchPanelsThroughModule, SheetAndLensListShowTheSelectedModel) {
  ProjectorSearchDialog& dialog = Open();
  ASSERT_TRUE(UserAreas::Paint(dialog.sheetArea));
  ASSERT_FALSE(dialog.sheetArea.lines.empty());
  EXPECT_EQ(Texts(dialog.sheetArea)[0].text, dialog.sheetArea.lines[0].label);
  EXPECT_FALSE(HasText(dialog.sheetArea, "Select a projector."));

  LensListArea& lenses = dialog.lensListArea;
  ASSERT_TRUE(UserAreas::Paint(lenses));
  EXPECT_TRUE(HasText(lenses, "LENSES"));
  EXPECT_TRUE(HasText(lenses, "6"));
  ASSERT_EQ(lenses.rows.size(), 6u);
  const auto selected = std::find_if(lenses.rows.begin(), lenses.rows.end(), [](const auto& r) { return r.selected; });
  ASSERT_NE(selected, lenses.rows.end());
  EXPECT_EQ(selected->name, "Aurelis Short Zoom");
  EXPECT_TRUE(selected->isDefault);
  // Its row: bold name, and the default dot left of the bar (rows 26 high below a 52-pixel top).
  const Int32 y = 52 + static_cast<Int32>(selected - lenses.rows.begin()) * 26;
  bool boldName = false;
  for (const UserAreaOp& op : Texts(lenses)) boldName |= op.text == "Aurelis Short Zoom" && op.font == FONT_BIG_BOLD;
  EXPECT_TRUE(boldName);
  Int32 r = 0, g = 0, b = 0;
  ASSERT_TRUE(UserAreas::Pixel(lenses, lenses.barX - 8, y + 13, r, g, b));
  EXPECT_EQ(std::vector<Int32>({r, g, b}), std::vector<Int32>({38, 104, 176}));  // AccentBlue

  // A double click on the row adds the selected model with that lens.
  ASSERT_TRUE(Dialogs::ClickArea(dialog, kSearchLensListId, 40, y + 13, {.doubleClick = true}));
  BaseObject* op = doc_->GetFirstObject();
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetName().ToUtf8(), "Aurelis Aurelis Arena 17.5K \xE2\x80\x93 Aurelis Short Zoom");
}

TEST_F(SearchPanelsThroughModule, ComparePagePinsDifferencesAndUnpins) {
  ProjectorSearchDialog& dialog = Open();
  // Three pins from the dots of the results tree, then the Compare tab.
  ASSERT_TRUE(UserAreas::Paint(dialog.resultsArea));
  std::vector<Int32> models = Values(dialog.resultsArea, kActionTogglePin);
  ASSERT_GE(models.size(), 3u);
  models.resize(3);
  for (Int32 model : models) ASSERT_TRUE(ClickRegion(dialog, dialog.resultsArea, kActionTogglePin, model));
  ASSERT_TRUE(ClickRegion(dialog, dialog.tabBarArea, kActionSelectTab, 1));
  EXPECT_EQ(dialog.tabBarArea.pinnedCount, 3);

  CompareTableArea& table = dialog.compareTableArea;
  // Tall enough for every row: only the rows that show are drawn.
  UserAreas::SetSize(table, 1200, 1000);
  ASSERT_TRUE(UserAreas::Paint(table));
  EXPECT_EQ(Values(table, kActionUnpin), models);
  const std::vector<std::string> all = Labels(table);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "Throw coverage");
  EXPECT_TRUE(HasText(table, "BEST"));
  EXPECT_TRUE(UserAreas::SavePng(table, (Pictures() / "compare_page_three_pins.png").string()));

  // "Differences only" keeps the rows in which the models differ.
  ASSERT_TRUE(ClickRegion(dialog, dialog.compareBarArea, kActionDifferencesOnly));
  EXPECT_TRUE(dialog.compareBarArea.differencesOnly);
  ASSERT_TRUE(UserAreas::Paint(table));
  const std::vector<std::string> differing = Labels(table);
  EXPECT_LT(differing.size(), all.size());
  for (const std::string& label : differing) EXPECT_NE(std::find(all.begin(), all.end(), label), all.end()) << label;
  EXPECT_TRUE(UserAreas::SavePng(table, (Pictures() / "compare_page_differences.png").string()));

  // The header crosses unpin, down to the two hints without an outline.
  ASSERT_TRUE(ClickRegion(dialog, table, kActionUnpin, models[0]));
  ASSERT_TRUE(UserAreas::Paint(table));
  EXPECT_EQ(Values(table, kActionUnpin), std::vector<Int32>({models[1], models[2]}));
  EXPECT_EQ(dialog.tabBarArea.pinnedCount, 2);
  ASSERT_TRUE(ClickRegion(dialog, table, kActionUnpin, models[1]));
  ASSERT_TRUE(ClickRegion(dialog, table, kActionUnpin, models[2]));
  ASSERT_TRUE(UserAreas::Paint(table));
  EXPECT_TRUE(HasText(table, "Nothing pinned."));
  EXPECT_TRUE(HasText(table, "Click the dot at the left of a row in the Results tab."));
  for (const UserAreaOp& drawn : UserAreas::DisplayList(table)) {
    if (drawn.kind != "text") {
      EXPECT_FALSE(drawn.r == 38 && drawn.g == 104 && drawn.b == 176) << "outline drawn";
    }
  }
}
