// The Model3D mesh document reader: materials, meshes with their transforms, texture coordinates,
// faces with their materials, and the "BoxOrigin" and lens-direction marker nodes.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "catalogue/model3d_geometry.h"

namespace vellum_core {
namespace {

using nlohmann::json;

// Builds a Model3DGeometry from JSON text in passes whose order matters. A procedural document
// goes to its own reader. For a mesh document the points of all meshes are first joined into one
// list, because the texture coordinates are checked against its length and the faces need each
// mesh's offset into it. Members of the wrong kind are mostly treated like absent ones, so a
// flawed part costs that part rather than the whole model.
const json* Member(const json& object, const char* key) { return FindJsonMember(object, key); }

// A member of another kind is reported like a missing one, so callers need just one null test.
const json* ArrayMember(const json& object, const char* key) {
  const json* member = Member(object, key);
  return member != nullptr && member->is_array() ? member : nullptr;
}

const json* ObjectMember(const json& object, const char* key) {
  const json* member = Member(object, key);
  return member != nullptr && member->is_object() ? member : nullptr;
}

// Component `index` of an array element; null when the element is not an array or is too short.
const json* Component(const json& element, size_t index) {
  if (!element.is_array() || index >= element.size()) return nullptr;
  return &element[index];
}

// Each axis falls back on its own: {"y": 2} with a fallback of 1 gives 1, 2, 1.
std::array<double, 3> ReadXyz(const json* object, double fallback) {
  if (object == nullptr || !object->is_object()) return {fallback, fallback, fallback};
  return {JsonNumberOr(Member(*object, "x"), fallback), JsonNumberOr(Member(*object, "y"), fallback),
          JsonNumberOr(Member(*object, "z"), fallback)};
}

struct MeshTransform {
  std::array<double, 3> scale{1, 1, 1};
  std::array<double, 3> position{0, 0, 0};
};

MeshTransform ReadMeshTransform(const json& mesh) {
  MeshTransform transform;
  if (const json* t = ObjectMember(mesh, "transform")) {
    // The fallbacks are the neutral values, 1 for scale and 0 for position, so a partial transform
    // leaves the other axes as they are.
    transform.scale = ReadXyz(Member(*t, "scale"), 1);
    transform.position = ReadXyz(Member(*t, "position"), 0);
  }
  return transform;
}

void ReadMaterials(const json& materials, Model3DGeometry& geometry) {
  for (const json& material : materials) {
    if (!material.is_object()) continue;
    const int32_t index = JsonIndexOr(Member(material, "index"), -1);
    const json* name = Member(material, "name");
    // The upper bound is tested before the resize below, so a huge index cannot force a huge
    // allocation.
    if (index < 0 || index > kMaxMaterialIndex || name == nullptr || !name->is_string()) continue;
    // Indices may come in any order and with gaps: index 3 on an empty list makes four entries. A
    // repeated index overwrites the earlier name.
    if (geometry.materialNames.size() < static_cast<size_t>(index) + 1) geometry.materialNames.resize(index + 1);
    geometry.materialNames[index] = name->get<std::string>();
  }
}

// Points of every mesh; records each mesh's first-vertex offset (-1: no vertex).
void ReadPoints(const json& meshes, Model3DGeometry& geometry, std::vector<int64_t>& offsets) {
  // Skipped meshes get an entry too, because ReadPolygons looks offsets up by the mesh's position
  // in the array.
  offsets.assign(meshes.size(), -1);
  for (size_t m = 0; m < meshes.size(); ++m) {
    const json& mesh = meshes[m];
    if (!mesh.is_object()) continue;
    const json* vertices = ArrayMember(mesh, "vertices");
    if (vertices == nullptr) continue;
    // With scale (-2, 1, 1) and position (10, 20, 30), vertex (1, 2, 3) becomes (1*2-30, 2+20,
    // 3+10), which is (-28, 22, 13).
    const MeshTransform t = ReadMeshTransform(mesh);
    for (const json& vertex : *vertices) {
      // Set at the first vertex, not before the loop, so an empty vertex list keeps -1. Meshes of
      // 4, 0 and 3 vertices get the offsets 0, -1 and 4.
      if (offsets[m] < 0) offsets[m] = static_cast<int64_t>(geometry.points.size());
      // A malformed vertex still adds a point, with 0 for what is missing; dropping it would shift
      // the face indices of every vertex behind it.
      const double ex = JsonNumberOr(Component(vertex, 0), 0);
      const double ey = JsonNumberOr(Component(vertex, 1), 0);
      const double ez = JsonNumberOr(Component(vertex, 2), 0);
      // The document's position z shifts x and its x shifts z; scale signs are dropped.
      geometry.points.push_back({ex * std::fabs(t.scale[0]) - t.position[2], ey * std::fabs(t.scale[1]) + t.position[1],
                                 ez * std::fabs(t.scale[2]) + t.position[0]});
      // Meshes not reached keep the offset -1, and faces that name a cut-off vertex fail the range
      // test in ReadPolygons.
      if (geometry.points.size() >= kMaxModelPoints) return;
    }
  }
}

// Coordinates belong to points purely by their position in the joined list, so this must run after
// ReadPoints.
void ReadUvs(const json& meshes, Model3DGeometry& geometry) {
  geometry.uvs.reserve(geometry.points.size());
  for (const json& mesh : meshes) {
    // The break in the inner loop leaves only that loop; this one ends the walk over the meshes.
    if (geometry.uvs.size() >= geometry.points.size()) break;
    if (!mesh.is_object()) continue;
    const json* uvs = ArrayMember(mesh, "uvs");
    if (uvs == nullptr) continue;
    for (const json& uv : *uvs) {
      geometry.uvs.push_back({JsonNumberOr(Component(uv, 0), 0), JsonNumberOr(Component(uv, 1), 0)});
      if (geometry.uvs.size() >= geometry.points.size()) break;
    }
  }
  // For 7 points, 9 pairs are cut to 7 and kept, but 5 are all discarded: if one mesh lacks its
  // pairs, those of later meshes would land on the wrong points.
  if (!geometry.uvs.empty() && geometry.uvs.size() != geometry.points.size()) {
    geometry.uvs.clear();
    // Clearing alone would keep the memory reserved above.
    geometry.uvs.shrink_to_fit();
  }
}

void ReadPolygons(const json& meshes, const std::vector<int64_t>& offsets, Model3DGeometry& geometry) {
  const int64_t pointCount = static_cast<int64_t>(geometry.points.size());
  // The bound is the joined point list, because the indices tested already include the mesh's
  // offset.
  const auto inRange = [pointCount](int64_t index) { return index >= 0 && index < pointCount; };
  for (size_t m = 0; m < meshes.size(); ++m) {
    const int64_t offset = offsets[m];
    // A set offset also proves that the mesh is an object, as ReadPoints sets one only for
    // objects.
    if (offset < 0) continue;
    const json& mesh = meshes[m];
    const json* faces = ArrayMember(mesh, "faces");
    if (faces == nullptr) continue;
    const json* faceMaterials = ArrayMember(mesh, "face_materials");
    for (size_t j = 0; j < faces->size(); ++j) {
      const json& face = (*faces)[j];
      // Index sums are taken in 64 bits so that no document value can overflow them.
      const int64_t a = offset + JsonIndexOr(Component(face, 0), 0);
      const int64_t b = offset + JsonIndexOr(Component(face, 1), 0);
      const int64_t c = offset + JsonIndexOr(Component(face, 2), 0);
      // One bad index among the first three drops the face, while a bad fourth only turns a quad
      // into a triangle.
      if (!inRange(a) || !inRange(b) || !inRange(c)) continue;
      // The -1 in fourth place marks a triangle.
      std::array<int32_t, 4> polygon{static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c), -1};
      const json* fourth = Component(face, 3);
      // An explicit null counts as absent. JsonIndexOr would turn it into 0 and add the mesh's
      // first point as a fourth corner.
      if (fourth != nullptr && !fourth->is_null()) {
        const int64_t d = offset + JsonIndexOr(fourth, 0);
        if (inRange(d)) polygon[3] = static_cast<int32_t>(d);
      }
      geometry.polygons.push_back(polygon);
      if (faceMaterials != nullptr) {
        // Fills in for polygons of earlier meshes without materials, keeping both lists parallel:
        // after 10 such polygons, the first material here becomes entry 10.
        geometry.faceMaterials.resize(geometry.polygons.size() - 1, -1);
        // Looked up by the face's place in the document, so dropped faces do not shift the
        // materials of later ones.
        const json* material = j < faceMaterials->size() ? &(*faceMaterials)[j] : nullptr;
        geometry.faceMaterials.push_back(JsonIndexOr(material, -1));
      }
      if (geometry.polygons.size() >= kMaxModelPolygons) return;
    }
  }
}

// The first node of each kind wins. A marker without a position still counts as found, at 0, 0, 0.
void ReadNodes(const json& nodes, Model3DGeometry& geometry) {
  for (const json& node : nodes) {
    if (geometry.hasBoxOrigin && geometry.hasLensDirection) break;
    if (!node.is_object()) continue;
    const json* name = Member(node, "name");
    if (name == nullptr || !name->is_string()) continue;
    const std::string& text = name->get_ref<const std::string&>();
    const json* transform = ObjectMember(node, "transform");
    const json* position = transform ? Member(*transform, "position") : nullptr;
    if (text == "BoxOrigin" && !geometry.hasBoxOrigin) {
      geometry.hasBoxOrigin = true;
      geometry.boxOrigin = ReadXyz(position, 0);
      const json* rotation = transform ? ObjectMember(*transform, "rotation") : nullptr;
      geometry.boxOriginRotationY = rotation ? JsonNumberOr(Member(*rotation, "y"), 0) : 0;
    } else if ((text == "Direction_Projection" || text == "Dir") && !geometry.hasLensDirection) {
      geometry.hasLensDirection = true;
      geometry.lensDirection = ReadXyz(position, 0);
    }
  }
}

}  // namespace

// The fallback stands for absent, null and non-finite values. A value that is present but not
// numeric, such as an array or "abc", gives 0 instead, and "2.5mm" gives 2.5.
double JsonNumberOr(const json* value, double fallback) {
  if (value == nullptr || value->is_null()) return fallback;
  double result = 0;
  if (value->is_number()) {
    result = value->get<double>();
  } else if (value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    char* end = nullptr;
    result = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) result = 0;
  } else if (value->is_boolean()) {
    result = value->get<bool>() ? 1 : 0;
  }
  // Text such as "inf" or "1e999" converts to a non-finite number, which would spread into the
  // coordinates computed from it.
  return std::isfinite(result) ? result : fallback;
}

// Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
int32_t JsonIndexOr(const json* value, int32_t fallback) {
  const double number = std::trunc(JsonNumberOr(value, fallback));
  // Converting a double outside the int32_t range is undefined behaviour, so the range is tested
  // first; 3000000000 gives the fallback.
  if (!(number >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        number <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    return fallback;
  }
  return static_cast<int32_t>(number);
}

std::unique_ptr<Model3DGeometry> ParseModel3DDocument(std::string_view text) {
  try {
    // The first false turns off parse exceptions, so a syntax error comes back as a discarded
    // value.
    const json root = json::parse(text.begin(), text.end(), nullptr, false, false);
    if (root.is_discarded()) return nullptr;

    auto geometry = std::make_unique<Model3DGeometry>();
    if (const json* format = Member(root, "format");
        format != nullptr && format->is_string() && format->get_ref<const std::string&>() == kProcedural3DFormat) {
      // The preset reader gets the original text, not the parsed root. If it refuses, the document
      // fails instead of being read as meshes.
      if (!ReadProcedural3DPreset(text, geometry->procedural, nullptr)) return nullptr;
      geometry->isProcedural = true;
      return geometry;
    }

    if (const json* materials = ArrayMember(root, "materials")) ReadMaterials(*materials, *geometry);
    if (const json* meshes = ArrayMember(root, "meshes")) {
      std::vector<int64_t> offsets;
      ReadPoints(*meshes, *geometry, offsets);
      ReadUvs(*meshes, *geometry);
      ReadPolygons(*meshes, offsets, *geometry);
      // ReadPolygons pads only up to the last mesh that has materials; this covers the polygons
      // behind it. A document without any face materials keeps the list empty.
      if (!geometry->faceMaterials.empty()) geometry->faceMaterials.resize(geometry->polygons.size(), -1);
    }
    if (const json* nodes = ArrayMember(root, "nodes")) ReadNodes(*nodes, *geometry);

    // A document without points is still useful when it holds a marker node.
    if (geometry->points.empty() && !geometry->hasBoxOrigin && !geometry->hasLensDirection) return nullptr;
    return geometry;
  } catch (const std::exception&) {
    // Out of memory on a huge document: treated like an unreadable model.
    return nullptr;
  }
}

}  // namespace vellum_core
