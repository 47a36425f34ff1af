// The Projector Search dialog's panels through the module loaded with dlopen on the sample catalogue
// (48 models, 8 brands, lumens top 30000), fixed metrics with dw = 7: what the opening shows, what
// each query typed one key at a time shows on screen (the panels' drawn texts, the status, the BRAND
// entry, the lumens fields and sliders, the selection and the Add state), edits through the chips,
// the BRAND combobox, the lumens controls and the Fields menu, and clicks where the panels drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "manifest_writer.h"
#include "ui/search/search_dialog.h"
#include "module_ids.h"

using namespace cinema;
using namespace cinema_test;
namespace fs = std::filesystem;

namespace {

using integration_test::kSearch;
constexpr Int32 kTop = 30000;

class SearchDialogOnScreen : public DocumentBootedModule {
 protected:
  SearchDialogOnScreen() : DocumentBootedModule("search_dialog_screen", kSearch) {}
  void SetUp() override {
    DocumentBootedModule::SetUp();
    Fonts::SetMode(FontMode::FixedMetrics);
    Fonts::SetFixedAdvance(7);
    const fs::path catalogue = root_ / "modules/vellum_core/data/db/projectors.db.enc";
    std::string error;
    ASSERT_TRUE(catalogue_maker::WriteCatalogueManifest(catalogue.parent_path() / "projectors.manifest", catalogue,
                                                        catalogue, "2025.1", false, &error))
        << error;
    ASSERT_TRUE(CallCommand(kSearch));
    dialog_ = static_cast<ProjectorSearchDialog*>(Dialogs::Find(kSearch));
    ASSERT_NE(dialog_, nullptr);
    ASSERT_TRUE(dialog_->databaseLoaded);
  }
  ProjectorSearchDialog& D() { return *dialog_; }

  GadgetNode Gadget(Int32 id) { return *Dialogs::Gadget(D(), id); }
  Int32 Value(Int32 id) { return static_cast<Int32>(Gadget(id).value); }
  std::string Query() { return Gadget(kSearchQueryId).text; }
  // The label of the BRAND entry shown.
  std::string Brand() {
    const GadgetNode brand = Gadget(kSearchBrandId);
    for (const auto& [value, text] : brand.items) {
      if (value == static_cast<Int32>(brand.value)) return text;
    }
    return "?";
  }
  Int32 BrandEntry(const std::string& label) {
    for (const auto& [value, text] : Gadget(kSearchBrandId).items) {
      if (text == label) return value;
    }
    return -1;
  }
  // Clears the query, then types `text` one key at a time (a search per key).
  void Type(const std::string& text) {
    ASSERT_TRUE(Dialogs::Edit(D(), kSearchQueryId, GeData(String())));
    ASSERT_TRUE(D().Activate(kSearchQueryId));
    ASSERT_EQ(Dialogs::Type(D(), text), static_cast<int>(text.size()));
  }
  // Paints the panel and returns the texts it drew, in order.
  static std::vector<std::string> Drawn(GeUserArea& area) {
    EXPECT_TRUE(UserAreas::Paint(area));
    std::vector<std::string> texts;
    for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
      if (op.kind == "text") texts.push_back(op.text);
    }
    return texts;
  }
  static bool Shows(GeUserArea& area, const std::string& text) {
    const std::vector<std::string> texts = Drawn(area);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The texts in the order drawn that are one of `wanted`.
  static std::vector<std::string> DrawnOf(GeUserArea& area, const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    for (const std::string& text : Drawn(area)) {
      if (std::find(wanted.begin(), wanted.end(), text) != wanted.end()) out.push_back(text);
    }
    return out;
  }
  // Paints the panel and clicks the middle of the first region it drew with this action and value.
  bool ClickRegion(SearchPanelArea& area, Int32 gadget, Int32 action, Int32 value, bool doubleClick = false) {
    EXPECT_TRUE(UserAreas::Paint(area));
    for (const SearchHitRegion& region : area.hitRegions) {
      if (region.action == action && region.value == value) {
        AreaClickOptions options;
        options.doubleClick = doubleClick;
        return Dialogs::ClickArea(D(), gadget, (region.x1 + region.x2) / 2, (region.y1 + region.y2) / 2, options);
      }
    }
    ADD_FAILURE() << "no region " << action << "/" << value << " in " << gadget;
    return false;
  }
  // Repaints every panel (after a theme change: pictures hold each area's latest paint).
  void PaintAll() {
    for (SearchPanelArea* area : std::initializer_list<SearchPanelArea*>{
             &D().headerArea, &D().chipsArea, &D().tabBarArea, &D().groupByArea, &D().resultsArea,
             &D().sheetTitleArea, &D().sheetArea, &D().lensListArea, &D().compareBarArea, &D().compareTableArea,
             &D().toolButtons, &D().actionButtons, &D().dividerArea})
      UserAreas::Paint(*area);
  }
  // Clicks the tool bar button `id` where it was last drawn.
  bool ClickToolButton(Int32 id) {
    UserAreas::Paint(D().toolButtons);
    for (const BarButtonRect& rect : D().toolButtons.buttonRects) {
      if (rect.id == id)
        return Dialogs::ClickArea(D(), kSearchToolBarId, (rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2);
    }
    return false;
  }

  ProjectorSearchDialog* dialog_ = nullptr;
};

}  // namespace

TEST_F(SearchDialogOnScreen, OpeningShowsTheWholeLibraryGroupedByBrandAndResolution) {
  EXPECT_TRUE(Shows(D().headerArea, "DATABASE v2025.1 \u00b7 48 MODELS"));
  EXPECT_TRUE(Shows(D().chipsArea, "No filter: the whole library."));
  EXPECT_EQ(DrawnOf(D().tabBarArea, {"Results", "48", "Compare", "0"}),
            (std::vector<std::string>{"Results", "48", "Compare", "0"}));
  EXPECT_EQ(DrawnOf(D().groupByArea, {"GROUP BY", "Brand", "Resolution", "Add level"}),
            (std::vector<std::string>{"GROUP BY", "Brand", "Resolution", "Add level"}));
  // The first rows: the brand group, its first resolution group, the selected model.
  const std::vector<std::string> tree = Drawn(D().resultsArea);
  const auto at = [&](const std::string& text) { return std::find(tree.begin(), tree.end(), text) - tree.begin(); };
  ASSERT_LT(at("Aurelis"), static_cast<long>(tree.size()));
  EXPECT_EQ(tree[at("Aurelis") + 1], "6");
  ASSERT_LT(at("4096 \u00d7 2160"), static_cast<long>(tree.size()));
  EXPECT_EQ(tree[at("4096 \u00d7 2160") + 1], "2");
  EXPECT_LT(at("Aurelis"), at("4096 \u00d7 2160"));
  EXPECT_LT(at("4096 \u00d7 2160"), at("Aurelis Arena 17.5K"));
  EXPECT_LT(at("Aurelis Arena 17.5K"), static_cast<long>(tree.size()));
  EXPECT_EQ(D().search->selectedModelId, 33);
  EXPECT_EQ(Gadget(kSearchStatusId).text, "48 of 48");
  std::vector<std::string> brands;
  for (const auto& item : Gadget(kSearchBrandId).items) brands.push_back(item.second);
  EXPECT_EQ(brands, (std::vector<std::string>{"All brands", "Aurelis", "Brightmoor", "Castellan", "Dunmere", "Elvanto",
                                              "Farrowlight", "Glenvar", "Halcyra"}));
  EXPECT_EQ(Brand(), "All brands");
  EXPECT_EQ(Value(kSearchLumensMinId), 0);
  EXPECT_EQ(Value(kSearchLumensMaxId), kTop);
  EXPECT_EQ(Gadget(kSearchLumensMaxSliderId).max, kTop);
  // The sheet of the selected model and its lenses.
  ASSERT_FALSE(D().sheetArea.lines.empty());
  EXPECT_EQ(D().sheetArea.lines[0].value, "Aurelis - Aurelis Arena 17.5K");
  const std::vector<std::string> sheet = Drawn(D().sheetArea);
  ASSERT_GE(sheet.size(), 2u);
  EXPECT_EQ(sheet[0], "Model");
  // Whole, or shortened to the sheet's width.
  EXPECT_TRUE(sheet[1] == "Aurelis - Aurelis Arena 17.5K" ||
              (sheet[1].size() > 3 && sheet[1].compare(sheet[1].size() - 3, 3, "...") == 0 &&
               std::string("Aurelis - Aurelis Arena 17.5K").rfind(sheet[1].substr(0, sheet[1].size() - 3), 0) == 0))
      << sheet[1];
  const std::vector<std::string> lenses = Drawn(D().lensListArea);
  EXPECT_NE(std::find(lenses.begin(), lenses.end(), "LENSES"), lenses.end());
  EXPECT_NE(std::find(lenses.begin(), lenses.end(), "Aurelis Short Zoom"), lenses.end());
}

TEST_F(SearchDialogOnScreen, TypingShowsWhatEachQueryFinds) {
  struct Case {
    std::string query;
    long count;
    std::vector<std::string> chips;
    std::string brand;
    Int32 minimum, maximum;
  } cases[] = {
      {"brand=aur", 6, {"brand = aur"}, "All brands", 0, kTop},
      {"Brand=AURELIS", 6, {"brand = AURELIS"}, "Aurelis", 0, kTop},
      {"lumens:10000", 23, {"lumens >= 10 000 lm"}, "All brands", 10000, kTop},
      {"lumens>=10000-15000", 9, {"lumens 10 000 - 15 000 lm"}, "All brands", 10000, 15000},
      {"quad=yes", 6, {"quad = yes"}, "All brands", 0, kTop},
      {"\"ultra short\"", 16, {"\"ultra short\""}, "All brands", 0, kTop},
      {"throw<0.5", 20, {"throw < 0.5"}, "All brands", 0, kTop},
      {"lens=wide throw<0.9", 13, {"lens = wide", "throw < 0.9"}, "All brands", 0, kTop},
      {"lumens>12000 throw<0.4 weight<40", 8, {"lumens > 12 000 lm", "throw < 0.4", "weight < 40 kg"}, "All brands",
       12000, kTop},
      {"hood", 30, {"\"hood\""}, "All brands", 0, kTop},
      {"throw:1.2", 14, {"throw = 1.2"}, "All brands", 0, kTop},
      {"lens=zoom throw<0.5", 0, {"lens = zoom", "throw < 0.5"}, "All brands", 0, kTop},
      {"lumens>=abc", 48, {}, "All brands", 0, kTop},
      // The controls only (-1: the count is not checked).
      {"lumens=3000-12000", -1, {}, "All brands", 3000, 12000},
      {"lumens:5000", -1, {}, "All brands", 5000, kTop},
      {"lumensansi>5000", -1, {}, "All brands", 0, kTop},
      {"brand=aur", -1, {}, "All brands", 0, kTop},
      {"brand=aurelis brand=Halcyra", -1, {}, "Halcyra", 0, kTop},
  };
  for (const Case& c : cases) {
    Type(c.query);
    const size_t found = D().search->results.size();
    if (c.count >= 0) {
      EXPECT_EQ(static_cast<long>(found), c.count) << c.query;
      const std::vector<std::string> chipTexts = Drawn(D().chipsArea);
      EXPECT_EQ(chipTexts, c.chips.empty() ? std::vector<std::string>{"No filter: the whole library."} : c.chips)
          << c.query;
    }
    EXPECT_EQ(Gadget(kSearchStatusId).text, std::to_string(found) + " of 48") << c.query;
    EXPECT_TRUE(Shows(D().tabBarArea, std::to_string(found))) << c.query;
    EXPECT_EQ(Brand(), c.brand) << c.query;
    for (Int32 id : {kSearchLumensMinId, kSearchLumensMinSliderId}) EXPECT_EQ(Value(id), c.minimum) << c.query;
    for (Int32 id : {kSearchLumensMaxId, kSearchLumensMaxSliderId}) EXPECT_EQ(Value(id), c.maximum) << c.query;
    // A match is selected and can be added; no match leaves Add disabled.
    const Int32 selected = D().search->selectedModelId;
    EXPECT_EQ(std::any_of(D().search->results.begin(), D().search->results.end(),
                          [&](const auto* model) { return model && model->IdProjector == selected; }),
              found > 0)
        << c.query;
    EXPECT_EQ(D().actionButtons.buttons[1].enabled, found > 0) << c.query;
  }
  // A field chip and a free-text chip are drawn in different colours.
  Type("brand=aur short");
  UserAreas::Paint(D().chipsArea);
  std::vector<UserAreaOp> chipOps;
  for (const UserAreaOp& op : UserAreas::DisplayList(D().chipsArea))
    if (op.kind == "text") chipOps.push_back(op);
  ASSERT_EQ(chipOps.size(), 2u);
  EXPECT_NE(std::tie(chipOps[0].r, chipOps[0].g, chipOps[0].b), std::tie(chipOps[1].r, chipOps[1].g, chipOps[1].b));

  // Nothing matches: the tree's two lines, no selection, Add disabled.
  Type("foo=bar");
  EXPECT_TRUE(D().search->results.empty());
  EXPECT_EQ(Gadget(kSearchStatusId).text, "0 of 48");
  const std::vector<std::string> tree = Drawn(D().resultsArea);
  EXPECT_NE(std::find(tree.begin(), tree.end(), "Nothing matches this search."), tree.end());
  EXPECT_NE(std::find(tree.begin(), tree.end(), "Take a filter off above, or clear the field."), tree.end());
  EXPECT_EQ(D().search->selectedModelId, 0);
  EXPECT_TRUE(Shows(D().sheetArea, "Select a projector."));
  EXPECT_TRUE(Shows(D().lensListArea, "No compatible lens recorded."));
  EXPECT_FALSE(D().actionButtons.buttons[1].enabled);
}

TEST_F(SearchDialogOnScreen, ChipsComboboxLumensAndFieldsEditTheQuery) {
  // A click on a drawn chip removes that token alone; a click between two chips changes nothing.
  Type("aurelis lumens>5000 short");
  ASSERT_TRUE(ClickRegion(D().chipsArea, kSearchChipsId, kActionRemoveChip, 1));
  EXPECT_EQ(Query(), "aurelis short");
  UserAreas::Paint(D().chipsArea);
  ASSERT_EQ(D().chipsArea.hitRegions.size(), 2u);
  const SearchHitRegion first = D().chipsArea.hitRegions[0];
  const SearchHitRegion second = D().chipsArea.hitRegions[1];
  ASSERT_LT(first.x2, second.x1);
  Dialogs::ClickArea(D(), kSearchChipsId, (first.x2 + second.x1) / 2, (first.y1 + first.y2) / 2);
  EXPECT_EQ(Query(), "aurelis short");

  // BRAND on an empty query.
  Type("");
  ASSERT_TRUE(Dialogs::Choose(D(), kSearchBrandId, BrandEntry("Aurelis")));
  EXPECT_EQ(Query(), "brand=Aurelis");
  EXPECT_EQ(D().search->results.size(), 6u);
  EXPECT_TRUE(Shows(D().chipsArea, "brand = Aurelis"));

  // The lumens controls rewrite only the lumens clause.
  Type("lumens>5000 short");
  ASSERT_TRUE(Dialogs::Edit(D(), kSearchLumensMinId, GeData(Int32{2000})));
  EXPECT_EQ(Query(), "short lumens=2000-30000");
  ASSERT_TRUE(Dialogs::Edit(D(), kSearchLumensMinId, GeData(Int32{0})));
  EXPECT_EQ(Query(), "short");
  // MIN over MAX raises MAX.
  Type("");
  ASSERT_TRUE(Dialogs::Edit(D(), kSearchLumensMaxId, GeData(Int32{5000})));
  ASSERT_TRUE(Dialogs::Edit(D(), kSearchLumensMinId, GeData(Int32{8000})));
  EXPECT_EQ(Query(), "lumens=8000-8000");
  EXPECT_EQ(Value(kSearchLumensMaxId), 8000);
  EXPECT_EQ(Value(kSearchLumensMaxSliderId), 8000);
  // The slider mirrors into its field.
  ASSERT_TRUE(Dialogs::Edit(D(), kSearchLumensMinSliderId, GeData(Int32{4500})));
  EXPECT_EQ(Value(kSearchLumensMinId), 4500);

  // Fields → weight, through the tool bar button: the key appended, focus and caret at the end,
  // the results unchanged. The menu is read once (no choice), then the entry drawn is chosen.
  Type("lumens>5000");
  const auto results = D().search->results;
  Menus::Clear();
  Menus::ScriptAnswers({0});
  ASSERT_TRUE(ClickToolButton(kActionFields));
  ASSERT_EQ(Query(), "lumens>5000");
  const std::vector<MenuRecord> menus = Menus::Records();
  ASSERT_EQ(menus.size(), 1u);
  Int32 weight = 0;
  for (const MenuItemRecord& submenu : menus[0].items)
    for (const MenuItemRecord& item : submenu.items)
      if (item.text.rfind("weight", 0) == 0) weight = item.id;
  ASSERT_NE(weight, 0);
  Menus::ScriptAnswers({weight});
  ASSERT_TRUE(ClickToolButton(kActionFields));
  const GadgetNode query = Gadget(kSearchQueryId);
  EXPECT_EQ(query.text, "lumens>5000 weight=");
  EXPECT_TRUE(query.focus);
  EXPECT_EQ(query.caret, static_cast<Int32>(query.text.size()));
  EXPECT_EQ(D().search->results, results);
}

TEST_F(SearchDialogOnScreen, APinDotPinsWithoutSelecting) {
  const Int32 selected = D().search->selectedModelId;
  // Pin the first three models drawn that are not the selected one.
  UserAreas::Paint(D().resultsArea);
  std::vector<Int32> pinned;
  const std::vector<SearchHitRegion> regions = D().resultsArea.hitRegions;
  for (const SearchHitRegion& region : regions) {
    if (region.action != kActionTogglePin || region.value == selected || pinned.size() == 3) continue;
    ASSERT_TRUE(ClickRegion(D().resultsArea, kSearchResultsId, kActionTogglePin, region.value));
    pinned.push_back(region.value);
  }
  ASSERT_EQ(pinned.size(), 3u);
  EXPECT_EQ(D().search->selectedModelId, selected);
  EXPECT_EQ(D().tabBarArea.pinnedCount, 3);
  EXPECT_TRUE(Shows(D().tabBarArea, "3"));
  // A click on the row elsewhere selects it.
  ASSERT_TRUE(ClickRegion(D().resultsArea, kSearchResultsId, kActionSelectModel, pinned[0]));
  EXPECT_EQ(D().search->selectedModelId, pinned[0]);
  // The pin dot again unpins.
  ASSERT_TRUE(ClickRegion(D().resultsArea, kSearchResultsId, kActionTogglePin, pinned[1]));
  EXPECT_EQ(D().tabBarArea.pinnedCount, 2);
}

TEST_F(SearchDialogOnScreen, PicturesOfTheWholeDialogInBothThemes) {
  Fonts::SetMode(FontMode::Normal);
  BaseContainer prefs;
  prefs.SetFloat(1170, 1);  // lens luminosity loss shown in the lens list
  ASSERT_TRUE(SetWorldPluginData(1070099, prefs, true));
  D().CoreMessage(EVMSG_CHANGE, BaseContainer());
  ASSERT_TRUE(D().lensLossEnabled);
  const fs::path folder = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "search";
  fs::create_directories(folder);
  const auto save = [&](const std::string& name) {
    for (const auto& [theme, suffix] : {std::pair{GuiTheme::Dark, "_dark.png"}, std::pair{GuiTheme::Light, "_light.png"}}) {
      Gui::SetTheme(theme);
      PaintAll();
      const fs::path file = folder / (name + suffix);
      ASSERT_TRUE(Dialogs::SavePng(D(), file.string()));
      EXPECT_GT(fs::file_size(file), 1000u) << file;
    }
  };
  Type("lumens>12000 throw<0.4 weight<40");
  ASSERT_FALSE(D().lensListArea.rows.empty());
  save("dialog_filtered");
  Type("qqqq");
  save("dialog_empty_result");

  // The Compare page with three pins from the tree's dots, differences off and on.
  Type("");
  UserAreas::Paint(D().resultsArea);
  std::vector<Int32> models;
  for (const SearchHitRegion& region : D().resultsArea.hitRegions)
    if (region.action == kActionTogglePin && models.size() < 3) models.push_back(region.value);
  ASSERT_EQ(models.size(), 3u);
  for (Int32 model : models) ASSERT_TRUE(ClickRegion(D().resultsArea, kSearchResultsId, kActionTogglePin, model));
  ASSERT_TRUE(ClickRegion(D().tabBarArea, kSearchTabsId, kActionSelectTab, 1));
  save("dialog_compare_three_pins");
  ASSERT_TRUE(ClickRegion(D().compareBarArea, kSearchCompareBarId, kActionDifferencesOnly, 0));
  ASSERT_TRUE(D().compareBarArea.differencesOnly);
  save("dialog_compare_differences_only");
}
