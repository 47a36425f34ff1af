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

using namespace cinema;

namespace {

namespace fs = std::filesystem;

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

// A placement from the scene file: offset and axes.
struct Placement {
  Vector off, v1, v2, v3;
};

Vector ToVector(const nlohmann::json& v) { return Vector(v[0].get<double>(), v[1].get<double>(), v[2].get<double>()); }

// The world placement of the object named `name`, composed down from the top-level objects; false
// when no object has that name.
bool FindPlacement(const nlohmann::json& objects, const std::string& name, const Placement& parent, Placement& out) {
  for (const auto& object : objects) {
    const auto& ml = object["ml"];
    auto toWorld = [&](const Vector& v) { return parent.v1 * v.x + parent.v2 * v.y + parent.v3 * v.z; };
    const Placement here{parent.off + toWorld(ToVector(ml[0])), toWorld(ToVector(ml[1])), toWorld(ToVector(ml[2])),
                         toWorld(ToVector(ml[3]))};
    if (object["name"] == name) {
      out = here;
      return true;
    }
    if (object.contains("children") && FindPlacement(object["children"], name, here, out)) return true;
  }
  return false;
}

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
  const Placement identity{Vector(), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
  Placement screen, audience;
  ASSERT_TRUE(FindPlacement(example["objects"], "Screen", identity, screen));
  ASSERT_TRUE(FindPlacement(example["objects"], "Audience", identity, audience));
  Vector screenSize;
  Float focal = 36, aperture = 36, filmAspect = static_cast<Float>(width) / height;
  for (const auto& object : example["objects"]) {
    for (const auto& entry : object["data"]["entries"]) {
      if (object["name"] == "Screen" && entry[0] == 1100) screenSize = ToVector(entry[2]);
      if (object["name"] == "Audience" && entry[0] == 500) focal = entry[2].get<double>();
      if (object["name"] == "Audience" && entry[0] == 1006) aperture = entry[2].get<double>();
    }
  }
  for (const auto& entry : example["renderData"][0]["data"]["entries"])
    if (entry[0] == 6006) filmAspect = entry[2].get<double>();
  ASSERT_GT(screenSize.z, 0);
  ASSERT_DOUBLE_EQ(screen.v3.z, 1) << "the screen faces +Z";
  const Float front = screen.off.z + screenSize.z / 2;
  auto toPixel = [&](const Vector& p, Int32& x, Int32& y) {
    const Vector d = p - audience.off;
    const Float cx = Dot(d, audience.v1), cy = Dot(d, audience.v2), cz = Dot(d, audience.v3);
    const Float scale = focal / aperture * width, scaleY = scale * filmAspect * height / width;
    x = static_cast<Int32>(width * 0.5 + scale * cx / cz);
    y = static_cast<Int32>(height * 0.5 - scaleY * cy / cz);
  };
  std::vector<std::pair<Int32, Int32>> cards;
  for (const char* name : {"Projector left", "Projector centre stack", "Projector right"}) {
    Placement projector;
    ASSERT_TRUE(FindPlacement(example["objects"], name, identity, projector)) << name;
    ASSERT_LT(projector.v3.z, 0) << name << " faces the screen";
    const Float t = (front - projector.off.z) / projector.v3.z;
    Int32 x = 0, y = 0;
    toPixel(projector.off + projector.v3 * t, x, y);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << name << ": " << x << ", " << y;
    cards.emplace_back(x, y);
  }
  // The screen well outside every card: its lower corners.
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
      // The projections light every card well above the screen around them (the rig's, mapped past
      // the light budget, too).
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
