// The cube body and the Lens Generator object of a procedural casing.
#include "objects/procedural_casing_objects.h"

#include <cmath>

#include "objects/lens_generator.h"

namespace cinema {

// Builds the cube body and the lens so that they meet at z = offset.z: the cube is centred on its
// position, so half the depth is added (depth 110 at offset 0 spans z 0 to 110), while the lens
// sits on that front plane.
BaseObject* CreateBodyCube(const vellum_core::ProceduralModel& model, const Vector& offset) {
  BaseObject* cube = BaseObject::Alloc(5159);
  if (!cube) return nullptr;
  if (BaseContainer* bc = cube->GetDataInstance()) bc->SetVector(1100, Vector(model.width, model.height, model.depth));
  Matrix ml;
  ml.off = Vector(offset.x, offset.y, offset.z + model.depth / 2);
  cube->SetMl(ml);
  return cube;
}

BaseObject* CreateLensObject(const vellum_core::ProceduralModel& model, const vellum_core::LensPlacement& placement,
                             const Vector& offset) {
  BaseObject* lens = BaseObject::Alloc(kLensGeneratorObjectId);
  if (!lens) return nullptr;
  lens->SetName(String("Lens"));
  if (BaseContainer* bc = lens->GetDataInstance()) {
    bc->SetInt32(kLensGenType, model.lensType);
    bc->SetFloat(kLensGenDiameter, model.diameter);
    bc->SetFloat(kLensGenLength1, placement.baseLength);
    bc->SetFloat(kLensGenLength2, model.l2);
    bc->SetFloat(kLensGenLength3, model.l3);
  }
  // A pitch of pi turns the lens's z axis away from the body. The position is set afterwards
  // because this assignment replaces the whole matrix.
  Matrix ml = HPBToMatrix(Vector(0, M_PI, -placement.angle));
  ml.off = Vector(placement.mountX + offset.x, placement.mountY + offset.y, offset.z);
  lens->SetMl(ml);
  return lens;
}

}  // namespace cinema
