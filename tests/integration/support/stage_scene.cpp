// The example-stage fixture of the integration tests.
#include "stage_scene.h"

#include <filesystem>

#include "host_control.h"
#include "module_ids.h"

namespace integration_test {

namespace fs = std::filesystem;
using namespace cinema;
using cinema_test::Host;

namespace {

using integration_test::kProjector;
constexpr Int32 kCamera = 5103;
constexpr Int32 kCube = 5159;
constexpr Int32 kPrefsId = 1070099;
constexpr Int32 kPrefCameraMapped = 1050;

}  // namespace

// `op` is the head of a sibling list: the loop takes the siblings, the recursion their children.
// It never climbs to a parent, and a null `op` gives null.
BaseObject* FindFirst(BaseObject* op, Int32 type, const std::string& name) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == type && (name.empty() || op->GetName().ToUtf8() == name)) return op;
    if (BaseObject* found = FindFirst(op->GetDown(), type, name)) return found;
  }
  return nullptr;
}

void Collect(BaseObject* op, Int32 type, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == type) out.push_back(op);
    Collect(op->GetDown(), type, out);
  }
}

double Brightness(BaseBitmap* bmp, Int32 x, Int32 y) {
  double sum = 0;
  int n = 0;
  for (Int32 j = y - 2; j <= y + 2; ++j)
    for (Int32 i = x - 2; i <= x + 2; ++i) {
      // Pixels off the picture are left out of the mean as well as the sum: around (0, 0), 9 of
      // the 25 count.
      if (i < 0 || j < 0 || i >= bmp->GetBw() || j >= bmp->GetBh()) continue;
      UInt16 r = 0, g = 0, b = 0;
      bmp->GetPixel(i, j, &r, &g, &b);
      sum += (r + g + b) / 3.0;
      ++n;
    }
  // A window wholly outside the picture reads as 0, the same as black.
  return n ? sum / n : 0;
}

void StageScene::SetUp() {
  CatalogueBootedModule::SetUp();
  // A failed assertion in the base SetUp returns only from that function, so it has to be checked
  // here before the host is used further.
  if (HasFatalFailure()) return;
  // Rows on several workers, so the module's shaders and passes run on many threads at once.
  cinema_test::RenderControl::SetThreads(4);
  if (!cameraMapped_) {
    BaseContainer prefs;
    prefs.SetFloat(kPrefCameraMapped, 0);
    // Written before LoadDocument, so the scene's first evaluation already runs with the
    // preference off.
    ASSERT_TRUE(SetWorldPluginData(kPrefsId, prefs, true));
  }
  const bool example = stage_ == Stage::kExample;
  const std::string file =
      example ? "/examples/stage.scene.json" : "/tests/integration/support/data/two_projector_stage.scene.json";
  doc_ = LoadDocument(Filename(std::string(KESTROVE_SOURCE_DIR) + file), 3, nullptr, nullptr);
  ASSERT_NE(doc_, nullptr) << file;
  InsertBaseDocument(doc_);
  SetActiveDocument(doc_);
  Settle();
  Collect(doc_->GetFirstObject(), kProjector, projectors_);
  ASSERT_EQ(projectors_.size(), example ? 3u : 2u) << file;
  camera_ = FindFirst(doc_->GetFirstObject(), kCamera, "Audience");
  ASSERT_NE(camera_, nullptr);
  screen_ = FindFirst(doc_->GetFirstObject(), kCube, "Screen");
  ASSERT_NE(screen_, nullptr);
  BaseDraw* view = doc_->GetRenderBaseDraw();
  ASSERT_NE(view, nullptr);
  view->SetSceneCamera(camera_);
  RenderData* rd = doc_->GetActiveRenderData();
  // Settings() dereferences both pointers without a check and relies on this assertion.
  ASSERT_TRUE(rd && rd->GetDataInstance());
}

void StageScene::TearDown() {
  for (BaseBitmap*& bmp : pictures_) BaseBitmap::Free(bmp);
  // The document goes before the base TearDown unloads the module, whose projector objects it
  // holds. doc_ is still null when SetUp stopped early.
  if (doc_) KillDocument(doc_);
  cinema_test::RenderControl::Reset();
  CatalogueBootedModule::TearDown();
}

void StageScene::Settle() {
  Host::Evaluate(doc_);
  // Pumping repeats until nothing more is run, so work posted by posted work is done too before
  // the second evaluation picks up its results.
  while (Host::Pump() > 0) {
  }
  Host::Evaluate(doc_);
}

BaseDraw* StageScene::AudienceView() {
  BaseDraw* view = doc_->GetActiveBaseDraw();
  EXPECT_NE(view, nullptr);
  if (!view) return nullptr;
  view->SetSceneCamera(camera_);
  cinema_test::Views::SetFrame(view, 0, 0, 960, 540);
  return view;
}

// Returned by value, so a test can change the size or other settings for one Render without
// altering the document.
BaseContainer StageScene::Settings() const { return *doc_->GetActiveRenderData()->GetDataInstance(); }

BaseBitmap* StageScene::Render(const BaseContainer& settings, const std::string& folder, const std::string& name) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  // Stored before anything can fail, so TearDown frees the picture on the early returns too.
  pictures_.push_back(bmp);
  if (bmp->Init(settings.GetInt32(5008), settings.GetInt32(5009), 24) != IMAGERESULT_OK) {
    ADD_FAILURE() << "picture " << name;
    return nullptr;
  }
  const Int32 result = RenderDocument(doc_, settings, nullptr, bmp, 3, nullptr);
  EXPECT_EQ(result, RENDERRESULT_OK) << name;
  if (result != RENDERRESULT_OK) return nullptr;
  // Without a name the picture stays in memory only. A failed save below is reported, but the
  // picture is still returned.
  if (name.empty()) return bmp;
  const fs::path out = fs::path(KESTROVE_TEST_OUTPUT_DIR) / folder;
  fs::create_directories(out);
  EXPECT_EQ(bmp->Save(Filename((out / name).string()), FILTER_PNG), IMAGERESULT_OK);
  return bmp;
}

Point StageScene::ToPixel(const Vector& p, const BaseContainer& settings, BaseObject* camera) const {
  if (!camera) camera = camera_;
  const Int32 width = settings.GetInt32(5008), height = settings.GetInt32(5009);
  // The inverse of the camera's world matrix brings the point into camera space, where z is the
  // depth to divide by; it must not be 0.
  const Vector c = ~camera->GetMg() * p;
  const BaseContainer* cc = camera->GetDataInstance();
  const Float scale = cc->GetFloat(500, 36) / cc->GetFloat(1006, 36) * width;
  // At 960 x 540 with film aspect 16:9 and 36 / 36, both scales are 960. A camera-space point (1,
  // 1, 4) then lands at 480 + 240 = 720 across and 270 - 240 = 30 down.
  const Float scaleY = scale * settings.GetFloat(6006) * height / width;
  return {width * 0.5 + scale * c.x / c.z, height * 0.5 - scaleY * c.y / c.z};
}

Float StageScene::ScreenFront() const {
  // Adds half the cube's depth along world z, so it holds only while the screen is unturned and
  // unscaled.
  return screen_->GetMg().off.z + screen_->GetDataInstance()->GetVector(1100).z / 2;
}

Vector StageScene::OnScreenFront(const Matrix& frame) const {
  // From z 400 along (0.6, 0, -0.8) to a front at 0 the distance is -400 / -0.8 = 500, which
  // shifts x by 300. The axis must not run parallel to the screen, and one pointing away gives a
  // point behind the frame.
  return frame.off + frame.v3 * ((ScreenFront() - frame.off.z) / frame.v3.z);
}

std::vector<Vector> StageScene::LowerCorners() const {
  const Vector size = screen_->GetDataInstance()->GetVector(1100);
  const Vector so = screen_->GetMg().off;
  // Measured from the centre: on a 400 x 200 screen the corners lie 188 to either side and 90
  // down, 12 from the side edges and 10 above the bottom.
  return {Vector(so.x - size.x * 0.47, so.y - size.y * 0.45, ScreenFront()),
          Vector(so.x + size.x * 0.47, so.y - size.y * 0.45, ScreenFront())};
}

}  // namespace integration_test
