// An object's placement and extent: relative position and rotation over the local matrix, the
// editor mode, and the object-space bounding box of points, caches or a test-set box.
#include <cmath>

#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema {

namespace {

struct Box {
  Vector lo, hi;
  bool valid = false;
  void Add(const Vector& p) {
    if (!valid) {
      lo = hi = p;
      valid = true;
      return;
    }
    lo = Vector(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
    hi = Vector(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
  }
};

// Widens `box` by the boxes of `first`, its siblings and their children, each through `parent`
// times its local matrix (object space of the generator that owns the cache).
void AddCacheBoxes(const BaseObject* first, const Matrix& parent, Box& box) {
  for (const BaseObject* op = first; op; op = op->GetNext()) {
    const Matrix m = parent * op->GetMl();
    const Vector mp = op->GetMp(), rad = op->GetRad();
    if (rad != Vector()) {
      for (int corner = 0; corner < 8; ++corner) {
        const Vector c(mp.x + (corner & 1 ? rad.x : -rad.x), mp.y + (corner & 2 ? rad.y : -rad.y),
                       mp.z + (corner & 4 ? rad.z : -rad.z));
        box.Add(m * c);
      }
    }
    AddCacheBoxes(op->GetDown(), m, box);
  }
}

void OwnBox(const BaseObject* op, Vector& mp, Vector& rad) {
  mp = rad = Vector();
  Box box;
  if (op->GetType() == 5100) {
    const auto* poly = static_cast<const PolygonObject*>(op);
    const Vector* points = poly->GetPointR();
    for (Int32 i = 0; i < poly->GetPointCount(); ++i) box.Add(points[i]);
  } else if (op->GetType() == Ocube) {
    // The cube's box is its size 1100 (200 cm edges when absent), centred on the object.
    const BaseContainer* bc = op->GetDataInstance();
    const Vector half = (bc ? bc->GetVector(1100, Vector(200, 200, 200)) : Vector(200, 200, 200)) * 0.5;
    box.Add(-half);
    box.Add(half);
  } else if (const BaseObject* cache = op->GetCache()) {
    AddCacheBoxes(cache, Matrix(), box);
  }
  if (!box.valid) return;
  mp = (box.lo + box.hi) * 0.5;
  rad = (box.hi - box.lo) * 0.5;
}

}  // namespace

void BaseObject::SetRelPos(const Vector& pos) {
  ml_.off = pos;
  SetDirty(DIRTYFLAGS_MATRIX);
}

Vector BaseObject::GetRelRot() const {
  Matrix m;
  m.v1 = ml_.v1.GetNormalized();
  m.v2 = ml_.v2.GetNormalized();
  m.v3 = ml_.v3.GetNormalized();
  return MatrixToHPB(m);
}

void BaseObject::SetRelRot(const Vector& hpb) {
  const Matrix r = HPBToMatrix(hpb);
  ml_.v1 = r.v1 * ml_.v1.GetLength();
  ml_.v2 = r.v2 * ml_.v2.GetLength();
  ml_.v3 = r.v3 * ml_.v3.GetLength();
  SetDirty(DIRTYFLAGS_MATRIX);
}

void BaseObject::SetEditorMode(Int32 mode) {
  if (mode == editorMode_) return;
  editorMode_ = mode;
  SetDirty(DIRTYFLAGS_DATA);
}

void BaseObject::SetDeformMode(Bool mode) {
  if (mode == enabled_) return;
  enabled_ = mode;
  SetDirty(DIRTYFLAGS_DATA);
}

void BaseObject::SetRenderMode(Int32 mode) {
  if (mode == renderMode_) return;
  renderMode_ = mode;
  SetDirty(DIRTYFLAGS_DATA);
}

Vector BaseObject::GetMp() const {
  if (boxSet_) return boxMp_;
  Vector mp, rad;
  OwnBox(this, mp, rad);
  return mp;
}

Vector BaseObject::GetRad() const {
  if (boxSet_) return boxRad_;
  Vector mp, rad;
  OwnBox(this, mp, rad);
  return rad;
}

}  // namespace cinema

namespace cinema_test {

void Nodes::SetBoundingBox(cinema::BaseObject* op, const cinema::Vector& mp, const cinema::Vector& rad, bool set) {
  if (op) cinema::HostNodeAccess::SetBox(op, mp, rad, set);
}

}  // namespace cinema_test
