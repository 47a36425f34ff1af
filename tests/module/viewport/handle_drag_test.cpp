// The projector's handles through the stand-in's drag driver: width, banking (drag, Shift snap,
// double click across the clock wrap), body drag with Ctrl copies, distance drags, shift-map drags
// inside the envelope, the detection order, look-through ranges, hovers and the end of a drag; the
// throw-ratio scale's marker drag and a click on a lens bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "cinema/document.h"
#include "cinema/draw.h"
#include "cinema/gui.h"
#include "cinema/polygon_object.h"
#include "optics/stack_geometry.h"
#include "catalogue_fixture.h"
#include "viewport/handle_protocol.h"
#include "projector/pivot_handles.h"
#include "viewport/hud_layout.h"
#include "viewport/hud_operations.h"
#include "projector/projector_params.h"
#include "viewport/throw_ratio_scale.h"
#include "core/projector_prefs.h"
#include "viewport_fixture.h"

namespace viewport_test {
namespace {

using namespace cinema;
using cinema_test::PointerStep;
using cinema_test::Viewport;

constexpr Float kPi = 3.14159265358979323846;

// Each test puts a projector before the camera, works out a handle's pixel from its world position
// and sends pointer steps there. The results are read back from the object's settings and from the
// generator, which also keeps the active handle.
class HandleTest : public ViewportTest {
 protected:
  // The default projector 2000 units in front of the editor camera, its image 400 units towards it.
  BaseObject* PlacedProjector() {
    BaseObject* op = AddProjector();
    Matrix m;
    m.off = Vector(0, 0, 2000);
    op->SetMl(m);
    return op;
  }
  static ProjectorGenerator* Gen(BaseObject* op) { return ProjectorGenerator::From(op); }
  static BaseContainer* Data(BaseObject* op) { return op->GetDataInstance(); }
  // The pixel of a handle's world position.
  Vector HandlePixel(BaseObject* op, Int32 id) {
    // A handle's position is local to the object, so it goes through the object's global matrix
    // before the view projects it to pixels.
    HandleInfo info;
    Gen(op)->GetHandle(op, id, info);
    return view_->WS(op->GetMg() * info.position);
  }
  // The fake generated tree with its "Body" as a 60-unit cube around the object's origin.
  BaseObject* GiveBody(BaseObject* op) {
    BaseObject* camera = GiveGeneratedTree(op);
    for (BaseObject* child = op->GetCache()->GetDown(); child; child = child->GetNext()) {
      if (child->GetName() != String("Body")) continue;
      Vector* points = static_cast<PolygonObject*>(child)->GetPointW();
      // The bits of i choose the corner: bit 0 the sign of x, bit 1 of y and bit 2 of z, so 5 is
      // (30, -30, 30).
      for (int i = 0; i < 8; ++i) points[i] = Vector(i & 1 ? 30 : -30, i & 2 ? 30 : -30, i & 4 ? 30 : -30);
    }
    return camera;
  }
  // The first step is the press that selects the handle; the steps after it are moves of that
  // drag.
  cinema_test::HandleDragResult Drag(BaseObject* op, const std::vector<PointerStep>& steps) {
    return Viewport::DragHandle(doc_, view_, op, steps);
  }
};

TEST_F(HandleTest, WidthDragDoublesAt400PixelsKeepsDistanceAndSteps) {
  struct Case {
    double dx;
    Int32 qualifiers;
    Float width;
  };
  // 500 + dx x 500 / 400, in 1 cm steps, 0.1 cm with Shift.
  const Case cases[] = {{400, 0, 1000}, {1, 0, 501}, {1, QSHIFT, 501.3}, {-0.3, 0, 500}};
  for (const Case& c : cases) {
    BaseObject* op = PlacedProjector();
    Data(op)->SetInt32(PROJECTOR_INPUT_MODE, 1);
    // The range has to be this wide because a width of 1000 at a distance of 400 needs a ratio of
    // 0.4, which a higher minimum would stop.
    Data(op)->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.2);
    Data(op)->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
    const Vector p = HandlePixel(op, HANDLE_WIDTH);
    // The first move takes the pointer start.
    const auto result = Drag(op, {{p.x, p.y, c.qualifiers}, {p.x, p.y, c.qualifiers}, {p.x + c.dx, p.y, c.qualifiers}});
    EXPECT_EQ(result.hit, HANDLE_WIDTH) << c.dx;
    EXPECT_NEAR(Data(op)->GetFloat(PROJECTOR_IMAGE_WIDTH), c.width, 1e-9) << c.dx;
    EXPECT_NEAR(Data(op)->GetFloat(PROJECTOR_IMAGE_WIDTH) * Data(op)->GetFloat(PROJECTOR_THROW_RATIO), 400, 1e-6) << c.dx;
    EXPECT_EQ(Gen(op)->GetActiveHandle(), HANDLE_BODY);  // the end of the drag falls back
    BaseObject* gone = op;
    // The projector must leave the document before it is freed, and before the next case adds
    // another one at the same place, where both would answer the same pixel.
    gone->Remove();
    BaseObject::Free(gone);
  }
}

// 4000 pixels would ask for a width of 5500. The smallest ratio of 0.5 at the kept distance of 400
// allows no more than 800, so the drag stops there.
TEST_F(HandleTest, WidthDragStaysInsideTheThrowRange) {
  BaseObject* op = PlacedProjector();
  Data(op)->SetInt32(PROJECTOR_INPUT_MODE, 1);
  Data(op)->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.5);
  Data(op)->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
  const Vector p = HandlePixel(op, HANDLE_WIDTH);
  Drag(op, {{p.x, p.y}, {p.x, p.y}, {p.x + 4000, p.y}});
  EXPECT_NEAR(Data(op)->GetFloat(PROJECTOR_IMAGE_WIDTH), 400 / 0.5, 1e-6);
}

// 300 pixels turn 180 degrees and 100 turn 60. With Shift the angle goes to the nearest multiple
// of 45 degrees: 80 pixels are 48 and snap to 45, -130 pixels are -78 and snap to -90.
TEST_F(HandleTest, BankingDragTurnsSixTenthsOfADegreePerPixelAndShiftSnaps) {
  struct Case {
    double dx;
    Int32 qualifiers;
    Float banking;
  };
  const Case cases[] = {{300, 0, kPi}, {100, 0, 100 * 0.6 * kPi / 180}, {80, QSHIFT, kPi / 4}, {-130, QSHIFT, -kPi / 2}};
  for (const Case& c : cases) {
    BaseObject* op = PlacedProjector();
    // The banking handle belongs to the ring, so the ring is switched on before the handle is
    // looked for.
    Data(op)->SetBool(PROJECTOR_SHOW_BANKING_RING, true);
    const Vector p = HandlePixel(op, HANDLE_BANKING);
    const auto result = Drag(op, {{p.x, p.y, c.qualifiers}, {p.x, p.y, c.qualifiers}, {p.x + c.dx, p.y, c.qualifiers}});
    EXPECT_EQ(result.hit, HANDLE_BANKING);
    // Only the size of the angle is compared; the direction of the turn is not asserted here.
    EXPECT_NEAR(std::fabs(Data(op)->GetFloat(PROJECTOR_BANKING)), std::fabs(c.banking), 1e-9) << c.dx;
    BaseObject* gone = op;
    gone->Remove();
    BaseObject::Free(gone);
  }
}

// The second press counts as a double click when it comes less than 400 ms after the first: 399
// does, 400 does not. From INT32_MAX - 150 the clock runs past the largest value within the gap,
// so elapsed time must come from a difference that survives the wrap and not from comparing the
// two readings.
TEST_F(HandleTest, BankingDoubleClickZeroesWithin400MsAlsoAcrossTheClockWrap) {
  struct Case {
    Int32 clockStart;
    Int32 gapMs;
    bool zeroed;
  };
  const Case cases[] = {{1000, 399, true}, {1000, 400, false}, {INT32_MAX - 150, 300, true}, {INT32_MAX - 150, 500, false}};
  for (const Case& c : cases) {
    BaseObject* op = PlacedProjector();
    Data(op)->SetBool(PROJECTOR_SHOW_BANKING_RING, true);
    Data(op)->SetFloat(PROJECTOR_BANKING, 0.5);
    cinema_test::Host::SetClock(c.clockStart);
    const Vector p = HandlePixel(op, HANDLE_BANKING);
    EXPECT_EQ(Gen(op)->DetectHandle(op, view_, p.x, p.y, kQualifierMouseHit), HANDLE_BANKING);
    EXPECT_EQ(Gen(op)->GetActiveHandle(), HANDLE_BANKING);
    // The active handle goes back to the body as it does at the end of a drag, so the second press
    // cannot rely on the banking handle still being active.
    SetActiveHandle(op, HANDLE_BODY);
    GeSleep(c.gapMs);
    EXPECT_EQ(Gen(op)->DetectHandle(op, view_, p.x, p.y, kQualifierMouseHit), HANDLE_BANKING);
    if (c.zeroed) {
      EXPECT_EQ(Data(op)->GetFloat(PROJECTOR_BANKING), 0) << c.clockStart << " +" << c.gapMs;
      // The double click also leaves the body active, so a drag that follows the press does not
      // turn the banking away from zero again.
      EXPECT_EQ(Gen(op)->GetActiveHandle(), HANDLE_BODY);
    } else {
      EXPECT_EQ(Data(op)->GetFloat(PROJECTOR_BANKING), 0.5) << c.clockStart << " +" << c.gapMs;
      // A press that comes too late is an ordinary one: the angle stays and the banking handle
      // becomes active.
      EXPECT_EQ(Gen(op)->GetActiveHandle(), HANDLE_BANKING);
    }
    BaseObject* gone = op;
    gone->Remove();
    BaseObject::Free(gone);
  }
}

TEST_F(HandleTest, BankingDoubleClickThroughTheDragDriver) {
  BaseObject* op = PlacedProjector();
  Data(op)->SetBool(PROJECTOR_SHOW_BANKING_RING, true);
  Data(op)->SetFloat(PROJECTOR_BANKING, 0.5);
  const Vector p = HandlePixel(op, HANDLE_BANKING);
  // Each call is a press without a move; together the two form the double click, this time with
  // the whole course of a drag in between.
  Drag(op, {{p.x, p.y, 0, 16}});
  Drag(op, {{p.x, p.y, 0, 200}});
  EXPECT_EQ(Data(op)->GetFloat(PROJECTOR_BANKING), 0);
}

TEST_F(HandleTest, CtrlBodyDragLeavesOneCopyWithOneUndoEntryAndACtrlClickNone) {
  BaseObject* op = PlacedProjector();
  GiveBody(op);
  const Vector origin = op->GetMg().off;
  // The body's screen box holds the origin's pixel (the fake body spans the object's origin).
  const Vector p = view_->WS(origin);
  ASSERT_TRUE(PickProjectorBody(op, view_, p.x, p.y));
  // Only projectors on the top level are counted, which is where the copy is placed.
  auto count = [&] {
    int n = 0;
    for (BaseObject* o = doc_->GetFirstObject(); o; o = o->GetNext()) n += o->IsInstanceOf(kProjectorId) ? 1 : 0;
    return n;
  };
  // A Ctrl press without a move must not copy, so the copy cannot be made at the press already.
  Drag(op, {{p.x, p.y, QCTRL}});
  EXPECT_EQ(count(), 1);
  const auto result = Drag(op, {{p.x, p.y, QCTRL}, {p.x + 20, p.y, QCTRL}, {p.x + 40, p.y, QCTRL}});
  EXPECT_EQ(result.hit, HANDLE_BODY);
  ASSERT_EQ(count(), 2);
  // The original is the one that moves. The copy stays at the starting place as the next object
  // and is not selected, so the drag goes on with the object it began with.
  BaseObject* copy = op->GetNext();
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR((copy->GetMg().off - origin).GetLength(), 0, 1e-6);
  EXPECT_FALSE(copy->GetBit(BIT_ACTIVE));
  EXPECT_GT(op->GetMg().off.x, origin.x + 1);
  // A single undo has to take the copy away again.
  doc_->DoUndo();
  EXPECT_EQ(count(), 1);
}

// Pulling the target 100 units further makes the distance 500. Mode 2 keeps the ratio, so the
// width becomes 500 / 0.8 = 625; mode 1 keeps the width of 500, so the ratio becomes 1.
TEST_F(HandleTest, DistanceDragChangesWidthInMode2ElseTheRatioAndTheTargetFollows) {
  for (Int32 mode : {1, 2}) {
    BaseObject* op = PlacedProjector();
    Data(op)->SetInt32(PROJECTOR_INPUT_MODE, mode);
    Data(op)->SetBool(PROJECTOR_FREE_ORIENTATION, true);
    HandleInfo info;
    Gen(op)->GetHandle(op, HANDLE_TARGET, info);
    // The handle is set directly without the drag driver, so no stepping or pointer start plays a
    // part in the numbers.
    Gen(op)->SetHandle(op, HANDLE_TARGET, info.position + Vector(0, 0, 100), info);
    const Float width = Data(op)->GetFloat(PROJECTOR_IMAGE_WIDTH), ratio = Data(op)->GetFloat(PROJECTOR_THROW_RATIO);
    EXPECT_NEAR(width * ratio, 500, 1e-6) << mode;
    if (mode == 2) {
      EXPECT_NEAR(ratio, 0.8, 1e-9);
      EXPECT_NEAR(width, 625, 1e-6);
    } else {
      EXPECT_NEAR(width, 500, 1e-9);
      EXPECT_NEAR(ratio, 1.0, 1e-9);
    }
    ASSERT_TRUE(Gen(op)->HasTargetPoint());
    // The stored target is in world space: the projector's 2000 plus the new distance of 500.
    EXPECT_NEAR((Gen(op)->GetStoredTargetPoint() - Vector(0, 0, 2500)).GetLength(), 0, 1e-6) << mode;
    BaseObject* gone = op;
    gone->Remove();
    BaseObject::Free(gone);
  }
}

// Every round starts from the shift the last one left, presses on the map's marker and makes two
// random jumps, many of them far outside the map. Whatever the pointer does, the stored shift has
// to fit the envelope.
TEST_F(HandleTest, ShiftMapDragsNeverLeaveTheEnvelope) {
  BaseObject* op = PlacedProjector();
  Data(op)->SetFloat(PROJECTOR_SHIFT_X, 0);
  Data(op)->SetFloat(PROJECTOR_SHIFT_Y, 0);
  Gen(op)->UpdateCustomShiftEnvelope(op);
  const vellum_core::ShiftEnvelope envelope = Gen(op)->GetShiftEnvelope();
  ASSERT_GE(envelope.points.size(), 3u);
  const Float hw = vellum_core::ShiftEnvelope::HalfWidth(envelope);
  // Without a usable aspect the half height falls back to the half width.
  const Float hh = envelope.aspect > 1e-6 ? envelope.referenceWidth * envelope.aspect / 2 : hw;
  // The fixed seed makes the jumps the same in every run, so a failing round can be repeated.
  std::mt19937 random(1567);
  std::uniform_real_distribution<double> jump(-400, 400);
  for (int round = 0; round < 25; ++round) {
    const ShiftMapLayout map = Gen(op)->LayoutShiftMap(op, view_);
    ASSERT_TRUE(map.valid);
    const Float sx = Data(op)->GetFloat(PROJECTOR_SHIFT_X), sy = Data(op)->GetFloat(PROJECTOR_SHIFT_Y);
    // Screen y grows downwards while a positive shift goes up, hence the minus.
    const Float x = map.originX + sx * map.scale, y = map.originY - sy * map.scale;
    const auto result =
        Drag(op, {{x, y}, {x, y}, {x + jump(random), y + jump(random)}, {x + jump(random), y + jump(random)}});
    ASSERT_EQ(result.hit, HANDLE_SHIFT_MAP) << round;
    const Float nx = Data(op)->GetFloat(PROJECTOR_SHIFT_X), ny = Data(op)->GetFloat(PROJECTOR_SHIFT_Y);
    // A drag that leaves the shift as it was is accepted too, so the test allows a move to be
    // refused as well as limited.
    EXPECT_TRUE(vellum_core::ShiftFitsEnvelope(nx, ny, hw, hh, envelope.points, 1e-6, nullptr) ||
                (std::fabs(nx - sx) < 1e-12 && std::fabs(ny - sy) < 1e-12))
        << round << ": " << nx << ", " << ny;
  }
}

TEST_F(HandleTest, DetectionPrecedence) {
  BaseObject* op = PlacedProjector();
  GiveBody(op);
  ProjectorGenerator* gen = Gen(op);
  const Vector body = view_->WS(op->GetMg().off);
  // A scale panel covering the body's pixel, grip in its corner, not editable.
  {
    // The inner block releases the lock before DetectHandle runs. Locking a std::mutex again on
    // the thread that already holds it is undefined, so it must not be held across calls that may
    // take it.
    std::lock_guard<std::mutex> lock(gen->DrawCacheMutex());
    ThrowRatioScaleLayout& s = gen->ScaleLayout();
    s.visible = true;
    s.editable = false;
    s.panelX0 = body.x - 30, s.panelY0 = body.y - 30, s.panelX1 = body.x + 30, s.panelY1 = body.y + 30;
    // The grip is a 9 pixel corner inside the panel, so a point in it matches both; the grip has
    // to be asked first.
    s.gripX0 = body.x + 21, s.gripY0 = body.y + 21, s.gripX1 = body.x + 30, s.gripY1 = body.y + 30;
  }
  EXPECT_EQ(gen->DetectHandle(op, view_, body.x + 25, body.y + 25, QCTRL), HANDLE_SCALE_RESIZE);
  EXPECT_EQ(gen->DetectHandle(op, view_, body.x, body.y, QCTRL), HANDLE_SCALE_MOVE);
  // Not editable: without Ctrl the handles answer (body origin: handle 0 first in id order).
  EXPECT_EQ(gen->DetectHandle(op, view_, body.x, body.y, 0), HANDLE_BODY);
  gen->ScaleLayout().editable = true;
  EXPECT_EQ(gen->DetectHandle(op, view_, body.x, body.y, 0), HANDLE_SCALE);
  // The rectangles stay filled in but no longer count, because visibility is checked before them.
  gen->ScaleLayout().visible = false;
  // Ctrl without the scale: the body; off the body nothing.
  EXPECT_EQ(gen->DetectHandle(op, view_, body.x, body.y, QCTRL), HANDLE_BODY);
  EXPECT_EQ(gen->DetectHandle(op, view_, 5, 5, QCTRL), -1);
  // Handles by id before the tile and the body.
  const Vector width = HandlePixel(op, HANDLE_WIDTH);
  // The width handle answers without Ctrl even though the body is there to be picked as well.
  EXPECT_EQ(gen->DetectHandle(op, view_, width.x, width.y, 0), HANDLE_WIDTH);
}

// The reach is measured per axis and not as a distance: (14, -14) is almost 20 pixels from the
// centre and still hits, while (15, 0) misses. The width icon sits 110 pixels above the centre and
// reaches 22 pixels each way, so -88 hits and -133 does not.
TEST_F(HandleTest, LookThroughHitsTargetWithin14AndWidthWithin22Pixels) {
  BaseObject* op = PlacedProjector();
  BaseObject* camera = GiveGeneratedTree(op);
  view_->SetSceneCamera(camera);
  ProjectorGenerator* gen = Gen(op);
  struct Case {
    double dx, dy;
    Int32 expected;
  };
  const Case cases[] = {{14, -14, HANDLE_TARGET}, {15, 0, -1},   {0, -110 + 22, HANDLE_WIDTH},
                        {-22, -110, HANDLE_WIDTH}, {23, -110, -1}, {0, -110 - 23, -1}};
  for (const Case& c : cases) {
    const Int32 hit = gen->DetectHandle(op, view_, 320 + c.dx, 240 + c.dy, 0);
    // Off the icons the body pick may answer 0 in look-through; handles 0, 1, 6 never do.
    if (c.expected < 0) {
      // A miss is only asserted for these two handles.
      EXPECT_NE(hit, HANDLE_TARGET) << c.dx << ", " << c.dy;
      EXPECT_NE(hit, HANDLE_WIDTH) << c.dx << ", " << c.dy;
    } else {
      EXPECT_EQ(hit, c.expected) << c.dx << ", " << c.dy;
    }
  }
}

TEST_F(HandleTest, AHoverChangesNothing) {
  BaseObject* op = PlacedProjector();
  GiveGeneratedTree(op);
  Data(op)->SetBool(PROJECTOR_SHOW_BANKING_RING, true);
  Gen(op)->UpdateCustomShiftEnvelope(op);
  // This is a copy by value, taken after the setup calls, so later changes to the object's
  // settings show up in the comparison.
  const BaseContainer before = *Data(op);
  const Int32 active = Gen(op)->GetActiveHandle();
  const auto dirty = op->GetDirty(DIRTYFLAGS_DATA);
  const int events = cinema_test::Host::CountOf("eventAdd");
  const Vector probes[] = {HandlePixel(op, HANDLE_WIDTH), HandlePixel(op, HANDLE_BANKING), view_->WS(op->GetMg().off)};
  for (const Vector& p : probes) {
    EXPECT_GE(Viewport::Hover(view_, op, p.x, p.y), 0);
    // Any answer will do here; the call is made to show that a hover with Ctrl has no side effects
    // either.
    EXPECT_GE(Viewport::Hover(view_, op, p.x, p.y, QCTRL), -1);
  }
  const ShiftMapLayout map = Gen(op)->LayoutShiftMap(op, view_);
  EXPECT_EQ(Viewport::Hover(view_, op, map.originX, map.originY), HANDLE_SHIFT_MAP);
  // Even with the qualifier of a real press, the hover version must only report the handle: no new
  // active handle, no click remembered as a change.
  EXPECT_EQ(HoverDetectHandle(op, view_, map.originX, map.originY, kQualifierMouseHit), HANDLE_SHIFT_MAP);
  EXPECT_TRUE(*Data(op) == before);
  EXPECT_EQ(Gen(op)->GetActiveHandle(), active);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_EQ(cinema_test::Host::CountOf("eventAdd"), events);
}

TEST_F(HandleTest, EndOfDragSendsTransientHandlesBack) {
  BaseObject* op = PlacedProjector();
  Data(op)->SetBool(PROJECTOR_SHOW_BANKING_RING, true);
  for (Int32 id : {HANDLE_WIDTH, HANDLE_BANKING}) {
    const Vector p = HandlePixel(op, id);
    // Three pixels are enough for a drag; what counts is that its end hands the active role back
    // to the body.
    EXPECT_EQ(Drag(op, {{p.x, p.y}, {p.x + 3, p.y}}).hit, id);
    EXPECT_EQ(Gen(op)->GetActiveHandle(), HANDLE_BODY) << id;
  }
}

TEST_F(HandleTest, TwoSelectedProjectorsGiveNoBodyPick) {
  BaseObject* op = PlacedProjector();
  GiveGeneratedTree(op);
  const Vector p = view_->WS(op->GetMg().off);
  EXPECT_EQ(PickProjectorAt(doc_, view_, p.x, p.y), op);
  // The fake body reaches about 150 pixels from its centre on screen: 149 still hits and 151
  // misses.
  EXPECT_EQ(PickProjectorAt(doc_, view_, p.x + 149, p.y), op);
  EXPECT_EQ(PickProjectorAt(doc_, view_, p.x + 151, p.y + 151), nullptr);
  // The second projector makes the choice ambiguous, so the pixel that answered before now gives
  // nothing.
  AddProjector(true, true);
  EXPECT_EQ(PickProjectorAt(doc_, view_, p.x, p.y), nullptr);
}

TEST_F(HandleTest, BodyDragOfTheSceneHookMovesInTheCameraPlane) {
  BaseObject* op = PlacedProjector();
  const Vector start = op->GetMg().off;
  ASSERT_TRUE(BeginBodyDrag(op, false, view_, 10, 10));
  // The first move only records its own point; the press position of (10, 10) is not used for the
  // distance. Measured from there, the drag would cover 154 pixels instead of 64.
  EXPECT_TRUE(DragBody(op, view_, 100, 100, false));
  EXPECT_TRUE(DragBody(op, view_, 164, 100, false));
  // 64 px at depth 2000 with 640 px per unit of x / z: 200 units.
  EXPECT_NEAR(op->GetMg().off.x - start.x, 200, 1e-6);
  EXPECT_NEAR(op->GetMg().off.z, start.z, 1e-6);
  EXPECT_EQ(doc_->GetFirstObject()->GetNext(), nullptr);
}

}  // namespace
}  // namespace viewport_test

namespace viewport_test {
namespace {

using namespace cinema;

// The scale's layout is normally filled by drawing. Here it is written by hand, so pointer
// positions and expected values do not depend on the view's own arrangement.
class ScaleHandleTest : public ViewportTest {
 protected:
  // A horizontal scale from 0.3 to 15 on x 100..400 with its panel around it and the marker at 1.
  void GiveScale(ProjectorGenerator* gen) {
    // The layout is shared with drawing, so it is changed only under the generator's draw cache
    // lock.
    std::lock_guard<std::mutex> lock(gen->DrawCacheMutex());
    ThrowRatioScaleLayout& s = gen->ScaleLayout();
    s.visible = true;
    s.editable = true;
    s.horizontal = true;
    s.rangeMin = 0.3, s.rangeMax = 15;
    s.panelX0 = 90, s.panelY0 = 300, s.panelX1 = 410, s.panelY1 = 330;
    s.axisX0 = 100, s.axisY0 = 305, s.axisX1 = 400, s.axisY1 = 315;
    s.gripX0 = 401, s.gripY0 = 321, s.gripX1 = 410, s.gripY1 = 330;
    // This needs the axis and the range set above, so it has to come last. On the logarithmic axis
    // the ratio 1 lies at about x = 192.
    s.marker = ThrowRatioScaleCoordinate(s, 1.0);
  }
};

TEST_F(ScaleHandleTest, MarkerDragSetsTheRatioAlongTheLogAxisAndCtrlMovesThePanel) {
  BaseObject* op = AddProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_INPUT_MODE, 1);
  data->SetBool(PROJECTOR_FREE_ORIENTATION, true);
  ProjectorGenerator* gen = ProjectorGenerator::From(op);
  GiveScale(gen);
  // The snapshot keeps the marker's place from before the drag, from which the expected ratio is
  // worked out.
  const ThrowRatioScaleLayout layout = gen->ScaleLayoutSnapshot();
  const Float distance = data->GetFloat(PROJECTOR_IMAGE_WIDTH) * data->GetFloat(PROJECTOR_THROW_RATIO);
  auto result = cinema_test::Viewport::DragHandle(doc_, view_, op, {{200, 310}, {200, 310}, {220, 310}});
  EXPECT_EQ(result.hit, HANDLE_SCALE);
  // The pointer moves from 200 to 220, and the marker moves by the same 20 pixels from its own
  // place instead of jumping to the pointer. From about 192 to 212 the ratio goes from 1 to about
  // 1.3.
  const Float ratio = ScaleCoordinateToThrowRatio(layout, layout.marker + 20);  // inside the custom range up to 1.5
  EXPECT_NEAR(data->GetFloat(PROJECTOR_THROW_RATIO), ratio, 1e-9);
  // The image width gives way, so the throw distance is the same as before.
  EXPECT_NEAR(data->GetFloat(PROJECTOR_IMAGE_WIDTH) * ratio, distance, 1e-6);
  EXPECT_EQ(gen->GetActiveHandle(), HANDLE_BODY);

  // Ctrl on the panel moves it by the pointer's move in view fractions.
  result = cinema_test::Viewport::DragHandle(doc_, view_, op, {{200, 310, QCTRL}, {200, 310, QCTRL}, {264, 262, QCTRL}});
  EXPECT_EQ(result.hit, HANDLE_SCALE_MOVE);
  Float x = 0, y = 0;
  ASSERT_TRUE(GetPrefScalePosition(x, y));
  // The panel's top left corner moves from (90, 300) to (154, 252). It is stored as a fraction of
  // the 640 x 480 view, so it keeps its relative place in a view of another size.
  EXPECT_NEAR(x, (90 + 64) / 640.0, 1e-9);
  EXPECT_NEAR(y, (300 - 48) / 480.0, 1e-9);
  // Modes 3 and 4 set nothing.
  data->SetInt32(PROJECTOR_INPUT_MODE, 3);
  const Float before = data->GetFloat(PROJECTOR_THROW_RATIO);
  cinema_test::Viewport::DragHandle(doc_, view_, op, {{200, 310}, {200, 310}, {300, 310}});
  EXPECT_EQ(data->GetFloat(PROJECTOR_THROW_RATIO), before);
}

// An aiming catalogue projector 2000 units ahead with two lenses whose ranges overlap: it uses the
// wide zoom (0.8 to 2.0) at throw ratio 1, which still makes the middle of the narrow one's range
// (1.2 to 1.5), so the automatic choice keeps the wide zoom and only a pick switches the lens. The
// lenses' exits lie at different depths of the body. Built, then anchored at its target and built
// again.
class LensBarTest : public ViewportTest {
 protected:
  void SetUp() override {
    // The base class comes first, since the document and the folders used below belong to its
    // setup.
    ViewportTest::SetUp();
    InstallCatalogue();
    std::map<Int32, std::vector<Int32>> lenses;
    {
      const auto db = catalogue_test::LoadSnapshot(catalogue_);
      // A fatal failure in SetUp keeps the test body from running, so the tests never meet a
      // half-built scene.
      ASSERT_NE(db, nullptr);
      for (const auto& relation : db->GetRelations()) lenses[relation.IdProjector].push_back(relation.IdLens);
    }
    const auto pick =
        std::find_if(lenses.begin(), lenses.end(), [](const auto& entry) { return entry.second.size() >= 2; });
    ASSERT_NE(pick, lenses.end());
    wide_ = pick->second[0];
    narrow_ = pick->second[1];
    const std::string projector = std::to_string(pick->first), wide = std::to_string(wide_),
                      narrow = std::to_string(narrow_);
    // The other lenses of this projector are deleted first, so the automatic choice has just these
    // two. The wide one becomes the default and gets the first priority.
    catalogue_test::ExecuteSql(
        catalogue_,
        "DELETE FROM Relations WHERE IdProjector = " + projector + " AND IdLens NOT IN (" + wide + ", " + narrow + ");"
        "UPDATE Relations SET FormulaRatioLWSW = '', FormulaRatioLTSW = '', FormulaRatioLWL = '', FormulaRatioLTL = '' "
        "WHERE IdProjector = " + projector + ";"
        "UPDATE Relations SET CommercialRatioMin = 0.8, CommercialRatioMax = 2.0, IsDefault = 1, PriorityLensesRange = 1 "
        "WHERE IdProjector = " + projector + " AND IdLens = " + wide + ";"
        "UPDATE Relations SET CommercialRatioMin = 1.2, CommercialRatioMax = 1.5, IsDefault = 0, PriorityLensesRange = 2 "
        "WHERE IdProjector = " + projector + " AND IdLens = " + narrow + ";");
    // The projector is added only after the rows have been rewritten, so it starts from the
    // changed ranges.
    op_ = AddCatalogueProjector(pick->first, wide_);
    op_->GetDataInstance()->SetFloat(PROJECTOR_THROW_RATIO, 1.0);
    Matrix m;
    m.off = Vector(0, 0, 2000);
    op_->SetMl(m);
    gen_ = ProjectorGenerator::From(op_);
    // The first build gives the projector its generated state. Activating the target handle then
    // anchors the pivot, and the second build records the lens point for that anchored state.
    cinema_test::Host::Evaluate(doc_);
    ActivateTargetHandle(op_);  // the pivot on the aim target, as after a drag of it
    cinema_test::Host::Evaluate(doc_);
    ASSERT_TRUE(gen_->IsPivotAnchored());
    ASSERT_TRUE(gen_->AimState().worldLensPointValid);
    // Both are kept from before the lens change: the exit's place in the world, and the last lens
    // point that shows whether the exit has moved on the body.
    lensBefore_ = gen_->AimState().worldLensPoint;
    exitBefore_ = gen_->AimState().lastLensPoint;
  }
  // The narrow lens's bar as the viewport's scale lays it out.
  ThrowRatioScaleBar NarrowBar() {
    // Drawing is what lays out the bars, so the snapshot has to be taken after it.
    DrawOnce();
    const ThrowRatioScaleLayout layout = gen_->ScaleLayoutSnapshot();
    EXPECT_TRUE(layout.visible);
    for (const ThrowRatioScaleBar& bar : layout.bars)
      if (bar.lensId == narrow_) return bar;
    // This function returns a value, and a fatal assertion works only in one returning void. The
    // failure is recorded and an empty bar goes back to the caller.
    ADD_FAILURE() << "no bar for lens " << narrow_;
    return {};
  }
  // After the next build: the new lens's exit sits elsewhere on the body, yet the exit, and with it
  // the image, stayed where it was along the lens axis.
  void ExpectTheImageKept() {
    cinema_test::Host::Evaluate(doc_);
    ASSERT_EQ(op_->GetDataInstance()->GetInt32(PROJECTOR_LENS_ID), narrow_);
    // If the two exits were at the same depth, the check below would hold without any correction,
    // so the test insists on a real difference.
    ASSERT_GT((gen_->AimState().lastLensPoint - exitBefore_).GetLength(), 1e-3) << "the two lenses must differ";
    const Vector axis = (gen_->GetStoredTargetPoint() - lensBefore_).GetNormalized();
    // Only the part of the move along the line from the old exit to the target has to vanish; a
    // sideways offset between the two exits is not tested.
    EXPECT_NEAR(Dot(gen_->AimState().worldLensPoint - lensBefore_, axis), 0, 1e-6);
  }

  BaseObject* op_ = nullptr;
  ProjectorGenerator* gen_ = nullptr;
  Int32 wide_ = 0, narrow_ = 0;
  Vector lensBefore_, exitBefore_;
};

TEST_F(LensBarTest, AClickOnALensBarKeepsTheImage) {
  const ThrowRatioScaleBar bar = NarrowBar();
  const Float x = (bar.x0 + bar.x1) / 2, y = (bar.y0 + bar.y1) / 2;
  // Two steps on the same point are a press without a move, aimed at the middle of the bar.
  cinema_test::Viewport::DragHandle(doc_, view_, op_, {{x, y}, {x, y}});
  ExpectTheImageKept();
}

TEST_F(LensBarTest, ALensPickedForAnAnchoredProjectorKeepsTheImageAtTheNextBuild) {
  const ThrowRatioScaleBar bar = NarrowBar();
  // The lens is picked directly without a drag around it, so no end of a drag can change the
  // active handle, and the correction has to come from the next build.
  gen_->PickLensOnScale(op_, op_->GetDataInstance(), bar);  // the pivot stays on the target
  ASSERT_TRUE(gen_->IsPivotAnchored());
  ExpectTheImageKept();
}

}  // namespace
}  // namespace viewport_test
