// A person types 1e308 into a size of the example stage (a custom lens, the screen, a custom body): the
// runner still renders it, and the renderer's ray hierarchy over the stage stays split (its record's
// "hierarchy" line) instead of collapsing into one leaf that every ray tests triangle by triangle.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "stage_run.h"

namespace {

using nlohmann::json;

class HugeGeometryRender : public integration_test::StageRunTest {
 protected:
  HugeGeometryRender() : StageRunTest("huge_geometry_render") {}
};

TEST_F(HugeGeometryRender, TheRayHierarchyStaysSplit) {
  const struct {
    const char* what;
    const char* object;
    int key;
  } cases[] = {
      {"custom lens L1", "Projector right", 5203},
      {"custom body width", "Projector right", 5102},
      {"screen width", "Screen", 1100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json scene = SmallStage();
    json* object = FindObject(scene["objects"], c.object);
    ASSERT_NE(object, nullptr);
    json& entries = (*object)["data"]["entries"];
    bool set = false;
    for (json& entry : entries)
      if (entry[0] == c.key) {
        if (entry[1] == "vector") entry[2][0] = 1e308;
        else entry[2] = 1e308;
        set = true;
      }
    if (!set) entries.push_back({c.key, "real", 1e308});
    std::string output;
    ASSERT_EQ(Run(scene, "huge.scene.json", output), 0) << output;
    EXPECT_NE(output.find("Render (160 x 90): "), std::string::npos) << output;
    // On average at most 8 triangles a leaf: the build splits every node above 8 whose triangles it
    // can tell apart.
    const std::regex hierarchy("hierarchy ([0-9]+) triangles in ([0-9]+) leaves, at most ([0-9]+) in one");
    int lines = 0;
    for (const std::string& line : RenderRecord()) {
      std::smatch m;
      if (!std::regex_match(line, m, hierarchy)) continue;
      ++lines;
      const long triangles = std::stol(m[1].str()), leaves = std::stol(m[2].str());
      EXPECT_GT(triangles, 300) << line;
      EXPECT_GE(leaves * 8, triangles) << line;
    }
    EXPECT_EQ(lines, 1);
  }
}

}  // namespace
