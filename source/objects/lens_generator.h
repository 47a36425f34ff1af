// The Lens Generator (hidden from the menus): a procedural projector lens with its "Glass"
// polygon selection.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kLensGeneratorObjectId = 1068748;

// Parameters (centimetres).
enum : Int32 {
  kLensGenType = 1000,       // Int32: 0 straight, 1 bent by 90 degrees, 2 bent by 180 degrees
  kLensGenDiameter = 1001,   // Float, default 10
  kLensGenLength1 = 1002,    // Float, default 20
  kLensGenLength2 = 1003,    // Float, default 20
  kLensGenLength3 = 1004,    // Float, default 15
  kLensGenSegments = 1005,   // Int32, default 24
  kLensGenBendSteps = 1006,  // Int32, default 1
};

class LensGeneratorObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new LensGeneratorObject(); }
  // Writes the defaults (nothing for a clone); false without a container.
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  // After a parameter edit (19): raises L1 of a 90-degree lens to D / 2 and L2 of a 180-degree lens
  // to D + 1 when D >= L2, so that the lens builds again; then the default handling.
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  // A new polygon object with a Phong tag and the "Glass" selection; null for invalid parameters or
  // when the host fails. Built on every call.
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

// Registers the object; the host's result.
Bool RegisterLensGenerator();

}  // namespace cinema
