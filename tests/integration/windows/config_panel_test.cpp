// The configuration panel through the module loaded with dlopen on the sample catalogue: the
// command opens one panel on the active projector, button 5010 of another projector rebinds it, the
// brand combobox lists the catalogue, the panel follows the active object on each change, Apply
// writes a custom edit into the projector, and a default build finds no catalogue in the source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "sample_catalogue.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::Dialogs;
using cinema_test::Host;
using cinema_test::UserAreas;
namespace fs = std::filesystem;

namespace {

constexpr Int32 kPanel = 1069549;
constexpr Int32 kModelList = 1006;

// Catalogue files placed into the source tree for one test and removed with it; files that were
// there already are left alone and not counted as placed.
class SourceTreeCatalogues {
 public:
  explicit SourceTreeCatalogues(const std::vector<fs::path>& paths) {
    for (const fs::path& path : paths) {
      if (fs::exists(path)) continue;
      fs::path top = path.parent_path();
      while (!top.parent_path().empty() && !fs::exists(top.parent_path())) top = top.parent_path();
      const bool madeFolders = !fs::exists(top);
      fs::create_directories(path.parent_path());
      std::string error;
      if (!catalogue_maker::WriteSampleCatalogue(path, {}, &error)) continue;
      placed_.push_back(madeFolders ? top : path);
    }
  }
  ~SourceTreeCatalogues() {
    std::error_code ec;
    for (const fs::path& path : placed_) fs::remove_all(path, ec);
  }
  bool AllPlaced(size_t count) const { return placed_.size() == count; }

 private:
  std::vector<fs::path> placed_;
};

class ConfigPanelThroughModule : public DocumentBootedModule {
 protected:
  ConfigPanelThroughModule() : DocumentBootedModule("config_panel", kPanel) {}
};

TEST_F(ConfigPanelThroughModule, CommandOpensOnePanelAndTheButtonRebindsIt) {
  BaseObject* a = AddProjector("A", 1);
  BaseObject* b = AddProjector("B", 0);
  doc_->SetActiveObject(a, SELECTION_NEW);
  ASSERT_TRUE(CallCommand(kPanel));
  ASSERT_TRUE(CallCommand(kPanel));
  GeDialog* panel = Dialogs::Find(kPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Dialogs::Open().size(), 1u);
  EXPECT_EQ(Dialogs::Window(*panel).title, "Projector Configuration");
  EXPECT_FALSE(Dialogs::Gadget(*panel, 1002)->hidden);  // custom mode: the field grid
  Dialogs::Edit(*panel, 1112, GeData(Float(32.5)));
  EXPECT_EQ(Dialogs::Gadget(*panel, 1200)->text, "Apply (1)");

  // Button 5010 of B: the panel follows B in database mode and A's edit is dropped.
  ASSERT_TRUE(Am::Press(b, 5010));
  EXPECT_EQ(Dialogs::Open().size(), 1u);
  EXPECT_TRUE(Dialogs::Gadget(*panel, 1002)->hidden);
  EXPECT_FALSE(Dialogs::Gadget(*panel, 1010)->items.empty());  // the sample catalogue's brands
  EXPECT_EQ(Dialogs::Gadget(*panel, 1200)->text, "Apply");
  EXPECT_EQ(Host::CountOf("gadgetError"), 0);
}

TEST_F(ConfigPanelThroughModule, ThePanelFollowsTheActiveObject) {
  BaseObject* a = AddProjector("A", 1);
  BaseObject* b = AddProjector("B", 0);
  doc_->SetActiveObject(a, SELECTION_NEW);
  ASSERT_TRUE(CallCommand(kPanel));
  GeDialog* panel = Dialogs::Find(kPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(Dialogs::Gadget(*panel, 1002)->hidden);  // A: custom mode
  doc_->SetActiveObject(b, SELECTION_NEW);
  EventAdd();
  Host::Pump();
  EXPECT_TRUE(Dialogs::Gadget(*panel, 1002)->hidden);  // B: database mode
  EXPECT_EQ(Dialogs::Gadget(*panel, 1200)->text, "Apply");
  doc_->SetActiveObject(a, SELECTION_NEW);
  EventAdd();
  Host::Pump();
  EXPECT_FALSE(Dialogs::Gadget(*panel, 1002)->hidden);
  EXPECT_EQ(Host::CountOf("gadgetError"), 0);
}

// Mode switches, a lens-type change, eye clicks and a model pick, then Close and the command again:
// the gadget tree stays whole and the reopened panel shows the custom grid of lens type 2.
TEST_F(ConfigPanelThroughModule, ModeSwitchesCloseAndReopenKeepTheGadgetTreeWhole) {
  BaseObject* a = AddProjector("A", 1);
  doc_->SetActiveObject(a, SELECTION_NEW);
  ASSERT_TRUE(CallCommand(kPanel));
  GeDialog* panel = Dialogs::Find(kPanel);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Dialogs::Choose(*panel, 1000, 0));
  ASSERT_TRUE(Dialogs::Choose(*panel, 1010, 1));
  const auto list = Dialogs::Gadget(*panel, kModelList);
  ASSERT_TRUE(list && list->area);
  ASSERT_TRUE(UserAreas::Paint(*list->area));
  Dialogs::ClickArea(*panel, kModelList, 20, list->h - 10);
  Dialogs::ClickArea(*panel, 6000, 10, 8);  // the first row's eye
  ASSERT_TRUE(Dialogs::Choose(*panel, 1000, 1));
  Dialogs::ClickArea(*panel, 6001, 10, 8);
  ASSERT_TRUE(Dialogs::Choose(*panel, 1131, 2));
  Dialogs::ClickArea(*panel, 1007, 10, 8);  // Show all
  Host::Pump();
  cinema_test::Modals::ScriptAnswers({MESSAGE_ANSWER_YES});
  Dialogs::Click(*panel, 1201);
  ASSERT_EQ(cinema_test::Modals::Records().size(), 1u);  // the edits were pending
  EXPECT_FALSE(Dialogs::Window(*panel).open);
  ASSERT_TRUE(CallCommand(kPanel));
  Host::Pump();
  EXPECT_TRUE(Dialogs::Window(*panel).open);
  EXPECT_TRUE(Dialogs::Gadget(*panel, 1144).has_value());  // L3: lens type 2
  EXPECT_TRUE(Dialogs::Gadget(*panel, 1007).has_value());
  EXPECT_EQ(Host::CountOf("gadgetError"), 0);
}

// Only development builds look for the catalogue in the source tree; the panel reads the catalogue
// the way the rest of the module does, so a default build with the plugin root's catalogue gone has
// no brands and no models even with catalogues at both source-tree places.
TEST_F(ConfigPanelThroughModule, ADefaultBuildIgnoresACatalogueInTheSourceTree) {
#if defined(KESTROVE_DEV_FALLBACKS)
  GTEST_SKIP() << "development build: the source tree is a catalogue location";
#endif
  const fs::path source(KESTROVE_SOURCE_DIR);
  const SourceTreeCatalogues placed({source / "vellum-core-cpp/data/db/projectors.db",
                                     source / "modules/vellum_core/data/db/projectors.db.enc"});
  ASSERT_TRUE(placed.AllPlaced(2));
  fs::remove(root_ / "modules/vellum_core/data/db/projectors.db.enc");
  BaseObject* a = AddProjector("A", 0);
  a->GetDataInstance()->SetInt32(1001, 1);  // a brand and a model of the sample catalogue
  a->GetDataInstance()->SetInt32(1002, 1);
  doc_->SetActiveObject(a, SELECTION_NEW);
  ASSERT_TRUE(CallCommand(kPanel));
  GeDialog* panel = Dialogs::Find(kPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(Dialogs::Gadget(*panel, 1010)->items.empty());
  const auto list = Dialogs::Gadget(*panel, kModelList);
  ASSERT_TRUE(list && list->area);
  ASSERT_TRUE(UserAreas::Paint(*list->area));
  bool shown = false;
  for (const auto& op : UserAreas::DisplayList(*list->area)) shown = shown || op.text == "No model in this brand.";
  EXPECT_TRUE(shown);
}

TEST_F(ConfigPanelThroughModule, ApplyWritesTheEditIntoTheProjector) {
  BaseObject* a = AddProjector("A", 1);
  doc_->SetActiveObject(a, SELECTION_NEW);
  ASSERT_TRUE(CallCommand(kPanel));
  GeDialog* panel = Dialogs::Find(kPanel);
  ASSERT_NE(panel, nullptr);
  Dialogs::Edit(*panel, 1112, GeData(Float(32.5)));
  ASSERT_TRUE(Dialogs::Click(*panel, 1200));
  EXPECT_DOUBLE_EQ(a->GetDataInstance()->GetFloat(5102), 32.5);
  EXPECT_EQ(Dialogs::Gadget(*panel, 1200)->text, "Apply");
}

}  // namespace
