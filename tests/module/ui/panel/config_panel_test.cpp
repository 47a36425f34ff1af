// The configuration panel through its dialog: opening and rebinding, the Apply button, the Close
// question, Apply's writes, brand and model as a pair, mode rebuilds without gadget-tree errors, the
// header and card, and pictures of the panel in both themes (build/test-output/panel/).
#include <gtest/gtest.h>

#include <filesystem>

#include "config_panel_fixture.h"
#include "host_control.h"
#include "projector/projector_params.h"
#include "ui/panel/config_apply.h"
#include "ui/panel/config_panel.h"

using namespace cinema;
using cinema_test::Dialogs;
using cinema_test::Host;
using cinema_test::Modals;
using cinema_test::UserAreas;

namespace {

// Works the shared panel the way a user would: insert projectors, select them, open the panel,
// edit, then read the Apply caption, the projectors' data or the host's logs. Edits stay in the
// panel until Apply writes them to the selected projectors, or to the bound one when nothing is
// selected, so binding and selection are set separately. Answers to a question have to be scripted
// before the click that raises it. Drawing is checked by giving an area a size, painting it and
// reading its display list.
class ConfigPanelTest : public config_panel_test::PanelHostTest {
 protected:
  ProjectorConfigDialog& Panel() { return ConfigPanel(); }
  // The caption carries the number of pending changes: "Apply (2)" for two, plain "Apply" for
  // none.
  std::string ApplyCaption() { return Dialogs::Gadget(Panel(), kPanelApply)->text; }
  bool ApplyEnabled() { return Dialogs::Gadget(Panel(), kPanelApply)->enabled; }
  // A catalogue projector of brand Nova showing model `model`.
  BaseObject* AddCatalogue(const std::string& name, Int32 model) {
    // Brand and model are both stored before the panel opens, because it handles them as a pair.
    BaseObject* op = AddProjector(name);
    op->GetDataInstance()->SetInt32(PROJECTOR_BRAND_FILTER, config_panel_test::kNova);
    op->GetDataInstance()->SetInt32(PROJECTOR_CATALOGUE_ID, model);
    return op;
  }
  // Sends the command a click on a row of the model list would cause, so no row has to be laid out
  // or hit.
  void PickModel(Int32 model) {
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(kPanelActionKey, kModelRowAction);
    msg.SetInt32(kPanelValueKey, model);
    Panel().Command(kPanelModelList, msg);
  }
  // Counts over the whole test so far, not since the last click.
  int Questions() {
    int n = 0;
    for (const auto& record : Modals::Records()) n += record.kind == "question" ? 1 : 0;
    return n;
  }
  static std::vector<cinema_test::UserAreaOp> Texts(const GeUserArea& area) {
    std::vector<cinema_test::UserAreaOp> out;
    for (const auto& op : UserAreas::DisplayList(area)) {
      if (op.kind == "text") out.push_back(op);
    }
    return out;
  }
  // Matches the whole text and returns nullptr if there is none. The result points into `ops`, so
  // the caller keeps that vector in a variable.
  static const cinema_test::UserAreaOp* FindText(const std::vector<cinema_test::UserAreaOp>& ops,
                                                 const std::string& text) {
    for (const auto& op : ops) {
      if (op.text == text) return &op;
    }
    return nullptr;
  }
};

// Field edits arrive as commands the panel does not handle (Edit answers false); they only count.

TEST_F(ConfigPanelTest, RunningTheCommandTwiceLeavesOnePanel) {
  BaseObject* a = AddCatalogue("A", config_panel_test::kFull);
  Select({a});
  // Without a projector given, the panel binds to the selected one.
  EXPECT_TRUE(OpenConfigPanel(nullptr));
  EXPECT_TRUE(OpenConfigPanel(nullptr));
  int panels = 0;
  for (GeDialog* dialog : Dialogs::Open()) panels += dialog == &Panel() ? 1 : 0;
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(Panel().BoundProjector(), a);
  EXPECT_EQ(Dialogs::Window(Panel()).title, "Projector Configuration");
}

TEST_F(ConfigPanelTest, ButtonOnAnotherProjectorDropsEditsWithoutAQuestion) {
  BaseObject* a = AddProjector("A", true);
  BaseObject* b = AddProjector("B", true);
  Select({a});
  ASSERT_TRUE(OpenConfigPanel(a));
  Dialogs::Edit(Panel(), 1112, GeData(Float(42)));
  EXPECT_EQ(ApplyCaption(), "Apply (1)");
  // A remains the selection here; the projector passed in decides the binding. The pending width
  // of 42 is dropped and must not reach A.
  EXPECT_TRUE(OpenConfigPanel(b));
  EXPECT_EQ(Panel().BoundProjector(), b);
  EXPECT_EQ(ApplyCaption(), "Apply");
  EXPECT_EQ(Questions(), 0);
  EXPECT_NE(a->GetDataInstance()->GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH), 42.0);
}

TEST_F(ConfigPanelTest, SelectingALightUnbinds) {
  BaseObject* a = AddProjector("A", true);
  BaseObject* light = BaseObject::Alloc(5102);
  doc_->InsertObject(light);
  Select({a});
  ASSERT_TRUE(OpenConfigPanel(nullptr));
  Select({light});
  // Changing the selection does not tell the panel by itself. The event is raised and then pumped,
  // and the panel looks at its binding again.
  EventAdd();
  Host::Pump();
  EXPECT_EQ(Panel().BoundProjector(), nullptr);
  // An unbound panel falls back to database mode with its eyes open, although A was a custom
  // projector.
  EXPECT_FALSE(Panel().customMode);
  EXPECT_TRUE(Panel().IsEyeOpen(kEyeShowAll));
  EXPECT_EQ(ApplyCaption(), "Apply");
  EXPECT_FALSE(ApplyEnabled());
  EXPECT_FALSE(Panel().headerArea.hasTarget);
}

TEST_F(ConfigPanelTest, ADeletedProjectorReadsAsUnbound) {
  BaseObject* a = AddProjector("A", true);
  ASSERT_TRUE(OpenConfigPanel(a));
  // Taken out of the document before it is freed, so the document keeps no dangling entry.
  a->Remove();
  BaseObject::Free(a);
  EXPECT_EQ(Panel().BoundProjector(), nullptr);
  // No event is pumped in this test, so the button is refreshed by hand.
  Panel().UpdateApplyButton();
  EXPECT_FALSE(ApplyEnabled());
}

TEST_F(ConfigPanelTest, ApplyButtonFollowsSelectionAndPendingCount) {
  BaseObject* a = AddCatalogue("A", config_panel_test::kFull);
  BaseObject* b = AddCatalogue("B", config_panel_test::kGaps);
  Select({a});
  ASSERT_TRUE(OpenConfigPanel(a));
  EXPECT_EQ(ApplyCaption(), "Apply");
  EXPECT_FALSE(ApplyEnabled());
  // With a second projector selected, Apply has work to do even with nothing pending: it copies
  // the values shown to the others.
  Select({a, b});
  Panel().UpdateApplyButton();
  EXPECT_TRUE(ApplyEnabled());
  // A brand without models: the brand and the model (now none) both count.
  ASSERT_TRUE(Dialogs::Choose(Panel(), kPanelBrand, config_panel_test::kEmpty));
  EXPECT_EQ(ApplyCaption(), "Apply (2)");
}

TEST_F(ConfigPanelTest, CloseAsksWithTheCountAndDumpsOnce) {
  BaseObject* a = AddProjector("A", true);
  ASSERT_TRUE(OpenConfigPanel(a));
  Dialogs::Edit(Panel(), 1112, GeData(Float(31)));
  // The answer No keeps the panel open and the first edit pending, so the two edits after it bring
  // the count to 3.
  Modals::ScriptAnswers({MESSAGE_ANSWER_NO});
  Dialogs::Click(Panel(), kPanelClose);
  ASSERT_EQ(Modals::Records().size(), 1u);
  EXPECT_EQ(Modals::Records()[0].text, "Close without applying 1 change?");
  EXPECT_TRUE(Panel().IsOpen());
  Dialogs::Edit(Panel(), 1113, GeData(Float(21)));
  Dialogs::Edit(Panel(), 1114, GeData(Float(51)));
  Modals::ScriptAnswers({MESSAGE_ANSWER_YES});
  Dialogs::Click(Panel(), kPanelClose);
  // The records add up over the test, so the second question is entry 1.
  ASSERT_EQ(Modals::Records().size(), 2u);
  EXPECT_EQ(Modals::Records()[1].text, "Close without applying 3 changes?");
  EXPECT_FALSE(Panel().IsOpen());
  int dumps = 0;
  // rfind with position 0 tests for a prefix. There is one dump per press of the Close button,
  // whichever answer follows.
  for (const std::string& line : Host::ConsoleLines()) dumps += line.rfind("[QV] pending:", 0) == 0 ? 1 : 0;
  EXPECT_EQ(dumps, 2);
}

TEST_F(ConfigPanelTest, NothingPendingClosesSilentlyAndTheHostCloseNeverAsks) {
  BaseObject* a = AddProjector("A", true);
  ASSERT_TRUE(OpenConfigPanel(a));
  Dialogs::Click(Panel(), kPanelClose);
  EXPECT_FALSE(Panel().IsOpen());
  EXPECT_EQ(Questions(), 0);
  // With nothing pending there is no dump either.
  EXPECT_TRUE(Host::ConsoleLines().empty());
  ASSERT_TRUE(OpenConfigPanel(a));
  Dialogs::Edit(Panel(), 1112, GeData(Float(31)));
  // Closes through the host instead of the panel's button. One edit is pending, and still no
  // question comes up.
  EXPECT_TRUE(Dialogs::UserClose(Panel()));
  EXPECT_EQ(Questions(), 0);
}

TEST_F(ConfigPanelTest, CommandsWhileBusyAreIgnored) {
  BaseObject* a = AddProjector("A", true);
  ASSERT_TRUE(OpenConfigPanel(a));
  Panel().busy = true;
  // The command is answered as handled, so the host does nothing further with it, but the panel
  // stays open.
  EXPECT_TRUE(Panel().Command(kPanelClose, BaseContainer()));
  EXPECT_TRUE(Panel().IsOpen());
  // The panel outlives this test, so the flag must not stay set for the next one.
  Panel().busy = false;
}

TEST_F(ConfigPanelTest, ApplyWritesTheSameValuesToEverySelectedProjector) {
  BaseObject* a = AddProjector("A", true);
  BaseObject* b = AddProjector("B", true);
  BaseObject* c = AddProjector("C", true);
  Select({a, b, c});
  ASSERT_TRUE(OpenConfigPanel(a));
  Dialogs::Edit(Panel(), 1121, GeData(Int32(1280)));
  // This field is shown as a percentage and stored as a fraction: 75 is written as 0.75.
  Dialogs::Edit(Panel(), 1138, GeData(Float(75)));
  Dialogs::Click(Panel(), kPanelApply);
  for (BaseObject* op : {a, b, c}) {
    const BaseContainer* data = op->GetDataInstance();
    EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_MODE), 1);
    EXPECT_EQ(data->GetInt32(5001), 1280);
    EXPECT_DOUBLE_EQ(data->GetFloat(5208), 0.75);
    EXPECT_EQ(data->GetInt32(PROJECTOR_VISIBILITY_MASK), 67108855);  // every eye open
    // The default of false makes a key that was not written fail the check.
    for (Int32 id : {9001, 9002, 9003, 9004}) EXPECT_TRUE(data->GetBool(id, false)) << id;
  }
  EXPECT_EQ(ApplyCaption(), "Apply");
}

TEST_F(ConfigPanelTest, ApplyReachesTheSelectionOrElseTheBoundProjector) {
  BaseObject* a = AddProjector("A", true);
  BaseObject* b = AddProjector("B", true);
  BaseObject* c = AddProjector("C", true);
  // Opened for A while nothing is selected; the next line then selects B and C only. This keeps
  // the bound projector apart from the targets.
  ASSERT_TRUE(OpenConfigPanel(a));
  Select({b, c});
  Dialogs::Edit(Panel(), 1122, GeData(Int32(900)));
  Dialogs::Click(Panel(), kPanelApply);
  EXPECT_NE(a->GetDataInstance()->GetInt32(5002), 900);
  EXPECT_EQ(b->GetDataInstance()->GetInt32(5002), 900);
  EXPECT_EQ(c->GetDataInstance()->GetInt32(5002), 900);
  // With the selection empty, the same button writes to A, and B keeps the 900 from before.
  Select({});
  Dialogs::Edit(Panel(), 1122, GeData(Int32(700)));
  Dialogs::Click(Panel(), kPanelApply);
  EXPECT_EQ(a->GetDataInstance()->GetInt32(5002), 700);
  EXPECT_EQ(b->GetDataInstance()->GetInt32(5002), 900);
}

// A projector told of a model change takes the new model's default lens at its shortest throw; one
// that already showed the model keeps its throw ratio. So each target must hear its own old model.
TEST_F(ConfigPanelTest, EachTargetIsToldItsOwnPreviousModel) {
  BaseObject* a = AddCatalogue("A", config_panel_test::kFull);
  BaseObject* b = AddCatalogue("B", config_panel_test::kGaps);
  a->GetDataInstance()->SetInt32(PROJECTOR_LENS_ID, config_panel_test::kFullLens);
  b->GetDataInstance()->SetInt32(PROJECTOR_LENS_ID, config_panel_test::kGapsLens);
  // 1.9 lies within the range of both lenses, 1.2 to 2.0 and 1.4 to 2.2, so fitting it into the
  // new range would not change it. If A ends at 1.4, it was told of a model change.
  for (BaseObject* op : {a, b}) op->GetDataInstance()->SetFloat(PROJECTOR_THROW_RATIO, 1.9);
  Select({a, b});
  ASSERT_TRUE(OpenConfigPanel(a));
  PickModel(config_panel_test::kGaps);
  Dialogs::Click(Panel(), kPanelApply);
  for (BaseObject* op : {a, b}) {
    EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_CATALOGUE_ID), config_panel_test::kGaps);
    EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_LENS_ID), config_panel_test::kGapsLens);
  }
  // A went from Full to Gaps and starts at the shortest throw of the new lens. B already showed
  // Gaps, so its 1.9 stays.
  EXPECT_DOUBLE_EQ(a->GetDataInstance()->GetFloat(PROJECTOR_THROW_RATIO), 1.4);
  EXPECT_DOUBLE_EQ(b->GetDataInstance()->GetFloat(PROJECTOR_THROW_RATIO), 1.9);
}

TEST_F(ConfigPanelTest, DatabaseToCustomWithTheFrameOn) {
  BaseObject* a = AddCatalogue("A", config_panel_test::kFull);
  // The second target is in custom mode already, so Apply changes the mode of A only.
  BaseObject* custom = AddProjector("K", true);
  a->GetDataInstance()->SetBool(PROJECTOR_SHOW_THROW_RANGE, true);
  custom->GetDataInstance()->SetBool(PROJECTOR_SHOW_THROW_RANGE, true);
  Select({a, custom});
  ASSERT_TRUE(OpenConfigPanel(a));
  ASSERT_TRUE(Dialogs::Choose(Panel(), kPanelType, 1));
  Dialogs::Click(Panel(), 1151);  // a field edit: not handled, only counted
  Dialogs::Click(Panel(), kPanelApply);
  const BaseContainer* data = a->GetDataInstance();
  EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_MODE), 1);
  EXPECT_EQ(data->GetInt32(PROJECTOR_FRAME_CHOICE), 1);
  // The defaults are the opposite of the expected values here, so a missing entry cannot pass as a
  // written one.
  EXPECT_FALSE(data->GetBool(PROJECTOR_CUSTOM_FRAME_ON, true));
  EXPECT_FALSE(data->GetBool(PROJECTOR_SHOW_THROW_RANGE, true));
  // The flag is cleared by the change of mode, which this projector did not go through.
  EXPECT_TRUE(custom->GetDataInstance()->GetBool(PROJECTOR_SHOW_THROW_RANGE, false));
}

TEST_F(ConfigPanelTest, AStoredZeroIsCopiedAsZero) {
  BaseObject* a = AddProjector("A", true);
  BaseObject* b = AddProjector("B", true);
  // Zero is a real value here, and B holds 12, so the copy shows only if zero is not taken for
  // unset.
  a->GetDataInstance()->SetFloat(5203, 0.0);  // protrusion
  a->GetDataInstance()->SetFloat(5206, 2000);  // shift up written as a percent once too often
  b->GetDataInstance()->SetFloat(5203, 12.0);
  Select({a, b});
  ASSERT_TRUE(OpenConfigPanel(a));
  EXPECT_EQ(ApplyCaption(), "Apply");  // 2000 loads 10 and reads back 10: nothing pending
  // Nothing is pending, but two projectors are selected, so Apply still writes the loaded values
  // to both.
  Dialogs::Click(Panel(), kPanelApply);
  EXPECT_EQ(b->GetDataInstance()->GetFloat(5203), 0.0);
  // B receives the 10 the panel loaded, not the 2000 that A had stored.
  EXPECT_EQ(b->GetDataInstance()->GetFloat(5206), 10.0);
}

TEST_F(ConfigPanelTest, ABrandWithoutModelsIsNotAppliedAlone) {
  BaseObject* a = AddCatalogue("A", config_panel_test::kFull);
  Select({a});
  ASSERT_TRUE(OpenConfigPanel(a));
  ASSERT_TRUE(Dialogs::Choose(Panel(), kPanelBrand, config_panel_test::kEmpty));
  ASSERT_TRUE(Dialogs::Click(Panel(), kPanelApply));
  // Neither half of the pair is written: a new brand beside the old model would leave the
  // projector with a model of another brand.
  EXPECT_EQ(a->GetDataInstance()->GetInt32(PROJECTOR_BRAND_FILTER), config_panel_test::kNova);
  EXPECT_EQ(a->GetDataInstance()->GetInt32(PROJECTOR_CATALOGUE_ID), config_panel_test::kFull);
  // One change is still pending after the click, so the choice of brand is not lost without
  // notice.
  EXPECT_EQ(ApplyCaption(), "Apply (1)");
  bool shown = false;
  // Searches the whole status log, since other messages may come before or after this one.
  for (const auto& entry : Host::Log("status")) shown = shown || entry.text == kBrandNotAppliedText;
  EXPECT_TRUE(shown);
}

TEST_F(ConfigPanelTest, ModeSwitchesAndReopeningLeaveTheGadgetTreeWhole) {
  BaseObject* a = AddProjector("A", true);
  Select({a});
  ASSERT_TRUE(OpenConfigPanel(a));
  ASSERT_TRUE(Dialogs::Choose(Panel(), kPanelType, 0));
  ASSERT_TRUE(Dialogs::Choose(Panel(), kPanelType, 1));
  ASSERT_TRUE(Dialogs::Choose(Panel(), kPanelLensType, 2));
  // Gadget 1144 belongs to the grid of lens type 2, so it shows that the rows were rebuilt after
  // the choice.
  EXPECT_TRUE(Dialogs::Gadget(Panel(), 1144).has_value());
  Dialogs::UserClose(Panel());
  ASSERT_TRUE(OpenConfigPanel(a));
  EXPECT_EQ(Host::CountOf("gadgetError"), 0);
  EXPECT_TRUE(Dialogs::Gadget(Panel(), kPanelShowAllEye).has_value());
  // Lens type 2 was not applied, yet the panel opens with it again.
  EXPECT_EQ(Panel().lensType, 2);
}

TEST_F(ConfigPanelTest, HeaderShowsTheSelectionLeftOfTheModeBadge) {
  BaseObject* a = AddCatalogue("A", config_panel_test::kFull);
  BaseObject* b = AddCatalogue("B", config_panel_test::kFull);
  BaseObject* c = AddCatalogue("C", config_panel_test::kFull);
  Select({a, b, c});
  ASSERT_TRUE(OpenConfigPanel(a));
  // The size is set by hand so that the positions below do not depend on how the window is laid
  // out.
  UserAreas::SetSize(Panel().headerArea, 400, 40);
  ASSERT_TRUE(UserAreas::Paint(Panel().headerArea));
  const auto texts = Texts(Panel().headerArea);
  const auto* mode = FindText(texts, "Database");
  const auto* count = FindText(texts, "3 selected");
  ASSERT_TRUE(mode && count);
  // Each badge's text starts 7 pixels into its pill; the pills are 6 pixels apart.
  const Int32 countRight = count->x1 - 7 + 14 + 7 * 10;
  // If the count text starts at x, its pill runs from x - 7 to x + 77: ten characters of 7 pixels
  // plus 7 pixels of padding on each side. The mode pill must begin 6 pixels after that.
  EXPECT_EQ(countRight + 6, mode->x1 - 7);
}

TEST_F(ConfigPanelTest, HeaderGradientAtOneAndTwoPixels) {
  ConfigHeaderArea header;
  // At a height of one pixel there is no gradient row to fill, so painting has to cope with zero
  // steps. At two pixels there is a single fill, on row 0.
  UserAreas::SetSize(header, 320, 1);
  ASSERT_TRUE(UserAreas::Paint(header));
  int rects = 0;
  for (const auto& op : UserAreas::DisplayList(header)) rects += op.kind == "rect" ? 1 : 0;
  EXPECT_EQ(rects, 0);
  UserAreas::SetSize(header, 320, 2);
  ASSERT_TRUE(UserAreas::Paint(header));
  std::vector<cinema_test::UserAreaOp> fills;
  for (const auto& op : UserAreas::DisplayList(header)) {
    if (op.kind == "rect") fills.push_back(op);
  }
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].y1, 0);
  EXPECT_EQ(fills[0].y2, 0);
}

TEST_F(ConfigPanelTest, CardCountsMissingValuesOfThePickedModel) {
  BaseObject* a = AddCatalogue("A", config_panel_test::kFull);
  Select({a});
  ASSERT_TRUE(OpenConfigPanel(a));
  PickModel(config_panel_test::kGaps);
  // Comes from the model just picked, not from the one stored in the projector, which has no
  // missing values.
  EXPECT_EQ(Panel().specCard.ncCount, 3);
  UserAreas::SetSize(Panel().specCard, 420, 158);
  ASSERT_TRUE(UserAreas::Paint(Panel().specCard));
  const auto texts = Texts(Panel().specCard);
  const auto* count = FindText(texts, "3 N.C");
  ASSERT_NE(count, nullptr);
  // The count is set against the right edge: five characters of 7 pixels and a margin of 12 put
  // its start at 420 - 35 - 12 = 373.
  EXPECT_EQ(count->x1, 420 - 7 * 5 - 12);
  EXPECT_EQ(ApplyCaption(), "Apply (1)");
  // Picking the stored model again leaves nothing pending, because changes are counted against
  // what the projector holds.
  PickModel(config_panel_test::kFull);
  EXPECT_EQ(ApplyCaption(), "Apply");
}

// Pictures of the panel in its states, light and dark.
TEST_F(ConfigPanelTest, PicturesOfThePanel) {
  const std::filesystem::path dir = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "panel";
  std::filesystem::create_directories(dir);
  BaseObject* a = AddCatalogue("Stage left", config_panel_test::kFull);
  BaseObject* b = AddProjector("Custom one", true);
  BaseObject* c = AddCatalogue("Stage right", config_panel_test::kFull);
  const auto save = [&](const std::string& name, bool boxes = false) {
    // The host paints asked-for redraws later; paint the panel's areas now.
    for (GeUserArea* area : {static_cast<GeUserArea*>(&Panel().headerArea), static_cast<GeUserArea*>(&Panel().specCard),
                             static_cast<GeUserArea*>(&Panel().seriesList), static_cast<GeUserArea*>(&Panel().modelList)}) {
      // The two lists belong to the database layout, so an area that no dialog holds at the moment
      // is skipped.
      if (area->GetDialog()) UserAreas::Paint(*area);
    }
    // The pictures are for looking at: the test checks that they can be saved, not what they show.
    EXPECT_TRUE(Dialogs::SavePng(Panel(), (dir / name).string(), boxes)) << name;
  };
  for (auto theme : {cinema_test::GuiTheme::Light, cinema_test::GuiTheme::Dark}) {
    const std::string suffix = theme == cinema_test::GuiTheme::Light ? "-light.png" : "-dark.png";
    // The theme is set before the panel opens, so the whole panel is built under it.
    cinema_test::Gui::SetTheme(theme);
    Select({});
    ASSERT_TRUE(OpenConfigPanel(nullptr));
    Dialogs::Resize(Panel(), 460, 640);
    save("unbound" + suffix);
    Select({a});
    ASSERT_TRUE(OpenConfigPanel(a));
    // The pick is never applied. Opening the panel for the next projector drops it, so the later
    // pictures start from stored values.
    PickModel(config_panel_test::kGaps);
    save("database-model-3nc" + suffix);
    save("database-boxes" + suffix, true);
    Select({b});
    ASSERT_TRUE(OpenConfigPanel(b));
    for (Int32 lens : {0, 1, 2}) {
      ASSERT_TRUE(Dialogs::Choose(Panel(), kPanelLensType, lens));
      save("custom-lens" + std::to_string(lens) + suffix);
    }
    Select({a, b, c});
    ASSERT_TRUE(OpenConfigPanel(a));
    save("three-selected" + suffix);
    // Closed at the end of each pass, so the next theme starts with a newly opened panel.
    Panel().Close();
  }
  // Covers the rebuilds of both passes, with their changes of mode, lens type and projector.
  EXPECT_EQ(Host::CountOf("gadgetError"), 0);
}

}  // namespace
