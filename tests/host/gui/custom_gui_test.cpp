// Custom GUIs in the Attribute Manager: Am::Open mounts one GUI per custom-GUI element in the host's
// call order with a tri-state decided by the type's own comparison, sizes it, turns 'bACT' into
// parameter sets on every node and 'fLAY' into a relayout, Refresh hands new values, and core
// message 604 reaches GUIs and core-message areas only at the pump after EventAdd.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::Dialogs;
using cinema_test::Host;
using cinema_test::UserAreaHost;

namespace {

// The first three constants are the ids under which SetUp registers the node, the data type and
// the GUI; the last two are element ids on the node's page.
constexpr Int32 kHolder = 990501;
constexpr Int32 kPairType = 990502;
constexpr Int32 kPairGui = 990503;
constexpr Int32 kPairElement = 2015;
constexpr Int32 kPlainElement = 2000;

// One log shared by nodes, areas, GUIs and the GUI plugin, so a test can check the order of calls
// across them. Tests clear it before the phase they compare.
std::vector<std::string> g_guiTrace;

// A value whose comparison sees `shown` only.
struct Pair : CustomDataType {
  Int32 shown = 0;
  // Copied with the value but left out of Compare; SetUp gives the two nodes 1 and 2 here to show
  // that this does not make them differ.
  Int32 ignored = 0;
};

class PairType : public CustomDataTypeClass {
 public:
  Int32 GetId() const override { return kPairType; }
  CustomDataType* AllocData() override { return new Pair(); }
  void FreeData(CustomDataType* data) override { delete static_cast<Pair*>(data); }
  Bool CopyData(const CustomDataType* src, CustomDataType* dst) override {
    *static_cast<Pair*>(dst) = *static_cast<const Pair*>(src);
    return true;
  }
  // Decides whether several nodes' values count as different. It compares instead of subtracting,
  // so extreme values cannot overflow.
  Int32 Compare(const CustomDataType* a, const CustomDataType* b) override {
    const Int32 x = static_cast<const Pair*>(a)->shown, y = static_cast<const Pair*>(b)->shown;
    return x < y ? -1 : x > y ? 1 : 0;
  }
};

PairType g_pairType;

GeData PairValue(Int32 shown, Int32 ignored = 0) {
  Pair p;
  p.shown = shown;
  p.ignored = ignored;
  return GeData(kPairType, p);
}

// Gives -1 when the value holds no Pair, so -1 should not be used as a real test value.
Int32 ShownOf(const GeData& value) {
  const auto* p = static_cast<const Pair*>(value.GetCustomDataType(kPairType));
  return p ? p->shown : -1;
}

// A node whose page has one element with the custom GUI and one without.
class Holder : public ObjectData {
 public:
  static NodeData* Alloc() { return new Holder(); }
  // Both elements are described, but just the second names a GUI through DESC_CUSTOMGUI, which is
  // why Am::Open mounts one.
  Bool GetDDescription(const GeListNode*, Description* desc, Int32& flags) override {
    BaseContainer plain = Description::GetParameterDefault(DA_LONG);
    desc->SetParameter(DescID(kPlainElement), plain, DescID());
    BaseContainer gui = Description::GetParameterDefault(kPairType);
    gui.SetInt32(DESC_CUSTOMGUI, kPairGui);
    gui.SetString(DESC_NAME, String("Pair"));
    desc->SetParameter(DescID(DescLevel(kPairElement, kPairType)), gui, DescID());
    flags |= DESCFLAGS_DESC_LOADED;
    return true;
  }
  // Logs one entry per node and set, so two posts to two nodes give four.
  Bool Message(GeListNode*, Int32 type, void* data) override {
    if (type == MSG_DESCRIPTION_POSTSETPARAMETER) g_guiTrace.push_back("node.PostSet");
    return true;
  }
};

// Logs its callbacks under its own name, which keeps several areas apart in the shared trace.
class ProbeArea : public GeUserArea {
 public:
  explicit ProbeArea(std::string name) : name_(std::move(name)) {}
  Bool Init() override {
    g_guiTrace.push_back(name_ + ".Init");
    return true;
  }
  // A minimum below what the layout gives: the area asks for 10 x 40 and, because its gadget
  // scales to fit, gets 194 x 52.
  Bool GetMinSize(Int32& w, Int32& h) override {
    w = 10;
    h = 40;
    return true;
  }
  void Sized(Int32 w, Int32 h) override { g_guiTrace.push_back(name_ + ".Sized " + std::to_string(w) + "x" + std::to_string(h)); }
  Bool CoreMessage(Int32 id, const BaseContainer&) override {
    g_guiTrace.push_back(name_ + ".Core " + std::to_string(id));
    return true;
  }

 private:
  std::string name_;
};

// Keeps the last value handed to SetData and logs each step of its life. User edits are imitated
// with Post, which reports to the parent and leaves `shown` alone.
class ProbeGui : public iCustomGui {
 public:
  ProbeGui(const BaseContainer& settings, CustomGuiData* plugin) : iCustomGui(settings, plugin), area_("area") {}
  Bool CreateLayout() override {
    g_guiTrace.push_back("CreateLayout " + GetSettings().GetString(DESC_NAME).ToUtf8());
    // Left, top, right and bottom. They come off the area's size: 200 - 2 - 4 = 194 wide and 60 -
    // 3 - 5 = 52 high.
    GroupBorderSpace(2, 3, 4, 5);
    // The gadget has to exist before an area can be attached to its id; && skips the attach if
    // adding it failed. USERAREA_COREMESSAGE is what lets core messages through to the area.
    return AddUserArea(1000, BFH_SCALEFIT | BFV_SCALEFIT | BFH_FIT | BFV_FIT) &&
           AttachUserArea(area_, 1000, USERAREA_COREMESSAGE);
  }
  Bool InitValues() override {
    g_guiTrace.push_back("InitValues");
    return true;
  }
  Bool SetData(const TriState<GeData>& tri) override {
    // With differing nodes this is the first node's value, and `differ` carries the rest of the
    // answer.
    shown = ShownOf(tri.GetValue());
    differ = tri.GetTri();
    g_guiTrace.push_back("SetData " + std::to_string(shown) + (differ ? " differ" : ""));
    return true;
  }
  TriState<GeData> GetData() override { return TriState<GeData>(PairValue(shown), differ); }
  Int32 CustomGuiWidth() override { return 200; }
  // Read from a field so that a test can change the height and then ask for a relayout.
  Int32 CustomGuiHeight() override { return height; }
  Bool CoreMessage(Int32 id, const BaseContainer&) override {
    g_guiTrace.push_back("gui.Core " + std::to_string(id));
    return true;
  }
  // Builds the message an edit sends: the gadget id, the new value and whether a drag is still
  // going on. The result is the parent's answer.
  Bool Post(Int32 value, bool dragging) {
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, 1000);
    msg.SetData(BFM_ACTION_VALUE, PairValue(value));
    msg.SetBool(BFM_ACTION_INDRAG, dragging);
    return SendParentMessage(msg);
  }

  Int32 shown = -1;
  bool differ = false;
  Int32 height = 60;
  ProbeArea area_;
};

class ProbeGuiPlugin : public CustomGuiData {
 public:
  Int32 GetId() const override { return kPairGui; }
  iCustomGui* Alloc(const BaseContainer& settings) override { return new ProbeGui(settings, this); }
  void Free(iCustomGui* gui) override {
    // Logged before the delete, so the entry precedes whatever the destruction itself may cause.
    g_guiTrace.push_back("Free");
    delete gui;
  }
};

class AmGuis : public ::testing::Test {
 protected:
  // The order matters: the node type must be registered before Alloc can make one, and the data
  // type before a Pair is stored in a parameter.
  void SetUp() override {
    Host::Reset();
    g_guiTrace.clear();
    ASSERT_TRUE(RegisterObjectPlugin(kHolder, String("Holder"), 0, Holder::Alloc, String(), nullptr, 0));
    ASSERT_TRUE(RegisterCustomDataTypePlugin(String("Pair"), 0, &g_pairType, 0));
    ASSERT_TRUE(RegisterCustomGuiPlugin(String("Pair"), 0, new ProbeGuiPlugin()));
    a_ = BaseObject::Alloc(kHolder);
    b_ = BaseObject::Alloc(kHolder);
    ASSERT_TRUE(a_ && b_);
    ASSERT_TRUE(a_->SetParameter(DescID(kPairElement), PairValue(7, 1), 0));
    ASSERT_TRUE(b_->SetParameter(DescID(kPairElement), PairValue(7, 2), 0));
  }
  void TearDown() override {
    // Ends the host's session while the nodes still exist; they are freed afterwards.
    Host::Reset();
    BaseObject::Free(a_);
    BaseObject::Free(b_);
  }
  // Looks the GUI up anew on each call, since opening again frees the old one. A pointer kept
  // across Am::Open would dangle. Null when nothing is mounted.
  static ProbeGui* Gui() {
    const auto mounted = Am::Mounted();
    return mounted.empty() ? nullptr : static_cast<ProbeGui*>(mounted.front().gui);
  }
  // Reads the value back from the node itself, so it shows what an edit stored and not what the
  // GUI displays.
  static Int32 Shown(BaseObject* op) {
    GeData v;
    op->GetParameter(DescID(kPairElement), v);
    return ShownOf(v);
  }

  BaseObject* a_ = nullptr;
  BaseObject* b_ = nullptr;
};

}  // namespace

TEST_F(AmGuis, OpenMountsInTheHostsOrderWithTheTypesComparisonAndSizes) {
  const auto mounted = Am::Open({a_, b_});
  ASSERT_EQ(mounted.size(), 1u);  // the plain element has no GUI
  EXPECT_EQ(mounted[0].elementId, kPairElement);
  EXPECT_EQ(mounted[0].guiId, kPairGui);
  EXPECT_EQ(mounted[0].width, 200);
  EXPECT_EQ(mounted[0].height, 60);
  // `ignored` differs, but the type's comparison sees only `shown`: the values do not differ.
  const std::vector<std::string> expected = {"CreateLayout Pair", "area.Init", "SetData 7", "InitValues",
                                             "area.Sized 194x52"};
  // The value arrives before InitValues and the area is sized last, so neither CreateLayout nor
  // Init can rely on a value or a size.
  EXPECT_EQ(g_guiTrace, expected);

  const auto layout = Dialogs::Layout(*mounted[0].gui);
  EXPECT_TRUE(layout.borderSet);
  EXPECT_EQ(layout.borderLeft + layout.borderRight, 6);
  ASSERT_EQ(layout.gadgets.size(), 1u);
  EXPECT_EQ(layout.gadgets[0].kind, "userArea");
  // The four layout flags from CreateLayout combined.
  EXPECT_EQ(layout.gadgets[0].flags, 63);
  EXPECT_EQ(layout.gadgets[0].userAreaFlags, USERAREA_COREMESSAGE);
  EXPECT_EQ(layout.gadgets[0].area, &Gui()->area_);
  // The GUI is itself the dialog that owns the area.
  EXPECT_EQ(Gui()->area_.GetDialog(), mounted[0].gui);
  EXPECT_EQ(Gui()->area_.GetId(), 1000);

  // A differing shown value makes the tri-state; an explicit width wins over the GUI's.
  ASSERT_TRUE(b_->SetParameter(DescID(kPairElement), PairValue(8), 0));
  g_guiTrace.clear();
  // The null node is skipped; the remaining two show 7 and 8.
  const auto again = Am::Open({a_, nullptr, b_}, 320);
  EXPECT_EQ(g_guiTrace.front(), "Free");  // the previous session ends first
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].width, 320);
  // A tri-state keeps the first node's value, 7, next to the flag that says the nodes differ.
  EXPECT_EQ(Gui()->shown, 7);
  EXPECT_TRUE(Gui()->differ);
}

TEST_F(AmGuis, ActionSetsEveryNodeAndLayoutAsksTheSizesAgain) {
  Am::Open({a_, b_});
  ProbeGui* gui = Gui();
  ASSERT_TRUE(gui);
  g_guiTrace.clear();
  EXPECT_TRUE(gui->Post(3, true));
  EXPECT_TRUE(gui->Post(4, false));
  const auto posts = Am::Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_TRUE(posts[0].live);
  EXPECT_FALSE(posts[1].live);
  EXPECT_EQ(posts[1].gadgetId, 1000);
  EXPECT_EQ(posts[1].nodesSet, 2);
  EXPECT_EQ(ShownOf(posts[0].value), 3);
  EXPECT_EQ(Shown(a_), 4);
  EXPECT_EQ(Shown(b_), 4);
  // Two posts, each set on two nodes; the post made during the drag sets the parameters too.
  EXPECT_EQ(std::count(g_guiTrace.begin(), g_guiTrace.end(), "node.PostSet"), 4);
  // No refresh by itself: the GUI still shows what it was given.
  EXPECT_EQ(gui->shown, 7);
  EXPECT_EQ(Am::Refresh(), 1);
  EXPECT_EQ(gui->shown, 4);

  // A node freed while mounted is left out; the other still takes the edit.
  BaseObject::Free(b_);
  EXPECT_TRUE(gui->Post(5, false));
  // The post still succeeds with a single node left to take it.
  EXPECT_EQ(Am::Posts().back().nodesSet, 1);

  gui->height = 90;
  BaseContainer relayout(BFM_LAYOUT_CHANGED);
  EXPECT_TRUE(gui->SendParentMessage(relayout));
  const auto layouts = Host::Log("amLayout");
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0].id, kPairElement);
  EXPECT_EQ(Am::Mounted()[0].height, 90);
  // The new height less the top and bottom border: 90 - 3 - 5 = 82.
  EXPECT_EQ(gui->area_.GetHeight(), 82);

  Am::Close();
  EXPECT_TRUE(Am::Mounted().empty());
  EXPECT_EQ(g_guiTrace.back(), "Free");
}

TEST_F(AmGuis, ChangeMessageArrivesAtThePumpAfterEventAdd) {
  Am::Open({a_});
  // A plain dialog with one area asking for core messages and one that does not.
  GeDialog dialog;
  ProbeArea wants("wants"), quiet("quiet");
  ASSERT_TRUE(dialog.AddUserArea(1, 0));
  ASSERT_TRUE(dialog.AddUserArea(2, 0));
  ASSERT_TRUE(dialog.AttachUserArea(wants, 1, USERAREA_COREMESSAGE));
  ASSERT_TRUE(dialog.AttachUserArea(quiet, 2, 0));
  // Mounting and attaching have already logged their own calls, which would spoil the comparison
  // below.
  g_guiTrace.clear();

  EventAdd();
  Host::Advance(100);
  EXPECT_TRUE(g_guiTrace.empty());  // only the pump delivers
  Host::Pump();
  // The mounted GUI comes first, then its area, then the plain dialog's. `quiet` is absent because
  // it was attached without USERAREA_COREMESSAGE.
  const std::vector<std::string> expected = {"gui.Core 604", "area.Core 604", "wants.Core 604"};
  EXPECT_EQ(g_guiTrace, expected);
  g_guiTrace.clear();
  Host::Pump();
  EXPECT_TRUE(g_guiTrace.empty());  // once per EventAdd
}

TEST(Dialog, GadgetTreeChecksAttachAndDestroy) {
  Host::Reset();
  GeDialog dialog;
  auto area = std::make_unique<ProbeArea>("a");
  ProbeArea other("b");
  ASSERT_TRUE(dialog.AddUserArea(1, 0));
  EXPECT_FALSE(dialog.AddUserArea(1, 0));  // id taken
  EXPECT_FALSE(dialog.AttachUserArea(*area, 7));  // no such gadget
  ASSERT_TRUE(dialog.AttachUserArea(*area, 1));
  EXPECT_FALSE(dialog.AttachUserArea(other, 1));  // the gadget has an area
  // Three calls have failed by now but two errors are logged, so a false result does not imply a
  // log entry.
  EXPECT_EQ(Host::CountOf("gadgetError"), 2);

  EXPECT_TRUE(dialog.ActivateGadget(1));
  EXPECT_TRUE(area->HasFocus());
  EXPECT_FALSE(dialog.ActivateGadget(9));
  EXPECT_EQ(Dialogs::Layout(dialog).activeGadget, 1);
  // Focus belongs to one area at a time: giving it to `other`, which is attached to no dialog,
  // takes it from `area`.
  UserAreaHost::SetFocus(&other);
  EXPECT_FALSE(area->HasFocus());
  EXPECT_TRUE(other.HasFocus());

  area.reset();  // destroyed while attached
  EXPECT_EQ(Host::CountOf("gadgetError"), 3);
  // The gadget stays in the tree with its area pointer cleared, so the dialog keeps no dangling
  // pointer.
  EXPECT_EQ(Dialogs::Layout(dialog).gadgets[0].area, nullptr);
  EXPECT_FALSE(dialog.SendParentMessage(BaseContainer(BFM_ACTION)));  // not mounted: no parent
}

TEST(TriStateValues, DifferOnlyByEquality) {
  TriState<GeData> tri;
  EXPECT_TRUE(tri.IsEmpty());
  tri.Add(GeData(Int32(3)));
  tri.Add(GeData(Int32(3)));
  EXPECT_FALSE(tri.GetTri());
  tri.Add(GeData(Int32(4)));
  // Adding the first value again does not undo the difference that 4 made, and GetValue still
  // gives the first value, 3.
  tri.Add(GeData(Int32(3)));
  EXPECT_TRUE(tri.GetTri());
  EXPECT_EQ(tri.GetValue().GetInt32(), 3);
}
