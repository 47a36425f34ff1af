// A render the host refuses, met through the built runner: the run says what failed in words (which
// object or value, and why) after the result code, instead of the bare code.
#include <gtest/gtest.h>

#include <string>

#include "stage_run.h"

namespace {

using nlohmann::json;

class RenderFailure : public integration_test::StageRunTest {
 protected:
  RenderFailure() : StageRunTest("render_failure") {}
};

// Sets the render setting `key` of the scene's render data to `value`.
void SetRenderSetting(json& scene, int key, const json& value) {
  for (json& entry : scene["renderData"][0]["data"]["entries"])
    if (entry[0] == key) entry[2] = value;
}

TEST_F(RenderFailure, TheRunSaysWhatFailedAndWhy) {
  const struct {
    const char* what;
    void (*edit)(json& scene);
    std::string reason;
  } cases[] = {
      {"a camera at infinity",
       [](json& scene) { (*FindObject(scene["objects"], "Audience"))["ml"][0] = {"inf", 250, 2400}; },
       "the camera \"Audience\" has a matrix that is not finite: position (inf, 250, 2400)"},
      {"a camera axis that is not a number",
       [](json& scene) { (*FindObject(scene["objects"], "Audience"))["ml"][2] = {0, "nan", 0}; },
       "the camera \"Audience\" has a matrix that is not finite: axis Y (0, nan, 0)"},
      {"a camera below an object at infinity",
       [](json& scene) {
         json& objects = scene["objects"];
         for (size_t i = 0; i < objects.size(); ++i) {
           if (objects[i]["name"] != "Audience") continue;
           json rig = {{"type", 5140},
                       {"name", "Rig"},
                       {"ml", {{0, "-inf", 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                       {"children", json::array({objects[i]})}};
           objects[i] = rig;
         }
       },
       "the camera \"Audience\" lies below \"Rig\", whose matrix is not finite: position (0, -inf, 0)"},
      {"a film aspect of 1e308", [](json& scene) { SetRenderSetting(scene, 6006, 1e308); },
       "the film aspect 1e+308 (render setting 6006) gives a vertical picture scale that is not finite"},
      {"a focal length whose scale overflows only upright, no film aspect set",
       [](json& scene) {
         SetRenderSetting(scene, 6006, 0);
         (*FindObject(scene["objects"], "Audience"))["data"]["entries"][0] = {500, "real", 1e306};
       },
       "the camera \"Audience\"'s focal length 1e+306 (500) over its aperture 36 (1006) gives a picture scale that is "
       "not finite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json scene = SmallStage();
    ASSERT_NE(FindObject(scene["objects"], "Audience"), nullptr);
    c.edit(scene);
    std::string output;
    EXPECT_EQ(Run(scene, "refused.scene.json", output), 1) << output;
    EXPECT_NE(output.find("the render failed (code 10): " + c.reason + "\n"), std::string::npos) << output;
    // The render record carries the same reason before the call's wall time and result.
    const std::vector<std::string> record = RenderRecord();
    ASSERT_GE(record.size(), 3u);
    EXPECT_EQ(record[record.size() - 3], "failure " + c.reason);
    EXPECT_EQ(record.back(), "result 10");
  }
}

}  // namespace
