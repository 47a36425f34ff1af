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
// Before the first knot (and at it) the first value holds, after the last the last value; a NaN t
// reads the first value. Knots at one position keep their list order: the segment up to that position
// ends at the first of them, the next one starts at the last. A knot whose colour, brightness,
// position or bias is not finite is kept in the list (InsertKnot takes it as it is) but left out of
// the evaluation; with no knot left the colour is black.
// Saved (scene files, HyperFile) as its knots in list order and its data container. A stored gradient
// holds at most kGradientMaxKnots knots (our bound: gradients are edited by hand and hold a handful; the
// module's ramps have 5 and at most 16); a stream that claims more, or holds a knot with a non-finite
// colour, brightness, position or bias, is refused.
inline constexpr Int32 kGradientMaxKnots = 4096;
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
  friend class HostNodeAccess;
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


// ---- Rendering a document ----

// Results of RenderDocument. Every result but RENDERRESULT_OK comes with a reason in words (the render
// log's "failure" line; cinema_test::RenderControl::LastFailure in host/test/render_control.h).
enum : Int32 {
  RENDERRESULT_OK = 0,
  RENDERRESULT_OUTOFMEMORY = 1,  // an allocation failed (fault sites "RenderDocument.Alloc", the copy)
  RENDERRESULT_USERBREAK = 6,    // the break test answered true
  // Our value: the bitmap is not 5008 x 5009, an argument is null, or the camera is singular or
  // not finite; nothing is rendered and the bitmap is left as it was.
  RENDERRESULT_INVALIDINPUT = 10,
  // Our value: a failure scripted by a test (fault site "RenderDocument", or render control).
  RENDERRESULT_FAILED = 11,
};

// Render flags of RenderDocument (accepted and recorded; the stand-in renders alike for all).
enum : Int32 {
  RENDERFLAGS_EXTERNAL = 1,
  RENDERFLAGS_NODOCUMENTCLONE = 2,
};

// Progress of a render: Report gets the fraction of rows done (0 .. 1, ending at exactly 1 on
// success), always on the thread that called RenderDocument.
class RenderProgress {
 public:
  virtual ~RenderProgress() = default;
  virtual void Report(Float fraction) = 0;
};

// Renders `doc` with the render settings `settings` (a container as RenderData holds it, see
// document.h for the keys) into `bmp`, which must be initialised at 5008 x 5009. Main thread.
// Stand-in rules (our choices):
// - Copy: the document is cloned with BaseDocument::GetClone(COPYFLAGS_DOCUMENT) (cinema/document.h:
//   markers and GUIDs kept, links inside the copy translated) and the copy is evaluated as a render build
//   (build flags 6) on the calling thread. The caller's document, its counters and its tree never
//   change. The copy is freed before the call returns.
// - Camera: the render view's (GetRenderBaseDraw) scene camera, else its editor camera. A scene
//   camera among generated objects (a generator's cache, also nested) is not copied with the
//   document; it is found again in the copy after the copy's build, by the index path that leads to
//   it from the document's first object (through children and caches), and becomes the copy's
//   render-view camera. When that path leads to no camera there, the editor camera is used. Perspective:
//   s = focal 500 / aperture 1006 x W (36 / 36 when not above 0); a camera-space point (x, y, z)
//   lies at x = W/2 + s x / z - 1118 x W and y = H/2 - s' y / z - 1119 x H with s' = s x 6006 x H / W,
//   so the vertical half-angle tangent is the horizontal one / 6006 (6006 not above 0: W / H, the
//   view's pinhole). 1118/1119 are fractions of the frame; + moves the view right, resp. down (the
//   picture's content moves left, resp. up).
//   Parallel (1001 != 0): x = W/2 + zoom x, y = H/2 - zoom y with zoom = the view's parallel scale.
//   Near clip: with 1123 on, hits nearer than 1122 along the view axis are ignored.
// - Geometry: polygon objects (5100) and the polygon objects of generator caches (the cache
//   replaces its generator), cube 5159 from its own size 1100 (default 200 on each axis) as the
//   six quads of its generated polygon cache (BaseObject::GetCache), bound to the cube's own tags;
//   objects with render mode off are left out with their children; a control object (object bit
//   0x200: an input its generator consumes, whose cache renders instead) gives no geometry and no
//   light itself, while its children are walked as any others; lights and cameras render nothing.
//   An object with a non-finite matrix or point is skipped and logged ("render", "skipped object
//   <name>").
// - Samples: 5002 = 0 one sample at the pixel centre, 1 a 2 x 2 grid, 2 a 4 x 4 grid (at
//   (i + 0.5) / n); the pixel is their mean. Empty samples are black with alpha 0.
// - Rows are shared out to N worker threads (test control RenderControl::SetThreads, default 1);
//   the picture is equal for any N. The calling thread waits for the rows in order and, after each
//   row, polls thread->TestBreak() (null: never), advances the host clock by the scripted row time
//   (RenderControl::SetRowTime, 0 by default) and reports progress. A break stops the workers,
//   joins them and answers RENDERRESULT_USERBREAK.
// - Shading: render/shading.h (materials, shaders, lights, shadows), one ShadeSample per sample.
// - Video posts: the enabled passes of the copy's active render data that accept the engine run
//   render call 4 opened before the first row and closed after the last (also after a break);
//   fragments are kept only when a pass asked (render/video_post_hooks.h). A pass answering
//   non-zero ends the render with its answer as the result.
// - Buffer: one float RGBA buffer; with RENDERSETTING_LINEAR_WORKFLOW on it holds linear values
//   and each channel is sRGB-encoded into the bitmap, else values are written as they are
//   (clamped, x 255, rounded). The bitmap is written only when the render succeeds; any other
//   result leaves it as it was.
// - Texture tags (5616) of the object, after those of every generator whose cache holds it (the
//   outermost generator first, down to the nearest one, so a generator inside another generator's
//   cache passes its tags on to its own cache), in tag order; the last that applies to a polygon
//   wins. Projection 1004 defaults to 6 (UVW); 1006 names
//   a polygon selection tag of the object (no such tag: the tag applies nowhere); projection 8 maps
//   through the camera linked in 1017 with aspect 1018. No tag: display colour 908 when 907 = 2
//   (on the object, else its generator), else grey 0.8.
// - Log: kind "render": "call flags <flags>" first; then, before rendering, "settings ..." with the keys 5300,
//   5002, 5008, 5009, 6006, 6008, 6002, 5016, 6014, 5076, 5036, 5202, linear workflow; "camera ..."
//   with the camera's global matrix; one "projector <name> 9100=.. 9102=.. 9103=.. 4012=.." per
//   projector (type 1067157) and other object whose container holds 9100, in tree order, an absent
//   9100 read as 1 (a projector is active unless it says otherwise), absent 9102 as 0, 9103 as
//   (0, 0, 0), 4012 (a Filename's path or a String) as "". Then "hierarchy <n> triangles in <l> leaves,
//   at most <k> in one": the ray hierarchy over the frame's triangles (render/bvh.h), whose largest
//   leaf stays small (the build splits every node above 8 triangles whose centres differ), also
//   with geometry near the largest double. For a call that does not render, "failure <reason>" (id =
//   its result): what failed in words, naming the object or value and why (the camera and which part of
//   its matrix, or of the parent's it lies below, is not finite; a singular camera; a setting that makes
//   the picture scale not finite; the size; a pass's answer). Then, for every call whatever its result,
//   "wall <ms> ms": the call's wall time in milliseconds with three decimals, on the steady real-time
//   clock from entry to return (clone, build, rows, bitmap and freeing the copy; never the host's
//   clock, which a scripted row time moves), so a timed run can tell its render share from the rest;
//   and last "result <code>" (id = code).
// - Workers are joined before return, whatever the result; exceptions from shaders or passes are
//   caught at the boundary, logged as "fatal" and answered RENDERRESULT_FAILED.
Int32 RenderDocument(BaseDocument* doc, const BaseContainer& settings, RenderProgress* progress, BaseBitmap* bmp,
                     Int32 flags, BaseThread* thread);

// ---- Ray collider (library 1000499) ----

class BaseObject;

// One intersection of a collider's ray, in the object's space: the polygon index, the hit point,
// its distance from the ray start (in units of the normalised direction) and backface, true when
// the ray runs along the triangle's normal (b - a) x (c - a) of the split quad.
struct GeRayColResult {
  Int32 face_id = -1;
  Vector hitpos;
  Float distance = 0;
  Bool backface = false;
};

// Ray queries against one polygon object, in its object space (the caller moves the ray into it).
// Stand-in rules (our choices): the object's polygons become triangles, a quad (a, b, c, d) as
// (a, b, c) and (a, c, d) unless c == d; they go into a double-precision BVH with the renderer's
// triangle test (edges count as hits, faces are double-sided). Init without force keeps the built
// hierarchy for the same object (same process-unique serial) when its data dirty counter, its
// MSG_UPDATE count and its point and polygon counts are unchanged; every other Init rebuilds, and
// rebuilds are counted (test control Colliders::Rebuilds in host/test/collider_control.h). Main
// thread, or one thread at a time per collider.
class GeRayCollider {
 public:
  // A new collider; null when allocation fails (fault site "GeRayCollider.Alloc").
  static GeRayCollider* Alloc();
  // Frees `rc` (null allowed) and sets it to null.
  static void Free(GeRayCollider*& rc);

  // Takes `goal`'s current polygons (see above). False, with the collider empty, for null, an
  // object that is not a polygon object (5100), an object with an out-of-range index or a
  // non-finite point, or a failed rebuild (fault site "GeRayCollider.Init").
  Bool Init(BaseObject* goal, Bool force = false);
  // Intersects the ray from `start` along `direction` (normalised here) up to `length`; the
  // intersections replace the previous ones. True when there is at least one; false also for a
  // collider without object, a zero or non-finite direction or a negative length.
  Bool Intersect(const Vector& start, const Vector& direction, Float length);
  // Number of intersections of the last Intersect.
  Int32 GetIntersectionCount() const { return static_cast<Int32>(hits_.size()); }
  // The i-th intersection by increasing distance (ties by polygon, then by triangle of the quad);
  // false outside 0 .. count - 1, `res` then unchanged.
  Bool GetIntersection(Int32 i, GeRayColResult* res) const;
  // The nearest intersection; false when there is none.
  Bool GetNearestIntersection(GeRayColResult* res) const;

 private:
  GeRayCollider() = default;
  ~GeRayCollider();
  struct Built;
  Built* built_ = nullptr;  // the hierarchy and the object's identity and stamp
  std::vector<GeRayColResult> hits_;
};

}  // namespace cinema
