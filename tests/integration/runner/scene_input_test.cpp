// Scene files given to the built runner from outside: a file it cannot use is refused with
// "cannot open scene <path>: <reason>" and exit status 1, never a crash (an object matrix that is
// not a matrix included); a slide picture the host cannot read is named with its reason and left out
// of the plan, and a huge one is never read; a huge value in the plan line is printed whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "shell_command.h"
#include "stage_run.h"

namespace {

using nlohmann::json;

// Runs the runner on `scene` (with --output `outDir` when given); its exit status (-1 when it did
// not exit normally) and output.
int RunRunnerOnScene(const std::string& scene, std::string& output, const std::string& outDir = "") {
  const std::string command = integration_test::GuardedCommandPrefix() + KESTROVE_RUNNER + " --plugin-root " +
                              KESTROVE_PLUGIN_ROOT +
                              " --scene '" + scene + "'" + (outDir.empty() ? "" : " --output '" + outDir + "'") +
                              " --wait-limit 0 2>&1";
  return integration_test::RunShellCommand(command, output);
}

using integration_test::FindSceneObject;

// The two-projector stage (or the scene file `file` of the source tree) rendered small.
json SmallStage(const std::string& file = "tests/integration/support/data/two_projector_stage.scene.json") {
  return integration_test::SmallScene(file);
}

class SceneInputRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("scene_input_run_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Write(const std::string& name, const json& scene) {
    const auto path = folder_ / name;
    std::ofstream(path) << scene.dump(1);
    return path.string();
  }
  std::filesystem::path folder_;
};

TEST(SceneInput, FilesTheRunnerCannotUseAreRefusedWithTheReason) {
  const auto folder = std::filesystem::temp_directory_path() / ("scene_input_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "folder.scene.json");
  const std::string fifo = (folder / "pipe.scene.json").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string deep;
  for (int i = 0; i < 30000; ++i) deep += R"([{"type": 5140, "children": )";
  deep += "[]";
  for (int i = 0; i < 30000; ++i) deep += "}]";
  const struct {
    std::string name;
    std::string text;
    std::string reason;
  } cases[] = {
      {"number.scene.json", R"({"format": "kestrove.scene", "version": 1, "data": {"entries": [[1, "llong", "abc"]]}})",
       "bad value for container entry 1"},
      {"format.scene.json", R"({"format": 5, "version": 1})", "not a scene file"},
      {"ml.scene.json", R"({"format": "kestrove.scene", "version": 1, "objects": [{"type": 5140, "ml": "x"}]})",
       "malformed object matrix"},
      {"ml_short.scene.json",
       R"({"format": "kestrove.scene", "version": 1, "objects": [{"type": 5140, "ml": [[0, 0, 0], [1, 0, 0]]}]})",
       "malformed object matrix"},
      {"deep.scene.json", R"({"format": "kestrove.scene", "version": 1, "objects": )" + deep + "}",
       "the scene nests deeper than 512 levels"},
      {"folder.scene.json", "", (folder / "folder.scene.json").string() + " is a folder, not a scene file"},
      {"pipe.scene.json", "", "cannot read " + fifo + ": a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    const auto path = folder / c.name;
    if (!c.text.empty()) std::ofstream(path) << c.text;
    std::string output;
    EXPECT_EQ(RunRunnerOnScene(path.string(), output), 1) << output;
    EXPECT_NE(output.find("cannot open scene " + path.string() + ": " + c.reason + "\n"), std::string::npos)
        << output;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

TEST_F(SceneInputRun, AProjectorAtTheEdgeOfTheNumberRangeIsShownAndRendered) {
  // The left projector moved to +-1e308 on x or y: its geometry's bounds overflow when summed.
  const double offsets[][3] = {{1e308, 450, 575}, {-300, 1e308, 575}, {-300, -1e308, 575}};
  for (const auto& off : offsets) {
    json scene = SmallStage();
    json* projector = FindSceneObject(scene["objects"], "Projector left");
    ASSERT_NE(projector, nullptr);
    (*projector)["ml"][0] = {off[0], off[1], off[2]};
    const std::string path = Write("far.scene.json", scene);
    const auto out = folder_ / "out";
    std::filesystem::remove_all(out);
    std::string output;
    EXPECT_EQ(RunRunnerOnScene(path, output, out.string()), 0) << output;
    EXPECT_NE(output.find("Render (160 x 90): " + (out / "render.png").string()), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(out / "viewport.png"));
    EXPECT_GT(std::filesystem::file_size(out / "render.png"), 0u) << off[0] << " " << off[1];
  }
}

// The plan line of a custom projector of 1e300 lumens prints its illuminance whole: every digit,
// one decimal, and the value 1e292 times that of the same projector at 1e8 lumens.
TEST_F(SceneInputRun, ThePlanLinePrintsAHugeIlluminanceWhole) {
  auto illuminance = [&](double lumens, std::string& text) {
    json scene = integration_test::SmallScene("examples/stage.scene.json");
    json* projector = FindSceneObject(scene["objects"], "Projector right");
    ASSERT_NE(projector, nullptr);
    bool set = false;
    for (auto& entry : (*projector)["data"]["entries"]) {
      if (entry[0] == 5003) entry[2] = lumens, set = true;
    }
    ASSERT_TRUE(set) << "the example's custom projector has no lumens";
    const auto out = folder_ / "out";
    std::string output;
    ASSERT_EQ(RunRunnerOnScene(Write("lumens.scene.json", scene), output, out.string()), 0) << output;
    const std::string head = "\nProjector right: ";
    const size_t line = output.find(head);
    ASSERT_NE(line, std::string::npos) << output;
    const size_t end = output.find('\n', line + 1);
    const std::string label = "Illuminance (lux) ";
    const size_t at = output.find(label, line);
    ASSERT_LT(at, end) << output;
    text = output.substr(at + label.size(), end - at - label.size());
  };
  std::string small, huge;
  illuminance(1e8, small);
  illuminance(1e300, huge);
  for (const std::string* text : {&small, &huge}) {
    const size_t point = text->find('.');
    ASSERT_NE(point, std::string::npos) << *text;
    EXPECT_EQ(point + 2, text->size()) << *text;  // one decimal
    EXPECT_EQ(text->find_first_not_of("0123456789"), point) << *text;
  }
  EXPECT_GT(huge.size(), 290u) << huge;
  const double ratio = std::strtod(huge.c_str(), nullptr) / std::strtod(small.c_str(), nullptr);
  EXPECT_NEAR(ratio / 1e292, 1, 1e-6) << small << " and " << huge;
}

TEST_F(SceneInputRun, RenderSizesTheHostDoesNotTakeAreRefusedWithTheSize) {
  struct Case {
    long long width, height;
    std::string line;
  } cases[] = {
      {100000, 100000, "render size 100000 x 100000 is outside 1 to 32768 pixels a side"},
      {2147483647, 2147483647, "render size 2147483647 x 2147483647 is outside 1 to 32768 pixels a side"},
      {20000, 20000, "render size 20000 x 20000 is more than 67108864 pixels"},
      {0, 90, "render size 0 x 90 is outside 1 to 32768 pixels a side"},
      {-1, -1, "render size -1 x -1 is outside 1 to 32768 pixels a side"},
  };
  for (const Case& c : cases) {
    json scene = SmallStage();
    for (json& entry : scene["renderData"][0]["data"]["entries"]) {
      if (entry[0] == 5008) entry[2] = c.width;
      if (entry[0] == 5009) entry[2] = c.height;
    }
    const std::string path = Write("size.scene.json", scene);
    std::string output;
    EXPECT_EQ(RunRunnerOnScene(path, output, (folder_ / "out").string()), 1) << output;
    EXPECT_NE(output.find("cannot open scene " + path + ": " + c.line + "\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("viewport.png"), std::string::npos) << output;
  }
  // A size the module puts back from its saved backup of the settings (no projector is looked
  // through) is checked before the pictures are made.
  json scene = SmallStage();
  json backup = {{"id", 1069639},
                 {"entries", json::array({json::array({5008, "long", 100000}), json::array({5009, "long", 100000})})}};
  scene["renderData"][0]["data"]["entries"].push_back(json::array({1069639, "container", backup}));
  const std::string path = Write("backup.scene.json", scene);
  std::string output;
  EXPECT_EQ(RunRunnerOnScene(path, output, (folder_ / "out").string()), 1) << output;
  EXPECT_NE(output.find("cannot show the plan: render size 100000 x 100000 is outside 1 to 32768 pixels a side\n"),
            std::string::npos)
      << output;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out" / "viewport.png"));
}

TEST_F(SceneInputRun, ASlidePictureTheHostCannotReadIsNamedWithItsReason) {
  // A picture file of 6 GB (sparse, but with a PNG signature), a FIFO without a writer and a folder.
  const std::string huge = (folder_ / "huge.png").string();
  {
    std::ofstream(huge, std::ios::binary) << "\x89PNG\r\n\x1a\n";
  }
  std::filesystem::resize_file(huge, 6ull << 30);
  const std::string fifo = (folder_ / "slide.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (folder_ / "slides").string();
  std::filesystem::create_directories(folder);
  const struct {
    std::string picture, reason;
  } cases[] = {
      {huge, "larger than 536870912 bytes"},
      {fifo, "a FIFO, not a regular file"},
      {folder, "a folder, not a file"},
  };
  for (const auto& c : cases) {
    // The example stage's left projector shows its slide picture on the screen the camera sees.
    json scene = SmallStage("examples/stage.scene.json");
    json* projector = FindSceneObject(scene["objects"], "Projector left");
    ASSERT_NE(projector, nullptr);
    (*projector)["data"]["entries"].push_back({4012, "filename", c.picture});
    const std::string path = Write("slide.scene.json", scene);
    const auto out = folder_ / "out";
    std::filesystem::remove_all(out);
    std::string output;
    // A runner that read the huge file whole (or waited on the FIFO) is stopped by the guard.
    const std::string command = integration_test::GuardedCommandPrefix() + KESTROVE_RUNNER +
                                " --plugin-root " + KESTROVE_PLUGIN_ROOT + " --scene '" + path + "' --output '" +
                                out.string() + "' --wait-limit 0 2>&1";
    EXPECT_EQ(integration_test::RunShellCommand(command, output), 0) << output;
    EXPECT_NE(output.find("[picture refused] " + c.picture + ": " + c.reason + "\n"), std::string::npos) << output;
    EXPECT_GT(std::filesystem::file_size(out / "render.png"), 0u) << output;
  }
}
