// Views of documents: made on first request, owned beside their document (keyed by it), each with
// an editor camera, a scene camera held by serial, and the documented pinhole projection.
#include <cmath>
#include <map>
#include <mutex>

#include "core/host_state.h"
#include "core/node_access.h"
#include "documents/draw_recording.h"

namespace cinema {

namespace {

// Keeps a list of views per document in g_views, guarded by g_mutex, and converts points between
// world, camera and screen space. Access by document goes through ViewsOf, which creates the list
// and its default view, releases the mutex and returns a reference; callers then lock again to use
// it. Conversions take a fresh ViewCamera from the scene camera, or from the editor camera if
// there is none, so a camera or frame change counts from the next call. DropViews removes a
// document's entry and deletes its views.
constexpr Int32 kViewType = kViewNodeType;
constexpr Float kDefaultFilm = 36;

struct ViewList {
  // Tells a list not yet requested from one emptied by Views::RemoveAll; the latter stays empty
  // and gets no new default view.
  bool made = false;
  std::vector<BaseDraw*> views;
  size_t active = 0;
};

std::mutex g_mutex;
// References to std::map elements survive later insertions, so ViewsOf can return one after
// unlocking. Erasing the entry in DropViews ends that.
std::map<const BaseDocument*, ViewList> g_views;

// The document's views, with the default one made on first request.
ViewList& ViewsOf(BaseDocument* doc) {
  std::lock_guard lock(g_mutex);
  ViewList& list = g_views[doc];
  if (!list.made) {
    list.made = true;
    // Runs with g_mutex held, and std::mutex is not recursive, so building a view must not call
    // back into these lists.
    list.views.push_back(HostNodeAccess::NewView(doc));
  }
  return list;
}

// A missing container, or a value that is zero, negative or NaN, yields 36. CameraOf divides by
// one of these values, so the result must stay positive.
Float CameraValue(const BaseObject* camera, Int32 id) {
  const BaseContainer* bc = camera->GetDataInstance();
  const Float v = bc ? bc->GetFloat(id, kDefaultFilm) : kDefaultFilm;
  return v > 0 ? v : kDefaultFilm;
}

}  // namespace

// The view owns its editor camera and its recording and frees both in the destructor; owner_ is
// only a back pointer.
BaseDraw::BaseDraw(BaseDocument* owner) : BaseList2D(kViewType), owner_(owner), recording_(new Recording) {
  editorCamera_ = BaseObject::Alloc(5103);
}

BaseDraw::~BaseDraw() {
  BaseObject::Free(editorCamera_);
  delete recording_;
}

BaseDraw* HostNodeAccess::NewView(BaseDocument* doc) { return new BaseDraw(doc); }

// Looks the entry up directly, because ViewsOf would create a view just to delete it. The list is
// moved out under the lock and the views are deleted after it is released.
void HostNodeAccess::DropViews(BaseDocument* doc) {
  ViewList list;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_views.find(doc);
    if (it == g_views.end()) return;
    list = std::move(it->second);
    g_views.erase(it);
  }
  for (BaseDraw* view : list.views) DeleteNode(view);
}

void BaseDraw::GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const {
  if (left) *left = frame_[0];
  if (top) *top = frame_[1];
  if (right) *right = frame_[2];
  if (bottom) *bottom = frame_[3];
}

// The camera is remembered by serial and looked up among the live nodes, so a deleted camera
// yields null, not a dangling pointer. A null doc stands for the owner.
BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const {
  if (!sceneCamera_) return nullptr;
  if (!doc) doc = owner_;
  BaseList2D* node = nullptr;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    auto it = st.liveNodes.find(sceneCamera_);
    if (it != st.liveNodes.end()) node = it->second;
  }
  auto* camera = dynamic_cast<BaseObject*>(node);
  // A camera that now belongs to another document, or to none, is not used for this view unless
  // that is the document asked for.
  return camera && camera->GetDocument() == doc ? camera : nullptr;
}

void BaseDraw::SetSceneCamera(BaseObject* camera, Bool) { sceneCamera_ = camera ? camera->GetSerial() : 0; }

namespace {

struct ViewCamera {
  Matrix mg;
  Float s = 1;       // pixels per unit at depth 1
  Float cx = 0, cy = 0;
  bool parallel = false;
  Float parallelScale = 1;  // pixels per unit
};

ViewCamera CameraOf(const BaseDraw* view) {
  const BaseObject* camera = view->GetSceneCamera(nullptr);
  if (!camera) camera = view->GetEditorCamera();
  Int32 l = 0, t = 0, r = 0, b = 0;
  view->GetFrame(&l, &t, &r, &b);
  ViewCamera c;
  c.mg = camera->GetMg();
  // An empty or inverted frame counts as one pixel wide, so the scale stays positive and SW and
  // PixelSize can divide by it.
  const Float width = r - l < 1 ? 1 : r - l;
  // With 72 and 36 in a frame 400 wide, s is 800: a point one unit aside at depth 2 appears 400
  // pixels from the centre.
  c.s = CameraValue(camera, 500) / CameraValue(camera, 1006) * width;
  c.cx = (l + r) * 0.5;
  c.cy = (t + b) * 0.5;
  const BaseContainer* bc = camera->GetDataInstance();
  c.parallel = bc && bc->GetInt32(1001) != 0;
  c.parallelScale = HostNodeAccess::ParallelScale(view);
  return c;
}

// No division by a depth below 1e-6 (keeping the sign; 0 counts as positive).
Float SafeDepth(Float z) {
  if (std::fabs(z) >= 1e-6) return z;
  return z < 0 ? -1e-6 : 1e-6;
}

}  // namespace

Int32 BaseDraw::GetProjection() const { return CameraOf(this).parallel ? PROJECTION_PARALLEL : PROJECTION_PERSPECTIVE; }

Vector BaseDraw::WC(const Vector& p) const { return ~CameraOf(this).mg * p; }

Vector BaseDraw::CW(const Vector& p) const { return CameraOf(this).mg * p; }

// Screen y grows downwards, hence the minus. In an 800 by 600 frame at the origin with s = 800,
// camera point (1, 0.5, 4) lands on (600, 200). The returned z is the true camera depth, not the
// guarded one, which SW needs to go back.
Vector BaseDraw::WS(const Vector& p) const {
  const ViewCamera c = CameraOf(this);
  const Vector q = ~c.mg * p;
  if (c.parallel) return Vector(c.cx + c.parallelScale * q.x, c.cy - c.parallelScale * q.y, q.z);
  const Float z = SafeDepth(q.z);
  return Vector(c.cx + c.s * q.x / z, c.cy - c.s * q.y / z, q.z);
}

Vector BaseDraw::SW(const Vector& p) const {
  const ViewCamera c = CameraOf(this);
  Vector q;
  if (c.parallel) {
    q = Vector((p.x - c.cx) / c.parallelScale, -(p.y - c.cy) / c.parallelScale, p.z);
  } else {
    // Uses the same guarded depth as WS, so the two undo each other: (600, 200, 4) in the example
    // at WS gives (1, 0.5, 4) again.
    const Float z = SafeDepth(p.z);
    q = Vector((p.x - c.cx) * z / c.s, -(p.y - c.cy) * z / c.s, p.z);
  }
  return c.mg * q;
}

// World units covered by one pixel at the depth of p, the inverse of the scale in WS: with s = 800
// and depth 4 it is 0.005. The absolute value keeps it positive behind the camera.
Float BaseDraw::PixelSize(const Vector& p) const {
  const ViewCamera c = CameraOf(this);
  if (c.parallel) return 1 / c.parallelScale;
  return std::fabs(SafeDepth((~c.mg * p).z)) / c.s;
}

Bool BaseDraw::PointInRange(const Vector& p, Float x, Float y, Float radius) const {
  const Vector s = WS(p);
  // Points behind the camera also project to some pixel, so they are ruled out by depth before the
  // distance is compared.
  if (!(s.z > 0)) return false;
  const Float dx = s.x - x, dy = s.y - y;
  return dx * dx + dy * dy <= radius * radius;
}

BaseDraw* BaseDocument::GetActiveBaseDraw() {
  // ViewsOf must come before the lock, since it takes the same non-recursive mutex itself. The
  // accessors below follow this order too.
  ViewList& list = ViewsOf(this);
  std::lock_guard lock(g_mutex);
  return list.active < list.views.size() ? list.views[list.active] : nullptr;
}

BaseDraw* BaseDocument::GetRenderBaseDraw() { return GetActiveBaseDraw(); }

Int32 BaseDocument::GetBaseDrawCount() {
  ViewList& list = ViewsOf(this);
  std::lock_guard lock(g_mutex);
  return static_cast<Int32>(list.views.size());
}

BaseDraw* BaseDocument::GetBaseDraw(Int32 index) {
  ViewList& list = ViewsOf(this);
  std::lock_guard lock(g_mutex);
  return index >= 0 && static_cast<size_t>(index) < list.views.size() ? list.views[index] : nullptr;
}

}  // namespace cinema

namespace cinema_test {

cinema::BaseDraw* Views::Add(cinema::BaseDocument* doc) {
  if (!doc) return nullptr;
  // On a fresh document this first creates the default view, so the added one gets index 1. The
  // active view does not change, and the list owns the new view.
  cinema::ViewList& list = cinema::ViewsOf(doc);
  cinema::BaseDraw* view = cinema::HostNodeAccess::NewView(doc);
  std::lock_guard lock(cinema::g_mutex);
  list.views.push_back(view);
  return view;
}

void Views::RemoveAll(cinema::BaseDocument* doc) {
  if (!doc) return;
  cinema::ViewList& list = cinema::ViewsOf(doc);
  std::vector<cinema::BaseDraw*> views;
  {
    std::lock_guard lock(cinema::g_mutex);
    // Empties the list but keeps its entry and its made flag, so the document then has no views
    // until Add is called. Deletion waits until the mutex is released.
    views.swap(list.views);
    list.active = 0;
  }
  for (cinema::BaseDraw* view : views) cinema::HostNodeAccess::DeleteNode(view);
}

void Views::SetActive(cinema::BaseDocument* doc, int index) {
  if (!doc) return;
  cinema::ViewList& list = cinema::ViewsOf(doc);
  std::lock_guard lock(cinema::g_mutex);
  // An index out of range leaves the active view as it was.
  if (index >= 0 && static_cast<size_t>(index) < list.views.size()) list.active = static_cast<size_t>(index);
}

void Views::SetFrame(cinema::BaseDraw* view, Int32 left, Int32 top, Int32 right, Int32 bottom) {
  if (view) cinema::HostNodeAccess::SetViewFrame(view, left, top, right, bottom);
}

}  // namespace cinema_test
