// Containers and values: presence apart from defaults, insertion order, the key index through failed
// appends and move assignment, the conversion rule, deep copies, sub-container copies versus
// instances, links that read null once their node is gone; object lists (InExclude) whose copies share
// one block of entries until one of them changes, and compare by their entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/node_access.h"
#include "failing_allocations.h"
#include "host_control.h"
#include "inexclude_blocks.h"

using namespace cinema;

class Containers : public ::testing::Test {
 protected:
  void SetUp() override { cinema_test::Host::Reset(); }
};

TEST_F(Containers, AbsentIsDistinctFromDefault) {
  BaseContainer bc;
  bc.SetFloat(60019, 0);
  EXPECT_EQ(bc.GetType(60019), DA_REAL);
  EXPECT_EQ(bc.GetType(60020), DA_NIL);
  EXPECT_EQ(bc.FindIndex(60020), -1);
  EXPECT_EQ(bc.GetFloat(60020, 7.5), 7.5);
  EXPECT_EQ(bc.GetData(60020), nullptr);
  EXPECT_TRUE(bc.RemoveData(60019));
  EXPECT_FALSE(bc.RemoveData(60019));
}

TEST_F(Containers, KeysKeepInsertionOrderAndResetKeepsPosition) {
  BaseContainer bc;
  bc.SetInt32(30, 1);
  bc.SetInt32(10, 2);
  bc.SetInt32(20, 3);
  bc.SetInt32(10, 4);
  ASSERT_EQ(bc.GetCount(), 3);
  EXPECT_EQ(bc.GetIndexId(0), 30);
  EXPECT_EQ(bc.GetIndexId(1), 10);
  EXPECT_EQ(bc.GetIndexId(2), 20);
  EXPECT_EQ(bc.GetIndexId(3), -1);
  EXPECT_EQ(bc.GetInt32(10), 4);
}

// Large containers look keys up through an index beside the entries; what a container answers
// must not depend on it. For sizes on both sides of where the index starts, keys are added in a
// scrambled order, every other one set again (value replaced, position kept), a few removed (later
// positions move up), a copy written without touching the original, then the container emptied.
TEST_F(Containers, LargeContainersKeepOrderReplacementAndRemovalExact) {
  for (const Int32 n : {5, 31, 32, 33, 200, 5000}) {
    SCOPED_TRACE(n);
    BaseContainer bc;
    std::vector<Int32> order;  // keys in insertion order
    for (Int32 i = 0; i < n; ++i) {
      const Int32 key = (i * 7919) % 10007 - 5000;  // distinct, unordered, some negative
      bc.SetInt32(key, i);
      order.push_back(key);
    }
    for (Int32 i = 0; i < n; i += 2) bc.SetInt32(order[static_cast<size_t>(i)], -i);
    ASSERT_EQ(bc.GetCount(), n);
    for (Int32 i = 0; i < n; ++i) {
      const Int32 key = order[static_cast<size_t>(i)];
      ASSERT_EQ(bc.GetIndexId(i), key);
      ASSERT_EQ(bc.FindIndex(key), i);
      ASSERT_EQ(bc.GetInt32(key, 99999), i % 2 == 0 ? -i : i);
    }
    EXPECT_EQ(bc.GetData(10008), nullptr);

    // Remove the first, a middle and the last key: the others move up and are still found.
    std::vector<Int32> removed;
    for (const Int32 at : {n - 1, n / 2, 0}) {
      removed.push_back(order[static_cast<size_t>(at)]);
      EXPECT_TRUE(bc.RemoveData(removed.back()));
      order.erase(order.begin() + at);
    }
    EXPECT_FALSE(bc.RemoveData(10008));
    ASSERT_EQ(bc.GetCount(), n - 3);
    for (Int32 i = 0; i < n - 3; ++i) {
      ASSERT_EQ(bc.GetIndexId(i), order[static_cast<size_t>(i)]);
      ASSERT_EQ(bc.FindIndex(order[static_cast<size_t>(i)]), i);
    }
    // A key added after the removals goes to the end; a removed key comes back at the end too.
    bc.SetInt32(20000, 1);
    EXPECT_EQ(bc.FindIndex(20000), n - 3);
    BaseContainer copy = bc;
    copy.SetInt32(order[0], 12345);
    copy.SetInt32(30000, 2);
    EXPECT_EQ(copy.FindIndex(30000), n - 2);
    EXPECT_NE(bc.GetInt32(order[0]), 12345);
    EXPECT_EQ(bc.FindIndex(30000), -1);
    BaseContainer moved = std::move(copy);
    EXPECT_EQ(moved.GetInt32(order[0]), 12345);
    EXPECT_EQ(moved.FindIndex(30000), n - 2);
    // The key that was first, removed and set again, now stands last.
    bc.SetInt32(removed.back(), 3);
    ASSERT_EQ(bc.GetCount(), n - 1);
    EXPECT_EQ(bc.FindIndex(removed.back()), n - 2);
    EXPECT_EQ(bc.GetIndexId(n - 2), removed.back());
    EXPECT_EQ(bc.GetInt32(removed.back()), 3);

    bc.FlushAll();
    EXPECT_EQ(bc.GetCount(), 0);
    EXPECT_EQ(bc.FindIndex(order[0]), -1);
    bc.SetInt32(order[1], 7);
    EXPECT_EQ(bc.FindIndex(order[1]), 0);
    EXPECT_EQ(bc.GetInt32(order[1]), 7);
  }
}

// An append whose allocation fails throws and leaves the container as it was: the key it tried to
// add is not found (the index must not keep a position past the entries), every other key keeps its
// place, and the key can be added later.
TEST_F(Containers, AnAppendThatCannotAllocateLeavesTheKeyAbsent) {
  BaseContainer bc;
  std::vector<Int32> keys;
  for (Int32 i = 0; i < 40; ++i) {
    keys.push_back(900 - 7 * i);
    bc.SetInt32(keys.back(), i);
  }
  Int32 failed = 0;
  {
    // Growing the entries needs a block of at least 41 entries; the index's own allocations stay
    // far below that size, so the first append that fails is one that had to grow the entries.
    const allocation_test::FailLargeAllocations refuse(41 * sizeof(std::pair<Int32, GeData>));
    for (Int32 key = 5000; key < 5000 + 1000 && failed == 0; ++key) {
      try {
        bc.SetInt32(key, key);
        keys.push_back(key);
      } catch (const std::bad_alloc&) {
        failed = key;
      }
    }
    ASSERT_NE(failed, 0) << "no append had to grow the entries";
  }
  const Int32 count = static_cast<Int32>(keys.size());
  ASSERT_EQ(bc.GetCount(), count);
  ASSERT_EQ(bc.FindIndex(failed), -1);
  EXPECT_EQ(bc.GetData(failed), nullptr);
  EXPECT_EQ(bc.GetType(failed), DA_NIL);
  EXPECT_FALSE(bc.RemoveData(failed));
  for (Int32 i = 0; i < count; ++i) {
    ASSERT_EQ(bc.FindIndex(keys[static_cast<size_t>(i)]), i);
    ASSERT_EQ(bc.GetIndexId(i), keys[static_cast<size_t>(i)]);
  }
  bc.SetInt32(failed, -1);
  EXPECT_EQ(bc.GetCount(), count + 1);
  EXPECT_EQ(bc.FindIndex(failed), count);
  EXPECT_EQ(bc.GetInt32(failed), -1);
  EXPECT_EQ(bc.GetInt32(keys.back()), keys.back());
}

// A container moved onto another answers from the moved entries alone, whatever the sizes on
// either side (below or above where the index starts): the target's old keys are gone, keys both
// hold are found where the source had them, and later writes and removals go on from there.
TEST_F(Containers, MoveAssignmentTakesTheSourcesKeysAndForgetsTheTargets) {
  const struct {
    Int32 target, source;
  } cases[] = {{40, 50}, {40, 5}, {5, 40}, {50, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " entries take " + std::to_string(c.source));
    BaseContainer target;
    for (Int32 i = 0; i < c.target; ++i) target.SetInt32(1000 + i, -1);  // keys 1000 .. in order
    BaseContainer source;
    std::vector<Int32> keys;  // every third one is also in the target, at another place
    for (Int32 i = 0; i < c.source; ++i) {
      keys.push_back(i % 3 == 0 ? 1000 + c.source - 1 - i : 2000 + i);
      source.SetInt32(keys.back(), i);
    }
    target = std::move(source);
    ASSERT_EQ(target.GetCount(), c.source);
    for (Int32 i = 0; i < c.source; ++i) {
      EXPECT_EQ(target.FindIndex(keys[static_cast<size_t>(i)]), i);
      EXPECT_EQ(target.GetInt32(keys[static_cast<size_t>(i)], -99), i);
    }
    for (Int32 i = 0; i < c.target; ++i) {
      const Int32 key = 1000 + i;
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      EXPECT_EQ(target.FindIndex(key), -1) << key;
      EXPECT_EQ(target.GetData(key), nullptr) << key;
    }
    target.SetInt32(3000, 7);
    EXPECT_EQ(target.FindIndex(3000), c.source);
    EXPECT_TRUE(target.RemoveData(keys[0]));
    EXPECT_EQ(target.FindIndex(keys[1]), 0);
    EXPECT_EQ(target.FindIndex(3000), c.source - 1);
    EXPECT_EQ(source.GetCount(), 0);
    EXPECT_EQ(source.FindIndex(keys[1]), -1);
  }
}

TEST_F(Containers, NumbersConvertByTheHostRule) {
  struct Case {
    GeData value;
    Int32 asInt;
    Bool asBool;
  };
  const Case cases[] = {
      {GeData(2.9), 2, true},
      {GeData(-2.9), -2, true},
      {GeData(1e20), std::numeric_limits<Int32>::max(), true},
      {GeData(-1e20), std::numeric_limits<Int32>::min(), true},
      {GeData(std::nan("")), 0, true},
      {GeData(0.0), 0, false},
      {GeData(true), 1, true},
      {GeData(Int64(1) << 40), std::numeric_limits<Int32>::max(), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.GetInt32(), c.asInt);
    EXPECT_EQ(c.value.GetBool(), c.asBool);
  }
  EXPECT_EQ(GeData(String("12")).GetInt32(5), 5);  // other mismatches give the caller's default
  EXPECT_EQ(GeData(Int32(3)).GetString(String("d")), String("d"));
  EXPECT_EQ(GeData(Int32(3)).GetFloat(), 3.0);
}

TEST_F(Containers, CopiesAreDeepAndInstancesWriteThrough) {
  BaseContainer inner;
  inner.SetString(1, "a");
  BaseContainer outer;
  outer.SetContainer(9200, inner);
  BaseContainer copy = outer;
  outer.GetContainerInstance(9200)->SetString(1, "b");
  EXPECT_EQ(outer.GetContainer(9200).GetString(1), String("b"));
  EXPECT_EQ(copy.GetContainer(9200).GetString(1), String("a"));
  BaseContainer detached = outer.GetContainer(9200);
  detached.SetString(1, "c");
  EXPECT_EQ(outer.GetContainer(9200).GetString(1), String("b"));
  EXPECT_FALSE(copy == outer);
  EXPECT_EQ(outer.GetContainerInstance(1), nullptr);
  EXPECT_EQ(outer.GetContainer(1).GetCount(), 0);
}

TEST_F(Containers, StringsReadAndWriteInPlaceOnlyForStrings) {
  BaseContainer bc;
  bc.SetString(1, "Ab\xC2\xB0");
  bc.SetFilename(2, Filename("/tmp/a"));
  bc.SetInt32(3, 7);
  const String* text = bc.GetData(1)->GetStringPointer();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, String("Ab\xC2\xB0"));
  EXPECT_EQ(text->GetLength(), 3);
  EXPECT_EQ(bc.GetData(2)->GetStringPointer(), nullptr);  // a file name is not a string
  EXPECT_EQ(bc.GetData(3)->GetStringPointer(), nullptr);
  EXPECT_EQ(GeData().GetStringPointer(), nullptr);

  // A copy shares the text until either side is written; the other keeps what it read.
  BaseContainer copy = bc;
  EXPECT_EQ(copy.GetData(1)->GetStringPointer(), text);
  copy.SetString(1, "new");
  EXPECT_EQ(*copy.GetData(1)->GetStringPointer(), String("new"));
  EXPECT_EQ(*bc.GetData(1)->GetStringPointer(), String("Ab\xC2\xB0"));

  // Writing in place unshares first: the copy that shared the text keeps it.
  BaseContainer before = copy;
  String* written = copy.GetDataPointer(1)->GetStringForWrite();
  ASSERT_NE(written, nullptr);
  *written = String("in place");
  EXPECT_EQ(copy.GetString(1), String("in place"));
  EXPECT_EQ(before.GetString(1), String("new"));
  EXPECT_EQ(copy.GetDataPointer(2)->GetStringForWrite(), nullptr);

  String moved("taken");
  const GeData fromTemporary(std::move(moved));
  EXPECT_EQ(fromTemporary.GetType(), DA_STRING);
  EXPECT_EQ(fromTemporary.GetString(), String("taken"));
}

TEST_F(Containers, GradientValuesCopyAndCompareThroughTheirClass) {
  GeData a(CUSTOMDATATYPE_GRADIENT, DEFAULTVALUE);
  auto* g = static_cast<Gradient*>(a.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
  ASSERT_NE(g, nullptr);
  GradientKnot k;
  k.pos = 0.25;
  g->InsertKnot(k);
  GeData b = a;
  EXPECT_EQ(a, b);
  static_cast<Gradient*>(b.GetCustomDataType(CUSTOMDATATYPE_GRADIENT))->InsertKnot(k);
  EXPECT_NE(a, b);
  EXPECT_EQ(g->GetKnotCount(), 1);
  EXPECT_EQ(GeData(424242, DEFAULTVALUE).GetCustomDataType(424242), nullptr);  // unregistered type
}

TEST_F(Containers, LinksReadNullOnceTheirNodeIsFreed) {
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  BaseObject* op = BaseObject::Alloc(5140);
  ASSERT_NE(op, nullptr);
  doc->InsertObject(op);
  BaseContainer bc;
  bc.SetLink(1, op);
  EXPECT_EQ(bc.GetLink(1, doc), op);
  BaseDocument* other = BaseDocument::Alloc();
  EXPECT_EQ(bc.GetLink(1, other), nullptr);  // not in that document
  BaseDocument::Free(other);
  BaseObject::Free(op);
  BaseObject* reused = BaseObject::Alloc(5140);  // may take the freed address
  EXPECT_EQ(bc.GetLink(1, doc), nullptr);
  BaseObject::Free(reused);
}

TEST_F(Containers, DescIdsMatchWithWildcardTypes) {
  EXPECT_EQ(DescID(DescLevel(2002, DA_REAL, 0)), DescID(2002));
  EXPECT_NE(DescID(DescLevel(2002, DA_REAL, 0)), DescID(DescLevel(2002, DA_LONG, 0)));
  EXPECT_NE(DescID(DescLevel(11001), DescLevel(1000)), DescID(11001));
}

// Object lists: copies share their entries until one changes, and behave as deep copies throughout.
namespace {

class InExcludeLists : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    for (int i = 0; i < 3; ++i) nodes_.push_back(BaseObject::Alloc(Onull));
  }
  void TearDown() override {
    for (BaseObject* op : nodes_) BaseObject::Free(op);
    cinema_test::Host::Reset();
  }
  // A list value of every node with flags 15.
  GeData List() {
    GeData value(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE);
    for (BaseObject* op : nodes_) Of(value)->InsertObject(op, 15);
    return value;
  }
  static InExcludeData* Of(GeData& value) {
    return static_cast<InExcludeData*>(value.GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST));
  }
  std::vector<BaseObject*> nodes_;
};

TEST_F(InExcludeLists, CopiesShareTheirEntriesUntilOneChanges) {
  GeData original = List();
  BaseContainer lights[3];
  for (BaseContainer& light : lights) light.SetData(100000, original);
  std::vector<InExcludeData*> copies;
  for (BaseContainer& light : lights)
    copies.push_back(static_cast<InExcludeData*>(light.GetCustomDataType(100000, CUSTOMDATATYPE_INEXCLUDE_LIST)));
  for (InExcludeData* copy : copies) {
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(InExcludeBlocks::Of(*copy), InExcludeBlocks::Of(*Of(original)));
    EXPECT_TRUE(*copy == *Of(original));
  }
  // Inserting a node already listed with its own flags changes nothing and shares on.
  EXPECT_TRUE(copies[0]->InsertObject(nodes_[1], 15));
  EXPECT_EQ(InExcludeBlocks::Of(*copies[0]), InExcludeBlocks::Of(*Of(original)));

  // Each kind of change, made in one copy, leaves the original and the other copies as they were.
  BaseObject* extra = BaseObject::Alloc(Onull);
  nodes_.push_back(extra);
  EXPECT_TRUE(copies[0]->InsertObject(extra, 3));  // appended
  EXPECT_TRUE(copies[1]->InsertObject(nodes_[0], 7));  // keeps its place, takes the new flags
  EXPECT_TRUE(copies[2]->DeleteObject(1));
  for (InExcludeData* copy : copies) EXPECT_NE(InExcludeBlocks::Of(*copy), InExcludeBlocks::Of(*Of(original)));
  ASSERT_EQ(Of(original)->GetObjectCount(), 3);
  for (Int32 i = 0; i < 3; ++i) {
    EXPECT_EQ(Of(original)->ObjectFromIndex(nullptr, i), nodes_[static_cast<size_t>(i)]);
    EXPECT_EQ(Of(original)->GetFlags(i), 15);
  }
  ASSERT_EQ(copies[0]->GetObjectCount(), 4);
  EXPECT_EQ(copies[0]->ObjectFromIndex(nullptr, 3), extra);
  EXPECT_EQ(copies[0]->GetFlags(3), 3);
  ASSERT_EQ(copies[1]->GetObjectCount(), 3);
  EXPECT_EQ(copies[1]->ObjectFromIndex(nullptr, 0), nodes_[0]);
  EXPECT_EQ(copies[1]->GetFlags(0), 7);
  ASSERT_EQ(copies[2]->GetObjectCount(), 2);
  EXPECT_EQ(copies[2]->ObjectFromIndex(nullptr, 1), nodes_[2]);
  for (InExcludeData* copy : copies) EXPECT_FALSE(*copy == *Of(original));
  EXPECT_FALSE(copies[2]->DeleteObject(2));
}

TEST_F(InExcludeLists, EqualListsNeedNotShareAndEmptyListsAreEqual) {
  GeData a = List(), b = List();
  EXPECT_NE(InExcludeBlocks::Of(*Of(a)), InExcludeBlocks::Of(*Of(b)));
  EXPECT_TRUE(a == b);
  Of(b)->InsertObject(nodes_[2], 1);
  EXPECT_FALSE(a == b);
  GeData empty(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE), emptied = List();
  for (Int32 i = 2; i >= 0; --i) EXPECT_TRUE(Of(emptied)->DeleteObject(i));
  EXPECT_EQ(Of(emptied)->GetObjectCount(), 0);
  EXPECT_TRUE(empty == emptied);
  EXPECT_EQ(Of(empty)->ObjectFromIndex(nullptr, 0), nullptr);
  EXPECT_EQ(Of(empty)->GetFlags(0), 0);
  EXPECT_FALSE(Of(empty)->InsertObject(nullptr, 1));
}

// Lists of different lengths differ whichever side is empty and however it became empty (never
// filled: no block; emptied: an empty block); so do the light containers that hold them.
TEST_F(InExcludeLists, AnEmptyListNeverEqualsAListWithEntries) {
  GeData two(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE);
  Of(two)->InsertObject(nodes_[0], 15);
  Of(two)->InsertObject(nodes_[1], 15);
  GeData never(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE), emptied = List();
  for (Int32 i = 2; i >= 0; --i) ASSERT_TRUE(Of(emptied)->DeleteObject(i));
  for (GeData* empty : {&never, &emptied}) {
    EXPECT_FALSE(*Of(*empty) == *Of(two));
    EXPECT_FALSE(*Of(two) == *Of(*empty));
    EXPECT_FALSE(*empty == two);
    BaseContainer lightA, lightB;
    lightA.SetData(100000, *empty);
    lightB.SetData(100000, two);
    EXPECT_FALSE(lightA == lightB);
  }
}

// Setting a list's objects again with other flags, by insertion or by replacing its entries (as a
// stream read or a link translation does), gives the list the new flags; copies that shared its
// block keep theirs.
TEST_F(InExcludeLists, TheSameObjectsWithNewFlagsTakeTheNewFlags) {
  const struct {
    const char* how;
    void (*set)(InExcludeData& list, const std::vector<BaseObject*>& nodes);
  } cases[] = {
      {"inserted again",
       [](InExcludeData& list, const std::vector<BaseObject*>& nodes) {
         for (size_t i = 0; i < nodes.size(); ++i) list.InsertObject(nodes[i], static_cast<Int32>(i) + 1);
       }},
      {"entries replaced",
       [](InExcludeData& list, const std::vector<BaseObject*>& nodes) {
         std::vector<std::pair<UInt64, Int32>> entries;
         for (size_t i = 0; i < nodes.size(); ++i) entries.emplace_back(nodes[i]->GetSerial(), static_cast<Int32>(i) + 1);
         HostNodeAccess::SetInExcludeEntries(list, entries);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    GeData original = List();
    GeData copy = original;
    c.set(*Of(copy), nodes_);
    ASSERT_EQ(Of(copy)->GetObjectCount(), 3);
    for (Int32 i = 0; i < 3; ++i) {
      EXPECT_EQ(Of(copy)->ObjectFromIndex(nullptr, i), nodes_[static_cast<size_t>(i)]);
      EXPECT_EQ(Of(copy)->GetFlags(i), i + 1);
      EXPECT_EQ(Of(original)->GetFlags(i), 15);
    }
    EXPECT_FALSE(copy == original);
  }
}

TEST_F(InExcludeLists, SettingTheSameEntriesKeepsTheBlockSharedAndOthersGiveTheCopyItsOwn) {
  GeData original = List();
  GeData copy = original;
  InExcludeData& list = *Of(copy);
  HostNodeAccess::SetInExcludeEntries(list, HostNodeAccess::InExcludeEntries(list));
  EXPECT_EQ(InExcludeBlocks::Of(list), InExcludeBlocks::Of(*Of(original)));
  auto entries = HostNodeAccess::InExcludeEntries(list);
  entries[0].first = nodes_[2]->GetSerial();
  HostNodeAccess::SetInExcludeEntries(list, entries);
  EXPECT_NE(InExcludeBlocks::Of(list), InExcludeBlocks::Of(*Of(original)));
  EXPECT_EQ(list.ObjectFromIndex(nullptr, 0), nodes_[2]);
  EXPECT_EQ(Of(original)->ObjectFromIndex(nullptr, 0), nodes_[0]);
}

}  // namespace
