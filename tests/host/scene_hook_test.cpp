// Scene hook instances: each document has one instance per registered hook, made on first request
// and freed with the document; its data container and node data travel with the scene file.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

// These tests follow hook instances from the first FindSceneHook call to the freeing of their
// document. Construction and destruction move one shared count and Init moves another, which shows
// when instances are made and freed without looking inside the document. The last test stores
// values in a hook's container and in its node data, saves, frees the document and finds both
// again in a loaded one.
constexpr Int32 kHook = 990301;
constexpr Int32 kOtherHook = 990302;
constexpr Int32 kGroups = 9200;

int g_inits = 0;
// Not set back in SetUp: it has to return to zero by itself, which TearDown checks.
int g_alive = 0;

// Keeps a counter outside its container.
class CountingHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return new CountingHook(); }
  CountingHook() { ++g_alive; }
  ~CountingHook() override { --g_alive; }
  Bool Init(GeListNode*, Bool) override {
    ++g_inits;
    return true;
  }
  Bool Write(const GeListNode*, HyperFile* hf) const override { return hf->WriteInt32(registered); }
  Bool Read(GeListNode*, HyperFile* hf, Int32) override { return hf->ReadInt32(&registered); }
  Int32 registered = 0;
};

class SceneHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    // The count outlives a single test, so it restarts here and a test can expect an exact number.
    g_inits = 0;
    ASSERT_TRUE(RegisterSceneHookPlugin(kHook, String("Hook"), 0, CountingHook::Alloc, 1000, 1));
    ASSERT_TRUE(RegisterSceneHookPlugin(kOtherHook, String("Other"), 0, CountingHook::Alloc, 1000, 1));
    // Uses the same class as the hooks, so only the kind of registration can make FindSceneHook
    // turn this id down.
    ASSERT_TRUE(RegisterObjectPlugin(990303, String("NotAHook"), 0, CountingHook::Alloc, String(), nullptr, 0));
  }
  void TearDown() override {
    Host::Reset();
    // Checked after the reset, so it counts what outlives both the test and the reset.
    EXPECT_EQ(g_alive, 0);
  }
};

}  // namespace

TEST_F(SceneHooks, OneInstancePerDocumentPerRegisteredHook) {
  BaseDocument* a = BaseDocument::Alloc();
  BaseDocument* b = BaseDocument::Alloc();
  BaseSceneHook* hook = a->FindSceneHook(kHook);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(a->FindSceneHook(kHook), hook);
  EXPECT_EQ(hook->GetDocument(), a);
  EXPECT_NE(a->FindSceneHook(kOtherHook), hook);
  EXPECT_NE(b->FindSceneHook(kHook), hook);
  // Two instances for a and one for b make three; the repeated request for kHook in a must not run
  // Init again.
  EXPECT_EQ(g_inits, 3);
  EXPECT_EQ(a->FindSceneHook(990303), nullptr);  // an object plugin, not a hook
  EXPECT_EQ(a->FindSceneHook(12345), nullptr);
  BaseDocument::Free(a);
  EXPECT_EQ(g_alive, 1);  // a's two hooks went with it
  BaseDocument::Free(b);
}

TEST_F(SceneHooks, AFailedAllocationGivesNullAndALaterRequestSucceeds) {
  BaseDocument* doc = BaseDocument::Alloc();
  // The armed fault hits one allocation only. The document must not remember that failure, so the
  // same request succeeds next time.
  Faults::Arm("BaseSceneHook.Alloc");
  EXPECT_EQ(doc->FindSceneHook(kHook), nullptr);
  EXPECT_NE(doc->FindSceneHook(kHook), nullptr);
  BaseDocument::Free(doc);
}

TEST_F(SceneHooks, DataContainerAndNodeDataAreKeptInSceneFiles) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("scene_hooks_" + std::to_string(getpid()) + ".scene.json");
  BaseDocument* doc = BaseDocument::Alloc();
  BaseSceneHook* hook = doc->FindSceneHook(kHook);
  BaseContainer groups, group;
  group.SetString(1, String("Stage left"));
  group.SetBool(2, true);
  groups.SetContainer(0, group);
  hook->GetDataInstance()->SetContainer(kGroups, groups);
  // 3 differs from the initial 0, so a hook made anew after loading could not pass for the stored
  // one.
  static_cast<CountingHook*>(hook->GetNodeData())->registered = 3;
  ASSERT_TRUE(SaveDocument(doc, Filename(file.string())));
  // Freed before the load, so the values checked below have to come from the file.
  BaseDocument::Free(doc);

  String error;
  BaseDocument* loaded = LoadDocument(Filename(file.string()), 3, nullptr, &error);
  ASSERT_NE(loaded, nullptr) << error.ToUtf8();
  BaseSceneHook* again = loaded->FindSceneHook(kHook);
  ASSERT_NE(again, nullptr);
  const BaseContainer stored = again->GetDataInstance()->GetContainer(kGroups).GetContainer(0);
  EXPECT_EQ(stored.GetString(1).ToUtf8(), "Stage left");
  EXPECT_TRUE(stored.GetBool(2));
  EXPECT_EQ(static_cast<CountingHook*>(again->GetNodeData())->registered, 3);
  BaseDocument::Free(loaded);
  std::filesystem::remove(file);
}
