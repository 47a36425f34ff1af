// The top view of frame rendering: the box it frames (projector lens and aim points, else the
// scene's objects), its downward camera with the diagnostic line, and its light.
#include <algorithm>
#include <cmath>

#include "core/rotation_angles.h"
#include "projector/projector_params.h"
#include "report/editor/rb_render_frame.h"
#include "report/model/report_number_text.h"

namespace cinema {

namespace {

// Places a camera high enough above a world box for the whole box to fit the picture.
// TopViewBounds takes the box from the projectors, then from the scene through RenderSceneBounds,
// then from a fixed cube; MakeTopViewCamera turns it into a distance by way of the view angle.
// Extend grows the box in both cases, with `found` telling whether `min` and `max` hold anything
// yet. The camera and the light share one downward rotation.
constexpr Float kPi = 3.141592653589793;
constexpr Float kFocalLength = 100.0;    // with the aperture: 0.18 is tan(half the horizontal angle)
constexpr Float kApertureWidth = 36.0;
// Half the aperture over the focal length: 18 / 100. It must change together with those two, or
// the distance worked out in MakeTopViewCamera no longer fits the lens.
constexpr Float kHalfAngleTangent = 0.18;
constexpr Float kMinWiden = 200;         // cm on each side in X and Z
constexpr Float kWidenFraction = 0.15;
constexpr Float kMargin = 1.08;
constexpr Float kMinHalfExtent = 50;     // cm
constexpr Float kEmptyHalfBox = 500;     // cm

// Lights, cameras and the endless scene elements have no box of their own.
constexpr Int32 kBoundlessTypes[] = {5102, 5103, 5104, 5105, 5106, 5121, 5122, 5136, 5140};

// Light parameters of the top view's light.
constexpr Int32 kLightColour = 90000;
constexpr Int32 kLightBrightness = 90001;
constexpr Int32 kLightKind = 90002;
constexpr Int32 kLightShadow = 90003;
constexpr Int32 kLightDistant = 3;

// The process-wide diagnostic line; main thread only.
std::string& DiagnosticLine() {
  static std::string line;
  return line;
}

// Looking straight down: heading 0, pitch -90 degrees, bank 0.
Matrix DownwardRotation() { return RotationMatrixFromAngles(Vector(0, -kPi / 2, 0), kRotationOrderHpb); }

// The first point overwrites both corners, so whatever they held before, such as zeros, cannot
// pull the origin into the box.
void Extend(const Vector& p, Vector& min, Vector& max, bool& found) {
  if (!found) {
    min = max = p;
    found = true;
    return;
  }
  min = Vector(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
  max = Vector(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

// The box the top view frames, in world centimetres.
void TopViewBounds(BaseDocument* document, const std::vector<BaseObject*>& projectors, Vector& min, Vector& max) {
  bool found = false;
  for (BaseObject* projector : projectors) {
    const BaseContainer* data = projector->GetDataInstance();
    Vector lens = data ? data->GetVector(PROJECTOR_BODY_ORIGIN_WORLD) : Vector();
    // A stored lens position of length zero counts as not set, and the object's own position
    // stands in for it.
    if (!data || lens.GetLength() == 0) lens = projector->GetMg().off;
    Extend(lens, min, max, found);
    if (data && data->GetBool(PROJECTOR_TARGET_WORLD_VALID)) Extend(data->GetVector(PROJECTOR_TARGET_WORLD), min, max, found);
  }
  if (found) {
    // A span of 1000 cm would give 150 and is raised to 200 on each side; a span of 4000 gives
    // 600. The minimum also gives a single projector without an aim point a box 400 cm wide.
    // Height is not widened.
    const Float widenX = std::max(kWidenFraction * (max.x - min.x), kMinWiden);
    const Float widenZ = std::max(kWidenFraction * (max.z - min.z), kMinWiden);
    min.x -= widenX;
    max.x += widenX;
    min.z -= widenZ;
    max.z += widenZ;
    return;
  }
  RenderSceneBounds(document->GetFirstObject(), min, max, found);
  if (!found) {
    min = Vector(-kEmptyHalfBox, -kEmptyHalfBox, -kEmptyHalfBox);
    max = Vector(kEmptyHalfBox, kEmptyHalfBox, kEmptyHalfBox);
  }
}

std::string PointText(const Vector& p) {
  return "(" + RbFixed(p.x, 0) + ", " + RbFixed(p.y, 0) + ", " + RbFixed(p.z, 0) + ")";
}

}  // namespace

void RenderSceneBounds(BaseObject* start, Vector& min, Vector& max, bool& found) {
  for (BaseObject* op = start; op; op = op->GetNext()) {
    const bool boundless = std::find(std::begin(kBoundlessTypes), std::end(kBoundlessTypes), op->GetType()) !=
                           std::end(kBoundlessTypes);
    const Vector rad = op->GetRad();
    if (!boundless && (rad.x > 0 || rad.y > 0 || rad.z > 0)) {
      const Vector mp = op->GetMp();
      const Matrix mg = op->GetMg();
      // Each bit of `corner` picks the sign on one axis: 5 is binary 101, so +x, -y, +z. All eight
      // corners are needed, because after rotation any of them may be the outermost in world
      // space.
      for (int corner = 0; corner < 8; ++corner) {
        const Vector local(mp.x + (corner & 1 ? rad.x : -rad.x), mp.y + (corner & 2 ? rad.y : -rad.y),
                           mp.z + (corner & 4 ? rad.z : -rad.z));
        Extend(mg * local, min, max, found);
      }
    }
    // Stands outside the test above, so children of skipped objects are still measured. A null
    // child ends the recursion through the loop condition.
    RenderSceneBounds(op->GetDown(), min, max, found);
  }
}

std::string LastRenderDiagnostic() { return DiagnosticLine(); }

BaseObject* MakeTopViewCamera(BaseDocument* document, const std::vector<BaseObject*>& projectors, int width,
                              int height, Matrix& matrix) {
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  if (!camera) return nullptr;
  Vector min, max;
  TopViewBounds(document, projectors, min, max);
  const Vector centre = (min + max) * 0.5;
  const Float aspect = std::max(static_cast<Float>(width) / height, 0.1);
  const Float halfX = std::max(0.5 * (max.x - min.x) * kMargin, kMinHalfExtent);
  const Float halfZ = std::max(0.5 * (max.z - min.z) * kMargin, kMinHalfExtent);
  // The vertical tangent is the horizontal one divided by the aspect, and the larger distance
  // satisfies both directions. For the fallback cube both half extents are 500 * 1.08 = 540; at
  // aspect 2 that needs 540 / 0.18 = 3000 across and 540 / 0.09 = 6000 down the picture, so 6000
  // is used.
  const Float distance = std::max(halfX / kHalfAngleTangent, halfZ / (kHalfAngleTangent / aspect));
  matrix = DownwardRotation();
  // Measured from the top of the box, not its centre: the view is narrowest nearest the camera, so
  // what fits at the top also fits lower down.
  matrix.off = Vector(centre.x, max.y + distance, centre.z);

  std::string focal = "?", aperture = "?";
  if (BaseContainer* data = camera->GetDataInstance()) {
    data->SetFloat(CAMERA_FOCUS, kFocalLength);
    data->SetFloat(CAMERAOBJECT_APERTURE, kApertureWidth);
    // Read back from the container rather than printed from the constants, so the diagnostic shows
    // what the camera really holds; "?" remains when there is no container.
    focal = RbFixed(data->GetFloat(CAMERA_FOCUS), 1);
    aperture = RbFixed(data->GetFloat(CAMERAOBJECT_APERTURE), 1);
  }
  DiagnosticLine() = "bounds " + PointText(min) + " to " + PointText(max) + ", centre " + PointText(centre) +
                     ", camera at " + PointText(matrix.off) + " (" + RbFixed(distance, 0) + " cm back)" +
                     ", focal read back " + focal + " mm, aperture " + aperture + " mm, looking along " +
                     PointText(matrix.v3 * 100);
  // The matrix has not been set on the camera here; it is handed over through `matrix` for the
  // caller to apply.
  return camera;
}

BaseObject* MakeTopViewLight() {
  BaseObject* light = BaseObject::Alloc(Olight);
  if (!light) return nullptr;
  if (BaseContainer* data = light->GetDataInstance()) {
    data->SetInt32(kLightKind, kLightDistant);
    data->SetFloat(kLightBrightness, 1.0);
    data->SetVector(kLightColour, Vector(1, 1, 1));
    data->SetInt32(kLightShadow, 0);
  }
  // Only the rotation matters to a distant light, so its position can stay at the origin.
  light->SetMl(DownwardRotation());
  return light;
}

}  // namespace cinema
