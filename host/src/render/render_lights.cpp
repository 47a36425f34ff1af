// Lights of one render: the standard light's kinds, cones and exclusions and the third-party gobo
// light read once per frame, and the light one of them brings to a point. Rules in shading.h.
#include <algorithm>
#include <cmath>

#include "cinema/inexclude.h"
#include "core/host_state.h"
#include "render/shading.h"

namespace cinema {
namespace render {

namespace {

// Turns the scene's light nodes into plain RenderLight records once per frame, then evaluates a
// record at a shading point. PrepareLights filters the nodes, hands each to the reader for its
// type and keeps the record only when its values are finite. LightArriving works from that record:
// it applies exclusions, cone or gobo attenuation and the cosine with the surface normal. The
// shadow flag is only stored here; no shadow ray is traced.
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Matrix& m) { return Finite(m.off) && Finite(m.v1) && Finite(m.v2) && Finite(m.v3); }

// Only mode 1 yields serials. Another mode, a missing container or a missing list gives an empty
// vector, which LightArriving takes as no exclusion at all.
std::vector<UInt64> ExcludedSerials(const BaseContainer* bc, Int32 listId, Int32 modeId) {
  std::vector<UInt64> serials;
  if (!bc || bc->GetInt32(modeId) != 1) return serials;
  const auto* list = static_cast<const InExcludeData*>(bc->GetCustomDataType(listId, CUSTOMDATATYPE_INEXCLUDE_LIST));
  if (!list) return serials;
  for (Int32 i = 0; i < list->GetObjectCount(); ++i)
    if (BaseList2D* node = list->ObjectFromIndex(nullptr, i)) serials.push_back(node->GetSerial());
  return serials;
}

void Skip(const BaseObject* node, const std::string& why) {
  host::LogEvent("renderLight", "light \"" + node->GetName().ToUtf8() + "\" left out: " + why, node->GetType());
}

// Returns false before anything is written to the light when a value is not finite. Without a
// container the defaults give a white omni light with no shadow.
bool ReadStandardLight(BaseObject* node, RenderLight& light) {
  const BaseContainer* bc = node->GetDataInstance();
  const Vector colour = bc ? bc->GetVector(kLightColour, Vector(1, 1, 1)) : Vector(1, 1, 1);
  const Float brightness = bc ? bc->GetFloat(kLightBrightness, 1.0) : 1.0;
  const Int32 kind = bc ? bc->GetInt32(kLightKind) : 0;
  const Float outer = bc ? bc->GetFloat(kLightOuterAngle, 0.5) : 0.5;
  const Float inner = bc ? bc->GetFloat(kLightInnerAngle, 0.0) : 0.0;
  const Float aspect = bc ? bc->GetFloat(kLightAspect, 1.0) : 1.0;
  if (!Finite(colour) || !std::isfinite(brightness) || !std::isfinite(outer) || !std::isfinite(inner) ||
      !std::isfinite(aspect))
    return false;
  light.colour = colour * brightness;
  switch (kind) {
    case 1: light.kind = LightKind::kSpot; break;
    case 2: light.kind = LightKind::kRectangularSpot; break;
    case 3: light.kind = LightKind::kDistant; break;
    default: light.kind = LightKind::kOmni; break;
  }
  // The settings hold full cone angles and the record holds half angles, so 0.5 becomes 0.25. The
  // outer angle must be set first, because it is the upper bound that keeps the inner cone from
  // exceeding it.
  light.outerAngle = std::clamp(outer / 2, 0.0, M_PI / 2);
  light.innerAngle = std::clamp(inner / 2, 0.0, light.outerAngle);
  // Staying 1e-9 below a right angle keeps the tangent positive and finite, at about 1e9.
  light.outerTan = std::tan(std::min(light.outerAngle, M_PI / 2 - 1e-9));
  light.innerTan = std::tan(std::min(light.innerAngle, M_PI / 2 - 1e-9));
  light.aspect = aspect;
  light.shadow = bc && bc->GetInt32(kLightShadow) != 0;
  light.excluded = ExcludedSerials(bc, kLightExclusionList, kLightExclusionMode);
  return true;
}

// Fails only on a non-finite cone. An unreadable picture still returns true with `dark` set, so
// the light stays in the list and LightArriving gives black for it.
bool ReadGoboLight(BaseObject* node, RenderLight& light) {
  const BaseContainer* bc = node->GetDataInstance();
  const Float cone = bc ? bc->GetFloat(kGoboLightCone, 0.5) : 0.5;
  if (!std::isfinite(cone)) return false;
  light.kind = LightKind::kGobo;
  light.colour = Vector(1, 1, 1);
  // This is half the picture's width at unit distance from the light: a cone of 0.5 gives
  // tan(0.25), about 0.255.
  light.outerTan = light.innerTan = std::tan(std::clamp(cone / 2, 0.0, M_PI / 2 - 1e-9));
  light.shadow = true;
  light.excluded = ExcludedSerials(bc, kGoboLightExclusionList, kGoboLightExclusionMode);
  GeData file;
  node->GetParameter(DescID(DescLevel(kGoboLightGroup), DescLevel(kGoboLightFile)), file);
  const Filename name = file.GetFilename();
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (bmp && bmp->Init(name) == IMAGERESULT_OK && bmp->GetBw() > 0 && bmp->GetBh() > 0) {
    // The deleter pairs the Alloc above with BaseBitmap::Free, so the picture goes when the last
    // copy of the record does.
    light.gobo = std::shared_ptr<BaseBitmap>(bmp, [](BaseBitmap* b) { BaseBitmap::Free(b); });
  } else {
    BaseBitmap::Free(bmp);
    light.dark = true;
    host::LogEvent("renderLight", "gobo unreadable, the light emits nothing: " + name.GetPath(), node->GetType());
  }
  return true;
}

// Linear falloff from 1 at `inner` to 0 at `outer` (a hard edge when they meet).
Float Falloff(Float value, Float inner, Float outer) {
  if (value > outer) return 0;
  // The second test also keeps the division below from a zero or negative width. With inner 0.2
  // and outer 0.4, a value of 0.3 gives 0.5.
  if (value <= inner || outer <= inner) return 1;
  return (outer - value) / (outer - inner);
}

}  // namespace

// Kept lights stay in scene order, but skipped ones leave no gap, so an index here need not match
// the one in scene.lights.
void PrepareLights(const RenderScene& scene, std::vector<RenderLight>& lights) {
  lights.clear();
  for (const SceneLight& source : scene.lights) {
    BaseObject* node = source.node;
    if (!node) continue;
    const Int32 type = node->GetType();
    if (type != kStandardLight && type != kGoboLight) continue;
    if (type == kGoboLight && scene.engine != kGoboEngine) continue;
    if (node->GetRenderMode() == MODE_OFF) continue;
    RenderLight light;
    light.node = node;
    light.mg = source.mg;
    if (!Finite(light.mg)) {
      Skip(node, "matrix not finite");
      continue;
    }
    light.mi = ~light.mg;
    const bool ok = type == kStandardLight ? ReadStandardLight(node, light) : ReadGoboLight(node, light);
    if (!ok) {
      Skip(node, "value not finite");
      continue;
    }
    lights.push_back(std::move(light));
  }
}

// The result does not depend on the distance to the light. `normal` must have unit length, or the
// cosine scales the colour wrongly.
Vector LightArriving(const RenderLight& light, const Vector& point, const Vector& normal, const SceneObject* object) {
  if (light.dark) return Vector();
  if (object && !light.excluded.empty()) {
    for (UInt64 serial : light.excluded)
      if ((object->node && object->node->GetSerial() == serial) || (object->owner && object->owner->GetSerial() == serial))
        return Vector();
  }
  Vector toLight;
  Vector colour = light.colour;
  if (light.kind == LightKind::kDistant) {
    // The light shines along its +Z axis, so the way back to it is the negated axis, the same for
    // every point.
    toLight = -light.mg.v3.GetNormalized();
  } else {
    toLight = (light.mg.off - point).GetNormalized();
    if (light.kind != LightKind::kOmni) {
      const Vector local = light.mi * point;
      // Points behind the light or in its own plane get nothing, which also keeps z positive for
      // the division below.
      if (local.z <= 0) return Vector();
      const Float tx = local.x / local.z, ty = local.y / local.z;
      if (light.kind == LightKind::kSpot) {
        // The round spot fades by angle from the axis, while the rectangular one below compares
        // tangents for each side.
        const Float angle = std::atan(std::sqrt(tx * tx + ty * ty));
        colour *= Falloff(angle, light.innerAngle, light.outerAngle);
      } else if (light.kind == LightKind::kRectangularSpot) {
        const Float aspect = std::abs(light.aspect);
        const Float fx = Falloff(std::abs(tx), light.innerTan, light.outerTan);
        const Float fy = Falloff(std::abs(ty), light.innerTan * aspect, light.outerTan * aspect);
        // The more attenuated side decides, so the lit area keeps straight edges.
        colour *= std::min(fx, fy);
      } else {  // gobo: the texel under the point's tangents
        const Float t = light.outerTan;
        if (!light.gobo || std::abs(tx) > t || std::abs(ty) > t || t <= 0) return Vector();
        // Maps tangents from -t..t to 0..1 and flips the vertical, as +Y is up and row 0 is v = 0.
        // A point with tx = 0 and ty = t reads (0.5, 0).
        const Vector texel = PictureTexel(*light.gobo, (tx + t) / (2 * t), (t - ty) / (2 * t));
        colour = Vector(colour.x * texel.x, colour.y * texel.y, colour.z * texel.z);
      }
    }
  }
  const Float cosine = Dot(normal, toLight);
  // Written as a negation so that a NaN cosine also ends in black, like a surface facing away.
  if (!(cosine > 0)) return Vector();
  return colour * cosine;
}

}  // namespace render
}  // namespace cinema
