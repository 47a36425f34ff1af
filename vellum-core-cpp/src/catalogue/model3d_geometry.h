// Geometry of a catalogue 3D model (a mesh document or a procedural document) in metres, the lenient
// number rule of mesh documents, the mesh document reader and the per-snapshot geometry cache.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/procedural_preset.h"

namespace vellum_core {

// Reading stops at these counts, bounding what a damaged document can take.
constexpr size_t kMaxModelPoints = 2000000;
constexpr size_t kMaxModelPolygons = 4000000;
constexpr int32_t kMaxMaterialIndex = 4095;

struct Model3DGeometry {
  std::vector<std::array<double, 3>> points;     // all meshes, after each mesh's transform
  std::vector<std::array<double, 2>> uvs;        // one per point, or empty
  std::vector<std::array<int32_t, 4>> polygons;  // point indices; the fourth is -1 for a triangle
  std::vector<int32_t> faceMaterials;            // one per polygon (-1: none), or empty
  std::vector<std::string> materialNames;        // slot names by material index
  bool hasBoxOrigin = false;
  std::array<double, 3> boxOrigin{0, 0, 0};
  double boxOriginRotationY = 0;
  bool hasLensDirection = false;
  std::array<double, 3> lensDirection{0, 0, 0};
  bool isProcedural = false;
  Procedural3DPreset procedural;
};

// Per snapshot: model name to geometry, or to null for a model whose reading failed. Entries are
// never removed or replaced, so a handed-out geometry stays valid while the cache lives.
struct Model3DGeometryCache {
  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<const Model3DGeometry>> entries;
};

// The number rule of mesh documents: a JSON number is its value; a text gives the number at its start
// (0 when there is none); true 1, false 0; an object or array 0; a missing value (null pointer) or
// null gives `fallback`, and so does a value that is not finite.
double JsonNumberOr(const nlohmann::json* value, double fallback);

// An index by the number rule, truncated toward zero; `fallback` when it does not fit int32.
int32_t JsonIndexOr(const nlohmann::json* value, int32_t fallback);

// Reads a Model3D document (mesh or procedural). Null for a parse error, a procedural document that
// the preset reader refuses, or a mesh document without a point and without a marker node. Never
// throws for bad input.
std::unique_ptr<Model3DGeometry> ParseModel3DDocument(std::string_view text);

}  // namespace vellum_core
