// Render-side host data used outside rendering: the render context a gradient is prepared in, and
// the host's gradient data type (1000481).
#pragma once

#include <vector>

#include "cinema/data.h"

namespace cinema {

class BaseDocument;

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

}  // namespace cinema
