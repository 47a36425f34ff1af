// Object clones and the build hooks around them: a clone runs Alloc, Init(true), the container
// copy and CopyTo for every copied object, gets fresh identity and no cache, translates links
// inside the copied set, and fails whole when any CopyTo fails. Evaluation calls CheckDirty right
// before each build; a test can hand an object a generated cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::Nodes;

namespace {

constexpr Int32 kTraced = 990201;
constexpr Int32 kValueId = 1000;
constexpr Int32 kLinkId = 1001;
constexpr Int32 kRefuseCopyId = 1002;
constexpr Int32 kMarkDirtyId = 1003;

std::vector<std::string> g_trace;
int g_alive = 0;

// Traces its life cycle; a member outside the container travels only through CopyTo.
class Traced : public ObjectData {
 public:
  static NodeData* Alloc() { return new Traced(); }
  Traced() { ++g_alive; }
  ~Traced() override { --g_alive; }
  Bool Init(GeListNode* node, Bool isCloneInit) override {
    g_trace.push_back(isCloneInit ? "Init(true)" : "Init(false)");
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetInt32(kValueId, -1);
    return true;
  }
  Bool CopyTo(NodeData* dest, const GeListNode* snode, GeListNode* dnode, Int32) const override {
    // The container was copied before CopyTo runs.
    const Int32 seen = static_cast<BaseList2D*>(dnode)->GetDataInstance()->GetInt32(kValueId);
    g_trace.push_back("CopyTo sees " + std::to_string(seen));
    if (static_cast<const BaseList2D*>(snode)->GetDataInstance()->GetBool(kRefuseCopyId)) return false;
    static_cast<Traced*>(dest)->member = member;
    return true;
  }
  void CheckDirty(BaseObject* op, BaseDocument*) override {
    g_trace.push_back("CheckDirty");
    if (op->GetDataInstance()->GetBool(kMarkDirtyId)) op->SetDirty(DIRTYFLAGS_DATA);
  }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
    g_trace.push_back("GetVirtualObjects");
    if (!op->CheckCache(hh)) return op->GetCache();
    g_trace.push_back("rebuilt");
    return BaseObject::Alloc(5140);
  }
  int member = 0;
};

Traced* Data(BaseObject* op) { return static_cast<Traced*>(op->GetNodeData()); }

class Clones : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    g_trace.clear();
    ASSERT_TRUE(RegisterObjectPlugin(kTraced, String("Traced"), OBJECT_GENERATOR, Traced::Alloc, String(), nullptr, 0));
  }
  void TearDown() override {
    Host::Reset();
    EXPECT_EQ(g_alive, 0);
  }
};

}  // namespace

TEST_F(Clones, EachCopiedObjectRunsTheCloneLifeCycle) {
  BaseObject* src = BaseObject::Alloc(kTraced);
  src->GetDataInstance()->SetInt32(kValueId, 7);
  Data(src)->member = 99;
  src->SetName(String("Projector"));
  src->SetBit(0x200);
  Matrix ml;
  ml.off = Vector(1, 2, 3);
  src->SetMl(ml);
  Nodes::SetCache(src, BaseObject::Alloc(5140));
  g_trace.clear();

  BaseObject* copy = src->GetClone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Init(true)", "CopyTo sees 7"}));
  EXPECT_EQ(Data(copy)->member, 99);
  EXPECT_EQ(copy->GetName().ToUtf8(), "Projector");
  EXPECT_TRUE(copy->GetBit(0x200));
  EXPECT_EQ(copy->GetMl().off.z, 3);
  EXPECT_EQ(copy->GetCache(), nullptr);  // the copy builds anew
  EXPECT_TRUE(copy->IsDirty(DIRTYFLAGS_DATA));
  EXPECT_NE(copy->GetGUID(), src->GetGUID());
  EXPECT_NE(copy->GetUniqueMarker(), src->GetUniqueMarker());
  BaseObject::Free(copy);
  BaseObject::Free(src);
}

TEST_F(Clones, ChildrenAndTagsAreCopiedInOrderAndInnerLinksPointToTheCopies) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* outside = BaseObject::Alloc(5140);
  doc->InsertObject(outside);
  BaseObject* root = BaseObject::Alloc(5140);
  BaseObject* first = BaseObject::Alloc(kTraced);
  BaseObject* second = BaseObject::Alloc(5140);
  first->SetName(String("first"));
  second->SetName(String("second"));
  second->InsertUnder(root);
  first->InsertUnder(root);  // first child
  root->MakeTag(5629);
  root->MakeTag(5612);  // becomes the first tag
  root->GetDataInstance()->SetLink(kLinkId, second);
  BaseContainer sub;
  sub.SetLink(kLinkId, outside);
  first->GetDataInstance()->SetContainer(kValueId + 10, sub);
  first->GetDataInstance()->SetLink(kLinkId, root);

  BaseObject* copy = root->GetClone();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetDown(), nullptr);
  BaseObject* copyFirst = copy->GetDown();
  BaseObject* copySecond = copyFirst->GetNext();
  ASSERT_NE(copySecond, nullptr);
  EXPECT_EQ(copyFirst->GetName().ToUtf8(), "first");
  EXPECT_EQ(copySecond->GetName().ToUtf8(), "second");
  ASSERT_NE(copy->GetFirstTag(), nullptr);
  EXPECT_EQ(copy->GetFirstTag()->GetType(), 5612);
  EXPECT_EQ(copy->GetFirstTag()->GetNext()->GetType(), 5629);
  EXPECT_EQ(copy->GetDataInstance()->GetLink(kLinkId), copySecond);
  EXPECT_EQ(copyFirst->GetDataInstance()->GetLink(kLinkId), copy);
  EXPECT_EQ(copyFirst->GetDataInstance()->GetContainer(kValueId + 10).GetLink(kLinkId), outside);
  EXPECT_EQ(root->GetDataInstance()->GetLink(kLinkId), second);  // the original is untouched

  BaseObject* flat = root->GetClone(COPYFLAGS_NO_HIERARCHY);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->GetDown(), nullptr);
  BaseObject::Free(flat);
  BaseObject::Free(copy);
  BaseObject::Free(root);
  BaseDocument::Free(doc);
}

TEST_F(Clones, AFailureAnywhereFailsTheWholeCloneWithoutLeaks) {
  BaseObject* root = BaseObject::Alloc(kTraced);
  BaseObject* child = BaseObject::Alloc(kTraced);
  child->InsertUnder(root);
  const int alive = g_alive;

  child->GetDataInstance()->SetBool(kRefuseCopyId, true);
  EXPECT_EQ(root->GetClone(), nullptr);  // the child's CopyTo refused
  EXPECT_EQ(g_alive, alive);
  child->GetDataInstance()->SetBool(kRefuseCopyId, false);

  struct Case {
    const char* site;
    int nth;
  };
  // The clone itself, and the second allocation (the child's) after the root's copy was made.
  for (const Case& c : {Case{"BaseObject.GetClone", 1}, Case{"BaseObject.Alloc", 2}}) {
    Faults::Clear();
    Faults::Arm(c.site, c.nth);
    EXPECT_EQ(root->GetClone(), nullptr) << c.site;
    EXPECT_EQ(g_alive, alive) << c.site;
  }
  BaseObject::Free(root);
}

TEST_F(Clones, EvaluationCallsCheckDirtyRightBeforeEachBuild) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kTraced);
  doc->InsertObject(op);
  g_trace.clear();
  Host::Evaluate(doc);
  Host::Evaluate(doc);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"CheckDirty", "GetVirtualObjects", "rebuilt", "CheckDirty",
                                               "GetVirtualObjects"}));
  // An object that marks itself dirty in CheckDirty rebuilds in the same evaluation.
  op->GetDataInstance()->SetBool(kMarkDirtyId, true);  // direct write: raises nothing by itself
  Host::Evaluate(doc);
  g_trace.clear();
  Host::Evaluate(doc);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"CheckDirty", "GetVirtualObjects", "rebuilt"}));
  BaseDocument::Free(doc);
}

TEST_F(Clones, ATestCanGiveAnObjectAGeneratedCache) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kTraced);
  doc->InsertObject(op);
  BaseObject* cache = BaseObject::Alloc(5140);
  BaseObject::Alloc(kTraced)->InsertUnder(cache);
  const int alive = g_alive;
  const UInt32 before = op->GetDirty(DIRTYFLAGS_CACHE);
  Nodes::SetCache(op, cache);
  EXPECT_EQ(op->GetCache(), cache);
  EXPECT_EQ(cache->GetDocument(), doc);  // cache objects answer their generator's document
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_CACHE), before + 1);
  Nodes::SetCache(op, BaseObject::Alloc(5140));  // the old cache is freed
  EXPECT_EQ(g_alive, alive - 1);
  Nodes::SetCache(op, nullptr);
  EXPECT_EQ(op->GetCache(), nullptr);
  BaseDocument::Free(doc);
}
