// What the projector draws into a view through the host's draw driver: the frustum and its beam
// fill, the image rectangle, the gate, the colours, stacks, the look-through icons, the heads-up
// tile's grip, the scale's visible flag and the main-thread-only housekeeping; and the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "core/projector_prefs.h"
#include "host_control.h"
#include "viewport/draw_helpers.h"
#include "projector/lens_ranges.h"
#include "projector/projector_params.h"
#include "viewport_fixture.h"

namespace {

using namespace cinema;
using cinema_test::DrawOp;

// Distance test with an inclusive tolerance, used for colours as well as for points, so a colour
// passes only if all three channels together stay within eps.
bool Near(const Vector& a, const Vector& b, Float eps = 1e-6) { return (a - b).GetLength() <= eps; }

// Readers that turn a view's display list into values the tests can compare. A test sets
// parameters, draws with DrawOnce, picks ops by kind, flags or starting point, and compares the
// line ends, rounded to thousandths, with the corners worked out from the throw ratio and screen
// width.
class ViewportDrawTest : public viewport_test::ViewportTest {
 protected:
  // World-space lines that start at `apex` (frustum edges and the target line).
  static std::vector<DrawOp> LinesFrom(const std::vector<DrawOp>& ops, const Vector& apex) {
    // The first point decides: a line drawn towards the apex would not be found. Screen lines are
    // skipped because their points are pixels and could match a world position by chance.
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
      if (op.kind == "line" && !op.screen && Near(WorldPoint(op, 0), apex)) out.push_back(op);
    return out;
  }
  // The flags must be equal, not merely contain the bits. That keeps the beam faces (0x200000)
  // apart from the screen icons (0).
  static std::vector<DrawOp> Textures(const std::vector<DrawOp>& ops, Int32 flags) {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
      if (op.kind == "texture" && op.flags == flags) out.push_back(op);
    return out;
  }
  // Collects the second point of each line in whole thousandths, so floating-point noise does not
  // matter: 140.625 becomes 140625. Equal ends merge in the set, so tests that care about the
  // number of lines check it separately.
  static std::set<std::tuple<long, long, long>> Ends(const std::vector<DrawOp>& lines) {
    std::set<std::tuple<long, long, long>> ends;
    for (const DrawOp& line : lines) {
      const Vector p = WorldPoint(line, 1);
      ends.insert({std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)});
    }
    return ends;
  }
  // The four corners of a rectangle centred on the Z axis at depth z, in the same thousandths as
  // Ends. Corners(250, 140.625, -400) holds (±250000, ±140625, -400000).
  static std::set<std::tuple<long, long, long>> Corners(Float hw, Float hh, Float z) {
    std::set<std::tuple<long, long, long>> corners;
    for (Float sx : {-1.0, 1.0})
      for (Float sy : {-1.0, 1.0})
        corners.insert({std::lround(sx * hw * 1000), std::lround(sy * hh * 1000), std::lround(z * 1000)});
    return corners;
  }
};

// Throw ratio 0.8 times width 500 gives the distance 400. The 16:9 picture is 500 * 1080 / 1920 =
// 281.25 high, so its half size is 250 x 140.625. The drawing runs along -Z because this projector
// was not evaluated.
TEST_F(ViewportDrawTest, DefaultProjectorFrustumFromTheBodyOrigin) {
  AddProjector();
  const auto edges = LinesFrom(DrawOnce(), Vector());
  ASSERT_EQ(edges.size(), 4u);
  EXPECT_EQ(Ends(edges), Corners(250, 140.625, -400));
}

TEST_F(ViewportDrawTest, TargetScalesTheFrustumButNotTheImageRectangle) {
  BaseObject* op = AddProjector();
  op->GetDataInstance()->SetBool(PROJECTOR_SHOW_IMAGE_PLANE, true);
  // The target lies at 800, twice the throw distance of 400, so scaled and unscaled sizes cannot
  // be confused.
  ProjectorGenerator::From(op)->StoreTargetPoint(Vector(0, 0, -800), true);
  const auto ops = DrawOnce();
  std::vector<DrawOp> edges, target;
  // The target line starts at the apex too, so it is told from the four edges by its end point.
  for (const DrawOp& line : LinesFrom(ops, Vector()))
    (Near(WorldPoint(line, 1), Vector(0, 0, -800)) ? target : edges).push_back(line);
  ASSERT_EQ(target.size(), 1u);
  EXPECT_EQ(target[0].pen, Vector(1, 1, 1));
  EXPECT_EQ(Ends(edges), Corners(500, 281.25, -800));  // d / D = 2
  // The image rectangle's outline: white lines between corners of half size 250 x 140.625 at -800.
  std::set<std::tuple<long, long, long>> outline;
  for (const DrawOp& op : OfKind(ops, "line")) {
    const Vector a = WorldPoint(op, 0), b = WorldPoint(op, 1);
    // Both ends must lie at depth 800. This drops the frustum edges, which are white as well but
    // start at the apex.
    if (op.screen || op.pen != Vector(1, 1, 1) || std::fabs(a.z + 800) > 1e-6 || std::fabs(b.z + 800) > 1e-6) continue;
    if (std::fabs(a.x) > 251 || std::fabs(a.y) > 141) continue;  // the dashed range lies wider
    // Start points are enough: in a closed outline every corner starts one of the lines.
    outline.insert({std::lround(a.x * 1000), std::lround(a.y * 1000), std::lround(a.z * 1000)});
  }
  EXPECT_EQ(outline, Corners(250, 140.625, -800));
}

// Drawing needs an active projector that is either selected or set to draw when unselected. An
// inactive one draws nothing, even with both of the other switches on.
TEST_F(ViewportDrawTest, GateBySelectionActivityAndAlwaysDraw) {
  struct Case {
    bool selected, active, always;
    bool draws;
  };
  const Case cases[] = {
      {true, true, false, true}, {true, false, false, false}, {false, true, false, false},
      {false, true, true, true}, {true, false, true, false},
  };
  for (const Case& c : cases) {
    BaseObject* op = AddProjector(c.selected);
    op->GetDataInstance()->SetBool(PROJECTOR_STATE_ACTIVE, c.active);
    op->GetDataInstance()->SetBool(PROJECTOR_SHOW_UNSELECTED, c.always);
    // AddProjector(false) leaves the document's selection as it was, so it is cleared explicitly.
    if (!c.selected) doc_->SetActiveObject(nullptr);
    // The whole display list has to be empty, screen ops included, not just the frustum.
    EXPECT_EQ(DrawOnce().empty(), !c.draws) << c.selected << c.active << c.always;
    // The projector goes before the next case, or its drawing would be counted there too.
    op->Remove();
    BaseObject::Free(op);
  }
}

// Blended faces have to be drawn from the farthest to the nearest. The test follows the order of
// the ops in the display list and measures each face's distance from the editor camera.
TEST_F(ViewportDrawTest, BeamFacesBackToFrontAroundSwitchA) {
  AddProjector();
  // Seen from the side and above, the four faces lie at different distances, so a wrong order
  // shows.
  AimEditorCamera(Vector(900, 300, -100), Vector(0, 0, -300));
  const auto ops = DrawOnce();
  const auto faces = Textures(ops, 0x200000);
  ASSERT_EQ(faces.size(), 4u);
  const Vector eye = view_->GetEditorCamera()->GetMg().off;
  // Larger than any distance in the scene, so the first face passes.
  Float previous = 1e300;
  for (const DrawOp& face : faces) {
    EXPECT_EQ(face.alphaMode, 12);
    EXPECT_EQ(face.textureMode, -1);
    // Asserted before the coordinates are indexed below.
    ASSERT_EQ(face.uvw.size(), 4u);
    // The first two corners share one texture coordinate: the quad is mapped like a triangle with
    // its tip at (0.5, 0) and its base along v = 1.
    EXPECT_EQ(face.uvw[0], Vector(0.5, 0, 0));
    EXPECT_EQ(face.uvw[1], Vector(0.5, 0, 0));
    EXPECT_EQ(face.uvw[2], Vector(1, 1, 0));
    EXPECT_EQ(face.uvw[3], Vector(0, 1, 0));
    // The face counts as a triangle of points 0, 2 and 3. Averaging all four would give the tip
    // double weight and move the centre towards it.
    const Vector centroid = (WorldPoint(face, 0) + WorldPoint(face, 2) + WorldPoint(face, 3)) / 3;
    const Float distance = (centroid - eye).GetLength();
    // Equal distances are allowed, with a little room for rounding.
    EXPECT_LE(distance, previous + 1e-9);
    previous = distance;
  }
  // Switch A is back at 0 for the edges drawn after the faces.
  const auto after = std::find_if(ops.rbegin(), ops.rend(), [](const DrawOp& op) { return op.flags == 0x200000; });
  // The search ran backwards, so base() is the op just after the last one with the face flag, and
  // the loop sees what was drawn after the faces.
  for (auto it = after.base(); it != ops.end(); ++it) {
    if (it->kind == "line" && !it->screen) {
      EXPECT_EQ(it->textureMode, 0);
    }
  }
}

// The frustum takes the projector's colour only while its picture is shown and no slide file is
// set. With the picture off, or with a slide, it is white.
TEST_F(ViewportDrawTest, FrustumColourFromThePicture) {
  struct Case {
    bool picture;
    bool slideFile;
    Vector pen;
  };
  const Vector red(0.9, 0.1, 0.1);
  const Case cases[] = {{true, false, red}, {false, false, Vector(1, 1, 1)}, {true, true, Vector(1, 1, 1)}};
  for (const Case& c : cases) {
    BaseObject* op = AddProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetVector(PROJECTOR_COLOUR, red);
    data->SetBool(PROJECTOR_SHOW_PICTURE, c.picture);
    // An empty Filename stands for no slide.
    data->SetFilename(PROJECTOR_SLIDE_FILE, c.slideFile ? Filename("/slides/a.png") : Filename());
    const auto edges = LinesFrom(DrawOnce(), Vector());
    // The count comes first: with no edges at all the colour loop would pass without checking
    // anything.
    ASSERT_EQ(edges.size(), 4u);
    for (const DrawOp& edge : edges) EXPECT_TRUE(Near(edge.pen, c.pen)) << c.picture << c.slideFile;
    op->Remove();
    BaseObject::Free(op);
  }
}

// Two rows and two columns make four machines. Each has its own apex and four edges, 16 in all,
// and the edges of all machines end on the same four image corners.
TEST_F(ViewportDrawTest, StackWithoutResidualsMeetsAtTheSameCorners) {
  BaseObject* op = AddProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetBool(PROJECTOR_STACKING_ON, true);
  data->SetInt32(PROJECTOR_STACK_ROWS, 2);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 2);
  const auto ops = DrawOnce();
  std::set<std::tuple<long, long, long>> apexes;
  std::vector<DrawOp> edges;
  for (const DrawOp& line : OfKind(ops, "line")) {
    if (line.screen) continue;
    const Vector end = WorldPoint(line, 1);
    // Keeps lines that end at the throw distance 400 on the left or right side of the image, x =
    // ±250.
    if (std::fabs(end.z + 400) > 1e-6 || std::fabs(std::fabs(end.x) - 250) > 1e-6) continue;
    if (std::fabs(WorldPoint(line, 0).z) > 1e-6) continue;  // an edge leaves its machine's apex
    edges.push_back(line);
    const Vector apex = WorldPoint(line, 0);
    apexes.insert({std::lround(apex.x * 1000), std::lround(apex.y * 1000), 0});
  }
  // Four different apexes show that the machines are spread out and not drawn on top of one
  // another.
  EXPECT_EQ(apexes.size(), 4u);
  EXPECT_EQ(edges.size(), 16u);
  // Sixteen ends merge into four points only if every machine covers exactly the same image.
  EXPECT_EQ(Ends(edges), Corners(250, 140.625, -400));
}

TEST_F(ViewportDrawTest, LookingThroughShowsCentredIconsWithoutAxisCentre) {
  BaseObject* op = AddProjector();
  // With the tile off, nothing it draws can be counted among the icons.
  op->GetDataInstance()->SetBool(PROJECTOR_SHOW_HUD_TILE, false);
  BaseObject* camera = GiveGeneratedTree(op);
  // The view now looks through the generated camera itself, which is the condition for these
  // icons.
  view_->SetSceneCamera(camera);
  const Float size = GetPrefHandleIconSize();
  std::vector<Vector> centres;
  for (const DrawOp& icon : Textures(DrawOnce(), 0)) {
    // Keeps screen quads made from a 16-pixel bitmap, the size WriteHudIcons gives its files. The
    // size on screen is a preference and is checked separately.
    if (!icon.screen || icon.points.size() != 4 || icon.bitmapWidth != 16) continue;
    // Points 0 and 2 are opposite corners, so their mean is the icon's centre.
    centres.push_back((icon.points[0] + icon.points[2]) / 2);
    EXPECT_NEAR(icon.points[1].x - icon.points[0].x, size, 1e-9);
  }
  // Lens shift and screen width at the centre and 110 px above it; the banking icon somewhere; no
  // axis-centre icon.
  EXPECT_TRUE(std::any_of(centres.begin(), centres.end(), [](const Vector& c) { return Near(c, Vector(320, 240, 0)); }));
  EXPECT_TRUE(std::any_of(centres.begin(), centres.end(), [](const Vector& c) { return Near(c, Vector(320, 130, 0)); }));
  // The view is 640 x 480, so its centre is (320, 240), and 110 px above it is y = 130. With the
  // banking icon that makes three; an axis-centre icon would be a fourth.
  EXPECT_EQ(centres.size(), 3u);
}

// Both projectors are selected and have a tile, but the resize grip belongs to the first tile.
TEST_F(ViewportDrawTest, GripOnTheFirstTileOnly) {
  AddProjector();
  AddProjector(true, true);
  const auto ops = DrawOnce();
  int grips = 0;
  // The grip's strokes are recognised by their pen colour, compared exactly, so a change of that
  // colour in the drawing must be made here too.
  for (const DrawOp& line : OfKind(ops, "line"))
    if (line.screen && line.pen == Vector(0.45, 0.45, 0.5)) ++grips;
  // One grip has three strokes. A second tile with a grip would make it six.
  EXPECT_EQ(grips, 3);
}

// Each frame lays the tiles out from the heads-up list as it is then: turning a tile off, adding a
// projector in front and deselecting one between frames move the grip to the new first tile.
TEST_F(ViewportDrawTest, TheGripFollowsTheFirstTileFromFrameToFrame) {
  BaseObject* back = AddProjector();
  BaseObject* front = AddProjector(true, true);  // inserted first
  // Draws a frame, then asks the given projector where its grip is, and returns the drawn and the
  // expected stroke starts. The point is asked for after drawing, so both belong to the same
  // frame. A grip left at an old tile would add starts and make the sets differ.
  const auto gripStarts = [&](BaseObject* first) {
    std::set<std::tuple<long, long>> drawn, expected;
    for (const DrawOp& line : OfKind(DrawOnce(), "line"))
      if (line.screen && line.pen == Vector(0.45, 0.45, 0.5))
        drawn.insert({std::lround(line.points[0].x * 1000), std::lround(line.points[0].y * 1000)});
    Float x = 0, y = 0;
    EXPECT_TRUE(ProjectorGenerator::From(first)->HudResizeGripPoint(first, view_, x, y));
    // The strokes start 3, 6 and 9 px left of the grip point and 1 px above it. A grip point of
    // (200, 50) gives (197, 49), (194, 49) and (191, 49).
    for (Float k : {3.0, 6.0, 9.0}) expected.insert({std::lround((x - k) * 1000), std::lround((y - 1) * 1000)});
    return std::make_pair(drawn, expected);
  };
  auto grips = gripStarts(front);
  EXPECT_EQ(grips.first, grips.second);
  // The front projector stays selected but loses its tile, so the one behind it moves up.
  front->GetDataInstance()->SetBool(PROJECTOR_SHOW_HUD_TILE, false);
  grips = gripStarts(back);
  EXPECT_EQ(grips.first, grips.second);
  // Inserted ahead of both others, so its tile comes first.
  BaseObject* newcomer = AddProjector(true, true);
  grips = gripStarts(newcomer);
  EXPECT_EQ(grips.first, grips.second);
  // Deselecting the newcomer removes its tile. The front one is still switched off, so the back
  // one leads again.
  doc_->SetActiveObject(newcomer, SELECTION_SUB);
  grips = gripStarts(back);
  EXPECT_EQ(grips.first, grips.second);
}

// With the throw range off, drawing leaves the scale's visible flag as it finds it; with the range
// on, drawing decides it anew.
TEST_F(ViewportDrawTest, ThrowRangeOffKeepsTheScaleFlag) {
  BaseObject* op = AddProjector();
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  {
    // The layout is shared with drawing, so it is changed under the cache mutex. The block ends
    // before DrawOnce, because a std::mutex must not be locked again by the thread that holds it.
    std::lock_guard<std::mutex> lock(generator->DrawCacheMutex());
    // Set by hand, so that a draw which touched the flag would be noticed.
    generator->ScaleLayout().visible = true;
  }
  op->GetDataInstance()->SetBool(PROJECTOR_SHOW_THROW_RANGE, false);
  DrawOnce();
  EXPECT_TRUE(generator->ScaleLayoutSnapshot().visible);
  op->GetDataInstance()->SetBool(PROJECTOR_SHOW_THROW_RANGE, true);
  DrawOnce();  // a custom projector collects no candidates: the scale is hidden
  EXPECT_FALSE(generator->ScaleLayoutSnapshot().visible);
}

// Drawing hides the generated camera and light and updates the projector's camera-inside flag, but
// these change the scene and so wait for a draw on the main thread.
TEST_F(ViewportDrawTest, OffTheMainThreadTheSceneIsNotChanged) {
  for (bool mainThread : {false, true}) {
    // A new projector for each pass, so flags set in one cannot show up in the other.
    BaseObject* op = AddProjector();
    BaseObject* camera = GiveGeneratedTree(op);
    AimEditorCamera(Vector(0, 0, -2000), Vector());
    // Overrides the host's answer to whether this is the main thread. The test itself stays on its
    // own thread.
    cinema_test::Host::SetMainThreadAnswer(mainThread);
    DrawOnce(doc_->GetRenderBaseDraw());
    // The override is removed before the checks, because a failing ASSERT leaves the test at once
    // and would otherwise leave it in place.
    cinema_test::Host::SetMainThreadAnswer(std::nullopt);
    EXPECT_EQ(camera->GetNBit(NBIT_EHIDE), mainThread);
    // GiveGeneratedTree inserts the light directly after the camera, so the next sibling is the
    // light.
    BaseObject* light = camera->GetNext();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetNBit(NBIT_EHIDE), mainThread);
    // The render view's camera lies 2000 cm down the beam, past the box's 100 cm: the flag turns on
    // only on the main thread.
    EXPECT_EQ(op->GetDataInstance()->GetBool(PROJECTOR_CAMERA_INSIDE, false), mainThread);
    op->Remove();
    BaseObject::Free(op);
  }
}

TEST_F(ViewportDrawTest, TwoViewsDrawAtOnceInWorkerMode) {
  BaseObject* first = AddProjector();
  BaseObject* second = AddProjector(true, true);
  second->SetRelPos(Vector(300, 0, 0));
  first->GetDataInstance()->SetBool(PROJECTOR_SHOW_IMAGE_PLANE, true);
  BaseDraw* other = cinema_test::Views::Add(doc_);
  cinema_test::Viewport::SetDrawWorkers(true);
  // Repeated because clashes between two drawing threads depend on timing and may not appear in a
  // single round.
  for (int round = 0; round < 5; ++round) cinema_test::Viewport::DrawViews(doc_, {view_, other});
  cinema_test::Viewport::SetDrawWorkers(false);
  const auto a = cinema_test::Viewport::DisplayList(view_);
  const auto b = cinema_test::Viewport::DisplayList(other);
  // Two projectors with four beam faces each. Eight after five rounds also shows that a view's
  // list holds one frame and does not grow.
  EXPECT_EQ(Textures(a, 0x200000).size(), 8u);
  EXPECT_EQ(Textures(b, 0x200000).size(), 8u);
  // Confirms that worker mode was in effect; otherwise the test would prove nothing about drawing
  // in parallel.
  for (const DrawOp& op : a) EXPECT_FALSE(op.mainThread);
}

TEST_F(ViewportDrawTest, ThrowRatioOutsideEveryLensHidesFrustaUntilTheLensIsChosenByHand) {
  InstallCatalogue();
  const auto db = catalogue_test::LoadSnapshot(catalogue_);
  ASSERT_NE(db, nullptr);
  // A projector with at least two lenses.
  std::map<Int32, std::vector<Int32>> lenses;
  for (const auto& relation : db->GetRelations()) lenses[relation.IdProjector].push_back(relation.IdLens);
  // The map is sorted by projector id, so the same catalogue gives the same choice on every run.
  const auto pick = std::find_if(lenses.begin(), lenses.end(), [](const auto& entry) { return entry.second.size() >= 2; });
  ASSERT_NE(pick, lenses.end());
  BaseObject* op = AddCatalogueProjector(pick->first, pick->second.front());
  BaseContainer* data = op->GetDataInstance();
  data->SetBool(PROJECTOR_SHOW_BANKING_RING, false);  // its flat circle would pass for a range edge
  std::vector<vellum_core::LensThrowRange> candidates;
  // Uses the width and resolution of the projector's defaults, so that the limits found here are
  // those the drawing compares against.
  ASSERT_TRUE(CollectLensCandidates(op, 500, 1920, 1080, candidates));
  ASSERT_GE(candidates.size(), 2u);
  Float highest = 0;
  // Takes the larger of both limits, so the result does not depend on which of the two fields
  // holds the greater value.
  for (const auto& c : candidates) highest = std::max({highest, c.throwRatioMin, c.throwRatioMax});

  struct Case {
    Float ratio;
    bool locked;
    bool frusta;
  };
  // Half as much again as the highest ratio is outside every lens: unlocked hides the frustum,
  // locked shows it. The highest ratio itself still counts as inside.
  const Case cases[] = {{highest * 1.5, false, false}, {highest * 1.5, true, true}, {highest, false, true}};
  for (const Case& c : cases) {
    data->SetFloat(PROJECTOR_THROW_RATIO, c.ratio);
    data->SetBool(PROJECTOR_LENS_LOCKED, c.locked);
    const auto ops = DrawOnce();
    int dashed = 0;
    for (const DrawOp& line : OfKind(ops, "line")) {
      // A world line with both ends at one depth belongs to the range rectangles, since the image
      // plane is not switched on and the ring is off.
      if (!line.screen && std::fabs(WorldPoint(line, 0).z - WorldPoint(line, 1).z) < 1e-9) ++dashed;
    }
    // It is all or nothing: four edges or none.
    EXPECT_EQ(LinesFrom(ops, Vector()).size(), c.frusta ? 4u : 0u) << c.ratio << c.locked;
    EXPECT_EQ(dashed > 0, c.frusta) << c.ratio << c.locked;
    // The scale of the active projector shows with the lenses collected, in range or not.
    EXPECT_EQ(ProjectorGenerator::From(op)->ScaleLayoutSnapshot().visible, !c.locked) << c.ratio << c.locked;
  }
}

TEST_F(ViewportDrawTest, ThrowRangeByInputMode) {
  // Range 0.8 to 1.5 at W 500: with the distance driving (2) both rectangles lie at the throw
  // distance 400, 500 and 266.67 wide; otherwise at depths 400 and 750, each 500 wide.
  struct Case {
    Int32 mode;
    std::set<long> depths;
    std::set<long> halfWidths;
  };
  // Distance driving: 400 / 0.8 = 500 and 400 / 1.5 = 266.67 wide, half widths 250 and 133.
  // Otherwise: 500 * 0.8 = 400 and 500 * 1.5 = 750 deep, both with half width 250.
  const Case cases[] = {{2, {-400}, {133, 250}}, {1, {-750, -400}, {250}}, {3, {-750, -400}, {250}}};
  for (const Case& c : cases) {
    BaseObject* op = AddProjector();
    // The ring is flat as well and would add its own depth and widths.
    op->GetDataInstance()->SetBool(PROJECTOR_SHOW_BANKING_RING, false);
    op->GetDataInstance()->SetInt32(PROJECTOR_INPUT_MODE, c.mode);
    std::set<long> depths, halfWidths;
    for (const DrawOp& line : OfKind(DrawOnce(), "line")) {
      const Vector a = WorldPoint(line, 0), b = WorldPoint(line, 1);
      // Frustum edges run from the apex into depth and drop out here; what stays are the flat
      // range lines.
      if (line.screen || std::fabs(a.z - b.z) > 1e-9) continue;
      depths.insert(std::lround(a.z));
      // Only lines with constant x give a half width; the top and bottom edges run across. The
      // cast cuts 133.33 to 133.
      if (std::fabs(a.x - b.x) < 1e-9) halfWidths.insert(static_cast<long>(std::fabs(a.x)));  // side edges
    }
    EXPECT_EQ(depths, c.depths) << c.mode;
    EXPECT_EQ(halfWidths, c.halfWidths) << c.mode;
    op->Remove();
    BaseObject::Free(op);
  }
}

// ---- Pictures ----

TEST_F(ViewportDrawTest, PictureOfTheDefaultProjectorFromTheSide) {
  BaseObject* op = AddProjector();
  op->GetDataInstance()->SetBool(PROJECTOR_SHOW_IMAGE_PLANE, true);
  // Aims at the middle of the 400 cm throw, so that projector and image both fit the view.
  AimEditorCamera(Vector(1100, 150, -200), Vector(0, 0, -200));
  DrawOnce();
  // The check is only that the file was written. Whether the picture looks right is for a person
  // to judge.
  EXPECT_TRUE(cinema_test::Viewport::RenderPng(view_, (OutputFolder() / "default-projector-side.png").string()));
}

TEST_F(ViewportDrawTest, PictureOfATwoByTwoStack) {
  BaseObject* op = AddProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetBool(PROJECTOR_STACKING_ON, true);
  data->SetInt32(PROJECTOR_STACK_ROWS, 2);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 2);
  AimEditorCamera(Vector(700, 400, 300), Vector(0, 0, -250));
  DrawOnce();
  EXPECT_TRUE(cinema_test::Viewport::RenderPng(view_, (OutputFolder() / "stack-2x2.png").string()));
}

TEST_F(ViewportDrawTest, PictureLookingThroughWithIcons) {
  BaseObject* op = AddProjector();
  op->GetDataInstance()->SetBool(PROJECTOR_SHOW_IMAGE_PLANE, true);
  // The tile stays on here, unlike in the icon test above, so the picture shows tile and icons
  // together.
  view_->SetSceneCamera(GiveGeneratedTree(op));
  DrawOnce();
  EXPECT_TRUE(cinema_test::Viewport::RenderPng(view_, (OutputFolder() / "look-through-icons.png").string()));
}

TEST_F(ViewportDrawTest, PictureOfAPanelOfFiveTiles) {
  for (int i = 0; i < 5; ++i) {
    // The first projector is selected alone and the others are added to it, which leaves all five
    // selected and gives five tiles.
    BaseObject* op = AddProjector(true, i > 0);
    op->SetName(String("Projector ") + String::IntToString(i + 1));
    // Placed along +Z, where the editor camera looks by default, 200 cm apart.
    op->SetRelPos(Vector(200.0 * i, 0, 2000));
    // Shifts from 0 to 0.2, so the tiles do not all show the same value.
    op->GetDataInstance()->SetFloat(PROJECTOR_SHIFT_X, 0.05 * i);
  }
  DrawOnce();
  EXPECT_TRUE(cinema_test::Viewport::RenderPng(view_, (OutputFolder() / "panel-five-tiles.png").string()));
}

}  // namespace

// A built projector's lens frame turns the drawing towards the object's +Z, where the image-centre
// handle lies: the image rectangle's centre is that handle.
TEST_F(ViewportDrawTest, EvaluatedProjectorDrawsItsImageAroundTheImageCentreHandle) {
  BaseObject* op = AddProjector();
  op->GetDataInstance()->SetBool(PROJECTOR_SHOW_IMAGE_PLANE, true);
  Matrix m;
  m.off = Vector(100, 50, 2000);
  op->SetMl(m);
  // Builds the real generated tree instead of the fake one. The lens frame comes from this build,
  // hence the check that follows.
  cinema_test::Host::Evaluate(doc_);
  ProjectorGenerator* gen = ProjectorGenerator::From(op);
  ASSERT_TRUE(gen->HasLensFrame());
  HandleInfo info;
  info.radius = 100;
  // Preset to a usable type, so that the later check fails only if GetHandle marks the handle as
  // invalid.
  info.type = HANDLECONSTRAINTTYPE_LINEAR;
  gen->GetHandle(op, 2, info);
  ASSERT_NE(info.type, HANDLECONSTRAINTTYPE_INVALID);
  // The handle's position is local to the object, while the drawn lines are compared in world
  // space.
  const Vector handle = op->GetMg() * info.position;
  EXPECT_GT(handle.z, 2000 + 1);  // in front of the object, along its +Z

  // The outline: white lines that do not start at the body origin and stay at one depth.
  Vector sum;
  int corners = 0;
  for (const DrawOp& line : OfKind(DrawOnce(), "line")) {
    if (line.screen || line.pen != Vector(1, 1, 1)) continue;
    const Vector a = WorldPoint(line, 0), b = WorldPoint(line, 1);
    if (Near(a, Vector(100, 50, 2000)) || std::fabs(a.z - b.z) > 1e-6) continue;
    // Adds up the start points only. The four lines start at four different corners, so a quarter
    // of the sum is the rectangle's centre.
    sum += a;
    ++corners;
  }
  // Must be exactly four, because the sum is divided by four next; one stray line would move the
  // centre.
  ASSERT_EQ(corners, 4);
  EXPECT_TRUE(Near(sum / 4.0, handle, 1e-6)) << (sum / 4.0).x << " " << (sum / 4.0).y << " " << (sum / 4.0).z;
}
