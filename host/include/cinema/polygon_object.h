// Polygon objects: a point list and a polygon list in object space. A polygon has four point
// indices; a triangle repeats its third index as the fourth (c == d).
#pragma once

#include <vector>

#include "cinema/nodes.h"

namespace cinema {

struct CPolygon {
  Int32 a = 0, b = 0, c = 0, d = 0;
  CPolygon() = default;
  CPolygon(Int32 a_, Int32 b_, Int32 c_) : a(a_), b(b_), c(c_), d(c_) {}
  CPolygon(Int32 a_, Int32 b_, Int32 c_, Int32 d_) : a(a_), b(b_), c(c_), d(d_) {}
  bool operator==(const CPolygon& o) const = default;
  Bool IsTriangle() const { return c == d; }
};

// Object type 5100; IsInstanceOf(5100) is true. BaseObject::Alloc(5100) gives an empty one.
class PolygonObject : public BaseObject {
 public:
  // A polygon object with zeroed points and polygons; null when allocation fails (fault sites
  // "BaseObject.Alloc:5100" and "PolygonObject.Alloc") or a count is negative.
  static PolygonObject* Alloc(Int32 pointCount, Int32 polygonCount);

  Int32 GetPointCount() const { return static_cast<Int32>(points_.size()); }
  Int32 GetPolygonCount() const { return static_cast<Int32>(polygons_.size()); }
  // Writable and read-only arrays; null when the count is 0.
  Vector* GetPointW() { return points_.empty() ? nullptr : points_.data(); }
  const Vector* GetPointR() const { return points_.empty() ? nullptr : points_.data(); }
  CPolygon* GetPolygonW() { return polygons_.empty() ? nullptr : polygons_.data(); }
  const CPolygon* GetPolygonR() const { return polygons_.empty() ? nullptr : polygons_.data(); }
  // New counts; kept entries stay, new ones are zero. False for a negative count.
  Bool ResizeObject(Int32 pointCount, Int32 polygonCount);

 private:
  friend class HostNodeAccess;
  PolygonObject() : BaseObject(5100) {}
  std::vector<Vector> points_;
  std::vector<CPolygon> polygons_;
};

}  // namespace cinema
