// The small rasteriser of a view's display list (test control Viewport::Render/RenderPng): painter
// order without a depth buffer, 3D ops through the view's pinhole clipped at camera depth 1,
// one-pixel lines, triangles by pixel-centre coverage with per-vertex colours, textures by the
// nearest texel of affine uvw, HUD text through the font registry.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "core/host_state.h"
#include "documents/draw_recording.h"
#include "raster/font_registry.h"
#include "raster/picture_codecs.h"

namespace cinema_test {

namespace {

using cinema::Float;
using cinema::Vector;

// Turns a view's recorded draw ops into 8-bit RGB pixels. Render sizes a float canvas from the
// view's frame, fills the background and passes the ops to DrawOpPixels in list order, so a later
// op covers an earlier one. Points of 3D ops go to camera space, are cut at kNearDepth and only
// then projected; screen ops are merely shifted by the frame's origin. Lines, polygons and text
// end in Canvas::Blend, which drops pixels outside the canvas, and the floats become bytes once
// the list is done.
constexpr Float kNearDepth = 1;

struct Vertex {
  Vector pos;  // camera space (3D ops) or frame pixels (screen ops); pixels after projection
  Vector colour;
  Vector uv;
};

struct Canvas {
  Int32 w = 0, h = 0;
  std::vector<Float> rgb;  // 0..1

  // Mixes c over the stored pixel: with alpha 0.25, a channel of 1 over 0.6 gives 0.25 + 0.45 =
  // 0.7. Callers may pass coordinates off the canvas; the negated alpha test also turns NaN away.
  void Blend(Int32 x, Int32 y, const Vector& c, Float alpha) {
    if (x < 0 || y < 0 || x >= w || y >= h || !(alpha > 0)) return;
    alpha = std::min<Float>(alpha, 1);
    Float* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = c.x * alpha + p[0] * (1 - alpha);
    p[1] = c.y * alpha + p[1] * (1 - alpha);
    p[2] = c.z * alpha + p[2] * (1 - alpha);
  }
};

// The canvas starts at pixel 0 while the frame may start elsewhere, so left and top are taken off:
// screen x 130 in a frame starting at 100 is canvas column 30.
struct Projector {
  const cinema::BaseDraw* view;
  Float left = 0, top = 0;

  // A camera-space point (depth at least 1) to frame pixels.
  Vector ToPixels(const Vector& q) const {
    // WS expects a world point, so the camera-space point goes back through CW first. This keeps
    // one projection formula, the view's own, for clipped vertices too.
    const Vector s = view->WS(view->CW(q));
    return Vector(s.x - left, s.y - top, s.z);
  }
};

Vertex Lerp(const Vertex& a, const Vertex& b, Float t) {
  return {a.pos + (b.pos - a.pos) * t, a.colour + (b.colour - a.colour) * t, a.uv + (b.uv - a.uv) * t};
}

// Keeps the part of a polygon at camera depth kNearDepth or more.
std::vector<Vertex> ClipNear(const std::vector<Vertex>& in) {
  // Walks the edges with wrap-around, emitting each start point that is inside and each crossing.
  // A triangle with one corner too near therefore becomes a quad, and the vertex order is kept for
  // the fan in FillPolygon.
  std::vector<Vertex> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const Vertex& a = in[i];
    const Vertex& b = in[(i + 1) % in.size()];
    const bool aIn = a.pos.z >= kNearDepth, bIn = b.pos.z >= kNearDepth;
    if (aIn) out.push_back(a);
    // The ends lie on different sides, so the divisor is not zero. From depth 3 to depth 0, t = (1
    // - 3) / (0 - 3) = 2/3, which lands on depth 1.
    if (aIn != bIn) out.push_back(Lerp(a, b, (kNearDepth - a.pos.z) / (b.pos.z - a.pos.z)));
  }
  return out;
}

// Borrows the op, which must outlive the fill. Sample dereferences it unchecked, so callers test
// op first.
struct Texture {
  const DrawOp* op = nullptr;  // null: no texture (flat polygon)
  Vector Sample(const Vector& uv, Float& alpha) const {
    const Int32 w = op->bitmapWidth, h = op->bitmapHeight;
    // The clamp keeps coordinate 1.0 inside the bitmap: with w = 4, 0.5 picks column 2, while 1.0
    // gives 4 and is pulled back to 3.
    const Int32 tx = std::clamp<Int32>(static_cast<Int32>(std::floor(uv.x * w)), 0, w - 1);
    const Int32 ty = std::clamp<Int32>(static_cast<Int32>(std::floor(uv.y * h)), 0, h - 1);
    const unsigned char* p = &op->rgba[(static_cast<size_t>(ty) * w + tx) * 4];
    alpha = op->bitmapAlpha ? p[3] / 255.0 : 1.0;
    return Vector(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
  }
};

// Twice the signed area of the triangle a, b, (x, y): zero on the line through a and b, with
// opposite signs on its two sides.
Float Edge(const Vector& a, const Vector& b, Float x, Float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

// Fills the pixels whose centres lie inside the convex polygon (a fan from vertex 0) or on its
// edges; each pixel at most once, interpolated in the first triangle of the fan that holds it.
void FillPolygon(Canvas& canvas, const std::vector<Vertex>& poly, Float opacity, const Texture& texture) {
  // Near clipping can leave no vertices at all, and poly[0] is read next.
  if (poly.size() < 3) return;
  Float minX = poly[0].pos.x, maxX = minX, minY = poly[0].pos.y, maxY = minY;
  for (const Vertex& v : poly) {
    minX = std::min(minX, v.pos.x);
    maxX = std::max(maxX, v.pos.x);
    minY = std::min(minY, v.pos.y);
    maxY = std::max(maxY, v.pos.y);
  }
  // Pixel centres sit on whole coordinates, so an extent of 2.3 to 5.7 covers columns 3 to 5. The
  // small tolerance keeps a centre that rounding pushed just off the edge; a polygon beside the
  // canvas gives an empty range.
  minX = std::max<Float>(0, std::ceil(minX - 1e-9));
  maxX = std::min<Float>(canvas.w - 1, std::floor(maxX + 1e-9));
  minY = std::max<Float>(0, std::ceil(minY - 1e-9));
  maxY = std::min<Float>(canvas.h - 1, std::floor(maxY + 1e-9));
  for (Float y = minY; y <= maxY; ++y) {
    for (Float x = minX; x <= maxX; ++x) {
      for (size_t k = 1; k + 1 < poly.size(); ++k) {
        const Vertex& v0 = poly[0];
        const Vertex& v1 = poly[k];
        const Vertex& v2 = poly[k + 1];
        const Float area = Edge(v0.pos, v1.pos, v2.pos.x, v2.pos.y);
        // Skips triangles without area before dividing by it; written as a negation so that a NaN
        // area is skipped too.
        if (!(std::fabs(area) > 1e-12)) continue;
        // Dividing by the signed area makes the weights positive inside for either winding. For
        // (0,0), (4,0), (0,4) and the point (1,1), the area term is 16 and the weights are 8/16,
        // 4/16 and the remaining 0.25.
        const Float w0 = Edge(v1.pos, v2.pos, x, y) / area;
        const Float w1 = Edge(v2.pos, v0.pos, x, y) / area;
        const Float w2 = 1 - w0 - w1;
        if (w0 < -1e-9 || w1 < -1e-9 || w2 < -1e-9) continue;
        Vector colour = v0.colour * w0 + v1.colour * w1 + v2.colour * w2;
        Float alpha = opacity;
        if (texture.op) {
          Float texelAlpha = 1;
          const Vector texel = texture.Sample(v0.uv * w0 + v1.uv * w1 + v2.uv * w2, texelAlpha);
          // The vertex colour tints the texel, so white vertices leave the texture unchanged.
          colour = Vector(texel.x * colour.x, texel.y * colour.y, texel.z * colour.z);
          alpha *= texelAlpha;
        }
        canvas.Blend(static_cast<Int32>(x), static_cast<Int32>(y), colour, alpha);
        // Neighbouring fan triangles share an edge. Without this stop, a pixel on it would be
        // blended twice, and an opacity of 0.5 would show as 0.75 along the diagonal.
        break;
      }
    }
  }
}

// Cuts the segment to the canvas (one pixel of margin) so that far-away ends cost nothing;
// false when nothing of it is left (Liang-Barsky).
bool ClipToCanvas(const Canvas& canvas, Vector& a, Vector& b) {
  const Float dx = b.x - a.x, dy = b.y - a.y;
  Float t0 = 0, t1 = 1;
  // Each border is a condition p * t <= q. Negative p means the segment enters there and raises
  // t0, positive p means it leaves and lowers t1. From x = -11 to 9, the left border gives -10 /
  // -20 = 0.5, so the line starts at x = -1.
  const Float p[4] = {-dx, dx, -dy, dy};
  const Float q[4] = {a.x + 1, canvas.w - a.x, a.y + 1, canvas.h - a.y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this border: either wholly outside it, or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const Float t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const Vector start = a;
  a = start + Vector(dx, dy, 0) * t0;
  b = start + Vector(dx, dy, 0) * t1;
  // NaN can slip through the comparisons above, and a non-finite end would spoil the step count
  // and the rounding in DrawLinePixels.
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
}

void DrawLinePixels(Canvas& canvas, Vector a, Vector b, const Vector& colour) {
  if (!ClipToCanvas(canvas, a, b)) return;
  const Float dx = b.x - a.x, dy = b.y - a.y;
  // Steps along the longer axis, so neighbouring samples are at most one pixel apart and the line
  // has no gaps: (0,0) to (5,2) takes 5 steps and 6 samples.
  const long long n = static_cast<long long>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
  for (long long i = 0; i <= n; ++i) {
    // With both ends on the same point n is 0; one pixel is drawn and 0 / 0 is avoided.
    const Float t = n ? static_cast<Float>(i) / n : 0;
    canvas.Blend(static_cast<Int32>(std::lround(a.x + dx * t)), static_cast<Int32>(std::lround(a.y + dy * t)), colour, 1);
  }
}

void DrawOpPixels(Canvas& canvas, const Projector& projector, const DrawOp& op) {
  const bool screen = op.screen;
  // Screen points become canvas pixels at once; other points go through the op's matrix to world
  // space and then to camera space, still unprojected.
  auto place = [&](const Vector& p) {
    return screen ? Vector(p.x - projector.left, p.y - projector.top, 0) : projector.view->WC(op.matrix * p);
  };
  if (op.kind == "hudText") {
    const auto face = cinema::host::DefaultFace();
    if (!face || op.points.empty()) return;
    const Vector at = place(op.points[0]);
    cinema::host::RasteriseText({face, 13}, cinema::DecodeUtf8(op.text), static_cast<Int32>(at.x),
                                static_cast<Int32>(at.y), [&](Int32 x, Int32 y, Int32 coverage) {
                                  canvas.Blend(x, y, Vector(1, 1, 1), coverage / 255.0);
                                });
    return;
  }
  if (op.kind == "line" || op.kind == "line2d") {
    if (op.points.size() < 2) return;
    Vertex a{place(op.points[0]), {}, {}}, b{place(op.points[1]), {}, {}};
    if (!screen) {
      const bool aIn = a.pos.z >= kNearDepth, bIn = b.pos.z >= kNearDepth;
      // With both ends too near nothing is visible. Past this test at most one end is moved, so
      // the second Lerp does not work from an already moved point.
      if (!aIn && !bIn) return;
      if (!aIn) a = Lerp(a, b, (kNearDepth - a.pos.z) / (b.pos.z - a.pos.z));
      if (!bIn) b = Lerp(b, a, (kNearDepth - b.pos.z) / (a.pos.z - b.pos.z));
      a.pos = projector.ToPixels(a.pos);
      b.pos = projector.ToPixels(b.pos);
    }
    DrawLinePixels(canvas, a.pos, b.pos, op.pen);
    return;
  }
  const bool textured = op.kind == "texture";
  if (!textured && op.kind != "polygon" && op.kind != "fan2d") return;
  if (textured && op.rgba.empty()) return;  // no pixel copy recorded
  // The sign of transparency is ignored: 0 is opaque, 51 or -51 gives 0.8, and 255 gives 0.
  const Float opacity = 1 - std::abs(op.transparency) / 255.0;
  std::vector<Vertex> poly;
  for (size_t i = 0; i < op.points.size(); ++i) {
    // Points beyond the recorded colours take the pen colour, so an op may carry fewer colours
    // than points.
    poly.push_back({place(op.points[i]), i < op.colours.size() ? op.colours[i] : op.pen,
                    textured && i < op.uvw.size() ? op.uvw[i] : Vector()});
  }
  // Clipping must precede projection, which divides by depth. Screen points carry depth 0 and
  // would be clipped away, so they skip both.
  if (!screen) {
    poly = ClipNear(poly);
    for (Vertex& v : poly) v.pos = projector.ToPixels(v.pos);
  }
  FillPolygon(canvas, poly, opacity, Texture{textured ? &op : nullptr});
}

}  // namespace

// Returns rows from the top, three bytes per pixel without padding. On failure the result is empty
// and both sizes are 0, since they are set only once the pixels are complete.
std::vector<unsigned char> Viewport::Render(const cinema::BaseDraw* view, Int32& width, Int32& height) {
  width = height = 0;
  if (!view) return {};
  Int32 l = 0, t = 0, r = 0, b = 0;
  view->GetFrame(&l, &t, &r, &b);
  // Subtracted in 64 bits because the difference of two extreme Int32 borders may not fit in 32.
  // The size check then comes before the narrowing and the allocation.
  const cinema::Int64 frameW = cinema::Int64{r} - l, frameH = cinema::Int64{b} - t;
  if (!cinema::host::PictureSizeAllowed(frameW, frameH)) return {};
  Canvas canvas;
  canvas.w = static_cast<Int32>(frameW);
  canvas.h = static_cast<Int32>(frameH);
  try {
    canvas.rgb.assign(static_cast<size_t>(canvas.w) * canvas.h * 3, 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  for (size_t i = 0; i < canvas.rgb.size(); i += 3) {
    canvas.rgb[i] = 60 / 255.0;
    canvas.rgb[i + 1] = 60 / 255.0;
    canvas.rgb[i + 2] = 64 / 255.0;
  }
  const Projector projector{view, static_cast<Float>(l), static_cast<Float>(t)};
  for (const DrawOp& op : DisplayList(view)) DrawOpPixels(canvas, projector, op);
  std::vector<unsigned char> out;
  try {
    out.resize(canvas.rgb.size());
  } catch (const std::bad_alloc&) {
    return {};
  }
  // Colours are not limited while blending, so they are clamped here. Rounding restores the
  // background exactly: 60 / 255.0 becomes 60 again.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<unsigned char>(std::lround(std::clamp<Float>(canvas.rgb[i], 0, 1) * 255));
  width = canvas.w;
  height = canvas.h;
  return out;
}

bool Viewport::RenderPng(const cinema::BaseDraw* view, const std::string& path) {
  Int32 w = 0, h = 0;
  const std::vector<unsigned char> pixels = Render(view, w, h);
  if (pixels.empty()) return false;
  return stbi_write_png(path.c_str(), w, h, 3, pixels.data(), w * 3) != 0;
}

}  // namespace cinema_test
