// The module's preferences: one container of the host's world plugin data (id 1070099), a table of
// typed keys with defaults and ranges, typed getters that work without the page, setters, the
// opacity-profile gradient stored as plain numbers, and the preference page itself.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kPrefsId = 1070099;

enum PrefKey : Int32 {
  PREF_TEXTURED_MATERIAL_STRENGTH = 1000,
  PREF_PLAIN_MATERIAL_STRENGTH = 1001,
  PREF_HANDLE_ICON_SIZE = 1010,
  PREF_HUD_BUTTON_SIZE = 1011,
  PREF_HUD_PANEL_OPACITY = 1012,
  PREF_SCALE_HORIZONTAL = 1020,
  PREF_SCALE_THICKNESS = 1021,
  PREF_SCALE_LENGTH = 1022,
  PREF_SCALE_POSITION_X = 1023,
  PREF_SCALE_POSITION_Y = 1024,
  PREF_RESET_BUTTON = 1025,
  PREF_GRADIENT_TINT = 1030,
  PREF_GRADIENT = 1031,
  PREF_CAMERA_MAPPED_PROJECTION = 1050,
  PREF_LIGHT_BUDGET = 1051,
  PREF_HUD_PANEL_X = 1060,
  PREF_HUD_PANEL_Y = 1061,
  PREF_HUD_PANEL_SCALE = 1062,
  PREF_LUMA_LEGEND_X = 1070,
  PREF_LUMA_LEGEND_Y = 1071,
  PREF_LUMA_LEGEND_SCALE = 1072,
  PREF_AUTO_UPDATE_CHECK = 1090,
  PREF_GRADIENT_KNOT_COUNT = 1099,
  PREF_GRADIENT_KNOTS = 1100,  // knot i: 1100+4i position, +1 brightness, +2 bias, +3 interpolation
  PREF_LENS_LUMINOSITY_LOSS = 1170,
  PREF_PATTERN_LOGO_FILE = 1180,
  PREF_PATTERN_SCALE = 1181,
  PREF_PATTERN_LOGO_SIZE = 1182,
};

enum PrefType : Int32 { PREF_TYPE_FLOAT = 0, PREF_TYPE_INT = 1, PREF_TYPE_BOOL = 2 };

// One row of the key table.
struct PrefsKeyInfo {
  Int32 key;
  Float defaultValue;
  Float minimum;
  Float maximum;
  Int32 type;
};

// The 21 keys the page shows and the container is filled with, in their order.
const PrefsKeyInfo* GetPrefsKeyTable(Int32& count);
// The row of a key (the 21 rows and the scale position pair 1023/1024), or null.
const PrefsKeyInfo* FindPrefKeyInfo(Int32 key);

// Position and scale of a movable viewport panel: x and y fractions 0..1, scale 0.25..4.
struct PanelPlacement {
  Float x = 0;
  Float y = 1;
  Float scale = 1;
};

// Turns a dragged panel position into fractions of the free room.
struct PanelDragBounds {
  Float left = 0, right = 0, top = 0, bottom = 0;
  // (x - left) / (right - left) clamped to 0..1; 0 when left is not below right.
  Float FractionX(Float x) const;
  Float FractionY(Float y) const;
};

// Getters: any thread; table defaults without a container; values clamped to the key's range.
Float GetPrefTexturedMaterialStrength();
Float GetPrefPlainMaterialStrength();
Float GetPrefHandleIconSize();
Float GetPrefHudButtonSize();
Float GetPrefHudPanelOpacity();
Float GetPrefScaleThickness();
Float GetPrefScaleLength();
Float GetPrefPatternLogoSize();
Float GetPrefPatternScale();
Int32 GetPrefLightBudget();
Bool GetPrefGradientTint();
Bool GetPrefCameraMappedProjection();
Bool GetPrefAutoUpdateCheck();
Bool GetPrefLensLuminosityLoss();
Bool GetPrefScaleHorizontal();
// True with x and y when both stored positions are 0 or more; false (automatic placement)
// leaves x and y as they were.
Bool GetPrefScalePosition(Float& x, Float& y);
PanelPlacement GetPrefHudPanelPlacement();
PanelPlacement GetPrefLumaLegendPlacement();
Filename GetPrefPatternLogoFile();
// Raised each time the gradient is set through the page.
Int32 GetPrefsChangeCount();
// Fills values[0..count-1] with the gradient at i / (count - 1), clamped to 0..1; false for a
// count below 2, null values, or when the gradient cannot be prepared in the document.
Bool SamplePrefGradient(BaseDocument* document, Float* values, Int32 count);

// Main thread: setters, the page and the reset.
// The container, created and filled when needed; null when the host keeps none.
BaseContainer* EnsurePrefsContainer();
void SetPrefScalePosition(Float x, Float y);
void SetPrefScaleSize(Float length, Float thickness);
void SetPrefPanelPlacement(Int32 keyX, Int32 keyY, Int32 keyScale, const PanelPlacement& placement);
void SetPrefHudPanelPlacement(const PanelPlacement& placement);
void SetPrefLumaLegendPlacement(const PanelPlacement& placement);
// Follows every change of the preferences.
void RefreshAfterPrefsChange();

// Gradient 1031: a new gradient value built from the container (default knots when it has fewer
// than two); the default knots; storing at most 16 knots as numbers.
GeData BuildPrefGradient();
void SetDefaultPrefGradient(Gradient* gradient);
void StorePrefGradient(BaseContainer* container, const Gradient* gradient);

// The page registration: fills the container, registers the description and the page.
Bool RegisterProjectorPrefs();

// The preference page "Orvex Engine".
class ProjectorPrefs : public PrefsDialogObject {
 public:
  static NodeData* Alloc();
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  Bool InitValues(const DescID& id, Description* desc) override;
  Bool GetDDescription(const GeListNode* node, Description* description, Int32& flags) override;
  Bool GetDParameter(const GeListNode* node, const DescID& id, GeData& data, Int32& flags) override;
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& data, Int32& flags) override;
  Bool Message(GeListNode* node, Int32 type, void* data) override;
};

}  // namespace cinema
