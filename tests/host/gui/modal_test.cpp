// Modal dialog sessions: Open of a modal dialog plays the test's steps on the open dialog (typing,
// keys, tree clicks, OK, waits, pictures) and returns when it closes; a close inside a step ends the
// session and the steps left are reported; without a script the host closes the dialog as a user.
#include <gtest/gtest.h>

#include <filesystem>

#include "filtered_list_dialog.h"
#include "host_control.h"
#include "modal_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::ModalScripts;
using cinema_test::ModalStep;
using host_test::FilteredListDialog;

namespace {

constexpr Int32 kPluginId = 990602;

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  }
  void TearDown() override { Host::Reset(); }

  // Opens the list of 5,000 entries as the quick pick does: modal, 380 x 460 at the default place.
  int RunList(const std::vector<ModalStep>& steps) {
    ModalScripts::Script(steps, kPluginId);
    FilteredListDialog dialog(host_test::NumberedNames(5000));
    EXPECT_TRUE(dialog.Open(DLG_TYPE_MODAL_RESIZEABLE, kPluginId, -1, -1, 380, 460));
    EXPECT_FALSE(dialog.IsOpen());
    picked_ = dialog.Picked() >= 0 ? dialog.Name(dialog.Picked()) : "";
    return dialog.Picked();
  }

  std::string picked_;
};

TEST_F(ModalTest, EnterPicksAndTheStepsAfterTheCloseAreReported) {
  RunList({ModalStep::Type("model 499"), ModalStep::Key(KEY_DOWN), ModalStep::Key(KEY_ENTER),
           ModalStep::TreeClick(3), ModalStep::TreeClickBelowRows()});
  EXPECT_EQ(picked_, "Model 1499");  // 0499, 1499, ...: Down moved to the second line
  const auto session = ModalScripts::Sessions().at(0);
  EXPECT_TRUE(session.scripted);
  EXPECT_EQ(session.endedBy, "dialog");
  EXPECT_EQ(session.stepsRun, 3);
  EXPECT_EQ(session.unusedSteps, (std::vector<std::string>{"tree click row 3", "tree click below rows"}));
  EXPECT_EQ(Host::CountOf("modalStepUnused"), 2);
}

TEST_F(ModalTest, TreeClicksSelectPickAndClearInsideTheSession) {
  const std::string picture = std::string(KESTROVE_TEST_OUTPUT_DIR) + "/dialogs/modal_tree_view_filtered.png";
  std::filesystem::create_directories(std::filesystem::path(picture).parent_path());
  // A right click selects row 3, a click below the rows selects nothing, Up then takes the last
  // line, and OK picks it.
  RunList({ModalStep::Type("model 499"), ModalStep::TreeClick(3, true), ModalStep::TreeClickBelowRows(),
           ModalStep::Key(KEY_UP), ModalStep::SavePicture(picture), ModalStep::Ok(), ModalStep::Wait(40)});
  EXPECT_EQ(picked_, "Model 4999");
  const auto session = ModalScripts::Sessions().at(0);
  EXPECT_EQ(session.unusedSteps, std::vector<std::string>{"wait 40 ms"});
  EXPECT_EQ(Host::CountOf("modalStepFailed"), 0);
  EXPECT_TRUE(std::filesystem::exists(picture));
}

TEST_F(ModalTest, ALeftClickOnRowThreePicksIt) {
  RunList({ModalStep::Type("model 499"), ModalStep::TreeClick(3)});
  EXPECT_EQ(picked_, "Model 3499");
  EXPECT_TRUE(ModalScripts::Sessions().at(0).unusedSteps.empty());
}

// The steps run out with the window open: the user closes it, nothing is picked.
TEST_F(ModalTest, AScriptThatEndsOpenClosesAsTheUser) {
  EXPECT_EQ(RunList({ModalStep::Type("model"), ModalStep::Wait(100)}), -1);
  EXPECT_EQ(ModalScripts::Sessions().at(0).endedBy, "scriptEnd");
  EXPECT_EQ(Host::CountOf("unexpectedModal"), 0);
}

TEST_F(ModalTest, AStepThatCannotActIsLoggedAndTheSessionGoesOn) {
  RunList({ModalStep::TreeClickBelowRows(), ModalStep::TreeClick(900), ModalStep::Key(KEY_ENTER)});
  EXPECT_EQ(picked_, "Model 0001");
  EXPECT_EQ(Host::CountOf("modalStepFailed"), 2);
}

TEST_F(ModalTest, WithoutAScriptTheHostClosesTheDialog) {
  FilteredListDialog dialog(host_test::NumberedNames(10));
  EXPECT_TRUE(dialog.Open(DLG_TYPE_MODAL_RESIZEABLE, kPluginId, -1, -1, 380, 460));
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(dialog.Picked(), -1);
  EXPECT_EQ(Host::CountOf("unexpectedModal"), 1);
  EXPECT_EQ(ModalScripts::Sessions().back().endedBy, "unscripted");
}

TEST_F(ModalTest, ScriptsAreTakenByPluginIdBeforeAnyDialogs) {
  ModalScripts::Script({ModalStep::Key(KEY_ENTER)}, 0);
  ModalScripts::Script({ModalStep::Key(KEY_DOWN), ModalStep::Key(KEY_ENTER)}, kPluginId);
  FilteredListDialog dialog(host_test::NumberedNames(10));
  dialog.Open(DLG_TYPE_MODAL_RESIZEABLE, kPluginId, -1, -1, 380, 460);
  EXPECT_EQ(dialog.Name(dialog.Picked()), "Model 0002");
  FilteredListDialog other(host_test::NumberedNames(10));
  other.Open(DLG_TYPE_MODAL_RESIZEABLE, kPluginId + 1, -1, -1, 380, 460);
  EXPECT_EQ(other.Name(other.Picked()), "Model 0001");
}

}  // namespace
