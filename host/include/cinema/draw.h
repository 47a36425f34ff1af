// A document's view (BaseDraw): its frame, its cameras and the projection between world, camera
// and screen. The projection is the stand-in's documented pinhole, so tests can derive the pixel
// of any point themselves; drawing into a view comes later.
#pragma once

#include "cinema/nodes.h"

namespace cinema {

// Projection kinds of BaseDraw::GetProjection.
enum : Int32 {
  PROJECTION_PERSPECTIVE = 0,
  PROJECTION_PARALLEL = 1,
};

// One view of a document. It has a data container (GetDataInstance) for view settings, an
// editor camera of its own and, optionally, a scene camera it looks through.
//
// Projection (our pinhole). The view looks through its camera: the scene camera when one is set
// and still resolves, else the editor camera. Camera space is the camera's global matrix inverted
// (the camera looks along +Z, X to the right, Y up). With the frame (l, t, r, b), W = r - l, the
// centre cx = (l + r) / 2, cy = (t + b) / 2, and s = (focal 500 / aperture 1006) x W from the
// camera's container (36 and 36 when absent or not above 0), a camera-space point (x, y, z) lies at
// screen x = cx + s x / z, y = cy - s y / z, with depth z. A z of exactly 0 divides by 1e-12
// instead (our choice: huge but finite). When the camera's 1001 is not 0 the projection is
// parallel: x = cx + k x, y = cy - k y with k = s / 1000 (our choice: the perspective scale at a
// depth of 1000 units), depth z. A frame narrower than 1 pixel counts as 1 wide. Reads only: any
// thread.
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
  // Sets the scene camera (null: look through the editor camera). `animate` has no effect.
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

  // The document that owns the view.
  BaseDocument* GetDocument() const override { return owner_; }

 private:
  explicit BaseDraw(BaseDocument* owner);
  ~BaseDraw() override;
  friend class HostNodeAccess;
  BaseDocument* owner_ = nullptr;
  BaseObject* editorCamera_ = nullptr;
  UInt64 sceneCamera_ = 0;  // serial of the scene camera, 0 for none
  Int32 frame_[4] = {0, 0, 640, 480};
};

}  // namespace cinema
