// The sample catalogue: invented brands, series, projectors, lenses with throw-ratio formulas and
// image-circle polygons, relations with priorities and default flags, accessories and frames with
// stacking limits, materials, 3D models (mesh and procedural documents) and textures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace catalogue_maker {

struct SampleCatalogueOptions {
  int projectorCount = 48;        // at least 1
  int relationsPerProjector = 0;  // 0: three to seven per projector with interchangeable lenses
  uint32_t seed = 20240611;       // the same options always give the same catalogue
  int revision = 1;               // 2: every model's brightness, power and label revised, all else equal
};

// Options of a large catalogue: `projectors` models with more than ten lenses each on average.
SampleCatalogueOptions ScaledCatalogueOptions(int projectors);

// Writes a new plain catalogue database at `path` (replacing a file there).
bool WriteSampleCatalogue(const std::filesystem::path& path, const SampleCatalogueOptions& options,
                          std::string* error);

}  // namespace catalogue_maker
