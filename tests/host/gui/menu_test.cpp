// Popup menus and choosers: the menu's structure is recorded (submenus, separators, ticks), a
// scripted id is the answer only when the menu offers it, and every chooser or menu that is not
// answered (unscripted, cancelled, off the main thread) changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "filtered_list_dialog.h"
#include "host_control.h"
#include "modal_control.h"

using namespace cinema;
using cinema_test::Choosers;
using cinema_test::Host;
using cinema_test::Menus;

namespace {

// Shows popup menus and choosers with answers queued in advance, and checks the return values, the
// recorded structure and the log. A test scripts its answers through Menus or Choosers, makes the
// call as a plugin would, then reads the records back. Answers are queued in order, and a call
// that is refused, for a closed dialog or from another thread, leaves its answer for the next one.
// The host is reset before and after each test, so no answer or record passes from one to another.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { Host::Reset(); }
  void TearDown() override { Host::Reset(); }
};

// The title and the entries share one container: the title sits under its own key, each entry's
// text under the id that choosing it returns.
BaseContainer Submenu(const char* title, std::initializer_list<std::pair<Int32, const char*>> entries) {
  BaseContainer sub;
  sub.SetString(POPUP_SUBMENU_TITLE, String(title));
  for (const auto& [id, text] : entries) sub.SetString(id, String(text));
  return sub;
}

// A fields menu of four submenus, the last entry of the second ticked.
BaseContainer FieldsMenu() {
  BaseContainer menu;
  menu.SetContainer(900001, Submenu("Projector - Text", {{900100, "brand:   Brand"}, {900101, "model:   Model"}}));
  // The "&c&" at the end of the weight entry marks it as ticked; it is taken out of the recorded
  // text and shown as a flag.
  menu.SetContainer(900002, Submenu("Projector - Numbers", {{900110, "lumens:   Lumens"}, {900111, "weight:   Weight&c&"}}));
  menu.SetContainer(900003, Submenu("Projector - Options", {{900120, "laser:   Laser"}}));
  menu.SetContainer(900004, Submenu("Lenses", {{900127, "fvalue:   F-number"}}));
  return menu;
}

TEST_F(MenuTest, FourSubmenusWithATickAreRecordedAndAnswered) {
  Menus::ScriptAnswers({900111});
  // The answer is an entry inside the second submenu, so the offered ids must be searched for
  // below the top level too.
  EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, FieldsMenu(), 584), 900111);
  const auto records = Menus::Records();
  ASSERT_EQ(records.size(), 1u);
  const auto& menu = records[0];
  // MOUSEPOS for both coordinates is recorded as a menu opened at the pointer.
  EXPECT_TRUE(menu.atPointer);
  EXPECT_EQ(menu.flags, 584);
  ASSERT_EQ(menu.items.size(), 4u);
  EXPECT_EQ(menu.items[1].kind, "submenu");
  EXPECT_EQ(menu.items[1].text, "Projector - Numbers");
  ASSERT_EQ(menu.items[1].items.size(), 2u);
  // The text without its tick mark, which the next check finds as the ticked flag instead.
  EXPECT_EQ(menu.items[1].items[1].text, "weight:   Weight");
  EXPECT_TRUE(menu.items[1].items[1].ticked);
  EXPECT_FALSE(menu.items[1].items[0].ticked);
  EXPECT_EQ(menu.items[3].text, "Lenses");
  const auto logged = Host::Log("popupMenu");
  ASSERT_EQ(logged.size(), 1u);
  // The log carries the same structure text as the record, so a test may read either.
  EXPECT_EQ(logged[0].text, menu.structure);
  // In this text a submenu's entries stand in braces after its id and title, parted by bars, and
  // [x] follows a ticked entry.
  EXPECT_NE(menu.structure.find("900002 \"Projector - Numbers\" { 900110 \"lumens:   Lumens\" | "
                                "900111 \"weight:   Weight\" [x] }"),
            std::string::npos);
}

TEST_F(MenuTest, EntriesSeparatorsAndThePointerKeepTheirPlaces) {
  // Set before the menu opens, because MOUSEPOS is turned into this position, checked below as 120
  // and 45.
  cinema_test::Pointer::Set(120, 45);
  BaseContainer menu;
  menu.SetString(900100, String("Rename..."));
  menu.SetString(900101, String("View from projector"));
  // An entry with id 0 is a separator, recorded as ---, and keeps its place between its
  // neighbours.
  menu.SetString(0, String());
  menu.SetString(900107, String("Move to \"Stage\""));
  Menus::ScriptAnswers({900107});
  EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, 584), 900107);
  const auto record = Menus::Records().at(0);
  // Quotes inside an entry's text are written as they are, not escaped, so this format is for
  // comparing and not for parsing.
  EXPECT_EQ(record.structure, "900100 \"Rename...\" | 900101 \"View from projector\" | --- | 900107 \"Move to \"Stage\"\"");
  EXPECT_EQ(record.x, 120);
  EXPECT_EQ(record.y, 45);
}

// Answers that are not a choice: each gives 0.
TEST_F(MenuTest, AnAnswerNotOfferedOrNoAnswerIsZero) {
  struct Case {
    const char* what;
    std::vector<Int32> script;
    // Null where no log entry is checked: closing a menu without a choice is a normal answer.
    const char* logKind;
    // False only when the script gave an id the menu does not have; a menu closed by 0 or left
    // unscripted counts as true.
    bool offered;
  };
  const Case cases[] = {
      {"an id not in the menu", {900999}, "menuAnswerNotOffered", false},
      {"a submenu's own id", {900002}, "menuAnswerNotOffered", false},
      {"closed without a choice", {0}, nullptr, true},
      {"unscripted", {}, "unexpectedModal", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the records and the log for each case, so at(0) and a count of 1 belong to this
    // case.
    Host::Reset();
    Menus::ScriptAnswers(c.script);
    EXPECT_EQ(ShowPopupMenu(nullptr, 10, 10, FieldsMenu(), 0), 0);
    const auto record = Menus::Records().at(0);
    EXPECT_EQ(record.answer, 0);
    if (c.logKind) {
      EXPECT_EQ(Host::CountOf(c.logKind), 1);
    }
    EXPECT_EQ(record.offered, c.offered);
  }
}

TEST_F(MenuTest, AMenuForAClosedDialogIsNotShown) {
  host_test::FilteredListDialog dialog(host_test::NumberedNames(3));
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 990603, -1, -1, 380, 460));
  dialog.Close();
  Menus::ScriptAnswers({900100});
  // The menu is refused because its dialog has closed, before the scripted answer is taken; the
  // call below without a dialog then gets 900100.
  EXPECT_EQ(ShowPopupMenu(&dialog, MOUSEPOS, MOUSEPOS, FieldsMenu(), 584), 0);
  EXPECT_EQ(Host::CountOf("dialogClosed"), 1);
  EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, FieldsMenu(), 584), 900100);  // the answer waited
}

TEST_F(MenuTest, ColourChooserAnswersOrCancels) {
  Choosers::ScriptColour(Vector(0.25, 0.5, 1));
  // An empty optional scripts a cancel; the two answers are used in the order they were queued.
  Choosers::ScriptColour(std::nullopt);
  Vector colour(1, 0, 0);
  EXPECT_TRUE(GeChooseColor(&colour));
  EXPECT_EQ(colour.y, 0.5);
  EXPECT_FALSE(GeChooseColor(&colour));
  EXPECT_EQ(colour.y, 0.5);  // untouched by the cancel
  const auto records = Choosers::Records();
  ASSERT_EQ(records.size(), 2u);
  // The record keeps the colour as it was passed in, red with x = 1, although the variable now
  // holds the answer.
  EXPECT_EQ(records[0].colourIn.x, 1);
  EXPECT_TRUE(records[1].cancelled);
  // Tells a cancel that the test asked for from a chooser that had no script.
  EXPECT_TRUE(records[1].scripted);
}

TEST_F(MenuTest, RenameDialogIsPrefilledAndACancelKeepsTheName) {
  Choosers::ScriptRename(std::string("Stage left"));
  Choosers::ScriptRename(std::nullopt);
  String name("Group");
  EXPECT_TRUE(RenameDialog(&name));
  EXPECT_EQ(name.ToUtf8(), "Stage left");
  String other("Group");
  EXPECT_FALSE(RenameDialog(&other));
  EXPECT_EQ(other.ToUtf8(), "Group");
  const auto records = Choosers::Records();
  // The text the dialog opened with, taken before the answer replaced it.
  EXPECT_EQ(records[0].textIn, "Group");
  // After a cancel the outgoing text equals the incoming one, so the caller's name stays "Group".
  EXPECT_EQ(records[1].textOut, "Group");
  EXPECT_EQ(Host::CountOf("unexpectedModal"), 0);
}

// Off the main thread a menu or chooser is a logged thread violation answered as a cancel, and the
// scripted answer stays for the next call on the main thread.
TEST_F(MenuTest, ThreadViolationsAreAnsweredAsCancel) {
  Menus::ScriptAnswers({900100});
  Choosers::ScriptColour(Vector(0, 1, 0));
  Choosers::ScriptRename(std::string("x"));
  Vector colour(1, 0, 0);
  String name("Group");
  // All four calls run on the worker, and each must return its cancel value, 0 or false, without
  // touching colour or name.
  std::thread worker([&] {
    EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, FieldsMenu(), 584), 0);
    EXPECT_FALSE(GeChooseColor(&colour));
    EXPECT_FALSE(RenameDialog(&name));
    // Opening a file is bound to the main thread as well, which makes it the fourth violation
    // counted below.
    EXPECT_FALSE(GeExecuteFile(Filename(KESTROVE_SOURCE_DIR "/CMakeLists.txt")));
  });
  worker.join();
  EXPECT_EQ(Host::CountOf("threadViolation"), 4);
  EXPECT_EQ(colour.x, 1);
  EXPECT_EQ(name.ToUtf8(), "Group");
  // The same scripts now answer on the main thread, which shows that the refused calls used none
  // of them.
  EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, FieldsMenu(), 584), 900100);
  EXPECT_TRUE(GeChooseColor(&colour));
  EXPECT_TRUE(RenameDialog(&name));
}

TEST_F(MenuTest, OpeningAFileIsRecordedNeverRun) {
  const std::string path = std::string(KESTROVE_TEST_OUTPUT_DIR) + "/open_with_system.pdf";
  // The folder must exist first, as a file stream does not create it.
  std::filesystem::create_directories(KESTROVE_TEST_OUTPUT_DIR);
  // The unnamed stream closes at the end of this statement, so the file is complete on disk before
  // it is opened below.
  std::ofstream(path) << "%PDF-1.4\n";
  EXPECT_TRUE(GeExecuteFile(Filename(path)));
  EXPECT_FALSE(GeExecuteFile(Filename(path + ".missing")));
  // Only the existing file is listed: the call for the missing one returned false and left no
  // record.
  EXPECT_EQ(Choosers::OpenedFiles(), std::vector<std::string>{path});
  StatusSetSpin();
  EXPECT_EQ(Host::CountOf("statusSpin"), 1);
}

}  // namespace
