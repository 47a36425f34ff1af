// The main job's plan end to end: the built runner, called as scripts/run calls it, opens the
// example stage on a plugin root with the sample catalogue, writes the viewport and the render from
// the audience camera at the render size, and prints each projector's values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>

#include "host_control.h"
#include "sample_catalogue.h"

using namespace cinema;

namespace {

namespace fs = std::filesystem;

class MainJobPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    root_ = fs::temp_directory_path() / ("main_job_plan_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    const fs::path db = root_ / "plugin/modules/vellum_core/data/db/projectors.db.enc";
    fs::create_directories(db.parent_path());
    fs::create_symlink(fs::path(KESTROVE_PLUGIN_ROOT) / "kestrove.so", root_ / "plugin/kestrove.so");
    fs::create_directory_symlink(fs::path(KESTROVE_PLUGIN_ROOT) / "res", root_ / "plugin/res");
    std::string error;
    ASSERT_TRUE(catalogue_maker::WriteSampleCatalogue(db, {}, &error)) << error;
  }
  void TearDown() override {
    cinema_test::Host::Reset();
    fs::remove_all(root_);
  }

  // scripts/run's runner call with the test's plugin root and output folder.
  int Run(std::string& output) {
    const std::string command = "cd '" + std::string(KESTROVE_SOURCE_DIR) +
                                "' && env -u KESTROVE_CATALOGUE_KEY_FILE -u KESTROVE_UPDATE_SERVER '" +
                                KESTROVE_RUNNER + "' --plugin-root '" + (root_ / "plugin").string() +
                                "' --scene examples/stage.scene.json --output '" + (root_ / "run").string() +
                                "' --wait-limit 0 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
    return pclose(pipe);
  }

  fs::path root_;
};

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

  for (const char* name : {"viewport.png", "render.png"}) {
    SCOPED_TRACE(name);
    BaseBitmap* bmp = BaseBitmap::Alloc();
    ASSERT_EQ(bmp->Init(Filename((root_ / "run" / name).string())), IMAGERESULT_OK);
    EXPECT_EQ(bmp->GetBw(), width);
    EXPECT_EQ(bmp->GetBh(), height);
    EXPECT_GT(Colours(*bmp), 1u) << "blank picture";
    BaseBitmap::Free(bmp);
  }
  for (const char* projector : {"Projector left: Model ", "Projector right: Model "})
    EXPECT_NE(output.find(projector), std::string::npos) << output;
  for (const char* value : {"Lens ", "Throw distance (cm) ", "Image width (cm) ", "Illuminance (lux) "})
    EXPECT_NE(output.find(value), std::string::npos) << output;
}
