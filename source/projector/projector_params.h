// The projector parameters that the optics read and write, and the one rule that tells a custom
// projector from a catalogue one. Everything reads the projector object's data container.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Description ids of the projector (the subset the optics use).
enum ProjectorParamId : Int32 {
  PROJECTOR_CATALOGUE_ID = 1002,  // Int32 IdProjector
  PROJECTOR_LENS_ID = 1003,       // Int32 IdLens
  PROJECTOR_INPUT_MODE = 2001,    // Int32; 2: the throw distance drives the geometry
  PROJECTOR_IMAGE_WIDTH = 2002,   // cm
  PROJECTOR_THROW_DISTANCE = 2003,
  PROJECTOR_THROW_RATIO = 2008,
  PROJECTOR_SHIFT_X = 2009,  // image widths
  PROJECTOR_SHIFT_Y = 2010,
  PROJECTOR_USE_LENS_FORMULAS = 2012,  // Bool, for a locked lens
  PROJECTOR_LENS_LOCKED = 4007,        // Bool
  PROJECTOR_COLOUR = 4010,             // Vector, default (1, 1, 1)
  PROJECTOR_CUSTOM_MODE = 5000,        // Int32; not 0: custom projector
  PROJECTOR_CUSTOM_PIXELS_H = 5001,
  PROJECTOR_CUSTOM_PIXELS_V = 5002,
  PROJECTOR_CUSTOM_THROW_MIN = 5004,
  PROJECTOR_CUSTOM_THROW_MAX = 5005,
  PROJECTOR_CUSTOM_BODY_WIDTH = 5102,
  PROJECTOR_CUSTOM_BODY_HEIGHT = 5103,
  PROJECTOR_CUSTOM_LENS_TYPE = 5201,
  PROJECTOR_CUSTOM_LENS_DIAMETER = 5202,
  PROJECTOR_CUSTOM_LENS_L1 = 5203,
  PROJECTOR_CUSTOM_MOUNT_X = 5204,
  PROJECTOR_CUSTOM_MOUNT_Y = 5205,
  PROJECTOR_CUSTOM_SHIFT_UP = 5206,  // 1 = half the image height
  PROJECTOR_CUSTOM_SHIFT_DOWN = 5207,
  PROJECTOR_CUSTOM_SHIFT_LEFT = 5208,  // 1 = half the image width
  PROJECTOR_CUSTOM_SHIFT_RIGHT = 5209,
  PROJECTOR_CUSTOM_LENS_L2 = 5211,
  PROJECTOR_LEGACY_SHIFT_MARK_A = 5214,  // present only in scenes of older versions
  PROJECTOR_LEGACY_SHIFT_MARK_B = 5215,
  PROJECTOR_CUSTOM_FRAME_ON = 5301,
  PROJECTOR_CUSTOM_FRAME_WIDTH = 5302,
  PROJECTOR_CUSTOM_FRAME_HEIGHT = 5303,
  PROJECTOR_STACK_ROWS = 7001,
  PROJECTOR_STACK_ROW_PITCH = 7004,
  PROJECTOR_STACKING_ON = 7007,
  PROJECTOR_STACK_COLUMNS = 7009,
  PROJECTOR_STACK_GAP = 7013,
  PROJECTOR_FRAME_CHOICE = 7030,  // 0 none, 1 custom frame, 1000 + IdAccessory
};

// The projector's data container; null for a null or containerless object.
const BaseContainer* ProjectorData(const BaseObject* object);
BaseContainer* ProjectorDataForWrite(BaseObject* object);

// The custom-mode rule, used everywhere: parameter 5000 not 0. False without a container.
Bool IsCustomProjector(const BaseContainer* data);
Bool IsCustomProjector(const BaseObject* object);

// The frame choice as keyed and read by the optics: 7030, or 1 (custom frame) when 7030 is 0 and
// the custom frame (5301) is on. 0 without a container.
Int32 EffectiveFrameChoice(const BaseContainer* data);

}  // namespace cinema
