// Materials and shaders of one render: the standard material's channels read once per frame, each
// linked shader prepared once (plugin InitRender, built-in colour and bitmap shaders) and freed
// after the last row. Rules are documented in shading.h.
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/host_state.h"
#include "render/shading.h"

namespace cinema {
namespace render {

namespace {

// Reads the materials, shaders and lights of a frame into records and samples them during shading.
// Prepare comes first: it walks the texture bindings, stores each material once and readies the
// shaders of its active channels through PrepareShader. SampleShader and TransparencyFilter then
// work from those records. Free ends the render of the plugin shaders and drops everything; it
// needs the shader nodes still alive, and both the destructor and the next Prepare call it.
std::shared_ptr<BaseBitmap> LoadPicture(const Filename& file) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp) return nullptr;
  if (bmp->Init(file) != IMAGERESULT_OK || bmp->GetBw() <= 0 || bmp->GetBh() <= 0) {
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  return std::shared_ptr<BaseBitmap>(bmp, [](BaseBitmap* b) { BaseBitmap::Free(b); });
}

Vector VectorOr(const BaseContainer* bc, Int32 id, const Vector& def) {
  if (!bc || bc->GetType(id) == DA_NIL) return def;
  return bc->GetVector(id, def);
}

Float FloatOr(const BaseContainer* bc, Int32 id, Float def) { return bc ? bc->GetFloat(id, def) : def; }

Vector Clamp01(const Vector& v) {
  return Vector(std::clamp(v.x, 0.0, 1.0), std::clamp(v.y, 0.0, 1.0), std::clamp(v.z, 0.0, 1.0));
}

}  // namespace

// The texel of a picture under (u, v): column floor(u x w), row floor(v x h), clamped.
Vector PictureTexel(const BaseBitmap& bmp, Float u, Float v) {
  const Int32 w = bmp.GetBw(), h = bmp.GetBh();
  // Clamping lets NaN through, and converting NaN to an integer is undefined, so non-finite
  // coordinates leave here as black.
  if (!std::isfinite(u) || !std::isfinite(v)) return Vector();
  // The clamp runs in floating point before the cast, so huge coordinates cannot overflow Int32.
  // With w = 256, u = 1 gives 256 and is held at column 255; a negative u reads column 0, so the
  // edge texels repeat outwards.
  const Int32 x = static_cast<Int32>(std::clamp(std::floor(u * w), 0.0, Float(w - 1)));
  const Int32 y = static_cast<Int32>(std::clamp(std::floor(v * h), 0.0, Float(h - 1)));
  UInt16 r = 0, g = 0, b = 0;
  bmp.GetPixel(x, y, &r, &g, &b);
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

// A missing or unready shader gives black. Plugin results are passed on unclamped, so callers that
// need 0..1 must clamp.
Vector SampleShader(const RenderShader* shader, ChannelData& cd) {
  if (!shader || !shader->ready) return Vector();
  if (shader->data) {
    try {
      return shader->data->Output(shader->node, &cd);
    } catch (...) {
      host::LogEvent("renderShader", "Output threw; black for this sample", shader->node->GetType());
      return Vector();
    }
  }
  if (shader->node->GetType() == Xcolor) return shader->colour;
  if (shader->node->GetType() == Xbitmap && shader->picture) return PictureTexel(*shader->picture, cd.p.x, cd.p.y);
  return Vector();
}

ShadingSetup::~ShadingSetup() { Free(); }

// Returns null only for a null node. A shader that fails to prepare still gets a record with
// `ready` false, and the difference matters: TransparencyFilter uses the plain colour for a null
// shader but mixes in black for a failed one.
const RenderShader* ShadingSetup::PrepareShader(BaseShader* node, const InitRenderStruct& irs) {
  if (!node) return nullptr;
  // A node linked from several channels or materials shares one record, so InitRender runs once
  // for it, even after a failure.
  for (const auto& s : shaders_)
    if (s->node == node) return s.get();
  auto shader = std::make_unique<RenderShader>();
  shader->node = node;
  shader->data = dynamic_cast<ShaderData*>(node->GetNodeData());
  const BaseContainer* bc = node->GetDataInstance();
  if (shader->data) {
    Int32 result = INITRENDERRESULT_UNKNOWNERROR;
    try {
      result = shader->data->InitRender(node, irs);
    } catch (...) {
      result = INITRENDERRESULT_UNKNOWNERROR;
    }
    // `ready` also tells Free which plugin shaders are owed a FreeRender call.
    shader->ready = result == INITRENDERRESULT_OK;
    if (!shader->ready)
      host::LogEvent("renderShader", "InitRender failed (" + std::to_string(result) + "); the shader gives black",
                     node->GetType());
  } else if (node->GetType() == Xcolor) {
    shader->colour = VectorOr(bc, kColourShaderColour, Vector(1, 1, 1)) * FloatOr(bc, kColourShaderBrightness, 1.0);
    shader->ready = true;
  } else if (node->GetType() == Xbitmap) {
    const Filename file = bc ? bc->GetFilename(kBitmapShaderFile) : Filename();
    shader->picture = LoadPicture(file);
    shader->ready = shader->picture != nullptr;
    if (!shader->ready)
      host::LogEvent("renderShader", "picture unreadable: " + file.GetPath(), node->GetType());
  }
  // The record is held by unique_ptr, so the pointer handed out stays valid when the vector grows.
  shaders_.push_back(std::move(shader));
  return shaders_.back().get();
}

void ShadingSetup::Prepare(const RenderScene& scene, const InitRenderStruct& irs) {
  // Shaders of the previous frame get their FreeRender before any new InitRender runs.
  Free();
  generation_ = NextShadingGeneration();
  for (const SceneObject& object : scene.objects) {
    for (const TextureBinding& binding : object.textures) {
      BaseMaterial* node = binding.material;
      // A material used by several bindings or objects is read only the first time.
      if (!node || Find(node)) continue;
      auto mat = std::make_unique<RenderMaterial>();
      mat->node = node;
      // Other material types still get a record, but none of the channel values below are read for
      // them.
      mat->standard = node->GetType() == Mmaterial;
      if (mat->standard) {
        const Material* standard = static_cast<const Material*>(node);
        const BaseContainer* bc = node->GetDataInstance();
        const auto& switched = standard->Channels();
        // Diffuse counts as on until its state has been set explicitly; the other two channels
        // take the stored state as it is.
        mat->diffuseOn = switched.count(kChannelDiffuse) == 0 || standard->GetChannelState(kChannelDiffuse);
        mat->luminanceOn = standard->GetChannelState(kChannelLuminance);
        mat->transparencyOn = standard->GetChannelState(kChannelTransparency);
        mat->diffuse = VectorOr(bc, kMaterialDiffuseColour, Vector(1, 1, 1));
        mat->luminance = VectorOr(bc, kMaterialLuminanceColour, Vector(1, 1, 1)) *
                         FloatOr(bc, kMaterialLuminanceBrightness, 1.0);
        mat->transparency = VectorOr(bc, kMaterialTransparencyColour, Vector(1, 1, 1)) *
                            FloatOr(bc, kMaterialTransparencyBrightness, 1.0);
        mat->mixing = bc ? bc->GetInt32(kMaterialTransparencyMixing, 3) : 3;
        auto shaderAt = [&](Int32 id) -> BaseShader* {
          return bc ? dynamic_cast<BaseShader*>(bc->GetLink(id)) : nullptr;
        };
        // Shaders of switched-off channels are not prepared, so their InitRender is not called on
        // behalf of this material.
        if (mat->diffuseOn) mat->diffuseShader = PrepareShader(shaderAt(kMaterialDiffuseShader), irs);
        if (mat->luminanceOn) mat->luminanceShader = PrepareShader(shaderAt(kMaterialLuminanceShader), irs);
        if (mat->transparencyOn) mat->transparencyShader = PrepareShader(shaderAt(kMaterialTransparencyShader), irs);
      }
      materials_.push_back(std::move(mat));
    }
  }
  PrepareLights(scene, lights_);
}

void ShadingSetup::Free() {
  for (auto& shader : shaders_) {
    // Only plugin shaders whose InitRender succeeded get FreeRender; the built-in ones have no
    // plugin data and are simply dropped.
    if (!shader->data || !shader->ready) continue;
    try {
      shader->data->FreeRender(shader->node);
    } catch (...) {
      host::LogEvent("renderShader", "FreeRender threw", shader->node->GetType());
    }
    shader->ready = false;
  }
  // Materials hold raw pointers into the shader records, so both lists must go together. Pointers
  // obtained earlier from Find or PrepareShader dangle from here on.
  shaders_.clear();
  materials_.clear();
  lights_.clear();
}

const RenderMaterial* ShadingSetup::Find(const BaseMaterial* node) const {
  for (const auto& m : materials_)
    if (m->node == node) return m.get();
  return nullptr;
}

// The transparency filter of a material at one sample: 2400 x 2401 mixed with shader 8003 by 2403.
Vector TransparencyFilter(const RenderMaterial& mat, ChannelData& cd) {
  // Transparency switched off is a zero filter, whatever colour or shader is set.
  if (!mat.transparencyOn) return Vector();
  const Vector f = mat.transparency;
  if (!mat.transparencyShader) return Clamp01(f);
  const Vector s = SampleShader(mat.transparencyShader, cd);
  // With colour 0.8 and shader 0.5, mode 0 gives 0.5, mode 1 gives 1.3 clamped to 1, mode 2 gives
  // 0.3 and any other mode gives the product 0.4.
  switch (mat.mixing) {
    case 0: return Clamp01(s);
    case 1: return Clamp01(f + s);
    case 2: return Clamp01(f - s);
    default: return Clamp01(Vector(f.x * s.x, f.y * s.y, f.z * s.z));
  }
}

}  // namespace render
}  // namespace cinema
