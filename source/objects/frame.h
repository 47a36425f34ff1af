// The Frame generator (hidden from the menus): a projector frame cage of twelve chamfered bars.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kFrameObjectId = 1067521;

// Parameters (centimetres).
enum : Int32 {
  kFrameWidth = 2000,      // Float, default 200
  kFrameHeight = 2001,     // Float, default 200
  kFrameDepth = 2002,      // Float, default 200
  kFrameThickness = 2003,  // Float, default 9
};

class FrameObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new FrameObject(); }
  // Writes the defaults (nothing for a clone); false without a container.
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  // A new polygon object with a Phong tag; null for a non-positive size or when the host fails.
  // Built on every call.
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

// Registers the object; the host's result.
Bool RegisterFrame();

}  // namespace cinema
