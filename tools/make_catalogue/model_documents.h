// Model3D documents for the sample catalogue: mesh documents of projector bodies, lenses and frames
// (metres, front at z = 0, the body towards negative z) and procedural documents.
#pragma once

#include <string>

#include "catalogue/procedural_preset.h"

namespace catalogue_maker {

// A box body with per-face texture coordinates, material slots "Chassis" and "Vents", a "BoxOrigin"
// node at the body's base centre and a "Direction_Projection" node at the lens mount.
std::string MakeBodyMeshDocument(double width, double height, double depth, double lensX, double lensY);

// A lens barrel of `segments` sides with its front glass: slots "LensOff" (barrel) and "LensOn"
// (glass) and a "Dir" node at the front.
std::string MakeLensMeshDocument(double diameter, double length, int segments);

// A rectangular stacking frame of four bars, written as two meshes with their own transforms.
std::string MakeFrameMeshDocument(double width, double height, double depth, double bar);

// A procedural document (body with lens mount, or lens).
std::string MakeProceduralDocument(const vellum_core::Procedural3DPreset& preset);

}  // namespace catalogue_maker
