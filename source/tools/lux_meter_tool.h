// The "Lux Meter" tool (1069640): while the pointer hovers a surface it lists the projectors lighting
// that point (marker and readout in the view); a left click there adds a Sonde probe.
#pragma once

#include "cinema/cinema.h"
#include "tools/lux_scene_measure.h"

namespace cinema {

inline constexpr Int32 kLuxMeterToolId = 1069640;

// Tool settings (Bool, on by default; a setting missing from the container counts as on).
enum : Int32 {
  kLuxMeterShowLux = 1002,
  kLuxMeterShowDistance = 1003,
  kLuxMeterShowMmPerPixel = 1004,
};

class LuxMeterTool : public ToolData {
 public:
  // Sets 1002 to 1004 on, then the host's defaults.
  void InitDefaultSettings(BaseDocument* doc, BaseContainer& data) override;
  // Cross-hair cursor; picks and measures the surface under the pointer and redraws the active
  // view synchronously (1282) while a surface is or was under it. Always true.
  Bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Float x, Float y,
                     BaseContainer& bc) override;
  // With draw flags 0 and a hovered surface: the marker and readout with the options of the
  // settings. Answers 0 (no handles or axes).
  Int32 Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
             Int32 flags) override;
  // A left click on a surface inserts a Sonde there, first in the document and selected alone, in
  // one undo step; false only when the Sonde cannot be made. Other input: true.
  Bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                  const BaseContainer& msg) override;
  const char* GetResourceSymbol() override { return "toolluxmeter"; }
  Int32 GetToolPluginId() override { return kLuxMeterToolId; }

  // For tests: the measurement and the hover state.
  const LuxSceneMeasure& GetMeasure() const { return measure_; }
  Bool IsHovering() const { return hover_; }

 private:
  LuxSceneMeasure measure_;
  Bool hover_ = false;
  Vector hoverPoint_;
};

// Registers the tool with its icon and help line; false when the tool cannot be made or the host
// refuses it.
Bool RegisterLuxMeterTool();

}  // namespace cinema
