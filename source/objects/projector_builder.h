// The Projector Builder object: designs a custom projector casing and its lens live (a null with
// "Body" and the lens below it) and saves them as procedural presets, a saved body with its chassis
// picture beside it.
#pragma once

#include <string>

#include "cinema/cinema.h"
#include "catalogue/procedural_model.h"

namespace cinema {

inline constexpr Int32 kProjectorBuilderObjectId = 1070176;

// Parameters (centimetres; the rotation in radians).
enum : Int32 {
  kBuilderProjectorName = 3001,   // String, "Custom Projector"
  kBuilderWidth = 3002,           // Float, 80
  kBuilderHeight = 3003,          // Float, 40
  kBuilderDepth = 3004,           // Float, 110
  kBuilderMountX = 3005,          // Float, 0
  kBuilderMountY = 3006,          // Float, 0
  kBuilderSaveProjector = 3007,   // button
  kBuilderProjectorStatus = 3008, // String, status of the last projector save
  kBuilderLensName = 3101,        // String, "Custom Lens"
  kBuilderLensType = 3102,        // Int32, 0 straight, 1 bent 90, 2 bent 180
  kBuilderLensDiameter = 3103,    // Float, 16
  kBuilderLensL1 = 3104,          // Float, 15
  kBuilderLensL2 = 3105,          // Float, 20
  kBuilderLensL3 = 3106,          // Float, 15
  kBuilderLensRotation = 3107,    // Float, radians, 0
  kBuilderSaveLens = 3108,        // button
  kBuilderLensStatus = 3109,      // String, status of the last lens save
  kBuilderSaveFolder = 3210,      // Filename (a folder)
};

class ProjectorBuilderObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new ProjectorBuilderObject(); }
  // Writes the defaults (nothing for a clone); false without a container.
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  // Loads the description and hides L2 and the rotation for a straight lens and L3 unless the lens
  // is bent by 180 degrees.
  Bool GetDDescription(const GeListNode* node, Description* description, Int32& flags) override;
  // The two save buttons (18); on the main thread after an edit (19) or creation (22), makes sure the
  // design's casing material exists. Then the default handling.
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  // The null with "Body" and the lens, the light exit at the origin; the cache while nothing changed.
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

// The normalised scene-space design of a builder's container and its lens placement.
void ReadBuilderModel(const BaseContainer* data, vellum_core::ProceduralModel& model,
                      vellum_core::LensPlacement& placement);

// Writes the projector (isLens false) or lens preset of the builder into its save folder, replacing
// an earlier file atomically (a failed save leaves the old file as it was); a projector also gets its
// chassis picture. Every failure is shown in one warning box; a success goes to the status parameter
// and the status bar. Main thread.
void SaveBuilderPreset(BaseObject* op, Bool isLens);

// Paints the unbranded chassis picture of the design and saves it as PNG at the path (atomically);
// true when written.
Bool WriteChassisPicture(const std::string& pngPath, const vellum_core::ProceduralModel& model,
                         const vellum_core::LensPlacement& placement);

// For a Projector Builder object: the name of the casing material its design needs (ends in
// " unbranded"); false for null, another type or a missing container, leaving `name` alone.
Bool GetBuilderCasingName(const BaseObject* object, String& name);

// Registers the object; the host's result.
Bool RegisterProjectorBuilder();

}  // namespace cinema
