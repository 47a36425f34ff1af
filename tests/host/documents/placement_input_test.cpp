// Object placement and extent (relative position and rotation, bounding boxes, editor mode, node
// bit 78), the Shift and Ctrl qualifiers of the polled input state, and the scripted file dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::FileSelectRecord;
using cinema_test::Host;
using cinema_test::Input;
using cinema_test::Modals;
using cinema_test::Nodes;

namespace {

void ExpectNear(const Vector& a, const Vector& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A generator whose cache a test hands in.
class BoxGenerator : public ObjectData {
 public:
  static NodeData* Alloc() { return new BoxGenerator(); }
};
constexpr Int32 kBoxGenerator = 990101;

// Two points and no polygons are enough, because the box is taken from the points: lo and hi
// become its opposite corners. The caller has to free the object or hand it to an owner.
PolygonObject* Cuboid(const Vector& lo, const Vector& hi) {
  PolygonObject* poly = PolygonObject::Alloc(2, 0);
  poly->GetPointW()[0] = lo;
  poly->GetPointW()[1] = hi;
  return poly;
}

}  // namespace

// Setting a rotation must replace only the direction of the axes. The matrix starts with lengths
// 2, 1 and 3, so a setter that wrote a plain rotation matrix would lose them.
TEST(Placement, RelativeRotationKeepsScaleAndRoundTripsThroughTheRoutes) {
  Host::Reset();
  BaseObject* op = BaseObject::Alloc(5140);
  Matrix scaled;
  scaled.v1 = Vector(2, 0, 0);
  scaled.v3 = Vector(0, 0, 3);
  op->SetMl(scaled);
  // Taken after SetMl, so the difference of 2 checked below belongs to SetRelRot and SetRelPos
  // alone, one step each.
  const UInt32 before = op->GetDirty(DIRTYFLAGS_MATRIX);
  const Vector hpb(0.3, -0.4, 1.1);
  op->SetRelRot(hpb);
  op->SetRelPos(Vector(5, 6, 7));
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_MATRIX), before + 2);
  ExpectNear(op->GetRelRot(), hpb);
  EXPECT_NEAR(op->GetMl().v1.GetLength(), 2, 1e-12);
  EXPECT_NEAR(op->GetMl().v3.GetLength(), 3, 1e-12);
  // Dividing by the length of 3 leaves the bare direction, which must equal the axis of the
  // unscaled rotation.
  ExpectNear(op->GetMl().v3 / 3, HPBToMatrix(hpb).v3);

  // 903 and 904 are the same values through the parameter routes.
  GeData value;
  ASSERT_TRUE(op->GetParameter(DescID(904), value));
  ExpectNear(value.GetVector(), hpb);
  ASSERT_TRUE(op->SetParameter(DescID(903), GeData(Vector(-1, 0, 2))));
  ExpectNear(op->GetRelPos(), Vector(-1, 0, 2));
  EXPECT_EQ(op->GetDataInstance()->GetCount(), 0);  // routed, not stored in the container
  BaseObject::Free(op);
}

TEST(Placement, BoundingBoxesComeFromPointsCachesOrATest) {
  Host::Reset();
  ASSERT_TRUE(RegisterObjectPlugin(kBoxGenerator, String("Box"), OBJECT_GENERATOR, BoxGenerator::Alloc, String(""),
                                   nullptr, 0));
  PolygonObject* poly = Cuboid(Vector(-1, 0, 2), Vector(3, 4, 6));
  // GetMp is the centre and GetRad the half size: on X, (-1 + 3) / 2 = 1 and (3 - (-1)) / 2 = 2.
  ExpectNear(poly->GetMp(), Vector(1, 2, 4));
  ExpectNear(poly->GetRad(), Vector(2, 2, 2));

  // A generator's box is its cache's, through the cache objects' matrices; objects without a box
  // (the null) add nothing.
  BaseObject* gen = BaseObject::Alloc(kBoxGenerator);
  BaseObject* root = BaseObject::Alloc(5140);
  Matrix moved;
  moved.off = Vector(10, 0, 0);
  root->SetMl(moved);
  PolygonObject* part = Cuboid(Vector(-1, -1, -1), Vector(1, 1, 1));
  Matrix turned = HPBToMatrix(Vector(M_PI / 2, 0, 0));
  // The scale applies to the part's own axis, before the turn. The cube's half size of 1 therefore
  // becomes 2 along Z in the generator's space and stays 1 along X and Y; ignoring the rotation
  // would give (2, 1, 1).
  turned.v1 = turned.v1 * 2;  // the part is twice as long along its own X, which turns onto Z
  part->SetMl(turned);
  part->InsertUnder(root);
  // The generator now holds root, with the part below it. Neither gets a Free of its own at the
  // end of the test; only the generator is freed.
  Nodes::SetCache(gen, root);
  ExpectNear(gen->GetMp(), Vector(10, 0, 0));
  ExpectNear(gen->GetRad(), Vector(1, 1, 2));

  // A test-set box wins; forgetting it brings the cache's back. Other objects have none.
  Nodes::SetBoundingBox(gen, Vector(1, 2, 3), Vector(4, 5, 6));
  ExpectNear(gen->GetRad(), Vector(4, 5, 6));
  // The false argument withdraws the set box. The two zero vectors are not taken as a box of no
  // size, as the next check shows.
  Nodes::SetBoundingBox(gen, Vector(), Vector(), false);
  ExpectNear(gen->GetRad(), Vector(1, 1, 2));
  BaseObject* null = BaseObject::Alloc(5140);
  EXPECT_EQ(null->GetRad(), Vector());
  BaseObject* p = poly;
  BaseObject::Free(p);
  BaseObject::Free(gen);
  BaseObject::Free(null);
}

TEST(Placement, EditorModeAndNodeBit78TravelWithClonesAndSceneFiles) {
  Host::Reset();
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  BaseObject* op = BaseObject::Alloc(5140);
  EXPECT_EQ(op->GetEditorMode(), MODE_UNDEF);
  op->SetEditorMode(MODE_OFF);
  op->ChangeNBit(NBIT_EHIDE, true);
  op->ChangeNBit(200, true);  // outside the bits: ignored
  EXPECT_TRUE(op->GetNBit(NBIT_EHIDE));
  // Bit 78 less 64 is bit 14, the same place in a 64-bit word. Storage that dropped the word index
  // would report both bits as set.
  EXPECT_FALSE(op->GetNBit(NBIT_EHIDE - 64));
  EXPECT_FALSE(op->GetNBit(200));
  doc->InsertObject(op);

  BaseObject* copy = op->GetClone();
  EXPECT_EQ(copy->GetEditorMode(), MODE_OFF);
  EXPECT_TRUE(copy->GetNBit(NBIT_EHIDE));
  BaseObject::Free(copy);

  // The process id keeps test processes that run at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("placement_" + std::to_string(getpid()) + ".scene.json");
  ASSERT_TRUE(SaveDocument(doc, Filename(path.string())));
  BaseDocument* loaded = LoadDocument(Filename(path.string()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetFirstObject()->GetEditorMode(), MODE_OFF);
  EXPECT_TRUE(loaded->GetFirstObject()->GetNBit(NBIT_EHIDE));
  // Clearing is checked last, since the clone and the saved scene both need the bit set.
  op->ChangeNBit(NBIT_EHIDE, false);
  EXPECT_FALSE(op->GetNBit(NBIT_EHIDE));
  BaseDocument::Free(loaded);
  std::filesystem::remove(path);
}

TEST(InputState, QualifiersFollowTheirScriptOnMouseAndKeyboardReads) {
  Host::Reset();
  Host::SetClock(1000);
  // The two spans overlap from 1050 to 1100. A span includes its start but not its end: at 1000
  // Shift is already held, at 1100 only Ctrl is left, and at 1200 nothing is.
  Input::HoldQualifiers(QSHIFT, 1000, 1100);
  Input::HoldQualifiers(QCTRL, 1050, 1200);
  struct Case {
    Int32 at;
    Int32 device;
    Int32 qualifiers;
  };
  const Case cases[] = {
      {1000, BFM_INPUT_KEYBOARD, QSHIFT},        {1060, BFM_INPUT_KEYBOARD, QSHIFT | QCTRL},
      {1100, BFM_INPUT_MOUSE, QCTRL},            {1200, BFM_INPUT_KEYBOARD, 0},
  };
  for (const Case& c : cases) {
    Host::SetClock(c.at);
    BaseContainer state;
    // A mouse read asks for a button and a keyboard read for the general channel, yet both must
    // carry the qualifiers.
    const Int32 channel = c.device == BFM_INPUT_MOUSE ? BFM_INPUT_MOUSELEFT : BFM_INPUT_CHANNEL;
    ASSERT_TRUE(GetInputState(c.device, channel, state)) << c.at;
    EXPECT_EQ(state.GetInt32(BFM_INPUT_QUALIFIER), c.qualifiers) << c.at;
    // Held qualifiers do not count as a press of the key or button asked for.
    EXPECT_FALSE(state.GetBool(BFM_INPUT_VALUE)) << c.at;
  }
  // From now on, until changed; a failing read leaves the result alone.
  Input::SetQualifiers(QSHIFT);
  BaseContainer state;
  // The fault is used up by one read: the same call succeeds right after it without any disarming.
  Faults::Arm("Input.Read");
  EXPECT_FALSE(GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state));
  EXPECT_EQ(state.GetCount(), 0);
  ASSERT_TRUE(GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state));
  EXPECT_EQ(state.GetInt32(BFM_INPUT_QUALIFIER), QSHIFT);
  Input::Clear();
  ASSERT_TRUE(GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state));
  EXPECT_EQ(state.GetInt32(BFM_INPUT_QUALIFIER), 0);
}

TEST(FileDialog, AnswersFromTheScriptAndRecordsWhatWasAsked) {
  Host::Reset();
  // Answers are used in the order they are queued, and nullopt stands for a cancelled dialog.
  // Three answers serve the first three calls, so the fourth finds none and returns false.
  Modals::ScriptFileSelect(std::string("/tmp/out/preset"));
  Modals::ScriptFileSelect(std::nullopt);
  Modals::ScriptFileSelect(std::string("/tmp/in/preset.json"));

  Filename save("Projector 1.json");
  EXPECT_TRUE(save.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_SAVE, String("Save Preset"), String("json")));
  EXPECT_EQ(save.GetPath(), "/tmp/out/preset.json");  // the forced suffix is appended
  // A cancelled dialog must leave the name as it was, so the object starts with a value that can
  // be checked.
  Filename cancelled("keep");
  EXPECT_FALSE(cancelled.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD, String("Load Preset")));
  EXPECT_EQ(cancelled.GetPath(), "keep");
  Filename load;
  EXPECT_TRUE(load.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD, String("Load Preset")));
  EXPECT_EQ(load.GetPath(), "/tmp/in/preset.json");
  Filename unscripted("x");
  EXPECT_FALSE(unscripted.FileSelect(FILESELECTTYPE_SCENES, FILESELECT_LOAD, String("Open")));
  // Starts as true, so a false afterwards shows that the call on the other thread ran and was
  // refused.
  bool offMain = true;
  std::thread([&] {
    Filename f;
    // The join below must come before offMain and the records are read; it makes the thread's
    // writes visible here.
    offMain = f.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD, String("Elsewhere"));
  }).join();
  EXPECT_FALSE(offMain);

  const std::vector<FileSelectRecord> records = Modals::FileSelects();
  // Refused calls are recorded as well, so all five appear in call order. The assertion stops the
  // test before the indexing below could run past the end.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].mode, "save");
  EXPECT_EQ(records[0].title, "Save Preset");
  EXPECT_EQ(records[0].suffix, "json");
  EXPECT_EQ(records[0].defaultName, "Projector 1.json");
  EXPECT_FALSE(records[0].cancelled);
  // Both this call and the fourth count as cancelled; the scripted flag tells a chosen cancel from
  // a missing answer.
  EXPECT_TRUE(records[1].cancelled && records[1].scripted);
  EXPECT_EQ(records[2].mode, "load");
  EXPECT_EQ(records[2].suffix, "");
  EXPECT_TRUE(records[3].cancelled);
  EXPECT_FALSE(records[3].scripted);
  EXPECT_EQ(records[3].type, FILESELECTTYPE_SCENES);
  EXPECT_FALSE(records[4].mainThread);
  // The counters separate the two refusals: the fourth call had no answer queued, and the fifth
  // came from the wrong thread. The total of five covers both.
  EXPECT_EQ(Host::CountOf("unexpectedModal"), 1);
  EXPECT_EQ(Host::CountOf("threadViolation"), 1);
  EXPECT_EQ(Host::CountOf("fileSelect"), 5);
}
