// Preferences: the key table, typed getters over the host's world plugin data, setters, the
// gradient stored as numbers, and the preference page with its percentage rule and reset button.
#include "core/projector_prefs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "projector/material_upkeep.h"
#include "projector/projector_generator.h"

namespace cinema {

namespace {

// Holds the module's settings in one container of the host and serves them to the rest of the code
// and to the preference page. Numeric settings are stored as floats and described by table rows; a
// read finds the row, takes the stored number or the default, and clamps it, so it also works
// without a container. Setters first call EnsurePrefsContainer, which creates the container and
// fills in absent keys. The gradient is flattened to four numbers per knot and rebuilt on request.
// Page edits go through SetDParameter, which stores first and then refreshes what depends on the
// key.
constexpr PrefsKeyInfo kKeyTable[] = {
    {PREF_TEXTURED_MATERIAL_STRENGTH, 0.3, 0, 1, PREF_TYPE_FLOAT},
    {PREF_PLAIN_MATERIAL_STRENGTH, 0.1, 0, 1, PREF_TYPE_FLOAT},
    {PREF_HANDLE_ICON_SIZE, 28, 12, 64, PREF_TYPE_INT},
    {PREF_HUD_BUTTON_SIZE, 22, 10, 48, PREF_TYPE_INT},
    {PREF_HUD_PANEL_OPACITY, 0.2, 0, 1, PREF_TYPE_FLOAT},
    {PREF_SCALE_HORIZONTAL, 0, 0, 1, PREF_TYPE_INT},
    {PREF_SCALE_THICKNESS, 4, 2, 24, PREF_TYPE_INT},
    {PREF_SCALE_LENGTH, 0.9, 0.1, 1, PREF_TYPE_FLOAT},
    {PREF_GRADIENT_TINT, 1, 0, 1, PREF_TYPE_BOOL},
    {PREF_CAMERA_MAPPED_PROJECTION, 1, 0, 1, PREF_TYPE_BOOL},
    {PREF_LIGHT_BUDGET, 3, 0, 100, PREF_TYPE_INT},
    {PREF_HUD_PANEL_X, 0, 0, 1, PREF_TYPE_FLOAT},
    {PREF_HUD_PANEL_Y, 1, 0, 1, PREF_TYPE_FLOAT},
    {PREF_HUD_PANEL_SCALE, 1, 0.25, 4, PREF_TYPE_FLOAT},
    {PREF_LUMA_LEGEND_X, 0, 0, 1, PREF_TYPE_FLOAT},
    {PREF_LUMA_LEGEND_Y, 1, 0, 1, PREF_TYPE_FLOAT},
    {PREF_LUMA_LEGEND_SCALE, 1, 0.25, 4, PREF_TYPE_FLOAT},
    {PREF_AUTO_UPDATE_CHECK, 1, 0, 1, PREF_TYPE_BOOL},
    {PREF_LENS_LUMINOSITY_LOSS, 0, 0, 1, PREF_TYPE_BOOL},
    {PREF_PATTERN_LOGO_SIZE, 0.12, 0.01, 1, PREF_TYPE_FLOAT},
    {PREF_PATTERN_SCALE, 1, 0.25, 4, PREF_TYPE_FLOAT},
};
constexpr Int32 kKeyCount = static_cast<Int32>(sizeof(kKeyTable) / sizeof(kKeyTable[0]));
// Adding or removing a row stops the build here until this count is changed too; the header
// comment states the same number.
static_assert(kKeyCount == 21);

// Kept apart from the main table so that the loops over kKeyTable skip this pair, while
// FindPrefKeyInfo still finds it. The minimum is -1 so that the marker for automatic placement
// survives clamping.
constexpr PrefsKeyInfo kPositionTable[] = {
    {PREF_SCALE_POSITION_X, -1, -1, 1, PREF_TYPE_FLOAT},
    {PREF_SCALE_POSITION_Y, -1, -1, 1, PREF_TYPE_FLOAT},
};

// Each knot takes four keys from 1100 on, so 16 knots end at 1163. With 18 knots the last key
// would be 1171, overwriting PREF_LENS_LUMINOSITY_LOSS at 1170.
constexpr Int32 kMaxGradientKnots = 16;
constexpr Float kPercentScale = 100;

// Raised only by the gradient branch of SetDParameter; atomic because the getters may run on any
// thread.
std::atomic<Int32> g_changeCount{0};

// NaN clamps to the minimum.
Float Clamp(Float v, Float lo, Float hi) { return std::fmin(hi, std::fmax(lo, v)); }

// Whole part of v + 0.5 as an Int32, saturating instead of overflowing.
Int32 RoundHalfUpTruncated(Float v) {
  // 2.4 gives 2 and 2.5 gives 3. Truncation goes toward zero, so -1.2 becomes -0.7 and then 0.
  const Float t = std::trunc(v + 0.5);
  // Written as a negated comparison so that NaN lands here as well; casting NaN or an out-of-range
  // value to an integer would be undefined.
  if (!(t > -2147483648.0)) return std::numeric_limits<Int32>::min();
  if (t >= 2147483647.0) return std::numeric_limits<Int32>::max();
  return static_cast<Int32>(t);
}

// Nearest integer multiple of 1/steps, halves away from zero.
Float RoundToStep(Float v, Float steps) { return std::round(v * steps) / steps; }

BaseContainer* PrefsContainer() { return GetWorldPluginData(kPrefsId); }

// The stored value of a key with a table row, clamped to its range (default when absent).
Float ReadClamped(const PrefsKeyInfo& row) {
  const BaseContainer* bc = PrefsContainer();
  // Covers both a missing container and a missing key. The clamp afterwards handles stored numbers
  // outside the range: an icon size of 100 is read as 64.
  const Float v = bc ? bc->GetFloat(row.key, row.defaultValue) : row.defaultValue;
  return Clamp(v, row.minimum, row.maximum);
}

// A key without a row reads as 0, with no sign of an error, so a new numeric key needs its table
// row before a getter uses it.
Float ReadKey(Int32 key) {
  const PrefsKeyInfo* row = FindPrefKeyInfo(key);
  return row ? ReadClamped(*row) : 0;
}

// Switches are stored as the floats 0 and 1, so 0.5 is the dividing line.
Bool ReadBoolKey(Int32 key) { return Clamp(ReadKey(key), 0, 1) >= 0.5; }

PanelPlacement ReadPlacement(Int32 keyX, Int32 keyY, Int32 keyScale) {
  PanelPlacement p;
  p.x = ReadKey(keyX);
  p.y = ReadKey(keyY);
  p.scale = ReadKey(keyScale);
  return p;
}

// Expects a container that is not null; a key without a row is left untouched.
void StoreDefault(BaseContainer* bc, Int32 key) {
  if (const PrefsKeyInfo* row = FindPrefKeyInfo(key))
    bc->SetFloat(key, Clamp(row->defaultValue, row->minimum, row->maximum));
}

GradientKnot Knot(const Vector& colour, Float brightness, Float position, Float bias, Int32 index, Int32 interpolation) {
  GradientKnot k;
  k.col = colour;
  k.brightness = brightness;
  k.pos = position;
  k.bias = bias;
  k.index = index;
  k.interpolation = interpolation;
  return k;
}

}  // namespace

const PrefsKeyInfo* GetPrefsKeyTable(Int32& count) {
  count = kKeyCount;
  return kKeyTable;
}

// Searches both tables, so the page's get and set handlers also accept the scale position keys.
// The pointer refers to static data and stays valid.
const PrefsKeyInfo* FindPrefKeyInfo(Int32 key) {
  for (const auto& row : kKeyTable)
    if (row.key == key) return &row;
  for (const auto& row : kPositionTable)
    if (row.key == key) return &row;
  return nullptr;
}

Float PanelDragBounds::FractionX(Float x) const {
  // The negated test also catches NaN bounds, and it keeps the division below from dividing by
  // zero. With left 10 and right 210, x = 60 gives 0.25.
  if (!(left < right)) return 0;
  return Clamp((x - left) / (right - left), 0, 1);
}

Float PanelDragBounds::FractionY(Float y) const {
  if (!(top < bottom)) return 0;
  return Clamp((y - top) / (bottom - top), 0, 1);
}

Float GetPrefTexturedMaterialStrength() { return ReadKey(PREF_TEXTURED_MATERIAL_STRENGTH); }
Float GetPrefPlainMaterialStrength() { return ReadKey(PREF_PLAIN_MATERIAL_STRENGTH); }
Float GetPrefHandleIconSize() { return ReadKey(PREF_HANDLE_ICON_SIZE); }
Float GetPrefHudButtonSize() { return ReadKey(PREF_HUD_BUTTON_SIZE); }
Float GetPrefHudPanelOpacity() { return ReadKey(PREF_HUD_PANEL_OPACITY); }
Float GetPrefScaleThickness() { return ReadKey(PREF_SCALE_THICKNESS); }
Float GetPrefScaleLength() { return ReadKey(PREF_SCALE_LENGTH); }
Float GetPrefPatternLogoSize() { return ReadKey(PREF_PATTERN_LOGO_SIZE); }
Float GetPrefPatternScale() { return ReadKey(PREF_PATTERN_SCALE); }
Int32 GetPrefLightBudget() { return RoundHalfUpTruncated(Clamp(ReadKey(PREF_LIGHT_BUDGET), 0, 100)); }
Bool GetPrefGradientTint() { return ReadBoolKey(PREF_GRADIENT_TINT); }
Bool GetPrefCameraMappedProjection() { return ReadBoolKey(PREF_CAMERA_MAPPED_PROJECTION); }
Bool GetPrefAutoUpdateCheck() { return ReadBoolKey(PREF_AUTO_UPDATE_CHECK); }
Bool GetPrefLensLuminosityLoss() { return ReadBoolKey(PREF_LENS_LUMINOSITY_LOSS); }
Bool GetPrefScaleHorizontal() { return ReadBoolKey(PREF_SCALE_HORIZONTAL); }

Bool GetPrefScalePosition(Float& x, Float& y) {
  const Float px = ReadKey(PREF_SCALE_POSITION_X);
  const Float py = ReadKey(PREF_SCALE_POSITION_Y);
  // Both halves must be set: a stored pair of 0.5 and -1 still means automatic placement, while 0
  // is a real position.
  if (px >= 0 && py >= 0) {
    x = px;
    y = py;
    return true;
  }
  return false;
}

PanelPlacement GetPrefHudPanelPlacement() { return ReadPlacement(PREF_HUD_PANEL_X, PREF_HUD_PANEL_Y, PREF_HUD_PANEL_SCALE); }

PanelPlacement GetPrefLumaLegendPlacement() {
  return ReadPlacement(PREF_LUMA_LEGEND_X, PREF_LUMA_LEGEND_Y, PREF_LUMA_LEGEND_SCALE);
}

Filename GetPrefPatternLogoFile() {
  const BaseContainer* bc = PrefsContainer();
  return bc ? bc->GetFilename(PREF_PATTERN_LOGO_FILE) : Filename();
}

Int32 GetPrefsChangeCount() { return g_changeCount.load(); }

BaseContainer* EnsurePrefsContainer() {
  BaseContainer* bc = PrefsContainer();
  if (!bc) {
    // The container is fetched again after this call because later writes must go to the one the
    // host keeps, not to the temporary passed in.
    SetWorldPluginData(kPrefsId, BaseContainer(), false);
    bc = PrefsContainer();
    if (!bc) return nullptr;
  }
  // Only absent keys are filled, so stored choices survive and the function can be called before
  // every write.
  for (const auto& row : kKeyTable)
    if (bc->FindIndex(row.key) < 0) bc->SetFloat(row.key, row.defaultValue);
  if (bc->FindIndex(PREF_SCALE_POSITION_X) < 0) bc->SetFloat(PREF_SCALE_POSITION_X, -1);
  if (bc->FindIndex(PREF_SCALE_POSITION_Y) < 0) bc->SetFloat(PREF_SCALE_POSITION_Y, -1);
  // The knot count stands for the whole gradient: if it is present, the knots are not touched.
  if (bc->FindIndex(PREF_GRADIENT_KNOT_COUNT) < 0) {
    Gradient gradient;
    SetDefaultPrefGradient(&gradient);
    StorePrefGradient(bc, &gradient);
  }
  return bc;
}

void SetPrefScalePosition(Float x, Float y) {
  BaseContainer* bc = EnsurePrefsContainer();
  if (!bc) return;
  // A negative x alone switches back to automatic placement and resets both keys. A negative y
  // with a valid x is stored as given, down to -1, and GetPrefScalePosition then reports automatic
  // placement as well.
  if (x < 0) {
    bc->SetFloat(PREF_SCALE_POSITION_X, -1);
    bc->SetFloat(PREF_SCALE_POSITION_Y, -1);
    return;
  }
  bc->SetFloat(PREF_SCALE_POSITION_X, Clamp(x, -1, 1));
  bc->SetFloat(PREF_SCALE_POSITION_Y, Clamp(y, -1, 1));
}

void SetPrefScaleSize(Float length, Float thickness) {
  BaseContainer* bc = EnsurePrefsContainer();
  if (!bc) return;
  // Rounded to steps of 0.002 before clamping, so the result stays in range: 0.8533 times 500 is
  // 426.65, which rounds to 427 and is stored as 0.854.
  bc->SetFloat(PREF_SCALE_LENGTH, Clamp(RoundToStep(length, 500), 0.1, 1));
  bc->SetFloat(PREF_SCALE_THICKNESS, Clamp(std::round(thickness), 2, 24));
}

// Range and validity come from each key's own row, so one function serves both panels. It only
// stores; RefreshAfterPrefsChange is not called from here.
void SetPrefPanelPlacement(Int32 keyX, Int32 keyY, Int32 keyScale, const PanelPlacement& placement) {
  BaseContainer* bc = EnsurePrefsContainer();
  const std::pair<Int32, Float> values[] = {{keyX, placement.x}, {keyY, placement.y}, {keyScale, placement.scale}};
  for (const auto& [key, value] : values) {
    const PrefsKeyInfo* row = FindPrefKeyInfo(key);
    if (!row || !bc) continue;
    // Steps of 0.001: 0.33349 is stored as 0.333, and a scale of 5 as 4.
    bc->SetFloat(key, Clamp(RoundToStep(value, 1000), row->minimum, row->maximum));
  }
}

void SetPrefHudPanelPlacement(const PanelPlacement& placement) {
  SetPrefPanelPlacement(PREF_HUD_PANEL_X, PREF_HUD_PANEL_Y, PREF_HUD_PANEL_SCALE, placement);
}

void SetPrefLumaLegendPlacement(const PanelPlacement& placement) {
  SetPrefPanelPlacement(PREF_LUMA_LEGEND_X, PREF_LUMA_LEGEND_Y, PREF_LUMA_LEGEND_SCALE, placement);
}

void RefreshAfterPrefsChange() { GeUpdateUI(); }

void SetDefaultPrefGradient(Gradient* gradient) {
  if (!gradient) return;
  gradient->SetData(GRADIENT_MODE, GeData(GRADIENTMODE_ALPHA));
  // Inserting adds to the knots already there, so the old ones have to go first.
  gradient->FlushKnots();
  gradient->InsertKnot(Knot(Vector(1, 1, 1), 0.27, 0, 0.2476, 0, 3));
  gradient->InsertKnot(Knot(Vector(0, 0, 0), 0, 0.66, 0.5, 1, 3));
}

GeData BuildPrefGradient() {
  // The returned value owns the gradient; the pointer taken from it is only borrowed to fill it
  // in.
  GeData data(CUSTOMDATATYPE_GRADIENT, DEFAULTVALUE);
  auto* gradient = static_cast<Gradient*>(data.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
  if (!gradient) return data;
  const BaseContainer* bc = PrefsContainer();
  const Int32 count = bc && bc->FindIndex(PREF_GRADIENT_KNOT_COUNT) >= 0
                          ? RoundHalfUpTruncated(bc->GetFloat(PREF_GRADIENT_KNOT_COUNT))
                          : 0;
  // Catches an absent container, an absent key, and a stored count that is too small or NaN, which
  // rounds to the lowest integer.
  if (count < 2) {
    SetDefaultPrefGradient(gradient);
    return data;
  }
  gradient->SetData(GRADIENT_MODE, GeData(GRADIENTMODE_ALPHA));
  gradient->FlushKnots();
  // The cap holds for stored counts too, so a damaged count of 500 cannot make the loop read
  // unrelated keys as knots.
  for (Int32 i = 0; i < std::min(count, kMaxGradientKnots); ++i) {
    const Int32 base = PREF_GRADIENT_KNOTS + 4 * i;
    // Colour is not stored: rebuilt knots are white and brightness alone carries the profile. For
    // i = 2 the base is 1108, with brightness at 1109, bias at 1110 and interpolation at 1111.
    gradient->InsertKnot(Knot(Vector(1, 1, 1), bc->GetFloat(base + 1, 1), bc->GetFloat(base, 0),
                              bc->GetFloat(base + 2, 0.5), i, RoundHalfUpTruncated(bc->GetFloat(base + 3, 0))));
  }
  return data;
}

void StorePrefGradient(BaseContainer* container, const Gradient* gradient) {
  if (!container || !gradient) return;
  const Int32 stored = std::min(gradient->GetKnotCount(), kMaxGradientKnots);
  // Going from five knots to three leaves the numbers of the last two, keys 1112 to 1119, in the
  // container; they are not read because this count limits the loop in BuildPrefGradient.
  container->SetFloat(PREF_GRADIENT_KNOT_COUNT, stored);
  for (Int32 i = 0; i < stored; ++i) {
    const GradientKnot& k = gradient->GetKnot(i);
    const Int32 base = PREF_GRADIENT_KNOTS + 4 * i;
    container->SetFloat(base, k.pos);
    container->SetFloat(base + 1, k.brightness);
    container->SetFloat(base + 2, k.bias);
    container->SetFloat(base + 3, k.interpolation);
  }
}

Bool SamplePrefGradient(BaseDocument* document, Float* values, Int32 count) {
  if (count < 2 || !values) return false;
  // Each call samples a gradient of its own, built from the stored numbers, so no gradient object
  // is shared between callers.
  GeData data = BuildPrefGradient();
  auto* gradient = static_cast<Gradient*>(data.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
  // CalcGradientPixel needs this preparation, and FreeRender below releases it; leaving the loop
  // early would have to call it too.
  if (!gradient || !gradient->InitRender(InitRenderStruct(document))) return false;
  for (Int32 i = 0; i < count; ++i) {
    // A count of 5 samples at 0, 0.25, 0.5, 0.75 and 1. The check for at least 2 keeps the divisor
    // above zero.
    const Float t = static_cast<Float>(i) / (count - 1);
    // One channel is enough, since the rebuilt knots are white and differ only in brightness.
    values[i] = Clamp(gradient->CalcGradientPixel(t).x, 0, 1);
  }
  gradient->FreeRender();
  return true;
}

Bool RegisterProjectorPrefs() {
  // The result is not checked: without a container the getters fall back to the table defaults, so
  // registration can go on.
  EnsurePrefsContainer();
  if (!RegisterDescription(kPrefsId, String("projectorprefs"))) return false;
  return RegisterPreferencePlugin(kPrefsId, ProjectorPrefs::Alloc, String("Orvex Engine"), String("projectorprefs"),
                                  0, 0) != nullptr;
}

NodeData* ProjectorPrefs::Alloc() { return new ProjectorPrefs(); }

Bool ProjectorPrefs::Init(GeListNode* node, Bool isCloneInit) { return InitValues(DescID(0), nullptr); }

Bool ProjectorPrefs::InitValues(const DescID& id, Description* desc) {
  BaseContainer* bc = EnsurePrefsContainer();
  // Covers the main table only; the scale position pair is left out here and gets its values in
  // EnsurePrefsContainer.
  for (const auto& row : kKeyTable) InitPrefsValue(row.key, GeData(row.defaultValue), desc, DescID(row.key), bc);
  InitPrefsValue(PREF_GRADIENT, BuildPrefGradient(), desc, DescID(PREF_GRADIENT), bc);
  InitPrefsValue(PREF_PATTERN_LOGO_FILE, GeData(Filename()), desc, DescID(PREF_PATTERN_LOGO_FILE), bc);
  return bc != nullptr;
}

Bool ProjectorPrefs::GetDDescription(const GeListNode* node, Description* description, Int32& flags) {
  if (!description || !description->LoadDescription(kPrefsId)) return false;
  flags |= DESCFLAGS_DESC_LOADED;
  return true;
}

Bool ProjectorPrefs::GetDParameter(const GeListNode* node, const DescID& id, GeData& data, Int32& flags) {
  // An empty id becomes key 0, which has no row, and so falls through to the base class.
  const Int32 key = id.GetDepth() > 0 ? id[0].id : 0;
  if (key == PREF_GRADIENT) {
    data = BuildPrefGradient();
  } else if (key == PREF_PATTERN_LOGO_FILE) {
    data = GeData(GetPrefPatternLogoFile());
  } else if (const PrefsKeyInfo* row = FindPrefKeyInfo(key)) {
    // The container holds floats whatever the key's type, so the value is converted to what the
    // page's field expects: a stored 4.6 of an integer key is shown as 5.
    const Float v = ReadClamped(*row);
    if (row->type == PREF_TYPE_INT) data = GeData(RoundHalfUpTruncated(v));
    else if (row->type == PREF_TYPE_BOOL) data = GeData(Int32(v >= 0.5 ? 1 : 0));
    else data = GeData(v);
  } else {
    return PrefsDialogObject::GetDParameter(node, id, data, flags);
  }
  flags |= DESCFLAGS_GET_PARAM_GET;
  return true;
}

Bool ProjectorPrefs::SetDParameter(GeListNode* node, const DescID& id, const GeData& data, Int32& flags) {
  const Int32 key = id.GetDepth() > 0 ? id[0].id : 0;
  if (key == PREF_GRADIENT) {
    if (const auto* gradient = static_cast<const Gradient*>(data.GetCustomDataType(CUSTOMDATATYPE_GRADIENT)))
      StorePrefGradient(EnsurePrefsContainer(), gradient);
    // Raised after the knots are stored, so that a reader who notices the new count does not
    // sample the old ones.
    g_changeCount.fetch_add(1);
    RefreshAfterPrefsChange();
  } else if (key == PREF_PATTERN_LOGO_FILE) {
    if (BaseContainer* bc = EnsurePrefsContainer()) bc->SetFilename(PREF_PATTERN_LOGO_FILE, data.GetFilename());
    RefreshAfterPrefsChange();
    RefreshAllTestPatterns(GetActiveDocument());
  } else if (const PrefsKeyInfo* row = FindPrefKeyInfo(key)) {
    // For the percentage rule below, 30 typed as a strength becomes 0.3, 1 stays 1, and 250
    // becomes 2.5 and is clamped to 1. Keys reaching up to 4, such as the panel scales, keep a
    // typed 2 as it is.
    Float value = row->type == PREF_TYPE_BOOL ? (data.GetBool() ? 1.0 : 0.0) : data.GetFloat();
    // A value above 1 typed into a key whose maximum is at most 1 is a percentage.
    if (row->type == PREF_TYPE_FLOAT && row->maximum <= 1 && value > 1) value /= kPercentScale;
    BaseContainer* bc = EnsurePrefsContainer();
    if (bc) {
      bc->SetFloat(key, Clamp(value, row->minimum, row->maximum));
      // The scale goes back to automatic placement when it changes orientation.
      if (key == PREF_SCALE_HORIZONTAL) {
        bc->SetFloat(PREF_SCALE_POSITION_X, -1);
        bc->SetFloat(PREF_SCALE_POSITION_Y, -1);
      }
    }
    RefreshAfterPrefsChange();
    // These updates come after the store, so anything they recompute can read the new value. Other
    // keys need only the refresh above and the event below.
    if (key == PREF_TEXTURED_MATERIAL_STRENGTH || key == PREF_PLAIN_MATERIAL_STRENGTH)
      ReapplyMaterialPreferences(GetActiveDocument());
    else if (key == PREF_LENS_LUMINOSITY_LOSS)
      MarkAllGeneratorsDirty(GetActiveDocument());
    else if (key == PREF_PATTERN_SCALE || key == PREF_PATTERN_LOGO_SIZE)
      RefreshAllTestPatterns(GetActiveDocument());
  } else {
    // Returns before EventAdd and the flag, leaving both to the base class for keys not handled
    // here.
    return PrefsDialogObject::SetDParameter(node, id, data, flags);
  }
  EventAdd();
  flags |= DESCFLAGS_SET_PARAM_SET;
  return true;
}

Bool ProjectorPrefs::Message(GeListNode* node, Int32 type, void* data) {
  if (type == MSG_DESCRIPTION_COMMAND && data) {
    const auto* command = static_cast<const DescriptionCommand*>(data);
    // The depth is tested first because an empty id has no first level to read.
    if (command->_descId.GetDepth() > 0 && command->_descId[0].id == PREF_RESET_BUTTON) {
      if (BaseContainer* bc = EnsurePrefsContainer()) {
        bc->SetFloat(PREF_SCALE_POSITION_X, -1);
        bc->SetFloat(PREF_SCALE_POSITION_Y, -1);
        // This and the thickness below repeat the defaults of kKeyTable; if a default changes
        // there, change it here as well. The panel keys further down take theirs from the table.
        // Orientation, opacity and the gradient are not reset.
        bc->SetFloat(PREF_SCALE_LENGTH, 0.9);
        bc->SetFloat(PREF_SCALE_THICKNESS, 4);
        for (Int32 key : {PREF_HUD_PANEL_X, PREF_HUD_PANEL_Y, PREF_HUD_PANEL_SCALE, PREF_LUMA_LEGEND_X,
                          PREF_LUMA_LEGEND_Y, PREF_LUMA_LEGEND_SCALE})
          StoreDefault(bc, key);
      }
      RefreshAfterPrefsChange();
      EventAdd();
      return true;
    }
  }
  return PrefsDialogObject::Message(node, type, data);
}

}  // namespace cinema
