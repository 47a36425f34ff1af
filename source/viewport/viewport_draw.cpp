// ProjectorGenerator::Draw: the scene housekeeping of the main thread, then the handle pass (icons
// and the tile's button bar) or the object pass (target line, image rectangle, frusta with their
// beam fill, throw range, throw-ratio scale, banking ring and heads-up tile). Off the main thread the
// scene is never changed; the per-projector caches are written under the generator's draw lock.

#include <algorithm>
#include <cmath>
#include <vector>

#include "cinema/draw.h"
#include "core/projector_prefs.h"
#include "projector/datasheet.h"
#include "viewport/draw_helpers.h"
#include "viewport/hud_drawing.h"
#include "viewport/hud_layout.h"
#include "projector/lens_ranges.h"
#include "projector/orientation.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/stacking_and_envelope.h"
#include "projector/stacking_behaviour.h"
#include "viewport/throw_ratio_scale.h"
#include "viewport/viewport_labels.h"
#include "scene/cache_lookups.h"
#include "scene/slide_material.h"

namespace cinema {
namespace {

// Draws one projector into a view from its container, model record and lens frame.
// ProjectorGenerator::Draw does the scene changes, filters the call, computes one DrawQuantities
// and gives it to the handle pass or to the steps of the object pass. There ResolveLensView
// settles the pen, the range and whether frusta appear, while BuildFrusta supplies the pyramids
// used by both beam fill and edge lines. The helpers change the view's matrix and pen, so the
// order of steps counts, and both are set again where later drawing relies on them. The
// generator's mutex guards its cached icons, labels and scale layout.
constexpr Float kPi = 3.14159265358979323846;
const Vector kWhite(1, 1, 1);

// One drawn machine: apex and image corners top-left, top-right, bottom-right, bottom-left.
struct FrustumRecord {
  // Stays at the frame's origin for a single projector; a stacked unit stores its offset here.
  Vector origin;
  Vector corners[4];
};

// The quantities of one object pass (scene units).
struct DrawQuantities {
  Float width = 500, ratio = 0.8, distance = 400;  // W, TR, D
  Float resolutionH = 1920, resolutionV = 1080, aspect = 0.5625;
  Float referenceWidth = 1;
  Float shiftX = 0, shiftY = 0;  // base offset + lens shift (image widths)
  Float depth = 400;             // d: target distance or D
  Float centreX = 0, centreY = 0;
  Float halfWidth = 250, halfHeight = 140.625;
};

// Reads the container once and derives lengths in the drawing frame, where the image lies at
// negative z. The floors on width, ratio, pixel counts and depth keep the later divisions finite.
DrawQuantities ComputeQuantities(const BaseContainer& data, const ProjectorGenerator& generator,
                                 const ModelRecord* record, const Matrix& frame) {
  DrawQuantities q;
  q.width = std::max(data.GetFloat(PROJECTOR_IMAGE_WIDTH, 500), 0.001);
  q.ratio = std::max(data.GetFloat(PROJECTOR_THROW_RATIO, 0.8), 0.001);
  // The throw ratio is distance over image width: 500 at 0.8 gives 400.
  q.distance = q.width * q.ratio;
  if (IsCustomProjector(&data)) {
    q.resolutionH = ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_H, 1920);
    q.resolutionV = ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_V, 1080);
  } else if (record && record->valid) {
    q.resolutionH = std::max(record->resolutionH, 1);
    q.resolutionV = std::max(record->resolutionV, 1);
  }
  q.aspect = q.resolutionV / q.resolutionH;
  const Float reference = generator.GetShiftEnvelope().referenceWidth;
  // Shifts are divided by this width below, so a missing envelope counts as 1 and leaves them
  // unchanged.
  q.referenceWidth = reference > 1e-6 ? reference : 1;
  q.shiftX = data.GetFloat(PROJECTOR_LENS_CENTRE_X, 0) + data.GetFloat(PROJECTOR_SHIFT_X, 0);
  q.shiftY = data.GetFloat(PROJECTOR_LENS_CENTRE_Y, 0) + data.GetFloat(PROJECTOR_SHIFT_Y, 0);
  q.depth = q.distance;
  if (generator.HasTargetPoint()) {
    const Float toTarget = (generator.GetStoredTargetPoint() - frame.off).GetLength();
    // A target practically at the origin gives no usable depth, so the throw distance stays.
    if (toTarget > 0.001) q.depth = toTarget;
  }
  q.depth = std::max(q.depth, 0.001);
  if (q.distance > 1e-6) {
    // The offset grows with depth: width 500, shift 0.1, reference 1, depth 800 and distance 400
    // give -100. The x sign is flipped while y keeps its own.
    q.centreX = q.width * (-q.shiftX / q.referenceWidth) * q.depth / q.distance;
    q.centreY = q.width * (q.shiftY / q.referenceWidth) * q.depth / q.distance;
  }
  // The half sizes hold for the throw distance; BuildFrusta scales them to the depth.
  q.halfWidth = q.width / 2;
  q.halfHeight = q.width * q.aspect / 2;
  return q;
}

// Keeps the corner order of FrustumRecord. Callers join corner k to corner (k + 1) % 4, so a
// changed order would cross the edges.
void RectCorners(Float cx, Float cy, Float hw, Float hh, Float z, Vector (&corners)[4]) {
  corners[0] = Vector(cx - hw, cy + hh, z);
  corners[1] = Vector(cx + hw, cy + hh, z);
  corners[2] = Vector(cx + hw, cy - hh, z);
  corners[3] = Vector(cx - hw, cy - hh, z);
}

void SetSwitchA(BaseDraw* view, Int32 value) { view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(value)); }

// Whether a candidate accepts the throw ratio (the fixed-lens and one-ended ranges within 2 %).
Bool CandidateAccepts(const vellum_core::LensThrowRange& c, Float ratio) {
  const Float lo = c.throwRatioMin, hi = c.throwRatioMax;
  if (lo <= 0 && hi <= 0) return false;
  // A true zoom range is tested without slack: 1.2 to 1.8 accepts 1.8 and refuses 1.81. A fixed
  // 1.5 falls through and accepts 1.48 but not 1.55.
  if (lo > 0 && hi > 0 && hi - lo > 1e-9) return lo <= ratio && ratio <= hi;
  const Float v = lo > 0 ? lo : hi;
  return std::fabs(ratio - v) / v <= 0.02;
}

// The machines to draw: one per stacked unit, or the single projector.
std::vector<FrustumRecord> BuildFrusta(BaseObject* op, const BaseContainer& data, const ModelRecord* record,
                                       const DrawQuantities& q) {
  FrustumRecord main;
  // Similar triangles: depth 800 over distance 400 doubles a half width of 250 to 500.
  const Float scale = q.depth / std::max(q.distance, 0.001);
  RectCorners(q.centreX, q.centreY, q.halfWidth * scale, q.halfHeight * scale, -q.depth, main.corners);
  std::vector<FrustumRecord> records;
  const vellum_core::StackInfo stack = ResolveStacking(op, record);
  std::vector<StackUnit> units;
  // Rows or columns below one count as one, so a one-by-one stack is drawn as a single projector.
  if (stack.enabled && std::max(stack.rows, 1) * std::max(stack.columns, 1) > 1 &&
      data.GetBool(PROJECTOR_STACK_DRAW_ALL, true)) {
    StackUnitOffsets(op, record, stack, q.width, data.GetBool(PROJECTOR_STACK_FEASIBLE, true), units);
  }
  // Covers a stack that is off as well as a request that returned no units.
  if (units.empty()) {
    records.push_back(main);
    return records;
  }
  const Matrix axes = LookAtMatrix(Vector(0, 0, -1), Vector(0, 1, 0));
  const Float t = std::max(q.ratio, 1e-6);
  const Float baseX = data.GetFloat(PROJECTOR_LENS_CENTRE_X, 0), baseY = data.GetFloat(PROJECTOR_LENS_CENTRE_Y, 0);
  for (const StackUnit& unit : units) {
    // Starts from the shared image corners, so a unit without a residual aims at the same image
    // from its own apex.
    FrustumRecord r = main;
    r.origin = unit.offset;
    if (std::fabs(unit.residualX) > 1e-9 || std::fabs(unit.residualY) > 1e-9) {
      // The image is one unit wide and aspect units high here, centred on the unit's own shift,
      // with the corners in the usual order.
      const Float x0 = baseX + unit.shiftX - 0.5, x1 = baseX + unit.shiftX + 0.5;
      const Float y0 = baseY + unit.shiftY + q.aspect / 2, y1 = baseY + unit.shiftY - q.aspect / 2;
      const Float offsets[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      Vector own[4];
      Bool ok = true;
      for (int k = 0; k < 4 && ok; ++k) {
        const Vector ray = axes.v1 * offsets[k][0] + axes.v2 * offsets[k][1] + axes.v3 * t;
        // A ray meets the image plane at z = -depth if it heads towards negative z. From an apex
        // at z 0, with depth 400 and ray z -0.8, the factor is 500, so a sideways offset of 0.5
        // lands 250 units out.
        if (ray.z < -1e-9)
          own[k] = r.origin + ray * ((-q.depth - r.origin.z) / ray.z);
        else
          ok = false;
      }
      // Copied once all four rays have hit; otherwise the shared corners stay whole instead of
      // being mixed with traced ones.
      if (ok) std::copy(own, own + 4, r.corners);
    }
    records.push_back(r);
  }
  return records;
}

// ---- Handle pass ----

void DrawButtonBar(BaseDraw* bd, ProjectorGenerator& generator, const ShiftMapLayout& map, const HudIconSet& icons,
                   Bool highlight) {
  const HudButtonBarLayout bar = LayoutHudButtonBar(map.tileCentreX, map.tileCentreY, map.meanRadius, true);
  bd->SetMatrix_Screen();
  BaseBitmap* background = nullptr;
  {
    std::lock_guard<std::mutex> lock(generator.DrawCacheMutex());
    background = ButtonBarBackgroundBitmap(generator.ButtonBarClipMap());
    // The clip map is drawn once and only read afterwards, so the quad may use it unlocked.
  }
  DrawScreenBitmapQuad(bd, background, bar.panelLeft + 1, bar.buttonY - bar.buttonSize / 2 - 2, bar.panelRight - 1,
                       bar.buttonY + bar.buttonSize / 2 + 2, 1, 1, false);

  struct Button {
    BaseBitmap* icon;
    Int32 handle;
  };
  // Listed from left to right as drawn. The number is the handle id compared with the active
  // handle, not the position in the bar.
  const Button buttons[5] = {{icons.projector, 0}, {icons.axisCentre, 6}, {icons.lensShift, 2},
                             {icons.screenWidth, 3}, {icons.banking, 5}};
  const Int32 active = generator.GetActiveHandle();
  const Float half = bar.buttonSize / 2;
  // The highlight square has its own loop ahead of the icons, so it lies behind them.
  for (int k = 0; k < 5; ++k) {
    if (!highlight || buttons[k].handle != active) continue;
    const Float x = bar.firstButtonX + k * (bar.buttonSize + bar.buttonGap), y = bar.buttonY, h = half + 2;
    const Vector square[4] = {Vector(x - h, y - h, 0), Vector(x + h, y - h, 0), Vector(x + h, y + h, 0),
                              Vector(x - h, y + h, 0)};
    FillScreenPolygonFan(bd, square, 4, Vector(44, 60, 78) / 255.0);
  }
  const Vector normals[4] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};
  const Vector uvw[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  for (int k = 0; k < 5; ++k) {
    // A missing icon leaves a gap; the others keep their places because x depends on k.
    if (!buttons[k].icon) continue;
    const Float x = bar.firstButtonX + k * (bar.buttonSize + bar.buttonGap), y = bar.buttonY;
    const Vector corners[4] = {Vector(x - half, y - half, 0), Vector(x + half, y - half, 0),
                               Vector(x + half, y + half, 0), Vector(x - half, y + half, 0)};
    // The tint follows the active handle alone, whereas the square also needs the highlight flag.
    const Vector tint = buttons[k].handle == active ? Vector(87, 165, 234) / 255.0 : kWhite;
    const Vector colours[4] = {tint, tint, tint, tint};
    bd->DrawTexture(buttons[k].icon, corners, colours, normals, uvw, 4, 12, 0);
  }
}

// Asks GetHandle for positions instead of working them out, so icons sit where the generator
// places its handles. The tile's map and button bar follow in the active view, and the matrix is
// reset at the end.
Int32 DrawHandlePass(ProjectorGenerator& generator, BaseObject* op, const BaseContainer& data, BaseDraw* bd,
                     BaseDrawHelp* bh, const HudIconSet& icons, const DrawQuantities& q) {
  const Bool highlight = bh->GetHighlight();
  BaseDocument* document = op->GetDocument();
  BaseObject* generatedCamera = FindProjectorCamera(op->GetCache());
  const Bool lookThrough = generatedCamera && bd->GetSceneCamera(document) == generatedCamera;
  const Matrix global = op->GetMg();
  bd->SetMatrix_Matrix(op, global);
  const Float iconSize = GetPrefHandleIconSize();

  for (Int32 i = 0; i <= 9; ++i) {
    if (i == 4 || i >= 7) continue;
    // Handles 1 and 6 are left out while the view looks through the projector's own generated
    // camera.
    if (lookThrough && (i == 1 || i == 6)) continue;
    if ((i == 2 || i == 3) && !data.GetBool(PROJECTOR_SHOW_IMAGE_HANDLES, true)) continue;
    HandleInfo info;
    // Defaults go in before GetHandle fills the record.
    info.radius = 100;
    info.type = HANDLECONSTRAINTTYPE_LINEAR;
    generator.GetHandle(op, i, info);
    // An invalid constraint type is how a handle that does not apply is recognised here.
    if (info.type == HANDLECONSTRAINTTYPE_INVALID) continue;
    bd->SetPen(bd->GetViewColor(i == generator.GetActiveHandle() && highlight ? VIEWCOLOR_ACTIVEHANDLE
                                                                               : VIEWCOLOR_HANDLES));
    if (i == 2 || i == 3) {
      Vector point;
      // The special position for the projector's view is tried first; if it does not apply, the
      // handle's world position is projected.
      if (!HandleIconPositionInProjectorView(op, bd, i, point)) point = bd->WS(global * info.position);
      DrawHudIcon(bd, op, i == 2 ? icons.lensShift : icons.screenWidth, point, iconSize);
    } else if (i == 5) {
      Vector point;
      Float angle = 0;
      if (!ProjectBankingHandleInProjectorView(op, bd, data, info, point, angle)) {
        point = bd->WS(global * info.position);
        Vector centre, u, v, n;
        Float radius = 0;
        if (BankingRingGeometry(op, data, centre, u, v, n, radius)) {
          const Float a = data.GetFloat(PROJECTOR_BANKING, 0) + kPi / 2;
          // This is the ring's tangent, the derivative of u cos a + v sin a. At banking 0 the
          // angle a is a quarter turn and the tangent is -u.
          const Vector e = v * std::cos(a) - u * std::sin(a);
          const Vector p0 = global * info.position;
          const Vector p1 = global * (info.position + e);
          // The tangent step is stretched tenfold before projection, so the screen angle comes
          // from a longer segment.
          const Vector p10 = bd->WS(p0 + (p1 - p0) * 10);
          angle = std::atan2(p10.y - point.y, p10.x - point.x);
        }
      }
      DrawHudIconRotated(bd, op, icons.banking, point, iconSize, angle);
    } else if (i == 6) {
      DrawHudIcon(bd, op, icons.axisCentre, bd->WS(global * info.position), iconSize);
    }
  }

  BaseDocument* helpDocument = bh->GetDocument();
  if (data.GetBool(PROJECTOR_SHOW_HUD_TILE, true) && !generator.GetShiftEnvelope().points.empty() && helpDocument &&
      bd == helpDocument->GetActiveBaseDraw()) {
    // Must outlive the layout call below, which places the tile by the heads-up list.
    const HudListScope hudList(FrameHudList(op->GetDocument(), bd));
    const ShiftMapLayout map = generator.LayoutShiftMap(op, bd);
    if (map.valid) {
      DrawShiftEnvelopeMap(bd, op, map, &data);
      DrawShiftMapImageRects(bd, generator, map, data.GetFloat(PROJECTOR_SHIFT_X, 0), data.GetFloat(PROJECTOR_SHIFT_Y, 0),
                             q.aspect);
      if (data.GetBool(PROJECTOR_SHOW_BUTTON_BAR, true)) DrawButtonBar(bd, generator, map, icons, highlight);
    }
  }
  bd->SetMatrix_Matrix(nullptr, Matrix());
  return DRAWRESULT_OK;
}

// ---- Object pass ----

// The frustum's base colour: white with 4011 off or a slide file, else the projector or flat colour.
Vector BaseColour(BaseObject* op, const BaseContainer& data) {
  if (!data.GetBool(PROJECTOR_SHOW_PICTURE, true)) return kWhite;
  const ProjectorStateInfo state = ReadProjectorState(op);
  if (!state.showSlide) return Vector(state.flatColour[0], state.flatColour[1], state.flatColour[2]);
  return GetSlideImagePath(op).IsPopulated() ? kWhite : GetProjectorColour(op);
}

// Frustum pen, base colour and range; whether the throw ratio lies in range of the candidates.
struct LensView {
  Float rangeMin = 0.8, rangeMax = 1.5;
  // Set when the candidates were gathered, which a custom projector or a locked lens skips. Draw
  // shows the throw-ratio scale on this condition.
  Bool collected = false;
  std::vector<vellum_core::LensThrowRange> candidates;
  // Stays true without candidates, so a projector with no lens list still shows its frusta.
  Bool inRange = true;
  Vector pen{1, 1, 1};
};

// Range sources are applied from weakest to strongest: defaults, custom values or the model
// record, then the range at this width, then the current lens. A later source overwrites both ends
// together.
LensView ResolveLensView(BaseObject* op, const BaseContainer& data, const ModelRecord* record, const DrawQuantities& q,
                         const Vector& base) {
  LensView lens;
  if (IsCustomProjector(&data)) {
    lens.rangeMin = std::max(data.GetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.8), 0.01);
    lens.rangeMax = std::max(data.GetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5), 0.01);
  } else if (record && record->valid) {
    lens.rangeMin = record->throwRatioMin;
    lens.rangeMax = record->throwRatioMax;
  }
  Float atMin = 0, atMax = 0;
  if (ThrowRatioRangeAtWidth(op, record, q.width, atMin, atMax)) {
    lens.rangeMin = atMin;
    lens.rangeMax = atMax;
  }

  Bool lensFound = false;
  Vector lensPen;
  if (!IsCustomProjector(&data) && !data.GetBool(PROJECTOR_LENS_LOCKED, false)) {
    lens.collected = true;
    CollectLensCandidates(op, q.width, static_cast<Int32>(q.resolutionH), static_cast<Int32>(q.resolutionV),
                          lens.candidates);
    const Int32 lensId = data.GetInt32(PROJECTOR_LENS_ID, 0);
    for (const auto& c : lens.candidates) {
      if (c.lensId != lensId) continue;
      lensFound = true;
      // A lens with one end still sets the pen below but leaves the earlier range alone.
      if (c.throwRatioMin > 0 && c.throwRatioMax > 0) {
        lens.rangeMin = c.throwRatioMin;
        // Keeps the range ordered: ends of 1.5 and 1.2 become 1.5 and 1.5.
        lens.rangeMax = std::max(c.throwRatioMin, c.throwRatioMax);
      }
      // The geometric mean, as for the scale's bars, so the frustum pen and the current lens's bar
      // share a colour: 1.2 and 2.7 give 1.8.
      const Float g = c.throwRatioMin > 0 && c.throwRatioMax > 0 ? std::sqrt(c.throwRatioMin * c.throwRatioMax)
                      : c.throwRatioMin > 0                       ? c.throwRatioMin
                                                                  : c.throwRatioMax;
      lensPen = ThrowRatioColour(g);
      break;
    }
    if (!lens.candidates.empty()) {
      // One accepting candidate is enough, so the frusta stay visible even when the current lens
      // does not reach the ratio.
      lens.inRange = std::any_of(lens.candidates.begin(), lens.candidates.end(),
                                 [&](const auto& c) { return CandidateAccepts(c, q.ratio); });
    }
  }

  lens.pen = lensFound ? lensPen : base;
  return lens;
}


// Fills the four sides of each frustum with a gradient strip. Nothing is drawn unless the
// projector projects, the preference is on and a strip bitmap exists.
void DrawBeamFill(BaseDraw* bd, BaseDrawHelp* bh, BaseObject* op, const BaseContainer& data,
                  const std::vector<FrustumRecord>& records, const Matrix& frame, const Vector& base, const Vector& pen) {
  if (!IsProjectorProjecting(op) || !GetPrefGradientTint()) return;
  const Float brightness = std::clamp(data.GetFloat(PROJECTOR_SLIDE_BRIGHTNESS, 1), 0.0, 1.0);
  StripUse strip = UseGradientStrip(bh->GetDocument(), brightness);
  if (!strip.bitmap) return;
  BaseObject* camera = bd->GetSceneCamera(bh->GetDocument());
  if (!camera) camera = bd->GetEditorCamera();
  // The eye is brought into the drawing frame because apexes and corners are stored there;
  // distances in mixed frames would sort wrongly.
  const Vector eye = ~frame * (camera ? camera->GetMg().off : Vector());
  std::vector<BeamFace> faces;
  faces.reserve(records.size() * 4);
  for (const FrustumRecord& r : records) {
    for (int k = 0; k < 4; ++k) {
      BeamFace face{r.origin, r.corners[k], r.corners[(k + 1) % 4], 0};
      // Measured from the eye to the middle of the triangle.
      face.distance = ((face.origin + face.cornerA + face.cornerB) / 3 - eye).GetLength();
      faces.push_back(face);
    }
  }
  // Blended faces need the farthest drawn first. One sort over the faces of all units also orders
  // overlapping beams of a stack.
  SortBeamFacesBackToFront(faces);
  SetSwitchA(bd, -1);
  const Vector colours[4] = {base, base, base, base};
  const Vector uvw[4] = {Vector(0.5, 0, 0), Vector(0.5, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  for (const BeamFace& face : faces) {
    const Vector normal = Cross(face.cornerA - face.origin, face.cornerB - face.origin).GetNormalized();
    const Vector normals[4] = {normal, normal, normal, normal};
    // The triangle is passed as a quad with the apex given twice. Texture v runs from 0 at the
    // apex to 1 at the image edge, so the gradient follows the beam.
    const Vector points[4] = {face.origin, face.origin, face.cornerB, face.cornerA};
    bd->DrawTexture(strip.bitmap, points, colours, normals, uvw, 4, 12, DRAW_TEXTUREFLAGS_INTERPOLATION_NEAREST);
  }
  SetSwitchA(bd, 0);
  // Draw traces the frustum edges straight after this and expects the lens pen.
  bd->SetPen(pen);
}

void DrawBankingRing(BaseDraw* bd, BaseDrawHelp* bh, ProjectorGenerator& generator, BaseObject* op,
                     const BaseContainer& data, const Matrix& frame) {
  Vector centre, u, v, n;
  Float radius = 0;
  if (!BankingRingGeometry(op, data, centre, u, v, n, radius)) return;
  // The ring's geometry is in the object's own axes, not in the lens frame; the frame is put back
  // at the end for the steps that follow.
  bd->SetMatrix_Matrix(op, op->GetMg());
  const Bool hot = bh->GetHighlight() && generator.GetActiveHandle() == 5;
  bd->SetPen(hot ? bd->GetViewColor(VIEWCOLOR_ACTIVEHANDLE) : Vector(0.2, 0.7, 1.0));
  Vector previous = centre + u * radius;
  // Chords of 7.5 degrees; counting up to 48 brings the last one back to the start and closes the
  // ring.
  for (int k = 1; k <= 48; ++k) {
    const Float a = 2 * kPi * k / 48;
    const Vector next = centre + u * (radius * std::cos(a)) + v * (radius * std::sin(a));
    bd->DrawLine(previous, next, 0);
    previous = next;
  }
  // The quarter turn makes banking 0 point along v, the same angle the handle pass uses for the
  // banking icon.
  const Float a = data.GetFloat(PROJECTOR_BANKING, 0) + kPi / 2;
  // The pointer line is drawn without a depth test so that geometry does not hide it. Offset and
  // test are set back straight after, or later lines would show through too.
  bd->SetDrawParam(DRAW_PARAMETER_DEPTH_TEST, GeData(false));
  bd->SetDrawParam(DRAW_PARAMETER_DEPTH_OFFSET, GeData(Int32(-1000)));
  bd->DrawLine(centre, centre + u * (radius * std::cos(a)) + v * (radius * std::sin(a)), 0);
  bd->SetDrawParam(DRAW_PARAMETER_DEPTH_OFFSET, GeData(Int32(0)));
  bd->SetDrawParam(DRAW_PARAMETER_DEPTH_TEST, GeData(true));
  bd->SetMatrix_Matrix(op, frame);
}

// Draws one of two forms: a plain dial with the shifted image when the envelope has no points,
// else the shift map with its panel. The resize grip and the matrix reset are common to both.
void DrawHudTile(BaseDraw* bd, ProjectorGenerator& generator, BaseObject* op, const BaseContainer& data,
                 const DrawQuantities& q) {
  // The tile, the shift map and the grip all locate the tile in the frame's heads-up list.
  const HudListScope hudList(FrameHudList(op->GetDocument(), bd));
  const HudTileInfo tile = LocateHudTile(op, bd);
  const Bool barOn = data.GetBool(PROJECTOR_SHOW_BUTTON_BAR, true);
  if (generator.GetShiftEnvelope().points.empty()) {
    // HitTestHudPanel uses the same 0.65 to find the grip of a tile without a map, so the two must
    // change together.
    const Float r = 0.65 * tile.unit, x = tile.x, y = tile.y, u = tile.unit;
    DrawHudPanelBackground(bd, x - r - 4, y - r - 4, x + r + 4, y + r + 4);
    bd->SetMatrix_Screen();
    bd->SetPen(Vector(1.0, 0.8, 0.0));
    for (int i = 1; i <= 16; ++i) {
      // 0.0625 is a sixteenth of a turn, so sixteen chords close the circle.
      const Float a0 = (i - 1) * 0.0625 * 6.2831853, a1 = i * 0.0625 * 6.2831853;
      bd->DrawLine(Vector(x + r * std::cos(a0), y + r * std::sin(a0), 0), Vector(x + r * std::cos(a1), y + r * std::sin(a1), 0),
                   0);
    }
    bd->SetPen(Vector(1.0, 0.4, 0.7));
    // One image width spans one tile unit: with a unit of 80, shifts of 0.25 move the image 20 px
    // right and 20 px up, y being subtracted because screen y grows downwards.
    const Float cx = x + u * data.GetFloat(PROJECTOR_SHIFT_X, 0), cy = y - u * data.GetFloat(PROJECTOR_SHIFT_Y, 0);
    const Float hw = u / 2, hh = u / 2 * q.aspect;
    const Vector tl(cx - hw, cy - hh, 0), tr(cx + hw, cy - hh, 0), br(cx + hw, cy + hh, 0), bl(cx - hw, cy + hh, 0);
    bd->DrawLine(tl, tr, 0);
    bd->DrawLine(tr, br, 0);
    bd->DrawLine(br, bl, 0);
    bd->DrawLine(bl, tl, 0);
    if (tile.count > 1 || barOn) {
      // The label cache belongs to the generator and may be reached from several drawing threads,
      // so the lock spans the whole call.
      std::lock_guard<std::mutex> lock(generator.DrawCacheMutex());
      DrawViewportLabel(generator.LabelCache(), bd, op->GetName(), x - r - 4, y - r - 18, x + r + 4, y - r + 7, 4);
    }
  } else {
    const ShiftMapLayout map = generator.LayoutShiftMap(op, bd);
    // An invalid map leaves the stored scale as it was.
    if (map.valid) generator.SetShiftMapScale(map.scale);
    const HudButtonBarLayout bar = LayoutHudButtonBar(map.tileCentreX, map.tileCentreY, map.meanRadius, barOn);
    const Bool framed = barOn || map.tileCount > 1;
    // Without a frame there is no name or button row, so the background starts 4 px above the map
    // itself.
    const Float top = framed ? bar.panelTop : map.tileCentreY - map.meanRadius - 4;
    DrawHudPanelBackground(bd, bar.panelLeft, top, bar.panelRight, bar.panelBottom);
    DrawShiftEnvelopeMap(bd, op, map, &data);
    DrawShiftMapImageRects(bd, generator, map, data.GetFloat(PROJECTOR_SHIFT_X, 0), data.GetFloat(PROJECTOR_SHIFT_Y, 0),
                           q.aspect);
    if (framed) {
      DrawHudPanelBorder(bd, bar.panelLeft, bar.outerTop, bar.panelRight, bar.panelBottom);
      std::lock_guard<std::mutex> lock(generator.DrawCacheMutex());
      DrawViewportLabel(generator.LabelCache(), bd, op->GetName(), bar.panelLeft + 1, bar.labelY - 2, bar.panelRight - 1,
                        bar.panelTop, bar.labelX - bar.panelLeft - 1);
    }
  }
  Float gripX = 0, gripY = 0;
  // One grip serves the whole panel and sits on the first tile, which is where HitTestHudPanel
  // looks for it.
  if (tile.index == 0 && generator.HudResizeGripPoint(op, bd, gripX, gripY)) DrawResizeGrip(bd, gripX, gripY);
  bd->SetMatrix_Matrix(nullptr, Matrix());
}

}  // namespace

// Scene housekeeping comes before the gates, so cameras and lights are kept in order even for a
// projector that is then not drawn. Past the gates the handle pass returns early, and the rest is
// the object pass, ending in the base class's own draw.
Int32 ProjectorGenerator::Draw(BaseObject* op, Int32 drawpass, BaseDraw* bd, BaseDrawHelp* bh) {
  // A. Housekeeping: only the main thread changes the scene.
  if (drawpass == DRAWPASS_OBJECT && op && GeIsMainThread()) {
    if (GetPrefCameraMappedProjection()) FollowCacheCameras(op);
    // Changed just when the bit is not yet set, so a redraw does not touch the camera again.
    if (BaseObject* camera = FindProjectorCamera(op->GetCache()); camera && !camera->GetNBit(NBIT_EHIDE))
      camera->ChangeNBit(NBIT_EHIDE, true);
    HideProjectionLights(op->GetCache());
    UpdateCameraInsideBoxFlag(op, bd);
  }

  // B. Gate.
  if (!bh || !op || !bd || !op->GetDataInstance()) return DRAWRESULT_SKIP;
  const BaseContainer& data = *op->GetDataInstance();
  // Only the main thread resolves the model again; other threads draw with the cached record.
  const std::shared_ptr<const ModelRecord> cached = GeIsMainThread() ? GetModelRecord(op) : CachedModelRecord();
  // A raw pointer into the shared record: the shared pointer above must stay in scope for as long
  // as this one is used.
  const ModelRecord* record = cached && cached->valid ? cached.get() : nullptr;
  const HudIconSet icons = RefreshHudIcons();
  {
    // The generator's copy is written under the lock, while this draw goes on with its local set
    // and needs no lock to read it.
    std::lock_guard<std::mutex> lock(drawCacheMutex);
    hudIcons[0] = icons.screenWidth;
    hudIcons[1] = icons.lensShift;
    hudIcons[2] = icons.banking;
    hudIcons[3] = icons.projector;
    hudIcons[4] = icons.axisCentre;
  }
  if (!data.GetBool(PROJECTOR_STATE_ACTIVE, true)) return DRAWRESULT_SKIP;
  if (!data.GetBool(PROJECTOR_SHOW_UNSELECTED, false) && !op->GetBit(BIT_ACTIVE)) return DRAWRESULT_SKIP;
  if (drawpass != DRAWPASS_OBJECT && drawpass != DRAWPASS_HANDLES) return DRAWRESULT_SKIP;

  const Matrix global = op->GetMg();
  const Matrix lens = GetLensFrame();
  // D1. The drawing frame: the object's axes turned by the lens frame, origin at the body origin.
  Matrix frame;
  // sqmat leaves out the object's position, so these lines turn directions; the origin is set
  // separately below.
  frame.v1 = global.sqmat() * lens.v1;
  frame.v2 = global.sqmat() * lens.v2;
  frame.v3 = global.sqmat() * lens.v3;
  // The negated pivot offset goes through the full matrix, position included, which puts the
  // frame's origin at the body and not at the object's axis.
  frame.off = global * (-GetPivotOffset(op));
  const DrawQuantities q = ComputeQuantities(data, *this, record, frame);

  if (drawpass == DRAWPASS_HANDLES) return DrawHandlePass(*this, op, data, bd, bh, icons, q);

  bd->SetMatrix_Matrix(op, frame);
  // Stored targets are world points, while lines are drawn in the frame, so they need this
  // inverse.
  const Matrix toFrame = ~frame;

  // D2. Target line.
  if (hasTargetPoint && !data.GetBool(PROJECTOR_FREE_ORIENTATION, false)) {
    bd->SetPen(kWhite);
    bd->DrawLine(Vector(), toFrame * targetPoint, 0);
  }

  // D3. Image rectangle with its translucent fill.
  if (data.GetBool(PROJECTOR_SHOW_IMAGE_PLANE, false)) {
    Vector corners[4];
    RectCorners(q.centreX, q.centreY, q.halfWidth, q.halfHeight, -q.depth, corners);
    if (IsProjectorProjecting(op)) {
      // Without the bitmap the fill is skipped and the outline below is still drawn.
      if (BaseBitmap* fill = SlideFillBitmap()) {
        const ProjectorStateInfo state = ReadProjectorState(op);
        const Vector tint = state.showSlide ? GetProjectorColour(op)
                                            : Vector(state.flatColour[0], state.flatColour[1], state.flatColour[2]);
        const Vector colours[4] = {tint, tint, tint, tint};
        const Vector normals[4] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};
        const Vector uvw[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
        SetSwitchA(bd, -1);
        bd->DrawTexture(fill, corners, colours, normals, uvw, 4, 12, 0);
        SetSwitchA(bd, 0);
      }
    }
    bd->SetPen(kWhite);
    for (int k = 0; k < 4; ++k) bd->DrawLine(corners[k], corners[(k + 1) % 4], 0);
  }

  // D4 to D7. Frusta, throw range and scale.
  const Bool showFrustum = data.GetBool(PROJECTOR_SHOW_FRUSTUM, true);
  const Bool showRange = data.GetBool(PROJECTOR_SHOW_THROW_RANGE, true);
  if (showFrustum || showRange) {
    const Vector base = BaseColour(op, data);
    // Resolved once for frusta and range, so both agree on pen, limits and visibility.
    const LensView lensView = ResolveLensView(op, data, record, q, base);
    bd->SetPen(lensView.pen);
    if (showFrustum && lensView.inRange) {
      const std::vector<FrustumRecord> records = BuildFrusta(op, data, record, q);
      DrawBeamFill(bd, bh, op, data, records, frame, base, lensView.pen);
      for (const FrustumRecord& r : records)
        for (const Vector& corner : r.corners) bd->DrawLine(r.origin, corner, 0);
    }
    if (showRange) {
      // Outside the range the frusta and dashed rectangles vanish, but the scale further down is
      // still laid out.
      if (lensView.inRange) {
        // Dims the pen and lifts it towards grey: white becomes about 0.5 in each channel.
        bd->SetPen(lensView.pen * 0.3 + Vector(0.196, 0.196, 0.21));
        const Float sx = q.shiftX / q.referenceWidth, sy = q.shiftY / q.referenceWidth;
        // Mode 2 keeps the depth and draws a rectangle for each limiting ratio. The other modes
        // keep the image width and move the depth: 500 wide with 0.8 to 1.5 gives 400 and 750.
        if (data.GetInt32(PROJECTOR_INPUT_MODE, 2) == 2) {
          DrawDashedImageRectAtRatio(bd, lensView.rangeMin, q.depth, sx, sy, q.aspect);
          DrawDashedImageRectAtRatio(bd, lensView.rangeMax, q.depth, sx, sy, q.aspect);
        } else {
          const Float cx = q.width * -sx, cy = q.width * sy;
          DrawDashedImageRectAtDepth(bd, q.width * lensView.rangeMin, cx, cy, q.halfWidth, q.halfHeight);
          DrawDashedImageRectAtDepth(bd, q.width * lensView.rangeMax, cx, cy, q.halfWidth, q.halfHeight);
        }
        // Puts back the pen that was dimmed for the dashed rectangles.
        bd->SetPen(lensView.pen);
      }
      // D7. The throw-ratio scale of the active projector in the active view.
      BaseDocument* document = bh->GetDocument();
      if (document) {
        // A custom or locked projector counts as not active here, so its stored scale is hidden by
        // the branch below.
        const Bool activeObject = lensView.collected && document->GetActiveObject() == op;
        if (activeObject && bd == document->GetActiveBaseDraw()) {
          Int32 left = 0, top = 0, right = 0, bottom = 0;
          bd->GetFrame(&left, &top, &right, &bottom);
          const Int32 mode = data.GetInt32(PROJECTOR_INPUT_MODE, 2);
          // While the scale is dragged, the range kept in the drag state is passed on, so the axis
          // stays still under the pointer. Otherwise two zeros let the layout find its own range.
          const Bool frozen = drag.scaleDragArmed && activeHandle == 7;
          ThrowRatioScaleLayout layout;
          LayoutThrowRatioScale(lensView.candidates, std::max(data.GetFloat(PROJECTOR_THROW_RATIO, 0.8), 0.001),
                                mode == 1 || mode == 2, left, top, right, bottom, frozen ? scaleDrag.rangeMin : 0,
                                frozen ? scaleDrag.rangeMax : 0, layout);
          DrawThrowRatioScale(bd, layout, data.GetInt32(PROJECTOR_LENS_ID, 0));
          std::lock_guard<std::mutex> lock(drawCacheMutex);
          // The move comes after drawing because it empties the local layout; the lock thus covers
          // just the hand-over to the stored copy.
          scaleLayout = std::move(layout);
        } else if (!activeObject) {
          std::lock_guard<std::mutex> lock(drawCacheMutex);
          scaleLayout.visible = false;
        }
        // Drawing the scale leaves the view in screen coordinates, so the frame is set again for
        // what follows.
        bd->SetMatrix_Matrix(op, frame);
      }
    }
  }

  // D8. Banking ring.
  if (data.GetBool(PROJECTOR_SHOW_BANKING_RING, true) && !data.GetBool(PROJECTOR_FREE_ORIENTATION, false))
    DrawBankingRing(bd, bh, *this, op, data, frame);

  // D9. Heads-up tile in the active view.
  BaseDocument* document = bh->GetDocument();
  if (data.GetBool(PROJECTOR_SHOW_HUD_TILE, true) && document && bd == document->GetActiveBaseDraw())
    DrawHudTile(bd, *this, op, data, q);

  // D10.
  bd->SetMatrix_Matrix(nullptr, Matrix());
  return ObjectData::Draw(op, drawpass, bd, bh);
}

}  // namespace cinema
