// Fuzz target: a Model3D document through the mesh reader and the procedural preset reader; a preset
// that reads must also survive its own writer and read back to the same values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/model3d_geometry.h"
#include "catalogue/procedural_preset.h"

namespace {

// Hands the same bytes to two independent readers, so an input may pass either, both or neither.
// Refused input ends without a check, while accepted input must meet the limits and index rules
// below. The trap does not depend on NDEBUG, as assert would.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The view copies nothing and has no terminating zero, so readers must rely on its length.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto geometry = vellum_core::ParseModel3DDocument(text)) {
    Check(geometry->points.size() <= vellum_core::kMaxModelPoints);
    Check(geometry->polygons.size() <= vellum_core::kMaxModelPolygons);
    Check(geometry->uvs.empty() || geometry->uvs.size() == geometry->points.size());
    Check(geometry->faceMaterials.empty() || geometry->faceMaterials.size() == geometry->polygons.size());
    for (const auto& polygon : geometry->polygons) {
      for (int corner = 0; corner < 4; ++corner) {
        const int32_t index = polygon[corner];
        // Only the fourth corner may be -1: with 4 points, 0, 1, 2, -1 passes, while -1 in an
        // earlier corner or an index of 4 traps.
        Check((corner == 3 && index == -1) || (index >= 0 && static_cast<size_t>(index) < geometry->points.size()));
      }
    }
  }

  vellum_core::Procedural3DPreset preset;
  if (vellum_core::ReadProcedural3DPreset(text, preset, nullptr)) {
    vellum_core::Procedural3DPreset back;
    Check(vellum_core::ReadProcedural3DPreset(vellum_core::WriteProcedural3DPreset(preset), back, nullptr));
    Check(back.kind == preset.kind && back.name == preset.name);
    const auto& a = preset.model;
    const auto& b = back.model;
    if (preset.kind == vellum_core::kPresetKindLens) {
      // Exact equality means the writer must keep every digit of these numbers; a NaN would also
      // trap.
      Check(a.lensType == b.lensType && a.diameter == b.diameter && a.l1 == b.l1 && a.l2 == b.l2 && a.l3 == b.l3 &&
            a.rotationDeg == b.rotationDeg);
    } else {
      Check(a.width == b.width && a.height == b.height && a.depth == b.depth && a.mountX == b.mountX &&
            a.mountY == b.mountY);
    }
  }
  return 0;
}
