// The Projector Manager through the module loaded with dlopen: command 1069967 opens the floating
// dialog, the header counts follow the scene at the next refresh tick, CUT ALL (right button too)
// switches every projector off and on again, a left click on the empty list clears the selection,
// "Group" asks for a name prefilled "Group", a right click on a group's row offers its menu (rename
// in place, select the members), and pictures of the dialog in both themes go to
// <build>/test-output/manager/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalogue_booted_module.h"
#include "host_control.h"

using namespace cinema;
using namespace cinema_test;
namespace fs = std::filesystem;

namespace {

constexpr Int32 kManager = 1069967;

class ManagerThroughModule : public DocumentBootedModule {
 protected:
  ManagerThroughModule() : DocumentBootedModule("manager", kManager) {}
  void SetUp() override {
    DocumentBootedModule::SetUp();
    Fonts::SetMode(FontMode::FixedMetrics);
    Fonts::SetFixedAdvance(7);
  }
  GeDialog& Open() {
    EXPECT_TRUE(CallCommand(kManager));
    GeDialog* dialog = Dialogs::Find(kManager);
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // The texts of a fresh paint of area `id`.
  std::vector<std::string> Texts(GeDialog& dialog, Int32 id) {
    std::vector<std::string> out;
    GeUserArea* area = Dialogs::Gadget(dialog, id)->area;
    if (!area || !UserAreas::Paint(*area)) return out;
    for (const UserAreaOp& op : UserAreas::DisplayList(*area))
      if (op.kind == "text") out.push_back(op.text);
    return out;
  }
  bool Shows(GeDialog& dialog, Int32 id, const std::string& text) {
    for (const std::string& t : Texts(dialog, id))
      if (t == text) return true;
    return false;
  }
  void Tick() {
    Host::Pump();
    Host::Advance(140);
  }
  // A right click in the list on the middle of the shown text `text`, as painted now.
  bool RightClickText(GeDialog& dialog, const std::string& text) {
    GeUserArea* area = Dialogs::Gadget(dialog, 2001)->area;
    if (!area || !UserAreas::Paint(*area)) return false;
    for (const UserAreaOp& op : UserAreas::DisplayList(*area)) {
      if (op.kind != "text" || op.text != text) continue;
      AreaClickOptions right;
      right.right = true;
      return Dialogs::ClickArea(dialog, 2001, (op.x1 + op.x2) / 2, (op.y1 + op.y2) / 2, right);
    }
    return false;
  }
};

Bool IsActive(BaseObject* op) { return op->GetDataInstance()->GetBool(9100, true); }

}  // namespace

TEST_F(ManagerThroughModule, CountsFollowTheSceneAndCutAllSwitchesEveryProjector) {
  GeDialog& dialog = Open();
  const DialogWindow window = Dialogs::Window(dialog);
  EXPECT_EQ(window.type, DLG_TYPE_ASYNC);
  EXPECT_EQ(window.w, 500);
  EXPECT_EQ(window.h, 560);
  EXPECT_EQ(window.title, "Projector Manager");
  EXPECT_TRUE(Shows(dialog, 2000, "0 / 0 ON"));

  BaseObject* a = AddProjector("Stage left", 1);
  BaseObject* b = AddProjector("Stage right", 1);
  BaseObject* c = AddProjector("Catalogue one", 0);
  EventAdd();
  EventAdd();
  Tick();
  EXPECT_TRUE(Shows(dialog, 2000, "3 / 3 ON"));
  EXPECT_TRUE(Shows(dialog, 2001, "Stage left"));

  // Right and left buttons on CUT ALL alike: off while something is on, then on again.
  AreaClickOptions right;
  right.right = true;
  ASSERT_TRUE(Dialogs::ClickArea(dialog, 2000, 440, 10, right));
  EXPECT_FALSE(IsActive(a) || IsActive(b) || IsActive(c));
  EXPECT_TRUE(Shows(dialog, 2000, "0 / 3 ON"));
  ASSERT_TRUE(Dialogs::ClickArea(dialog, 2000, 440, 10));
  EXPECT_TRUE(IsActive(a) && IsActive(b) && IsActive(c));
  EXPECT_TRUE(Shows(dialog, 2000, "3 / 3 ON"));
  EXPECT_EQ(Host::CountOf("gadgetError"), 0);
}

TEST_F(ManagerThroughModule, EmptyListClickClearsTheSelectionAndGroupAsksForAName) {
  BaseObject* a = AddProjector("A", 1);
  AddProjector("B", 1);
  doc_->SetActiveObject(a, SELECTION_NEW);
  GeDialog& dialog = Open();
  const GadgetNode list = *Dialogs::Gadget(dialog, 2001);
  ASSERT_GT(list.h, 100);

  // "Group" with a projector selected: the rename dialog prefilled "Group", answered "Truss".
  Choosers::ScriptRename(std::string("Truss"));
  ASSERT_TRUE(Dialogs::ClickArea(dialog, 2002, 100, Dialogs::Gadget(dialog, 2002)->h / 2));
  ASSERT_EQ(Choosers::Records().size(), 1u);
  EXPECT_EQ(Choosers::Records()[0].textIn, "Group");
  EXPECT_EQ(a->GetDataInstance()->GetString(9106).ToUtf8(), "Truss");
  EXPECT_TRUE(Shows(dialog, 2001, "Truss"));

  ASSERT_TRUE(Dialogs::ClickArea(dialog, 2001, 60, list.h - 10));
  EXPECT_FALSE(a->GetBit(BIT_ACTIVE));
  EXPECT_EQ(doc_->GetActiveObject(), nullptr);
}

TEST_F(ManagerThroughModule, DialogPictures) {
  AddProjector("Stage left", 1);
  AddProjector("Stage right", 0);
  AddProjector("Balcony", 0);
  GeDialog& dialog = Open();
  const fs::path folder = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "manager";
  fs::create_directories(folder);
  for (const auto& [theme, name] : {std::pair{GuiTheme::Light, "dialog_light.png"}, std::pair{GuiTheme::Dark, "dialog_dark.png"}}) {
    Gui::SetTheme(theme);
    for (Int32 id : {2000, 2001, 2002}) UserAreas::Paint(*Dialogs::Gadget(dialog, id)->area);
    ASSERT_TRUE(Dialogs::SavePng(dialog, (folder / name).string()));
    EXPECT_GT(fs::file_size(folder / name), 1000u);
  }
}

TEST_F(ManagerThroughModule, RightClickOnAGroupRenamesItInPlaceAndSelectsItsMembers) {
  BaseObject* a = AddProjector("A", 1);
  BaseObject* b = AddProjector("B", 1);
  BaseObject* loose = AddProjector("Loose", 1);
  a->GetDataInstance()->SetString(9106, String("Truss"));
  b->GetDataInstance()->SetString(9106, String("Truss"));
  doc_->SetActiveObject(loose, SELECTION_NEW);
  GeDialog& dialog = Open();

  // "Rename group..." (900100): the name is edited in the row; typed text and Enter rename the group.
  Menus::ScriptAnswers({900100});
  ASSERT_TRUE(RightClickText(dialog, "Truss"));
  ASSERT_EQ(Menus::Records().size(), 1u);
  EXPECT_EQ(Dialogs::Type(dialog, "Rig"), 3);
  Dialogs::Key(dialog, KEY_ENTER);
  EXPECT_EQ(a->GetDataInstance()->GetString(9106).ToUtf8(), "Rig");
  EXPECT_EQ(b->GetDataInstance()->GetString(9106).ToUtf8(), "Rig");
  EXPECT_TRUE(Shows(dialog, 2001, "Rig"));
  EXPECT_FALSE(Shows(dialog, 2001, "Truss"));

  // "Select members" (900102): the group's projectors become the selection.
  Menus::ScriptAnswers({900102});
  ASSERT_TRUE(RightClickText(dialog, "Rig"));
  EXPECT_TRUE(a->GetBit(BIT_ACTIVE));
  EXPECT_TRUE(b->GetBit(BIT_ACTIVE));
  EXPECT_FALSE(loose->GetBit(BIT_ACTIVE));
  EXPECT_EQ(Host::CountOf("unexpectedModal"), 0);
}
