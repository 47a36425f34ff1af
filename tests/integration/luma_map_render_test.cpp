// The example stage rendered through the booted module with the "Luma Map" pass in its render
// settings: where the projectors' images fall the picture takes the map's false colours, and the
// rest of the picture stays as rendered. The picture goes to <build>/test-output/illuminance/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

namespace fs = std::filesystem;

constexpr Int32 kProjector = 1067157;
constexpr Int32 kStandardLight = 5102;
constexpr Int32 kCamera = 5103;
constexpr Int32 kLumaMap = 1069770;
constexpr Int32 kPrefsId = 1070099;
constexpr Int32 kPrefCameraMapped = 1050;

// Searches depth first: each object is tested before its children, and its children before its
// next sibling, so the first match in hierarchy order wins. An empty name matches any object of
// the type, and a null start returns nullptr.
BaseObject* FindFirst(BaseObject* op, Int32 type, const std::string& name = {}) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == type && (name.empty() || op->GetName().ToUtf8() == name)) return op;
    if (BaseObject* found = FindFirst(op->GetDown(), type, name)) return found;
  }
  return nullptr;
}

// Appends in the same order as FindFirst and keeps descending below a match, so nested objects of
// the type are collected too. The vector is not cleared first.
void Collect(BaseObject* op, Int32 type, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == type) out.push_back(op);
    Collect(op->GetDown(), type, out);
  }
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Mean colour (0..255) of the 5 x 5 pixels around (x, y).
Rgb Around(BaseBitmap* bmp, Int32 x, Int32 y) {
  int r = 0, g = 0, b = 0, n = 0;
  for (Int32 j = y - 2; j <= y + 2; ++j)
    for (Int32 i = x - 2; i <= x + 2; ++i) {
      // Pixels outside the bitmap are skipped and not counted, so the mean stays true at an edge:
      // around (0, 0) it is taken over 9 pixels instead of 25.
      if (i < 0 || j < 0 || i >= bmp->GetBw() || j >= bmp->GetBh()) continue;
      UInt16 pr = 0, pg = 0, pb = 0;
      bmp->GetPixel(i, j, &pr, &pg, &pb);
      r += pr;
      g += pg;
      b += pb;
      ++n;
    }
  return n ? Rgb{r / n, g / n, b / n} : Rgb{};
}

// Sums the three channel differences, so one level of change in each channel gives 3.
int Difference(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
// Zero for any grey, however bright; it grows as the channels move apart.
int Spread(const Rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

class LumaMapRender : public CatalogueBootedModule {
 protected:
  LumaMapRender() : CatalogueBootedModule("luma_map_render") {}

  void SetUp() override {
    CatalogueBootedModule::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    cinema_test::RenderControl::SetThreads(4);
    BaseContainer prefs;
    // Set before the scene is loaded, so that its first evaluation already runs with this
    // preference.
    prefs.SetFloat(kPrefCameraMapped, 0);
    ASSERT_TRUE(SetWorldPluginData(kPrefsId, prefs, true));
    doc_ = LoadDocument(Filename(std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json"), 3, nullptr,
                        nullptr);
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    Host::Evaluate(doc_);
    // Pumps until no work is left; the second evaluation then takes in what that work changed.
    while (Host::Pump() > 0) {
    }
    Host::Evaluate(doc_);
    Collect(doc_->GetFirstObject(), kProjector, projectors_);
    ASSERT_EQ(projectors_.size(), 2u);
    camera_ = FindFirst(doc_->GetFirstObject(), kCamera);
    ASSERT_NE(camera_, nullptr);
    doc_->GetRenderBaseDraw()->SetSceneCamera(camera_);
  }
  // Runs after a failed SetUp as well, hence the null check on the document. The camera and
  // projector pointers belong to the document and are not freed separately.
  void TearDown() override {
    for (BaseBitmap*& bmp : pictures_) BaseBitmap::Free(bmp);
    if (doc_) KillDocument(doc_);
    cinema_test::RenderControl::Reset();
    CatalogueBootedModule::TearDown();
  }

  BaseBitmap* Render(const std::string& name) {
    const BaseContainer settings = *doc_->GetActiveRenderData()->GetDataInstance();
    BaseBitmap* bmp = BaseBitmap::Alloc();
    // Stored before Init, so TearDown frees the bitmap even on the early return. Callers must not
    // free what they get.
    pictures_.push_back(bmp);
    if (bmp->Init(settings.GetInt32(5008), settings.GetInt32(5009), 24) != IMAGERESULT_OK) return nullptr;
    EXPECT_EQ(RenderDocument(doc_, settings, nullptr, bmp, 3, nullptr), RENDERRESULT_OK) << name;
    // An empty name renders without writing a picture file.
    if (!name.empty()) {
      const fs::path out = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "illuminance";
      fs::create_directories(out);
      EXPECT_EQ(bmp->Save(Filename((out / name).string()), FILTER_PNG), IMAGERESULT_OK);
    }
    return bmp;
  }

  // Where a world point lies in the picture, seen through the audience camera.
  void ToPixel(const Vector& p, Int32& x, Int32& y) const {
    const BaseContainer& settings = *doc_->GetActiveRenderData()->GetDataInstance();
    const Int32 width = settings.GetInt32(5008), height = settings.GetInt32(5009);
    // The inverse camera matrix takes the world point into camera space. The divisions by c.z
    // below need a point in front of the camera.
    const Vector c = ~camera_->GetMg() * p;
    const BaseContainer* cc = camera_->GetDataInstance();
    const Float scale = cc->GetFloat(500, 36) / cc->GetFloat(1006, 36) * width;
    // When setting 6006 equals width / height, the factors cancel and both axes share one scale.
    // For example, at 960 x 540 with a scale of 960, c.x / c.z = 0.25 lands at x = 480 + 240 =
    // 720.
    const Float scaleY = scale * settings.GetFloat(6006) * height / width;
    x = static_cast<Int32>(width * 0.5 + scale * c.x / c.z);
    // Subtracted because picture rows count downwards while camera Y points up.
    y = static_cast<Int32>(height * 0.5 - scaleY * c.y / c.z);
  }

  BaseDocument* doc_ = nullptr;
  BaseObject* camera_ = nullptr;
  std::vector<BaseObject*> projectors_;
  std::vector<BaseBitmap*> pictures_;
};

TEST_F(LumaMapRender, ProjectedImagesTakeTheMapColoursAndTheRestStaysAsRendered) {
  // Rendered before the pass is inserted, since both renders read the same render data.
  BaseBitmap* plain = Render("");
  ASSERT_NE(plain, nullptr);
  BaseVideoPost* pass = BaseVideoPost::Alloc(kLumaMap);
  ASSERT_NE(pass, nullptr) << "the module registers the Luma Map pass";
  doc_->GetActiveRenderData()->InsertVideoPost(pass);
  BaseBitmap* mapped = Render("stage_luma_map.png");
  ASSERT_NE(mapped, nullptr);

  BaseObject* screen = FindFirst(doc_->GetFirstObject(), 5159, "Screen");
  ASSERT_NE(screen, nullptr);
  const Vector size = screen->GetDataInstance()->GetVector(1100);
  const Vector so = screen->GetMg().off;
  // Half the depth beyond the centre along world Z, which holds for a screen that is not rotated.
  const Float front = so.z + size.z / 2;
  for (BaseObject* projector : projectors_) {
    // The card's centre: where the projector's light axis meets the screen's front face.
    BaseObject* light = FindFirst(projector->GetCache(), kStandardLight, "ProjectionLight");
    ASSERT_NE(light, nullptr);
    const Matrix mg = light->GetMg();
    Int32 x = 0, y = 0;
    // Steps along the axis until z reaches the front face: from z = 400 with v3.z = -0.8 and the
    // face at 0, that is 500 units. The axis must not run parallel to the face.
    ToPixel(mg.off + mg.v3 * ((front - mg.off.z) / mg.v3.z), x, y);
    const Rgb before = Around(plain, x, y), after = Around(mapped, x, y);
    EXPECT_GT(Difference(before, after), 40) << "card at " << x << ", " << y;
    // A change in brightness alone could pass the check above; this one also demands a clearly
    // coloured result.
    EXPECT_GT(Spread(after), 30) << "a false colour at " << x << ", " << y;
  }
  // The screen's lower corners lie outside both images: unchanged.
  for (const double side : {-0.47, 0.47}) {
    Int32 x = 0, y = 0;
    // The factors stop short of 0.5 to stay on the face: a screen 400 wide is sampled 188 from its
    // centre, 12 inside the edge.
    ToPixel(Vector(so.x + size.x * side, so.y - size.y * 0.45, front), x, y);
    EXPECT_LE(Difference(Around(plain, x, y), Around(mapped, x, y)), 3) << "corner at " << x << ", " << y;
  }
}

}  // namespace
