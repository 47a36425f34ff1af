// Lux measurement in a scene: the projectors that light a world point, with their illuminance,
// distance and pixel size, optionally tested for blocking geometry; the ray walk behind it (surface
// under the pointer, occlusion), and the viewport marker and readout panel. An instance belongs to
// its owner (Lux Meter tool, Sonde, luma map overlay) and is used from its main-thread calls only.
#pragma once

#include <unordered_map>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {

class GeClipMap;
class GeRayCollider;

// One projector lighting the measured point.
struct LuxReading {
  String name;           // the projector object's name
  Float64 lux = 0;
  Float64 distance = 0;  // cm from the lens to the point
  Float64 mmPerPixel = 0;  // mm covered by one horizontal projector pixel; 0 when unknown
};

// The nearest surface a ray met.
struct SurfaceHit {
  Bool found = false;
  Vector point;          // world, cm
  Float64 distance = 0;  // cm from the ray's start
};

class LuxSceneMeasure {
 public:
  LuxSceneMeasure() = default;
  ~LuxSceneMeasure();
  LuxSceneMeasure(const LuxSceneMeasure&) = delete;
  LuxSceneMeasure& operator=(const LuxSceneMeasure&) = delete;

  // Measures `point` (world, cm) against every enabled projector of `doc`; with `occlusionCheck`
  // each source's light is tested for blocking geometry (`exclude` never blocks). Sets `changed`
  // only when the readings or total differ exactly from the stored ones. Null doc: nothing.
  void MeasureAt(BaseDocument* doc, const Vector& point, Bool occlusionCheck, const BaseObject* exclude);
  // The nearest visible polygon surface under the screen point (x, y).
  SurfaceHit PickSurface(BaseDocument* doc, BaseDraw* bd, Float64 x, Float64 y);
  // True when geometry lies between `from` and `to` (world, cm), between 0.1 % and 99.8 % of the
  // way; `source` is the projector whose own parts block only outside their slide faces.
  Bool IsOccluded(BaseDocument* doc, const Vector& from, const Vector& to, const BaseObject* exclude,
                  const BaseObject* source);
  void SetDisplayOptions(Bool showLux, Bool showDistance, Bool showMmPerPixel);
  // A yellow three-axis cross of 8 pixels at the point.
  void DrawMarker(BaseDraw* bd, const Vector& point);
  // Rebuilds the lines when changed and draws the panel, kept clear of `object`'s on-screen box.
  void DrawReadout(BaseDraw* bd, const Vector& point, BaseObject* object);
  // Forgets the document, colliders and readings.
  void Reset();

  // Rebuilds `lines` and the panel size from the readings; false when the text canvas fails.
  Bool BuildReadoutLines();

  // Read access for owners and tests.
  Float64 GetTotalLux() const { return totalLux_; }
  const std::vector<LuxReading>& GetReadings() const { return readings_; }
  const std::vector<String>& GetLines() const { return lines_; }
  Int32 GetPanelWidth() const { return panelWidth_; }
  Int32 GetPanelHeight() const { return panelHeight_; }
  Int32 GetColliderCount() const { return static_cast<Int32>(colliders_.size()); }
  Bool IsChanged() const { return changed_; }
  Bool HasText() const { return hasText_; }

 private:
  struct WalkState;
  void UseDocument(BaseDocument* doc);
  void ClearColliders();
  GeRayCollider* ColliderFor(BaseObject* op);
  void CastSceneRay(BaseObject* first, Bool inheritedHidden, Bool inheritedInside, WalkState& walk);

  BaseDocument* document_ = nullptr;
  Float64 totalLux_ = 0;
  std::vector<LuxReading> readings_;
  std::unordered_map<UInt64, GeRayCollider*> colliders_;  // by the polygon object's node serial
  GeClipMap* textCanvas_ = nullptr;
  std::vector<String> lines_;
  Int32 panelWidth_ = 0;
  Int32 panelHeight_ = 0;
  Int32 textHeight_ = 12;
  Int32 lineStep_ = 14;
  Bool changed_ = true;
  Bool showLux_ = true;
  Bool showDistance_ = true;
  Bool showMmPerPixel_ = false;
  Bool hasText_ = false;
};

}  // namespace cinema
