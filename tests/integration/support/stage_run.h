// The example stage (examples/stage.scene.json) as a test edits it and gives it to the built runner:
// the scene as JSON at a small render size, its objects found by name, and a run of the runner on the
// edited file in the scratch folder with the renderer's record of the run.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell_command.h"

namespace integration_test {

// The scene file `file` of the source tree (a path from its root) as JSON, rendered at 160 x 90
// pixels (film aspect 16:9), so a run stays quick.
nlohmann::json SmallScene(const std::string& file);
// The object named `name` among `objects` and their children; null when none is.
nlohmann::json* FindSceneObject(nlohmann::json& objects, const std::string& name);

class StageRunTest : public RunnerScratchTest {
 protected:
  explicit StageRunTest(std::string name) : RunnerScratchTest(std::move(name)) {}

  // The example stage rendered small (SmallScene).
  static nlohmann::json SmallStage() { return SmallScene("examples/stage.scene.json"); }
  static nlohmann::json* FindObject(nlohmann::json& objects, const std::string& name) {
    return FindSceneObject(objects, name);
  }

  // Writes `scene` as `file` in the scratch folder and runs the runner on it as scripts/run does, with
  // its pictures in <scratch>/run and its render record in <scratch>/renders.txt. Returns the exit code
  // (-1 when it did not exit); its standard output and error together in `output`.
  int Run(const nlohmann::json& scene, const std::string& file, std::string& output);
  // The render record of the last Run, one entry a line.
  std::vector<std::string> RenderRecord() const;
};

}  // namespace integration_test
