// The projector's execution passes (priorities 1000, 4999 and 5001) and what they use: the display
// scale 60027 that follows the scene's extent with hysteresis, the process-wide scene-extent slot,
// the reach of the projector's light into that extent, and the three questions the scene hook's
// light budget asks (camera-mapped mode, whether a projector maps through cameras, its unit count).
// The passes run on evaluation threads, several projectors at once; the extent slot is the only
// shared state and is guarded by its mutex.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kPassBodyMaterials = 1000;
inline constexpr Int32 kPassRegistryAndPivot = 4999;
inline constexpr Int32 kPassViewport = 5001;
// How long a filled scene-extent slot serves its document.
inline constexpr Int32 kSceneExtentValidMs = 200;

// The display scale wanted for a light reach (cm): the first of 2, 2.3, 2.645, ... (x 1.15) that
// reaches max(reach / 2000, 1) x 1.1, capped at 25.
Float WantedDisplayScale(Float reach);
// The scale to store, given the wanted one and the stored 60027 (`present` false when absent):
// a smaller wanted scale is taken only when the stored one is more than two steps and 1 % too
// large. False when the stored scale stays.
Bool NextDisplayScale(Float wanted, Bool present, Float stored, Float& next);

// Updates 60027 from the scene's extent and the reach of the projector's light; a changed scale
// marks the data dirty and asks for a redraw of the active view. Nothing without object, document,
// container, extent or a positive reach. Any thread.
void UpdateSceneDisplayScale(BaseObject* object, BaseDocument* document);

// The world box of the document's objects, recomputed when another document asks (by identity,
// its serial), the host clock went back or 200 ms passed. True when some object has an extent.
Bool GetCachedSceneExtent(BaseDocument* document, Vector& min, Vector& max);
// Forgets the slot (the next request refills it). Tests and module end.
void ForgetCachedSceneExtent();

// The largest distance, along its direction, from a light (type 5102) of the hierarchy to the
// farthest corner of the box; 0 when none is positive. Depth first over the node, its children and
// its following siblings, with the global matrices the host gives them.
Float MaxLightReachInBox(BaseObject* first, const Vector& min, const Vector& max);
// Widens (min, max) by the world box of every object of the hierarchy that is shown in the editor,
// is not an endless element (types 5104, 5105, 5106, 5121, 5122) and has a box; the first box sets
// `valid`. Children of skipped objects are still visited.
void AccumulateSceneExtent(BaseObject* first, Vector& min, Vector& max, Bool& valid);

// The preference "camera-mapped projection" (on by default).
Bool IsCameraMappingMode();
// False when the preference is off; else true for a null or containerless object, and otherwise
// unless the projector keeps a real light (9021).
Bool UsesCameraMapping(const BaseObject* object);
// The stacked machines of the projector's generated tree (Null children of its root carrying
// 60020); at least 1.
Int32 CountStackUnits(const BaseObject* object);

}  // namespace cinema
