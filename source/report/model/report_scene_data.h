// What the installation report knows of the scene: one value snapshot of the document's projectors,
// their rigs and the cameras a report frame can look through. Host-free: the snapshot is filled at
// the host edge (reading the document) or built by hand in tests; every report part reads only it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cinema {

// One machine of a projector's rig (stack of identical machines).
struct RbRigMachine {
  int index = 0;                    // 0-based place in the projector's machine list
  int row = 0, column = 0;          // 0-based slot in the rig
  double slotOffsetH = 0, slotOffsetV = 0;  // cm from the rig centre (vertical positive up)
  double x = 0, y = 0, z = 0;       // cm, world space
  double shiftH = 0, shiftV = 0;    // percent of half the image width / height
  bool runsOut = false;             // the lens cannot reach the shift this slot needs
  double residualDistance = 0;      // cm by which the picture lands off the shared image
  double heading = 0, pitch = 0, bank = 0;  // degrees in (-180, 180]
  bool outOfReachH = false, outOfReachV = false;
};

// One projector of the scene as the report shows it.
struct RbSceneProjector {
  std::string label;          // "P1", "P2", ... in scene order
  std::string objectName;
  std::string cameraId;       // "proj:" + 16 lower-case hex digits
  bool custom = false;
  std::string brandName;
  std::string modelName;      // "Custom projector" for a custom projector
  std::string lensName;
  double lumens = -1;         // one machine; -1 = no figure
  int rows = 1, columns = 1;  // rig size, each at least 1
  int resolutionWidth = 0, resolutionHeight = 0;  // pixels; 0 = none
  double throwRatioMin = 0, throwRatioMax = 0;    // 0 = no range
  double power = -1;          // watts, one machine; -1 = no figure
  double x = 0, y = 0, z = 0; // cm, world space
  bool hasDirection = false;
  double tilt = 0;            // degrees, positive upwards
  double heading = 0, pitch = 0, bank = 0;  // degrees in (-180, 180]
  double throwDistance = 0;   // cm
  double imageWidth = 0, imageHeight = 0;  // cm
  double lux = 0;
  std::string groupName;      // empty = no group
  bool active = true, projecting = true;
  double shiftH = 0, shiftV = 0;  // percent of half the image width / height
  std::vector<RbRigMachine> machines;
  bool sharedShiftFits = true;
  bool imageCircleKnown = false;
};

// A camera a report frame can use: "top", "view", "cam:" or "proj:" followed by 16 hex digits.
struct RbCameraChoice {
  std::string id;
  std::string menuLabel;
  std::string shortLabel;
  int width = 0, height = 0;  // a projector camera's picture size; 0 x 0 for every other choice
};

struct RbSceneData {
  std::string documentName;
  std::string catalogueStamp;  // version text of the installed catalogue's manifest, or empty
  std::vector<RbSceneProjector> projectors;
  std::vector<RbCameraChoice> cameras;

  // First camera choice whose id equals `id` byte for byte, or null. The pointer is valid while
  // the snapshot is unchanged.
  const RbCameraChoice* FindCamera(std::string_view id) const;
};

// The key as exactly 16 lower-case hexadecimal digits with leading zeros.
std::string ObjectHexId(std::uint64_t key);

}  // namespace cinema
