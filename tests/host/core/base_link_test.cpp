// Free-standing links (BaseLink): they hold a node's identity, never its address, so they read null
// once the node is freed and, when asked with a document or a type, for a node elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

TEST(BaseLinks, ResolveByDocumentAndTypeAndReadNullAfterFree) {
  Host::Reset();
  BaseDocument* doc = BaseDocument::Alloc();
  BaseDocument* other = BaseDocument::Alloc();
  BaseObject* light = BaseObject::Alloc(5102);
  BaseObject* elsewhere = BaseObject::Alloc(5140);
  BaseObject* loose = BaseObject::Alloc(5140);
  doc->InsertObject(light);
  other->InsertObject(elsewhere);
  BaseLink* link = BaseLink::Alloc();
  BaseLink* far = BaseLink::Alloc();
  BaseLink* looseLink = BaseLink::Alloc();
  ASSERT_TRUE(link && far && looseLink);
  EXPECT_EQ(link->GetLink(nullptr), nullptr);  // a new link points at nothing
  link->SetLink(light);
  far->SetLink(elsewhere);
  looseLink->SetLink(loose);

  struct Case {
    BaseLink* link;
    const BaseDocument* doc;
    Int32 type;
    BaseList2D* expected;
  };
  for (const Case& c : {Case{link, doc, 0, light}, Case{link, doc, 5102, light}, Case{link, doc, 5140, nullptr},
                        Case{link, other, 0, nullptr}, Case{link, nullptr, 0, light}, Case{far, doc, 0, nullptr},
                        Case{far, other, 5140, elsewhere}, Case{looseLink, doc, 0, nullptr}, Case{looseLink, nullptr, 0, loose}}) {
    EXPECT_EQ(c.link->GetLink(c.doc, c.type), c.expected);
  }

  BaseLink* copy = link->GetClone();
  ASSERT_NE(copy, nullptr);
  BaseLink::Free(link);  // a link's end leaves its node and its clones alone
  EXPECT_EQ(link, nullptr);
  EXPECT_EQ(copy->GetLink(doc, 5102), light);

  light->Remove();
  BaseObject::Free(light);
  BaseObject* successor = BaseObject::Alloc(5102);  // may reuse the freed address
  doc->InsertObject(successor);
  EXPECT_EQ(copy->GetLink(doc), nullptr);
  EXPECT_EQ(copy->GetLink(nullptr), nullptr);
  BaseDocument::Free(other);  // frees `elsewhere`
  EXPECT_EQ(far->GetLink(nullptr), nullptr);

  BaseLink::Free(copy);
  BaseLink::Free(far);
  BaseLink::Free(looseLink);
  BaseObject::Free(loose);
  BaseDocument::Free(doc);
}

TEST(BaseLinks, AllocationAndCloneFailAtTheFaultSite) {
  Host::Reset();
  Faults::Arm("BaseLink.Alloc");
  EXPECT_EQ(BaseLink::Alloc(), nullptr);
  BaseLink* link = BaseLink::Alloc();
  ASSERT_NE(link, nullptr);
  Faults::Arm("BaseLink.Alloc");
  EXPECT_EQ(link->GetClone(), nullptr);
  EXPECT_EQ(Faults::Hits("BaseLink.Alloc"), 1);  // counted since the arming
  BaseLink::Free(link);
  BaseLink::Free(link);  // null is fine
}

// A registry re-points a link while evaluation threads resolve it: every read sees one of the
// two nodes, never anything else (TSan checks the race freedom).
TEST(BaseLinks, RepointingWhileOtherThreadsResolve) {
  Host::Reset();
  BaseObject* a = BaseObject::Alloc(5140);
  BaseObject* b = BaseObject::Alloc(5140);
  BaseLink* link = BaseLink::Alloc();
  link->SetLink(a);
  std::atomic<int> strays{0};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      BaseList2D* seen = link->GetLink(nullptr);
      if (seen != a && seen != b) ++strays;
    }
  });
  for (int i = 0; i < 2000; ++i) link->SetLink(i % 2 ? a : b);
  done = true;
  reader.join();
  EXPECT_EQ(strays.load(), 0);
  BaseLink::Free(link);
  BaseObject::Free(a);
  BaseObject::Free(b);
}
