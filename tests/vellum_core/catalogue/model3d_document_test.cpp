// The Model3D document reader: transforms, faces and their materials, texture coordinates, marker
// nodes, procedural documents, the number rule and the reading caps.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalogue/model3d_geometry.h"

namespace {

using namespace vellum_core;
using Polygon = std::array<int32_t, 4>;

// Feeds small JSON documents as text to ParseModel3DDocument and compares the geometry it builds;
// a null result means that the text held nothing usable. Meshes are appended to shared lists of
// points, polygons, texture coordinates and face materials, so several cases use two meshes to
// show how the second depends on what the first left there. The number conversions are also called
// directly, and the last test builds documents long enough to reach the limits.
std::unique_ptr<Model3DGeometry> Parse(const std::string& text) { return ParseModel3DDocument(text); }

const char* const kTriangleMesh = R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]})";

TEST(Model3DDocument, TransformDropsScaleSignsAndSwapsPositionAxes) {
  auto g = Parse(R"({"meshes": [{"transform": {"scale": {"x": -2, "y": 1, "z": 1},
                    "position": {"x": 1, "y": 2, "z": 3}}, "vertices": [[1, 1, 1]]}]})");
  ASSERT_TRUE(g);
  ASSERT_EQ(g->points.size(), 1u);
  EXPECT_EQ(g->points[0], (std::array<double, 3>{-1, 3, 2}));
}

TEST(Model3DDocument, FacesOfLaterMeshesAreOffset) {
  auto g = Parse(std::string("{\"meshes\": [") + kTriangleMesh + "," + kTriangleMesh + "]}");
  ASSERT_TRUE(g);
  // The first mesh brings three points, so 0, 1, 2 of the second become 3, 4, 5. The closing -1
  // marks a triangle, which has no fourth corner.
  EXPECT_EQ(g->polygons, (std::vector<Polygon>{{0, 1, 2, -1}, {3, 4, 5, -1}}));
}

TEST(Model3DDocument, FaceRules) {
  // With three points the valid indices are 0 to 2. The first three corners are needed: a missing
  // or unusable one is read as 0, but one that is out of range, -1 included, drops the face. The
  // fourth is optional, and a null or out-of-range one just leaves a triangle.
  const struct {
    const char* faces;
    std::vector<Polygon> expected;
  } cases[] = {
      {"[[0, 1, 2, 3]]", {{0, 1, 2, -1}}},      // fourth index out of range: a triangle
      {"[[0, 1, 5]]", {}},                      // an index out of range drops the face
      {"[[0, 1, 2, null]]", {{0, 1, 2, -1}}},
      {"[[\"0\", \"1\", \"2\"]]", {{0, 1, 2, -1}}},
      {"[[2, 1]]", {{2, 1, 0, -1}}},            // a missing index is 0
      {"[[-1, 0, 1]]", {}},
      {"[[4294967296, 0, 1]]", {{0, 0, 1, -1}}},  // beyond int32: the fallback 0
      {"[[1e300, 0, 1]]", {{0, 0, 1, -1}}},
  };
  for (const auto& c : cases) {
    auto g = Parse(std::string(R"({"meshes": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": )") + c.faces + "}]}");
    // The points alone make a geometry, so it must exist even where the face is dropped.
    ASSERT_TRUE(g) << c.faces;
    EXPECT_EQ(g->polygons, c.expected) << c.faces;
  }
}

TEST(Model3DDocument, FaceThatIsNotAnArrayIsADegenerateTriangleAtTheOffset) {
  auto g = Parse(R"({"meshes": [{"vertices": [[0,0,0],[0,0,0],[0,0,0],[0,0,0]]},
                   {"vertices": [[0,0,0],[0,0,0]], "faces": [7]}]})");
  ASSERT_TRUE(g);
  // The first mesh has four points, so the offset is 4. The 7 is not taken as an index: each
  // corner is read as 0 and then shifted to 4.
  EXPECT_EQ(g->polygons, (std::vector<Polygon>{{4, 4, 4, -1}}));
}

TEST(Model3DDocument, UvsMustCoverEveryPoint) {
  auto partial = Parse(R"({"meshes": [{"vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,0],[2,0,0],[2,1,0]],
                          "uvs": [[0,0],[1,0],[0,1],[1,1],[0.5,0.5]]}]})");
  ASSERT_TRUE(partial);
  // Six points but five pairs: the coordinates are dropped altogether, not padded.
  EXPECT_TRUE(partial->uvs.empty());
  auto split = Parse(R"({"meshes": [{"vertices": [[0,0,0],[1,0,0]], "uvs": [[0,0],[1,0]]},
                        {"vertices": [[0,1,0]], "uvs": [[0.5, "0.25"]]}]})");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->uvs, (std::vector<std::array<double, 2>>{{0, 0}, {1, 0}, {0.5, 0.25}}));
  // Coordinates are concatenated: a mesh's extra pairs cover the next mesh's points.
  auto spill = Parse(R"({"meshes": [{"vertices": [[0,0,0],[1,0,0]], "uvs": [[0,0],[1,0],[9,9]]},
                        {"vertices": [[0,1,0]], "uvs": [[0.5, 0.25]]}]})");
  ASSERT_TRUE(spill);
  // Four pairs meet three points. The list is cut to three, so the last point gets the surplus
  // pair of the first mesh and its own pair falls away.
  EXPECT_EQ(spill->uvs, (std::vector<std::array<double, 2>>{{0, 0}, {1, 0}, {9, 9}}));
}

TEST(Model3DDocument, FaceMaterialsFillWithMinusOne) {
  auto g = Parse(R"({"meshes": [
      {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
      {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2],[0,1,2],[2,1,0]], "face_materials": [1, "2"]}]})");
  ASSERT_TRUE(g);
  // Four faces in order: the first mesh lists no materials, the second gives 1 and the text "2",
  // and its third face has no entry.
  EXPECT_EQ(g->faceMaterials, (std::vector<int32_t>{-1, 1, 2, -1}));
  auto none = Parse(std::string("{\"meshes\": [") + kTriangleMesh + "]}");
  // With no materials in any mesh the list stays empty instead of being filled with -1.
  EXPECT_TRUE(none->faceMaterials.empty());
}

TEST(Model3DDocument, MaterialNamesByIndex) {
  auto g = Parse(R"({"materials": [{"index": 2, "name": "Glass"}, {"index": 5000, "name": "Far"},
                   {"index": 0, "name": 3}, {"index": -1, "name": "Neg"}], "meshes": [)" +
                 std::string(kTriangleMesh) + "]}");
  ASSERT_TRUE(g);
  // Index 2 sizes the list, leaving empty names before it. The entry for 0 has a number as its
  // name and stays empty, while 5000 and -1 are ignored, so a stray index cannot stretch the list.
  EXPECT_EQ(g->materialNames, (std::vector<std::string>{"", "", "Glass"}));
}

TEST(Model3DDocument, MarkerNodesWithoutMeshesMakeAGeometry) {
  auto g = Parse(R"({"nodes": [{"name": "BoxOrigin", "transform": {"position": {"x": 1, "y": 2, "z": 3},
                   "rotation": {"y": 90}}}, {"name": "BoxOrigin", "transform": {"position": {"x": 9}}},
                   {"name": "Dir", "transform": {"position": {"z": -4}}}]})");
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->points.empty());
  EXPECT_TRUE(g->hasBoxOrigin);
  // The first node of a name wins, so the later BoxOrigin with x = 9 changes nothing.
  EXPECT_EQ(g->boxOrigin, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(g->boxOriginRotationY, 90);
  EXPECT_TRUE(g->hasLensDirection);
  // Coordinates that the node leaves out are 0.
  EXPECT_EQ(g->lensDirection, (std::array<double, 3>{0, 0, -4}));
}

TEST(Model3DDocument, DocumentsWithoutGeometryGiveNothing) {
  // These run from broken text to valid JSON without usable content, such as a node whose name is
  // no marker. Each must give null, and an exception would fail the test.
  for (const char* text : {"", "{", "[1,2]", "{}", R"({"meshes": []})", R"({"meshes": 5, "nodes": [{"name": "X"}]})",
                           "// comment\n{\"nodes\": [{\"name\": \"Dir\"}]}"}) {
    EXPECT_FALSE(Parse(text)) << text;
  }
}

TEST(Model3DDocument, ProceduralDocumentsGoThroughThePresetReader) {
  auto g = Parse(R"({"format": "orvex.procedural3d", "kind": "lens", "lens": {"type": "bent90", "diameter": 0.2}})");
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->isProcedural);
  // A procedural document is kept as a description in procedural, so no points are made here.
  EXPECT_TRUE(g->points.empty());
  EXPECT_EQ(g->procedural.kind, kPresetKindLens);
  EXPECT_EQ(g->procedural.model.lensType, kLensTypeBent90);
  EXPECT_FALSE(Parse(R"({"format": "orvex.procedural3d", "kind": "box"})"));
}

TEST(Model3DDocument, NumberRule) {
  using nlohmann::json;
  // The fallback -7 cannot be mistaken for a converted 0. Text without a number, objects and
  // arrays give 0, whereas null, NaN and overflow give the fallback. Leading spaces and trailing
  // letters are skipped, so "  3.25abc" gives 3.25.
  const struct {
    json value;
    double expected;
  } cases[] = {{json(2.5), 2.5},     {json("  3.25abc"), 3.25}, {json("abc"), 0}, {json(true), 1},
               {json(false), 0},     {json::object(), 0},       {json::array(), 0}, {json(nullptr), -7},
               {json("nan"), -7},    {json("1e999"), -7}};
  for (const auto& c : cases) EXPECT_EQ(JsonNumberOr(&c.value, -7), c.expected) << c.value.dump();
  EXPECT_EQ(JsonNumberOr(nullptr, -7), -7);
  const json big = 3e9;
  // 3,000,000,000 is above the int32 maximum of 2,147,483,647, so the fallback is returned instead
  // of a wrapped value.
  EXPECT_EQ(JsonIndexOr(&big, -1), -1);
  const json negative = -2.9;
  // The fraction is cut towards zero; rounding down would give -3.
  EXPECT_EQ(JsonIndexOr(&negative, 0), -2);
}

TEST(Model3DDocument, ReadingStopsAtThePointAndPolygonCaps) {
  // Elements that are not arrays are cheap: a vertex [0, 0, 0] and a degenerate face at the offset.
  std::string vertices;
  for (size_t i = 0; i < kMaxModelPoints + 10; ++i) vertices += i ? ",0" : "0";
  auto points = Parse(R"({"meshes": [{"vertices": [)" + vertices + R"(]}, {"vertices": [[1,1,1]]}]})");
  ASSERT_TRUE(points);
  // The first mesh alone passes the limit by ten, so neither its surplus nor the second mesh's
  // point is kept.
  EXPECT_EQ(points->points.size(), kMaxModelPoints);

  std::string faces;
  for (size_t i = 0; i < kMaxModelPolygons + 10; ++i) faces += i ? ",0" : "0";
  auto polygons = Parse(R"({"meshes": [{"vertices": [[0,0,0]], "faces": [)" + faces + R"(], "face_materials": [3]}]})");
  ASSERT_TRUE(polygons);
  EXPECT_EQ(polygons->polygons.size(), kMaxModelPolygons);
  // Materials follow the polygons that were kept, not those in the document: the single entry 3
  // goes to the first, and the others are filled with -1.
  EXPECT_EQ(polygons->faceMaterials.size(), kMaxModelPolygons);
  EXPECT_EQ(polygons->faceMaterials[0], 3);
  EXPECT_EQ(polygons->faceMaterials[1], -1);
}

}  // namespace
