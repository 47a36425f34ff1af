// Mesh documents built as JSON with nlohmann json.
#include "model_documents.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

namespace catalogue_maker {
namespace {

using nlohmann::json;

// Builds mesh documents as JSON text out of plain numbers. Boxes go through AppendBox, which adds
// to four parallel arrays, so several boxes can share one mesh; the lens builder fills the same
// kind of arrays with rings of points. A face lists indices into the vertex array, uvs run in step
// with vertices, and face_materials in step with faces, so each pair must grow together. Nodes
// mark named places on the finished model.
json Xyz(double x, double y, double z) { return {{"x", x}, {"y", y}, {"z", z}}; }

json Node(const char* name, double x, double y, double z, double rotationY) {
  return {{"name", name}, {"transform", {{"position", Xyz(x, y, z)}, {"rotation", Xyz(0, rotationY, 0)}}}};
}

// Appends one axis-aligned box (4 vertices per face so each face has its own uvs).
void AppendBox(json& vertices, json& uvs, json& faces, json& faceMaterials, double x0, double y0, double z0, double x1,
               double y1, double z1, int material, int topMaterial) {
  // The corners of each face run counter-clockwise seen from outside, which gives outward normals.
  // This holds only while x0 < x1, y0 < y1 and z0 < z1; swapped bounds would turn faces inside
  // out.
  const double corners[6][4][3] = {
      {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},  // front
      {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}},  // back
      {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},  // left
      {{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}},  // right
      {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}},  // top
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},  // bottom
  };
  const double faceUvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int f = 0; f < 6; ++f) {
    // The index of this face's first vertex, taken from the array and not from zero, so a second
    // box in the same mesh starts at 24.
    const int base = static_cast<int>(vertices.size());
    for (int c = 0; c < 4; ++c) {
      vertices.push_back({corners[f][c][0], corners[f][c][1], corners[f][c][2]});
      // Each face takes its own sixth of the atlas.
      uvs.push_back({(f + faceUvs[c][0]) / 6.0, faceUvs[c][1]});
    }
    faces.push_back({base, base + 1, base + 2, base + 3});
    faceMaterials.push_back(f == 4 ? topMaterial : material);
  }
}

}  // namespace

std::string MakeBodyMeshDocument(double width, double height, double depth, double lensX, double lensY) {
  json vertices = json::array(), uvs = json::array(), faces = json::array(), faceMaterials = json::array();
  // The box is centred in x and y and reaches back from z = 0. A body 0.5 wide, 0.2 high and 0.6
  // deep spans x -0.25 to 0.25, y -0.1 to 0.1 and z -0.6 to 0, which puts BoxOrigin at (0, -0.1,
  // -0.3). The top face takes material 1, the other five material 0.
  AppendBox(vertices, uvs, faces, faceMaterials, -width / 2, -height / 2, -depth, width / 2, height / 2, 0, 0, 1);
  json document = {
      {"materials", {{{"index", 0}, {"name", "Chassis"}}, {{"index", 1}, {"name", "Vents"}}}},
      {"meshes",
       {{{"name", "Body"},
         {"transform", {{"scale", Xyz(1, 1, 1)}, {"position", Xyz(0, 0, 0)}}},
         {"vertices", vertices},
         {"uvs", uvs},
         {"faces", faces},
         {"face_materials", faceMaterials}}}},
      {"nodes",
       {Node("BoxOrigin", 0, -height / 2, -depth / 2, 0), Node("Direction_Projection", lensX, lensY, 0.02, 0)}},
  };
  return document.dump();
}

// With 24 segments, vertices 0 to 23 are the mount ring, 24 to 47 the front ring and 48 the centre
// of the glass. Fewer than three segments enclose no area. The mount end has no cap.
std::string MakeLensMeshDocument(double diameter, double length, int segments) {
  json vertices = json::array(), uvs = json::array(), faces = json::array(), faceMaterials = json::array();
  const double radius = diameter / 2;
  // Barrel: a ring at the mount (z = 0) and one at the front (z = length), front towards +z in the
  // lens's own frame.
  for (int ring = 0; ring < 2; ++ring) {
    for (int i = 0; i < segments; ++i) {
      const double a = 2 * std::numbers::pi * i / segments;
      vertices.push_back({radius * std::cos(a), radius * std::sin(a), ring * length});
      uvs.push_back({static_cast<double>(i) / segments, static_cast<double>(ring)});
    }
  }
  for (int i = 0; i < segments; ++i) {
    // The modulo closes the ring: of 24 panels the last one joins 23 to 0 and, at the front, 47 to
    // 24.
    const int j = (i + 1) % segments;
    faces.push_back({i, j, segments + j, segments + i});
    faceMaterials.push_back(0);
  }
  // Front glass: a fan of triangles around a centre vertex, slightly recessed.
  const int centre = static_cast<int>(vertices.size());
  vertices.push_back({0, 0, length * 0.98});
  uvs.push_back({0.5, 0.5});
  for (int i = 0; i < segments; ++i) {
    // The glass reuses the barrel's front ring as its rim, so only the centre vertex is new and
    // the recess makes a shallow cone.
    faces.push_back({centre, segments + i, segments + (i + 1) % segments});
    faceMaterials.push_back(1);
  }
  json document = {
      {"materials", {{{"index", 0}, {"name", "LensOff"}}, {{"index", 1}, {"name", "LensOn"}}}},
      {"meshes",
       {{{"name", "Barrel"}, {"vertices", vertices}, {"uvs", uvs}, {"faces", faces}, {"face_materials", faceMaterials}}}},
      {"nodes", {Node("Dir", 0, 0, length, 0)}},
  };
  return document.dump();
}

// Unlike the body, the frame stands on y = 0 and rises to its height. With a width of 0.82 and a
// bar of 0.035 the left bar spans x -0.41 to -0.375.
std::string MakeFrameMeshDocument(double width, double height, double depth, double bar) {
  json meshes = json::array();
  // Two meshes (the side bars and the top and bottom bars), each placed by its own transform.
  for (int part = 0; part < 2; ++part) {
    // Fresh arrays for each mesh, because face indices count from the start of their own vertex
    // list.
    json vertices = json::array(), uvs = json::array(), faces = json::array(), faceMaterials = json::array();
    if (part == 0) {
      AppendBox(vertices, uvs, faces, faceMaterials, -width / 2, 0, -depth, -width / 2 + bar, height, 0, 0, 0);
      AppendBox(vertices, uvs, faces, faceMaterials, width / 2 - bar, 0, -depth, width / 2, height, 0, 0, 0);
    } else {
      AppendBox(vertices, uvs, faces, faceMaterials, -width / 2, 0, -depth, width / 2, bar, 0, 0, 0);
      AppendBox(vertices, uvs, faces, faceMaterials, -width / 2, height - bar, -depth, width / 2, height, 0, 0, 0);
    }
    // The rails sit 0.001 higher through their transform alone, so a reader that ignores mesh
    // transforms places them wrongly.
    meshes.push_back({{"name", part == 0 ? "Sides" : "Rails"},
                      {"transform", {{"scale", Xyz(1, 1, 1)}, {"position", Xyz(0, part == 0 ? 0.0 : 0.001, 0)}}},
                      {"vertices", vertices},
                      {"uvs", uvs},
                      {"faces", faces},
                      {"face_materials", faceMaterials}});
  }
  json document = {{"materials", {{{"index", 0}, {"name", "Steel"}}}},
                   {"meshes", meshes},
                   {"nodes", {Node("BoxOrigin", 0, 0, -depth / 2, 0)}}};
  return document.dump();
}

std::string MakeProceduralDocument(const vellum_core::Procedural3DPreset& preset) {
  return vellum_core::WriteProcedural3DPreset(preset);
}

}  // namespace catalogue_maker
