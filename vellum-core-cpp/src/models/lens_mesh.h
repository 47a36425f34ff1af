// The closed lens mesh of the Lens Generator: a circular tube that leaves the body along +Z, may bend
// towards +X by 90 degrees or fold back by 180 degrees, and ends in a stepped front ring with a
// domed glass whose polygons form the "Glass" selection.
#pragma once

#include "models/scene_mesh.h"

namespace vellum_core {

constexpr const char* kGlassSelectionName = "Glass";

// The Lens Generator's parameters (scene units, centimetres) with their defaults.
struct LensGeneratorParameters {
  int32_t type = 0;        // 0 straight, 1 bent by 90 degrees, 2 bent by 180 degrees
  double diameter = 10;    // D; the tube radius is D / 2
  double l1 = 20;          // rise along +Z before the first bend; the whole length of a straight lens
  double l2 = 20;          // run after the first bend
  double l3 = 15;          // drop after the second bend of a 180-degree lens
  int32_t segments = 24;   // around the circumference; below 3 counts as 3, above kMaxLensSegments as that
  int32_t bendSteps = 1;   // 1 mitred bends; 2 or more rounded bends of that many steps; below 1 counts as 1,
                           // above kMaxLensBendSteps as that
};

// The most segments around the tube: a lens with 256 already looks round in any close-up (the
// default is 24); every segment adds a point and a polygon to each ring (at most 138 rings).
constexpr int32_t kMaxLensSegments = 256;
// The most steps of one rounded bend: 64 steps turn a 90-degree bend by under 1.5 degrees each,
// finer than any shading shows; every step adds a ring of N points.
constexpr int32_t kMaxLensBendSteps = 64;

// The coupling applied after the user set a parameter: a 90-degree lens raises L1 to D / 2, a
// 180-degree lens raises L2 to D + 1 when D >= L2. Returns true when it changed a value.
bool CoupleLensParameters(LensGeneratorParameters& parameters);

// The rules a lens must meet to be built (D > 0; L1 > 0 for types 0 and 2; L2 > 0 for types 1 and 2;
// L1 >= D / 2 for type 1; D < L2 and L3 > 0 for type 2); non-finite sizes fail too. A type other than
// 0, 1 or 2 passes here and is refused by BuildLensMesh.
bool LensParametersValid(const LensGeneratorParameters& parameters);

// Fills `mesh` (emptied first; no UVWs) with the lens; triangles are written (a, b, c, c). Returns
// false for a type other than 0, 1 or 2. `glassStart` receives the index of the first glass polygon
// (the glass is always the last 2 N polygons). N counts as 3 to kMaxLensSegments and S as 1 to
// kMaxLensBendSteps (values outside are taken to the nearer end).
bool BuildLensMesh(int32_t type, double diameter, double l1, double l2, double l3, int32_t segments,
                   int32_t bendSteps, SceneMesh& mesh, int32_t& glassStart);

// What the Lens Generator object builds: the validity rules, then BuildLensMesh. False (and an empty
// mesh) when the parameters are invalid. Pure; any thread.
bool BuildLensGeneratorMesh(const LensGeneratorParameters& parameters, SceneMesh& mesh, int32_t& glassStart);

}  // namespace vellum_core
