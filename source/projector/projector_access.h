// Operations through which other subsystems reach a projector without touching its members: the
// projectors of a hierarchy, the lens shift, the image width, the aim target and the projector seen
// as a light source (`ProjectorLightRecord`, scene units) with its conversion to the illuminance
// code's `LuxSource` (metres). Each runs on the caller's thread; those that write are called from
// the main thread. Every operation answers false (or does nothing) for a null object, another type
// or a projector without node data or container.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "optics/illuminance.h"

namespace cinema {

// One projector as a light source, in scene units (cm). The image is thrown along -axisZ; axisY is
// image up.
struct ProjectorLightRecord {
  Vector position;  // body origin, world
  Vector axisX{1, 0, 0};
  Vector axisY{0, 1, 0};
  Vector axisZ{0, 0, 1};
  Float width = 0;           // cm, at least 0.001
  Float aspect = 0.5625;     // vertical over horizontal pixels
  Float throwDistance = 0;   // cm
  Float targetDistance = 0;  // cm, at least 0.001
  Float shiftH = 0;          // image widths, lens-centre offset included
  Float shiftV = 0;
  Float referenceWidth = 1;
  Float lumens = 0;    // on screen, all stacked machines
  Float aperture = 10;  // cm
};

// Appends every projector of the hierarchy that begins at `first`, depth first (a node, its
// children, then its next sibling).
void CollectGenerators(BaseObject* first, std::vector<BaseObject*>& out);

// The lens shift 2009, 2010 (image widths); false without the object's data.
Bool GetLensShift(const BaseObject* object, Float& x, Float& y);
// Brings the shift inside the envelope for every stacked machine (the drag-start shift when nothing
// fits), writes it, sanitises the parameters and, with markChanged, marks the data changed. A shift
// that is not finite is not taken.
void SetLensShiftClamped(BaseObject* object, Float x, Float y, Bool markChanged);
// Shift back to 0, 0 and the data marked changed; true for a projector.
Bool ResetLensShift(BaseObject* object);
// Remembers the current shift as the start of a heads-up shift drag and sets the drag flag.
void BeginShiftDrag(BaseObject* object);

// A width that keeps the throw distance, then sanitising and the derived pass; false when the width
// could not be set.
Bool SetProjectorImageWidth(BaseObject* object, Float width);
// The aim target when set, else the point at the throw distance in front of the body origin.
Bool GetTargetPoint(BaseObject* object, Vector& point);

// The projector as a light source; false unless it throws light (active, lamp on, not muted) and,
// for a catalogue projector with an automatic lens, some lens can make its throw.
Bool GetProjectorLightRecord(BaseObject* object, ProjectorLightRecord& record);
// The record in metres for the illuminance code.
vellum_core::LuxSource MakeLuxSource(const ProjectorLightRecord& record);

}  // namespace cinema
