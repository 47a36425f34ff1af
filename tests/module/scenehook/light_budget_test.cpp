// Light budget: selection stamps, the greedy choice of projectors that keep their light by stacked
// machines, stamp renumbering near the Int32 limit, and the viewport transparency switch with its
// one-time warning.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "core/projector_prefs.h"
#include "host_control.h"
#include "scenehook/light_budget.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

namespace projector_test {
namespace {

using namespace cinema;
using cinema_test::Host;

class LightBudgetTest : public ProjectorTest {
 public:
  void SetUp() override {
    ProjectorTest::SetUp();
    NewDocument();
    SetBudget(3);
  }

  // A fresh active document with a fresh budget state and no projectors.
  void NewDocument() {
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    generators_.clear();
    state_ = {};
  }

  // Inserts an object as the document's last top-level object.
  void InsertLast(BaseObject* op) {
    BaseObject* last = doc_->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    doc_->InsertObject(op, nullptr, last);
  }
  void TearDown() override {
    Host::Reset();
    ProjectorTest::TearDown();
  }

  static void SetBudget(Int32 budget) {
    BaseContainer prefs;
    prefs.SetInt32(PREF_LIGHT_BUDGET, budget);
    SetWorldPluginData(kPrefsId, prefs);
  }

  // A projector in the document (last at the top level) showing `machines` stacked machines: its
  // cache root holds one Null per machine carrying a stack key, as the stacked build makes them.
  BaseObject* AddProjector(Int32 machines = 1) {
    BaseObject* op = NewProjector();
    std::erase(objects_, op);
    InsertLast(op);
    if (machines > 1) {
      BaseObject* root = BaseObject::Alloc(Onull);
      for (Int32 i = 0; i < machines; ++i) {
        BaseObject* unit = BaseObject::Alloc(Onull);
        unit->GetDataInstance()->SetInt32(kStackUnitIdFirst, i + 1);
        unit->InsertUnderLast(root);
      }
      cinema_test::Nodes::SetCache(op, root);
    }
    generators_.push_back(op);
    return op;
  }

  // Selects exactly `ops` and runs the budget; returns the changed flag.
  Bool SelectAndRun(std::initializer_list<BaseObject*> ops) {
    for (BaseObject* op : generators_) {
      if (op) op->DelBit(BIT_ACTIVE);
    }
    for (BaseObject* op : ops) op->SetBit(BIT_ACTIVE);
    Bool changed = false;
    UpdateLightBudget(state_, generators_, doc_, changed);
    return changed;
  }

  static Int32 Stamp(BaseObject* op) { return op->GetDataInstance()->GetInt32(kSelectionStampId); }
  static Bool Keeps(BaseObject* op) { return op->GetDataInstance()->GetBool(kKeepsRealLightId); }

  BaseDraw* AddViewWithTransparency(Int32 on) {
    BaseDraw* view = cinema_test::Views::Add(doc_);
    view->GetDataInstance()->SetInt32(kViewHighQualityTransparencyId, on);
    return view;
  }

  BaseDocument* doc_ = nullptr;
  LightBudgetState state_;
  std::vector<BaseObject*> generators_;
};

TEST_F(LightBudgetTest, MostRecentlySelectedKeepTheirLightWithinTheBudget) {
  // Budget 3; machines A 2, B 2, C 1.
  struct Case {
    const char* order;  // selection order, one at a time
    std::string keeping;
  } cases[] = {{"ABC", "BC"}, {"CBA", "AC"}, {"BAC", "AC"}, {"CAB", "BC"}};
  for (const Case& c : cases) {
    NewDocument();
    std::map<char, BaseObject*> byName{{'A', AddProjector(2)}, {'B', AddProjector(2)}, {'C', AddProjector(1)}};
    for (const char* p = c.order; *p; ++p) SelectAndRun({byName[*p]});
    std::string keeping;
    for (auto& [name, op] : byName) {
      if (Keeps(op)) keeping += name;
    }
    EXPECT_EQ(keeping, c.keeping) << c.order;
  }
}

TEST_F(LightBudgetTest, ProjectorsSelectedTogetherGetConsecutiveStampsInListOrder) {
  BaseObject* a = AddProjector();
  BaseObject* b = AddProjector();
  BaseObject* c = AddProjector();
  SelectAndRun({a});
  SelectAndRun({c, b});
  EXPECT_EQ(Stamp(a), 1);
  EXPECT_EQ(Stamp(b), 2);
  EXPECT_EQ(Stamp(c), 3);
  // Staying selected and deselecting stamp nothing; selecting again gives a new, higher stamp.
  SelectAndRun({c});
  SelectAndRun({});
  EXPECT_EQ(Stamp(b), 2);
  EXPECT_EQ(Stamp(c), 3);
  SelectAndRun({a});
  EXPECT_EQ(Stamp(a), 4);
}

TEST_F(LightBudgetTest, NobodyEverSelectedKeepsNoLightAndLeavesTheViewAlone) {
  BaseObject* a = AddProjector();
  BaseDraw* view = AddViewWithTransparency(1);
  EXPECT_FALSE(SelectAndRun({}));
  EXPECT_FALSE(Keeps(a));
  EXPECT_EQ(Stamp(a), 0);
  EXPECT_EQ(view->GetDataInstance()->GetInt32(kViewHighQualityTransparencyId), 1);
  EXPECT_TRUE(Host::ConsoleLines().empty());
}

TEST_F(LightBudgetTest, ZeroOrNegativeBudgetChoosesNothing) {
  for (Int32 budget : {0, -2}) {
    BaseObject* a = AddProjector();
    BaseDraw* view = AddViewWithTransparency(1);
    SelectAndRun({a});
    ASSERT_TRUE(Keeps(a));
    SetBudget(budget);
    EXPECT_TRUE(SelectAndRun({a}));
    EXPECT_FALSE(Keeps(a));
    EXPECT_EQ(view->GetDataInstance()->GetInt32(kViewHighQualityTransparencyId), 0);
    SetBudget(3);
  }
}

TEST_F(LightBudgetTest, ChangedOnlyWhenALightOrAViewChanged) {
  BaseObject* a = AddProjector();
  const UInt32 dirty = a->GetDirty(DIRTYFLAGS_DATA);
  EXPECT_TRUE(SelectAndRun({a}));
  EXPECT_TRUE(Keeps(a));
  EXPECT_GT(a->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_FALSE(SelectAndRun({a}));
  EXPECT_FALSE(SelectAndRun({}));
}

TEST_F(LightBudgetTest, TransparencyGoesOffInEveryViewWithOneWarningPerState) {
  const std::string warning =
      "Projector: \"High Quality Transparency\" turned off in the viewport -- with it on, the projectors "
      "that keep their light hide every camera-mapped projection.";
  BaseObject* a = AddProjector();
  BaseDraw* first = AddViewWithTransparency(1);
  BaseDraw* second = AddViewWithTransparency(5);
  BaseDraw* off = AddViewWithTransparency(0);
  EXPECT_TRUE(SelectAndRun({a}));
  for (BaseDraw* view : {first, second, off}) {
    EXPECT_EQ(view->GetDataInstance()->GetInt32(kViewHighQualityTransparencyId), 0);
  }
  // Switched back on: off again, silently.
  second->GetDataInstance()->SetInt32(kViewHighQualityTransparencyId, 1);
  EXPECT_TRUE(SelectAndRun({a}));
  EXPECT_EQ(second->GetDataInstance()->GetInt32(kViewHighQualityTransparencyId), 0);
  EXPECT_EQ(Host::ConsoleLines(), std::vector<std::string>{warning});
  // A new hook's state warns again.
  LightBudgetState fresh;
  first->GetDataInstance()->SetInt32(kViewHighQualityTransparencyId, 1);
  Bool changed = false;
  UpdateLightBudget(fresh, generators_, doc_, changed);
  EXPECT_EQ(Host::ConsoleLines(), (std::vector<std::string>{warning, warning}));
}

TEST_F(LightBudgetTest, StampsAtTheInt32LimitAreRenumberedBeforeTheNextOne) {
  // A loaded scene: A at the limit, B below it, C never selected.
  BaseObject* a = AddProjector();
  BaseObject* b = AddProjector();
  BaseObject* c = AddProjector();
  a->GetDataInstance()->SetInt32(kSelectionStampId, std::numeric_limits<Int32>::max());
  b->GetDataInstance()->SetInt32(kSelectionStampId, 7);
  SelectAndRun({c});
  EXPECT_EQ(Stamp(b), 1);
  EXPECT_EQ(Stamp(a), 2);
  EXPECT_EQ(Stamp(c), 3);
  // The order still decides: with budget 2, C then A keep their light.
  SetBudget(2);
  SelectAndRun({});
  EXPECT_TRUE(Keeps(c));
  EXPECT_TRUE(Keeps(a));
  EXPECT_FALSE(Keeps(b));
}

TEST_F(LightBudgetTest, ANewProjectorIsNeverTakenForAFreedSelectedOne) {
  BaseObject* a = AddProjector();
  SelectAndRun({a});
  ASSERT_EQ(Stamp(a), 1);
  // The selected projector is deleted; a new one (possibly at the same address) is selected.
  generators_.clear();
  BaseObject::Free(a);
  BaseObject* b = AddProjector();
  SelectAndRun({b});
  EXPECT_EQ(Stamp(b), 1);
  EXPECT_TRUE(Keeps(b));
}

TEST_F(LightBudgetTest, ProjectorsWithoutDataAreSkipped) {
  BaseObject* a = AddProjector();
  BaseObject* plain = BaseObject::Alloc(Onull);  // no node data
  InsertLast(plain);
  generators_.push_back(plain);
  generators_.push_back(nullptr);
  plain->SetBit(BIT_ACTIVE);
  EXPECT_TRUE(SelectAndRun({a, plain}));
  EXPECT_EQ(Stamp(a), 1);
  EXPECT_EQ(plain->GetDataInstance()->GetData(kSelectionStampId), nullptr);
}

}  // namespace
}  // namespace projector_test
