// The main job's plan end to end: the built runner, called as scripts/run calls it, opens the
// example stage on a plugin root with the sample catalogue, writes the viewport and the render from
// the audience camera at the render size, and prints each projector's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host_control.h"
#include "shell_command.h"
#include "stage_file.h"

using namespace cinema;

namespace {

namespace fs = std::filesystem;
using integration_test::Placement;

class MainJobPlan : public integration_test::RunnerScratchTest {
 protected:
  MainJobPlan() : RunnerScratchTest("main_job_plan") {}

  // scripts/run's runner call with the test's plugin root and output folder.
  int Run(std::string& output) {
    return integration_test::RunShellCommand(
        integration_test::RunnerCommandLine(KESTROVE_SOURCE_DIR, (root_ / "plugin").string()) +
            " --scene examples/stage.scene.json --output '" + (root_ / "run").string() + "' --wait-limit 0 2>&1",
        output);
  }
};

// Mean brightness (0..255) of the 5 x 5 pixels around (x, y).
double Brightness(const BaseBitmap& bmp, Int32 x, Int32 y) {
  double sum = 0;
  int n = 0;
  for (Int32 j = y - 2; j <= y + 2; ++j)
    for (Int32 i = x - 2; i <= x + 2; ++i) {
      if (i < 0 || j < 0 || i >= bmp.GetBw() || j >= bmp.GetBh()) continue;
      UInt16 r = 0, g = 0, b = 0;
      bmp.GetPixel(i, j, &r, &g, &b);
      sum += (r + g + b) / 3.0;
      ++n;
    }
  return n ? sum / n : 0;
}

// Distinct colours of a picture, up to a few.
size_t Colours(const BaseBitmap& bmp) {
  std::set<std::tuple<UInt16, UInt16, UInt16>> seen;
  for (Int32 y = 0; y < bmp.GetBh() && seen.size() < 8; y += 3)
    for (Int32 x = 0; x < bmp.GetBw(); x += 3) {
      UInt16 r = 0, g = 0, b = 0;
      bmp.GetPixel(x, y, &r, &g, &b);
      seen.insert({r, g, b});
    }
  return seen.size();
}

}  // namespace

TEST_F(MainJobPlan, WritesBothPicturesAtTheRenderSizeAndPrintsEachProjector) {
  std::string output;
  ASSERT_EQ(Run(output), 0) << output;

  // The render size of the example's render settings.
  std::ifstream file(std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json");
  const nlohmann::json example = nlohmann::json::parse(file);
  Int32 width = 0, height = 0;
  for (const auto& entry : example["renderData"][0]["data"]["entries"]) {
    if (entry[0] == 5008) width = entry[2].get<Int32>();
    if (entry[0] == 5009) height = entry[2].get<Int32>();
  }
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);

  // Each card's centre on the screen: where the projector's axis (its +Z) meets the screen's front
  // face, seen through the audience camera (focal length 500 over aperture 1006, film aspect 6006).
  integration_test::StageView stage;
  std::string error;
  ASSERT_TRUE(stage.Read(example, error)) << error;
  Float filmAspect = static_cast<Float>(width) / height;
  for (const auto& entry : example["renderData"][0]["data"]["entries"])
    if (entry[0] == 6006) filmAspect = entry[2].get<double>();
  Placement screen;
  ASSERT_TRUE(integration_test::FindPlacement(example["objects"], "Screen", {Vector(), Vector(1, 0, 0),
                                                                             Vector(0, 1, 0), Vector(0, 0, 1)},
                                              screen));
  ASSERT_DOUBLE_EQ(screen.v3.z, 1) << "the screen faces +Z";
  Vector screenSize;
  for (const auto& object : example["objects"])
    for (const auto& entry : object["data"]["entries"])
      if (object["name"] == "Screen" && entry[0] == 1100) screenSize = integration_test::JsonVector(entry[2]);
  ASSERT_GT(screenSize.z, 0);
  auto toPixel = [&](const Vector& p, Int32& x, Int32& y) {
    const auto at = stage.Pixel(p, width, height, filmAspect);
    x = static_cast<Int32>(at.first);
    y = static_cast<Int32>(at.second);
  };
  std::vector<std::pair<Int32, Int32>> cards;
  for (const char* name : {"Projector left", "Projector centre stack", "Projector right"}) {
    Vector centre;
    ASSERT_TRUE(stage.CardCentre(example, name, centre)) << name << " faces the screen";
    Int32 x = 0, y = 0;
    toPixel(centre, x, y);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << name << ": " << x << ", " << y;
    cards.emplace_back(x, y);
  }
  // The screen well outside every card: its lower corners.
  const Float front = stage.screenFront;
  Int32 lx = 0, ly = 0, rx = 0, ry = 0;
  toPixel(Vector(screen.off.x - screenSize.x * 0.47, screen.off.y - screenSize.y * 0.45, front), lx, ly);
  toPixel(Vector(screen.off.x + screenSize.x * 0.47, screen.off.y - screenSize.y * 0.45, front), rx, ry);

  for (const char* name : {"viewport.png", "render.png"}) {
    SCOPED_TRACE(name);
    BaseBitmap* bmp = BaseBitmap::Alloc();
    ASSERT_EQ(bmp->Init(Filename((root_ / "run" / name).string())), IMAGERESULT_OK);
    EXPECT_EQ(bmp->GetBw(), width);
    EXPECT_EQ(bmp->GetBh(), height);
    EXPECT_GT(Colours(*bmp), 1u) << "blank picture";
    if (std::string(name) == "render.png") {
      // The projections light every card well above the screen around them (the one mapped past the
      // light budget too).
      const double unlit = std::max(Brightness(*bmp, lx, ly), Brightness(*bmp, rx, ry));
      for (const auto& [x, y] : cards) EXPECT_GT(Brightness(*bmp, x, y), unlit + 40) << x << ", " << y;
      EXPECT_NE(cards[0].first, cards[1].first);
      EXPECT_NE(cards[1].first, cards[2].first);
    }
    BaseBitmap::Free(bmp);
  }
  for (const char* projector : {"Projector left: Model ", "Projector centre stack: Model ", "Projector right: Model "})
    EXPECT_NE(output.find(projector), std::string::npos) << output;
  // The custom projector has no catalogue model: its empty model menu shows no choice.
  EXPECT_NE(output.find("Projector right: Model (none), "), std::string::npos) << output;
  for (const char* value : {"Lens ", "Throw distance (cm) ", "Image width (cm) ", "Illuminance (lux) "})
    EXPECT_NE(output.find(value), std::string::npos) << output;
}
