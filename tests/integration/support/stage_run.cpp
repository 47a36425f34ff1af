/*
 * Edits a scene file in memory, writes it to the scratch folder and runs the built runner on it.
 * SmallScene gives the JSON and FindSceneObject returns pointers into it, so changes made through
 * them reach the file that Run writes. RenderRecord reads what the latest Run left behind.
 */
#include "stage_run.h"

#include <fstream>

namespace integration_test {

using nlohmann::json;

json SmallScene(const std::string& file) {
  std::ifstream in(std::string(KESTROVE_SOURCE_DIR) + "/" + file);
  json scene = json::parse(in);
  for (json& entry : scene["renderData"][0]["data"]["entries"]) {
    if (entry[0] == 5008) entry[2] = 160;
    if (entry[0] == 5009) entry[2] = 90;
    // The film aspect must change together with the size, since it sets the vertical scale of the
    // picture.
    if (entry[0] == 6006) entry[2] = 160.0 / 90.0;
  }
  return scene;
}

json* FindSceneObject(json& objects, const std::string& name) {
  for (json& object : objects) {
    if (object["name"] == name) return &object;
    if (object.contains("children"))
      if (json* found = FindSceneObject(object["children"], name)) return found;
  }
  return nullptr;
}

int StageRunTest::Run(const json& scene, const std::string& file, std::string& output) {
  const std::filesystem::path path = root_ / file;
  std::ofstream(path) << scene.dump(1);
  // Without this, a run that stops before writing its record would leave the previous run's lines
  // for RenderRecord.
  std::filesystem::remove(root_ / "renders.txt");
  return RunShellCommand(RunnerCommandLine(root_, (root_ / "plugin").string()) + " --scene '" + path.string() +
                             "' --output '" + (root_ / "run").string() + "' --wait-limit 0 --render-record '" +
                             (root_ / "renders.txt").string() + "' 2>&1",
                         output);
}

std::vector<std::string> StageRunTest::RenderRecord() const {
  std::ifstream in(root_ / "renders.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace integration_test
