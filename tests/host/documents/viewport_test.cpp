// The viewport stand-in: the pinhole and its inverse in both projections, the default handle moves
// through the drag driver (a radial handle lands on its ring), the selection bit, the draw driver's
// passes, the rasteriser putting known primitives on known pixels, and views drawn at once by
// worker threads.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "host_control.h"

using namespace cinema;
using cinema_test::DrawOp;
using cinema_test::Host;
using cinema_test::PointerStep;
using cinema_test::Undo;
using cinema_test::Viewport;
using cinema_test::Views;

namespace {

constexpr Int32 kHandles = 990301;
constexpr Int32 kPainter = 990302;
constexpr Int32 kViewportHook = 990303;

void ExpectNearVector(const Vector& a, const Vector& b, double tolerance = 1e-6) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Three handles kept in the container (so the drag-start copy carries them): 0 free, 1 linear
// along Y, 2 radial on a horizontal ring below the camera. Records what the drag calls saw.
struct HandleProbe {
  std::vector<Int32> messages;
  std::vector<Int32> detectQualifiers;
  std::vector<Vector> pointerSeen;  // GetInputState's x, y in each MoveHandle
  std::vector<Int32> clockSeen;     // GeGetTimer in each MoveHandle
};
HandleProbe g_probe;

const Vector kRingCentre(-150, -100, 600);
constexpr Float kRingRadius = 80;

class HandleObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new HandleObject(); }
  Bool Init(GeListNode* node, Bool) override {
    BaseContainer* bc = static_cast<BaseObject*>(node)->GetDataInstance();
    bc->SetVector(1000, Vector(0, 0, 500));
    bc->SetVector(1001, Vector(100, 0, 500));
    bc->SetVector(1002, kRingCentre + Vector(kRingRadius, 0, 0));
    return true;
  }
  Bool Message(GeListNode*, Int32 type, void*) override {
    g_probe.messages.push_back(type);
    return true;
  }
  Int32 GetHandleCount(BaseObject*) override { return 3; }
  void GetHandle(BaseObject* op, Int32 i, HandleInfo& info) override {
    info.position = op->GetDataInstance()->GetVector(1000 + i);
    info.direction = Vector(0, 1, 0);
    info.type = i == 0 ? HANDLECONSTRAINTTYPE_FREE : (i == 1 ? HANDLECONSTRAINTTYPE_LINEAR : HANDLECONSTRAINTTYPE_RADIAL);
    if (i == 2) {
      info.center = kRingCentre;
      info.radius = kRingRadius;
    }
  }
  void SetHandle(BaseObject* op, Int32 i, Vector p, const HandleInfo&) override {
    op->GetDataInstance()->SetVector(1000 + i, p);
  }
  Int32 DetectHandle(BaseObject* op, BaseDraw* bd, Float x, Float y, Int32 qualifier) override {
    g_probe.detectQualifiers.push_back(qualifier);
    return ObjectData::DetectHandle(op, bd, x, y, qualifier);
  }
  Bool MoveHandle(BaseObject* op, BaseObject* undo, const Vector& mouse, Int32 hitId, Int32 qualifier,
                  BaseDraw* bd) override {
    BaseContainer state;
    if (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state))
      g_probe.pointerSeen.emplace_back(state.GetFloat(BFM_INPUT_X), state.GetFloat(BFM_INPUT_Y), 0);
    g_probe.clockSeen.push_back(GeGetTimer());
    return ObjectData::MoveHandle(op, undo, mouse, hitId, qualifier, bd);
  }
};

// Draws one line in world space per call and a handle cross in pass 2; reads the document.
class PainterObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new PainterObject(); }
  Int32 Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) override {
    if (!bh || bh->GetDocument() != op->GetDocument()) return DRAWRESULT_ERROR;
    bd->SetMatrix_Matrix(op, op->GetMg());
    bd->SetPen(pass == DRAWPASS_OBJECT ? Vector(1, 0, 0) : Vector(0, 1, 0));
    for (int i = 0; i < 50; ++i) bd->DrawLine(Vector(0, 0, 100 + i), Vector(10, 10, 100 + i), 0);
    bd->SetMatrix_Matrix(nullptr, Matrix());
    return DRAWRESULT_OK;
  }
};

std::vector<Int32> g_hookFlags;
class DrawingHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return new DrawingHook(); }
  Bool Draw(BaseSceneHook*, BaseDocument*, BaseDraw*, BaseDrawHelp*, BaseThread*, Int32 flags) override {
    g_hookFlags.push_back(flags);
    return true;
  }
};

class ViewportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    g_probe = {};
    g_hookFlags.clear();
    ASSERT_TRUE(RegisterObjectPlugin(kHandles, String("Handles"), 0, HandleObject::Alloc, String(), nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kPainter, String("Painter"), 0, PainterObject::Alloc, String(), nullptr, 0));
    ASSERT_TRUE(RegisterSceneHookPlugin(kViewportHook, String("Hook"), 0, DrawingHook::Alloc, 0, 0));
    doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    view = doc->GetActiveBaseDraw();
  }
  void TearDown() override { Host::Reset(); }

  BaseDocument* doc = nullptr;
  BaseDraw* view = nullptr;
};

// ---- Projection ----

TEST_F(ViewportTest, ScreenToWorldInvertsWorldToScreenInBothProjections) {
  BaseObject* camera = BaseObject::Alloc(5103);
  Matrix placement = HPBToMatrix(Vector(0.4, -0.2, 0.1));
  placement.off = Vector(30, -20, -250);
  camera->SetMl(placement);
  camera->GetDataInstance()->SetFloat(500, 50);
  doc->InsertObject(camera);
  view->SetSceneCamera(camera);
  Views::SetFrame(view, 10, 20, 810, 620);
  const Vector points[] = {Vector(0, 0, 0), Vector(120, -40, 300), Vector(-500, 250, 900), Vector(3, 2, -100)};
  for (const Int32 parallel : {0, 1}) {
    camera->GetDataInstance()->SetInt32(1001, parallel);
    if (parallel) Viewport::SetParallelScale(view, 0.75);
    for (const Vector& p : points) {
      const Vector s = view->WS(p);
      SCOPED_TRACE(parallel);
      ExpectNearVector(view->WC(p), Vector(view->WC(p).x, view->WC(p).y, s.z));
      ExpectNearVector(view->SW(s), p, 1e-7);
      // The inverse at any other depth stays on the pointer's ray: it projects back to the pixel.
      const Vector elsewhere = view->SW(Vector(s.x, s.y, 1000));
      ExpectNearVector(view->WS(elsewhere), Vector(s.x, s.y, 1000), 1e-7);
    }
  }
  // Parallel: p pixels per unit around the frame centre (410, 320).
  const Vector q = view->CW(Vector(4, -2, 50));
  ExpectNearVector(view->WS(q), Vector(410 + 3, 320 + 1.5, 50), 1e-9);
}

TEST_F(ViewportTest, PinholeNeverDividesByADepthBelowOneMillionth) {
  // Editor camera at the origin along +Z, 640 wide: s = 640.
  const Vector atZero = view->WS(Vector(1, 0, 0));
  EXPECT_DOUBLE_EQ(atZero.x, 320 + 640 / 1e-6);
  const Vector tiny = view->WS(Vector(0, -1, -1e-9));
  EXPECT_DOUBLE_EQ(tiny.y, 240 - 640 / 1e-6);
  EXPECT_DOUBLE_EQ(view->WS(Vector(0, 0, 1e-6)).y, 240);
}

TEST_F(ViewportTest, PointInRangeNeedsTheFrontAndAEuclideanRadius) {
  struct Case {
    Vector p;
    Float x, y, r;
    bool in;
  };
  // (64, 32, 640) lies at pixel (384, 208).
  const Case cases[] = {
      {Vector(64, 32, 640), 384, 208, 0, true},   {Vector(64, 32, 640), 390, 216, 10, true},
      {Vector(64, 32, 640), 391, 216, 10, false}, {Vector(-64, -32, -640), 384, 208, 10, false},
      {Vector(0, 0, 0), 320, 240, 10, false},
  };
  for (const Case& c : cases) EXPECT_EQ(view->PointInRange(c.p, c.x, c.y, c.r), c.in) << c.x << " " << c.y;
  // A parallel view also wants the point in front: (10, 5) at 1 pixel per unit is (330, 235).
  view->GetEditorCamera()->GetDataInstance()->SetInt32(1001, 1);
  EXPECT_TRUE(view->PointInRange(Vector(10, 5, 50), 330, 235, 0));
  EXPECT_FALSE(view->PointInRange(Vector(10, 5, -50), 330, 235, 10));
}

// ---- Handles and the drag driver ----

TEST_F(ViewportTest, RadialHandleLandsOnItsRing) {
  HandleInfo info;
  info.center = kRingCentre;
  info.direction = Vector(0, 1, 0);
  info.radius = kRingRadius;
  info.position = kRingCentre + Vector(kRingRadius, 0, 0);
  const Matrix identity;
  for (const auto& [px, py] : {std::pair<Float, Float>{100, 400}, {250, 300}, {600, 470}, {10, 260}}) {
    const Vector got = info.CalculateNewPosition(view, identity, Vector(px, py, 0));
    // The pointer ray from the camera at the origin meets the plane y = -100.
    const Vector d((px - 320) / 640, -(py - 240) / 640, 1);
    const Vector hit = d * (-100 / d.y);
    const Vector out = hit - kRingCentre;
    ExpectNearVector(got, kRingCentre + out * (kRingRadius / std::sqrt(Dot(out, out))), 1e-6);
    EXPECT_NEAR(std::sqrt(Dot(got - kRingCentre, got - kRingCentre)), kRingRadius, 1e-9);
  }
  // A ray parallel to the ring's plane, or a hit at the centre, keeps the position.
  ExpectNearVector(info.CalculateNewPosition(view, identity, Vector(500, 240, 0)), info.position);
  const Vector centrePixel = view->WS(kRingCentre);
  ExpectNearVector(info.CalculateNewPosition(view, identity, centrePixel), info.position);
}

TEST_F(ViewportTest, DragDriverMovesEachHandleByItsConstraint) {
  BaseObject* op = BaseObject::Alloc(kHandles);
  doc->InsertObject(op);
  Host::SetClock(1000);
  // Free handle 0 at (0, 0, 500), pixel (320, 240): follows the pointer at depth 500.
  auto drag = Viewport::DragHandle(doc, view, op, {{322, 238, 0, 5}, {360, 220, QSHIFT, 16}, {400, 200, 0, 20}});
  EXPECT_EQ(drag.hit, 0);
  EXPECT_EQ(drag.moves, 2);
  ExpectNearVector(op->GetDataInstance()->GetVector(1000), Vector(62.5, 31.25, 500));
  // The pointer and the clock each step saw, and the handle-drag messages around it.
  ASSERT_EQ(g_probe.pointerSeen.size(), 2u);
  ExpectNearVector(g_probe.pointerSeen[1], Vector(400, 200, 0));
  EXPECT_EQ(g_probe.clockSeen, (std::vector<Int32>{1021, 1041}));
  EXPECT_EQ(g_probe.messages, (std::vector<Int32>{MSG_EDIT_HANDLE_START, MSG_DESCRIPTION_USERINTERACTION_END}));
  EXPECT_EQ(g_probe.detectQualifiers, (std::vector<Int32>{QUALIFIER_MOUSEHIT}));
  EXPECT_EQ(Undo::StepCount(doc), 1);

  // Linear handle 1 at (100, 0, 500) along Y: the point of its line nearest the pointer ray.
  const Vector start = view->WS(Vector(100, 0, 500));
  drag = Viewport::DragHandle(doc, view, op, {{start.x, start.y}, {500, 150}});
  EXPECT_EQ(drag.hit, 1);
  const Vector moved = op->GetDataInstance()->GetVector(1001);
  EXPECT_NEAR(moved.x, 100, 1e-9);
  EXPECT_NEAR(moved.z, 500, 1e-9);
  // Independent check: the ray's distance to (100, y, 500) is least at the y found.
  const Vector d(180.0 / 640, 90.0 / 640, 1);
  auto distance = [&](Float y) {
    const Vector p(100, y, 500);
    const Vector along = d * (Dot(p, d) / Dot(d, d));
    return std::sqrt(Dot(p - along, p - along));
  };
  EXPECT_LT(distance(moved.y), distance(moved.y + 0.01));
  EXPECT_LT(distance(moved.y), distance(moved.y - 0.01));

  // Radial handle 2: anywhere the pointer goes, the handle stays on the ring.
  const Vector ring = view->WS(kRingCentre + Vector(kRingRadius, 0, 0));
  drag = Viewport::DragHandle(doc, view, op, {{ring.x, ring.y}, {100, 400}, {250, 330}});
  EXPECT_EQ(drag.hit, 2);
  const Vector onRing = op->GetDataInstance()->GetVector(1002);
  EXPECT_NEAR(onRing.y, kRingCentre.y, 1e-9);
  EXPECT_NEAR(std::sqrt(Dot(onRing - kRingCentre, onRing - kRingCentre)), kRingRadius, 1e-9);
  EXPECT_EQ(Undo::StepCount(doc), 3);

  // A failing input read fails for the pointer too; the move itself still runs.
  g_probe.pointerSeen.clear();
  cinema_test::Faults::Arm("Input.Read", 1, 100);
  const Vector free = view->WS(op->GetDataInstance()->GetVector(1000));
  drag = Viewport::DragHandle(doc, view, op, {{free.x, free.y}, {330, 250}});
  EXPECT_EQ(drag.moves, 1);
  EXPECT_TRUE(g_probe.pointerSeen.empty());
  ExpectNearVector(view->WS(op->GetDataInstance()->GetVector(1000)), Vector(330, 250, 500));
}

TEST_F(ViewportTest, AMissOrAHoverStartsNoDrag) {
  BaseObject* op = BaseObject::Alloc(kHandles);
  doc->InsertObject(op);
  EXPECT_EQ(Viewport::Hover(view, op, 321, 241, QCTRL), 0);
  const auto drag = Viewport::DragHandle(doc, view, op, {{30, 30}, {60, 60}});
  EXPECT_EQ(drag.hit, -1);
  EXPECT_EQ(drag.moves, 0);
  EXPECT_EQ(g_probe.detectQualifiers, (std::vector<Int32>{QCTRL, QUALIFIER_MOUSEHIT}));
  EXPECT_TRUE(g_probe.messages.empty());
  EXPECT_EQ(Undo::StepCount(doc), 0);
  ExpectNearVector(op->GetDataInstance()->GetVector(1000), Vector(0, 0, 500));
}

// ---- Selection and the draw driver ----

TEST_F(ViewportTest, SelectionBitGivesTheActiveObjectsDepthFirst) {
  BaseObject* a = BaseObject::Alloc(kPainter);
  BaseObject* b = BaseObject::Alloc(kPainter);
  BaseObject* child = BaseObject::Alloc(kPainter);
  doc->InsertObject(b);
  doc->InsertObject(a);  // a first, b second
  child->InsertUnder(a);
  doc->SetActiveObject(b);
  doc->SetActiveObject(child, SELECTION_ADD);
  EXPECT_EQ(doc->GetActiveObject(), child);
  EXPECT_EQ(doc->GetActiveObjects(), (std::vector<BaseObject*>{child, b}));
  doc->SetActiveObject(child, SELECTION_SUB);
  EXPECT_EQ(doc->GetActiveObjects(), (std::vector<BaseObject*>{b}));
  doc->SetActiveObject(a);
  EXPECT_TRUE(a->GetBit(BIT_ACTIVE));
  EXPECT_FALSE(b->GetBit(BIT_ACTIVE));
  doc->SetActiveObject(child, SELECTION_ADD);  // a child of an active object is left out
  EXPECT_EQ(doc->GetActiveObjects(), (std::vector<BaseObject*>{a}));
  EXPECT_EQ(doc->GetActiveObject(), a);
  doc->SetActiveObject(nullptr);
  EXPECT_EQ(doc->GetActiveObject(), nullptr);
}

TEST_F(ViewportTest, DrawDriverDrawsVisibleObjectsThenHandlesOfActiveOnesThenHooks) {
  BaseObject* shown = BaseObject::Alloc(kPainter);
  BaseObject* hidden = BaseObject::Alloc(kPainter);
  BaseObject* selected = BaseObject::Alloc(kPainter);
  doc->InsertObject(selected);
  doc->InsertObject(hidden);
  doc->InsertObject(shown);
  hidden->SetEditorMode(MODE_OFF);
  doc->SetActiveObject(selected);
  ASSERT_NE(doc->FindSceneHook(kViewportHook), nullptr);
  BaseDraw* second = Views::Add(doc);
  EXPECT_EQ(Viewport::Draw(doc, view), 4);
  EXPECT_EQ(Viewport::Draw(doc, second), 4);
  const auto calls = Viewport::DrawCalls();
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[0].serial, shown->GetSerial());
  EXPECT_EQ(calls[1].serial, selected->GetSerial());
  EXPECT_EQ(calls[2].serial, selected->GetSerial());
  EXPECT_EQ(calls[2].pass, DRAWPASS_HANDLES);
  EXPECT_EQ(calls[2].result, DRAWRESULT_OK);
  EXPECT_EQ(calls[3].pass, -1);
  EXPECT_EQ(g_hookFlags, (std::vector<Int32>{1, 0}));  // bit 0 only for the active view
  // Each draw starts the view's list afresh: 3 calls of 50 lines, handle pass in green.
  const auto ops = Viewport::DisplayList(view);
  ASSERT_EQ(ops.size(), 150u);
  ExpectNearVector(ops[0].pen, Vector(1, 0, 0));
  ExpectNearVector(ops[149].pen, Vector(0, 1, 0));
  EXPECT_EQ(ops[149].object, selected->GetSerial());
}

TEST_F(ViewportTest, RecordedOpsCarryTheStateInForce) {
  view->SetTransparency(-100);
  view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(Int32(-1)));
  view->SetDrawParam(DRAW_PARAMETER_DEPTH_OFFSET, GeData(Int32(-1000)));
  view->SetDrawParam(DRAW_PARAMETER_DEPTH_TEST, GeData(Bool(false)));
  view->SetMatrix_Screen();
  const Vector tri[] = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 10, 0)};
  view->DrawPolygon(tri, nullptr, false);
  view->SetTransparency(-999);
  EXPECT_EQ(view->GetTransparency(), -255);
  Viewport::ClearDisplayList(view);
  EXPECT_TRUE(Viewport::DisplayList(view).empty());
  EXPECT_EQ(view->GetDrawParam(DRAW_PARAMETER_DEPTH_TEST).GetInt32(), 1);
  view->SetTransparency(-100);
  view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(Int32(-1)));
  view->SetMatrix_Screen();
  view->DrawPolygon(tri, nullptr, false);
  const auto ops = Viewport::DisplayList(view);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_TRUE(ops[0].screen);
  EXPECT_EQ(ops[0].transparency, -100);
  EXPECT_EQ(ops[0].textureMode, -1);
  EXPECT_EQ(ops[0].depthOffsetParam, 0);
  EXPECT_TRUE(ops[0].depthTest);
  ExpectNearVector(ops[0].colours[2], Vector(1, 1, 1));  // no colours: the pen
}

// ---- Rasteriser ----

struct Picture {
  std::vector<unsigned char> rgb;
  Int32 w = 0, h = 0;
  std::array<int, 3> At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Picture Rendered(const BaseDraw* view) {
  Picture p;
  p.rgb = Viewport::Render(view, p.w, p.h);
  return p;
}

using Rgb = std::array<int, 3>;
const Rgb kBackground{60, 60, 64};

TEST_F(ViewportTest, KnownPrimitivesLandOnKnownPixels) {
  Views::SetFrame(view, 0, 0, 64, 48);  // s = 64, centre (32, 24)
  // A world line from (0, 0, 64) to (16, 0, 64): pixels (32, 24) to (48, 24), opaque red.
  view->SetPen(Vector(1, 0, 0));
  view->SetTransparency(-200);  // lines stay opaque
  view->DrawLine(Vector(0, 0, 64), Vector(16, 0, 64), 0);
  // A line from behind the camera is clipped at depth 1: at height -0.25 from depth -5 to 4 it draws
  // from (32, 24 + 64 x 0.25 / 1) = (32, 40) up to (32, 24 + 64 x 0.25 / 4) = (32, 28).
  view->SetPen(Vector(0, 1, 0));
  view->DrawLine(Vector(0, -0.25, -5), Vector(0, -0.25, 4), 0);
  // A line whose near end projects far outside the frame still draws its visible part: from
  // (-50000, 0, 1) to (10, 0, 64) crosses the frame on row 24, up to pixel (42, 24).
  view->SetPen(Vector(1, 1, 0));
  view->DrawLine(Vector(-50000, 0, 1), Vector(10, 0, 64), 0);
  // A screen quad of two triangles, inclusive of its edge centres, half transparent blue.
  view->SetMatrix_Screen();
  view->SetTransparency(-128);
  const Vector quad[] = {Vector(2, 2, 0), Vector(10, 2, 0), Vector(10, 6, 0), Vector(2, 6, 0)};
  const Vector blue[] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};
  view->DrawPolygon(quad, blue, true);
  // A 2 x 2 texture on pixels 20..27 x 2..9: nearest texels, the alpha-0 texel leaves the
  // background, vertex colours tint.
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(2, 2, 24), IMAGERESULT_OK);
  ASSERT_TRUE(bmp->AddChannel());
  const int texels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}};
  for (int i = 0; i < 4; ++i) {
    bmp->SetPixel(i % 2, i / 2, texels[i][0], texels[i][1], texels[i][2]);
    bmp->SetAlphaPixel(bmp->GetInternalChannel(), i % 2, i / 2, texels[i][3]);
  }
  view->SetTransparency(0);
  const Vector square[] = {Vector(20, 2, 0), Vector(28, 2, 0), Vector(28, 10, 0), Vector(20, 10, 0)};
  const Vector tint[] = {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)};
  const Vector normals[] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};
  const Vector uvw[] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  view->DrawTexture(bmp, square, tint, normals, uvw, 4, 12, 0);
  BaseBitmap::Free(bmp);

  const Picture p = Rendered(view);
  ASSERT_EQ(p.w, 64);
  ASSERT_EQ(p.h, 48);
  EXPECT_EQ(p.At(0, 24), (Rgb{255, 255, 0}));
  EXPECT_EQ(p.At(20, 24), (Rgb{255, 255, 0}));
  EXPECT_EQ(p.At(32, 24), (Rgb{255, 255, 0}));  // the yellow line is drawn after the red one
  EXPECT_EQ(p.At(43, 24), (Rgb{255, 0, 0}));
  EXPECT_EQ(p.At(48, 24), (Rgb{255, 0, 0}));
  EXPECT_EQ(p.At(49, 24), kBackground);
  EXPECT_EQ(p.At(32, 40), (Rgb{0, 255, 0}));
  EXPECT_EQ(p.At(32, 28), (Rgb{0, 255, 0}));
  EXPECT_EQ(p.At(32, 27), kBackground);
  EXPECT_EQ(p.At(32, 41), kBackground);
  // Alpha 127 / 255 blue over the background: 60 x 0.502 and 255 x 0.498 + 64 x 0.502.
  const Rgb half{30, 30, 159};
  EXPECT_EQ(p.At(2, 2), half);
  EXPECT_EQ(p.At(10, 6), half);
  EXPECT_EQ(p.At(6, 4), half);  // on the quad's inner diagonal: blended once
  EXPECT_EQ(p.At(11, 4), kBackground);
  EXPECT_EQ(p.At(1, 4), kBackground);
  EXPECT_EQ(p.At(21, 3), (Rgb{255, 0, 0}));
  EXPECT_EQ(p.At(26, 3), (Rgb{0, 255, 0}));
  EXPECT_EQ(p.At(21, 8), (Rgb{0, 0, 255}));
  EXPECT_EQ(p.At(26, 8), kBackground);

  const std::string path = (std::filesystem::temp_directory_path() / "viewport_known_pixels.png").string();
  EXPECT_TRUE(Viewport::RenderPng(view, path));
  BaseBitmap* back = BaseBitmap::Alloc();
  EXPECT_EQ(back->Init(Filename(path)), IMAGERESULT_OK);
  UInt16 r = 0, g = 0, b = 0;
  back->GetPixel(32, 24, &r, &g, &b);
  EXPECT_EQ(r, 255);
  BaseBitmap::Free(back);
  std::filesystem::remove(path);
}

TEST_F(ViewportTest, FramesNoBitmapCouldHoldGiveNoPictureAndAllocateNothing) {
  // Frames from a scene's render size: beyond a bitmap's bounds, or empty.
  const std::string path = (std::filesystem::temp_directory_path() / "viewport_too_large.png").string();
  const Int32 frames[][4] = {{0, 0, 100000, 100000}, {0, 0, 2147483647, 2147483647}, {0, 0, 20000, 20000},
                             {-2147483647 - 1, 0, 2147483647, 10}, {0, 0, 0, 360}, {0, 0, -1, -1}};
  for (const auto& f : frames) {
    Views::SetFrame(view, f[0], f[1], f[2], f[3]);
    const Picture p = Rendered(view);
    EXPECT_TRUE(p.rgb.empty()) << f[2] << " x " << f[3];
    EXPECT_EQ(p.w * p.h, 0);
    EXPECT_FALSE(Viewport::RenderPng(view, path));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  Views::SetFrame(view, 0, 0, 32768, 2);  // the longest side a bitmap has
  EXPECT_EQ(Rendered(view).rgb.size(), 32768u * 2u * 3u);
}

TEST_F(ViewportTest, HudTextAndTexturesWithoutPixelCopies) {
  Views::SetFrame(view, 0, 0, 80, 20);
  view->DrawHUDText(2, 2, String("TR"));
  int lit = 0;
  Picture p = Rendered(view);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) lit += p.At(x, y)[0] > 150 ? 1 : 0;
  EXPECT_GT(lit, 10);
  EXPECT_EQ(p.At(60, 10), kBackground);

  Viewport::ClearDisplayList(view);
  Viewport::SetRecordLevel(cinema_test::RecordLevel::NoPixelCopies);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(4, 4, 24), IMAGERESULT_OK);
  view->SetMatrix_Screen();
  const Vector square[] = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0), Vector(0, 10, 0)};
  view->DrawTexture(bmp, square, nullptr, nullptr, nullptr, 4, 10, 0);
  BaseBitmap::Free(bmp);
  const auto ops = Viewport::DisplayList(view);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].bitmapWidth, 4);
  EXPECT_TRUE(ops[0].rgba.empty());
  EXPECT_EQ(Rendered(view).At(5, 5), kBackground);
}

// ---- Worker mode ----

TEST_F(ViewportTest, WorkerModeDrawsSeveralViewsAtOnceOffTheMainThread) {
  for (int i = 0; i < 6; ++i) {
    BaseObject* op = BaseObject::Alloc(kPainter);
    doc->InsertObject(op);
    if (i == 0) doc->SetActiveObject(op);
  }
  std::vector<BaseDraw*> views{view};
  for (int i = 0; i < 3; ++i) views.push_back(Views::Add(doc));
  Viewport::SetDrawWorkers(true);
  EXPECT_EQ(Viewport::DrawViews(doc, views), 4 * 7);
  for (BaseDraw* v : views) {
    const auto ops = Viewport::DisplayList(v);
    ASSERT_EQ(ops.size(), 7u * 50);
    EXPECT_FALSE(ops.front().mainThread);
  }
  const auto calls = Viewport::DrawCalls();
  ASSERT_EQ(calls.size(), 28u);
  for (const auto& call : calls) {
    EXPECT_FALSE(call.mainThread);
    EXPECT_EQ(call.result, DRAWRESULT_OK);
  }
  // Without workers the same views draw one after another on the main thread.
  Viewport::SetDrawWorkers(false);
  EXPECT_EQ(Viewport::DrawViews(doc, views), 28);
  EXPECT_TRUE(Viewport::DisplayList(views[2]).front().mainThread);
}

}  // namespace
