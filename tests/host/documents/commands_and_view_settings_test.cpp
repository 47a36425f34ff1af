// Commands run and asked for their state as a menu does, the host's world preferences with their
// light ceilings and counted save, view settings a view can lack or refuse, render settings under
// a small-change undo, and the cache parent of generated objects.
#include <gtest/gtest.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Commands;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::Nodes;
using cinema_test::RenderSettings;

namespace {

// Each test drives the host through its public calls and reads the outcome back from return
// values, the host's log or a node's container. The steps share state held by the host, such as
// the active document, armed faults and world preferences, so the order of calls inside a test
// matters. The fixture resets the host before and after each test to keep one test's changes from
// reaching the next.
constexpr Int32 kCommandId = 990501;

// Counts its runs in an int owned by the test, because the command itself is handed over at
// registration. That int must outlive any call of the command.
class CountingViewCommand : public CommandData {
 public:
  explicit CountingViewCommand(int* runs) : runs_(runs) {}
  Bool Execute(BaseDocument*, GeListNode*) override { return ++*runs_ > 0; }
  // Without a document the state is 0, which makes CallCommand refuse to run it. With one it is
  // bit 30 plus bit 0, that is 1073741825, so the test can tell that the whole value comes through
  // and not just the low bit.
  Int32 GetState(BaseDocument* doc, GeListNode*) override { return doc ? (1 << 30) | 1 : 0; }

 private:
  int* runs_;
};

class CommandsAndSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { Host::Reset(); }
  void TearDown() override { Host::Reset(); }
};

TEST_F(CommandsAndSettingsTest, CommandsAreRunAndAskedForTheirStateAsAMenuDoes) {
  int runs = 0;
  ASSERT_TRUE(RegisterCommandPlugin(kCommandId, String("Counting"), 0, nullptr, String(""), new CountingViewCommand(&runs)));
  EXPECT_EQ(Commands::State(kCommandId), 0);  // no active document
  EXPECT_FALSE(CallCommand(kCommandId));      // disabled: not run
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  EXPECT_EQ(Commands::State(kCommandId), (1 << 30) | 1);
  EXPECT_TRUE(CallCommand(kCommandId));
  EXPECT_EQ(runs, 1);
  // No command was registered under this id: -1 sets that apart from the 0 of a known but disabled
  // command.
  EXPECT_EQ(Commands::State(990502), -1);

  // State was asked three times but only two entries are expected: the unknown id leaves none.
  // Entry 0 is the disabled answer, entry 1 the enabled one.
  const auto states = Host::Log("commandState");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1].id, kCommandId);
  EXPECT_EQ(states[1].text, std::to_string((1 << 30) | 1));
  // Both calls are logged, the refused one included, although the command ran once.
  EXPECT_EQ(Host::Log("command").size(), 2u);
}

TEST_F(CommandsAndSettingsTest, WorldPreferencesHoldTheCeilingsUntilResetAndMayBeMissing) {
  BaseContainer* prefs = GetWorldContainerInstance();
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(prefs->GetInt32(WPREF_MAX_VIEWPORT_LIGHTS), 8);
  EXPECT_EQ(prefs->GetInt32(WPREF_MAX_SHADOW_LIGHTS), 8);
  prefs->SetInt32(WPREF_MAX_SHADOW_LIGHTS, 30);
  // Fetching the container again shows the 30, so the pointer leads to the host's own preferences
  // and not to a copy.
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(WPREF_MAX_SHADOW_LIGHTS), 30);

  EXPECT_TRUE(SaveWorldPreferences());
  // Armed without a range, the fault breaks the next save.
  Faults::Arm("SaveWorldPreferences");
  EXPECT_FALSE(SaveWorldPreferences());
  Host::SetWorldPreferencesMissing(true);
  EXPECT_EQ(GetWorldContainerInstance(), nullptr);
  EXPECT_FALSE(SaveWorldPreferences());
  std::vector<Int32> results;
  // The id of a savePrefs entry carries the save's result, giving 1 for the good save, then 0 for
  // the fault and 0 for the missing container.
  for (const auto& e : Host::Log("savePrefs")) results.push_back(e.id);
  EXPECT_EQ(results, (std::vector<Int32>{1, 0, 0}));

  // The reset has to undo both changes: the container exists again and the ceiling is back from 30
  // to 8.
  Host::Reset();
  ASSERT_NE(GetWorldContainerInstance(), nullptr);
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(WPREF_MAX_SHADOW_LIGHTS), 8);
}

TEST_F(CommandsAndSettingsTest, AViewCanLackASettingOrRefuseToChangeIt) {
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  BaseDraw* view = doc->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  // Writing straight to the container bypasses GetParameter and SetParameter, so these starting
  // values are in place whatever faults are armed.
  view->GetDataInstance()->SetInt32(BASEDRAW_DATA_SUPERSAMPLING, 1);
  view->GetDataInstance()->SetInt32(BASEDRAW_DATA_SHADOW_MAP_SIZE, 1024);
  // The number after the colon limits a fault to one parameter id: reading 8010 (supersampling)
  // and writing 6222 (shadow map size) fail from the first hit on, while the opposite operations
  // keep working.
  Faults::Arm("BaseDraw.GetParameter:8010", 1, 100);
  Faults::Arm("BaseDraw.SetParameter:6222", 1, 100);

  // The 5 is a marker differing from the stored 1, so a failed read that still wrote its output
  // would show.
  GeData value(Int32(5));
  EXPECT_FALSE(view->GetParameter(DescID(BASEDRAW_DATA_SUPERSAMPLING), value));
  EXPECT_EQ(value.GetInt32(), 5);  // untouched
  ASSERT_TRUE(view->GetParameter(DescID(BASEDRAW_DATA_SHADOW_MAP_SIZE), value));
  EXPECT_EQ(value.GetInt32(), 1024);
  EXPECT_FALSE(view->SetParameter(DescID(BASEDRAW_DATA_SHADOW_MAP_SIZE), GeData(Int32(2048))));
  EXPECT_EQ(view->GetDataInstance()->GetInt32(BASEDRAW_DATA_SHADOW_MAP_SIZE), 1024);
  EXPECT_TRUE(view->SetParameter(DescID(BASEDRAW_DATA_SUPERSAMPLING), GeData(Int32(2))));
  EXPECT_EQ(view->GetDataInstance()->GetInt32(BASEDRAW_DATA_SUPERSAMPLING), 2);

  // Other nodes with the same ids are not views: unaffected.
  RenderData* settings = RenderSettings::Restore(doc);
  // These are the two ids armed above, here on render settings, where both calls must succeed.
  EXPECT_TRUE(settings->SetParameter(DescID(6222), GeData(Int32(7))));
  EXPECT_TRUE(settings->GetParameter(DescID(8010), value));
}

TEST_F(CommandsAndSettingsTest, ASmallChangeUndoOfRenderSettingsRestoresTheirContainer) {
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  RenderData* settings = RenderSettings::Restore(doc);
  settings->GetDataInstance()->SetInt32(5002, 0);
  ASSERT_TRUE(doc->StartUndo());
  // The undo step must be added before the change, since it records the value to return to: undo
  // gives 0, redo gives 2.
  ASSERT_TRUE(doc->AddUndo(UNDOTYPE_CHANGE_SMALL, settings));
  ASSERT_TRUE(settings->SetParameter(DescID(5002), GeData(Int32(2))));
  ASSERT_TRUE(doc->EndUndo());
  ASSERT_TRUE(doc->DoUndo());
  EXPECT_EQ(settings->GetDataInstance()->GetInt32(5002), 0);
  ASSERT_TRUE(doc->DoRedo());
  EXPECT_EQ(settings->GetDataInstance()->GetInt32(5002), 2);
}

TEST_F(CommandsAndSettingsTest, GeneratedObjectsKnowTheirCacheParent) {
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  BaseObject* generator = BaseObject::Alloc(5140);
  doc->InsertObject(generator);
  BaseObject* child = BaseObject::Alloc(5140);
  child->InsertUnder(generator);
  BaseObject* root = BaseObject::Alloc(5140);
  BaseObject* camera = BaseObject::Alloc(5103);
  camera->InsertUnder(root);
  // From here root is the generator's cache, while child stays an ordinary child in the hierarchy.
  Nodes::SetCache(generator, root);

  EXPECT_EQ(root->GetCacheParent(), generator);
  // The answer is found from deeper levels too: camera lies under root, and root is the cache of
  // generator. An ordinary child gets null, even below a generator.
  EXPECT_EQ(camera->GetCacheParent(), generator);
  EXPECT_EQ(generator->GetCacheParent(), nullptr);
  EXPECT_EQ(child->GetCacheParent(), nullptr);
  BaseObject* free = BaseObject::Alloc(5103);
  EXPECT_EQ(free->GetCacheParent(), nullptr);
  BaseObject::Free(free);
}

}  // namespace
