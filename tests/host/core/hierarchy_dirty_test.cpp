// Dirty counters as change stamps read them: GetDirty sums several flags, GetHDirty follows the
// subtree, deform caches belong to their object, and info flags can be overridden per object.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Nodes;

namespace {

// The tree has two branches: top_ holds mid_, which holds leaf_, while sibling_ stands alone at
// the top level. Changes are made at leaf_, so mid_ and top_ show what travels upwards and
// sibling_ what must not spread.
class HierarchyDirty : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    doc_ = BaseDocument::Alloc();
    top_ = Add(nullptr);
    mid_ = Add(top_);
    leaf_ = Add(mid_);
    sibling_ = Add(nullptr);
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    Host::Reset();
  }
  // A null parent inserts at the top level. The object belongs to the document from then on, so
  // the tests don't free what they add here one by one.
  BaseObject* Add(BaseObject* parent) {
    BaseObject* op = BaseObject::Alloc(Onull);
    doc_->InsertObject(op, parent);
    return op;
  }
  BaseDocument* doc_ = nullptr;
  BaseObject *top_ = nullptr, *mid_ = nullptr, *leaf_ = nullptr, *sibling_ = nullptr;
};

Matrix At(const Vector& position) {
  Matrix m;
  m.off = position;
  return m;
}

// Taking one flag out of this mask gives the counters that a change of that kind must leave alone.
constexpr Int32 kAllHierarchy = HDIRTYFLAGS_OBJECT | HDIRTYFLAGS_OBJECT_MATRIX | HDIRTYFLAGS_OBJECT_HIERARCHY;

}  // namespace

TEST_F(HierarchyDirty, GetDirtyOfSeveralFlagsIsTheSumOfTheirCounters) {
  BaseObject* op = leaf_;
  // Counters are compared with these starting values, since creating and inserting the object may
  // already have raised them.
  const UInt32 matrix = op->GetDirty(DIRTYFLAGS_MATRIX), data = op->GetDirty(DIRTYFLAGS_DATA),
               cache = op->GetDirty(DIRTYFLAGS_CACHE);
  op->SetMl(Matrix());
  op->SetParameter(DescID(1000), GeData(Int32(3)));
  op->SetParameter(DescID(1001), GeData(Int32(4)));
  // The selection counter rises too, but it is not among the flags summed below and so must not
  // show in the totals.
  op->SetDirty(DIRTYFLAGS_CACHE | DIRTYFLAGS_SELECT);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_MATRIX), matrix + 1);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), data + 2);
  // 22 is the matrix, data and cache bits together (2 + 4 + 16). The steps above add 1, 2 and 1 to
  // these counters, hence 4 in all.
  EXPECT_EQ(op->GetDirty(22), matrix + data + cache + 4);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_CACHE), data + cache + 3);
  // A direct container write raises nothing.
  op->GetDataInstance()->SetInt32(1002, 5);
  EXPECT_EQ(op->GetDirty(22), matrix + data + cache + 4);
}

TEST_F(HierarchyDirty, HierarchyCountersRiseOnTheChangedObjectAndEveryAncestorOnly) {
  struct Case {
    const char* change;
    std::function<void()> act;
    Int32 flag;
  };
  // The cases run in this order and build on each other: the removal of the grandchild and of the
  // tag each take away what an earlier case added.
  const std::vector<Case> cases = {
      {"leaf data", [&] { leaf_->SetParameter(DescID(1000), GeData(Int32(1))); }, HDIRTYFLAGS_OBJECT},
      {"leaf matrix", [&] { leaf_->SetMl(At(Vector(1, 2, 3))); },
       HDIRTYFLAGS_OBJECT_MATRIX},
      {"new grandchild", [&] { Add(leaf_); }, HDIRTYFLAGS_OBJECT_HIERARCHY},
      {"grandchild removed", [&] { BaseObject* g = leaf_->GetDown(); BaseObject::Free(g); },
       HDIRTYFLAGS_OBJECT_HIERARCHY},
      {"tag added", [&] { leaf_->MakeTag(Ttexture); }, HDIRTYFLAGS_OBJECT},
      {"tag removed", [&] { BaseTag* t = leaf_->GetFirstTag(); t->Remove(); BaseTag::Free(t); }, HDIRTYFLAGS_OBJECT},
  };
  for (const Case& c : cases) {
    const UInt32 top = top_->GetHDirty(c.flag), mid = mid_->GetHDirty(c.flag), sib = sibling_->GetHDirty(kAllHierarchy);
    const UInt32 others = top_->GetHDirty(kAllHierarchy & ~c.flag);
    c.act();
    // Only a rise is required, not its size, because one change may raise a counter more than
    // once. The counters that must stay put are compared exactly.
    EXPECT_GT(top_->GetHDirty(c.flag), top) << c.change;
    EXPECT_GT(mid_->GetHDirty(c.flag), mid) << c.change;
    EXPECT_EQ(top_->GetHDirty(kAllHierarchy & ~c.flag), others) << c.change;
    EXPECT_EQ(sibling_->GetHDirty(kAllHierarchy), sib) << c.change;
  }
  // Moving the leaf to another parent is seen by both the old and the new parent chain.
  const UInt32 top = top_->GetHDirty(kAllHierarchy), sib = sibling_->GetHDirty(kAllHierarchy);
  // The two steps are seen by different chains: Remove raises the counters above the old parent,
  // InsertObject those of the new one.
  leaf_->Remove();
  doc_->InsertObject(leaf_, sibling_);
  EXPECT_GT(top_->GetHDirty(kAllHierarchy), top);
  EXPECT_GT(sibling_->GetHDirty(kAllHierarchy), sib);
}

TEST_F(HierarchyDirty, ACacheObjectsChangeDoesNotReachItsGenerator) {
  BaseObject* cache = BaseObject::Alloc(Onull);
  Nodes::SetCache(leaf_, cache);
  // Read after the cache is attached, so that only the changes to the cache object itself are
  // measured.
  const UInt32 before = leaf_->GetHDirty(kAllHierarchy);
  cache->SetParameter(DescID(1000), GeData(Int32(1)));
  cache->SetMl(Matrix());
  EXPECT_EQ(leaf_->GetHDirty(kAllHierarchy), before);
}

TEST_F(HierarchyDirty, DeformCacheBelongsToItsObjectAndGoesWithIt) {
  EXPECT_EQ(leaf_->GetDeformCache(), nullptr);
  leaf_->SetMl(At(Vector(10, 0, 0)));
  PolygonObject* deformed = PolygonObject::Alloc(0, 0);
  deformed->SetMl(At(Vector(0, 5, 0)));
  const UInt32 cacheCount = leaf_->GetDirty(DIRTYFLAGS_CACHE);
  Nodes::SetDeformCache(leaf_, deformed);
  ASSERT_EQ(leaf_->GetDeformCache(), deformed);
  EXPECT_EQ(leaf_->GetDirty(DIRTYFLAGS_CACHE), cacheCount + 1);
  EXPECT_EQ(deformed->GetDocument(), doc_);
  // The deform cache sits in its owner's space: the leaf's offset (10, 0, 0) and its own (0, 5, 0)
  // add up to (10, 5, 0).
  EXPECT_EQ(deformed->GetMg().off, Vector(10, 5, 0));
  EXPECT_EQ(leaf_->GetCache(), nullptr);  // apart from the generated cache

  // Replacing frees the old one (a link to it reads null); freeing the object frees the new one.
  BaseLink* link = BaseLink::Alloc();
  // The link makes the freeing visible without touching freed memory: it reads null once its
  // target is gone, while the pointer deformed is stale after the next line.
  link->SetLink(deformed);
  Nodes::SetDeformCache(leaf_, BaseObject::Alloc(Onull));
  EXPECT_EQ(link->GetLink(nullptr), nullptr);
  link->SetLink(leaf_->GetDeformCache());
  // Freeing the parent takes leaf_ and its deform cache along, so neither mid_ nor leaf_ may be
  // used after this.
  BaseObject::Free(mid_);
  EXPECT_EQ(link->GetLink(nullptr), nullptr);
  BaseLink::Free(link);
}

TEST_F(HierarchyDirty, InfoFlagsCanBeOverriddenPerObjectAndTheControlBitTravelsWithClones) {
  EXPECT_EQ(leaf_->GetInfo(), 0);  // built-in
  Nodes::SetInfo(leaf_, OBJECT_GENERATOR | OBJECT_NOT_SOLID);
  EXPECT_EQ(leaf_->GetInfo(), OBJECT_GENERATOR | OBJECT_NOT_SOLID);
  // mid_ has the same type as leaf_, so this shows that the override is held per object and not
  // per type.
  EXPECT_EQ(mid_->GetInfo(), 0);
  Nodes::ClearInfo(leaf_);
  EXPECT_EQ(leaf_->GetInfo(), 0);

  leaf_->SetBit(BIT_CONTROLOBJECT);
  // The clone is not inserted into the document, so the test has to free it itself.
  BaseObject* copy = leaf_->GetClone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->GetBit(BIT_CONTROLOBJECT));
  EXPECT_FALSE(copy->GetBit(BIT_ACTIVE));
  BaseObject::Free(copy);
}
