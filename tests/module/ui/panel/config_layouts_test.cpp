// The configuration panel's mode layouts on the stand-in: the custom grid's rows per lens type, its
// gadget kinds and values, the database layout's groups and tab eyes, dynamic eye ids restarting
// at 6000, the tab names from the projector's description, and mode and lens-type switches of an
// open panel without a gadget-tree error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config_panel_fixture.h"
#include "dialog_control.h"
#include "host_control.h"
#include "ui/panel/config_layouts.h"
#include "ui/panel/config_panel.h"

using namespace cinema;
using namespace cinema_test;

namespace {

using config_panel_test::PanelHostTest;

// Builds the layouts in two ways: on a local dialog, inside a group opened by hand, and on the
// shared panel opened for a projector. Either way the tests take a snapshot of the gadget tree and
// search it with these helpers, which visit a node before its children and so return results in
// layout order. The pointers they hand out lead into that snapshot, which has to outlive them. The
// tests that rebuild a layout also check that the host logged no gadget error.
const GadgetNode* FindNode(const GadgetNode& node, const std::function<bool(const GadgetNode&)>& match) {
  if (match(node)) return &node;
  for (const GadgetNode& child : node.children)
    if (const GadgetNode* found = FindNode(child, match)) return found;
  return nullptr;
}

// Appends to `out` without clearing it, and the node itself is tested as well as everything below
// it.
void Collect(const GadgetNode& node, const std::string& kind, std::vector<const GadgetNode*>& out) {
  if (node.kind == kind) out.push_back(&node);
  for (const GadgetNode& child : node.children) Collect(child, kind, out);
}

std::vector<std::string> Texts(const GadgetNode& node) {
  std::vector<const GadgetNode*> nodes;
  Collect(node, "staticText", nodes);
  std::vector<std::string> texts;
  for (const GadgetNode* n : nodes) texts.push_back(n->text);
  return texts;
}

// Eye areas of a tree in layout order: (gadget id, eye id).
std::vector<std::pair<Int32, Int32>> Eyes(const GadgetNode& root) {
  std::vector<const GadgetNode*> areas;
  Collect(root, "userArea", areas);
  // The cast leaves out user areas that are no eyes, such as the lists and the card.
  std::vector<std::pair<Int32, Int32>> eyes;
  for (const GadgetNode* a : areas)
    if (auto* eye = dynamic_cast<EyeToggleArea*>(a->area)) eyes.emplace_back(a->id, eye->eyeId);
  return eyes;
}

// The local dialogs have no projector, so the helpers set the mode by hand before they build. Each
// opens the group id that the content belongs to, which lets a test flush that group later and
// build again.
class ConfigLayoutsTest : public PanelHostTest {
 protected:
  // Builds one mode's content into its group of a dialog that is never opened.
  void BuildCustom(ProjectorConfigDialog& d) {
    d.customMode = true;
    ASSERT_TRUE(d.GroupBegin(kPanelCustomGroup, BFH_SCALEFIT, 1, 0));
    d.BuildCustomFieldGrid();
    d.GroupEnd();
  }
  void BuildDatabase(ProjectorConfigDialog& d) {
    d.customMode = false;
    ASSERT_TRUE(d.GroupBegin(kPanelDatabaseGroup, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0));
    d.BuildDatabaseLayout();
    d.GroupEnd();
  }
};

TEST_F(ConfigLayoutsTest, OpticsRowsFollowTheLensType) {
  const std::vector<std::string> common = {"Show all", "Type", "Diameter (cm)"};
  const std::vector<std::string> shifts = {"Offset X from Center (cm)", "Offset Y from Center (cm)",
                                           "Max Shift Up (1 = half height)", "Max Shift Down (1 = half height)",
                                           "Max Shift Left (1 = half width)", "Max Shift Right (1 = half width)"};
  const struct {
    Int32 lens;
    std::string l1;
    std::vector<std::string> bent;
  } cases[] = {{0, "Protrusion (cm)", {}},
               {1, "L1 (cm)", {"L2 (cm)", "Rotation (deg)"}},
               {2, "L1 (cm)", {"L2 (cm)", "L3 (cm)", "Rotation (deg)"}}};
  for (const auto& c : cases) {
    ProjectorConfigDialog d;
    // The lens type has to be pending before the build, since the grid takes its rows from it; the
    // check on d.lensType confirms that it was picked up.
    d.pending.ints[kPendingLensTypeKey] = c.lens;
    BuildCustom(d);
    EXPECT_EQ(d.lensType, c.lens);
    const GadgetNode tree = Dialogs::Tree(d);
    const GadgetNode* optics = FindNode(tree, [](const GadgetNode& n) { return n.title == "Optics"; });
    ASSERT_NE(optics, nullptr);
    // The labels are put together in row order: common rows, the first length, the shifts, the
    // bent-lens rows, then the throw ratios. That makes 12 labels for lens type 0, 14 for type 1
    // and 15 for type 2.
    std::vector<std::string> expected = common;
    expected.push_back(c.l1);
    expected.insert(expected.end(), shifts.begin(), shifts.end());
    expected.insert(expected.end(), c.bent.begin(), c.bent.end());
    expected.push_back("Throw Ratio min");
    expected.push_back("Throw Ratio max");
    EXPECT_EQ(Texts(*optics), expected) << "lens type " << c.lens;
    EXPECT_EQ(optics->borderLeft, 20);
    EXPECT_EQ(optics->borderBottom, 10);
    EXPECT_EQ(optics->border, BORDER_GROUP_IN);
  }
}

TEST_F(ConfigLayoutsTest, CustomGridHasItsSectionsGadgetKindsAndTheLensCombo) {
  ProjectorConfigDialog d;
  BuildCustom(d);
  const GadgetNode tree = Dialogs::Tree(d);
  std::vector<std::string> titles;
  std::vector<const GadgetNode*> groups;
  Collect(tree, "group", groups);
  // Groups without a title only arrange gadgets, so they are left out of the comparison.
  for (const GadgetNode* g : groups)
    if (!g->title.empty()) titles.push_back(g->title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Projector body", "Matrix", "Optics", "Frame"}));
  EXPECT_EQ(Dialogs::Gadget(d, 1151)->kind, "checkbox");
  EXPECT_EQ(Dialogs::Gadget(d, 1121)->kind, "editNumberArrows");
  EXPECT_EQ(Dialogs::Gadget(d, 1112)->initWidth, 70);
  const auto lens = Dialogs::Gadget(d, kPanelLensType);
  ASSERT_TRUE(lens);
  EXPECT_EQ(lens->items, (std::vector<std::pair<Int32, std::string>>{
                             {0, "Straight"}, {1, "90 degrees"}, {2, "180 degrees"}}));
  // A new dialog starts at lens type 0, whose grid has no gadget 1143.
  EXPECT_FALSE(Dialogs::Gadget(d, 1143));
  // The Show all eye is a member of the dialog with a fixed id, unlike the eyes that are created
  // during a build.
  EXPECT_EQ(Dialogs::Gadget(d, kPanelShowAllEye)->area, &d.showAllEye);
}

TEST_F(ConfigLayoutsTest, EyeAreasTakeIdsFrom6000AgainInEachBuild) {
  ProjectorConfigDialog d;
  BuildCustom(d);
  auto eyes = Eyes(Dialogs::Tree(d));
  ASSERT_EQ(eyes.size(), 27u);  // Show all, 4 sections, 22 fields at lens type 0
  EXPECT_EQ(eyes[0], std::make_pair(kPanelShowAllEye, kEyeShowAll));
  EXPECT_EQ(eyes[1], std::make_pair(6000, 2001));
  EXPECT_EQ(eyes[2], std::make_pair(6001, 1301));
  // 26 eyes are created in the build, so their ids run from 6000 to 6025. The Show all eye is the
  // 27th in the tree but not in eyeAreas.
  EXPECT_EQ(eyes.back().first, 6025);
  EXPECT_EQ(d.eyeAreas.size(), 26u);

  // The group is emptied before its eye areas are destroyed, because the gadgets in it still point
  // at them. Once they are gone the next build starts at 6000 again.
  d.LayoutFlushGroup(kPanelCustomGroup);
  d.LayoutChanged(kPanelCustomGroup);
  d.DestroyEyeAreas();
  BuildDatabase(d);
  eyes = Eyes(Dialogs::Tree(d));
  EXPECT_EQ(eyes, (std::vector<std::pair<Int32, Int32>>{{kPanelShowAllEye, kEyeShowAll}, {6000, 1022}, {6001, 1023}}));
  EXPECT_TRUE(Host::Log("gadgetError").empty());
}

TEST_F(ConfigLayoutsTest, DatabaseLayoutHoldsTheListsTheCardAndTheTabEyes) {
  ProjectorConfigDialog d;
  // Uses the model without a series, which has to end up selected in the list data all the same.
  d.pending.ints[kPendingBrandKey] = config_panel_test::kNova;
  d.pending.ints[kPendingModelKey] = config_panel_test::kLoose;
  BuildDatabase(d);
  const auto lists = Dialogs::Gadget(d, kPanelListsGroup);
  ASSERT_TRUE(lists);
  // Stops here unless both lists are present, as the next lines index them.
  ASSERT_EQ(lists->children.size(), 2u);
  EXPECT_EQ(lists->children[0].area, &d.seriesList);
  EXPECT_EQ(lists->children[1].area, &d.modelList);
  EXPECT_EQ(lists->spaceX, 0);
  EXPECT_EQ(Dialogs::Gadget(d, kPanelSpecCard)->area, &d.specCard);
  EXPECT_EQ(Dialogs::Gadget(d, kPanelSpecCard)->initHeight, 158);
  EXPECT_EQ(d.listData.selectedModelId, config_panel_test::kLoose);
  // The list works on the dialog's own data through a pointer, not on a copy.
  EXPECT_EQ(d.seriesList.listData, &d.listData);
  EXPECT_EQ(d.seriesList.gadgetId, kPanelSeriesList);
  EXPECT_EQ(d.modelList.gadgetId, kPanelModelList);
  const GadgetNode tree = Dialogs::Tree(d);
  const GadgetNode* tabs = FindNode(tree, [](const GadgetNode& n) { return n.title == "Tabs visible in AM"; });
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(Texts(*tabs), (std::vector<std::string>{"Show all", "Display", "Spec"}));
}

TEST_F(ConfigLayoutsTest, TabNamesComeFromTheDescriptionElseTheFallback) {
  // Has to run before the plugin path is set, because afterwards the same id resolves to "Optics".
  EXPECT_EQ(ResolveTabGroupName(5200, "fallback").ToUtf8(), "fallback");  // no module resources yet
  Host::SetPluginPath(KESTROVE_SOURCE_DIR);  // res/description/projector.json
  EXPECT_EQ(ResolveTabGroupName(5200, "fallback").ToUtf8(), "Optics");
  EXPECT_EQ(ResolveTabGroupName(4000, "fallback").ToUtf8(), "Display");
  // An id that the description does not name gives the caller's fallback even with the resources
  // in place.
  EXPECT_EQ(ResolveTabGroupName(4321, "Spec").ToUtf8(), "Spec");
}

TEST_F(ConfigLayoutsTest, ModeVisibilityShowsOneModeGroupAndTheBrandRowOnlyInDatabaseMode) {
  BaseObject* projector = AddProjector("P1");
  Select({projector});
  ProjectorConfigDialog& panel = ConfigPanel();
  ASSERT_TRUE(OpenConfigPanel(projector));
  // Starts with custom mode because the projector is in catalogue mode, so both passes are real
  // switches. The gadgets of the other mode stay in the tree and are only hidden; the brand row
  // and its label have to follow separately from the mode groups.
  for (bool custom : {true, false}) {
    ASSERT_TRUE(Dialogs::Choose(panel, kPanelType, custom ? 1 : 0));
    EXPECT_EQ(Dialogs::Gadget(panel, kPanelDatabaseGroup)->hidden, custom);
    EXPECT_EQ(Dialogs::Gadget(panel, kPanelBrand)->hidden, custom);
    EXPECT_EQ(Dialogs::Gadget(panel, kPanelBrandLabel)->hidden, custom);
    EXPECT_EQ(Dialogs::Gadget(panel, kPanelScrollGroup)->hidden, !custom);
  }
}

TEST_F(ConfigLayoutsTest, SwitchingModesAndLensTypesAndReopeningKeepsTheGadgetTreeSound) {
  BaseObject* projector = AddProjector("P1");
  Select({projector});
  ProjectorConfigDialog& panel = ConfigPanel();
  ASSERT_TRUE(OpenConfigPanel(projector));
  // Custom mode is entered twice, so its content is built once more after a stay in the other
  // mode. A leftover gadget or a reused id would show in the error log read at the end.
  ASSERT_TRUE(Dialogs::Choose(panel, kPanelType, 1));
  ASSERT_TRUE(Dialogs::Choose(panel, kPanelType, 0));
  ASSERT_TRUE(Dialogs::Choose(panel, kPanelType, 1));
  ASSERT_TRUE(Dialogs::Choose(panel, kPanelLensType, 2));
  EXPECT_EQ(panel.lensType, 2);
  EXPECT_TRUE(Dialogs::Gadget(panel, 1144));
  // Apply is not clicked before closing, so the rows for lens type 2 must come back from the edits
  // the panel still holds.
  ASSERT_TRUE(panel.Close());
  ASSERT_TRUE(OpenConfigPanel(projector));
  EXPECT_TRUE(Dialogs::Gadget(panel, 1144));  // the working lens type came back
  EXPECT_EQ(Eyes(Dialogs::Tree(panel)).front(), std::make_pair(kPanelShowAllEye, kEyeShowAll));
  EXPECT_TRUE(Host::Log("gadgetError").empty());
}

TEST_F(ConfigLayoutsTest, EyeStatesSurviveAModeSwitch) {
  BaseObject* projector = AddProjector("P1", true);
  Select({projector});
  ProjectorConfigDialog& panel = ConfigPanel();
  ASSERT_TRUE(OpenConfigPanel(projector));
  ASSERT_TRUE(panel.customMode);
  const auto eyes = Eyes(Dialogs::Tree(panel));
  // The third eye is the first field's, after Show all and the first section. Its gadget id is
  // read from the tree because such ids are handed out anew in each build.
  ASSERT_EQ(eyes[2].second, 1301);
  EXPECT_TRUE(Dialogs::ClickArea(panel, eyes[2].first, 10, 8));
  EXPECT_FALSE(panel.IsEyeOpen(1301));
  ASSERT_TRUE(Dialogs::Choose(panel, kPanelType, 0));
  ASSERT_TRUE(Dialogs::Choose(panel, kPanelType, 1));
  // Asked by eye id, since the gadget ids found above belong to a layout that has been replaced.
  EXPECT_FALSE(panel.IsEyeOpen(1301));
  // Eye 2001 reads closed along with field 1301, while eye 2002 is untouched.
  EXPECT_FALSE(panel.IsEyeOpen(2001));
  EXPECT_TRUE(panel.IsEyeOpen(2002));
}

}  // namespace
