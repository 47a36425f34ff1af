// The pending changes inside an open panel: what the custom gadgets get, a stored 0 copied to a
// selection as 0, a 2000 shift limit loading 10 with nothing pending, the console dump of the edits
// and nothing counted without a bound projector.
#include <gtest/gtest.h>

#include "config_panel_fixture.h"
#include "dialog_control.h"
#include "host_control.h"
#include "ui/panel/config_panel.h"
#include "ui/panel/pending_changes.h"

using namespace cinema;
using namespace cinema_test;

namespace {

using PendingChangesPanelTest = config_panel_test::PanelHostTest;

// The parameters are set before the panel opens, since opening loads them into the gadgets. The
// limits are wide enough to leave stored values unclamped: 1e18 either way for floats and the full
// Int32 range for integers. A pending count of 0 shows that values read back from the gadgets
// equal the ones loaded.
TEST_F(PendingChangesPanelTest, CustomGadgetsGetTheWorkingValuesWithTheirLimits) {
  BaseObject* projector = AddProjector("P1", true);
  projector->GetDataInstance()->SetFloat(5102, 42.5);
  projector->GetDataInstance()->SetInt32(5001, 3840);
  Select({projector});
  ProjectorConfigDialog& panel = ConfigPanel();
  ASSERT_TRUE(OpenConfigPanel(projector));
  const auto width = Dialogs::Gadget(panel, 1112);
  EXPECT_DOUBLE_EQ(width->value, 42.5);
  EXPECT_DOUBLE_EQ(width->min, -1e18);
  EXPECT_DOUBLE_EQ(width->max, 1e18);
  EXPECT_DOUBLE_EQ(width->step, 1);
  EXPECT_EQ(width->format, 0);
  const auto resolution = Dialogs::Gadget(panel, 1121);
  EXPECT_DOUBLE_EQ(resolution->value, 3840);
  EXPECT_DOUBLE_EQ(resolution->min, -2147483648.0);
  EXPECT_DOUBLE_EQ(resolution->max, 2147483647.0);
  EXPECT_EQ(panel.PendingCount(), 0);
}

TEST_F(PendingChangesPanelTest, AStoredZeroIsCopiedToTheSelectionAsZero) {
  BaseObject* source = AddProjector("A", true);
  BaseObject* target = AddProjector("B", true);
  source->GetDataInstance()->SetFloat(5203, 0);
  target->GetDataInstance()->SetFloat(5203, 12);
  Select({source, target});
  ProjectorConfigDialog& panel = ConfigPanel();
  ASSERT_TRUE(OpenConfigPanel(source));
  EXPECT_DOUBLE_EQ(Dialogs::Gadget(panel, 1133)->value, 0);
  // No count in the label means nothing is pending, yet the button can be clicked because a second
  // projector is selected. With a single projector and nothing pending it is disabled.
  EXPECT_EQ(Dialogs::Gadget(panel, kPanelApply)->text, "Apply");
  ASSERT_TRUE(Dialogs::Click(panel, kPanelApply));
  // Had the stored 0 been taken for a missing value, the target would keep its 12 or receive a
  // default.
  EXPECT_DOUBLE_EQ(target->GetDataInstance()->GetFloat(5203), 0);
  EXPECT_DOUBLE_EQ(source->GetDataInstance()->GetFloat(5203), 0);
}

// The percent rule reads 2000 as 20 and caps it at 10. The baseline is taken after the rule, so
// the corrected value isn't counted as an edit although it differs from the stored one.
TEST_F(PendingChangesPanelTest, AShiftLimitStoredAs2000LoadsTenWithNothingPending) {
  BaseObject* projector = AddProjector("P1", true);
  projector->GetDataInstance()->SetFloat(5206, 2000);
  Select({projector});
  ProjectorConfigDialog& panel = ConfigPanel();
  ASSERT_TRUE(OpenConfigPanel(projector));
  EXPECT_DOUBLE_EQ(Dialogs::Gadget(panel, 1136)->value, 10);
  EXPECT_EQ(panel.PendingCount(), 0);
  EXPECT_FALSE(Dialogs::Gadget(panel, kPanelApply)->enabled);
  Dialogs::Edit(panel, 1137, GeData(Float(75)));  // field edits are not handled commands
  EXPECT_EQ(panel.PendingCount(), 1);
  EXPECT_EQ(Dialogs::Gadget(panel, kPanelApply)->text, "Apply (1)");
}

TEST_F(PendingChangesPanelTest, TheDumpListsTheGadgetEditsOnOneConsoleLine) {
  BaseObject* projector = AddProjector("P1", true);
  projector->GetDataInstance()->SetFloat(5102, 30);
  projector->GetDataInstance()->SetInt32(5001, 1920);
  Select({projector});
  ProjectorConfigDialog& panel = ConfigPanel();
  ASSERT_TRUE(OpenConfigPanel(projector));
  Dialogs::Edit(panel, 1112, GeData(Float(32.5)));  // field edits are not handled commands
  Dialogs::Edit(panel, 1121, GeData(Int32(1280)));  // field edits are not handled commands
  // Eyes are kept in the pending values and not read from a field gadget, so the change is written
  // there directly.
  panel.pending.bools[1304] = false;
  // Drops what opening and editing may have logged, so that the dump can be checked as the sole
  // console line.
  Host::ClearLog();
  panel.DumpPending();
  const auto lines = Host::ConsoleLines();
  ASSERT_EQ(lines.size(), 1u);
  // Fields show their id with baseline and current value in brackets, floats with six decimals; an
  // eye shows just its id.
  EXPECT_EQ(lines[0], "[QV] pending: eye:1304 flt:1112[30.000000|32.500000] int:1121[1920|1280]");
}

TEST_F(PendingChangesPanelTest, NothingCountsOrPrintsWithoutABoundProjector) {
  ProjectorConfigDialog& panel = ConfigPanel();
  ASSERT_TRUE(OpenConfigPanel(nullptr));
  // A hidden eye would normally count as a change, so the 0 below comes from the missing
  // projector.
  panel.pending.bools[1020] = false;
  Host::ClearLog();
  EXPECT_EQ(panel.PendingCount(), 0);
  panel.DumpPending();
  EXPECT_TRUE(Host::ConsoleLines().empty());
  // This dialog was never opened and has no gadgets to read; counting must still work and give 0.
  ProjectorConfigDialog unbuilt;
  unbuilt.pending.bools[1020] = false;
  EXPECT_EQ(unbuilt.PendingCount(), 0);
}

}  // namespace
