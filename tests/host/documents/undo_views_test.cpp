// Undo restoring captured state in place (identity kept, unrecorded edits reverted, node data
// through CopyTo, new objects removed and re-inserted, bits), step grouping and redo; views with
// their frame, cameras and the pinhole projection.
#include <gtest/gtest.h>

#include <thread>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::Undo;
using cinema_test::Views;
using cinema_test::Viewport;

namespace {

constexpr Int32 kStateObject = 990301;

// Keeps a member outside its container, copied by CopyTo.
class StateObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new StateObject(); }
  Bool CopyTo(NodeData* dest, const GeListNode*, GeListNode*, Int32) const override {
    static_cast<StateObject*>(dest)->member = member;
    return !failCopy;
  }
  int member = 0;
  bool failCopy = false;
};

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    ASSERT_TRUE(RegisterObjectPlugin(kStateObject, String("State"), 0, StateObject::Alloc, String(""), nullptr, 0));
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
  }
  void TearDown() override { Host::Reset(); }
  static StateObject* Data(BaseObject* op) { return static_cast<StateObject*>(op->GetNodeData()); }
  BaseDocument* doc_ = nullptr;
};

void ExpectNear(const Vector& a, const Vector& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST_F(UndoTest, AFullChangeComesBackInPlaceWithUnrecordedEditsRevertedAndRedoes) {
  BaseObject* op = BaseObject::Alloc(kStateObject);
  doc_->InsertObject(op);
  op->SetName(String("before"));
  op->GetDataInstance()->SetFloat(5102, 80);
  Data(op)->member = 1;
  BaseTag* kept = op->MakeTag(5629);
  const UInt64 serial = op->GetSerial();
  const std::string marker = op->GetUniqueMarker();

  ASSERT_TRUE(doc_->StartUndo());
  ASSERT_TRUE(doc_->AddUndo(UNDOTYPE_CHANGE, op));
  op->SetName(String("after"));
  op->SetParameter(DescID(5102), GeData(120.0));
  op->SetRelPos(Vector(1, 2, 3));
  op->SetEditorMode(MODE_OFF);
  Data(op)->member = 2;
  kept->GetDataInstance()->SetInt32(1002, 1);
  op->MakeTag(5612);  // added after the capture
  ASSERT_TRUE(doc_->EndUndo());
  op->GetDataInstance()->SetInt32(9044, 7);  // an unrecorded later edit
  EXPECT_EQ(Undo::StepCount(doc_), 1);
  ASSERT_EQ(Undo::LastStep(doc_).size(), 1u);
  EXPECT_EQ(Undo::LastStep(doc_)[0].serial, serial);

  const UInt32 dataBefore = op->GetDirty(DIRTYFLAGS_DATA);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(doc_->GetFirstObject(), op);  // the same object, not a copy
  EXPECT_EQ(op->GetSerial(), serial);
  EXPECT_EQ(op->GetUniqueMarker(), marker);
  EXPECT_EQ(op->GetName(), String("before"));
  EXPECT_EQ(op->GetDataInstance()->GetFloat(5102), 80);
  EXPECT_FALSE(op->GetDataInstance()->GetData(9044));
  EXPECT_EQ(op->GetRelPos(), Vector());
  EXPECT_EQ(op->GetEditorMode(), MODE_UNDEF);
  EXPECT_EQ(Data(op)->member, 1);
  EXPECT_EQ(op->GetFirstTag(), kept);  // the tag keeps its identity; the later one is gone
  EXPECT_EQ(kept->GetNext(), nullptr);
  EXPECT_EQ(kept->GetDataInstance()->GetInt32(1002), 0);
  EXPECT_GT(op->GetDirty(DIRTYFLAGS_DATA), dataBefore);
  EXPECT_FALSE(doc_->DoUndo());

  ASSERT_TRUE(doc_->DoRedo());
  EXPECT_EQ(op->GetName(), String("after"));
  EXPECT_EQ(op->GetDataInstance()->GetInt32(9044), 7);
  EXPECT_EQ(Data(op)->member, 2);
  EXPECT_EQ(op->GetRelPos(), Vector(1, 2, 3));
  // The tag made after the capture came first (MakeTag without predecessor) and comes back as a
  // copy in its place; the kept tag is the same node.
  EXPECT_EQ(op->GetFirstTag()->GetType(), 5612);
  EXPECT_EQ(op->GetFirstTag()->GetNext(), kept);
  EXPECT_EQ(Undo::RedoCount(doc_), 0);
}

TEST_F(UndoTest, SmallChangesBitsAndNewObjectsRestoreOnlyTheirPart) {
  BaseObject* parent = BaseObject::Alloc(5140);
  doc_->InsertObject(parent);
  BaseObject* op = BaseObject::Alloc(5140);
  op->SetName(String("name"));
  doc_->StartUndo();
  doc_->StartUndo();  // a nested pair joins the outer group
  doc_->AddUndo(UNDOTYPE_CHANGE_SMALL, parent);
  doc_->AddUndo(UNDOTYPE_BITS, parent);
  doc_->EndUndo();
  doc_->InsertObject(op, parent);
  ASSERT_TRUE(doc_->AddUndo(UNDOTYPE_NEW, op));
  parent->GetDataInstance()->SetInt32(1, 1);
  parent->SetName(String("renamed"));
  parent->SetBit(2);
  parent->ChangeNBit(NBIT_EHIDE, true);
  doc_->EndUndo();
  EXPECT_EQ(Undo::StepCount(doc_), 1);
  EXPECT_EQ(Undo::LastStep(doc_).size(), 3u);

  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(parent->GetDown(), nullptr);  // the new object is out, held by the step
  EXPECT_EQ(op->GetDocument(), nullptr);
  EXPECT_EQ(parent->GetDataInstance()->GetCount(), 0);
  EXPECT_FALSE(parent->GetBit(2));
  EXPECT_FALSE(parent->GetNBit(NBIT_EHIDE));
  EXPECT_EQ(parent->GetName(), String("renamed"));  // neither entry records the name
  ASSERT_TRUE(doc_->DoRedo());
  EXPECT_EQ(parent->GetDown(), op);
  ASSERT_TRUE(doc_->DoUndo());
  // A new step drops the undone one, which frees the object it held (ASan sees a leak otherwise).
  doc_->StartUndo();
  doc_->AddUndo(UNDOTYPE_BITS, parent);
  doc_->EndUndo();
  EXPECT_EQ(Undo::RedoCount(doc_), 0);
}

TEST_F(UndoTest, RefusalsLeaveNoStep) {
  BaseObject* op = BaseObject::Alloc(kStateObject);
  doc_->InsertObject(op);
  EXPECT_FALSE(doc_->AddUndo(UNDOTYPE_CHANGE, op));  // outside a group
  EXPECT_EQ(Host::CountOf("error"), 1);
  EXPECT_FALSE(doc_->EndUndo());
  doc_->StartUndo();
  EXPECT_FALSE(doc_->AddUndo(41, op));
  EXPECT_FALSE(doc_->AddUndo(UNDOTYPE_CHANGE, nullptr));
  Faults::Arm("Undo.Snapshot");
  EXPECT_FALSE(doc_->AddUndo(UNDOTYPE_CHANGE, op));
  Data(op)->failCopy = true;
  EXPECT_FALSE(doc_->AddUndo(UNDOTYPE_CHANGE, op));
  BaseObject* free = BaseObject::Alloc(5140);
  EXPECT_FALSE(doc_->AddUndo(UNDOTYPE_NEW, free));
  EXPECT_FALSE(doc_->DoUndo());  // a group is open
  doc_->EndUndo();
  EXPECT_EQ(Undo::StepCount(doc_), 0);
  bool offMain = true;
  std::thread([&] { offMain = doc_->StartUndo(); }).join();
  EXPECT_FALSE(offMain);
  BaseObject::Free(free);
}

TEST(ViewsTest, ProjectionFollowsThePinholeAndItsInverse) {
  Host::Reset();
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  ASSERT_EQ(doc->GetBaseDrawCount(), 1);
  BaseDraw* view = doc->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument(), doc);
  Int32 l, t, r, b;
  view->GetFrame(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<Int32>({l, t, r, b}), std::vector<Int32>({0, 0, 640, 480}));

  // Editor camera at the origin looking along +Z: s = 36 / 36 x 640.
  ExpectNear(view->WS(Vector(10, 5, 100)), Vector(320 + 64, 240 - 32, 100));
  // A scene camera moved back 100 and with a 72 mm lens doubles the scale.
  BaseObject* camera = BaseObject::Alloc(5103);
  Matrix back;
  back.off = Vector(0, 0, -100);
  camera->SetMl(back);
  camera->GetDataInstance()->SetFloat(500, 72);
  doc->InsertObject(camera);
  view->SetSceneCamera(camera);
  EXPECT_EQ(view->GetSceneCamera(doc), camera);
  const Vector p(10, 5, 100);
  ExpectNear(view->WC(p), Vector(10, 5, 200));
  ExpectNear(view->WS(p), Vector(320 + 64, 240 - 32, 200));
  ExpectNear(view->SW(view->WS(p)), p);
  ExpectNear(view->CW(view->WC(p)), p);
  camera->GetDataInstance()->SetInt32(1001, 1);  // parallel: 1 pixel per unit until set
  EXPECT_EQ(view->GetProjection(), PROJECTION_PARALLEL);
  ExpectNear(view->WS(p), Vector(320 + 10, 240 - 5, 200));
  Viewport::SetParallelScale(view, 2.5);
  ExpectNear(view->WS(p), Vector(320 + 25, 240 - 12.5, 200));
  ExpectNear(view->SW(view->WS(p)), p);

  // The scene camera is a weak link: gone after Free, back to the editor camera.
  BaseObject::Free(camera);
  EXPECT_EQ(view->GetSceneCamera(doc), nullptr);
  ExpectNear(view->WS(Vector(10, 5, 100)), Vector(384, 208, 100));

  Views::SetFrame(view, 100, 50, 420, 290);
  ExpectNear(view->WS(Vector(0, 0, 1)), Vector(260, 170, 1));
  BaseDraw* second = Views::Add(doc);
  Views::SetActive(doc, 1);
  EXPECT_EQ(doc->GetActiveBaseDraw(), second);
  EXPECT_EQ(doc->GetBaseDraw(0), view);
  Views::RemoveAll(doc);
  EXPECT_EQ(doc->GetActiveBaseDraw(), nullptr);
  EXPECT_EQ(doc->GetBaseDrawCount(), 0);
  Host::Reset();
}
