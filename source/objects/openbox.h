// The OpenBox generator (hidden from the menus): the projection-volume mesh with its "diapo" slide face.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kOpenBoxObjectId = 1067570;

// Parameters (scene units; corners in the mesh frame: distance, horizontal, vertical).
enum : Int32 {
  kOpenBoxWidth = 2000,         // Float, default 100
  kOpenBoxHeight = 2001,        // Float, default 100
  kOpenBoxDistance = 2002,      // Float, default 100
  kOpenBoxOffsetH = 2003,       // Float, default 0
  kOpenBoxOffsetV = 2004,       // Float, default 0
  kOpenBoxSlide = 2005,         // Bool, default true
  kOpenBoxCorner0 = 2010,       // Vector, 2010 .. 2013, written by the owner only
  kOpenBoxCornerScale = 2014,   // Float, read as 1 when absent
  kOpenBoxCameraInside = 2015,  // Bool, read as false when absent
};

class OpenBoxObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new OpenBoxObject(); }
  // Writes 2000 .. 2005 (nothing for a clone); false without a container.
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  // A new polygon object (points written as X = -horizontal, Y = vertical, Z = -distance); with the
  // slide, a "diapo" selection of the last polygon and a UVW tag. Null for a non-positive size or
  // when the host fails. Built on every call.
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

// Registers the object; the host's result.
Bool RegisterOpenBox();

}  // namespace cinema
