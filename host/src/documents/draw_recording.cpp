// The recording draw calls of a view: each appends one op with the state in force to the view's
// display list. No pixels are made here; the rasteriser reads the list later.
#include "documents/draw_recording.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "core/host_state.h"

namespace cinema {

namespace {

// Starts on, so DrawTexture copies pixels until SetKeepPixelCopies(false). Atomic because it is
// set and read without any view's mutex; it is one switch for all views, which Recording::Reset
// leaves alone.
std::atomic<bool> g_pixelCopies{true};

// Copies the state in force into a new op, so later SetPen or SetMatrix calls cannot change what
// is already recorded. It reads rec without locking: the caller must hold rec.mutex.
cinema_test::DrawOp StartOp(const BaseDraw::Recording& rec, const char* kind) {
  cinema_test::DrawOp op;
  op.kind = kind;
  op.screen = rec.screen;
  op.matrix = rec.matrix;
  op.object = rec.object;
  op.depthOffset = rec.depthOffset;
  op.pen = rec.pen;
  op.transparency = rec.transparency;
  op.textureMode = rec.textureMode;
  op.depthOffsetParam = rec.depthOffsetParam;
  op.depthTest = rec.depthTest;
  op.mainThread = GeIsMainThread();
  return op;
}

}  // namespace

// Puts back the same values the struct's member initialisers give, so a field added there needs a
// line here too. Takes no lock itself; a caller that shares the view with a drawing thread has to
// hold the mutex.
void BaseDraw::Recording::Reset() {
  ops.clear();
  screen = false;
  matrix = Matrix();
  object = 0;
  depthOffset = 0;
  pen = Vector(1, 1, 1);
  transparency = 0;
  textureMode = 0;
  depthOffsetParam = 0;
  depthTest = true;
}

namespace host {

bool KeepPixelCopies() { return g_pixelCopies.load(); }
void SetKeepPixelCopies(bool keep) { g_pixelCopies = keep; }

}  // namespace host

void BaseDraw::SetMatrix_Matrix(BaseObject* op, const Matrix& mg, Int32 depthOffset) {
  std::lock_guard lock(recording_->mutex);
  recording_->screen = false;
  recording_->matrix = mg;
  // The object is kept as its serial, not as a pointer, so the recorded ops hold nothing that
  // dangles once the object is freed. Without an object the serial is 0.
  recording_->object = op ? op->GetSerial() : 0;
  recording_->depthOffset = depthOffset;
}

void BaseDraw::SetMatrix_Screen() {
  std::lock_guard lock(recording_->mutex);
  recording_->screen = true;
  // Matrix and object from an earlier SetMatrix_Matrix are cleared, so screen ops do not carry
  // them. Pen, transparency and draw parameters stay in force.
  recording_->matrix = Matrix();
  recording_->object = 0;
  recording_->depthOffset = 0;
}

void BaseDraw::SetPen(const Vector& colour, Int32) {
  std::lock_guard lock(recording_->mutex);
  recording_->pen = colour;
}

void BaseDraw::SetTransparency(Int32 t) {
  std::lock_guard lock(recording_->mutex);
  // Clamped to -255..255: 300 is stored as 255 and -300 as -255, and GetTransparency returns the
  // clamped value.
  recording_->transparency = t < -255 ? -255 : (t > 255 ? 255 : t);
}

Int32 BaseDraw::GetTransparency() const {
  std::lock_guard lock(recording_->mutex);
  return recording_->transparency;
}

// An id without a case here changes nothing, and GetDrawParam answers it with an empty GeData. A
// new parameter needs a case in both switches, a field in Recording, and a line in StartOp and
// Reset.
void BaseDraw::SetDrawParam(Int32 id, const GeData& value) {
  std::lock_guard lock(recording_->mutex);
  switch (id) {
    case DRAW_PARAMETER_TEXTURE_MODE: recording_->textureMode = value.GetInt32(); break;
    case DRAW_PARAMETER_DEPTH_OFFSET: recording_->depthOffsetParam = value.GetInt32(); break;
    case DRAW_PARAMETER_DEPTH_TEST: recording_->depthTest = value.GetInt32() != 0; break;
    default: break;
  }
}

GeData BaseDraw::GetDrawParam(Int32 id) const {
  std::lock_guard lock(recording_->mutex);
  switch (id) {
    case DRAW_PARAMETER_TEXTURE_MODE: return GeData(recording_->textureMode);
    case DRAW_PARAMETER_DEPTH_OFFSET: return GeData(recording_->depthOffsetParam);
    case DRAW_PARAMETER_DEPTH_TEST: return GeData(static_cast<Bool>(recording_->depthTest));
    default: return GeData();
  }
}

Vector BaseDraw::GetViewColor(Int32 id) const {
  switch (id) {
    case VIEWCOLOR_HANDLES: return Vector(0.8, 0.8, 0.2);
    case VIEWCOLOR_ACTIVEHANDLE: return Vector(1.0, 0.55, 0.0);
    default: return Vector(0, 0, 0);
  }
}

void BaseDraw::DrawLine(const Vector& p1, const Vector& p2, Int32 flags) {
  std::lock_guard lock(recording_->mutex);
  cinema_test::DrawOp op = StartOp(*recording_, "line");
  // Screen flag and matrix come from the state, so the same call records a screen line after
  // SetMatrix_Screen and a world line after SetMatrix_Matrix.
  op.points = {p1, p2};
  op.flags = flags;
  recording_->ops.push_back(std::move(op));
}

void BaseDraw::DrawLine2D(const Vector& p1, const Vector& p2) {
  std::lock_guard lock(recording_->mutex);
  cinema_test::DrawOp op = StartOp(*recording_, "line2d");
  // Overrides the op only, not the state: a DrawLine that follows still uses the matrix set
  // before.
  op.screen = true;
  op.matrix = Matrix();
  op.points = {p1, p2};
  recording_->ops.push_back(std::move(op));
}

void BaseDraw::DrawPolygon(const Vector* points, const Vector* colours, Bool quad) {
  if (!points) return;
  std::lock_guard lock(recording_->mutex);
  cinema_test::DrawOp op = StartOp(*recording_, "polygon");
  // The caller's arrays must hold this many entries, 4 for a quad and 3 otherwise. Without colours
  // each corner takes the current pen.
  const int n = quad ? 4 : 3;
  op.quad = quad;
  for (int i = 0; i < n; ++i) {
    op.points.push_back(points[i]);
    op.colours.push_back(colours ? colours[i] : recording_->pen);
  }
  recording_->ops.push_back(std::move(op));
}

void BaseDraw::DrawPolyFan2D(const Vector* points, Int32 count) {
  if (!points || count < 3) return;
  std::lock_guard lock(recording_->mutex);
  cinema_test::DrawOp op = StartOp(*recording_, "fan2d");
  op.screen = true;
  op.matrix = Matrix();
  for (Int32 i = 0; i < count; ++i) {
    op.points.push_back(points[i]);
    op.colours.push_back(recording_->pen);
  }
  recording_->ops.push_back(std::move(op));
}

void BaseDraw::DrawTexture(const BaseBitmap* bmp, const Vector* points, const Vector* colours, const Vector* normals,
                           const Vector* uvw, Int32 count, Int32 alphaMode, Int32 flags) {
  if (!bmp || !points || count < 3 || count > 4) return;
  cinema_test::DrawOp op;
  {
    // Locked just long enough to capture the state, so the slow pixel copy below does not block a
    // reader of the list. The mutex is taken again for the append; ops recorded by another thread
    // in between come first in the list.
    std::lock_guard lock(recording_->mutex);
    op = StartOp(*recording_, "texture");
  }
  for (Int32 i = 0; i < count; ++i) {
    op.points.push_back(points[i]);
    // Missing colours default to white here, not to the pen as in DrawPolygon.
    op.colours.push_back(colours ? colours[i] : Vector(1, 1, 1));
    op.normals.push_back(normals ? normals[i] : Vector(0, 0, 1));
    op.uvw.push_back(uvw ? uvw[i] : Vector());
  }
  op.alphaMode = alphaMode;
  op.flags = flags;
  op.bitmapWidth = bmp->GetBw();
  op.bitmapHeight = bmp->GetBh();
  op.bitmapAlpha = bmp->HasAlpha();
  if (host::KeepPixelCopies() && op.bitmapWidth > 0 && op.bitmapHeight > 0) {
    // The cast comes first so the product is computed in size_t, not Int32. Four bytes per pixel,
    // row by row: in a bitmap 4 wide, pixel x=1, y=2 starts at byte (2*4+1)*4 = 36. With copies
    // off, rgba stays empty but size and alpha flag are still recorded.
    op.rgba.resize(static_cast<size_t>(op.bitmapWidth) * op.bitmapHeight * 4);
    size_t at = 0;
    for (Int32 y = 0; y < op.bitmapHeight; ++y) {
      for (Int32 x = 0; x < op.bitmapWidth; ++x) {
        // Alpha starts at 255, so a bitmap without an alpha channel is recorded as opaque.
        UInt16 r = 0, g = 0, b = 0, a = 255;
        bmp->GetPixel(x, y, &r, &g, &b);
        if (op.bitmapAlpha) bmp->GetAlphaPixel(bmp->GetInternalChannel(), x, y, &a);
        op.rgba[at++] = static_cast<unsigned char>(r);
        op.rgba[at++] = static_cast<unsigned char>(g);
        op.rgba[at++] = static_cast<unsigned char>(b);
        op.rgba[at++] = static_cast<unsigned char>(a);
      }
    }
  }
  std::lock_guard lock(recording_->mutex);
  recording_->ops.push_back(std::move(op));
}

void BaseDraw::DrawHUDText(Int32 x, Int32 y, const String& text) {
  std::lock_guard lock(recording_->mutex);
  cinema_test::DrawOp op = StartOp(*recording_, "hudText");
  op.screen = true;
  op.matrix = Matrix();
  op.points = {Vector(x, y, 0)};
  op.text = text.GetCStringCopy();
  recording_->ops.push_back(std::move(op));
}

}  // namespace cinema
