// What the Projector Builder saves, computed from its design: the procedural preset record in metres
// and degrees, and the unbranded chassis picture that accompanies a saved projector body.
#pragma once

#include <string>

#include "models/chassis_painter.h"
#include "catalogue/procedural_model.h"
#include "catalogue/procedural_preset.h"

namespace vellum_core {

constexpr int32_t kBuilderPictureSize = 2048;

// The preset of a normalised scene-space (centimetre) design and its placement: a projector keeps
// the body size and the placement's clamped mount centre, a lens its type, diameter and three
// lengths (all / 100, metres) and its rotation in degrees; everything else keeps the record's
// defaults. `name` is stored as typed.
Procedural3DPreset MakeBuilderPreset(const ProceduralModel& sceneModel, const LensPlacement& placement, bool isLens,
                                     std::string name);

// The chassis picture of a saved projector body: body size, clamped mount centre and lens diameter
// in metres, 2048 pixels, never branded. Empty when the painter refuses the size.
GreyPicture PaintBuilderChassisPicture(const ProceduralModel& sceneModel, const LensPlacement& placement);

}  // namespace vellum_core
