// Emitters of the page model and the coordinate conversions that pagination applies.
#include "report/layout/report_page_model.h"

#include "report/layout/report_text_metrics.h"

namespace cinema {

// Builds single operations in layout units and converts finished ones. The emitters append, so
// call order is drawing order. Offsets are in layout units too, so OffsetOp has to run before
// ScaleOpToPoints, and scaling must happen once per operation.
void EmitRect(std::vector<RbPageOp>& ops, double x, double y, double w, double h, const RbColor& colour) {
  RbPageOp op;
  op.kind = kRbOpFill;
  op.x = x;
  op.y = y;
  op.w = w;
  op.h = h;
  op.colour = colour;
  ops.push_back(std::move(op));
}

void EmitRule(std::vector<RbPageOp>& ops, double y, const RbColor& colour) {
  RbPageOp op;
  op.kind = kRbOpRule;
  op.y = y;
  op.w = kRbTextWidth;
  op.h = 1;
  op.lineWidth = 1;
  op.colour = colour;
  ops.push_back(std::move(op));
}

void EmitText(std::vector<RbPageOp>& ops, double x, double y, std::string text, double size, bool bold,
              const RbColor& colour) {
  if (text.empty()) return;
  RbPageOp op;
  op.kind = kRbOpText;
  op.x = x;
  op.y = y;
  // Measured before the text is moved into the operation on the next lines.
  op.w = RbTextWidth(text, size, bold);
  op.colour = colour;
  op.text = std::move(text);
  op.fontSize = size;
  op.bold = bold;
  ops.push_back(std::move(op));
}

void OffsetOp(RbPageOp& op, double dx, double dy) {
  op.x += dx;
  op.y += dy;
  // Without a clip the rectangle is unused and stays at zero, which scaling leaves unchanged.
  if (op.clip) {
    op.clipX += dx;
    op.clipY += dy;
  }
}

void ScaleOpToPoints(RbPageOp& op) {
  const double s = RbPointsPerUnit;
  op.x *= s;
  op.y *= s;
  op.w *= s;
  op.h *= s;
  op.lineWidth *= s;
  op.fontSize *= s;
  op.clipX *= s;
  op.clipY *= s;
  op.clipW *= s;
  op.clipH *= s;
}

}  // namespace cinema
