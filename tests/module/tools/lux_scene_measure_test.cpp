// Lux measurement over custom projectors: readings and their exact reuse, the occlusion rules of the
// scene walk, the readout lines, the collider cache and the readout panel's place in the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "collider_control.h"
#include "comma_locale.h"
#include "host_control.h"
#include "lux_scene_measure_fixture.h"
#include "number_readback.h"
#include "projector/projector_access.h"
#include "projector/projector_params.h"
#include "tools/lux_scene_measure.h"

namespace {

using namespace cinema;
using lux_test::LuxSceneTest;

// Checks a light meter on small scenes: MeasureAt collects one reading for each projector that
// reaches a point, BuildReadoutLines or DrawReadout turns the readings into text, and PickSurface
// finds the point under a pixel. The tests share the fixture's document and view, and most use the
// measure_ member, whose readings, lines and colliders last until Reset or a change of document.
// Tests that rebuild the scene in a loop take a new LuxSceneMeasure for each case instead.
class LuxSceneMeasureTest : public LuxSceneTest {
 public:
  Vector Lens(BaseObject* projector) const {
    ProjectorLightRecord record;
    EXPECT_TRUE(GetProjectorLightRecord(projector, record));
    return record.position;
  }
  // Returns the lines as they stand; BuildReadoutLines has to run first, or the text does not
  // belong to the latest measurement.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const String& line : measure_.GetLines()) out.push_back(line.ToUtf8());
    return out;
  }
  LuxSceneMeasure measure_;
};

// An image 4 m wide at 16:9 is 2.25 m high, so 5000 lm spread over 9 m² give 555.6 lux. Throw
// ratio 0.8 times 4 m puts the point 3.20 m from the lens, and 4000 mm over 1920 pixels is about
// 2.083 mm each.
TEST_F(LuxSceneMeasureTest, FiveThousandLumensOnFourMetresReads555Lux) {
  BaseObject* projector = AddProjector(400, 5000);
  const Vector centre = ImageCentre(projector);
  AddQuad(centre, 1000);
  measure_.MeasureAt(doc_, centre, true, nullptr);
  ASSERT_EQ(measure_.GetReadings().size(), 1u);
  const LuxReading& reading = measure_.GetReadings()[0];
  EXPECT_NEAR(reading.lux, 5000 / (4 * 2.25), 1e-6);
  EXPECT_NEAR(reading.distance, (centre - Lens(projector)).GetLength(), 1e-9);
  EXPECT_EQ(reading.name, projector->GetName());
  EXPECT_NEAR(reading.mmPerPixel, 4000.0 / 1920, 1e-9);
  EXPECT_EQ(measure_.GetTotalLux(), reading.lux);
  ASSERT_TRUE(measure_.BuildReadoutLines());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"555.6 lux | 3.20 m"}));
}

struct OcclusionCase {
  // Doubles as the trace label, so a failure inside the loop names its case.
  const char* name;
  // Builds the case's scene between the lens and the point; returns the object to exclude (or null).
  std::function<BaseObject*(LuxSceneMeasureTest&, BaseObject* projector, const Vector& lens, const Vector& point)> build;
  // Whether light arrives with the occlusion test on; IsOccluded must then answer the opposite.
  bool lit;
};

// Lens and point are 320 cm apart. The lit quad lies at the point itself, at 100 % of the way, so
// it must not shadow its own surface; a blocker at 0.5 stands 160 cm from the lens, and one at
// 0.9995 only 0.16 cm before the point, inside the last 0.1 % that is ignored.
TEST_F(LuxSceneMeasureTest, OcclusionRules) {
  auto between = [](const Vector& a, const Vector& b, double t) { return a + (b - a) * t; };
  // Puts a selection tag named "diapo" on the object with one face selected. The quads have a
  // single face, number 0, so selecting 0 covers the whole quad and selecting 7 leaves its real
  // face outside the selection.
  auto diapo = [](BaseObject* op, Int32 face) {
    auto* tag = static_cast<SelectionTag*>(op->MakeTag(5673));
    tag->SetName(String("diapo"));
    tag->GetBaseSelect()->Select(face);
  };
  const std::vector<OcclusionCase> cases = {
      {"nothing but the lit surface", [](auto&, auto*, auto&, auto&) { return nullptr; }, true},
      {"blocker halfway",
       [&](auto& t, auto*, auto& l, auto& p) { t.AddQuad(between(l, p, 0.5), 50); return nullptr; }, false},
      {"hidden blocker",
       [&](auto& t, auto*, auto& l, auto& p) {
         t.AddQuad(between(l, p, 0.5), 50)->SetEditorMode(MODE_OFF);
         return nullptr;
       },
       true},
      {"visible child under a hidden parent",
       [&](auto& t, auto*, auto& l, auto& p) {
         BaseObject* parent = BaseObject::Alloc(5140);
         t.doc_->InsertObject(parent);
         parent->SetEditorMode(MODE_OFF);
         // The child's own MODE_ON wins over the hidden parent, so it still blocks; the next case
         // leaves the child's mode unset and it takes over the parent's hiding.
         t.AddQuad(between(l, p, 0.5), 50, parent)->SetEditorMode(MODE_ON);
         return nullptr;
       },
       false},
      {"undefined child under a hidden parent",
       [&](auto& t, auto*, auto& l, auto& p) {
         BaseObject* parent = BaseObject::Alloc(5140);
         t.doc_->InsertObject(parent);
         parent->SetEditorMode(MODE_OFF);
         t.AddQuad(between(l, p, 0.5), 50, parent);
         return nullptr;
       },
       true},
      {"blocker beyond 99.9 % of the way",
       [&](auto& t, auto*, auto& l, auto& p) { t.AddQuad(between(l, p, 0.9995), 50); return nullptr; }, true},
      {"excluded blocker",
       [&](auto& t, auto*, auto& l, auto& p) -> BaseObject* { return t.AddQuad(between(l, p, 0.5), 50); }, true},
      {"control object",
       [&](auto& t, auto*, auto& l, auto& p) {
         t.AddQuad(between(l, p, 0.5), 50)->SetBit(BIT_CONTROLOBJECT);
         return nullptr;
       },
       true},
      {"zero-scale blocker",
       [&](auto& t, auto*, auto& l, auto& p) {
         PolygonObject* q = t.AddQuad(between(l, p, 0.5), 50);
         Matrix m = q->GetMg();
         // The quad's points all have z 0, so dropping the Z axis leaves the square exactly where
         // it was. What lets the light through is the matrix without an inverse, not a missing
         // shape.
         m.v3 = Vector(0, 0, 0);
         q->SetMg(m);
         return nullptr;
       },
       true},
      {"generator's cache",
       [&](auto& t, auto*, auto& l, auto& p) {
         BaseObject* generator = BaseObject::Alloc(5140);
         t.doc_->InsertObject(generator);
         // The blocker exists only as the generator's cache, not as a child in the document. Its
         // points are local and centred on zero, so the generator's matrix is what carries them
         // halfway along the path.
         PolygonObject* cache = PolygonObject::Alloc(4, 1);
         Vector* pts = cache->GetPointW();
         pts[0] = Vector(-25, -25, 0); pts[1] = Vector(25, -25, 0); pts[2] = Vector(25, 25, 0); pts[3] = Vector(-25, 25, 0);
         cache->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
         Matrix m;
         m.off = between(l, p, 0.5);
         generator->SetMg(m);
         cinema_test::Nodes::SetCache(generator, cache);
         return nullptr;
       },
       false},
      {"the projector's own part",
       [&](auto& t, BaseObject* projector, auto& l, auto& p) { t.AddQuad(between(l, p, 0.5), 50, projector); return nullptr; },
       true},
      {"the projector's slide face",
       [&](auto& t, BaseObject* projector, auto& l, auto& p) {
         diapo(t.AddQuad(between(l, p, 0.5), 50, projector), 0);
         return nullptr;
       },
       true},
      {"the projector's part outside its slide faces",
       [&](auto& t, BaseObject* projector, auto& l, auto& p) {
         // Face 0 is not in the selection, so this part blocks although it belongs to the
         // projector; without any "diapo" tag, as two cases above, the same quad lets the light
         // pass.
         diapo(t.AddQuad(between(l, p, 0.5), 50, projector), 7);
         return nullptr;
       },
       false},
      {"another object's slide face",
       [&](auto& t, auto*, auto& l, auto& p) { diapo(t.AddQuad(between(l, p, 0.5), 50), 0); return nullptr; }, true},
  };
  for (const OcclusionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework has already run SetUp once and will run TearDown once more at the end, so
    // each case first tears down the scene before it and then builds its own. Pointers from an
    // earlier case are dead after this.
    TearDown();
    SetUp();
    BaseObject* projector = AddProjector(400, 5000);
    const Vector point = ImageCentre(projector);
    const Vector lens = Lens(projector);
    AddQuad(point, 1000);
    BaseObject* exclude = c.build(*this, projector, lens, point);
    LuxSceneMeasure measure;
    measure.MeasureAt(doc_, point, true, exclude);
    EXPECT_EQ(measure.GetReadings().size(), c.lit ? 1u : 0u);
    // The projector is passed along so that its own parts can be told from other objects, which
    // decides the slide face cases.
    EXPECT_EQ(measure.IsOccluded(doc_, lens, point, exclude, projector), !c.lit);
    // Without the occlusion test every case is lit.
    measure.MeasureAt(doc_, point, false, exclude);
    EXPECT_EQ(measure.GetReadings().size(), 1u);
  }
}

// Two ways for a projector to drop out: its generator switch is off, or its axes are all zero and
// the matrix cannot be inverted. Neither may leave a reading, and the singular one must not log a
// fatal error either.
TEST_F(LuxSceneMeasureTest, SwitchedOffAndSingularProjectorsGiveNothing) {
  BaseObject* off = AddProjector(400, 5000);
  const Vector point = ImageCentre(off);
  off->SetDeformMode(false);
  measure_.MeasureAt(doc_, point, false, nullptr);
  EXPECT_TRUE(measure_.GetReadings().empty());
  EXPECT_EQ(measure_.GetTotalLux(), 0);

  off->SetDeformMode(true);
  Matrix flat = off->GetMg();
  // Only the axes are cleared; the position stays, so the projector is still where it was when the
  // point was computed.
  flat.v1 = flat.v2 = flat.v3 = Vector(0, 0, 0);
  off->SetMg(flat);
  measure_.MeasureAt(doc_, point, true, nullptr);
  EXPECT_TRUE(measure_.GetReadings().empty());
  EXPECT_TRUE(cinema_test::Host::Log("fatal").empty());
}

struct ReadoutCase {
  const char* name;
  int projectors;  // 0, 1 or 2 (5000 and 2500 lm, both 4 m wide from one place)
  bool showLux, showDistance, showMm;
  // Written over the 1920 that AddProjector sets; 0 means the pixel size is unknown and its part
  // of the line is left out even when asked for.
  Int32 resolution;
  std::vector<std::string> lines;
};

// Over the same 9 m², 5000 lm give 555.6 lux and 2500 lm give 277.8, together 833.3. The total
// line appears only with two readings and with lux shown. With all options off there are no lines,
// yet building them still succeeds.
TEST_F(LuxSceneMeasureTest, ReadoutLines) {
  const std::vector<ReadoutCase> cases = {
      {"nothing lights the point", 0, true, true, false, 1920, {"No projector lights this point"}},
      {"one reading, options at creation", 1, true, true, false, 1920, {"555.6 lux | 3.20 m"}},
      {"one reading with pixel size", 1, true, true, true, 1920, {"555.6 lux | 3.20 m | 2.08 mm/px"}},
      {"no resolution, no pixel size", 1, true, true, true, 0, {"555.6 lux | 3.20 m"}},
      {"two readings", 2, true, true, false, 1920,
       {"Total: 833.3 lux (2 projectors)", "555.6 lux | 3.20 m", "277.8 lux | 3.20 m"}},
      {"two readings without lux", 2, false, true, false, 1920, {"3.20 m", "3.20 m"}},
      {"all options off", 2, false, false, false, 1920, {}},
  };
  for (const ReadoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Vector point(0, 0, 1000);
    if (c.projectors >= 1) {
      BaseObject* a = AddProjector(400, 5000);
      a->GetDataInstance()->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_H, c.resolution);
      point = ImageCentre(a);
    }
    // With no predecessor given it goes to the front of the document, ahead of the stronger
    // projector, yet its line is expected last: the lines do not simply follow the object order.
    if (c.projectors >= 2) AddProjector(400, 2500);
    LuxSceneMeasure measure;
    measure.MeasureAt(doc_, point, false, nullptr);
    measure.SetDisplayOptions(c.showLux, c.showDistance, c.showMm);
    ASSERT_TRUE(measure.BuildReadoutLines());
    std::vector<std::string> lines;
    for (const String& line : measure.GetLines()) lines.push_back(line.ToUtf8());
    EXPECT_EQ(lines, c.lines);
  }
}

// The three yellow lines are the marker. A panel would add a "fan2d" background and "hudText"
// entries, so their absence shows that an empty set of lines draws no empty box.
TEST_F(LuxSceneMeasureTest, AllOptionsOffDrawTheMarkerButNoPanel) {
  BaseObject* projector = AddProjector(400, 5000);
  const Vector point = ImageCentre(projector);
  measure_.MeasureAt(doc_, point, false, nullptr);
  measure_.SetDisplayOptions(false, false, false);
  measure_.DrawMarker(view_, point);
  measure_.DrawReadout(view_, point, nullptr);
  const auto lines = lux_test::OpsOfKind(view_, "line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].pen, Vector(1, 1, 0));
  EXPECT_TRUE(lux_test::OpsOfKind(view_, "fan2d").empty());
  EXPECT_TRUE(lux_test::OpsOfKind(view_, "hudText").empty());
}

// A new measurement raises the changed flag and DrawReadout lowers it. Measuring the same point
// again must leave it down, and so must setting lux and distance on and pixel size off, which are
// the options a new object starts with. Turning pixel size on raises it again.
TEST_F(LuxSceneMeasureTest, AnUnchangedMeasurementKeepsItsLines) {
  BaseObject* projector = AddProjector(400, 5000);
  const Vector point = ImageCentre(projector);
  measure_.MeasureAt(doc_, point, true, nullptr);
  EXPECT_TRUE(measure_.IsChanged());
  measure_.DrawReadout(view_, point, nullptr);
  EXPECT_FALSE(measure_.IsChanged());
  EXPECT_TRUE(measure_.HasText());
  measure_.MeasureAt(doc_, point, true, nullptr);
  measure_.SetDisplayOptions(true, true, false);
  EXPECT_FALSE(measure_.IsChanged());
  measure_.SetDisplayOptions(true, true, true);
  EXPECT_TRUE(measure_.IsChanged());
  measure_.Reset();
  EXPECT_TRUE(measure_.GetReadings().empty());
  EXPECT_EQ(measure_.GetColliderCount(), 0);
}

// Two 1e300-lumen projectors, one of them 1e300 cm from the point: every part of the readout keeps
// every digit of the number it stands for, its decimal point (a comma locale too) and its unit.
TEST_F(LuxSceneMeasureTest, HugeValuesAreShownWholeWithAPoint) {
  BaseObject* near = AddProjector(400, 1e300);
  AddProjector(400, 1e300, Vector(5e299, 0, 1e300));  // beside the near one's body on the way
  for (const bool comma : {false, true}) {
    // Lives for one pass of the loop, so the comma locale ends with the pass even when an
    // assertion leaves early.
    std::optional<locale_test::ScopedCommaLocale> locale;
    if (comma) {
      locale.emplace();
      ASSERT_TRUE(locale->Active()) << locale->Why();
    }
    // An equal measurement counts as unchanged, so without a reset the second pass could be
    // checking lines formatted under the first locale.
    measure_.Reset();
    measure_.MeasureAt(doc_, ImageCentre(near), false, nullptr);
    measure_.SetDisplayOptions(true, true, true);
    ASSERT_TRUE(measure_.BuildReadoutLines());
    const std::vector<LuxReading>& readings = measure_.GetReadings();
    ASSERT_EQ(readings.size(), 2u);
    ASSERT_EQ(measure_.GetLines().size(), 3u);
    const double total = readings[0].lux + readings[1].lux;
    EXPECT_GT(total, 1e290);
    EXPECT_GT(std::max(readings[0].distance, readings[1].distance), 1e290);
    EXPECT_GT(std::max(readings[0].mmPerPixel, readings[1].mmPerPixel), 1e290);
    EXPECT_TRUE(number_test::ShowsValues(measure_.GetLines()[0].ToUtf8(), "Total: # lux (# projectors)", {total, 2}));
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_TRUE(number_test::ShowsValues(measure_.GetLines()[i + 1].ToUtf8(), "# lux | # m | # mm/px",
                                           {readings[i].lux, readings[i].distance / 100, readings[i].mmPerPixel}));
    }
  }
}

// Three quads face the camera: the hidden one at 200 must be passed over, and the one at 300 must
// win over the larger one behind it, although that one comes first in the document.
TEST_F(LuxSceneMeasureTest, PickingFindsTheNearestVisibleSurface) {
  AddQuad(Vector(0, 0, 500), 400);
  AddQuad(Vector(0, 0, 300), 100);
  AddQuad(Vector(0, 0, 200), 100)->SetEditorMode(MODE_OFF);
  LookFrom(Vector(0, 0, 0));
  SurfaceHit hit = measure_.PickSurface(doc_, view_, 320, 240);
  ASSERT_TRUE(hit.found);
  EXPECT_NEAR(hit.point.z, 300, 1e-6);
  EXPECT_NEAR(hit.distance, 300, 1e-6);
  // This view sees a width equal to the depth, so 640 * 150 / 500 = 192 pixels right of the middle
  // means x 150 at depth 500, within the large quad's half size of 200. At depth 300 the same ray
  // is at x 90, past the small quad's edge at 50.
  hit = measure_.PickSurface(doc_, view_, 320 + 640 * 150.0 / 500, 240);  // beside the small quad
  ASSERT_TRUE(hit.found);
  EXPECT_NEAR(hit.point.z, 500, 1e-6);
  // At the frame's corner the ray is at x -250 on depth 500, outside both visible quads.
  EXPECT_FALSE(measure_.PickSurface(doc_, view_, 0, 0).found);
  EXPECT_FALSE(measure_.PickSurface(nullptr, view_, 320, 240).found);
  EXPECT_FALSE(measure_.PickSurface(doc_, nullptr, 320, 240).found);
}

TEST_F(LuxSceneMeasureTest, CollidersAreBuiltOncePerObjectAndDroppedWithTheDocument) {
  AddQuad(Vector(0, 0, 500), 400);
  LookFrom(Vector(0, 0, 0));
  const long long before = cinema_test::Colliders::Rebuilds();
  // The pixel moves each time, so the picks differ while the object stays the same; one rebuild
  // for all three shows the collider is reused.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(measure_.PickSurface(doc_, view_, 320 + i, 240).found);
  EXPECT_EQ(cinema_test::Colliders::Rebuilds() - before, 1);
  EXPECT_EQ(measure_.GetColliderCount(), 1);

  // Picking in another document, even an empty one, must drop the colliders held for the first.
  BaseDocument* other = BaseDocument::Alloc();
  EXPECT_FALSE(measure_.PickSurface(other, view_, 320, 240).found);
  EXPECT_EQ(measure_.GetColliderCount(), 0);
  BaseDocument::Free(other);

  // Starts at 1 because one quad already exists, which makes 520 on the ray at different depths.
  // The expected count of 7 shows that the cache is bounded: 513 of the colliders are no longer
  // held after the pick.
  for (int i = 1; i < 520; ++i) AddQuad(Vector(0, 0, 500 + i), 400);
  measure_.PickSurface(doc_, view_, 320, 240);
  EXPECT_EQ(measure_.GetColliderCount(), 520 - 513);
}

// No projector exists, so the panel holds just the one message. The point sits in the bottom-left
// corner, so the panel has to be moved to stay in view, and the left and bottom edges are the ones
// checked.
TEST_F(LuxSceneMeasureTest, ThePanelStaysInsideTheFrame) {
  LookFrom(Vector(0, 0, 0));
  // (-50, -37.5, 100) lies on the frame's bottom-left corner.
  const Vector corner(-50, -37.5, 100);
  measure_.MeasureAt(doc_, corner, false, nullptr);
  measure_.DrawReadout(view_, corner, nullptr);
  auto fans = lux_test::OpsOfKind(view_, "fan2d");
  ASSERT_EQ(fans.size(), 1u);
  ASSERT_EQ(fans[0].points.size(), 20u);
  EXPECT_EQ(fans[0].transparency, -60);
  for (const Vector& p : fans[0].points) {
    EXPECT_GE(p.x, -1e-9);
    EXPECT_LE(p.y, 480 + 1e-9);
  }
  ASSERT_EQ(lux_test::OpsOfKind(view_, "hudText").size(), 1u);
  EXPECT_EQ(lux_test::OpsOfKind(view_, "hudText")[0].text, "No projector lights this point");

  // A frame smaller than the panel: pinned to its left and top.
  cinema_test::Viewport::ClearDisplayList(view_);
  cinema_test::Views::SetFrame(view_, 10, 20, 40, 30);
  measure_.DrawReadout(view_, corner, nullptr);
  fans = lux_test::OpsOfKind(view_, "fan2d");
  ASSERT_EQ(fans.size(), 1u);
  double minX = 1e9, minY = 1e9;
  for (const Vector& p : fans[0].points) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
  }
  EXPECT_NEAR(minX, 10, 1e-9);
  EXPECT_NEAR(minY, 20, 1e-9);
}

}  // namespace
