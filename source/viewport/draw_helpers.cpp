// The projector's drawing helpers. The process-wide bitmaps (slide fill, strips, icons) are built
// under one lock each and a strip is refilled only when no draw holds it (StripUse), so several views
// can draw at once.

#include "viewport/draw_helpers.h"

#include <array>
#include <cmath>
#include <mutex>

#include "cinema/draw.h"
#include "core/command_icons.h"
#include "core/projector_prefs.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stacking_and_envelope.h"
#include "scene/active_view_redraw.h"
#include "scene/cache_lookups.h"

namespace cinema {
namespace {

constexpr Float kPi = 3.14159265358979323846;
// White as the vertex colour; the bitmap quads and the HUD icons are drawn with it at all four
// corners.
const Vector kWhite(1, 1, 1);
const Vector kNormal(0, 0, 1);
// Texture corners in the order top left, top right, bottom right, bottom left. Corner arrays
// passed to DrawIconQuad must follow the same order, or the icon comes out mirrored or twisted.
const Vector kIconUvw[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};

// The banking frame the object build leaves: the body frame with banking (the identity before the
// first build).
Matrix BankingFrameOf(const ProjectorGenerator& generator) { return generator.BuildState().bodyFrame; }

// The value stays in the view's draw parameters until it is written again, so DrawScreenBitmapQuad
// writes -1 before its texture and can put 0 back afterwards.
void SetSwitchA(BaseDraw* view, Int32 value) { view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(value)); }

// True when the view looks through the projector's generated camera.
Bool LooksThroughProjector(BaseObject* object, BaseDraw* view, BaseObject** camera = nullptr) {
  // On this early return the caller's camera pointer is not written; otherwise it receives the
  // view's scene camera, even when the answer is false.
  if (!object || !view) return false;
  BaseObject* generated = FindProjectorCamera(object->GetCache());
  BaseObject* scene = view->GetSceneCamera(object->GetDocument());
  if (camera) *camera = scene;
  // The test for a generated camera comes first because both pointers can be null, and two nulls
  // would otherwise compare as a match.
  return generated && scene == generated;
}

// The projector's resolution: custom 5001/5002, the valid record's, else 1920 x 1080; each at least 1.
void ProjectorResolution(BaseObject* object, const BaseContainer& data, Float& h, Float& v) {
  // For a projector that is not custom the size comes from the cached record. A missing generator,
  // no record and an invalid record all end at 1920 x 1080.
  if (!IsCustomProjector(&data)) {
    const ProjectorGenerator* generator = ProjectorGenerator::From(object);
    const auto record = generator ? generator->CachedModelRecord() : nullptr;
    if (record && record->valid) {
      // The lower limit of 1 matters because BankingRingGeometry divides by h.
      h = std::max(record->resolutionH, 1);
      v = std::max(record->resolutionV, 1);
    } else {
      h = 1920;
      v = 1080;
    }
    return;
  }
  h = ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_H, 1920);
  v = ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_V, 1080);
}

void DrawIconQuad(BaseDraw* view, BaseBitmap* icon, const Vector (&corners)[4], const Vector& colour) {
  const Vector colours[4] = {colour, colour, colour, colour};
  const Vector normals[4] = {kNormal, kNormal, kNormal, kNormal};
  view->DrawTexture(icon, corners, colours, normals, kIconUvw, 4, 12, 0);
}

// The backdrop disc and the icon on the four corners; then back to the object's matrix.
void DrawIconWithBackdrop(BaseDraw* view, BaseObject* object, BaseBitmap* icon, const Vector& point, Float size,
                          const Vector (&corners)[4]) {
  // From here coordinates are pixels in the view, with y growing downwards; point and corners must
  // already be given that way.
  view->SetMatrix_Screen();
  // The disc reaches 4 pixels past the middle of each icon edge: size 32 gives radius 20. The
  // corners of a square icon lie about 22.6 from the centre, so they stick out slightly.
  const Float radius = size / 2 + 4;
  Vector disc[20];
  for (int k = 0; k < 20; ++k)
    disc[k] = Vector(point.x + radius * std::cos(2 * kPi * k / 20), point.y + radius * std::sin(2 * kPi * k / 20), 0);
  view->SetTransparency(-5);
  const Vector dark(0.05, 0.05, 0.07);
  const Vector colours[3] = {dark, dark, dark};
  // A fan around disc[0]: 20 rim points need 18 triangles, and the last one uses disc[18] and
  // disc[19].
  for (int k = 1; k <= 18; ++k) {
    const Vector triangle[3] = {disc[0], disc[k], disc[k + 1]};
    view->DrawPolygon(triangle, colours, false);
  }
  // Reset before the icon is drawn, so that the backdrop's transparency does not carry over to it
  // or to later drawing.
  view->SetTransparency(0);
  DrawIconQuad(view, icon, corners, kWhite);
  // The callers go on drawing in object space, so the screen matrix must not be left set. Without
  // an object the identity matrix is used.
  view->SetMatrix_Matrix(object, object ? object->GetMg() : Matrix());
}

// ---- Process-wide bitmaps ----

std::mutex g_iconMutex;

// Guards g_slideFill and g_slideTried together.
std::mutex g_slideMutex;
BaseBitmap* g_slideFill = nullptr;
// Set before the first attempt, so a failed allocation is not repeated at each draw;
// ReleaseDrawBitmaps clears it.
Bool g_slideTried = false;

// count is the preferences change count the pixels were made from, and -1 means never filled. A
// bitmap with count -1 can exist: it was allocated, but sampling the gradient failed.
struct StripEntry {
  BaseBitmap* bitmap = nullptr;
  Int32 count = -1;
};
std::mutex g_stripMutex;
// One strip per whole percent of brightness, 0 to 100, indexed by GradientStripIndex and created
// on first use.
std::array<StripEntry, 101> g_strips;
Bool g_stripFailed = false;

}  // namespace

// Rounds to the nearest whole number with halves going away from zero: 2.5 gives 3 and -2.5 gives
// -3. The constant is the largest double below 0.5; adding 0.5 itself would turn
// 0.49999999999999994 into 1. Positive and negative values round symmetrically, which the shift
// map relies on.
Float NearestPixel(Float v) { return std::trunc(v + std::copysign(0.49999999999999994, v)); }

HudIconSet RefreshHudIcons() {
  // Keeps two views from loading icons through here at the same time. The lock ends with the
  // return and does not cover the drawing of the icons.
  std::lock_guard<std::mutex> lock(g_iconMutex);
  HudIconSet set;
  set.screenWidth = LoadHudIcon(0);
  set.lensShift = LoadHudIcon(1);
  set.banking = LoadHudIcon(2);
  set.projector = LoadHudIcon(3);
  set.axisCentre = LoadHudIcon(4);
  return set;
}

// Lays out five buttons above a square panel centred on (a, b) with half side c, in pixels with y
// downwards. The button positions are filled in even when barOn is false; barOn only decides
// whether the label and panel top make room for them.
HudButtonBarLayout LayoutHudButtonBar(Float a, Float b, Float c, Bool barOn) {
  HudButtonBarLayout bar;
  // The 16 stands for four gaps of at least 4. With c = 100 and a preferred size of 32, the limit
  // is (202 - 16) / 5 = 37.2, so 32 is kept.
  bar.buttonSize = std::max(10.0, std::min(GetPrefHudButtonSize(), (2 * c + 2 - 16) / 5));
  // The gaps share the width the buttons leave: (202 - 160) / 4 = 10.5 in the same example. For a
  // small c both lower limits apply and the row becomes wider than the panel: c = 20 gives size 10
  // and gap 4, 66 pixels in all.
  bar.buttonGap = std::max(4.0, (2 * c + 2 - 5 * bar.buttonSize) / 4);
  // This is the first button's centre, not its left edge: a - 101 + 16 = a - 85 in the example.
  bar.firstButtonX = a - (5 * bar.buttonSize + 4 * bar.buttonGap) / 2 + bar.buttonSize / 2;
  // m is the lower edge of the button row at first. With the bar on it moves 10 pixels above the
  // row, and the label and outer top then hang from it. For b = 300, c = 100 and size 32 it goes
  // from 196 to 154.
  Float m = b - c - 4;
  bar.buttonY = m - bar.buttonSize / 2;
  const Float top = m - bar.buttonSize;
  if (barOn) m = top - 10;
  bar.labelX = a - c;
  bar.labelY = m - 13;
  bar.panelWidth = 2 * c;
  bar.panelTop = barOn ? top - 2 : bar.labelY + 23;
  bar.panelLeft = a - c - 4;
  bar.panelRight = a + c + 4;
  bar.outerTop = m - 16;
  bar.panelBottom = b + c + 4;
  return bar;
}

void UpdateCameraInsideBoxFlag(BaseObject* object, BaseDraw* view) {
  if (!object || !view) return;
  BaseDocument* document = object->GetDocument();
  BaseContainer* data = object->GetDataInstance();
  // Only the render view decides the flag. Otherwise several open views with different cameras
  // would keep switching it back and forth.
  if (!document || !data || view != document->GetRenderBaseDraw()) return;
  BaseObject* box = FindOpenBox(object->GetCache());
  if (!box || !box->GetDataInstance()) return;
  BaseObject* camera = view->GetSceneCamera(document);
  // A view without a scene camera is looking through its editor camera.
  if (!camera) camera = view->GetEditorCamera();
  if (!camera) return;

  const Matrix b = box->GetMg();
  const Matrix c = camera->GetMg();
  const Vector z = b.v3.GetNormalized();
  const BaseContainer* boxData = box->GetDataInstance();
  const Float length = boxData->GetFloat(2002, 0);
  const Float scale = boxData->GetFloat(2014, 1);
  const BaseContainer* cameraData = camera->GetDataInstance();
  const Int32 projection = cameraData ? cameraData->GetInt32(1001, 0) : 0;
  // With a nonzero projection value only the viewing direction counts: the flag is set when the
  // camera looks along the box's z axis. Otherwise the camera's distance from the box origin
  // against that axis is compared with the scaled length. With length 400, scale 0.5, the origin
  // at 0 and z as the axis, a camera at z = -250 is inside (250 > 200) and one at -150 is not.
  const Bool inside = projection != 0 ? Dot(-z, c.v3) < 0 : Dot(-z, c.off - b.off) > length * scale;
  // Writing only on a change keeps an unchanged result from marking the object dirty and asking
  // for another redraw at each call.
  if (inside == data->GetBool(PROJECTOR_CAMERA_INSIDE, false)) return;
  data->SetBool(PROJECTOR_CAMERA_INSIDE, inside);
  object->SetDirty(DIRTYFLAGS_DATA);
  RequestActiveViewRedraw();
}

Bool HandleIconPositionInProjectorView(BaseObject* object, BaseDraw* view, Int32 handleId, Vector& point) {
  // Only handles 2 and 3 are moved, and only in the projector's own view; in other cases point is
  // left as it was.
  if ((handleId != 2 && handleId != 3) || !LooksThroughProjector(object, view)) return false;
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view->GetFrame(&left, &top, &right, &bottom);
  // The middle of the frame in pixels. For a frame of 1920 x 1080 from 0, handle 2 sits at (960,
  // 540) and handle 3 at (960, 430).
  point = Vector((left + right) / 2.0, (top + bottom) / 2.0, 0);
  if (handleId == 3) point.y -= 110;
  return true;
}

Bool BankingRingGeometry(BaseObject* object, const BaseContainer& data, Vector& centre, Vector& u, Vector& v, Vector& n,
                         Float& radius) {
  const ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator) return false;
  // The lower limits keep a zero or negative width or throw ratio from collapsing the geometry.
  const Float width = std::max(data.GetFloat(PROJECTOR_IMAGE_WIDTH, 500), 0.001);
  const Float ratio = std::max(data.GetFloat(PROJECTOR_THROW_RATIO, 0.8), 0.001);
  Float h = 1920, vres = 1080;
  ProjectorResolution(object, data, h, vres);

  const Matrix frame = BankingFrameOf(*generator);
  u = frame * Vector(1, 0, 0);
  v = frame * Vector(0, 1, 0);
  n = frame * Vector(0, 0, 1);
  if (u.GetSquaredLength() < 1e-12 || v.GetSquaredLength() < 1e-12) return false;
  u = u.GetNormalized();
  v = v.GetNormalized();
  n = n.GetNormalized();
  // A target point is stored in global space, so the inverse object matrix brings it into object
  // space. Without one, the centre lies ratio x width from the frame's origin against its v3 axis,
  // less the pivot offset: 0.8 x 500 = 400 units.
  if (generator->HasTargetPoint())
    centre = ~ComputeGlobalMatrix(object) * generator->GetStoredTargetPoint();
  else
    centre = frame.off - frame.v3 * (ratio * width) - generator->GetPivotOffset(object);
  // Half of the smaller half side of the image, and at least 1. A width of 500 at 1920 x 1080
  // gives half sides of 250 and 140.6, so the radius is about 70.3.
  radius = std::max(1.0, std::min(vres / h * width / 2, width / 2) / 2);
  return true;
}

Bool ProjectBankingHandleInProjectorView(BaseObject* object, BaseDraw* view, const BaseContainer& data,
                                         const HandleInfo& info, Vector& point, Float& angle) {
  BaseObject* camera = nullptr;
  const ProjectorGenerator* generator = ProjectorGenerator::From(object);
  // After this check camera is not null, because it equals the generated camera that was found.
  if (!generator || !LooksThroughProjector(object, view, &camera)) return false;
  const Matrix g = ComputeGlobalMatrix(object);
  const Matrix c = camera->GetMg();
  // With an anchored pivot the line of sight starts at the stored anchor instead of the camera's
  // position.
  const Vector eye = generator->IsPivotAnchored() ? generator->GetAnchorPoint() : c.off;
  const Vector look = generator->IsPivotAnchored() && generator->HasTargetPoint() ? generator->GetStoredTargetPoint()
                                                                                  : g * info.center;
  const Float m = (look - eye).GetLength();
  // Eye and target practically coincide, so there is no direction to divide out.
  if (m < 0.001) return false;
  const Vector f = (look - eye) / m;
  // The horizontal direction across the line of sight. It comes from f alone, so the camera's roll
  // does not enter the projection. Looking straight up or down makes it zero, and the world's x
  // axis takes its place.
  Vector right(f.z, 0, -f.x);
  right = right.GetSquaredLength() < 1e-9 ? Vector(1, 0, 0) : right.GetNormalized();
  const Vector up = Cross(f, right).GetNormalized();

  Float focal = 36, aperture = 36;
  if (const BaseContainer* cameraData = camera->GetDataInstance()) {
    focal = std::max(cameraData->GetFloat(500, 36), 0.001);
    aperture = std::max(cameraData->GetFloat(1006, 36), 0.001);
  }
  // The fourth name differs because right is already the direction vector.
  Int32 left = 0, top = 0, rightEdge = 0, bottom = 0;
  view->GetFrame(&left, &top, &rightEdge, &bottom);
  // Scene units per pixel at the target's distance. At distance 400 with equal focal length and
  // aperture and a frame 1920 wide, k is about 0.208, so a handle 50 units to the right lands 240
  // pixels from the middle.
  const Float k = m * aperture / focal / std::max<Float>(rightEdge - left, 1);
  if (k < 1e-9) return false;
  const Float cx = (left + rightEdge) / 2.0, cy = (top + bottom) / 2.0;
  const Vector rel = g * info.position - look;
  // The vertical part is subtracted because pixels count downwards while up points upwards.
  point = Vector(cx + Dot(right, rel) / k, cy - Dot(up, rel) / k, 0);
  // Stays 0 when the ring geometry cannot be worked out; the position is still valid and the
  // method still answers true.
  angle = 0;
  Vector centre, u, v, n;
  Float radius = 0;
  if (BankingRingGeometry(object, data, centre, u, v, n, radius)) {
    // Takes one unit step from the handle within the ring's plane and measures its direction on
    // screen. At banking 0 the angle a is a quarter turn, so the step is -u.
    const Float a = data.GetFloat(PROJECTOR_BANKING, 0) + kPi / 2;
    const Vector q = info.position + v * std::cos(a) - u * std::sin(a);
    const Vector delta = g * q - g * info.position;
    angle = std::atan2(-Dot(up, delta) / k, Dot(right, delta) / k);
  }
  return true;
}

void DrawHudIcon(BaseDraw* view, BaseObject* object, BaseBitmap* icon, const Vector& point, Float size) {
  if (!view || !icon) return;
  const Float h = size / 2;
  // Clockwise on screen from the top left, matching the order of kIconUvw.
  const Vector corners[4] = {Vector(point.x - h, point.y - h, 0), Vector(point.x + h, point.y - h, 0),
                             Vector(point.x + h, point.y + h, 0), Vector(point.x - h, point.y + h, 0)};
  DrawIconWithBackdrop(view, object, icon, point, size, corners);
}

void DrawHudIconRotated(BaseDraw* view, BaseObject* object, BaseBitmap* icon, const Vector& point, Float size,
                        Float angle) {
  if (!view || !icon) return;
  const Float h = size / 2, cs = std::cos(angle), sn = std::sin(angle);
  const Float local[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
  Vector corners[4];
  // With y downwards a positive angle turns the icon clockwise: at a quarter turn the corner (-h,
  // -h) moves to (h, -h). The texture order stays fixed, so the picture turns with its corners.
  for (int i = 0; i < 4; ++i) {
    const Float px = local[i][0], py = local[i][1];
    corners[i] = Vector(point.x + px * cs - py * sn, point.y + px * sn + py * cs, 0);
  }
  DrawIconWithBackdrop(view, object, icon, point, size, corners);
}

namespace {

// Converts map units to pixels. The offset from the origin is rounded, not the sum, and b is
// negated so that positive values go up: at scale 80 the point (0.25, 0.5) lies 20 right of and 40
// above the origin.
Vector Mapped(const ShiftMapLayout& layout, Float a, Float b) {
  return Vector(layout.originX + NearestPixel(layout.scale * a), layout.originY + NearestPixel(-layout.scale * b), 0);
}

const Vector kMapYellow(1.0, 0.8, 0.0);
const Vector kMapGrey(0.78, 0.78, 0.78);

}  // namespace

void DrawShiftMapEdges(BaseDraw* view, const std::vector<vellum_core::Point2>& points,
                       const std::vector<std::array<int32_t, 2>>& edges, const ShiftMapLayout& layout,
                       const Vector& colour) {
  if (points.empty() || edges.empty() || !view || !layout.valid) return;
  view->SetMatrix_Screen();
  view->SetPen(colour);
  const Int32 n = static_cast<Int32>(points.size());
  for (const auto& edge : edges) {
    // An edge that refers to a point outside the list is skipped and the rest are still drawn.
    if (edge[0] < 0 || edge[0] >= n || edge[1] < 0 || edge[1] >= n) continue;
    const auto& a = points[size_t(edge[0])];
    const auto& b = points[size_t(edge[1])];
    view->DrawLine(Mapped(layout, a.x, a.y), Mapped(layout, b.x, b.y), 0);
  }
}

void DrawShiftEnvelopeMap(BaseDraw* view, BaseObject* object, const ShiftMapLayout& layout, const BaseContainer* data) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!view || !layout.valid || !generator) return;
  const vellum_core::ShiftEnvelope& envelope = generator->GetShiftEnvelope();
  std::vector<vellum_core::Point2> offsets;
  // Stacking needs both data and an envelope with an area; without them offsets stays empty and
  // the plain envelope is drawn.
  if (data && envelope.points.size() >= 3) {
    const auto record = generator->CachedModelRecord();
    const vellum_core::StackInfo stack = ResolveStacking(object, record && record->valid ? record.get() : nullptr);
    // A row or column count below 1 counts as 1, so a single slot brings no offsets.
    if (stack.enabled && std::max(stack.rows, 1) * std::max(stack.columns, 1) > 1)
      stack.SlotShiftOffsets(std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH, 500), 0.001), offsets);
  }
  if (offsets.empty()) {
    DrawShiftMapEdges(view, envelope.points, envelope.edges, layout, kMapYellow);
    return;
  }
  // Changes a copy, so that the generator's own envelope keeps its reference width and aspect.
  vellum_core::ShiftEnvelope unit = envelope;
  unit.referenceWidth = 1;
  unit.aspect = envelope.aspect > 1e-6 ? envelope.aspect : 1;
  const std::vector<vellum_core::Point2> region = vellum_core::FeasibleShiftRegion(unit, &offsets);
  // Fewer than three points enclose no area. Otherwise the full envelope goes underneath in grey
  // and the region shared by the slots on top in yellow.
  if (region.size() >= 3) {
    DrawShiftMapEdges(view, envelope.points, envelope.edges, layout, kMapGrey);
    view->SetMatrix_Screen();
    view->SetPen(kMapYellow);
    for (size_t i = 0; i < region.size(); ++i) {
      const auto& a = region[i];
      // The remainder closes the outline: with five points the last line runs from point 4 to
      // point 0.
      const auto& b = region[(i + 1) % region.size()];
      view->DrawLine(Mapped(layout, a.x, a.y), Mapped(layout, b.x, b.y), 0);
    }
    return;
  }
  if (vellum_core::HasConvexEnvelope(envelope.points)) {
    DrawShiftMapEdges(view, envelope.points, envelope.edges, layout, kMapYellow);
    return;
  }
  // No feasible shift with a concave envelope: one yellow copy of the envelope per corner slot.
  DrawShiftMapEdges(view, envelope.points, envelope.edges, layout, kMapGrey);
  view->SetMatrix_Screen();
  // DrawShiftMapEdges has left the grey pen set, so yellow must be chosen again.
  view->SetPen(kMapYellow);
  const Int32 n = static_cast<Int32>(envelope.points.size());
  for (const auto& q : offsets) {
    for (const auto& edge : envelope.edges) {
      if (edge[0] < 0 || edge[0] >= n || edge[1] < 0 || edge[1] >= n) continue;
      const auto& a = envelope.points[size_t(edge[0])];
      const auto& b = envelope.points[size_t(edge[1])];
      // Moving the envelope by -q shows the slot's limits in terms of the common shift: a shift s
      // lies in this copy exactly when s + q lies in the envelope.
      view->DrawLine(Mapped(layout, a.x - q.x, a.y - q.y), Mapped(layout, b.x - q.x, b.y - q.y), 0);
    }
  }
}

void DrawShiftMapImageRects(BaseDraw* view, const ProjectorGenerator& generator, const ShiftMapLayout& layout,
                            Float shiftX, Float shiftY, Float aspect) {
  if (!view || !layout.valid) return;
  view->SetMatrix_Screen();
  const Float envelopeAspect = generator.GetShiftEnvelope().aspect;
  // Half the image height in image widths. The aspect passed in is only used when the envelope has
  // none.
  const Float c = (envelopeAspect > 1e-6 ? envelopeAspect : aspect) / 2;
  const Float s = layout.scale, x = layout.originX, y = layout.originY;
  // Corners a and b form the lower edge, since a larger y is further down. At scale 80 and aspect
  // 0.5625 the half sides are 40 and 22.5, rounded to 40 and 23, so the rectangle measures 80 x 46
  // pixels.
  const Vector a(x + NearestPixel(-0.5 * s), y + NearestPixel(c * s), 0);
  const Vector b(x + NearestPixel(0.5 * s), a.y, 0);
  const Vector cc(b.x, y + NearestPixel(-c * s), 0);
  const Vector d(a.x, cc.y, 0);
  auto outline = [&](const Vector& offset) {
    view->DrawLine(a + offset, b + offset, 0);
    view->DrawLine(b + offset, cc + offset, 0);
    view->DrawLine(cc + offset, d + offset, 0);
    view->DrawLine(d + offset, a + offset, 0);
  };
  // The dark rectangle marks zero shift and is drawn first, so the coloured one at the current
  // shift covers it where they meet.
  view->SetPen(Vector(0.3, 0.3, 0.3));
  outline(Vector());
  const Bool dragged = generator.GetActiveHandle() == 4 || generator.IsShiftDragStarted();
  view->SetPen(dragged ? Vector(1.0, 0.6, 0.1) : Vector(1.0, 0.4, 0.7));
  // Both shifts are multiplied by the same scale and rounded as in Mapped, so the rectangle's
  // centre falls on the pixel where the map shows that shift.
  outline(Vector(NearestPixel(s * shiftX), -NearestPixel(s * shiftY), 0));
}

void DrawScreenBitmapQuad(BaseDraw* view, BaseBitmap* bitmap, Float x0, Float y0, Float x1, Float y1, Float uMax,
                          Float vMax, Bool restore) {
  if (!view || !bitmap) return;
  // The matrix is not set here: the caller must already have the view in screen coordinates.
  SetSwitchA(view, -1);
  const Vector corners[4] = {Vector(x0, y0, 0), Vector(x1, y0, 0), Vector(x1, y1, 0), Vector(x0, y1, 0)};
  const Vector colours[4] = {kWhite, kWhite, kWhite, kWhite};
  const Vector normals[4] = {kNormal, kNormal, kNormal, kNormal};
  // uMax and vMax choose the part of the bitmap shown, from its top left: uMax 0.5 takes the left
  // half.
  const Vector uvw[4] = {Vector(0, 0, 0), Vector(uMax, 0, 0), Vector(uMax, vMax, 0), Vector(0, vMax, 0)};
  view->DrawTexture(bitmap, corners, colours, normals, uvw, 4, 10, 0);
  // With restore false the texture mode stays at -1, which lets several quads follow each other;
  // the last one should pass true.
  if (restore) SetSwitchA(view, 0);
}

void FillScreenPolygonFan(BaseDraw* view, const Vector* points, Int32 count, const Vector& colour) {
  if (!view || !points || count < 3) return;
  const Vector colours[3] = {colour, colour, colour};
  // The triangles all start at points[0], so the outline must be convex to be filled exactly. Four
  // points give (0, 1, 2) and (0, 2, 3). The points are taken in whatever matrix the view has set.
  for (Int32 i = 1; i + 1 < count; ++i) {
    const Vector triangle[3] = {points[0], points[i], points[i + 1]};
    view->DrawPolygon(triangle, colours, false);
  }
}

BaseBitmap* ButtonBarBackgroundBitmap(GeClipMap*& clipMap) {
  // The clip map is built on the first call and kept in the caller's pointer. The bitmap returned
  // belongs to it and is gone once the clip map is freed.
  if (!clipMap) {
    clipMap = GeClipMap::Alloc();
    if (!clipMap) return nullptr;
    if (clipMap->Init(8, 8, 32) != 1) return nullptr;
    clipMap->BeginDraw();
    clipMap->SetColor(38, 39, 47, 255);
    // The right and lower bounds are inclusive, so 0 to 7 covers all 8 x 8 pixels.
    clipMap->FillRect(0, 0, 7, 7);
    clipMap->EndDraw();
  }
  return clipMap->GetBitmap();
}

BaseBitmap* SlideFillBitmap() {
  std::lock_guard<std::mutex> lock(g_slideMutex);
  // Also answers null after an earlier failure, so callers must accept a null bitmap.
  if (g_slideTried) return g_slideFill;
  g_slideTried = true;
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!bitmap || bitmap->Init(4, 4, 24) != 1 || !bitmap->AddChannel()) {
    BaseBitmap::Free(bitmap);
    return nullptr;
  }
  for (Int32 y = 0; y < 4; ++y) {
    for (Int32 x = 0; x < 4; ++x) {
      bitmap->SetPixel(x, y, 255, 255, 255);
      // An alpha of 77 out of 255 makes the white fill about 30 percent opaque.
      bitmap->SetAlphaPixel(x, y, 77);
    }
  }
  // Published only when all pixels are written. The pointer is used after the lock is released, so
  // no draw may still hold it when ReleaseDrawBitmaps runs.
  g_slideFill = bitmap;
  return g_slideFill;
}

Int32 GradientStripIndex(Float brightness) {
  // std::clamp lets NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(brightness)) brightness = 0;
  const Float t = std::clamp(brightness, 0.0, 1.0);
  // Rounds to whole percent: 0.377 gives 38, and 1 gives 100.
  return std::clamp(static_cast<Int32>(t * 100 + 0.5), 0, 100);
}

StripUse UseGradientStrip(BaseDocument* document, Float brightness) {
  StripUse use;
  // The lock travels in the returned StripUse and is held until that is destroyed, also when its
  // bitmap is null. The mutex is not recursive, so a thread must let go of one StripUse before
  // asking for another.
  use.lock = std::unique_lock<std::mutex>(g_stripMutex);
  const Int32 index = GradientStripIndex(brightness);
  const Int32 count = GetPrefsChangeCount();
  StripEntry& entry = g_strips[size_t(index)];
  // The strip is current when its count matches the preferences; no sampling is needed then.
  if (entry.bitmap && entry.count == count) {
    use.bitmap = entry.bitmap;
    return use;
  }
  // After one failed allocation no strip is built or refilled until ReleaseDrawBitmaps; strips
  // that are still current are served above.
  if (g_stripFailed) return use;
  if (entry.bitmap) {
    if (!entry.bitmap->HasAlpha()) {
      use.bitmap = entry.bitmap;
      return use;
    }
  } else {
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    if (!bitmap || bitmap->Init(4, 256, 24) != 1 || !bitmap->AddChannel()) {
      BaseBitmap::Free(bitmap);
      g_stripFailed = true;
      return use;
    }
    entry.bitmap = bitmap;
  }
  std::array<Float, 256> samples{};
  if (!SamplePrefGradient(document, samples.data(), 256)) {
    // Sampling failed: an older filling is better than none, but a strip that was never filled
    // must not be shown. The count stays as it is, so the next call tries again.
    if (entry.count >= 0) use.bitmap = entry.bitmap;
    return use;
  }
  for (Int32 y = 0; y < 256; ++y) {
    // Each row takes one gradient sample scaled by the brightness: index 50 and sample 0.8 give
    // 0.5 + 102, cut to 102.
    const Int32 alpha = static_cast<Int32>(0.5 + (index / 100.0) * samples[size_t(y)] * 255);
    for (Int32 x = 0; x < 4; ++x) {
      entry.bitmap->SetPixel(x, y, 255, 255, 255);
      entry.bitmap->SetAlphaPixel(x, y, alpha);
    }
  }
  // Stores the count read before sampling. If the preferences changed in between, the counts
  // differ at the next call and the strip is filled again.
  entry.count = count;
  use.bitmap = entry.bitmap;
  return use;
}

BaseBitmap* GradientStripBitmap(BaseDocument* document, Float brightness) {
  // The temporary StripUse ends with this statement and releases the lock. A draw that needs the
  // pixels to stay unchanged must hold the result of UseGradientStrip instead.
  return UseGradientStrip(document, brightness).bitmap;
}

void ReleaseDrawBitmaps() {
  {
    // The inner block releases this lock before the strip lock is taken, so the two are never held
    // together here.
    std::lock_guard<std::mutex> lock(g_slideMutex);
    BaseBitmap::Free(g_slideFill);
    g_slideTried = false;
  }
  // Waits until no draw holds a strip. A thread that still has a StripUse itself would wait for
  // ever.
  std::lock_guard<std::mutex> lock(g_stripMutex);
  for (StripEntry& entry : g_strips) {
    BaseBitmap::Free(entry.bitmap);
    // Back to never filled, so a newly allocated strip is not taken for a filled one.
    entry.count = -1;
  }
  g_stripFailed = false;
}

}  // namespace cinema
