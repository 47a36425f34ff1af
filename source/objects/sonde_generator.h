// The Sonde probe object (hidden from the menus): a permanent light probe whose generated geometry is
// the probe mesh (or an empty null). In the active view it shows the illuminance at its position with
// the projectors lighting it (LuxSceneMeasure), while selected or always with 2002.
#pragma once

#include "cinema/cinema.h"
#include "tools/lux_scene_measure.h"

namespace cinema {

inline constexpr Int32 kSondeObjectId = 1069767;

// Parameters (Bool).
enum : Int32 {
  kSondeProbeMesh = 2001,        // build the probe mesh (off: an empty null); on
  kSondeAlwaysReadout = 2002,    // readout also while not selected; off
  kSondeOcclusion = 2003,        // occlusion test in the measurement; on
  kSondeShowMmPerPixel = 2005,   // on
  kSondeShowLux = 2006,          // on
  kSondeShowDistance = 2007,     // on
};

class SondeObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new SondeObject(); }
  // Writes the defaults (nothing for a clone); false without a node or container.
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  // After a document load (1001078, kind 1001 or 1010) the display switches 2005 to 2007 that the
  // data lacks are set on. Always the default answer.
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  // Object pass of the active view, while selected or with 2002 on: measures at the object's
  // position (itself excluded from the occlusion test, 2003 switching it), then draws the marker
  // and readout with the options 2006, 2007 and 2005 (missing counts as on). Then, always, the
  // host's default drawing, whose result it answers.
  Int32 Draw(BaseObject* op, Int32 drawpass, BaseDraw* bd, BaseDrawHelp* bh) override;
  // Built on every call: the probe mesh (size 15) with Phong, compositing and display tags, or an
  // empty null when 2001 is off; null without data or when the host fails.
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;

  // For tests: the object's measurement.
  const LuxSceneMeasure& GetMeasure() const { return measure_; }

 private:
  LuxSceneMeasure measure_;  // torn down with the object
};

// Registers the object; the host's result.
Bool RegisterSondeObject();

}  // namespace cinema
