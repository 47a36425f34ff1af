// The example stage rendered through the booted module with the "Luma Map" pass in its render
// settings: where the projectors' images fall the picture takes the map's false colours, and the
// rest of the picture stays as rendered. The picture goes to <build>/test-output/illuminance/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host_control.h"
#include "module_ids.h"
#include "stage_scene.h"

using namespace cinema;
using integration_test::FindFirst;
using integration_test::Point;
using cinema_test::Viewport;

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

  // Each projector's card centre in the picture: where its light axis meets the screen's front face.
  std::vector<std::pair<Int32, Int32>> CardPixels() const {
    std::vector<std::pair<Int32, Int32>> cards;
    for (BaseObject* projector : projectors_) {
      BaseObject* light = FindFirst(projector->GetCache(), kStandardLight, "ProjectionLight");
      EXPECT_NE(light, nullptr);
      if (!light) continue;
      Int32 x = 0, y = 0;
      ToPixel(OnScreenFront(light->GetMg()), x, y);
      cards.emplace_back(x, y);
    }
    return cards;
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

  const std::vector<std::pair<Int32, Int32>> cards = CardPixels();
  ASSERT_EQ(cards.size(), projectors_.size());
  for (const auto& [x, y] : cards) {
    const Rgb before = Around(plain, x, y), after = Around(mapped, x, y);
    EXPECT_GT(Difference(before, after), 40) << "card at " << x << ", " << y;
    EXPECT_GT(Spread(after), 30) << "a false colour at " << x << ", " << y;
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

// The pass's page in the Attribute Manager, edited as a person edits it: the maximum is greyed
// while the automatic maximum is on; switched off and set to 5 lux, the viewport legend reads that
// maximum and the rendered images, all lit above it, take the ramp's last colour.
TEST_F(LumaMapRender, MaximumTypedOnThePageDrivesTheLegendAndTheRender) {
  BaseVideoPost* pass = BaseVideoPost::Alloc(kLumaMapPass);
  ASSERT_NE(pass, nullptr);
  doc_->GetActiveRenderData()->InsertVideoPost(pass);

  cinema_test::AmSnapshot page = cinema_test::Am::Show(pass);
  ASSERT_TRUE(page.described);
  struct Field {
    Int32 id;
    Int32 dtype;
    const char* name;
  };
  const Field fields[] = {
      {2001, 1000481, "Gradient"}, {2002, DA_REAL, "Opacity"},          {2003, DA_LONG, "Colour unlit surfaces"},
      {2004, DA_LONG, "Show legend"}, {2010, DA_LONG, "Automatic maximum"}, {2011, DA_REAL, "Minimum (lux)"},
      {2012, DA_REAL, "Maximum (lux)"}, {2021, DA_LONG, "Occlusion test"},  {2022, DA_REAL, "Detail (cell size)"},
      {2023, DA_LONG, "Edge Refinement"},
  };
  for (const Field& f : fields) {
    const cinema_test::AmElement* element = page.Find(f.id);
    ASSERT_NE(element, nullptr) << f.id;
    EXPECT_EQ(element->dtype, f.dtype) << f.id;
    EXPECT_EQ(element->name, f.name) << f.id;
    EXPECT_FALSE(element->hidden) << f.id;
    EXPECT_EQ(element->enabled, f.id != 2012) << f.id;
  }
  // The fields hold what is typed to the ranges the pass reads.
  const BaseContainer* data = pass->GetDataInstance();
  ASSERT_TRUE(cinema_test::Am::Set(pass, 2002, GeData(3.0)));
  EXPECT_DOUBLE_EQ(data->GetFloat(2002), 1.0);
  ASSERT_TRUE(cinema_test::Am::Set(pass, 2023, GeData(Int32(9))));
  EXPECT_EQ(data->GetInt32(2023), 4);
  ASSERT_TRUE(cinema_test::Am::Set(pass, 2022, GeData(0.01)));
  EXPECT_DOUBLE_EQ(data->GetFloat(2022), 0.2);
  ASSERT_TRUE(cinema_test::Am::Set(pass, 2002, GeData(0.8)));
  ASSERT_TRUE(cinema_test::Am::Set(pass, 2022, GeData(10.0)));

  BaseDraw* view = AudienceView();
  ASSERT_NE(view, nullptr);
  view->GetDataInstance()->SetBool(1072, true);
  const auto legend = [&] {
    Viewport::Draw(doc_, view);
    std::vector<std::string> texts;
    for (const auto& op : Viewport::DisplayList(view))
      if (op.kind == "hudText") texts.push_back(op.text);
    return texts;
  };
  const auto shows = [](const std::vector<std::string>& texts, const char* text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_FALSE(shows(legend(), "5.0 lux"));
  BaseBitmap* automatic = Render("stage_luma_map_automatic_maximum.png");
  ASSERT_NE(automatic, nullptr);

  ASSERT_TRUE(cinema_test::Am::Set(pass, 2010, GeData(false)));
  page = cinema_test::Am::Show(pass);
  ASSERT_NE(page.Find(2012), nullptr);
  EXPECT_TRUE(page.Find(2012)->enabled);
  ASSERT_TRUE(cinema_test::Am::Set(pass, 2012, GeData(-3.0)));
  EXPECT_DOUBLE_EQ(data->GetFloat(2012), 0.0);
  ASSERT_TRUE(cinema_test::Am::Set(pass, 2012, GeData(5.0)));
  EXPECT_TRUE(shows(legend(), "5.0 lux"));
  BaseBitmap* typed = Render("stage_luma_map_typed_maximum.png");
  ASSERT_NE(typed, nullptr);
  const std::vector<std::pair<Int32, Int32>> cards = CardPixels();
  ASSERT_EQ(cards.size(), projectors_.size());
  for (const auto& [x, y] : cards) {
    const Rgb before = Around(automatic, x, y), after = Around(typed, x, y);
    EXPECT_GT(Difference(before, after), 40) << "card at " << x << ", " << y;
    // 0.8 x (1, 0.1, 0.05) over the rendered colour: red, whatever the card showed before.
    EXPECT_GT(after.r, 220) << "card at " << x << ", " << y;
    EXPECT_GT(after.r - after.g, 150) << "card at " << x << ", " << y;
    EXPECT_GT(after.r - after.b, 150) << "card at " << x << ", " << y;
  }
  EXPECT_TRUE(cinema_test::Host::Log("fatal").empty());
}

}  // namespace
