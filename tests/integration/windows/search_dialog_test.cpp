// The Projector Search dialog through the module loaded with dlopen on the sample catalogue (48
// models): command 1069548 opens it over the installed catalogue, typing filters key by key, Add to
// Scene and double clicks on lens rows add the selected model with its lens (without one when the
// pair has no relation, nothing without an active document), and a catalogue of a schema the plugin does not read
// leaves it inert (picture in <build>/test-output/search/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

class SearchThroughModule : public DocumentBootedModule {
 protected:
  SearchThroughModule() : DocumentBootedModule("search_dialog", kSearch) {}
  void SetUp() override {
    DocumentBootedModule::SetUp();
    Fonts::SetMode(FontMode::FixedMetrics);
    Fonts::SetFixedAdvance(7);
  }
  fs::path Catalogue() const { return root_ / "modules/vellum_core/data/db/projectors.db.enc"; }
  // Writes the database header's user version (bytes 60..63, big-endian) as a schema 2 file has it.
  void MarkSchemaTwo() {
    std::fstream file(Catalogue(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(60);
    const char version[4] = {0, 0, 0x07, static_cast<char>(0xD0)};  // 2000
    file.write(version, 4);
  }
  // The module's own dialog object (same class layout on both sides of the module boundary).
  ProjectorSearchDialog& Open() {
    EXPECT_TRUE(CallCommand(kSearch));
    GeDialog* dialog = Dialogs::Find(kSearch);
    EXPECT_NE(dialog, nullptr);
    return *static_cast<ProjectorSearchDialog*>(dialog);
  }
  std::string Text(GeDialog& dialog, Int32 id) { return Dialogs::Gadget(dialog, id)->text; }
  // Types into the query field one key at a time (a Command per character).
  void TypeQuery(GeDialog& dialog, const std::string& text) {
    ASSERT_TRUE(dialog.Activate(kSearchQueryId));
    ASSERT_EQ(Dialogs::Type(dialog, text), static_cast<int>(text.size()));
  }
  // Clicks the bottom bar's "Add to Scene" where it was last drawn.
  bool ClickAdd(ProjectorSearchDialog& dialog) {
    UserAreas::Paint(dialog.actionButtons);
    for (const BarButtonRect& rect : dialog.actionButtons.buttonRects) {
      if (rect.id == kActionAddToScene)
        return Dialogs::ClickArea(dialog, kSearchActionBarId, (rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2);
    }
    return false;
  }
  int TopLevelCount() const {
    int n = 0;
    for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext()) ++n;
    return n;
  }
  // Posts a left-button action as a panel posts it.
  bool Post(ProjectorSearchDialog& dialog, Int32 gadget, Int32 action, Int32 value, bool doubleClick) {
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, gadget);
    msg.SetInt32(kSearchActionKey, action);
    msg.SetInt32(kSearchValueKey, value);
    msg.SetBool(kSearchDoubleClickKey, doubleClick);
    msg.SetBool(kSearchRightButtonKey, false);
    return dialog.Command(gadget, msg);
  }
};

}  // namespace

TEST_F(SearchThroughModule, OpensOverTheInstalledCatalogue) {
  std::string error;
  ASSERT_TRUE(catalogue_maker::WriteCatalogueManifest(Catalogue().parent_path() / "projectors.manifest", Catalogue(),
                                                      Catalogue(), "2025.1", false, &error))
      << error;
  ProjectorSearchDialog& dialog = Open();
  const DialogWindow window = Dialogs::Window(dialog);
  EXPECT_EQ(window.type, DLG_TYPE_ASYNC);
  EXPECT_EQ(window.w, 1240);
  EXPECT_EQ(window.h, 860);
  EXPECT_EQ(window.title, "Projector Search  [v7 - search and compare]");
  ASSERT_TRUE(dialog.databaseLoaded);
  EXPECT_EQ(dialog.headerArea.modelCount, 48);
  EXPECT_EQ(dialog.headerArea.catalogueVersion, "2025.1");
  EXPECT_EQ(dialog.search->maxLumens, 30000);
  EXPECT_EQ(Dialogs::Gadget(dialog, kSearchLumensMaxId)->value, 30000);
  EXPECT_EQ(dialog.search->selectedModelId, 33);
  EXPECT_TRUE(dialog.actionButtons.buttons[1].enabled);
  EXPECT_EQ(dialog.tabBarArea.resultCount, 48);
}

TEST_F(SearchThroughModule, TypingFiltersKeyByKey) {
  ProjectorSearchDialog& dialog = Open();
  TypeQuery(dialog, "brand=aur");
  EXPECT_EQ(dialog.search->results.size(), 6u);
  ASSERT_TRUE(Dialogs::Edit(dialog, kSearchQueryId, GeData(String(""))));
  TypeQuery(dialog, "zzzz");
  EXPECT_TRUE(dialog.search->results.empty());
  EXPECT_FALSE(dialog.actionButtons.buttons[1].enabled);
  EXPECT_FALSE(ClickAdd(dialog) && doc_->GetFirstObject() != nullptr);
  ASSERT_TRUE(Dialogs::Edit(dialog, kSearchQueryId, GeData(String(""))));
  EXPECT_EQ(dialog.search->results.size(), 48u);
  EXPECT_EQ(dialog.search->selectedModelId, 33);
  EXPECT_TRUE(dialog.actionButtons.buttons[1].enabled);
}

TEST_F(SearchThroughModule, AddToSceneAddsTheSelectedModelWithItsLens) {
  ProjectorSearchDialog& dialog = Open();
  ASSERT_TRUE(ClickAdd(dialog));
  BaseObject* op = doc_->GetFirstObject();
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetName().ToUtf8(), "Aurelis Aurelis Arena 17.5K \xE2\x80\x93 Aurelis Short Zoom");
  EXPECT_EQ(op->GetDataInstance()->GetInt32(1003), 3);
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(2008), 0.77, 0.005);  // the relation's minimum, 0.7722
  EXPECT_EQ(doc_->GetActiveObject(), op);
}

TEST_F(SearchThroughModule, AddingTakesTheSelectedModelWithTheChosenLens) {
  ProjectorSearchDialog& dialog = Open();
  ASSERT_EQ(dialog.search->selectedModelId, 33);
  const std::string model = "Aurelis Aurelis Arena 17.5K";
  const std::string dash = " \xE2\x80\x93 ";
  struct Case {
    Int32 gadget, action, value;
    bool doubleClick;
    std::string name;
    Int32 lens;      // parameter 1003; 0 = none written
    double ratio;    // parameter 2008; 0 = none written
  } cases[] = {
      {kSearchActionBarId, kActionAddToScene, 0, false, model + dash + "Aurelis Short Zoom", 3, 0.77},
      {kSearchLensListId, kActionSelectLens, 8, true, model + dash + "Aurelis Ultra Short Throw", 8, 0.37},
      // Lens 66 has no relation to model 33: the model comes without a lens.
      {kSearchLensListId, kActionSelectLens, 66, true, model, 0, 0},
  };
  int added = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(Post(dialog, c.gadget, c.action, c.value, c.doubleClick)) << c.name;
    BaseObject* op = doc_->GetFirstObject();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(TopLevelCount(), ++added) << c.name;
    EXPECT_EQ(op->GetName().ToUtf8(), c.name);
    const BaseContainer* data = op->GetDataInstance();
    EXPECT_EQ(data->GetInt32(1002), 33);
    EXPECT_EQ(data->GetInt32(1003), c.lens) << c.name;
    if (c.ratio > 0) {
      EXPECT_NEAR(data->GetFloat(2008), c.ratio, 0.005) << c.name;
    }
    EXPECT_EQ(doc_->GetActiveObject(), op);
  }

  // Without an active document nothing is added anywhere.
  SetActiveDocument(nullptr);
  EXPECT_TRUE(Post(dialog, kSearchActionBarId, kActionAddToScene, 0, false));
  EXPECT_TRUE(Post(dialog, kSearchLensListId, kActionSelectLens, 8, true));
  EXPECT_EQ(TopLevelCount(), added);
}

TEST_F(SearchThroughModule, AnUnreadableSchemaLeavesTheDialogInert) {
  MarkSchemaTwo();
  ProjectorSearchDialog& dialog = Open();
  EXPECT_FALSE(dialog.databaseLoaded);
  EXPECT_EQ(dialog.actionButtons.statusText,
            "Projector database not found or unreadable. Check the plugin installation.");
  for (Int32 id : {1000, 1003, 1004, 1005, 1007, 1008}) EXPECT_FALSE(Dialogs::Gadget(dialog, id)->enabled) << id;
  EXPECT_FALSE(Dialogs::Click(dialog, kSearchActionBarId) && !dialog.IsOpen());

  const fs::path folder = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "search";
  fs::create_directories(folder);
  for (const auto& [theme, name] :
       {std::pair{GuiTheme::Light, "inert_dialog_light.png"}, std::pair{GuiTheme::Dark, "inert_dialog_dark.png"}}) {
    Gui::SetTheme(theme);
    ASSERT_TRUE(Dialogs::SavePng(dialog, (folder / name).string()));
    EXPECT_GT(fs::file_size(folder / name), 1000u);
  }
}
