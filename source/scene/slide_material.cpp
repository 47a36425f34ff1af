// The slide material: its finding, adoption, cloning and creation, its channel switches and its
// picture shader. Relies on the projector's parameters and state (projector/), the camera-mapping
// preference and the Test Pattern shader type.
#include "scene/slide_material.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/projector_prefs.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "shader/testpattern_shader.h"

namespace cinema {
namespace {

// A projector and its slide material are tied by two links, one in each container, and ownership
// is decided by the link in the material. Lookup goes from the linked material to an adoptable one
// to a new one, and claims the result on the main thread. Setup then switches the channels for the
// slide mode and puts a bitmap, pattern or flat colour shader into that mode's link. Refresh makes
// the same channel check but repeats the shader setup only when the linked shader no longer
// matches the projector's state. Document changes stay behind main-thread checks, and updates are
// sent only after a real change.
constexpr Int32 kOwnerLink = 1067157;
constexpr Int32 kLuminanceShaderLink = 8002;
constexpr Int32 kTransparencyShaderLink = 8003;
constexpr Int32 kChannelColour = 0;
constexpr Int32 kChannelLuminance = 1;
constexpr Int32 kChannelTransparency = 2;
constexpr Int32 kChannelReflection = 3;
constexpr Int32 kPreviewSize = 500;
constexpr Int32 kPreviewSizeNew = 12;
constexpr Int32 kPreviewSizeLuminance = 11;
constexpr Int32 kLuminanceBrightness = 2301;
constexpr Int32 kTransparencyColour = 2400;
constexpr Int32 kTransparencyBrightness = 2401;
constexpr Int32 kTransparencyRefraction = 1005;
constexpr Int32 kTransparencyMode = 2403;
// The file and the colour share id 1000 in different shader types, so a shader's type has to be
// known before this id is read.
constexpr Int32 kShaderFile = 1000;         // bitmap shader: the picture file
constexpr Int32 kShaderColour = 1000;       // colour shader: the colour
constexpr Int32 kShaderBrightness = 1001;   // colour shader: its brightness
const char* const kSlideNamePrefix = "Diapositive_";
const char* const kAdoptableNames[] = {"Diapositive_Matrice_Standard", "Diapositive_Matrice_RS"};
const char* const kSlideImageName = "Slide image";
const char* const kSlideColourName = "Slide colour";

// A link that does not resolve in the document reads as null, so a material whose projector was
// deleted counts as unowned and can be adopted again.
BaseList2D* OwnerOf(const BaseMaterial* material, const BaseDocument* document) {
  const BaseContainer* own = material->GetDataInstance();
  return own ? own->GetLink(kOwnerLink, document) : nullptr;
}

// The whole name must match: "Diapositive_Matrice_Standard.1" is not adoptable.
Bool IsAdoptableName(const String& name) {
  // Made once: a new projector compares every material of the document with them.
  static const String adoptableNames[] = {String(kAdoptableNames[0]), String(kAdoptableNames[1])};
  // Stops the build when a name is added above without its String counterpart here.
  static_assert(std::size(kAdoptableNames) == std::size(adoptableNames));
  for (const String& adoptable : adoptableNames) {
    if (name == adoptable) return true;
  }
  return false;
}

// The slide brightness 5013 clamped to 0..1; 1 without a container.
Float SlideBrightness(const BaseObject* projector) {
  const BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  // A container without the value also reads as 1; 1.5 becomes 1 and -0.2 becomes 0.
  return data ? std::clamp(data->GetFloat(PROJECTOR_SLIDE_BRIGHTNESS, 1.0), 0.0, 1.0) : 1.0;
}

// Walks the material's own list only; shaders nested inside another shader are not found.
BaseShader* FirstShaderOfType(const BaseMaterial* material, Int32 type) {
  for (BaseShader* shader = material->GetFirstShader(); shader; shader = shader->GetNext()) {
    if (shader->GetType() == type) return shader;
  }
  return nullptr;
}

// The first shader of the type, or a new one of that name at the front of the list; null when it
// cannot be allocated.
BaseShader* FirstOrNewShader(BaseMaterial* material, Int32 type, const char* name) {
  // The search goes by type alone, so a shader of this type under another name is reused and
  // `name` matters only for a new one.
  if (BaseShader* shader = FirstShaderOfType(material, type)) return shader;
  BaseShader* shader = BaseShader::Alloc(type);
  if (!shader) return nullptr;
  shader->SetName(String(name));
  // Insertion hands the shader to the material, which owns it from then on; a link alone would
  // not.
  material->InsertShader(shader);
  return shader;
}

Vector FlatColour(const ProjectorStateInfo& state) {
  return Vector(state.flatColour[0], state.flatColour[1], state.flatColour[2]);
}

void SendUpdate(BaseList2D* node) { node->Message(MSG_UPDATE); }

// Has no thread check of its own: GetOrCreateSlideMaterial calls it on the main thread only.
BaseMaterial* CreateSlideMaterial(BaseObject* projector, BaseDocument* document) {
  BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
  if (!material) return nullptr;
  material->SetName(SlideMaterialName(projector));
  // The starting channel follows the preference alone. For a projector that keeps a real light in
  // camera-mapped mode, SetSlideChannels moves the pattern to the transparency link when the slide
  // is set up or refreshed.
  const Bool luminance = GetPrefCameraMappedProjection();
  auto* standard = static_cast<Material*>(material);
  standard->SetChannelState(kChannelColour, false);
  standard->SetChannelState(kChannelReflection, false);
  standard->SetChannelState(kChannelTransparency, !luminance);
  standard->SetChannelState(kChannelLuminance, luminance);
  if (BaseContainer* bc = material->GetDataInstance()) {
    bc->SetInt32(kPreviewSize, kPreviewSizeNew);
    bc->SetVector(kTransparencyColour, Vector(1, 1, 1));
    bc->SetFloat(kTransparencyBrightness, 1.0);
    bc->SetFloat(kTransparencyRefraction, 1.0);
    bc->SetInt32(kTransparencyMode, 3);
    // If the pattern cannot be allocated, the material is still made and claimed, with an empty
    // shader link.
    if (BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId)) {
      material->InsertShader(pattern);
      bc->SetLink(luminance ? kLuminanceShaderLink : kTransparencyShaderLink, pattern);
    }
  }
  SendUpdate(material);
  material->ChangeNBit(NBIT_OHIDE, true);
  document->InsertMaterial(material);
  // Claimed after insertion, so the projector's link points at a material that is already in the
  // document.
  ClaimSlideMaterial(projector, material);
  return material;
}

}  // namespace

// Transparency is chosen under exactly the condition by which KeepsOwnParts, in the projection
// parts, allows a light and volume. The two tests must change together, or a slide could wait for
// light that is not made.
SlideMode GetSlideMode(const BaseObject* projector) {
  if (!GetPrefCameraMappedProjection()) return SlideMode::kTransparency;
  const BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  return data && data->GetBool(PROJECTOR_KEEP_REAL_LIGHT) ? SlideMode::kTransparency : SlideMode::kLuminance;
}

Int32 ShaderLinkSlot::LinkId() const { return luminance ? kLuminanceShaderLink : kTransparencyShaderLink; }

void ShaderLinkSlot::Assign(BaseShader* shader, Bool force) const {
  BaseContainer* bc = material ? material->GetDataInstance() : nullptr;
  if (!bc || !shader || !GeIsMainThread()) return;
  // A null or foreign shader in the link counts as not linked and is replaced.
  const Bool linked = bc->GetLink(LinkId()) == shader;
  // `force` is for a shader whose contents changed while the link stayed the same; without it such
  // a change would send no update.
  if (linked && !force) return;
  if (!linked) bc->SetLink(LinkId(), shader);
  // The shader is told before the material, so the material's update works with the shader's new
  // contents.
  SendUpdate(shader);
  SendUpdate(material);
  material->Update(true, true);
}

// Equal projector names give equal material names. That does no harm to lookup, which follows the
// links and compares names only for the two adoptable ones.
String SlideMaterialName(const BaseObject* projector) {
  return String(kSlideNamePrefix) + (projector ? projector->GetName() : String());
}

void ClaimSlideMaterial(BaseObject* projector, BaseMaterial* material) {
  BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  BaseContainer* own = material ? material->GetDataInstance() : nullptr;
  // Both containers are checked before the first write, so the pair of links is not left half set.
  if (!data || !own || !GeIsMainThread()) return;
  own->SetLink(kOwnerLink, projector);
  data->SetLink(PROJECTOR_SLIDE_MATERIAL, material);
}

// Callers must accept null, above all off the main thread, where nothing is claimed, cloned or
// created.
BaseMaterial* GetOrCreateSlideMaterial(BaseObject* projector, BaseDocument* document) {
  const BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  if (!data || !document) return nullptr;
  const Bool mainThread = GeIsMainThread();

  // The Mbase filter turns a link to anything but a material into null, which makes the cast
  // valid.
  if (auto* linked = static_cast<BaseMaterial*>(data->GetLink(PROJECTOR_SLIDE_MATERIAL, document, Mbase))) {
    BaseList2D* owner = OwnerOf(linked, document);
    if (owner == projector) return linked;
    // A linked material without an owner is taken over as it is, without a clone.
    if (!owner) {
      if (mainThread) ClaimSlideMaterial(projector, linked);
      return linked;
    }
    // Owned by another projector: this one was copied together with the link.
    if (!mainThread) return nullptr;
    // Example: projector B, copied from A, still links to A's material, whose owner is A. B gets
    // the clone and A keeps the original.
    BaseMaterial* clone = linked->GetClone(0);
    if (!clone) return nullptr;
    clone->ChangeNBit(NBIT_OHIDE, true);
    document->InsertMaterial(clone);
    // The clone's container still carries the other projector as owner; claiming overwrites that,
    // so the next lookup returns the clone directly.
    ClaimSlideMaterial(projector, clone);
    return clone;
  }

  for (BaseMaterial* material = document->GetFirstMaterial(); material; material = material->GetNext()) {
    // Materials owned by a projector are passed over even when the name fits, so adoption does not
    // take one away. Among several free ones the first in document order is used.
    if (!IsAdoptableName(material->GetName()) || OwnerOf(material, document)) continue;
    if (mainThread) ClaimSlideMaterial(projector, material);
    return material;
  }

  return mainThread ? CreateSlideMaterial(projector, document) : nullptr;
}

void SetSlideChannels(BaseMaterial* material, Bool luminance, Float brightness) {
  // The type test comes before the cast to Material, whose channel switches other material types
  // do not have.
  if (!material || material->GetType() != Mmaterial || !GeIsMainThread()) return;
  auto* standard = static_cast<Material*>(material);
  BaseContainer* bc = material->GetDataInstance();
  Bool changed = false;
  // The shader in the other mode's link moves into this mode's link unless that one is taken;
  // either way it leaves the other link.
  const Int32 src = luminance ? kTransparencyShaderLink : kLuminanceShaderLink;
  // Going to luminance, a pattern in 8003 moves to 8002 and 8003 is cleared. If 8002 is already
  // filled its shader stays, and the one from 8003 remains in the material's list, merely
  // unlinked.
  const Int32 dst = luminance ? kLuminanceShaderLink : kTransparencyShaderLink;
  if (BaseList2D* shader = bc ? bc->GetLink(src) : nullptr) {
    if (!bc->GetLink(dst)) bc->SetLink(dst, shader);
    bc->SetLink(src, nullptr);
    changed = true;
  }
  // Colour and reflection are off in both modes, and exactly one of transparency and luminance is
  // on.
  const std::pair<Int32, Bool> switches[] = {{kChannelColour, false},
                                             {kChannelReflection, false},
                                             {kChannelTransparency, !luminance},
                                             {kChannelLuminance, luminance}};
  for (const auto& [channel, on] : switches) {
    // Writing only on a difference keeps `changed` false for a material that is already right,
    // which spares the material update at the end.
    if (standard->GetChannelState(channel) == on) continue;
    standard->SetChannelState(channel, on);
    changed = true;
  }
  // In transparency mode `brightness` is ignored and the luminance values stay as they were.
  if (luminance && bc) {
    if (bc->GetInt32(kPreviewSize) != kPreviewSizeLuminance) {
      bc->SetInt32(kPreviewSize, kPreviewSizeLuminance);
      changed = true;
    }
    // The tolerance keeps rounding differences from causing an update on each call.
    if (std::fabs(bc->GetFloat(kLuminanceBrightness) - brightness) > 1e-6) {
      bc->SetFloat(kLuminanceBrightness, brightness);
      changed = true;
    }
  }
  if (!changed) return;
  SendUpdate(material);
  material->Update(true, true);
}

// Shaders of the other sources stay in the material's list when the source changes and are found
// again by type, so switching back and forth does not make the list grow.
void SetupSlideShader(BaseObject* projector, BaseMaterial* material) {
  if (!material || !GeIsMainThread()) return;
  const Bool luminance = GetSlideMode(projector) == SlideMode::kLuminance;
  SetSlideChannels(material, luminance, SlideBrightness(projector));
  const ShaderLinkSlot slot{material, luminance};
  const ProjectorStateInfo state = ReadProjectorState(projector);
  const Filename file = GetSlideImagePath(projector);

  if (state.showSlide && file.IsPopulated()) {
    BaseShader* image = FirstOrNewShader(material, Xbitmap, kSlideImageName);
    BaseContainer* bc = image ? image->GetDataInstance() : nullptr;
    if (!bc) return;
    // A freshly made shader has no file yet, so it differs here and gets both the path and a
    // forced update.
    const Bool differs = !(bc->GetFilename(kShaderFile) == file);
    if (differs) bc->SetFilename(kShaderFile, file);
    slot.Assign(image, differs);
  } else if (state.showSlide) {
    // Only a pattern already in the material is used; without one the link stays as it is.
    if (BaseShader* pattern = FirstShaderOfType(material, kTestPatternShaderId)) slot.Assign(pattern, false);
  } else {
    BaseShader* flat = FirstOrNewShader(material, Xcolor, kSlideColourName);
    BaseContainer* bc = flat ? flat->GetDataInstance() : nullptr;
    if (!bc) return;
    const Vector colour = FlatColour(state);
    // When colour and brightness already match, the shader only needs linking, and no update goes
    // out if it is linked already.
    if (bc->GetVector(kShaderColour) == colour && bc->GetFloat(kShaderBrightness) == 1.0) {
      slot.Assign(flat, false);
      return;
    }
    bc->SetVector(kShaderColour, colour);
    bc->SetFloat(kShaderBrightness, 1.0);
    // Forced because the link may already hold this shader, and the new colour would then go
    // unannounced.
    slot.Assign(flat, true);
  }
}

void RefreshSlideShader(BaseObject* projector) {
  if (!projector || !projector->IsInstanceOf(kProjectorId) || !GeIsMainThread()) return;
  BaseDocument* document = projector->GetDocument();
  const BaseContainer* data = projector->GetDataInstance();
  if (!document || !data) return;
  // Only the linked material is looked at; adopting, cloning and creating are left to
  // GetOrCreateSlideMaterial.
  auto* material = static_cast<BaseMaterial*>(data->GetLink(PROJECTOR_SLIDE_MATERIAL, document, Mbase));
  if (!material) return;

  const Bool luminance = GetSlideMode(projector) == SlideMode::kLuminance;
  // Must run before the link is read below: after a mode change it moves the shader into the new
  // mode's link, which would otherwise look empty and force a full setup.
  SetSlideChannels(material, luminance, SlideBrightness(projector));
  const ProjectorStateInfo state = ReadProjectorState(projector);
  const Filename file = GetSlideImagePath(projector);
  const BaseContainer* bc = material->GetDataInstance();
  const BaseList2D* current = bc ? bc->GetLink(ShaderLinkSlot{material, luminance}.LinkId(), document) : nullptr;
  const BaseContainer* shaderData = current ? current->GetDataInstance() : nullptr;

  // Stays false when nothing is linked, since each branch below needs a linked shader, so an empty
  // link leads to a setup.
  Bool fits = false;
  if (current && state.showSlide && !file.IsPopulated()) {
    fits = current->GetType() == kTestPatternShaderId;
  } else if (shaderData && state.showSlide) {
    // The file is known to be set here, because the branch above took the case without one. The
    // type is compared first, as id 1000 is a file name only in a bitmap shader.
    fits = current->GetType() == Xbitmap && shaderData->GetFilename(kShaderFile) == file;
  } else if (shaderData) {
    fits = current->GetType() == Xcolor && shaderData->GetVector(kShaderColour) == FlatColour(state);
  }
  // The channel pass inside the setup finds nothing left to change, so it sends no second material
  // update of its own.
  if (!fits) SetupSlideShader(projector, material);
}

Vector GetProjectorColour(const BaseObject* projector) {
  const BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  // White is also the default when the container holds no colour.
  return data ? data->GetVector(PROJECTOR_COLOUR, Vector(1, 1, 1)) : Vector(1, 1, 1);
}

Filename GetSlideImagePath(const BaseObject* projector) {
  const BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  return data ? data->GetFilename(PROJECTOR_SLIDE_FILE) : Filename();
}

}  // namespace cinema
