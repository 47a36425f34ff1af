// The "Luma Map" render pass (video post 1069770, priority 500): after a frame is rendered it paints
// every pixel a projector lights with a false colour for the illuminance at the surface seen there.
// Also what the viewport map shares with it: the settings read from the pass, the colour lookup,
// the light sources of a document and the illuminance of one source at a point.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "optics/illuminance.h"

namespace cinema {

inline constexpr Int32 kLumaMapVideoPostId = 1069770;
inline constexpr Int32 kLumaMapPriority = 500;

// Parameters of the pass (description "vplumamap").
enum LumaMapParamId : Int32 {
  kLumaMapGradient = 2001,
  kLumaMapOpacity = 2002,
  kLumaMapColourUnlit = 2003,
  kLumaMapShowLegend = 2004,
  kLumaMapAutoMaximum = 2010,
  kLumaMapMinimumLux = 2011,
  kLumaMapMaximumLux = 2012,
  kLumaMapOcclusion = 2021,
  kLumaMapCellSize = 2022,
  kLumaMapEdgeRefinement = 2023,
};

// The render engine the pass refuses to run under.
inline constexpr Int32 kLumaMapRefusedEngine = 300001061;
// Colours the ramp is sampled into.
inline constexpr Int32 kLumaMapRampSize = 256;

// The pass's parameters read and clamped, the ramp sampled into a table of its own (never the
// gradient in the pass's container, which renders and the overlay read at once).
struct LumaMapSettings {
  Float64 opacity = 0.8;
  Bool colourUnlit = false;
  Bool showLegend = true;
  Bool autoMaximum = true;
  Float64 minimumLux = 0;
  Float64 maximumLux = 1000;
  Float64 cellSize = 10;
  Int32 edgeRefinement = 2;
  Bool occlusion = false;
  std::vector<Vector> gradient;  // the ramp at i / (n - 1); empty when not read
  UInt32 settingsStamp = 0;        // the pass node's data dirty count

  // The ramp colour at t (clamped to 0..1), interpolated between table entries; grey without a table.
  Vector GradientColour(Float64 t) const;
};

// One source at a point: inside its image, and the lux there (0 without lumens).
struct LumaIllumination {
  Bool covered = false;
  Float64 lux = 0;
};

class LumaMapVideoPost : public VideoPostData {
 public:
  static NodeData* Alloc() { return new LumaMapVideoPost(); }

  // Writes the defaults and the five-knot ramp; nothing for a clone. False for a null node or when
  // the ramp cannot be made.
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  // 2012 only while 2010 is off.
  Bool GetDEnabling(const GeListNode* node, const DescID& id, const GeData& data, Int32 flags) override;
  // Keeps the fragments.
  Int32 GetRenderInfo(BaseVideoPost* node) override;
  // Refuses engine 300001061.
  Bool RenderEngineCheck(const BaseVideoPost* node, Int32 engineId) const override;
  // Colours the finished frame; 0, or 1 when the line buffer cannot be made.
  Int32 Execute(BaseVideoPost* node, VideoPostStruct* vps) override;
};

// Registers the video post; the host's result.
Bool RegisterLumaMapVideoPost();

// Fills `settings` from the pass node; false (settings at their defaults, ramp empty) for a null node
// or document, a switched-off pass, or a ramp that is missing or cannot be prepared.
Bool ReadLumaMapSettings(BaseVideoPost* node, BaseDocument* doc, LumaMapSettings& settings);
// The settings of the first Luma Map pass in the document's active render settings.
Bool FindLumaMapSettings(BaseDocument* doc, LumaMapSettings& settings);
// Appends the light source of every enabled projector of the hierarchy that throws light.
void CollectLumaSources(BaseObject* first, std::vector<vellum_core::LuxSource>& sources);
// One source at a point in metres. A source whose matrix cannot be inverted covers nothing.
LumaIllumination ProjectorIlluminanceAt(const vellum_core::LuxSource& source, const vellum_core::Vec3& point);
// The same on a prepared source (prepare once per frame or build, then call per point).
LumaIllumination ProjectorIlluminanceAt(const vellum_core::PreparedLuxSource& source,
                                        const vellum_core::Vec3& point);

}  // namespace cinema
