// The projection parts of a projector or of one stacked machine: the standard light
// "ProjectionLight" that casts the picture and the OpenBox volume that shows the frustum with the
// slide on its far face. Any thread; off the main thread the slide material is only looked up.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "scene/generated_build_state.h"

namespace cinema {


// Adds the volume "Projection" and the light under `parent` when each qualifies; shifts in image
// widths, the lens centre offsets added.
void AddCatalogueProjectionParts(const ProjectionPartsContext& context, BaseObject* parent, Float shiftX, Float shiftY);
// The same with the volume "Custom_OpenBox" and no lens centre offsets.
void AddCustomProjectionParts(const ProjectionPartsContext& context, BaseObject* parent, Float shiftX, Float shiftY);

// A new standard light (rectangular spot, hard shadows, visible, at (0, 0, -0.00001)) named
// "ProjectionLight"; null when it cannot be allocated.
BaseObject* CreateProjectionLight();
// Leaves `a`, `b` and every non-null entry of `others` out of the light (100000 with flags 15,
// 100001 = 1). Only for a light, and only when there is something to list.
void SetLightExclusionList(BaseObject* light, BaseObject* a, BaseObject* b, const std::vector<BaseObject*>& others);
// Sizes the OpenBox from the throw ratio, aspect and shifts (non-finite values take their defaults),
// adds its display tag and, with a document and the slide on, the slide material restricted to
// "diapo" (GetOrCreateSlideMaterial, which makes or claims one only on the main thread).
void SetupOpenBox(BaseObject* box, BaseObject* generator, BaseDocument* document, Float throwRatio, Float aspect,
                  Float shiftX, Float shiftY, Bool slideOnVolume);

}  // namespace cinema
