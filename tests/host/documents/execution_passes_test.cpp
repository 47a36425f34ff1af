// Execution passes: the priority list filled by objects with the AddToExecution flag and by scene
// hooks, run in ascending priority (stable) around the cache build; the build priority; worker mode
// with passes of one priority on several threads off the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

constexpr Int32 kPassObject = 990201;
constexpr Int32 kPassHook = 990202;
constexpr Int32 kPlainObject = 990203;

// What ran, in order: "<name>@<priority>" for a pass, "<name>:build" for a build.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::atomic<int> offMain{0};
  std::atomic<int> onMain{0};
  void Add(const std::string& line) {
    (GeIsMainThread() ? onMain : offMain)++;
    std::lock_guard lock(mutex);
    lines.push_back(line);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }
};
Journal* g_journal = nullptr;

// Adds the priorities in its container entry 1 (one digit group per pass, as given) and builds an
// empty null as its cache.
class PassObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new PassObject(); }
  Bool AddToExecution(BaseObject* op, PriorityList* list) override {
    for (Int32 p : priorities) list->Add(op, p, p == 5001 ? 7 : 0);
    // Only the node being asked can add passes.
    refusedForeign = !list->Add(op->GetNext(), 2000, 0);
    return true;
  }
  Int32 Execute(BaseObject* op, BaseDocument* doc, BaseThread*, Int32 priority, Int32 flags) override {
    if (priority == 5001) {
      EXPECT_EQ(flags, 7);
    }
    EXPECT_EQ(doc, op->GetDocument());
    g_journal->Add(op->GetName().ToUtf8() + "@" + std::to_string(priority));
    ++executed;  // each object's passes never overlap: priorities are barriers
    PostMainThreadJob([] {});
    if (throwAt == priority) throw std::runtime_error("pass failed");
    return resultAt == priority ? EXECUTIONRESULT_OUTOFMEMORY : EXECUTIONRESULT_OK;
  }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp*) override {
    g_journal->Add(op->GetName().ToUtf8() + ":build");
    return BaseObject::Alloc(5140);
  }
  std::vector<Int32> priorities{1000, 4999, 5001};
  bool refusedForeign = false;
  int executed = 0;
  Int32 throwAt = 0, resultAt = 0;
};

class PassHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return new PassHook(); }
  Bool AddToExecution(BaseSceneHook* node, PriorityList* list) override {
    list->Add(node, 3000, 0);
    list->Add(node, 1000, 0);
    return true;
  }
  Int32 Execute(BaseSceneHook*, BaseDocument*, BaseThread*, Int32 priority, Int32) override {
    g_journal->Add("hook@" + std::to_string(priority));
    return EXECUTIONRESULT_OK;
  }
};

// Has object data and a generator flag but not the AddToExecution flag.
class PlainObject : public PassObject {
 public:
  static NodeData* Alloc() { return new PlainObject(); }
};

class ExecutionPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    g_journal = &journal_;
    ASSERT_TRUE(RegisterObjectPlugin(kPassObject, String("Pass"), OBJECT_GENERATOR | OBJECT_CALL_ADDEXECUTION,
                                     PassObject::Alloc, String(""), nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kPlainObject, String("Plain"), OBJECT_GENERATOR, PlainObject::Alloc, String(""),
                                     nullptr, 0));
    ASSERT_TRUE(RegisterSceneHookPlugin(kPassHook, String("Hook"), 0, PassHook::Alloc, 3000, 0));
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
  }
  void TearDown() override {
    Host::Reset();
    g_journal = nullptr;
  }
  // Inserts a pass object last at the top level.
  BaseObject* Add(const char* name, Int32 type = kPassObject, BaseObject* parent = nullptr) {
    BaseObject* op = BaseObject::Alloc(type);
    op->SetName(String(name));
    BaseObject* last = parent ? parent->GetDown() : doc_->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    doc_->InsertObject(op, parent, last);
    return op;
  }
  static PassObject* Data(BaseObject* op) { return static_cast<PassObject*>(op->GetNodeData()); }
  Journal journal_;
  BaseDocument* doc_ = nullptr;
};

}  // namespace

TEST_F(ExecutionPasses, RunInAscendingPriorityAroundTheBuildInTheOrderTheyWereAdded) {
  BaseObject* a = Add("a");
  BaseObject* b = Add("b");
  Data(b)->priorities = {5001, 1000, 3000};
  Add("child", kPassObject, a);
  Add("plain", kPlainObject);
  EXPECT_EQ(Host::Evaluate(doc_), 4);
  EXPECT_EQ(journal_.Lines(),
            (std::vector<std::string>{"a@1000", "child@1000", "b@1000", "hook@1000", "b@3000", "hook@3000",
                                      "a:build", "child:build", "b:build", "plain:build", "a@4999", "child@4999",
                                      "a@5001", "child@5001", "b@5001"}));
  EXPECT_TRUE(Data(a)->refusedForeign);
  EXPECT_EQ(journal_.offMain, 0);
  EXPECT_EQ(Host::CountOf("jobPosted"), 9);
}

TEST_F(ExecutionPasses, BuildPriorityAndSwitchesChooseWhatRunsWhere) {
  BaseObject* a = Add("a");
  Data(a)->priorities = {999, 1000};
  Host::SetBuildPriority(1000);
  ASSERT_TRUE(doc_->ExecutePasses(nullptr, true, true, true, 0));
  EXPECT_EQ(journal_.Lines(), (std::vector<std::string>{"a@999", "a:build", "a@1000", "hook@1000", "hook@3000"}));

  journal_.lines.clear();
  ASSERT_TRUE(doc_->ExecutePasses(nullptr, true, false, true, 0));  // no expressions: the build only
  EXPECT_EQ(journal_.Lines(), (std::vector<std::string>{"a:build"}));
  journal_.lines.clear();
  ASSERT_TRUE(doc_->ExecutePasses(nullptr, true, true, false, 0));  // no caches: the passes only
  EXPECT_EQ(journal_.Lines().size(), 4u);

  bool offMain = true;
  std::thread([&] { offMain = doc_->ExecutePasses(nullptr, true, true, true, 0); }).join();
  EXPECT_FALSE(offMain);
  EXPECT_EQ(Host::CountOf("threadViolation"), 1);
}

TEST_F(ExecutionPasses, AFailingPassIsLoggedAndTheOthersStillRun) {
  BaseObject* a = Add("a");
  Data(a)->throwAt = 1000;
  Data(a)->resultAt = 5001;
  Host::Evaluate(doc_);
  EXPECT_EQ(Host::CountOf("fatal"), 1);
  const auto results = Host::Log("executeResult");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].id, EXECUTIONRESULT_OUTOFMEMORY);
  EXPECT_EQ(Data(a)->executed, 3);
}

// Run under TSan by the thread-sanitizer build: passes and builds of twelve objects on three
// workers, each object touching only itself, posting jobs and reading host state.
TEST_F(ExecutionPasses, WorkerModeRunsPassesAndBuildsOffTheMainThreadOnePriorityAtATime) {
  std::vector<BaseObject*> objects;
  for (int i = 0; i < 12; ++i) objects.push_back(Add(("o" + std::to_string(i)).c_str()));
  Host::SetEvaluationWorkers(3);
  EXPECT_EQ(Host::Evaluate(doc_), 12);
  EXPECT_EQ(journal_.onMain, 0);
  const std::vector<std::string> lines = journal_.Lines();
  ASSERT_EQ(lines.size(), 12u * 4 + 2);
  // Every line of a priority comes after every line of a lower one, and every build between
  // the 1000 and 4999 passes.
  auto phase = [](const std::string& line) {
    if (line.find(":build") != std::string::npos) return 3500;
    return std::stoi(line.substr(line.find('@') + 1));
  };
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(phase(lines[i - 1]), phase(lines[i])) << lines[i];
  for (BaseObject* op : objects) EXPECT_NE(op->GetCache(), nullptr);
  EXPECT_EQ(Host::DrainJobs(), 36);
}

TEST_F(ExecutionPasses, DocumentInfoReachesEveryObjectWithKindDocumentAndObject) {
  struct InfoRecorder : ObjectData {
    static NodeData* Alloc() { return new InfoRecorder(); }
    Bool Message(GeListNode*, Int32 type, void* data) override {
      if (type == MSG_DOCUMENTINFO) seen = *static_cast<DocumentInfoData*>(data);
      return true;
    }
    DocumentInfoData seen;
  };
  ASSERT_TRUE(RegisterObjectPlugin(990204, String("Info"), 0, InfoRecorder::Alloc, String(""), nullptr, 0));
  BaseObject* parent = Add("parent", 990204);
  BaseObject* child = Add("child", 990204, parent);
  EXPECT_EQ(Host::SendDocumentInfo(doc_, MSG_DOCUMENTINFO_TYPE_RESET, child), 2);
  const DocumentInfoData& seen = static_cast<InfoRecorder*>(parent->GetNodeData())->seen;
  EXPECT_EQ(seen.type, MSG_DOCUMENTINFO_TYPE_RESET);
  EXPECT_EQ(seen.doc, doc_);
  EXPECT_EQ(seen.object, child);
}
