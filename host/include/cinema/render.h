// Render-side host data: the render context a gradient or shader is prepared in, the host's
// gradient data type (1000481), the shader node data with its sample context (ChannelData,
// VolumeData and the ray objects, lights and camera a render hands to a sample).
#pragma once

#include <vector>

#include "cinema/data.h"
#include "cinema/plugins.h"

namespace cinema {

class BaseBitmap;
class BaseDocument;
class BaseShader;
class BaseThread;
struct VPFragment;

enum : Int32 {
  CUSTOMDATATYPE_GRADIENT = 1000481,
  GRADIENT_MODE = 1002,
  GRADIENTMODE_COLOR = 0,
  GRADIENTMODE_ALPHA = 1,
};

struct InitRenderStruct {
  BaseDocument* doc = nullptr;
  Bool linearWorkflow = false;
  InitRenderStruct() = default;
  explicit InitRenderStruct(BaseDocument* d) : doc(d) {}
};

struct GradientKnot {
  Vector col{1, 1, 1};
  Float brightness = 1;
  Float pos = 0;
  Float bias = 0.5;
  Int32 index = 0;
  Int32 interpolation = 1;
};

// Knots with colour, brightness, position, bias and interpolation. Evaluation (our rule): the value
// between two neighbouring knots (sorted by position) is colour x brightness blended with
// t' = t remapped so that the bias lands on 0.5, then shaped by the left knot's interpolation:
// 0 step (left value), 1 linear, 2 smoothstep (3t^2 - 2t^3), 3 smootherstep (6t^5 - 15t^4 + 10t^3).
// Before the first knot the first value holds, after the last the last value.
class Gradient : public CustomDataType {
 public:
  Int32 GetKnotCount() const { return static_cast<Int32>(knots_.size()); }
  const GradientKnot& GetKnot(Int32 i) const { return knots_[i]; }
  // Appends a knot; returns its index.
  Int32 InsertKnot(const GradientKnot& knot);
  void FlushKnots() { knots_.clear(); }
  void SetData(Int32 id, const GeData& data) { data_.SetData(id, data); }
  GeData GetData(Int32 id) const;

  // Prepares evaluation; false when the host cannot (a fault can cause it).
  Bool InitRender(const InitRenderStruct& irs);
  // The colour at position t; black when not prepared.
  Vector CalcGradientPixel(Float t) const;
  void FreeRender();

  bool operator==(const Gradient& o) const;

 private:
  std::vector<GradientKnot> knots_;
  BaseContainer data_;
  std::vector<GradientKnot> sorted_;
  Bool prepared_ = false;
};

// ---- Shaders ----

// Results of ShaderData::InitRender.
enum : Int32 {
  INITRENDERRESULT_OK = 0,
  INITRENDERRESULT_OUTOFMEMORY = -100,
  INITRENDERRESULT_ASSETMISSING = -101,
  INITRENDERRESULT_UNKNOWNERROR = -102,
};

// Projection kinds of RayCamera::type.
enum : Int32 {
  CAMERA_PERSPECTIVE = 0,
  CAMERA_PARALLEL = 1,
};

// One polygon of a render object: corner indices into its points (a triangle has c == d).
struct RayPolygon {
  Int32 a = 0, b = 0, c = 0, d = 0;
};

// The render object a ray hit: its points and polygons in world space, as the renderer holds them.
// The stand-in's renders and tests build it; the arrays belong to whoever built it.
struct RayObject {
  const Vector* padr = nullptr;
  const RayPolygon* vadr = nullptr;
  Int32 pcnt = 0;
  Int32 vcnt = 0;
};

// A render light; the stand-in fills only its global matrix (m.off is the light's position).
struct RayLight {
  Matrix m;
};

// The render camera: `mi` takes world points into camera space (camera looks along +Z), `type` the
// projection (CAMERA_PERSPECTIVE or another kind) and `zoom` the pixels per unit of depth.
struct RayCamera {
  Matrix mi;
  Int32 type = CAMERA_PERSPECTIVE;
  Float zoom = 1;
};

// The current ray: origin p and unit direction v.
struct Ray {
  Vector p;
  Vector v;
};

// The render context of one sample. The stand-in's sampling paths hand null (no render); tests build
// synthetic contexts and fill the fields directly. Everything is read-only for a shader.
class VolumeData {
 public:
  const Ray* ray = nullptr;       // the ray being shaded, or null
  Vector p;                       // the hit point
  const RayObject* op = nullptr;  // the object hit, or null
  Int32 lhit = -1;                // index of the hit polygon in op, or -1
  std::vector<RayLight> lights;   // the render's lights in list order
  const RayCamera* camera = nullptr;

  Int32 GetLightCount() const { return static_cast<Int32>(lights.size()); }
  // The i-th light, or null outside 0 .. count - 1.
  const RayLight* GetLight(Int32 i) const {
    return i >= 0 && i < GetLightCount() ? &lights[static_cast<size_t>(i)] : nullptr;
  }
  // The render camera, or null.
  const RayCamera* GetRayCamera() const { return camera; }

  // Fragments of the frame (for video posts; VPFragment in cinema/video_post.h): an array of `cnt`
  // lists, one per pixel (x + i, y), each null when that pixel has none. Null when the render kept
  // no fragments (no pass asked for them), the span does not lie inside the frame, or none of its
  // pixels has a fragment. Free each array with FreeFragments; the host counts arrays left unfreed
  // at the end of the frame (log kind "fragmentsUnfreed") and frees them then.
  VPFragment** GetFragments(Int32 x, Int32 y, Int32 cnt) const;
  // Frees what GetFragments gave and nulls the pointer; null does nothing.
  void FreeFragments(VPFragment**& fragments) const;

 private:
  friend class VideoPostAccess;
  void* fragmentStore_ = nullptr;  // the host's fragments of the frame, or null
};

// What a shader's Output gets for one sample: p the texture coordinate (u, v, w; v = 0 at the top of
// the texture), d the texture-coordinate size of the sample (u and v deltas; 0 when unknown) and vd
// the render context, null outside a render.
struct ChannelData {
  Vector p;
  Vector d;
  VolumeData* vd = nullptr;
};

// Node data of shaders. Defaults in brackets apply when a shader does not override. The host calls
// InitRender before any Output of a render, Output from any number of render threads at once, and
// FreeRender after the last Output; never two of these at the same time for one shader except
// concurrent Outputs.
class ShaderData : public NodeData {
 public:
  // [INITRENDERRESULT_OK] Prepares a render; another result makes the host skip the shader.
  virtual Int32 InitRender(BaseShader* sh, const InitRenderStruct& irs) { return INITRENDERRESULT_OK; }
  // [nothing]
  virtual void FreeRender(BaseShader* sh) {}
  // [black] The colour of one sample.
  virtual Vector Output(BaseShader* sh, ChannelData* cd) { return Vector(); }
  // [false] The shader-to-bitmap call: the shader renders itself into `bmp` (sized by the host) for
  // `doc`; `thread` (may be null) is polled for a user break. `reserved1`/`reserved2` carry nothing
  // in the stand-in.
  virtual Bool ShaderToBitmap(BaseShader* sh, BaseDocument* doc, BaseThread* thread, BaseBitmap* bmp,
                              Int32 reserved1, Int32 reserved2, Bool linearWorkflow) {
    return false;
  }
  // [false] The bitmap-size query: the size the shader wants for the shader-to-bitmap call, given the
  // host's preview size code (the longest side 2^code for 1..14, 0 for the host default) and the
  // keep-full-size flag.
  virtual Bool GetBitmapSize(BaseShader* sh, Int32 reserved, Int32 sizeCode, Bool keepFullSize, Int32& width,
                             Int32& height) {
    return false;
  }
};

}  // namespace cinema
