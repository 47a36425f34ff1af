// The projector's slide material (a standard material 5703 linked in the projector's 9010): made,
// found, adopted, cloned and named here, with its channels and its picture shader (the Test Pattern,
// a "Slide image" bitmap or a "Slide colour" flat colour) set for the slide mode. Changes happen on
// the host's main thread only; the readers at the end run on any thread.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Where the picture sits: in the transparency channel (a real light shines through the volume's
// slide face) or in the luminance channel (camera-mapped projection).
enum class SlideMode { kTransparency, kLuminance };

// Luminance when camera-mapped projection (preference 1050) is on and the projector does not keep a
// real light (9021 off) or has no parameter container; otherwise transparency. Any thread.
SlideMode GetSlideMode(const BaseObject* projector);

// The shader link of a slide material for one mode: 8002 (luminance) or 8003 (transparency).
struct ShaderLinkSlot {
  BaseMaterial* material = nullptr;
  Bool luminance = false;

  Int32 LinkId() const;
  // Links `shader` in the slot when the link holds something else, or again when `force` is set;
  // either way then sends the update message to shader and material and updates the material.
  // Main thread; nothing for a null material or shader.
  void Assign(BaseShader* shader, Bool force) const;
};

// The projector's slide material. Finds the linked one (a material owned by another projector, as
// after a copy, is replaced by a hidden clone owned by this one), else adopts an unowned
// "Diapositive_Matrice_Standard" or "Diapositive_Matrice_RS", else makes a new one with a Test
// Pattern. Off the main thread only an existing material owned by this projector or by nobody is
// returned, unclaimed. Null for a null projector, no container or document, a failed allocation.
BaseMaterial* GetOrCreateSlideMaterial(BaseObject* projector, BaseDocument* document);

// "Diapositive_" followed by the projector's name ("Diapositive_" for null).
String SlideMaterialName(const BaseObject* projector);

// The material's owner link 1067157 := projector and the projector's 9010 := material. Main thread;
// nothing when either is null or has no container.
void ClaimSlideMaterial(BaseObject* projector, BaseMaterial* material);

// Moves the picture shader to the mode's link and sets the channel switches (luminance mode also
// 500 = 11 and 2301 = brightness); one update message and material update when something changed.
// Main thread and a standard material only.
void SetSlideChannels(BaseMaterial* material, Bool luminance, Float brightness);

// Puts the projector's picture source into the material: the picture file 4012 through a "Slide
// image" bitmap shader, else the Test Pattern, or with the slide off a "Slide colour" flat colour.
// Main thread only; a shader that cannot be allocated leaves the rest as it was.
void SetupSlideShader(BaseObject* projector, BaseMaterial* material);

// Re-checks the slide mode, the brightness 5013 and the picture source of the projector's linked
// slide material and sets the shader up again only when the linked one no longer fits. Main thread,
// a projector object in a document with a linked material; otherwise nothing.
void RefreshSlideShader(BaseObject* projector);

// The projector colour 4010; white (1, 1, 1) when the object or its container is missing. Any thread.
Vector GetProjectorColour(const BaseObject* projector);
// The slide picture file 4012; empty when the object or its container is missing. Any thread.
Filename GetSlideImagePath(const BaseObject* projector);

}  // namespace cinema
