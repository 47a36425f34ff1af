// Upkeep of the plugin materials of a document: the material-strength preferences written into
// every Body and Part material, and the removal of plugin materials that no projector or Projector
// Builder needs and no texture tag uses. Main thread only; both passes are idempotent.
#pragma once

#include <set>
#include <vector>

#include "cinema/cinema.h"
#include "catalogue/projector_database.h"

namespace cinema {

// Main thread: gives every plugin material of the document the current strength preferences
// (Part: luminance brightness 2301 = plain strength; Body: 2301 = 0, texture mixing 2303 = 1,
// texture strength 2302 = textured strength), sending one update message per changed material.
// Nothing for a null document or off the main thread.
void ReapplyMaterialPreferences(BaseDocument* document);

// Main thread: removes and frees the plugin materials (Body and Part materials whose name nothing
// needs, lens-on copies whose projector is gone) that no texture tag of the object tree or of its
// generated objects uses. No undo step, nothing reported. Nothing for a null document or off the
// main thread; works without a catalogue (then only casing and builder names are needed).
void PurgePluginMaterials(BaseDocument* document);

// Writes the Float parameter when it differs from the stored one by 1e-6 or more; whether it wrote.
Bool SetFloatIfChanged(BaseList2D* material, Int32 id, Float value);

// Appends the material names that `first`, its following siblings and all their descendants need.
// `catalogue` may be null.
void CollectNeededMaterialNames(BaseObject* first, const vellum_core::ProjectorDatabase* catalogue,
                                std::set<String>& names);

// Appends the Labels of a catalogue model's slot materials (off, then lit), untinted.
void CollectModelSlotMaterialNames(const vellum_core::ProjectorDatabase& catalogue, const std::string& model3DName,
                                   std::set<String>& names);

// Adds the material of every texture tag of `first`, its following siblings, their descendants and
// their deform and generated caches.
void CollectTextureTagMaterials(BaseObject* first, std::set<const BaseMaterial*>& materials);

}  // namespace cinema
