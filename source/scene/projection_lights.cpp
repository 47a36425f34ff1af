// Projection lights: the gobo frame and lens rotation as plain arithmetic, then the Redshift light,
// the standard light and the volume written on the children of one root or unit Null.
#include "scene/projection_lights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "optics/projection_cone.h"
#include "projector/orientation.h"
#include "scene/generated_hierarchy.h"

namespace cinema {
namespace {

// SetupProjectionLights looks up the standard light and the volume among the parent's direct
// children, derives the lens rotation, and tries the Redshift light before shaping those two. The
// Redshift path narrows step by step: request, Test Pattern, valid frame, stored picture,
// allocated light. Only after the last step are the other two hidden from rendering, so any
// earlier exit leaves them as the render's light. The frame and rotation functions touch no scene
// object; the helpers that write do so only on the objects passed to them.
constexpr Int32 kStandardLightId = 5102;
constexpr Int32 kVolumeId = 1067570;
constexpr Int32 kLightExclusionList = 100000;
constexpr Float kGoboMargin = 1.02;
constexpr Float kMaxTangent = 11.43;  // tan(85 degrees)
constexpr Float kMinGoboSize = 256;
constexpr Float kRenderGoboCap = 8192;
constexpr Float kViewportGoboCap = 2048;
constexpr Float kLightOffsetZ = -0.00001;
constexpr Float kCornerMargin = 1.1;

// A NaN fails the comparison and becomes 1 too, while positive infinity passes through, so callers
// still need their own finiteness check.
Float PositiveOrOne(Float value) { return value > 0 ? value : 1; }

BaseObject* FirstChildOfType(BaseObject* parent, Int32 type) {
  for (BaseObject* child = parent->GetDown(); child; child = child->GetNext()) {
    if (child->GetType() == type) return child;
  }
  return nullptr;
}

void Set(BaseObject* op, const DescID& id, const GeData& value) { op->SetParameter(id, value); }

// The Redshift spot light with the gobo picture, in place of the standard light and volume for
// rendering; false when the light cannot be made.
Bool AddRedshiftLight(BaseObject* parent, BaseObject* light, BaseObject* volume, const GoboFrame& frame,
                      const GoboAddress& address, const Matrix& lensRotation) {
  BaseObject* redshift = BaseObject::Alloc(kRedshiftLightId);
  if (!redshift) return false;
  redshift->SetName(String(kRedshiftLightName));
  Set(redshift, DescID(kRedshiftLightType), GeData(Int32(2)));
  // The frame holds the tangent of the half angle, the light takes the full angle: at the cap of
  // 11.43 that is about 170 degrees.
  Set(redshift, DescID(kRedshiftSpotCone), GeData(2 * std::atan(frame.halfTangent)));
  Set(redshift, DescID(kRedshiftSpotFalloff), GeData(Float(0)));
  Set(redshift, DescID(kRedshiftGoboOn), GeData(Int32(1)));
  Set(redshift, DescID(kRedshiftGoboRotation), GeData(std::numbers::pi));
  Set(redshift,
      DescID(DescLevel(kRedshiftGoboGroup, kRedshiftGoboGroupType, kRedshiftLightId),
             DescLevel(kRedshiftGoboFile, DA_FILENAME, kRedshiftGoboGroupType)),
      GeData(address));
  GeData exclusion;
  // The list is copied only if the parameter really holds an in/exclude list; otherwise both the
  // list and its mode keep the new light's defaults.
  if (light->GetParameter(DescID(kLightExclusionList), exclusion) &&
      exclusion.GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST)) {
    Set(redshift, DescID(kRedshiftExclusionList), exclusion);
    Set(redshift, DescID(kRedshiftExclusionMode), GeData(Int32(1)));
  }
  Matrix ml = lensRotation;
  // Set after the rotation, so the tiny offset runs along the parent's z axis and not along the
  // lens axis.
  ml.off = Vector(0, 0, kLightOffsetZ);
  redshift->SetMl(ml);
  redshift->InsertUnder(parent);
  // The new light is hidden in the editor only, and the standard light below in renders only, so
  // the two never replace each other in the same view.
  redshift->SetEditorMode(MODE_OFF);
  light->SetRenderMode(MODE_OFF);
  if (volume) volume->SetRenderMode(MODE_OFF);
  return true;
}

void AddRedshiftLightIfAsked(BaseObject* parent, BaseObject* light, BaseObject* volume, const GoboRequest* gobo,
                             const Matrix& lensRotation, Float throwRatio, Float aspect, Float shiftX, Float shiftY) {
  if (!gobo || !gobo->projector || !gobo->document || gobo->renderMode == 0 || !light) return;
  BaseShader* pattern = FindSlideTestPattern(gobo->projector, gobo->document);
  if (!pattern) return;
  const GoboFrame frame = ComputeGoboFrame(throwRatio, aspect, shiftX, shiftY, gobo->resolutionH, gobo->renderMode);
  if (!frame.valid) return;
  // Asked for last because it may bake, and blocks while another thread's request holds the cache
  // mutex; the cheaper checks above avoid that.
  const GoboAddress address = GoboCache::AcquireGoboPicture(*gobo, pattern, frame.uLeft, frame.vTop, frame.uRight,
                                                            frame.vBottom, frame.extent, frame.size);
  if (address.IsEmpty()) return;
  AddRedshiftLight(parent, light, volume, frame, address, lensRotation);
}

void ShapeStandardLight(BaseObject* light, const vellum_core::ProjectionCone& cone, const Matrix& lensRotation,
                        Float brightness) {
  const Float angle = 2 * std::atan(cone.tanX);
  Set(light, DescID(kLightOuterAngle), GeData(angle));
  Set(light, DescID(kLightInnerAngle), GeData(angle));
  // A ratio of tangents, not of angles: tanX 0.5 and tanY 0.28125 give 0.5625, whereas dividing
  // the angles would give about 0.591.
  Set(light, DescID(kLightAspect), GeData(cone.tanY / cone.tanX));
  Matrix ml = lensRotation * ToHostMatrix(cone.orientation);
  ml.off = Vector(0, 0, kLightOffsetZ);
  light->SetMl(ml);
  Set(light, DescID(kLightBrightness), GeData(brightness));
}

// The far corners and scale of the volume; unchanged when an image corner lies at or behind the
// aim frame's origin, or when a value is not finite (the scene never receives a NaN).
void ShapeVolume(BaseObject* volume, const vellum_core::ProjectionCone& cone, Float throwRatio, Float aspect,
                 Float shiftX, Float shiftY, Float volumeLength) {
  const Vector axisX = ToVector(cone.orientation.GetAxisX());
  const Vector axisY = ToVector(cone.orientation.GetAxisY());
  const Vector axisZ = ToVector(cone.orientation.GetAxisZ());
  Float nearest = 0;
  bool first = true;
  for (Float x : {shiftX - 0.5, shiftX + 0.5}) {
    for (Float y : {shiftY - aspect / 2, shiftY + aspect / 2}) {
      // Projects the image corner (x, y, throwRatio) onto the aim axis. Unshifted with throw ratio
      // 2 and aim (0, 0, 1), all four depths are 2.
      const Float depth = x * axisZ.x + y * axisZ.y + throwRatio * axisZ.z;
      // The negated comparison also rejects NaN. Leaving here, before the first write, keeps the
      // volume from ending up with a mix of old and new corners.
      if (!(depth > 1e-9) || !std::isfinite(depth)) return;
      nearest = first ? depth : std::min(nearest, depth);
      first = false;
    }
  }
  if (!std::isfinite(volumeLength)) return;
  const Float spreadX = kCornerMargin * cone.tanX;
  const Float spreadY = kCornerMargin * cone.tanY;
  const Float corners[4][2] = {{-spreadX, -spreadY}, {spreadX, -spreadY}, {spreadX, spreadY}, {-spreadX, spreadY}};
  for (Int32 i = 0; i < 4; ++i) {
    // With length 1000, tanX 0.25, tanY 0.140625 and an unrotated aim, the first corner is (-275,
    // -154.6875, 1000), stored as (1000, -275, -154.6875).
    const Vector corner = volumeLength * (corners[i][0] * axisX + corners[i][1] * axisY + axisZ);
    // The volume's mesh takes its corners as (distance, horizontal, vertical): the lens frame's
    // z, x and y. Written as x, y, z its side walls would cross the beam.
    Set(volume, DescID(kVolumeCornerFirst + i), GeData(Vector(corner.z, corner.x, corner.y)));
  }
  // The 1 / throwRatio term matters only below a throw ratio of 0.5. Ratio 2 gives g = 10, so
  // length 1000 and nearest depth 2 yield a scale of 50; ratio 0.25 gives g = 20.
  const Float g = std::max(1 / throwRatio, 2.0) * 5;
  Set(volume, DescID(kVolumeScale), GeData(volumeLength / std::max(0.05, nearest) / g));
}

}  // namespace

// The square is centred on the lens axis, not on the image, so a shift enlarges it. Example: ratio
// 2, aspect 0.5625, no shift, resolution 1920. The corner radius 0.5737 gives halfTangent 0.2926,
// extent 1.1703 and 2247 pixels, kept for a render build but cut to 2048 for the viewport. Early
// returns leave the frame partly filled, so read the other fields only when valid is true.
GoboFrame ComputeGoboFrame(Float throwRatio, Float aspect, Float shiftX, Float shiftY, Float resolutionH,
                           Int32 renderMode) {
  const Float tr = PositiveOrOne(throwRatio);
  const Float f = PositiveOrOne(aspect);
  GoboFrame frame;
  // max and min would pass a NaN over, so the inputs are checked before anything is derived.
  for (Float value : {tr, f, shiftX, shiftY, resolutionH}) {
    if (!std::isfinite(value)) return frame;
  }
  Float largest = 0;
  for (Float x : {shiftX - 0.5, shiftX + 0.5}) {
    for (Float y : {shiftY - f / 2, shiftY + f / 2}) largest = std::max(largest, std::sqrt(x * x + y * y) / tr);
  }
  frame.halfTangent = std::min(largest * kGoboMargin, kMaxTangent);
  frame.extent = 2 * tr * frame.halfTangent;
  const Float cap = renderMode == 2 ? kRenderGoboCap : kViewportGoboCap;
  const Float pixels = std::ceil(frame.extent * std::max(16.0, resolutionH));
  if (!std::isfinite(pixels)) return frame;
  frame.size = static_cast<Int32>(std::clamp(pixels, kMinGoboSize, cap));  // clamped first: no overflow
  // The lens axis lies at u = 0.5 - shiftX, and half the extent is subtracted from it; shiftX 0.1
  // puts the axis at u = 0.4.
  frame.uLeft = 0.5 - shiftX - tr * frame.halfTangent;
  // Dividing by the aspect turns image widths into v units, since v spans the image height. The
  // axis lies at v = 0.5 + shiftY / f: shiftY 0.1 with aspect 0.5 gives 0.7.
  frame.vTop = (shiftY + f / 2 - tr * frame.halfTangent) / f;
  frame.uRight = frame.uLeft + frame.extent;
  frame.vBottom = frame.vTop + frame.extent / f;
  frame.valid = std::isfinite(frame.halfTangent) && std::isfinite(frame.extent) && std::isfinite(frame.uLeft) &&
                std::isfinite(frame.vTop) && std::isfinite(frame.uRight) && std::isfinite(frame.vBottom);
  return frame;
}

Matrix LensRotation(const Vector& lensAxis) {
  const Float squared = lensAxis.GetSquaredLength();
  if (!(squared > 0) || !std::isfinite(squared)) return Matrix();
  const Vector d = lensAxis.GetNormalized();
  Vector up(0, 1, 0);
  // An up vector parallel to the direction would leave the roll undefined. The test compares
  // squares, so it applies within about a millionth of a radian of vertical.
  if (d.x * d.x + d.z * d.z <= 1e-12 * d.GetSquaredLength()) up = Vector(0, 0, d.y >= 0 ? 1 : -1);
  return LookAtMatrix(d, up);
}

void SetupProjectionLights(BaseObject* parent, const Vector& lensAxis, Float throwRatio, Float aspect, Float shiftX,
                           Float shiftY, Float volumeLength, const GoboRequest* gobo, Float brightness) {
  if (!parent) return;
  BaseObject* light = FirstChildOfType(parent, kStandardLightId);
  BaseObject* volume = FirstChildOfType(parent, kVolumeId);
  const Matrix lensRotation = LensRotation(lensAxis);
  AddRedshiftLightIfAsked(parent, light, volume, gobo, lensRotation, throwRatio, aspect, shiftX, shiftY);
  // Without a standard light no Redshift light was added either, so a parent with neither child is
  // left untouched.
  if (!light && !volume) return;

  const vellum_core::ProjectionCone cone = vellum_core::ComputeProjectionCone(throwRatio, aspect, shiftX, shiftY);
  if (light) ShapeStandardLight(light, cone, lensRotation, brightness);
  if (volume) {
    // ShapeVolume divides by the throw ratio, so it must receive a positive one.
    ShapeVolume(volume, cone, PositiveOrOne(throwRatio), PositiveOrOne(aspect), shiftX, shiftY, volumeLength);
  }
}

}  // namespace cinema
