// The example stage rendered through the booted module with camera-mapped projection (preference
// 1050) off: each projector's generated cache brings its "ProjectionLight" (one per machine of the
// stacked rig) and the projection volume whose "diapo" face holds the slide with the Test Pattern in
// transparency, so the three projectors throw their Test Patterns onto the screen. With the
// third-party engine (5300 = 1036219) each projector brings a gobo light instead, whose gobo is the
// baked Test Pattern; its cards must land where the standard render puts them, which the
// two-projector stage shows, its two cards lying apart in the picture's halves. The pictures go to
// <build>/test-output/render/ for people to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "host_control.h"
#include "stage_scene.h"

using namespace cinema;
using cinema_test::Host;
using integration_test::Brightness;
using integration_test::FindFirst;
using integration_test::Point;

namespace {

constexpr Int32 kStandardLight = 5102;
constexpr Int32 kGoboLight = 1036751;
constexpr Int32 kGoboEngine = 1036219;
constexpr Int32 kCameraObject = 5103;

// The first object whose name contains `part`, pre-order over the node and its children.
BaseObject* FindContaining(BaseObject* op, const std::string& part) {
  if (op->GetName().ToUtf8().find(part) != std::string::npos) return op;
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    if (BaseObject* found = FindContaining(child, part)) return found;
  return nullptr;
}

double Grey(BaseBitmap* bmp, Int32 x, Int32 y) {
  UInt16 r = 0, g = 0, b = 0;
  bmp->GetPixel(x, y, &r, &g, &b);
  return (r + g + b) / 3.0;
}

// The centre of the lit card in one half of the picture (the half that holds column `seedX`) as the
// picture shows it: the middle of the box of pixels brighter than `threshold`, which is where the
// Test Pattern's centre cross lies.
Point CardCentre(BaseBitmap* bmp, Int32 seedX, double threshold) {
  const Int32 w = bmp->GetBw(), h = bmp->GetBh();
  Int32 left = w, right = -1, top = h, bottom = -1;
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) {
      if (Grey(bmp, x, y) <= threshold) continue;
      if ((x < w / 2) != (seedX < w / 2)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  return {(left + right) / 2.0, (top + bottom) / 2.0};
}

// The example stage (or `stage`) with camera-mapped projection off, its pictures kept in
// test-output/render/.
class StageRender : public integration_test::StageScene {
 protected:
  explicit StageRender(integration_test::Stage stage = integration_test::Stage::kExample)
      : StageScene("stage_render", false, stage) {}

  BaseBitmap* Render(const BaseContainer& settings, const std::string& name) {
    return StageScene::Render(settings, "render", name);
  }

  // Each card's centre: where the axis of the projector's "ProjectionLight" (its +Z) meets the
  // screen's front face, seen through `camera` (the audience camera when null).
  std::vector<Point> AxisCentres(const BaseContainer& settings, BaseObject* camera = nullptr) {
    std::vector<Point> centres;
    for (BaseObject* projector : projectors_) {
      BaseObject* light = FindFirst(projector->GetCache(), kStandardLight, "ProjectionLight");
      EXPECT_NE(light, nullptr) << projector->GetName().ToUtf8();
      if (!light) continue;
      const Matrix mg = light->GetMg();
      EXPECT_LT(mg.v3.z, 0) << "the light faces the screen";
      centres.push_back(ToPixel(OnScreenFront(mg), settings, camera));
    }
    return centres;
  }

  // The brightness of the screen well outside every card: its lower corners.
  double UnlitScreen(BaseBitmap* bmp, const BaseContainer& settings) {
    double unlit = 0;
    for (const Vector& corner : LowerCorners()) {
      const Point p = ToPixel(corner, settings);
      unlit = std::max(unlit, Brightness(bmp, static_cast<Int32>(p.x), static_cast<Int32>(p.y)));
    }
    return unlit;
  }
};

// The two-projector stage: "Projector left" and "Projector right" only, whose cards lie apart, one in
// each half of the audience camera's picture, so each card's extent can be measured on its own (on
// the example stage the rig's card between them overlaps both).
class TwoProjectorStageRender : public StageRender {
 protected:
  TwoProjectorStageRender() : StageRender(integration_test::Stage::kTwoProjectors) {}
};

TEST_F(StageRender, EveryProjectorThrowsItsTestPatternOntoTheScreen) {
  const BaseContainer settings = Settings();
  ASSERT_GT(settings.GetInt32(5008), 0);
  ASSERT_GT(settings.GetInt32(5009), 0);
  BaseBitmap* bmp = Render(settings, "stage_standard.png");
  ASSERT_NE(bmp, nullptr);
  const std::vector<Point> centres = AxisCentres(settings);
  ASSERT_EQ(centres.size(), 3u);
  const double unlit = UnlitScreen(bmp, settings);
  for (const Point& c : centres) {
    ASSERT_TRUE(c.x >= 0 && c.y >= 0 && c.x < settings.GetInt32(5008) && c.y < settings.GetInt32(5009));
    EXPECT_GT(Brightness(bmp, static_cast<Int32>(c.x), static_cast<Int32>(c.y)), unlit + 40) << c.x << ", " << c.y;
  }
  // Three cards apart, the rig's between the others (the audience faces -Z: world X runs to the
  // picture's left).
  EXPECT_GT(static_cast<Int32>(centres[0].x), static_cast<Int32>(centres[1].x));
  EXPECT_GT(static_cast<Int32>(centres[1].x), static_cast<Int32>(centres[2].x));
}

TEST_F(TwoProjectorStageRender, GoboLightsOfTheThirdPartyEnginePutTheCardsWhereTheStandardLightsDo) {
  const BaseContainer standardSettings = Settings();
  BaseBitmap* standard = Render(standardSettings, "");
  ASSERT_NE(standard, nullptr);

  // The document renders with the third-party engine: its render builds make gobo lights.
  doc_->GetActiveRenderData()->SetParameter(DescID(5300), GeData(kGoboEngine));
  Settle();
  const BaseContainer goboSettings = Settings();
  ASSERT_EQ(goboSettings.GetInt32(5300), kGoboEngine);
  for (BaseObject* projector : projectors_) {
    BaseObject* light = FindFirst(projector->GetCache(), kGoboLight, "ProjectionLight Redshift");
    ASSERT_NE(light, nullptr) << projector->GetName().ToUtf8();
    BaseObject* standardLight = FindFirst(projector->GetCache(), kStandardLight, "ProjectionLight");
    ASSERT_NE(standardLight, nullptr);
    EXPECT_EQ(standardLight->GetRenderMode(), MODE_OFF) << "only the gobo light throws the card";
  }
  Host::ClearLog();
  BaseBitmap* gobo = Render(goboSettings, "stage_gobo.png");
  ASSERT_NE(gobo, nullptr);
  EXPECT_TRUE(Host::Log("renderLight").empty()) << Host::Log("renderLight")[0].text;

  const std::vector<Point> axis = AxisCentres(standardSettings);
  ASSERT_EQ(axis.size(), 2u);
  const double threshold = std::max(UnlitScreen(standard, standardSettings), UnlitScreen(gobo, goboSettings)) + 40;
  for (const Point& a : axis) {
    const Int32 sx = static_cast<Int32>(a.x), sy = static_cast<Int32>(a.y);
    EXPECT_GT(Brightness(gobo, sx, sy), threshold) << "the gobo lights the card";
    const Point s = CardCentre(standard, sx, threshold);
    const Point g = CardCentre(gobo, sx, threshold);
    EXPECT_NEAR(g.x, s.x, 2) << "card around " << sx << ", " << sy;
    EXPECT_NEAR(g.y, s.y, 2) << "card around " << sx << ", " << sy;
  }
}

// Looking through a projector's "ProjectorCamera" (the camera in its generated objects), the scene
// hook's evaluation makes the render settings take the projector's effective resolution and keeps
// the values they had in sub-container 1069639; the render at that size shows the projected
// picture filling the frame, so its lit area reaches every frame edge.
TEST_F(StageRender, ProjectorCameraRenderAtTheProjectorResolutionIsFilledByItsPicture) {
  constexpr Int32 kWidthId = 60010, kHeightId = 60011, kBackupId = 1069639;
  const BaseContainer before = Settings();
  BaseBitmap* audience = Render(before, "");
  ASSERT_NE(audience, nullptr);
  const double unlit = UnlitScreen(audience, before);

  BaseObject* projector = projectors_[0];
  BaseObject* camera = nullptr;
  for (BaseObject* op = projector->GetCache(); op && !camera; op = op->GetNext())
    camera = FindContaining(op, "ProjectorCamera");
  ASSERT_NE(camera, nullptr);
  doc_->GetActiveBaseDraw()->SetSceneCamera(camera);
  Settle();
  ASSERT_EQ(doc_->GetActiveBaseDraw()->GetSceneCamera(doc_), camera);

  const Int32 width = projector->GetDataInstance()->GetInt32(kWidthId);
  const Int32 height = projector->GetDataInstance()->GetInt32(kHeightId);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  const BaseContainer settings = Settings();
  EXPECT_EQ(settings.GetInt32(5008), width);
  EXPECT_EQ(settings.GetInt32(5009), height);
  EXPECT_DOUBLE_EQ(settings.GetFloat(6006), static_cast<Float>(width) / height);
  EXPECT_DOUBLE_EQ(settings.GetFloat(6008), 1.0);
  EXPECT_EQ(settings.GetInt32(6002), 0);
  const BaseContainer* backup = settings.GetContainerInstance(kBackupId);
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(backup->GetInt32(5008), before.GetInt32(5008));
  EXPECT_EQ(backup->GetInt32(5009), before.GetInt32(5009));

  Host::ClearLog();
  BaseBitmap* bmp = Render(settings, "projector_view.png");
  ASSERT_NE(bmp, nullptr);
  // The render looked through the camera in the generated objects, not the editor camera.
  const Vector at = camera->GetMg().off;
  char expected[128];
  std::snprintf(expected, sizeof expected, "camera off=(%.6g, %.6g, %.6g)", at.x, at.y, at.z);
  bool seen = false;
  for (const auto& entry : Host::Log("render")) seen = seen || entry.text.rfind(expected, 0) == 0;
  EXPECT_TRUE(seen) << expected;
  const double threshold = unlit + 40;
  Int32 left = width, right = -1, top = height, bottom = -1;
  for (Int32 y = 0; y < height; ++y)
    for (Int32 x = 0; x < width; ++x) {
      if (Grey(bmp, x, y) <= threshold) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  EXPECT_LE(left, 1);
  EXPECT_LE(top, 1);
  EXPECT_GE(right, width - 2);
  EXPECT_GE(bottom, height - 2);
  // What fills the frame is the Test Pattern, not a flat face: inside it, beside mostly lit pixels,
  // some are markedly darker than the brightest (the pattern's grid lines and text).
  double brightest = 0;
  for (Int32 y = 0; y < height; ++y)
    for (Int32 x = 0; x < width; ++x) brightest = std::max(brightest, Grey(bmp, x, y));
  const double darkLevel = unlit + (brightest - unlit) / 2;
  Int64 dark = 0, lit = 0;
  for (Int32 y = top + 2; y <= bottom - 2; ++y)
    for (Int32 x = left + 2; x <= right - 2; ++x) (Grey(bmp, x, y) < darkLevel ? dark : lit) += 1;
  EXPECT_GT(brightest, threshold);
  EXPECT_GT(dark, (dark + lit) / 1000) << "brightest " << brightest;
  EXPECT_GT(lit, dark);
}

// The report's top frame: a camera looking straight down over the projectors' lens points (and
// aim points where aiming is on), widened in X and Z, and a distant light shining straight down,
// both added to a document copy as the report does it.
TEST_F(StageRender, TopCameraAndDistantLightShowEveryProjectorsBeam) {
  constexpr Int32 kLensPoint = 60016, kAimPoint = 60017, kAimOn = 60018;
  Vector lo, hi;
  bool found = false;
  auto extend = [&](const Vector& p) {
    if (!found) lo = hi = p;
    found = true;
    lo = Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  };
  for (BaseObject* projector : projectors_) {
    const BaseContainer* bc = projector->GetDataInstance();
    Vector p = bc ? bc->GetVector(kLensPoint) : Vector();
    if (p.GetLength() == 0) p = projector->GetMg().off;
    extend(p);
    if (bc && bc->GetBool(kAimOn)) extend(bc->GetVector(kAimPoint));
  }
  ASSERT_TRUE(found);
  const Float widenX = std::max(0.15 * (hi.x - lo.x), 200.0), widenZ = std::max(0.15 * (hi.z - lo.z), 200.0);
  lo.x -= widenX;
  hi.x += widenX;
  lo.z -= widenZ;
  hi.z += widenZ;
  const Int32 width = 800, height = 800;
  const Float aspect = std::max(static_cast<Float>(width) / height, 0.1);
  const Float halfX = std::max(0.5 * (hi.x - lo.x) * 1.08, 50.0), halfZ = std::max(0.5 * (hi.z - lo.z) * 1.08, 50.0);
  const Float distance = std::max(halfX / 0.18, halfZ / (0.18 / aspect));
  const Vector centre = (lo + hi) * 0.5;
  Matrix down = HPBToMatrix(Vector(0, -std::numbers::pi / 2, 0));
  down.off = Vector(centre.x, hi.y + distance, centre.z);

  BaseDocument* copy = doc_->GetClone(COPYFLAGS_DOCUMENT);
  ASSERT_NE(copy, nullptr);
  BaseObject* camera = BaseObject::Alloc(kCameraObject);
  camera->GetDataInstance()->SetFloat(500, 100.0);
  camera->GetDataInstance()->SetFloat(1006, 36.0);
  copy->InsertObject(camera);
  camera->SetMg(down);
  copy->GetRenderBaseDraw()->SetSceneCamera(camera);
  BaseObject* sun = BaseObject::Alloc(kStandardLight);
  BaseContainer* lc = sun->GetDataInstance();
  lc->SetInt32(90002, 3);
  lc->SetFloat(90001, 1.0);
  lc->SetVector(90000, Vector(1, 1, 1));
  lc->SetInt32(90003, 0);
  copy->InsertObject(sun);
  sun->SetMg(HPBToMatrix(Vector(0, -std::numbers::pi / 2, 0)));

  BaseContainer settings = *copy->GetActiveRenderData()->GetDataInstance();
  settings.SetInt32(5300, 0);
  settings.SetInt32(5002, 1);
  settings.SetInt32(5008, width);
  settings.SetInt32(5009, height);
  settings.SetFloat(6006, static_cast<Float>(width) / height);
  settings.SetFloat(6008, 1.0);
  settings.SetInt32(6002, 0);
  settings.SetInt32(5016, 1);
  for (Int32 id : {6014, 5076, 5036, 5202}) settings.SetBool(id, false);
  BaseDocument* original = doc_;
  doc_ = copy;
  BaseBitmap* bmp = Render(settings, "stage_top.png");
  doc_ = original;
  ASSERT_NE(bmp, nullptr);

  // Seen from above, the screen's front face shows as a strip at the bottom of the picture (world Z
  // runs up in it), and each card lies on it where its beam's axis meets the face, bright against
  // the empty picture beyond the screen; the left projector's card on the left, the rig's next.
  const std::vector<Point> cards = AxisCentres(settings, camera);
  ASSERT_EQ(cards.size(), 3u);
  BaseDocument::Free(copy);
  for (const Point& c : cards) {
    ASSERT_TRUE(c.x >= 0 && c.y >= 0 && c.x < width && c.y < height) << c.x << ", " << c.y;
    EXPECT_GT(Grey(bmp, static_cast<Int32>(c.x), static_cast<Int32>(c.y)), 150) << c.x << ", " << c.y;
    EXPECT_LT(Brightness(bmp, static_cast<Int32>(c.x), static_cast<Int32>(c.y) + 30), 30) << "beyond the screen";
  }
  EXPECT_LT(cards[0].x, cards[1].x) << "world X runs to the right";
  EXPECT_LT(cards[1].x, cards[2].x) << "world X runs to the right";
}

}  // namespace
