// Plugin materials: the materials the module makes in the user's document for custom casings,
// catalogue parts and each projector's lens-on copy. A plugin material is found again by its name
// and the module's marker (Int32 entry 1070099): a material without the marker is the user's and is
// never adopted or changed; when such a material has the name, a new marked material is made beside
// it. Materials are created, repaired, marked, cloned and renamed only on the main thread; off the
// main thread a lookup returns an existing plugin material or null.
#pragma once

#include <string>

#include "cinema/cinema.h"
#include "catalogue/procedural_model.h"

namespace vellum_core {
struct PbrMaterialRecord;
}

namespace cinema {

// The marker entry of a plugin material and its values.
inline constexpr Int32 kPluginMaterialMarkerId = 1070099;
enum class PluginMaterialKind : Int32 { None = 0, Body = 1, Part = 2, LensOn = 3 };
// Link entry of a lens-on copy naming its projector; also the projector's type id.
inline constexpr Int32 kLensOnOwnerLinkId = 1067157;
// Projector parameters read here.
enum : Int32 {
  kProjectorColour = 4010,          // Vector, casing colour (white: no tint)
  kProjectorLensOnMaterial = 9011,  // link to the projector's lens-on copy
};

// The identity of a custom casing (centimetres; colour RGB 0..1, white means no tint).
struct CasingKey {
  Float width = 80;
  Float height = 40;
  Float depth = 110;
  Float lensX = 0;
  Float lensY = 0;
  Float lensDiameter = 10;
  Bool branded = true;
  Vector colour{1, 1, 1};
};

// The casing key of a projector's data container: the settled casing (9040 on and all of 9041
// positive: 9041, 9042, 9043 taken as they stand) or the custom body 5102 .. 5104, lens 5202 and its
// offsets 5204, 5205 clamped to the face, colour 4010. Defaults for a null container.
CasingKey GetCasingKey(const BaseContainer* data);
// "Custom Casing WxHxD lens d at x,y" (one decimal each with a decimal point whatever the process
// locale, at most 111 characters), " unbranded" when not branded, then the tint suffix.
String CasingName(const CasingKey& key);
Bool SameCasing(const CasingKey& a, const CasingKey& b);
// The UTF-8 name with " #RRGGBB" appended unless every channel is at least 0.999 (a channel that is
// not a number counts as below).
String MaterialNameWithTint(const std::string& name, const Vector& colour);
// "#RRGGBB", "RRGGBB" or with two further characters (not examined): true and the colour 0..1.
Bool ParseHexColour(const std::string& text, Vector& colour);

// The marker of a material (0 for null or an unmarked material).
Int32 GetPluginMaterialKind(const BaseList2D* mat);
// The first material of the document with this name that carries the marker; null when none. On the
// main thread the answer comes from an index of the document's plugin materials, refilled from the
// list when a name is not in it or its material no longer answers; a user's reordering of two marked
// materials of one name is not noticed until then.
BaseMaterial* FindPluginMaterial(BaseDocument* doc, const String& name);

// While one is open on a thread other than the main thread, FindPluginMaterial on its document
// answers from an index of the document's materials by name instead of reading every material's
// name: every projector's body build asks for its materials, and every projector adds materials of
// its own (its slide and lens-on copies), so reading them all per lookup grows with the square of the
// projectors. (The main thread keeps an index of its own, above.) The scoped index is checked against
// the material list (order, addresses and data change counts) when the scope opens and again when
// the list's head changed; a name that has several marked materials, or none in the index, is looked
// up by reading the list, so the answer is the one the full read gives. Open it around a batch of
// lookups made while the materials do not change: a projector's body build. Scopes nest; on the main
// thread a scope does nothing.
class PluginMaterialLookupScope {
 public:
  explicit PluginMaterialLookupScope(BaseDocument* doc);
  ~PluginMaterialLookupScope();
  PluginMaterialLookupScope(const PluginMaterialLookupScope&) = delete;
  PluginMaterialLookupScope& operator=(const PluginMaterialLookupScope&) = delete;

 private:
  BaseDocument* previous_;
};

// The casing material of the key: found by name and marker, else made on the main thread (two
// Projector DB Texture shaders in the colour and luminance links, marker Body, hidden in the
// managers, inserted at the head). Null for a null document, or when none exists and the caller is
// off the main thread or the host fails.
BaseMaterial* GetOrCreateCasingMaterial(BaseDocument* doc, const CasingKey& key);
// A new Projector DB Texture shader painting the casing (sizes in metres), or null.
BaseShader* CreateCasingTextureShader(const CasingKey& key);

// The catalogue material (Label plus the tint suffix) of an IdPbrMaterial, marker Body for a
// projector's own body material, else Part. A found textured material whose colour link lost its
// shader is repaired on the main thread. Null for a null document, an id below 1, no catalogue, no
// record, an empty Label, or when none exists and the caller is off the main thread or the host fails.
BaseMaterial* GetOrCreateCatalogueMaterial(BaseDocument* doc, Int32 idPbrMaterial, Bool isBody, const Vector& tint);
// A new Projector DB Texture shader for a catalogue texture, or null.
BaseShader* CreateCatalogueTextureShader(const vellum_core::PbrMaterialRecord& record, const Vector& tint);
// The preview-size step (parameter 500) for a catalogue texture: 6 for up to 64 pixels ... 13 above
// 4096; 10 for an id below 1 or a picture that cannot be loaded or decoded.
Int32 TexturePreviewSize(Int32 idTexture);
// Main thread only: makes sure the projector's link 9011 holds its own lens-on copy of the catalogue
// material (marker LensOn, owner link to the projector), named "LensOn_" + the projector's name,
// with the projector's colour in 2100 and 2300 and brightness 2301 = 1. Sends MSG_UPDATE only when a
// value changed. Nothing for a null projector or document, or off the main thread.
void EnsureLensOnMaterial(BaseObject* projector, BaseDocument* doc, Int32 idPbrMaterial);

// A texture tag (UVW projection) with the material, restricted to a selection when the name is not
// empty, inserted after `pred` (first when null). Null when the tag cannot be made.
BaseTag* AddTextureTag(BaseObject* op, BaseMaterial* mat, const String& selection, BaseTag* pred);
// Display colour always used (907 = 2) with the colour (908).
void SetDisplayColour(BaseObject* op, const Vector& colour);

// The Projector Builder's casing: body size, clamped mount centre and lens diameter, unbranded and
// white.
CasingKey BuilderCasingKey(const vellum_core::ProceduralModel& model, const vellum_core::LensPlacement& placement);
String BuilderCasingName(const vellum_core::ProceduralModel& model, const vellum_core::LensPlacement& placement);
BaseMaterial* GetOrCreateBuilderCasingMaterial(const vellum_core::ProceduralModel& model,
                                               const vellum_core::LensPlacement& placement, BaseDocument* doc);
// Puts the builder's casing material on the body (a texture tag), or a white display colour when
// there is no such material; nothing for a null body.
void ApplyBuilderCasingMaterial(const vellum_core::ProceduralModel& model, const vellum_core::LensPlacement& placement,
                                BaseObject* body, BaseDocument* doc);

}  // namespace cinema
