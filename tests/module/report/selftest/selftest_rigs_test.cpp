// Rig checks: a 2 x 2 rig the projector really built passes every line; hand-made caches show the
// failures (no cache, a machine without a table line, a lens exit at the tolerance or not a number,
// a turned machine), and unstacked projectors give no line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "report/model/report_scene_reader.h"
#include "report/selftest/selftest_rigs.h"
#include "report_test_support.h"
#include "stacked_projector.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Nodes;
using report_test::SplitLines;

namespace {

// Lines that begin with `prefix`.
std::vector<std::string> LinesStarting(const TestLog& log, const std::string& prefix) {
  std::vector<std::string> found;
  // A search that starts at position 0 and must match there anchors the prefix to the line's
  // beginning, so the same words further along in a line do not count. The found lines keep the
  // log's order.
  for (const std::string& line : SplitLines(log.text))
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// Rigs built by the registered projector itself. A test adds a projector, runs the document's
// passes so that its cache exists, and only then reads the scene and checks it.
class BuiltRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    ASSERT_TRUE(RegisterProjectorGenerator());
    doc = BaseDocument::Alloc();
  }
  void TearDown() override {
    BaseDocument::Free(doc);
    Host::Reset();
  }
  // A lit custom projector with a custom frame, stacked rows x columns.
  BaseObject* AddStackedProjector(Int32 rows, Int32 columns) {
    BaseObject* op = selftest_test::MakeStackedCustomProjector(rows, columns);
    // Off the origin on all three axes, about 487 cm away, so a comparison that mixed local and
    // world positions would miss by far more than the half centimetre allowed.
    op->SetRelPos(Vector(120, 250, -400));
    // From here the document owns the projector, so TearDown frees the document alone.
    doc->InsertObject(op, nullptr, nullptr);
    return op;
  }
  BaseDocument* doc = nullptr;
};

TEST_F(BuiltRigTest, EveryMachineOfABuiltTwoByTwoRigPasses) {
  AddStackedProjector(2, 2);
  // The passes build the projector's cache. Without them the check would find no rig and stop at
  // its first line.
  ASSERT_TRUE(doc->ExecutePasses(nullptr, true, true, true, 0));
  const RbSceneData scene = ReadSceneData(doc);
  ASSERT_EQ(scene.projectors.size(), 1u);
  ASSERT_EQ(scene.projectors[0].machines.size(), 4u);

  TestLog log;
  CheckBuiltRigs(log, ListDocumentProjectors(doc), scene);
  const std::vector<std::string> lines = SplitLines(log.text);
  // One line for the rig, four for each of the four machines and one for the count: 1 + 4 * 4 + 1
  // = 18.
  ASSERT_EQ(lines.size(), 18u) << log.text;
  EXPECT_EQ(lines[0], "PASS  P1: the rig has been built");
  const char* names[] = {"P1.0,0", "P1.0,1", "P1.1,0", "P1.1,1"};
  const char* checks[] = {" built machine has a line in the table", " lens exit is where the cache puts it: table ",
                          " stands parallel to the rig", " points where the rig points: table HPB "};
  for (int m = 0; m < 4; ++m)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(lines[1 + 4 * m + c].rfind(std::string("PASS  ") + names[m] + checks[c], 0), 0u)
          << lines[1 + 4 * m + c];
  EXPECT_EQ(lines[17], "PASS  P1: one built machine per table line (4 built, 4 lines)");
  EXPECT_EQ(log.failures, 0);
}

TEST_F(BuiltRigTest, UnstackedProjectorsGiveNoLine) {
  // One row and one column is no stack, so the log must stay empty, without even the line that
  // says the rig has been built.
  AddStackedProjector(1, 1);
  ASSERT_TRUE(doc->ExecutePasses(nullptr, true, true, true, 0));
  TestLog log;
  CheckBuiltRigs(log, ListDocumentProjectors(doc), ReadSceneData(doc));
  EXPECT_EQ(log.text, "");
}

// A hand-made rig: a free object whose cache root holds one unit per slot of a 1 x 2 table, each at
// its table line's lens exit plus `shift` for the first unit.
class HandMadeRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    // A plain null object suffices, as the check is given only its cache and the table. It is in
    // no document, so TearDown frees it.
    projector = BaseObject::Alloc(Onull);
    scene.projectors.push_back(report_test::MakeProjector(1));
    report_test::MakeRig(scene.projectors[0], 1, 2, 0, 80);
  }
  void TearDown() override {
    BaseObject::Free(projector);
    Host::Reset();
  }
  BaseObject* AddUnit(BaseObject* root, Int32 row, Int32 column, const Vector& position) {
    BaseObject* unit = BaseObject::Alloc(Onull);
    // The row and column stored here tie a unit to its table line and give it its name in the log,
    // such as P1.0,1.
    unit->GetDataInstance()->SetInt32(kStackUnitIdFirst, row);
    unit->GetDataInstance()->SetInt32(kStackUnitIdSecond, column);
    unit->SetRelPos(position);
    unit->InsertUnderLast(root);
    return unit;
  }
  // Units at the table's lens exits, the first moved by `shift`.
  BaseObject* BuildCache(const Vector& shift = Vector()) {
    BaseObject* root = BaseObject::Alloc(Onull);
    bool first = true;
    for (const RbRigMachine& m : scene.projectors[0].machines) {
      AddUnit(root, m.row, m.column, Vector(m.x, m.y, m.z) + (first ? shift : Vector()));
      first = false;
    }
    Nodes::SetCache(projector, root);
    return root;
  }
  TestLog Run() {
    TestLog log;
    CheckBuiltRigs(log, {projector}, scene);
    return log;
  }

  BaseObject* projector = nullptr;
  RbSceneData scene;
};

// The cases sit on both sides of the limit: 0.49 passes and 0.5 already fails. Every comparison
// with NaN is false, so the check has to ask whether the distance is below the limit; asking
// whether it is too large would let NaN through.
TEST_F(HandMadeRigTest, LensExitMustLieStrictlyWithinHalfACentimetre) {
  struct Case {
    double offset;
    bool passes;
  };
  const Case cases[] = {{0, true}, {0.49, true}, {0.5, false}, {2, false},
                        {std::numeric_limits<double>::quiet_NaN(), false}};
  for (const Case& c : cases) {
    BuildCache(Vector(0, 0, c.offset));
    const TestLog log = Run();
    const auto exits = LinesStarting(log, c.passes ? "PASS  P1.0,0 lens exit" : "FAIL  P1.0,0 lens exit");
    EXPECT_EQ(exits.size(), 1u) << c.offset << "\n" << log.text;
    // The failure count shows that moving the first unit upsets neither its other checks nor those
    // of the second unit.
    EXPECT_EQ(log.failures, c.passes ? 0 : 1) << c.offset;
  }
}

TEST_F(HandMadeRigTest, LensExitLineShowsBothPositions) {
  RbRigMachine& m = scene.projectors[0].machines[0];
  // -3.25 is an exact tie at one decimal and is expected as -3.3, rounded away from zero, where
  // rounding to even would give -3.2. 0.04 drops to 0.0.
  m.x = 12, m.y = -3.25, m.z = 0.04;
  BuildCache(Vector(0.1, 0, 0));
  const auto lines = LinesStarting(Run(), "PASS  P1.0,0 lens exit");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "PASS  P1.0,0 lens exit is where the cache puts it: table 12.0 / -3.3 / 0.0 cache 12.1 / -3.3 / 0.0");
}

TEST_F(HandMadeRigTest, ExtraUnitWithoutATableLineFailsAloneAndIsNotCounted) {
  BaseObject* root = BuildCache();
  // Slot 5,5 lies outside the 1 x 2 table. The unit gets its failed line, while the count still
  // says 2 built and passes.
  AddUnit(root, 5, 5, Vector());
  // Children without the row key are not machines.
  BaseObject::Alloc(Onull)->InsertUnderLast(root);
  const TestLog log = Run();
  EXPECT_EQ(LinesStarting(log, "FAIL  ").size(), 1u) << log.text;
  EXPECT_EQ(LinesStarting(log, "FAIL  P1.5,5 built machine has a line in the table").size(), 1u);
  EXPECT_EQ(log.text.find("P1.5,5"), log.text.rfind("P1.5,5"));  // no further line for it
  EXPECT_EQ(LinesStarting(log, "PASS  P1: one built machine per table line (2 built, 2 lines)").size(), 1u);
  EXPECT_EQ(log.failures, 1);
}

TEST_F(HandMadeRigTest, ProjectorWithoutCacheGetsOneFailedLine) {
  // SetUp sets no cache. The whole text is compared, so neither machine lines nor a count may
  // follow the failure.
  EXPECT_EQ(Run().text, "FAIL  P1: the rig has been built\n");
}

TEST_F(HandMadeRigTest, MissingUnitFailsTheCount) {
  BaseObject* root = BuildCache();
  BaseObject* last = static_cast<BaseObject*>(root->GetDownLast());
  // Unlinked before it is freed, so the cache root keeps no pointer to it. The units were added in
  // table order, so this is the one in slot 0,1.
  last->Remove();
  BaseObject::Free(last);
  const TestLog log = Run();
  EXPECT_EQ(LinesStarting(log, "FAIL  P1: one built machine per table line (1 built, 2 lines)").size(), 1u)
      << log.text;
  EXPECT_EQ(log.failures, 1);
}

TEST_F(HandMadeRigTest, TurnedUnitAndOtherDirectionFail) {
  BaseObject* root = BuildCache();
  // The two changes hit different checks: turning the unit in the cache fails only its parallel
  // line, and changing the heading in the table fails only the direction line of the other
  // machine. Two failures in total prove that neither spills over.
  root->GetDown()->SetRelRot(Vector(0.01, 0, 0));
  scene.projectors[0].machines[1].heading += 0.002;
  const TestLog log = Run();
  EXPECT_EQ(LinesStarting(log, "FAIL  P1.0,0 stands parallel to the rig").size(), 1u) << log.text;
  EXPECT_EQ(LinesStarting(log, "FAIL  P1.0,1 points where the rig points: table HPB ").size(), 1u);
  EXPECT_EQ(log.failures, 2);
}

TEST_F(HandMadeRigTest, PairsOnlyWhileBothListsLast) {
  // The scene now lists two projectors but Run hands over one object. Objects and scene projectors
  // are paired by position, so P2 has no partner and gets neither a passed nor a failed line.
  scene.projectors.push_back(scene.projectors[0]);
  scene.projectors[1].label = "P2";
  BuildCache();
  const TestLog log = Run();
  EXPECT_TRUE(LinesStarting(log, "PASS  P2").empty()) << log.text;
  EXPECT_EQ(log.failures, 0);
  EXPECT_EQ(BuiltMachineName("P2", 0, 1), "P2.0,1");
}

}  // namespace
