// The projector's description ids, every one named once here, and the one rule that tells a custom
// projector from a catalogue one. Everything reads the projector object's data container.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Description ids of the projector object. Types are those stored in its container.
enum ProjectorParamId : Int32 {
  // Catalogue choice and naming.
  PROJECTOR_BRAND_FILTER = 1001,     // Int32 brand id of the brand filter, 0 none
  PROJECTOR_CATALOGUE_ID = 1002,     // Int32 IdProjector; a model is chosen when 1 or more
  PROJECTOR_LENS_ID = 1003,          // Int32 IdLens
  PROJECTOR_LENS_COUNT = 1004,       // String, lenses able to make the throw ratio
  PROJECTOR_AUTO_NAME = 1005,        // String, last automatic name
  PROJECTOR_AUTO_NAME_KEY = 1006,    // Int64, projector id << 32 | lens id
  PROJECTOR_KEEP_IMAGE_ON_LENS = 1010,  // Int32, 1 = keep the image in place on a lens change

  // Info texts (String).
  PROJECTOR_INFO_RESOLUTION = 1101,
  PROJECTOR_INFO_LUMENS = 1102,
  PROJECTOR_INFO_THROW_RANGE = 1103,
  PROJECTOR_INFO_LENS_RANGE = 1108,
  PROJECTOR_INFO_WIDTH = 2102,
  PROJECTOR_INFO_DISTANCE = 2103,
  PROJECTOR_INFO_PIXEL_SIZE = 2104,
  PROJECTOR_INFO_ILLUMINANCE = 2105,

  // Throw geometry.
  PROJECTOR_INPUT_MODE = 2001,  // Int32 driving mode: 1 width, 2 distance, 3 pixel size, 4 illuminance
  PROJECTOR_IMAGE_WIDTH = 2002,  // cm
  PROJECTOR_THROW_DISTANCE = 2003,  // cm
  PROJECTOR_PIXEL_SIZE = 2004,      // mm
  PROJECTOR_ILLUMINANCE = 2005,     // lux
  PROJECTOR_THROW_DISTANCE_MIN = 2006,
  PROJECTOR_THROW_DISTANCE_MAX = 2007,
  PROJECTOR_THROW_RATIO = 2008,
  PROJECTOR_SHIFT_X = 2009,  // image widths, shown in half-image units
  PROJECTOR_SHIFT_Y = 2010,
  PROJECTOR_USE_LENS_FORMULAS = 2012,  // Bool, for a locked lens
  PROJECTOR_BANKING = 2013,            // radians
  PROJECTOR_FREE_ORIENTATION = 2014,   // Bool; off: aim at the target point
  PROJECTOR_CALC_BLOCK = 2015,         // custom data 1069936
  PROJECTOR_THROW_SCALE = 2017,        // custom data 1070177
  PROJECTOR_USE_XPR = 2019,            // Bool

  // Results.
  PROJECTOR_RESULT_WIDTH = 3001,
  PROJECTOR_RESULT_HEIGHT = 3002,
  PROJECTOR_STATUS = 3003,  // String

  // Overlays, slide and overlay commands.
  PROJECTOR_SHOW_FRUSTUM = 4001,
  PROJECTOR_SHOW_IMAGE_HANDLES = 4002,
  PROJECTOR_SHOW_HUD_TILE = 4003,
  PROJECTOR_SHOW_BUTTON_BAR = 4004,
  PROJECTOR_SHOW_THROW_RANGE = 4005,
  PROJECTOR_SHOW_IMAGE_PLANE = 4006,
  PROJECTOR_LENS_LOCKED = 4007,  // Bool
  PROJECTOR_SHOW_UNSELECTED = 4008,
  PROJECTOR_SHOW_BANKING_RING = 4009,
  PROJECTOR_COLOUR = 4010,      // Vector, default (1, 1, 1)
  PROJECTOR_SHOW_PICTURE = 4011,  // Bool, true when absent
  PROJECTOR_SLIDE_FILE = 4012,    // Filename
  PROJECTOR_TOGGLE_OVERLAYS = 4021,  // button
  PROJECTOR_RESET_OVERLAYS = 4022,   // button

  // Custom projector and presets.
  PROJECTOR_CUSTOM_MODE = 5000,  // Int32; not 0: custom projector
  PROJECTOR_CUSTOM_PIXELS_H = 5001,
  PROJECTOR_CUSTOM_PIXELS_V = 5002,
  PROJECTOR_CUSTOM_LUMENS = 5003,
  PROJECTOR_CUSTOM_THROW_MIN = 5004,
  PROJECTOR_CUSTOM_THROW_MAX = 5005,
  PROJECTOR_OPEN_CONFIG = 5010,     // button
  PROJECTOR_VISIBILITY_MASK = 5011,  // Int32, all bits when absent
  PROJECTOR_SLIDE_BRIGHTNESS = 5013,  // Float 0..1, 1 when absent
  PROJECTOR_CUSTOM_BODY_WIDTH = 5102,
  PROJECTOR_CUSTOM_BODY_HEIGHT = 5103,
  PROJECTOR_CUSTOM_BODY_DEPTH = 5104,
  PROJECTOR_CUSTOM_LENS_TYPE = 5201,  // 0 straight, 1 bent 90, 2 bent 180
  PROJECTOR_CUSTOM_LENS_DIAMETER = 5202,
  PROJECTOR_CUSTOM_LENS_L1 = 5203,
  PROJECTOR_CUSTOM_MOUNT_X = 5204,
  PROJECTOR_CUSTOM_MOUNT_Y = 5205,
  PROJECTOR_CUSTOM_SHIFT_UP = 5206,  // 1 = half the image height
  PROJECTOR_CUSTOM_SHIFT_DOWN = 5207,
  PROJECTOR_CUSTOM_SHIFT_LEFT = 5208,  // 1 = half the image width
  PROJECTOR_CUSTOM_SHIFT_RIGHT = 5209,
  PROJECTOR_CUSTOM_LENS_L2 = 5211,
  PROJECTOR_CUSTOM_LENS_L3 = 5212,
  PROJECTOR_CUSTOM_LENS_ROTATION = 5213,
  PROJECTOR_LEGACY_SHIFT_MARK_A = 5214,  // present only in scenes of older versions
  PROJECTOR_LEGACY_SHIFT_MARK_B = 5215,
  PROJECTOR_CUSTOM_FRAME_ON = 5301,
  PROJECTOR_CUSTOM_FRAME_WIDTH = 5302,
  PROJECTOR_CUSTOM_FRAME_HEIGHT = 5303,
  PROJECTOR_CUSTOM_FRAME_DEPTH = 5304,
  PROJECTOR_CUSTOM_FRAME_BAR = 5305,
  PROJECTOR_SAVE_PRESET = 5500,  // button
  PROJECTOR_LOAD_PRESET = 5501,  // button

  // Datasheet (24 String lines) and info sheet.
  PROJECTOR_DS_BRAND = 6010,
  PROJECTOR_DS_MODEL = 6011,
  PROJECTOR_DS_REF = 6012,
  PROJECTOR_DS_CHIP = 6020,
  PROJECTOR_DS_LAMP = 6021,
  PROJECTOR_DS_RESOLUTION = 6022,
  PROJECTOR_DS_ASPECT = 6023,
  PROJECTOR_DS_XPR = 6024,
  PROJECTOR_DS_CHIP_SIZE = 6025,
  PROJECTOR_DS_REFRESH = 6026,
  PROJECTOR_DS_CONTRAST = 6027,
  PROJECTOR_DS_LUMENS_NORMAL = 6030,
  PROJECTOR_DS_LUMENS_ECO = 6031,
  PROJECTOR_DS_SIZE = 6040,
  PROJECTOR_DS_WEIGHT = 6041,
  PROJECTOR_DS_CHASSIS_COLOUR = 6042,
  PROJECTOR_DS_LENS_MOUNTING = 6043,
  PROJECTOR_DS_POWER = 6044,
  PROJECTOR_DS_INCLINATION = 6045,
  PROJECTOR_DS_STACK_MAX = 6046,
  PROJECTOR_DS_LENS_REF = 6050,
  PROJECTOR_DS_LENS_LABEL = 6051,
  PROJECTOR_DS_LENS_TYPE = 6052,
  PROJECTOR_DS_LENS_APERTURE = 6053,
  PROJECTOR_INFO_SHEET = 6100,  // custom data 1070179

  // Stacking and frame.
  PROJECTOR_STACK_ROWS = 7001,
  PROJECTOR_STACK_ANCHOR_ROW = 7002,  // older files: 0 bottom, 1 middle, 2 top
  PROJECTOR_STACK_ROW_PITCH = 7004,
  PROJECTOR_STACKING_ON = 7007,
  PROJECTOR_STACK_DRAW_ALL = 7008,
  PROJECTOR_STACK_COLUMNS = 7009,
  PROJECTOR_TEXT_STACKING = 7010,
  PROJECTOR_TEXT_PHOTOMETRY = 7011,
  PROJECTOR_TEXT_WEIGHT_POWER = 7012,
  PROJECTOR_STACK_GAP = 7013,
  PROJECTOR_SLOT_LINE_FIRST = 7020,  // 7020 .. 7027: the slot table lines
  PROJECTOR_SLOT_LINE_LAST = 7027,
  PROJECTOR_FRAME_CHOICE = 7030,  // 0 none, 1 custom frame, 1000 + IdAccessory
  PROJECTOR_TEXT_FRAME = 7031,

  // Panel switches, materials and light budget.
  PROJECTOR_SHOW_LENS_L2 = 9001,  // Bool, true when absent
  PROJECTOR_SHOW_LENS_L3 = 9002,
  PROJECTOR_SHOW_LENS_ROTATION = 9003,
  PROJECTOR_SHOW_SPEC = 9004,
  PROJECTOR_SLIDE_MATERIAL = 9010,  // link
  PROJECTOR_LENS_ON_MATERIAL = 9011,  // link
  PROJECTOR_LIGHT_ORDER = 9020,
  PROJECTOR_KEEP_REAL_LIGHT = 9021,
  PROJECTOR_CASING_ASSIGNED = 9040,
  PROJECTOR_CASING_BODY = 9041,
  PROJECTOR_CASING_LENS = 9042,
  PROJECTOR_CASING_COLOUR = 9043,
  PROJECTOR_FRAME_FITTED_BOX = 9044,

  // Per-projector state.
  PROJECTOR_STATE_ACTIVE = 9100,  // Bool, true when absent
  PROJECTOR_STATE_LAMP_ON = 9101,
  PROJECTOR_STATE_SHOW_SLIDE = 9102,
  PROJECTOR_STATE_FLAT_COLOUR = 9103,  // Vector
  PROJECTOR_STATE_LOCKED = 9104,  // Bool, false when absent
  PROJECTOR_STATE_SOLO = 9105,
  PROJECTOR_STATE_GROUP = 9106,  // String
  PROJECTOR_STATE_MUTED = 9107,

  // Test Pattern proxies: id k stands for parameter k - 41000 of the slide's Test Pattern.
  PROJECTOR_TEST_PATTERN_FIRST = 41900,
  PROJECTOR_TEST_PATTERN_LAST = 42300,

  // Computed values.
  PROJECTOR_EFFECTIVE_PIXELS_H = 60010,
  PROJECTOR_EFFECTIVE_PIXELS_V = 60011,
  PROJECTOR_LENS_CENTRE_X = 60012,
  PROJECTOR_LENS_CENTRE_Y = 60013,
  PROJECTOR_TARGET_DISTANCE = 60014,
  PROJECTOR_REQUESTED_WIDTH = 60015,
  PROJECTOR_BODY_ORIGIN_WORLD = 60016,
  PROJECTOR_TARGET_WORLD = 60017,
  PROJECTOR_TARGET_WORLD_VALID = 60018,
  PROJECTOR_STACK_FEASIBLE = 60019,
  PROJECTOR_AIM_AXIS = 60022,
  PROJECTOR_AIM_FLIPPED = 60023,
  PROJECTOR_AIM_ANGLE = 60024,
  PROJECTOR_STACK_REFERENCE = 60025,
  PROJECTOR_GAP_HELD = 60026,
  PROJECTOR_DISPLAY_SCALE = 60027,
  PROJECTOR_CAMERA_INSIDE = 60028,
};

// Ids written on the stack unit objects of the generated scene, not on the projector.
inline constexpr Int32 kStackUnitIdFirst = 60020;
inline constexpr Int32 kStackUnitIdSecond = 60021;
// The host's name parameter of every node: its default handling writes the object's name.
inline constexpr Int32 kObjectNameId = 900;
// The offset from a Test Pattern proxy id to the Test Pattern parameter it stands for.
inline constexpr Int32 kTestPatternProxyOffset = 41000;

// The projector's data container; null for a null or containerless object.
const BaseContainer* ProjectorData(const BaseObject* object);
BaseContainer* ProjectorDataForWrite(BaseObject* object);

// The custom-mode rule, used everywhere: parameter 5000 not 0 (absent reads 0). False without a
// container.
Bool IsCustomProjector(const BaseContainer* data);
Bool IsCustomProjector(const BaseObject* object);
// The value 5000 is stored as: 1 (custom) for any value but 0, else 0.
inline Int32 CustomModeValue(Int32 value) { return value != 0 ? 1 : 0; }
// Rewrites a stored 5000 other than 0 and 1 (an older or edited file) as 1; true when it wrote.
// Nothing without a container or without the entry.
Bool NormaliseCustomMode(BaseContainer* data);

// The largest custom pixel count (5001, 5002), the description's maximum: the panels of real
// projectors, pixel shift included, stay well below it, while the image's aspect sizes the viewport's
// dashed throw range and the card of the slide (a file's 2147483647 took a minute and gigabytes).
inline constexpr Int32 kMaxCustomPixels = 16384;
// A custom pixel count (5001 or 5002) as everything reads it: the stored value (`fallback` when
// absent) within 1..kMaxCustomPixels, the range the description allows.
Int32 ReadCustomPixels(const BaseContainer& data, Int32 id, Int32 fallback = 1);

// The frame choice as keyed and read by the optics: 7030, or 1 (custom frame) when 7030 is 0 and
// the custom frame (5301) is on. 0 without a container.
Int32 EffectiveFrameChoice(const BaseContainer* data);

}  // namespace cinema
