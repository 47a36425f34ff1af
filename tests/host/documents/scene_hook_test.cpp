// Scene hook instances: each document has one instance per registered hook, made on first request
// and freed with the document; its data container and node data travel with the scene file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <unistd.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

constexpr Int32 kHook = 990301;
constexpr Int32 kOtherHook = 990302;
constexpr Int32 kGroups = 9200;

int g_inits = 0;
// SetUp does not reset this count, unlike g_inits. It returns to 0 only when each instance made
// has been destroyed, and TearDown checks that.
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
    g_inits = 0;
    ASSERT_TRUE(RegisterSceneHookPlugin(kHook, String("Hook"), 0, CountingHook::Alloc, 1000, 1));
    ASSERT_TRUE(RegisterSceneHookPlugin(kOtherHook, String("Other"), 0, CountingHook::Alloc, 1000, 1));
    // An object plugin that exists under its id, so that the lookup can be tried with an id that
    // is registered but not as a hook.
    ASSERT_TRUE(RegisterObjectPlugin(990303, String("NotAHook"), 0, CountingHook::Alloc, String(), nullptr, 0));
  }
  void TearDown() override {
    // The reset comes before the check, so that whatever the host still holds is released before
    // instances are counted.
    Host::Reset();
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
  // The three are kHook and kOtherHook in a, and kHook in b. The repeated lookup of kHook in a
  // adds none.
  EXPECT_EQ(g_inits, 3);
  EXPECT_EQ(a->FindSceneHook(990303), nullptr);  // an object plugin, not a hook
  EXPECT_EQ(a->FindSceneHook(12345), nullptr);
  BaseDocument::Free(a);
  EXPECT_EQ(g_alive, 1);  // a's two hooks went with it
  BaseDocument::Free(b);
}

TEST_F(SceneHooks, AFailedAllocationGivesNullAndALaterRequestSucceeds) {
  BaseDocument* doc = BaseDocument::Alloc();
  Faults::Arm("BaseSceneHook.Alloc");
  // The failed request must not be remembered: the next one tries again and gets an instance.
  EXPECT_EQ(doc->FindSceneHook(kHook), nullptr);
  EXPECT_NE(doc->FindSceneHook(kHook), nullptr);
  BaseDocument::Free(doc);
}

TEST_F(SceneHooks, DataContainerAndNodeDataAreKeptInSceneFiles) {
  // This fixture has no folder of its own, so the process id in the file name keeps parallel runs
  // apart and the test removes the file itself.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("scene_hooks_" + std::to_string(getpid()) + ".scene.json");
  BaseDocument* doc = BaseDocument::Alloc();
  BaseSceneHook* hook = doc->FindSceneHook(kHook);
  BaseContainer groups, group;
  group.SetString(1, String("Stage left"));
  group.SetBool(2, true);
  groups.SetContainer(0, group);
  hook->GetDataInstance()->SetContainer(kGroups, groups);
  static_cast<CountingHook*>(hook->GetNodeData())->registered = 3;
  ASSERT_TRUE(SaveDocument(doc, Filename(file.string())));
  // Freed before loading, so the 3 can only come from the file; a new CountingHook starts at 0.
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

namespace {

constexpr Int32 kPostingHook = 990304;
constexpr Int32 kBareHook = 990305;

// Records on which thread its pass ran, looks its own instance up from there and posts a job.
struct PassRecord {
  // The counters are atomic because Execute raises them on a worker while the test reads them on
  // the main thread.
  std::atomic<int> offMain{0};
  std::atomic<int> foundSelf{0};
  std::atomic<int> refused{0};
  std::atomic<int> jobsRun{0};
  std::atomic<int> jobsOnMain{0};
};
PassRecord g_pass;

class PostingHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return new PostingHook(); }
  Bool AddToExecution(BaseSceneHook* node, PriorityList* list) override {
    // The hook has to put itself on the list, or its Execute would not be called in the pass.
    list->Add(node, 3000, 0);
    return true;
  }
  Int32 Execute(BaseSceneHook* node, BaseDocument* doc, BaseThread*, Int32, Int32) override {
    if (!GeIsMainThread()) ++g_pass.offMain;
    if (doc->FindSceneHook(kPostingHook) == node) ++g_pass.foundSelf;
    // The job runs after Execute has returned, so it captures nothing from the call and touches
    // only the global record.
    const bool posted = PostMainThreadJob([] {
      ++g_pass.jobsRun;
      if (GeIsMainThread()) ++g_pass.jobsOnMain;
    });
    if (!posted) ++g_pass.refused;
    return EXECUTIONRESULT_OK;
  }
};

}  // namespace

TEST_F(SceneHooks, WorkerPassesFindTheirInstanceAndPostJobsThatRunOnTheMainThreadWhenDrained) {
  // The record is global and SetUp does not clear it, so the test zeroes it before counting.
  g_pass.offMain = g_pass.foundSelf = g_pass.refused = g_pass.jobsRun = g_pass.jobsOnMain = 0;
  ASSERT_TRUE(RegisterSceneHookPlugin(kPostingHook, String("Posting"), 0, PostingHook::Alloc, 3000, 1));
  BaseDocument* doc = BaseDocument::Alloc();
  // With workers set, the pass leaves the main thread, which offMain confirms below.
  Host::SetEvaluationWorkers(2);
  Host::Evaluate(doc);
  EXPECT_EQ(g_pass.offMain, 1);
  EXPECT_EQ(g_pass.foundSelf, 1);
  EXPECT_EQ(g_pass.jobsRun, 0);  // nothing runs by itself
  const auto posted = Host::Log("jobPosted");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_FALSE(posted[0].mainThread);
  EXPECT_EQ(Host::DrainJobs(), 1);
  EXPECT_EQ(g_pass.jobsOnMain, 1);

  // A refused post answers false on the worker, and the next pass posts again.
  Faults::Arm("Job.Post");
  Host::Evaluate(doc);
  // This pass raised refused instead of queueing a job, so the drain below finds nothing to run.
  EXPECT_EQ(g_pass.refused, 1);
  EXPECT_EQ(Host::DrainJobs(), 0);
  Host::Evaluate(doc);
  EXPECT_EQ(Host::DrainJobs(), 1);
  // Three passes but two jobs: the first and the third posted, the second was refused.
  EXPECT_EQ(g_pass.jobsRun, 2);
  BaseDocument::Free(doc);
}

TEST_F(SceneHooks, InstancesAreMadeOnlyOnTheMainThreadAndMayLackDataOrContainer) {
  // Registered without an allocator, so its instance exists but has no node data. Callers must
  // expect null from GetNodeData.
  ASSERT_TRUE(RegisterSceneHookPlugin(kBareHook, String("Bare"), 0, nullptr, 1000, 1));
  BaseDocument* doc = BaseDocument::Alloc();
  // Makes the host answer that this is not the main thread, without starting one; nullopt brings
  // back the real answer.
  Host::SetMainThreadAnswer(false);
  EXPECT_EQ(doc->FindSceneHook(kHook), nullptr);  // not made yet, and not made here
  Host::SetMainThreadAnswer(std::nullopt);
  BaseSceneHook* hook = doc->FindSceneHook(kHook);
  ASSERT_NE(hook, nullptr);
  Host::SetMainThreadAnswer(false);
  EXPECT_EQ(doc->FindSceneHook(kHook), hook);  // found from anywhere once it exists
  Host::SetMainThreadAnswer(std::nullopt);

  BaseSceneHook* bare = doc->FindSceneHook(kBareHook);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetNodeData(), nullptr);
  // An instance may also lack its container: GetDataInstance then gives null, which callers have
  // to check before use.
  cinema_test::Nodes::SetContainerless(hook, true);
  EXPECT_EQ(hook->GetDataInstance(), nullptr);
  BaseDocument::Free(doc);
}
