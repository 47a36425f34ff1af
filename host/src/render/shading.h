// Shading of the stand-in renderer: the standard material's channels and their shaders, the lights
// (standard 5102 and the third-party gobo light 1036751) with hard ray-traced shadows through
// transparent layers, and the colour of one camera ray. Relies on the frame scene (render_scene.h)
// and its ray queries (bvh.h). Rules below are the stand-in's own; module tests derive numbers
// from them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "render/render_scene.h"

namespace cinema {
namespace render {

// Parameter ids the shading reads.
enum : Int32 {
  kChannelDiffuse = 0,
  kChannelLuminance = 1,
  kChannelTransparency = 2,
  kMaterialDiffuseColour = 2100,
  kMaterialLuminanceColour = 2300,
  kMaterialLuminanceBrightness = 2301,
  kMaterialTransparencyColour = 2400,
  kMaterialTransparencyBrightness = 2401,
  kMaterialTransparencyMixing = 2403,
  kMaterialDiffuseShader = 8000,
  kMaterialLuminanceShader = 8002,
  kMaterialTransparencyShader = 8003,
  kColourShaderColour = 1000,      // 5832
  kColourShaderBrightness = 1001,  // 5832
  kBitmapShaderFile = 1000,        // 5833
  kStandardLight = 5102,
  kLightColour = 90000,
  kLightBrightness = 90001,
  kLightKind = 90002,
  kLightShadow = 90003,
  kLightInnerAngle = 90010,
  kLightOuterAngle = 90011,
  kLightAspect = 90022,
  kLightExclusionList = 100000,
  kLightExclusionMode = 100001,
  kGoboLight = 1036751,
  kGoboEngine = 1036219,
  kGoboLightCone = 11019,
  kGoboLightGroup = 11001,
  kGoboLightFile = 1000,
  kGoboLightExclusionList = 10022,
  kGoboLightExclusionMode = 10021,
};

// Standard-light kinds (90002).
enum class LightKind : Int32 { kOmni = 0, kSpot = 1, kRectangularSpot = 2, kDistant = 3, kGobo = 100 };

// Transparent layers a camera or shadow ray passes through at most; what lies behind more of them
// is not reached (black for the eye, shadow for a light).
inline constexpr Int32 kMaxTransparentLayers = 16;

// A shader as one render uses it. Plugin shaders: InitRender once per render (any result other than
// INITRENDERRESULT_OK leaves `ready` false: the shader then gives black, logged as "renderShader"),
// Output from any worker, FreeRender once after the last row for those that were ready.
// Built-ins (our rule): colour 5832 gives 1000 x 1001 (white x 1 when absent); bitmap 5833 loads
// its picture file 1000 once through the bounded decoders and gives the texel under (u, v), column
// floor(u x w), row floor(v x h) (v = 0 at the top), clamped to the picture; an unreadable picture
// gives black (logged). Any other shader without node data gives black.
struct RenderShader {
  BaseShader* node = nullptr;
  ShaderData* data = nullptr;
  Bool ready = false;
  Vector colour;                         // 5832
  std::shared_ptr<BaseBitmap> picture;   // 5833
};

// A material's channels as one render uses them (our rules). Only the standard material 5703 has
// channels; any other material shades like a plain diffuse grey 0.8.
// - Diffuse (channel 0; a channel never switched counts as on): 2100 (white when absent), times the
//   output of shader 8000 when one is linked; lit by the lights.
// - Luminance (channel 1): 2300 (white) x 2301 (1), times shader 8002; added unlit.
// - Transparency (channel 2): the filter F = 2400 (white) x 2401 (1), mixed with shader 8003's
//   output S by 2403: 0 S, 1 F + S, 2 F - S, 3 F x S (anything else: F x S); clamped to 0..1 per
//   component. What lies behind reaches the eye (camera rays) or the surface (shadow rays) times F;
//   the surface's own diffuse and luminance count times (1 - F).
struct RenderMaterial {
  const BaseMaterial* node = nullptr;
  Bool standard = false;
  Bool diffuseOn = true, luminanceOn = false, transparencyOn = false;
  Vector diffuse{0.8, 0.8, 0.8}, luminance, transparency;
  Int32 mixing = 3;
  const RenderShader* diffuseShader = nullptr;
  const RenderShader* luminanceShader = nullptr;
  const RenderShader* transparencyShader = nullptr;
};

// A light as one render uses it. Lights shine along +Z of their global matrix, without falloff with
// distance. Standard light 5102: colour 90000 (white) x brightness 90001 (1); kind 90002: 0 omni,
// 1 round spot, 2 rectangular spot, 3 distant (parallel along +Z, no position); any other kind
// shades as omni. Spots: outer 90011 and inner 90010 are full cone angles; the rectangular spot's
// half-height tangent is its half-width tangent x 90022. Inside the inner cone the light is whole,
// between inner and outer it falls off linearly in the tangent (round: in the angle), outside it
// is dark; a point behind the light (z <= 0) is dark. 90003 = 0 casts no shadow, anything else
// a hard ray-traced shadow. 100000 with 100001 = 1: the listed objects are neither lit nor cast
// shadows (the list names an object the user sees: a hit counts as listed when its scene object's
// node or owner is listed).
// Gobo light 1036751, only when the engine 5300 is 1036219 (else left out): a square spot of full
// angle 11019, white, whose gobo picture (file 1000 of group 11001, loaded once per render through
// the bounded decoders) covers the tangents -t..t, t = tan(11019 / 2), in both directions: column 0
// at -X, row 0 at +Y, the texel under the point's tangents gives the light's colour (our choice: the
// engine's other light settings, type 10000, falloff 11020, gobo switch 11007 and gobo rotation
// 11004, are not read, so a gobo is never turned; the baked Test Pattern lands where the standard
// light's slide does, which the stage render test checks). An unreadable
// gobo makes the light emit nothing (logged as "renderLight"). Exclusion 10022 with 10021 = 1, as
// above; shadows always hard ray-traced. Lights with a non-finite matrix or value are left out
// (logged as "renderLight").
struct RenderLight {
  const BaseObject* node = nullptr;
  LightKind kind = LightKind::kOmni;
  Matrix mg;
  Matrix mi;  // world -> light space
  Vector colour{1, 1, 1};
  Float innerTan = 0, outerTan = 0;  // rectangular and gobo spots: half-width tangents
  Float innerAngle = 0, outerAngle = 0;  // round spot: half angles
  Float aspect = 1;
  Bool shadow = false;
  Bool dark = false;  // emits nothing (an unreadable gobo)
  std::vector<UInt64> excluded;  // serials of listed objects
  std::shared_ptr<BaseBitmap> gobo;
};

// The shading state of one render: prepared materials and lights. Prepare and Free run on the
// calling thread; between them any number of workers may shade at once (everything is read-only).
class ShadingSetup {
 public:
  ShadingSetup() = default;
  ~ShadingSetup();
  ShadingSetup(const ShadingSetup&) = delete;
  ShadingSetup& operator=(const ShadingSetup&) = delete;

  // Prepares the materials the scene's texture bindings name (each shader's InitRender once, with
  // `irs`) and the scene's lights by the rules above. Exceptions from a shader count as a failed
  // InitRender.
  void Prepare(const RenderScene& scene, const InitRenderStruct& irs);
  // FreeRender of every prepared plugin shader; safe to call twice. The destructor calls it.
  void Free();

  // The prepared material of a bound material node, or null.
  const RenderMaterial* Find(const BaseMaterial* node) const;
  const std::vector<RenderLight>& Lights() const { return lights_; }
  // A number no earlier Prepare in this process had (workers key their per-thread state on it).
  UInt64 Generation() const { return generation_; }

 private:
  const RenderShader* PrepareShader(BaseShader* node, const InitRenderStruct& irs);

  std::vector<std::unique_ptr<RenderShader>> shaders_;
  std::vector<std::unique_ptr<RenderMaterial>> materials_;
  std::vector<RenderLight> lights_;
  UInt64 generation_ = 0;
};

// A fresh generation number for ShadingSetup::Prepare. Thread-safe.
UInt64 NextShadingGeneration();

// The colour of one camera sample. `alpha` is 1 when the ray met geometry, 0 on the background
// (black). `first` describes the nearest opaque-or-not hit (triangle -1 for none), for fragments.
struct SampleResult {
  Vector colour;
  Float alpha = 0;
  SceneHit first;
  Vector position;
};

// Shades the camera ray `ray` in tMin..tMax: the nearest surface's luminance plus its diffuse lit by
// every light (light colour x max(0, cos) x albedo, the normal turned towards the ray), with hard
// shadows filtered by transparent layers; transparent surfaces let what lies behind through, up to
// kMaxTransparentLayers. `neighbour` (may be null) is the ray of the neighbouring pixel; the uv
// delta handed to shaders is the difference of the texture coordinates where the two rays meet the
// hit triangle's plane (zero without it, and for shadow rays). Shaders get a VolumeData with the
// ray, hit, the scene object's RayObject and polygon, the scene's lights and camera. Any thread;
// exceptions from shaders are caught and give black for that shader.
SampleResult ShadeSample(const RenderScene& scene, const ShadingSetup& setup, const Ray& ray, Float tMin, Float tMax,
                         const Ray* neighbour = nullptr);

// The light that reaches `point` (world) with surface normal `normal` (unit, facing the side the
// light should reach) from one light, before shadows: light colour x mask x max(0, cos). `object`
// (may be null) is the scene object lit, for exclusions.
Vector LightArriving(const RenderLight& light, const Vector& point, const Vector& normal, const SceneObject* object);

// Output of a prepared shader for one sample; black when not ready or the shader throws.
Vector SampleShader(const RenderShader* shader, ChannelData& cd);

// The transparency filter of a material at one sample (black when channel 2 is off).
Vector TransparencyFilter(const RenderMaterial& mat, ChannelData& cd);

// The texel of a picture under (u, v) as 0..1 colour (the built-in bitmap shader's and the gobo's
// lookup): column floor(u x w), row floor(v x h), clamped to the picture; black for non-finite u, v.
Vector PictureTexel(const BaseBitmap& bmp, Float u, Float v);

// Reads the scene's lights by the rules of RenderLight into `lights` (replaced).
void PrepareLights(const RenderScene& scene, std::vector<RenderLight>& lights);

}  // namespace render
}  // namespace cinema
