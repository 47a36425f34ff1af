// The example stage with a "Luma Map" pass whose ramp a scene file gives, through the built runner: a
// ramp knot at a position or with a colour that is not a number is refused with the file, while a ramp
// of one knot, or of two knots at one position, renders the cards in the ramp's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "module_ids.h"
#include "stage_file.h"
#include "stage_run.h"

using namespace cinema;

namespace {

using nlohmann::json;

constexpr Int32 kRampEntry = 2001;  // the pass's ramp (a gradient) in its container

class LumaMapGradient : public integration_test::StageRunTest {
 protected:
  LumaMapGradient() : StageRunTest("luma_map_gradient") {}

  // The container entry a saved scene holds for a gradient of `knots` under the ramp's id.
  json RampEntry(const std::vector<GradientKnot>& knots) {
    Gradient gradient;
    for (const GradientKnot& knot : knots) gradient.InsertKnot(knot);
    gradient.SetData(GRADIENT_MODE, GeData(GRADIENTMODE_COLOR));
    BaseDocument* doc = BaseDocument::Alloc();
    doc->GetDataInstance()->SetData(kRampEntry, GeData(CUSTOMDATATYPE_GRADIENT, gradient));
    const std::string path = (root_ / "ramp.scene.json").string();
    EXPECT_TRUE(SaveDocument(doc, Filename(path)));
    BaseDocument::Free(doc);
    std::ifstream in(path);
    const json saved = json::parse(in);
    for (const json& entry : saved["data"]["entries"])
      if (entry[0] == kRampEntry) return entry;
    ADD_FAILURE() << "no ramp entry in the saved scene";
    return json();
  }

  // The small example stage with a Luma Map pass holding `ramp` as its only set entry.
  json StageWithRamp(const json& ramp) {
    json scene = SmallStage();
    scene["renderData"][0]["videoPosts"] = json::array(
        {{{"type", integration_test::kLumaMapPass}, {"name", "Luma Map"}, {"data", {{"entries", json::array({ramp})}}}}});
    return scene;
  }
};

GradientKnot Knot(double pos, const Vector& col) {
  GradientKnot knot;
  knot.pos = pos;
  knot.col = col;
  return knot;
}

TEST_F(LumaMapGradient, KnotsThatAreNotNumbersAreRefusedWithTheFile) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    std::vector<GradientKnot> knots;
  } cases[] = {
      {"one knot at NaN", {Knot(nan, Vector(1, 0, 0))}},
      {"a knot at infinity", {Knot(0, Vector(0, 0, 1)), Knot(inf, Vector(1, 0, 0))}},
      {"an infinite colour", {Knot(0.5, Vector(inf, 0, 0))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string output;
    EXPECT_EQ(Run(StageWithRamp(RampEntry(c.knots)), "ramp_bad.scene.json", output), 1) << output;
    EXPECT_NE(output.find("cannot open scene " + (root_ / "ramp_bad.scene.json").string() +
                          ": bad value for container entry 2001"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Render ("), std::string::npos) << output;
  }
}

TEST_F(LumaMapGradient, OneKnotOrKnotsAtOnePositionColourTheCards) {
  // One red knot: every illuminance reads red. A green and a blue knot at one position: below it
  // green holds, above it blue; every card takes one of the two.
  const struct {
    const char* what;
    std::vector<GradientKnot> knots;
    bool red;
  } cases[] = {
      {"one knot", {Knot(0.5, Vector(1, 0, 0))}, true},
      {"two knots at one position", {Knot(0.5, Vector(0, 1, 0)), Knot(0.5, Vector(0, 0, 1))}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const json scene = StageWithRamp(RampEntry(c.knots));
    std::string output;
    ASSERT_EQ(Run(scene, "ramp.scene.json", output), 0) << output;
    integration_test::PictureFile picture((root_ / "run" / "render.png").string());
    ASSERT_NE(picture.bmp, nullptr);
    integration_test::StageView stage;
    std::string error;
    ASSERT_TRUE(stage.Read(scene, error)) << error;
    for (const char* name : {"Projector left", "Projector centre stack", "Projector right"}) {
      Vector centre;
      ASSERT_TRUE(stage.CardCentre(scene, name, centre)) << name;
      const auto [x, y] = stage.Pixel(centre, 160, 90, 160.0 / 90.0);
      UInt16 r = 0, g = 0, b = 0;
      picture.bmp->GetPixel(static_cast<Int32>(x), static_cast<Int32>(y), &r, &g, &b);
      if (c.red) {
        EXPECT_GT(r, g + 100) << name;
        EXPECT_GT(r, b + 100) << name;
      } else {
        EXPECT_GT(std::max(g, b), r + 100) << name;
      }
    }
  }
}

}  // namespace
