// The Projector Builder's saved record and picture from a normalised centimetre design.
#include "models/builder_preset.h"

namespace vellum_core {

// Converts a centimetre design into what gets saved: a preset record in metres and, for a
// projector body, a painted picture. Both take the mount centre from the placement, so record and
// picture agree on it.
Procedural3DPreset MakeBuilderPreset(const ProceduralModel& sceneModel, const LensPlacement& placement, bool isLens,
                                     std::string name) {
  Procedural3DPreset preset;
  preset.name = std::move(name);
  ProceduralModel& model = preset.model;
  if (isLens) {
    preset.kind = kPresetKindLens;
    model.lensType = sceneModel.lensType;
    // Lengths are divided by 100, so 25 cm is stored as 0.25, while the rotation is an angle and
    // is copied unchanged.
    model.diameter = sceneModel.diameter / 100;
    model.l1 = sceneModel.l1 / 100;
    model.l2 = sceneModel.l2 / 100;
    model.l3 = sceneModel.l3 / 100;
    model.rotationDeg = sceneModel.rotationDeg;
  } else {
    preset.kind = kPresetKindProjector;
    model.width = sceneModel.width / 100;
    model.height = sceneModel.height / 100;
    model.depth = sceneModel.depth / 100;
    model.mountX = placement.mountX / 100;
    model.mountY = placement.mountY / 100;
  }
  return preset;
}

// Passes metres, because the painter multiplies by 100 again to get its island centimetres. The
// final false leaves out the lettering.
GreyPicture PaintBuilderChassisPicture(const ProceduralModel& sceneModel, const LensPlacement& placement) {
  return PaintProceduralBodyTexture(sceneModel.width * 0.01, sceneModel.height * 0.01, sceneModel.depth * 0.01,
                                    placement.mountX * 0.01, placement.mountY * 0.01, sceneModel.diameter * 0.01,
                                    kBuilderPictureSize, false);
}

}  // namespace vellum_core
