// A document's view (BaseDraw): its frame, its cameras, the projection between world, camera and
// screen, and the recording draw calls objects make in it; the help object of a draw call
// (BaseDrawHelp) and the handle record of the handle protocol (HandleInfo). The projection is the
// stand-in's documented pinhole, so tests can derive the pixel of any point themselves; drawing
// records an op list per view (test control Viewport) that a small rasteriser can turn into a PNG.
#pragma once

#include "cinema/nodes.h"

namespace cinema {

class BaseBitmap;
class BaseDraw;

// Draw passes of ObjectData::Draw: the driver calls pass 0 for every visible object and pass 2
// for the active (selected) ones; pass 1 and 3 are never called by the stand-in.
enum : Int32 {
  DRAWPASS_OBJECT = 0,
  DRAWPASS_BOX = 1,
  DRAWPASS_HANDLES = 2,
  DRAWPASS_HIGHLIGHTS = 3,
};

// Results of ObjectData::Draw (recorded by the driver, otherwise without effect).
enum : Int32 {
  DRAWRESULT_ERROR = 0,
  DRAWRESULT_OK = 1,
  DRAWRESULT_SKIP = 2,
};

// Draw-state settings of BaseDraw::SetDrawParam (our ids and meanings; each drawing op records
// the values in force). Defaults at the start of every recorded draw: 0, 0, true.
// - DRAW_PARAMETER_TEXTURE_MODE (Int32): switch A, the view's drawing offset setting: -1 around
//   textured quads and overlay fills (the luma map cells and legend), 0 otherwise.
// - DRAW_PARAMETER_DEPTH_OFFSET (Int32): switch B, a depth offset (-1000 pulls lines to the front).
// - DRAW_PARAMETER_DEPTH_TEST (Bool): switch C, depth testing on or off.
// The stand-in's rasteriser has no depth buffer, so B and C only record; A only records too.
enum : Int32 {
  DRAW_PARAMETER_TEXTURE_MODE = 1,
  DRAW_PARAMETER_DEPTH_OFFSET = 2,
  DRAW_PARAMETER_DEPTH_TEST = 3,
};

// View colour ids of BaseDraw::GetViewColor (our values, RGB 0..1): 12 the handle colour
// (0.8, 0.8, 0.2), 47 the highlighted (active) handle colour (1.0, 0.55, 0.0). Any other id is
// black.
enum : Int32 {
  VIEWCOLOR_HANDLES = 12,
  VIEWCOLOR_ACTIVEHANDLE = 47,
};

// Flags of BaseDraw::DrawTexture (recorded; the rasteriser ignores them).
enum : Int32 {
  DRAW_TEXTUREFLAGS_0 = 0,
  DRAW_TEXTUREFLAGS_INTERPOLATION_NEAREST = 0x200000,
};

// Constraint types of a HandleInfo.
enum : Int32 {
  HANDLECONSTRAINTTYPE_INVALID = -1,
  HANDLECONSTRAINTTYPE_LINEAR = 0,
  HANDLECONSTRAINTTYPE_FREE = 1,
  HANDLECONSTRAINTTYPE_RADIAL = 2,
  HANDLECONSTRAINTTYPE_PLANE = 3,
};

// One handle of an object, in object coordinates, as ObjectData::GetHandle fills it. Callers
// preset the radius to 100 and the type to linear before asking.
// - linear: the handle moves along `direction` through `position`;
// - free: anywhere; the default move keeps it at its screen depth;
// - radial: on the circle of `radius` around `center` in the plane whose normal is `direction`;
// - plane: in the plane through `position` whose normal is `direction`.
struct HandleInfo {
  Vector position;
  Vector direction;
  Vector center;
  Float radius = 100;
  Int32 type = HANDLECONSTRAINTTYPE_LINEAR;

  // The new position (object coordinates) of a radial handle for the pointer `mouse` (screen x, y;
  // z ignored) in view `bd`, with `mg` the object's global matrix: the pointer ray (through the
  // view's SW at depths 1 and 1000) meets the plane through `center` with normal `direction`, and
  // the hit is put on the circle: center + radius x unit(hit - center). A ray parallel to the
  // plane (|dot| below 1e-12), a zero normal, a null view, or a hit within 1e-9 of the centre
  // keeps `position` (our choice). Any thread that may read the view.
  Vector CalculateNewPosition(const BaseDraw* bd, const Matrix& mg, const Vector& mouse) const;
};

// The help object of one draw call: the document being drawn and the view's display settings.
// Made by the draw driver per call; the module only reads it.
class BaseDrawHelp {
 public:
  BaseDrawHelp(BaseDocument* doc, Bool highlight) : doc_(doc), highlight_(highlight) {}
  // The document being drawn (may be null when a test passes none).
  BaseDocument* GetDocument() const { return doc_; }
  // The highlight query: true when the active handle is to be drawn highlighted (our choice:
  // test-set with Viewport::SetHighlight, false after Reset).
  Bool GetHighlight() const { return highlight_; }
  // Display parameters of the drawn object (empty in the stand-in; our choice).
  const BaseContainer& GetDisplay() const { return display_; }

 private:
  BaseDocument* doc_ = nullptr;
  Bool highlight_ = false;
  BaseContainer display_;
};

// Projection kinds of BaseDraw::GetProjection.
enum : Int32 {
  PROJECTION_PERSPECTIVE = 0,
  PROJECTION_PARALLEL = 1,
};

// View settings, entries of a view's data container (our defaults: absent, which reads as 0). The
// stand-in stores them and draws the same whatever they hold; tests read them back.
// A view that lacks a setting or refuses to change it (fault sites "BaseDraw.GetParameter:<id>"
// and "BaseDraw.SetParameter:<id>", consulted on every one-level GetParameter / SetParameter of a
// view with that id): GetParameter answers false with `data` untouched, SetParameter answers false
// and stores nothing. Arm a large count for a view that lacks the value for the whole test.
enum : Int32 {
  BASEDRAW_DATA_HQ_TRANSPARENCY = 1070,  // Int32: high-quality transparency, non-zero = on
  BASEDRAW_DATA_HQ_SHADOWS = 1071,       // Int32
  BASEDRAW_DATA_SHADOW_MODE = 6221,      // Int32: viewport shadows, 3 = Colored Layered
  BASEDRAW_DATA_SHADOW_MAP_SIZE = 6222,  // Int32: shadow map size in pixels
  BASEDRAW_DATA_SUPERSAMPLING = 8010,    // Int32: viewport supersampling (2 = 2 x 2)
  // Bool: the luma map overlay shows in this view. Absent (DA_NIL) or of another type it cannot be
  // read; the overlay then counts it as off (our choice: a fresh view shows no overlay).
  BASEDRAW_DATA_LUMA_MAP = 1072,
};

// One view of a document. It has a data container (GetDataInstance) for view settings, an
// editor camera of its own and, optionally, a scene camera it looks through.
//
// Projection (our pinhole). The view looks through its camera: the scene camera when one is set
// and still resolves, else the editor camera. Camera space is the camera's global matrix inverted
// (the camera looks along +Z, X to the right, Y up). With the frame (l, t, r, b), W = r - l, the
// centre cx = (l + r) / 2, cy = (t + b) / 2, and s = (focal 500 / aperture 1006) x W from the
// camera's container (36 and 36 when absent or not above 0), a camera-space point (x, y, z) lies at
// screen x = cx + s x / z, y = cy - s y / z, with depth z. No division by a depth below 1e-6: a z
// with |z| < 1e-6 divides by 1e-6 with z's sign (+1e-6 for 0) instead (our choice: huge but
// finite). When the camera's 1001 is not 0 the projection is parallel: x = cx + p x, y = cy - p y,
// depth z, with p pixels per unit (test-set per view with Viewport::SetParallelScale, 1 by
// default). A frame narrower than 1 pixel counts as 1 wide. Reads only: any thread.
//
// Recording (our choice). Every drawing call appends one op to the view's display list (test
// control Viewport::DisplayList), with the state in force: the matrix (SetMatrix_Matrix, or screen
// space after SetMatrix_Screen), the pen, the transparency and the three draw parameters. The
// draw driver starts each view's list afresh with the state reset (identity matrix, white pen,
// transparency 0, parameters 0, 0, true). No points are ever drawn. One thread draws a view at a
// time; several views may be drawn by several threads at once (worker mode). Textures keep a copy
// of the bitmap's pixels, unless the recording level leaves pixel copies out (benchmarks).
class BaseDraw : public BaseList2D {
 public:
  // The view's frame in pixels, left, top, right, bottom (0, 0, 640, 480 unless a test sets it
  // with Views::SetFrame). Null outputs are skipped.
  void GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const;

  // The camera (type 5103) the view owns; never null. Not part of any document.
  BaseObject* GetEditorCamera() const { return editorCamera_; }
  // The scene camera, held by serial: null when none was set, when it was freed, or when it is not
  // in `doc` (a camera inside a generated cache counts as in its generator's document). Null `doc`
  // means the view's own document.
  BaseObject* GetSceneCamera(const BaseDocument* doc) const;
  // Sets the scene camera (null: look through the editor camera). Any object can be the scene
  // camera (a plugin object the view then looks through with its own global matrix and its
  // container's 500/1006/1001; our choice). The link is by serial, so a camera freed and a new
  // object at its address are never taken for each other. `animate` has no effect. Main thread.
  void SetSceneCamera(BaseObject* camera, Bool animate = false);

  // PROJECTION_PERSPECTIVE or PROJECTION_PARALLEL, from the camera's 1001.
  Int32 GetProjection() const;
  // World to screen (x, y in pixels, z the camera-space depth) and its exact inverse at the depth
  // given in z.
  Vector WS(const Vector& p) const;
  Vector SW(const Vector& p) const;
  // World to camera space and back.
  Vector WC(const Vector& p) const;
  Vector CW(const Vector& p) const;

  // The size in world units of one screen pixel at the world point's camera depth (horizontal; the
  // pinhole's pixels are square): |depth| / s in perspective, with the depth kept away from 0 as
  // WS does, 1 / p in a parallel view. Reads only: any thread.
  Float PixelSize(const Vector& p) const;

  // True when the world point lies in front of the camera (camera-space depth above 0, in both
  // projections) and its screen point lies within `radius` pixels of (x, y), Euclidean, bounds
  // inclusive.
  Bool PointInRange(const Vector& p, Float x, Float y, Float radius = 10) const;

  // The document that owns the view.
  BaseDocument* GetDocument() const override { return owner_; }

  // ---- Recording draw calls ----
  // Later ops are given in the space of `mg` (world = mg x point); `op` and `depthOffset` are
  // recorded (a positive offset, e.g. 6 for overlays lying on surfaces, pulls the drawing toward
  // the camera in a real host; the stand-in's rasteriser has no depth buffer and ignores it). A
  // null op with the identity resets to world space.
  void SetMatrix_Matrix(BaseObject* op, const Matrix& mg, Int32 depthOffset = 0);
  // Later ops are given in screen pixels (x right, y down, z ignored).
  void SetMatrix_Screen();
  // The colour (RGB 0..1) of later lines; `flags` recorded.
  void SetPen(const Vector& colour, Int32 flags = 0);
  // Transparency of later polygons and textures: |t| / 255 (t from -255 to 0; lines stay opaque;
  // values beyond -255..255 clamp to 255).
  void SetTransparency(Int32 t);
  Int32 GetTransparency() const;
  // A draw parameter (DRAW_PARAMETER_*); other ids are recorded in no op and ignored.
  void SetDrawParam(Int32 id, const GeData& value);
  GeData GetDrawParam(Int32 id) const;
  // The colour of a view colour id (VIEWCOLOR_*), RGB 0..1; black for others.
  Vector GetViewColor(Int32 id) const;

  // A one-pixel line in the current pen, in the current space; `flags` recorded.
  void DrawLine(const Vector& p1, const Vector& p2, Int32 flags);
  // A line in screen pixels, whatever the current matrix.
  void DrawLine2D(const Vector& p1, const Vector& p2);
  // A triangle (quad false) or quad (true) with one colour (RGB 0..1) per point, in the current
  // space; null points draw nothing, null colours take the pen.
  void DrawPolygon(const Vector* points, const Vector* colours, Bool quad);
  // A filled convex polygon of `count` (3 or more) points in screen pixels, whatever the current
  // matrix, drawn as a fan of triangles from its first point in the current pen and transparency
  // (recorded as one op of kind "fan2d" with the pen as every point's colour). Null points or
  // fewer than 3 draw nothing.
  void DrawPolyFan2D(const Vector* points, Int32 count);
  // A textured polygon of `count` (3 or 4) points with per-point colours, normals and uvw (u, v
  // in 0..1 across the bitmap, top row v 0). `alphaMode` (10 or 12) and `flags` are recorded.
  // Null bitmap or points, or a count outside 3..4, draws nothing.
  void DrawTexture(const BaseBitmap* bmp, const Vector* points, const Vector* colours, const Vector* normals,
                   const Vector* uvw, Int32 count, Int32 alphaMode, Int32 flags);
  // UTF-8 text with its cell's top-left at the screen pixel (x, y), in the host font (the font
  // registry's default face at 13 px, white).
  void DrawHUDText(Int32 x, Int32 y, const String& text);

 private:
  explicit BaseDraw(BaseDocument* owner);
  ~BaseDraw() override;
  friend class HostNodeAccess;
  BaseDocument* owner_ = nullptr;
  BaseObject* editorCamera_ = nullptr;
  UInt64 sceneCamera_ = 0;  // serial of the scene camera, 0 for none
  Int32 frame_[4] = {0, 0, 640, 480};
  Float parallelScale_ = 1;  // pixels per unit of a parallel projection

 public:
  // The display list and draw state; the host's own (host/src/documents/draw_recording.h).
  struct Recording;

 private:
  Recording* recording_ = nullptr;
};

}  // namespace cinema
