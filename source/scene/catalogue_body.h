// The visible projector of a catalogue generator: the "BoxOrigin" root with body, lens and chassis,
// their Phong, selection and material tags, then the stack units and projection parts. Custom
// generators (5000 not 0) are handed to BuildCustomBody. Runs inside the generator's build on any
// thread; materials are only looked up off the main thread.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "projector/model_record.h"
#include "scene/generated_build_state.h"

namespace cinema {

// The root Null, or null without a data container or when the root cannot be allocated.
// `modelRecord` may be null (a record is then filled from the catalogue); an invalid record counts
// as no model. `lensReference` may be null. New objects only; the generator is not written.
BaseObject* BuildCatalogueBody(BaseObject* generator, const ModelRecord* modelRecord, LensReference* lensReference);

// A Phong tag (5612) with 1001 = 1 and 1002 = the angle in radians as the object's first tag.
// Nothing for a null object or when the tag cannot be made.
void AddPhongTag(BaseObject* object, Float angleDegrees);
// A texture tag with the catalogue material of `materialId` (no selection). Nothing for a null object
// or document, an id below 1 or a material that cannot be had.
void AddCatalogueMaterialTag(BaseObject* object, BaseDocument* document, Int32 materialId, Bool isBody,
                             const Vector& tint);
// Per slot in order, a polygon selection "MaterialZone <slot index>" and a texture tag restricted to
// it, behind the object's existing tags. A lit slot uses `lensOnMaterial` when given. Polygon indices
// that are negative or not below the object's polygon count are left out of the selection.
void AddMaterialZoneTags(BaseObject* object, BaseDocument* document, const std::vector<MeshPart>& slots, Bool lensLit,
                         BaseMaterial* lensOnMaterial);
// The material linked in the generator's 9011 when its own link 1067157 points back to the
// generator; null otherwise.
BaseMaterial* GetLensOnMaterial(const BaseObject* generator, BaseDocument* document);

}  // namespace cinema
