// The projector's Attribute-Manager description: the static description with the hide flags,
// names and cycles the current parameters call for, plus the throw-ratio scale group and, in
// custom mode, the two percent shift fields. Keeps no state between calls.
#include <climits>
#include <string>

#include "catalogue/catalogue_handle.h"
#include "projector/catalogue_cycles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/test_pattern_proxies.h"
#include "ui/gadgets/am_gadgets.h"

namespace cinema {

namespace {

// Turns the static parameter description into the one that fits the projector's present mode.
// GetDDescription loads it, works out a few mode flags (custom, no model, lens lock, frame choice,
// visibility mask) and applies them through SetHidden and SetNames. Several ids are set more than
// once and the last call wins, so the broad passes over the id tables must run before the finer
// custom-mode rules. Choice cycles and the dynamic fields are added at the end, on top of the
// loaded groups.
constexpr Int32 kOverlayCaption = 4020;
constexpr Int32 kDisplayGroup = 4000;
constexpr Int32 kCustomNote = 5006;
constexpr Int32 kCustomBodyGroup = 5100;
constexpr Int32 kCustomMatrixGroup = 5110;
constexpr Int32 kCustomOpticsGroup = 5200;
constexpr Int32 kCustomSpacer = 5210;
constexpr Int32 kSpecGroup = 6000;
constexpr Int32 kResultsGroup = 3000;
constexpr Int32 kThrowGroup = 2011;
constexpr Int32 kThrowScaleGroup = 2016;
constexpr Int32 kThrowScaleInner = 2018;
constexpr Int32 kCustomFrameGroup = 7032;
constexpr Int32 kLensLockIconOff = 300000219;
constexpr Int32 kLensLockIconOn = 300000218;
constexpr Int32 kPercentUnit = 1718641524;  // 'fpct'
constexpr Int32 kDescFloat = 19;

constexpr Int32 kAlwaysHidden[] = {PROJECTOR_CUSTOM_MODE,     PROJECTOR_BRAND_FILTER, PROJECTOR_CATALOGUE_ID,
                                   PROJECTOR_VISIBILITY_MASK, 1008,                   PROJECTOR_KEEP_IMAGE_ON_LENS};
// Hidden in custom mode and also while no model is chosen. The throw scale group can be among them
// because AddThrowScale places the scale elsewhere in custom mode.
constexpr Int32 kCatalogueModelOnly[] = {PROJECTOR_LENS_ID, 1007, PROJECTOR_LENS_LOCKED, 1100, 2000, kThrowScaleGroup};
// Shown or hidden as a block by the custom flag. Several of these ids are also in kMaskFields or
// have rules of their own, which then narrow the block.
constexpr Int32 kCustomModeElements[] = {
    kCustomBodyGroup, 5102, 5103, 5104, kCustomMatrixGroup, 5001, 5002, 5003, kCustomOpticsGroup, 5201, 5202,
    5203, 5204, 5205, 5206, 5207, 5208, 5209, 5210, 5211, 5212, 5213, 5004, 5005, 5500, 5501, 5800, 5801};

// The fields of the visibility mask and the bit that shows each.
struct MaskField {
  Int32 bit;
  Int32 id;
};
constexpr MaskField kMaskFields[] = {
    {16, 5102},    {32, 5103},     {64, 5104},     {128, 5001},    {256, 5002},     {512, 5003},
    {1024, 5201},  {2048, 5202},   {4096, 5203},   {8192, 5204},   {16384, 5205},   {32768, 5206},
    {65536, 5207}, {131072, 5208}, {262144, 5209}, {524288, 5004}, {1048576, 5005}};

void SetHidden(Description* description, Int32 id, Bool hide) {
  // An id the description does not contain gives no settings and is skipped.
  if (BaseContainer* settings = description->GetParameterI(DescID(id))) settings->SetBool(DESC_HIDE, hide);
}

void SetNames(Description* description, Int32 id, const String& name) {
  if (BaseContainer* settings = description->GetParameterI(DescID(id))) {
    settings->SetString(DESC_NAME, name);
    settings->SetString(DESC_SHORT_NAME, name);
  }
}

// Whether the typed row pitch 7004 is what the stack uses (no frame or datasheet height given).
Bool RowPitchTyped(const BaseContainer& data, Bool custom, Bool customFrame, const ModelRecord* cached) {
  // A typed frame height of at least 1 takes precedence over the row pitch, in custom mode too.
  if (customFrame && data.GetFloat(PROJECTOR_CUSTOM_FRAME_HEIGHT) >= 1) return false;
  if (custom) return true;
  if (!cached || !cached->valid) return true;
  const Int32 choice = data.GetInt32(PROJECTOR_FRAME_CHOICE);
  // Catalogue frames are numbered from 1001, so choice 1005 means accessory 5; lower choices and a
  // custom frame mean 0.
  const Int32 accessory = customFrame || choice < 1001 ? 0 : choice - 1000;
  // The record's frame height counts only if it was read for the accessory chosen now; otherwise
  // the datasheet height below decides.
  if (cached->hasCatalogueFrame && cached->frameAccessoryId == accessory && cached->frameStackHeight > 0) return false;
  return !(cached->stackHeightWNF > 0);
}

void AddThrowScale(Description* description, Bool custom) {
  // The inner group is created first because the scale field below names it as its parent.
  const DescID group(DescLevel(kThrowScaleInner, DA_GROUP, kProjectorId));
  BaseContainer groupSettings = Description::GetParameterDefault(DA_GROUP);
  groupSettings.SetString(DESC_NAME, String());
  groupSettings.SetInt32(DESC_COLUMNS, 1);
  groupSettings.SetBool(DESC_SCALEH, true);
  groupSettings.SetInt32(DESC_ANIMATE, 0);
  description->SetParameter(group, groupSettings, DescID(custom ? kCustomOpticsGroup : kThrowScaleGroup));

  BaseContainer scale = Description::GetParameterDefault(CUSTOMDATATYPE_TRSCALE);
  scale.SetInt32(DESC_CUSTOMGUI, CUSTOMGUI_TRSCALE);
  scale.SetBool(DESC_SCALEH, true);
  scale.SetInt32(DESC_ANIMATE, 0);
  scale.SetBool(DESC_HIDE, false);
  description->SetParameter(DescID(DescLevel(PROJECTOR_THROW_SCALE, CUSTOMDATATYPE_TRSCALE, kProjectorId)), scale,
                            DescID(kThrowScaleInner));
}

void AddShiftField(Description* description, Int32 id, const char* name) {
  BaseContainer settings = Description::GetParameterDefault(kDescFloat);
  settings.SetString(DESC_NAME, String(name));
  settings.SetString(DESC_SHORT_NAME, String(name));
  settings.SetInt32(DESC_CUSTOMGUI, kDescFloat);
  settings.SetInt32(DESC_UNIT, kPercentUnit);
  // Percent fields hold fractions, so a step of 0.01 is one percent.
  settings.SetFloat(DESC_STEP, 0.01);
  description->SetParameter(DescID(DescLevel(id, kDescFloat, kProjectorId)), settings, DescID(kCustomOpticsGroup));
}

}  // namespace

Bool ProjectorGenerator::GetDDescription(const GeListNode* node, Description* description, Int32& flags) {
  // Everything below edits entries that this call creates, so it has to come first.
  if (!description || !description->LoadDescription(kProjectorId)) return false;
  // Gives null for a node that is not an object. The const is dropped because the helpers called
  // below take a mutable object.
  BaseObject* object = const_cast<BaseObject*>(dynamic_cast<const BaseObject*>(node));
  const BaseContainer* data = ProjectorData(object);
  if (!data) return true;

  Int32 drawn = 0, total = 0;
  CountDrawnOverlays(object, drawn, total);
  SetNames(description, kOverlayCaption, String(std::to_string(drawn) + " of " + std::to_string(total) + " drawn"));
  SetNames(description, PROJECTOR_TOGGLE_OVERLAYS, String(drawn == 0 ? "Show all" : "Hide all"));

  const Bool custom = IsCustomProjector(data);
  const Bool noModel = !custom && data->GetInt32(PROJECTOR_CATALOGUE_ID) < 1;
  const Bool noCatalogueModel = custom || noModel;
  const Bool lensLocked = data->GetBool(PROJECTOR_LENS_LOCKED);
  const Int32 frameChoice = data->GetInt32(PROJECTOR_FRAME_CHOICE);
  // Choice 1 is a custom frame outright; choice 0 leaves it to the separate switch; any other
  // choice rules it out.
  const Bool customFrame = frameChoice == 1 || (frameChoice == 0 && data->GetBool(PROJECTOR_CUSTOM_FRAME_ON));
  // Without a stored mask every bit is set and nothing is masked out. A stored mask always gets
  // bits 1 and 2, so a stored 16 is used as 19.
  const Int32 mask = data->GetData(PROJECTOR_VISIBILITY_MASK) ? (data->GetInt32(PROJECTOR_VISIBILITY_MASK) | 3) : INT_MAX;

  for (Int32 id : kAlwaysHidden) SetHidden(description, id, true);
  for (Int32 id : kCatalogueModelOnly) SetHidden(description, id, noCatalogueModel);
  // The lens count and element 1009 exclude each other: the first shows with an automatic lens,
  // the second with a locked one.
  SetHidden(description, PROJECTOR_LENS_COUNT, noCatalogueModel || lensLocked);
  SetHidden(description, 1009, noCatalogueModel || !lensLocked);
  SetHidden(description, PROJECTOR_USE_LENS_FORMULAS, noCatalogueModel || !lensLocked);
  SetHidden(description, PROJECTOR_BANKING, noCatalogueModel || data->GetBool(PROJECTOR_FREE_ORIENTATION));
  Bool pixelShift = false;
  if (!noCatalogueModel) {
    // The record is asked for only with a catalogue model; otherwise pixelShift stays false and
    // the three fields are hidden.
    const std::shared_ptr<const ModelRecord> modelData = GetModelRecord(object);
    pixelShift = modelData && modelData->valid && modelData->quadPixelDrive;
  }
  for (Int32 id : {Int32(PROJECTOR_USE_XPR), Int32(2020), Int32(2021)}) SetHidden(description, id, !pixelShift);
  SetHidden(description, kSpecGroup, noCatalogueModel);
  // Refines the line above only when a model exists, so the user's switch cannot bring the group
  // back without one. An unset switch counts as on.
  if (!noCatalogueModel) SetHidden(description, kSpecGroup, !data->GetBool(PROJECTOR_SHOW_SPEC, true));
  SetHidden(description, kResultsGroup, noModel);
  SetHidden(description, kDisplayGroup, noModel || (mask & 4) == 0);
  SetHidden(description, kThrowGroup, false);
  SetHidden(description, kCustomNote, !custom);
  for (Int32 id : kCustomModeElements) SetHidden(description, id, !custom);
  // Held in a shared pointer because RowPitchTyped works on the raw one.
  const std::shared_ptr<const ModelRecord> cached = CachedModelRecord();
  SetHidden(description, PROJECTOR_STACK_ROW_PITCH, !RowPitchTyped(*data, custom, customFrame, cached.get()));
  SetHidden(description, kCustomFrameGroup, !customFrame);
  for (Int32 id = PROJECTOR_SLOT_LINE_FIRST; id <= PROJECTOR_SLOT_LINE_LAST; ++id) {
    // A slot line is visible only while it has text.
    SetHidden(description, id, data->GetString(id).IsEmpty());
  }

  // Has to follow the kCustomModeElements pass, which has just shown every custom element; placed
  // earlier, these rules would be overwritten.
  if (custom) {
    const Int32 lensType = data->GetInt32(PROJECTOR_CUSTOM_LENS_TYPE);
    // Lens type 0 hides L2, L3 and rotation; type 2 can show all three; other types can show L2
    // and rotation but not L3. Each also needs its own switch, which counts as on when unset.
    SetHidden(description, PROJECTOR_CUSTOM_LENS_L2, lensType == 0 || !data->GetBool(PROJECTOR_SHOW_LENS_L2, true));
    SetHidden(description, PROJECTOR_CUSTOM_LENS_L3, !(lensType == 2 && data->GetBool(PROJECTOR_SHOW_LENS_L3, true)));
    SetHidden(description, PROJECTOR_CUSTOM_LENS_ROTATION,
              lensType == 0 || !data->GetBool(PROJECTOR_SHOW_LENS_ROTATION, true));
    SetHidden(description, kCustomSpacer, true);
    SetNames(description, PROJECTOR_CUSTOM_LENS_L1, String(lensType != 0 ? "L1" : "Protrusion"));
    for (Int32 id : {5302, 5303, 5304, 5305}) SetHidden(description, id, !customFrame);
    for (const MaskField& field : kMaskFields) SetHidden(description, field.id, (mask & field.bit) == 0);
    // 0x70 is 16 + 32 + 64, the bits of 5102 to 5104, and 0x380 is 128 + 256 + 512, those of 5001
    // to 5003. A group is hidden once none of its three fields is shown: mask 16 keeps the body
    // group and hides the matrix group.
    SetHidden(description, kCustomBodyGroup, (mask & 0x70) == 0);
    SetHidden(description, kCustomMatrixGroup, (mask & 0x380) == 0);
  }

  if (BaseContainer* lock = description->GetParameterI(DescID(PROJECTOR_LENS_LOCKED))) {
    lock->SetInt32(1000, kLensLockIconOff);
    lock->SetInt32(1001, kLensLockIconOn);
  }

  if (!custom) {
    // The shared pointer keeps the catalogue alive while the cycles are filled. Without a
    // catalogue they stay as loaded.
    if (const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase()) {
      FillCatalogueChoiceCycles(*this, object, *data, description, db);
    }
  }

  // Called in both modes, since only the parent group differs. With no model chosen, that parent
  // has been hidden above.
  AddThrowScale(description, custom);
  if (custom) {
    AddShiftField(description, PROJECTOR_LEGACY_SHIFT_MARK_A, "Shift H");
    AddShiftField(description, PROJECTOR_LEGACY_SHIFT_MARK_B, "Shift V");
  }
  flags |= DESCFLAGS_DESC_LOADED;
  return true;
}

}  // namespace cinema
