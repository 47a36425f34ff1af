// The lights of one projector or stacked machine: the Redshift light "ProjectionLight Redshift"
// with its baked gobo, the standard light's cone, aspect, frame and brightness, and the projection
// volume's far corners and slide-face scale. Relies on the projection cone and the gobo cache.
#pragma once

#include "cinema/cinema.h"
#include "scene/gobo_cache.h"

namespace cinema {

inline constexpr Int32 kRedshiftLightId = 1036751;
inline constexpr const char* kRedshiftLightName = "ProjectionLight Redshift";

// The Redshift light's parameters, in the order they are written.
inline constexpr Int32 kRedshiftLightType = 10000;      // 2
inline constexpr Int32 kRedshiftSpotCone = 11019;       // full cone angle, radians
inline constexpr Int32 kRedshiftSpotFalloff = 11020;    // 0
inline constexpr Int32 kRedshiftGoboOn = 11007;         // 1
inline constexpr Int32 kRedshiftGoboRotation = 11004;   // pi
inline constexpr Int32 kRedshiftGoboGroup = 11001;      // first level of the gobo file address
inline constexpr Int32 kRedshiftGoboGroupType = 1036765;
inline constexpr Int32 kRedshiftGoboFile = 1000;        // second level, data type 131 (file name)
inline constexpr Int32 kRedshiftExclusionList = 10022;  // copy of the standard light's 100000
inline constexpr Int32 kRedshiftExclusionMode = 10021;  // 1

// The standard light's shape and the volume's far end.
inline constexpr Int32 kLightOuterAngle = 90011;
inline constexpr Int32 kLightInnerAngle = 90010;
inline constexpr Int32 kLightAspect = 90022;
inline constexpr Int32 kLightBrightness = 90001;
inline constexpr Int32 kVolumeCornerFirst = 2010;  // 2010 to 2013, far corners
inline constexpr Int32 kVolumeScale = 2014;

// The square gobo picture that covers a machine's whole image around its lens axis. Host-free.
struct GoboFrame {
  Bool valid = false;  // false when a value came out not finite: no Redshift light then
  Float halfTangent = 0;  // I: largest corner tangent x 1.02, at most 11.43
  Float extent = 0;       // K = 2 x throw ratio x I, in image widths
  Int32 size = 0;         // pixels, 256 up to 8192 (render mode 2) or 2048
  Float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;  // baked rectangle in the Test Pattern's uv space
};

// The gobo of an image 1 wide and `aspect` high at distance `throwRatio`, shifted by (shiftX,
// shiftY) image widths, for a horizontal resolution (below 16 counts as 16) and render mode. A throw
// ratio or aspect at or below 0 counts as 1. Computed in doubles; the pixel size is clamped before
// it becomes an Int32. Any thread.
GoboFrame ComputeGoboFrame(Float throwRatio, Float aspect, Float shiftX, Float shiftY, Float resolutionH,
                           Int32 renderMode);

// The lens rotation R: MatrixFromDirection of the normalised axis with roll 0 and up (0, 1, 0), or
// (0, 0, +-1) for a vertical axis (+ when y >= 0). A zero or non-finite axis gives the identity.
Matrix LensRotation(const Vector& lensAxis);

// Shapes the lights under `parent` (a projector's root or a stacked unit's Null): with a gobo
// request under Redshift, a standard light among the children and a Test Pattern in the slide
// material, adds "ProjectionLight Redshift" as first child and turns off the render visibility of
// the standard light and the volume; then sets the standard light's cone, aspect, frame and
// brightness and the volume's corners 2010-2013 and scale 2014. Shifts in image widths. Touches only
// the parent's children; nothing for a null parent. Any evaluation thread.
void SetupProjectionLights(BaseObject* parent, const Vector& lensAxis, Float throwRatio, Float aspect, Float shiftX,
                           Float shiftY, Float volumeLength, const GoboRequest* gobo, Float brightness);

}  // namespace cinema
