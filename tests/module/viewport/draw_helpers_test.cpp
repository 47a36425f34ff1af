// The drawing helpers: beam-fill strips and the slide fill, the banking ring and the look-through
// placements, the button bar, icons, panel background and dashed lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "core/projector_prefs.h"
#include "host_control.h"
#include "viewport/draw_helpers.h"
#include "viewport/hud_drawing.h"
#include "projector/projector_params.h"
#include "viewport_fixture.h"

namespace {

using namespace cinema;

class DrawHelpersTest : public viewport_test::ViewportTest {
 protected:
  // The preference gradient as two knots of the same brightness.
  static void SetFlatGradient(Float brightness) {
    // A knot takes four consecutive settings, its position first and its brightness second, so the
    // second knot begins at + 4. With equal brightness at positions 0 and 1 the gradient is the
    // same at every height, and a strip's alpha depends on the requested brightness alone.
    BaseContainer* prefs = EnsurePrefsContainer();
    prefs->SetFloat(PREF_GRADIENT_KNOT_COUNT, 2);
    prefs->SetFloat(PREF_GRADIENT_KNOTS + 0, 0);
    prefs->SetFloat(PREF_GRADIENT_KNOTS + 1, brightness);
    prefs->SetFloat(PREF_GRADIENT_KNOTS + 4, 1);
    prefs->SetFloat(PREF_GRADIENT_KNOTS + 5, brightness);
  }
};

// The index is the brightness in hundredths, rounded with halves going up and held within 0 to
// 100: 0.004 gives 0, 0.005 gives 1 and 1.7 gives 100. Converting NaN or an infinity straight to
// an integer is undefined in C++, so those inputs need an answer of their own.
TEST_F(DrawHelpersTest, StripIndexOfABrightness) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  const Float inf = std::numeric_limits<Float>::infinity();
  const std::pair<Float, Int32> cases[] = {{0.004, 0}, {0.005, 1}, {0.5, 50}, {1.0, 100}, {1.7, 100},
                                           {-3, 0},    {nan, 0},   {inf, 100}, {-inf, 0}};
  for (const auto& [brightness, index] : cases) EXPECT_EQ(GradientStripIndex(brightness), index) << brightness;
}

TEST_F(DrawHelpersTest, StripAlphaFollowsBrightnessAndGradient) {
  SetFlatGradient(1);
  BaseBitmap* half = GradientStripBitmap(doc_, 0.5);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->GetBw(), 4);
  EXPECT_EQ(half->GetBh(), 256);
  // 0.5 x 255 = 127.5, which rounds to 128 on every row because the gradient is flat.
  for (Int32 y : {0, 100, 255}) EXPECT_EQ(half->GetAlphaPixel(2, y), 128) << y;
  BaseBitmap* none = GradientStripBitmap(doc_, 0.004);
  ASSERT_NE(none, nullptr);
  EXPECT_NE(none, half);
  for (Int32 y : {0, 255}) EXPECT_EQ(none->GetAlphaPixel(0, y), 0);
  EXPECT_EQ(GradientStripBitmap(doc_, 0.5), half);  // kept while the preferences did not change
  // NaN maps to index 0, the same as 0.004, so the very same bitmap comes back.
  EXPECT_EQ(GradientStripBitmap(doc_, std::numeric_limits<Float>::quiet_NaN()), none);
}

// After a failed allocation the repeated request and one for another brightness both give null, so
// callers must cope with null at any brightness.
TEST_F(DrawHelpersTest, FailedStripBuildIsNotTriedAgain) {
  cinema_test::Faults::Arm("BaseBitmap.Alloc");
  EXPECT_EQ(GradientStripBitmap(doc_, 0.3), nullptr);
  EXPECT_EQ(GradientStripBitmap(doc_, 0.3), nullptr);
  EXPECT_EQ(GradientStripBitmap(doc_, 0.8), nullptr);
}

TEST_F(DrawHelpersTest, SlideFillIsBuiltOnce) {
  BaseBitmap* fill = SlideFillBitmap();
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->GetBw(), 4);
  EXPECT_EQ(fill->GetAlphaPixel(3, 3), 77);
  // The second call hands out the same pointer, so a caller must neither free the bitmap nor draw
  // into it.
  EXPECT_EQ(SlideFillBitmap(), fill);
}

TEST_F(DrawHelpersTest, StripsServeSeveralThreadsAtOnce) {
  SetFlatGradient(1);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start, and each thread writes only its own
  // slot, so the results need no lock.
  std::vector<BaseBitmap*> got(8, nullptr);
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        StripUse use = UseGradientStrip(doc_, (t + i) % 10 / 10.0);
        if (use.bitmap && use.bitmap->GetAlphaPixel(0, 0) != static_cast<Int32>(0.5 + (t + i) % 10 * 25.5)) return;
        got[size_t(t)] = use.bitmap;
      }
    });
  }
  // The results may be read only after all threads have been joined.
  for (auto& thread : threads) thread.join();
  for (BaseBitmap* bitmap : got) EXPECT_NE(bitmap, nullptr);
}

TEST_F(DrawHelpersTest, BankingRingOfTheDefaultProjector) {
  BaseObject* op = AddProjector();
  Vector centre, u, v, n;
  Float radius = 0;
  ASSERT_TRUE(BankingRingGeometry(op, *op->GetDataInstance(), centre, u, v, n, radius));
  EXPECT_DOUBLE_EQ(radius, 70.3125);  // min(140.625, 250) / 2
  EXPECT_EQ(u, Vector(1, 0, 0));
  EXPECT_EQ(v, Vector(0, 1, 0));
  // The default width of 500 times the default throw ratio of 0.8 gives the distance of 400.
  EXPECT_EQ(centre, Vector(0, 0, -400));  // the throw distance ahead of the body origin
}

TEST_F(DrawHelpersTest, BankingRingFollowsTheBuiltBodyFrame) {
  BaseObject* op = AddProjector();
  GeneratedBuildState& state = ProjectorGenerator::From(op)->BuildState();
  Vector centre, u, v, n;
  Float radius = 0;
  // The first axis has length 2, yet the ring's u comes out with length 1: the directions are
  // normalised. A quarter turn takes x to y and y to -x.
  state.bodyFrame = Matrix(Vector(), Vector(0, 2, 0), Vector(-1, 0, 0), Vector(0, 0, 1));  // banked 90 degrees
  ASSERT_TRUE(BankingRingGeometry(op, *op->GetDataInstance(), centre, u, v, n, radius));
  EXPECT_EQ(u, Vector(0, 1, 0));
  EXPECT_EQ(v, Vector(-1, 0, 0));
  // An axis of length zero has no direction to normalise, so there is no ring and the call answers
  // false.
  state.bodyFrame = Matrix(Vector(), Vector(), Vector(0, 1, 0), Vector(0, 0, 1));  // no first axis
  EXPECT_FALSE(BankingRingGeometry(op, *op->GetDataInstance(), centre, u, v, n, radius));
}

TEST_F(DrawHelpersTest, LookThroughPlacementsAndTheBankingPinhole) {
  BaseObject* op = AddProjector();
  BaseObject* camera = GiveGeneratedTree(op);
  Vector point;
  // These placements apply only while the view looks through the projector's own camera, so the
  // same call fails here and succeeds once that camera is set.
  EXPECT_FALSE(HandleIconPositionInProjectorView(op, view_, 2, point));  // not looking through yet
  view_->SetSceneCamera(camera);
  ASSERT_TRUE(HandleIconPositionInProjectorView(op, view_, 2, point));
  EXPECT_EQ(point, Vector(320, 240, 0));
  ASSERT_TRUE(HandleIconPositionInProjectorView(op, view_, 3, point));
  EXPECT_EQ(point, Vector(320, 130, 0));
  // Only the ids 2 and 3 have a fixed place in this view: 2 at the centre of the 640 x 480 pixels
  // and 3 another 110 pixels above it.
  for (Int32 id : {0, 1, 4, 5, 6}) EXPECT_FALSE(HandleIconPositionInProjectorView(op, view_, id, point)) << id;

  // Anchored 1000 cm from the target, focal length = aperture, 640 px: k = 1.5625 cm per pixel.
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  generator->StorePivot(Vector(0, 0, 0), true, Vector());
  generator->StoreTargetPoint(Vector(0, 0, 1000), true);
  HandleInfo info;
  info.position = Vector(156.25, -312.5, 1000);
  Float angle = 1;
  ASSERT_TRUE(ProjectBankingHandleInProjectorView(op, view_, *op->GetDataInstance(), info, point, angle));
  // 156.25 / 1.5625 = 100 pixels to the right. The height of -312.5 gives 200 pixels downwards,
  // because screen y grows in the opposite direction to world y.
  EXPECT_NEAR(point.x, 320 + 100, 1e-9);
  EXPECT_NEAR(point.y, 240 + 200, 1e-9);
  // The projection divides by the distance between eye and target, so a distance of zero has to be
  // refused.
  generator->StoreTargetPoint(Vector(0, 0, 0), true);  // the eye on the target: no pinhole
  EXPECT_FALSE(ProjectBankingHandleInProjectorView(op, view_, *op->GetDataInstance(), info, point, angle));
}

TEST_F(DrawHelpersTest, ButtonBarOfHalfSizeForty) {
  EnsurePrefsContainer()->SetFloat(PREF_HUD_BUTTON_SIZE, 22);
  const HudButtonBarLayout bar = LayoutHudButtonBar(100, 200, 40, true);
  EXPECT_DOUBLE_EQ(bar.buttonSize, 13.2);
  EXPECT_DOUBLE_EQ(bar.buttonGap, 4);
  // Five buttons of 13.2 and four gaps of 4 are 82 wide. Centred on 100 the row starts at 59, and
  // the first button's centre lies half a button further at 65.6. The panel from 56 to 144 leaves
  // 3 pixels on either side of the row.
  EXPECT_DOUBLE_EQ(bar.firstButtonX, 100 - (66 + 16) / 2.0 + 6.6);
  EXPECT_DOUBLE_EQ(bar.panelLeft, 56);
  EXPECT_DOUBLE_EQ(bar.panelRight, 144);
  EXPECT_DOUBLE_EQ(bar.panelBottom, 244);
}

TEST_F(DrawHelpersTest, NearestPixelRoundsHalvesAwayFromZero) {
  // 0.49999999999999994 is the largest double below one half. Adding 0.5 to it already rounds to
  // 1, so taking the floor of v + 0.5 would give the wrong pixel.
  const std::pair<Float, Float> cases[] = {{0.5, 1}, {-0.5, -1}, {0.49999999999999994, 0}, {2.4, 2}, {-2.6, -3}};
  for (const auto& [v, nearest] : cases) EXPECT_EQ(NearestPixel(v), nearest) << v;
}

TEST_F(DrawHelpersTest, IconSitsOnADarkDiscAndGoesBackToTheObject) {
  BaseObject* op = AddProjector();
  op->SetRelPos(Vector(10, 20, 30));
  // Any bitmap serves as the icon here; the slide fill is simply at hand.
  BaseBitmap* icon = SlideFillBitmap();
  cinema_test::Viewport::ClearDisplayList(view_);
  DrawHudIconRotated(view_, op, icon, Vector(100, 50, 0), 20, 3.14159265358979323846 / 2);
  const auto ops = cinema_test::Viewport::DisplayList(view_);
  const auto discs = OfKind(ops, "polygon");
  // The disc is made of 18 polygons, which come on top of the single texture for the icon.
  ASSERT_EQ(discs.size(), 18u);
  for (const auto& disc : discs) EXPECT_EQ(disc.transparency, -5);
  const auto textures = OfKind(ops, "texture");
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].transparency, 0);
  EXPECT_NEAR(textures[0].points[0].x, 110, 1e-9);  // (-10, -10) turned a quarter: (10, -10)
  EXPECT_NEAR(textures[0].points[0].y, 40, 1e-9);
  // Without an icon the disc is left out as well, so the display list does not grow.
  DrawHudIcon(view_, op, nullptr, Vector(), 20);  // no icon: nothing
  EXPECT_EQ(cinema_test::Viewport::DisplayList(view_).size(), ops.size());
}

TEST_F(DrawHelpersTest, PanelBackgroundTransparencyFromOpacity) {
  // The value is the missing opacity in 255ths, negated, and never nearer to zero than -5: 0.2
  // gives -0.8 x 255 = -204, 0.5 gives -127.5 and so -128, while 0.99 would give about -3 and is
  // held at -5.
  const std::pair<Float, Int32> cases[] = {{1, -5}, {0.2, -204}, {0.99, -5}, {0.5, -128}};
  for (const auto& [opacity, transparency] : cases) EXPECT_EQ(HudPanelTransparency(opacity), transparency) << opacity;
  EnsurePrefsContainer()->SetFloat(PREF_HUD_PANEL_OPACITY, 0);
  cinema_test::Viewport::ClearDisplayList(view_);
  DrawHudPanelBackground(view_, 0, 0, 10, 10);
  // At opacity 0 nothing is drawn at all, instead of a fully transparent panel.
  EXPECT_TRUE(cinema_test::Viewport::DisplayList(view_).empty());
}

TEST_F(DrawHelpersTest, DashedLinesSplitFromTwoPointSevenDashLengths) {
  struct Case {
    Float length;
    size_t dashes;  // 0: solid
  };
  // A dash and its gap take 1.8 dash lengths, and the count is the length divided by that,
  // rounded: 9 / 1.8 = 5, and 2.7 / 1.8 = 1.5 gives 2. Just below 2.7 only one dash would remain,
  // so the line is solid.
  const Case cases[] = {{2.7, 2}, {2.7 - 1e-9, 0}, {9, 5}, {1, 0}};
  for (const Case& c : cases) {
    const DashPattern pattern = MakeDashPattern(c.length, 1);
    EXPECT_EQ(pattern.starts.size(), c.dashes) << c.length;
    EXPECT_EQ(pattern.solid, c.dashes == 0) << c.length;
  }
  EXPECT_FALSE(MakeDashPattern(1e-5, 1).solid);  // too short: nothing
  cinema_test::Viewport::ClearDisplayList(view_);
  // 27 units at a dash of 10 are exactly the 2.7 dash lengths that give two dashes; the second has
  // to end on the line's end point.
  DrawDashedLine(view_, Vector(0, 0, 0), Vector(0, 0, -27), 10);
  const auto lines = OfKind(cinema_test::Viewport::DisplayList(view_), "line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].points[1], Vector(0, 0, -27));
}

TEST_F(DrawHelpersTest, ALineOfMoreDashesThanAViewShowsGetsTheBoundWithLongerDashes) {
  // Lines of 1,800, 18,000 and 9e8 dash lengths would take 1,000, 10,000 and 5e8 dashes: from the
  // bound on they get kMaxDashesPerLine, each longer.
  const struct {
    Float length;
    size_t dashes;
  } cases[] = {{1800, 1000}, {18000, kMaxDashesPerLine}, {9e8, kMaxDashesPerLine}};
  for (const auto& c : cases) {
    const DashPattern pattern = MakeDashPattern(c.length, 1);
    // Fatal, since the spacing check below reads the second dash.
    ASSERT_EQ(pattern.starts.size(), c.dashes) << c.length;
    EXPECT_FALSE(pattern.solid);
    // Dashes never shorter than asked, each followed by a gap of about 0.8 dash.
    EXPECT_GE(pattern.dash, 1) << c.length;
    EXPECT_NEAR(pattern.starts[1] - pattern.starts[0], 1.8 * pattern.dash, 0.01 * pattern.dash) << c.length;
    EXPECT_EQ(pattern.starts.front(), 0);
    // The pattern is fitted to the line, so the last dash ends at its end; the tolerance grows
    // with the length.
    EXPECT_NEAR(pattern.starts.back() + pattern.dash, c.length, 1e-6 * c.length) << c.length;
  }
  // A line of no end has no dash length that fits: it is drawn solid.
  const DashPattern endless = MakeDashPattern(std::numeric_limits<Float>::infinity(), 1);
  EXPECT_TRUE(endless.solid);
  EXPECT_LE(endless.starts.size(), size_t(kMaxDashesPerLine));
  cinema_test::Viewport::ClearDisplayList(view_);
  DrawDashedLine(view_, Vector(0, 0, 0), Vector(0, 9e8, 0), 1);
  const auto lines = OfKind(cinema_test::Viewport::DisplayList(view_), "line");
  // Each dash becomes one line in the display list, so the bound also limits the drawing work for
  // a very long line.
  ASSERT_EQ(lines.size(), size_t(kMaxDashesPerLine));
  EXPECT_NEAR(lines.back().points[1].y, 9e8, 1);
}

// A fan of n points gives n - 2 triangles: four points make two, and two points make none.
TEST_F(DrawHelpersTest, FanNeedsThreePoints) {
  const Vector points[4] = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0), Vector(0, 10, 0)};
  cinema_test::Viewport::ClearDisplayList(view_);
  FillScreenPolygonFan(view_, points, 2, Vector(1, 0, 0));
  EXPECT_TRUE(cinema_test::Viewport::DisplayList(view_).empty());
  FillScreenPolygonFan(view_, points, 4, Vector(1, 0, 0));
  EXPECT_EQ(OfKind(cinema_test::Viewport::DisplayList(view_), "polygon").size(), 2u);
}

// Transparent faces blend over what is already drawn, so the farthest must come first for the
// nearer ones to cover it.
TEST_F(DrawHelpersTest, BeamFacesSortFarthestFirst) {
  std::vector<BeamFace> faces(4);
  const Float distances[] = {3, 9, 1, 5};
  for (int i = 0; i < 4; ++i) faces[size_t(i)].distance = distances[i];
  SortBeamFacesBackToFront(faces);
  EXPECT_EQ(faces[0].distance, 9);
  EXPECT_EQ(faces[3].distance, 1);
}

TEST_F(DrawHelpersTest, ButtonBarBackgroundIsDrawnOnce) {
  // The caller keeps this map across both calls and frees it at the end; the second call, given
  // the same variable, returns the same bitmap.
  GeClipMap* map = nullptr;
  BaseBitmap* background = ButtonBarBackgroundBitmap(map);
  ASSERT_NE(background, nullptr);
  UInt16 r = 0, g = 0, b = 0;
  background->GetPixel(7, 7, &r, &g, &b);
  EXPECT_EQ(r, 38);
  EXPECT_EQ(b, 47);
  EXPECT_EQ(ButtonBarBackgroundBitmap(map), background);
  GeClipMap::Free(map);
}

}  // namespace
