// The example stage rendered through the booted module with the "Luma Map" pass in its render
// settings: where the projectors' images fall the picture takes the map's false colours, and the
// rest of the picture stays as rendered. The picture goes to <build>/test-output/illuminance/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host_control.h"
#include "module_ids.h"
#include "stage_scene.h"

using namespace cinema;
using integration_test::FindFirst;
using integration_test::Point;

namespace {

constexpr Int32 kStandardLight = 5102;
using integration_test::kLumaMapPass;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Mean colour (0..255) of the 5 x 5 pixels around (x, y).
Rgb Around(BaseBitmap* bmp, Int32 x, Int32 y) {
  int r = 0, g = 0, b = 0, n = 0;
  for (Int32 j = y - 2; j <= y + 2; ++j)
    for (Int32 i = x - 2; i <= x + 2; ++i) {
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

int Difference(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
int Spread(const Rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

// The example stage with camera-mapped projection off.
class LumaMapRender : public integration_test::StageScene {
 protected:
  LumaMapRender() : StageScene("luma_map_render", false) {}

  BaseBitmap* Render(const std::string& name) { return StageScene::Render(Settings(), "illuminance", name); }

  // Where a world point lies in the picture, seen through the audience camera.
  void ToPixel(const Vector& p, Int32& x, Int32& y) const {
    const Point at = StageScene::ToPixel(p, Settings());
    x = static_cast<Int32>(at.x);
    y = static_cast<Int32>(at.y);
  }
};

TEST_F(LumaMapRender, ProjectedImagesTakeTheMapColoursAndTheRestStaysAsRendered) {
  BaseBitmap* plain = Render("");
  ASSERT_NE(plain, nullptr);
  BaseVideoPost* pass = BaseVideoPost::Alloc(kLumaMapPass);
  ASSERT_NE(pass, nullptr) << "the module registers the Luma Map pass";
  doc_->GetActiveRenderData()->InsertVideoPost(pass);
  BaseBitmap* mapped = Render("stage_luma_map.png");
  ASSERT_NE(mapped, nullptr);

  std::vector<std::pair<Int32, Int32>> cards;
  for (BaseObject* projector : projectors_) {
    // The card's centre: where the projector's light axis meets the screen's front face.
    BaseObject* light = FindFirst(projector->GetCache(), kStandardLight, "ProjectionLight");
    ASSERT_NE(light, nullptr);
    Int32 x = 0, y = 0;
    ToPixel(OnScreenFront(light->GetMg()), x, y);
    const Rgb before = Around(plain, x, y), after = Around(mapped, x, y);
    EXPECT_GT(Difference(before, after), 40) << "card at " << x << ", " << y;
    EXPECT_GT(Spread(after), 30) << "a false colour at " << x << ", " << y;
    cards.emplace_back(x, y);
  }
  // The screen's lower corners lie outside every image: unchanged.
  for (const Vector& corner : LowerCorners()) {
    Int32 x = 0, y = 0;
    ToPixel(corner, x, y);
    EXPECT_LE(Difference(Around(plain, x, y), Around(mapped, x, y)), 3) << "corner at " << x << ", " << y;
  }

  // Saved and opened again, as a person reopens the file: the pass keeps its ramp, so the reopened
  // stage shows the same false colours.
  const std::string path = std::string(KESTROVE_TEST_OUTPUT_DIR) + "/illuminance/stage_luma_map.scene.json";
  ASSERT_TRUE(SaveDocument(doc_, Filename(path)));
  KillDocument(doc_);
  doc_ = LoadDocument(Filename(path), 3, nullptr, nullptr);
  ASSERT_NE(doc_, nullptr);
  InsertBaseDocument(doc_);
  SetActiveDocument(doc_);
  Settle();
  camera_ = FindFirst(doc_->GetFirstObject(), 5103, "Audience");
  ASSERT_NE(camera_, nullptr);
  doc_->GetRenderBaseDraw()->SetSceneCamera(camera_);
  BaseBitmap* reopened = Render("stage_luma_map_reopened.png");
  ASSERT_NE(reopened, nullptr);
  for (const auto& [x, y] : cards)
    EXPECT_LE(Difference(Around(mapped, x, y), Around(reopened, x, y)), 3) << "card at " << x << ", " << y;
}

}  // namespace
