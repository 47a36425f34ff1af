// The object-plugin defaults of the viewport calls: no drawing, handle detection by the view's
// point-in-range test, and the default handle move by each handle's constraint. Handles are moved
// in object space: the pointer ray is taken there through the inverse of the global matrix.
#include <cmath>

#include "core/host_state.h"

namespace cinema {

namespace {

struct Ray {
  Vector origin;
  Vector direction;  // not normalised
};

// The pointer's ray in object space: through the view's SW at depths 1 and 1000.
Ray PointerRay(const BaseDraw* bd, const Matrix& mg, const Vector& mouse) {
  const Matrix inverse = ~mg;
  const Vector nearPoint = inverse * bd->SW(Vector(mouse.x, mouse.y, 1));
  const Vector farPoint = inverse * bd->SW(Vector(mouse.x, mouse.y, 1000));
  return {nearPoint, farPoint - nearPoint};
}

// Where the ray meets the plane through `point` with normal `normal`; false when parallel.
bool HitPlane(const Ray& ray, const Vector& point, const Vector& normal, Vector& hit) {
  const Float denominator = Dot(normal, ray.direction);
  if (std::fabs(denominator) < 1e-12) return false;
  const Float t = Dot(normal, point - ray.origin) / denominator;
  hit = ray.origin + ray.direction * t;
  return std::isfinite(hit.x) && std::isfinite(hit.y) && std::isfinite(hit.z);
}

// The point of the line (point, direction) nearest the ray; false when they are parallel.
bool NearestOnLine(const Ray& ray, const Vector& point, const Vector& direction, Vector& out) {
  const Vector w = point - ray.origin;
  const Float a = Dot(direction, direction), b = Dot(direction, ray.direction), c = Dot(ray.direction, ray.direction);
  const Float d = Dot(direction, w), e = Dot(ray.direction, w);
  const Float denominator = a * c - b * b;
  if (!(std::fabs(denominator) > 1e-12 * a * c) || a == 0) return false;
  const Float s = (b * e - c * d) / denominator;
  out = point + direction * s;
  return true;
}

}  // namespace

Int32 ObjectData::Draw(BaseObject*, Int32, BaseDraw*, BaseDrawHelp*) { return DRAWRESULT_SKIP; }

Int32 ObjectData::DetectHandle(BaseObject* op, BaseDraw* bd, Float x, Float y, Int32) {
  if (!op || !bd) return -1;
  const Matrix mg = op->GetMg();
  const Int32 count = GetHandleCount(op);
  for (Int32 i = 0; i < count; ++i) {
    HandleInfo info;
    GetHandle(op, i, info);
    if (info.type == HANDLECONSTRAINTTYPE_INVALID) continue;
    if (bd->PointInRange(mg * info.position, x, y, 10)) return i;
  }
  return -1;
}

Bool ObjectData::MoveHandle(BaseObject* op, BaseObject* undo, const Vector& mouse, Int32 hitId, Int32, BaseDraw* bd) {
  if (!op || !undo || !bd) return true;
  auto* copyData = dynamic_cast<ObjectData*>(undo->GetNodeData());
  if (!copyData) return true;
  HandleInfo info;
  copyData->GetHandle(undo, hitId, info);
  if (info.type == HANDLECONSTRAINTTYPE_INVALID) return true;
  const Matrix mg = op->GetMg();
  Vector position = info.position;
  switch (info.type) {
    case HANDLECONSTRAINTTYPE_FREE: {
      const Vector screen = bd->WS(mg * info.position);
      position = ~mg * bd->SW(Vector(mouse.x, mouse.y, screen.z));
      break;
    }
    case HANDLECONSTRAINTTYPE_LINEAR:
      NearestOnLine(PointerRay(bd, mg, mouse), info.position, info.direction, position);
      break;
    case HANDLECONSTRAINTTYPE_RADIAL:
      position = info.CalculateNewPosition(bd, mg, mouse);
      break;
    case HANDLECONSTRAINTTYPE_PLANE:
      HitPlane(PointerRay(bd, mg, mouse), info.position, info.direction, position);
      break;
    default:
      break;
  }
  SetHandle(op, hitId, position, info);
  return true;
}

Vector HandleInfo::CalculateNewPosition(const BaseDraw* bd, const Matrix& mg, const Vector& mouse) const {
  if (!bd || Dot(direction, direction) == 0) return position;
  Vector hit;
  if (!HitPlane(PointerRay(bd, mg, mouse), center, direction, hit)) return position;
  const Vector out = hit - center;
  const Float length = std::sqrt(Dot(out, out));
  if (!(length > 1e-9)) return position;
  return center + out * (radius / length);
}

}  // namespace cinema
