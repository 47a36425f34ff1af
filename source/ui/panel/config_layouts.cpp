// The configuration panel's mode layouts (database group, custom field grid), their row builders,
// the mode visibility, the eye toggles and the gadget reads and writes of the pending changes.
// Builds through the host's GeDialog calls; the eye states are the pending changes' working values.
#include "ui/panel/config_layouts.h"

#include "cinema/description.h"
#include "projector/projector_generator.h"
#include "ui/panel/config_panel.h"
#include "ui/panel/model_list_areas.h"
#include "ui/panel/model_list_data.h"

namespace cinema {

namespace {

constexpr Int32 kEyeWidth = 20;
constexpr Int32 kEyeHeight = 16;
constexpr Int32 kNumberFieldWidth = 70;
constexpr Int32 kCardMinHeight = 158;
constexpr Float kFloatFieldLimit = 1e18;

// One row of the custom grid's sections (the lens-type row is built apart).
struct GridRow {
  Int32 eyeId;
  const char* label;
  Int32 kind;
  Int32 gadgetId;
};

constexpr GridRow kBodyRows[] = {
    {1301, "Width (cm)", kFieldRowReal, 1112},
    {1302, "Height (cm)", kFieldRowReal, 1113},
    {1303, "Depth (cm)", kFieldRowReal, 1114},
};
constexpr GridRow kMatrixRows[] = {
    {1304, "Resolution H (px)", kFieldRowInteger, 1121},
    {1305, "Resolution V (px)", kFieldRowInteger, 1122},
    {1306, "Brightness (lm)", kFieldRowReal, 1123},
};
// After the lens type; 1309's label and 1328..1330 follow the lens type.
constexpr GridRow kOpticsRows[] = {
    {1308, "Diameter (cm)", kFieldRowReal, 1132},
    {1309, "Protrusion (cm)", kFieldRowReal, 1133},
    {1310, "Offset X from Center (cm)", kFieldRowReal, 1134},
    {1311, "Offset Y from Center (cm)", kFieldRowReal, 1135},
    {1312, "Max Shift Up (1 = half height)", kFieldRowReal, 1136},
    {1313, "Max Shift Down (1 = half height)", kFieldRowReal, 1137},
    {1314, "Max Shift Left (1 = half width)", kFieldRowReal, 1138},
    {1315, "Max Shift Right (1 = half width)", kFieldRowReal, 1139},
    {1328, "L2 (cm)", kFieldRowReal, 1143},
    {1329, "L3 (cm)", kFieldRowReal, 1144},
    {1330, "Rotation (deg)", kFieldRowReal, 1145},
    {1316, "Throw Ratio min", kFieldRowReal, 1140},
    {1317, "Throw Ratio max", kFieldRowReal, 1141},
};
constexpr GridRow kFrameRows[] = {
    {1318, "Enable frame", kFieldRowCheckbox, 1151},
    {1319, "Width (cm)", kFieldRowReal, 1152},
    {1320, "Height (cm)", kFieldRowReal, 1153},
    {1321, "Depth (cm)", kFieldRowReal, 1154},
    {1322, "Diameter (cm)", kFieldRowReal, 1155},
};

// A titled section box: 1 column, full width, group-in border, 20 pixels in on the left.
Bool BeginTitledGroup(GeDialog& dialog, const String& title) {
  if (!dialog.GroupBegin(0, BFH_SCALEFIT, 1, 0, title)) return false;
  dialog.GroupBorder(BORDER_GROUP_IN);
  dialog.GroupBorderSpace(20, 0, 0, 10);
  return true;
}

Vector GuiColour(GeUserArea& area, Int32 id, const Vector& fallback) {
  Int32 r = 0, g = 0, b = 0;
  if (!area.GetColorRGB(id, r, g, b)) return fallback;
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

// A new eye area owned by the dialog, on the next dynamic id, as the first cell of the current row.
void AddEyeArea(ProjectorConfigDialog& dialog, Int32 eyeId) {
  auto eye = std::make_unique<EyeToggleArea>();
  eye->owner = &dialog;
  eye->eyeId = eyeId;
  const Int32 id = dialog.nextGadgetId++;
  if (dialog.AddUserArea(id, BFH_LEFT, kEyeWidth, kEyeHeight)) dialog.AttachUserArea(*eye, id);
  dialog.eyeAreas.push_back(std::move(eye));
}

}  // namespace

// ---- Eye toggle area ---------------------------------------------------------------------------

Bool EyeToggleArea::GetMinSize(Int32& w, Int32& h) {
  w = kEyeWidth;
  h = kEyeHeight;
  return true;
}

void EyeToggleArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Int32 w = GetWidth(), h = GetHeight();
  const Int32 cx = w / 2, cy = h / 2;
  const Vector back = GuiColour(*this, COLOR_BG, Vector(0.086, 0.094, 0.149));
  const Vector fore = GuiColour(*this, COLOR_TEXT, Vector(0.914, 0.914, 0.929));
  DrawSetPen(back);
  DrawRectangle(0, 0, w, h);

  const Bool open = owner ? owner->IsEyeOpen(eyeId) : true;
  if (!open) {
    DrawSetPen(back * 0.68 + fore * 0.32);  // a lowered lid
    DrawLine(cx - 6, cy + 2, cx - 3, cy + 4);
    DrawLine(cx - 3, cy + 4, cx, cy + 5);
    DrawLine(cx, cy + 5, cx + 3, cy + 4);
    DrawLine(cx + 3, cy + 4, cx + 6, cy + 2);
    return;
  }
  DrawSetPen(back * 0.22 + fore * 0.78);
  for (Int32 s : {-1, 1}) {  // upper lid, then lower lid
    DrawLine(cx - 6, cy, cx - 3, cy + 2 * s);
    DrawLine(cx - 3, cy + 2 * s, cx, cy + 3 * s);
    DrawLine(cx, cy + 3 * s, cx + 3, cy + 2 * s);
    DrawLine(cx + 3, cy + 2 * s, cx + 6, cy);
  }
  DrawSetPen(back * 0.06 + fore * 0.94);  // the pupil
  DrawRectangle(cx - 2, cy - 1, cx + 2, cy + 1);
  DrawRectangle(cx - 1, cy - 2, cx + 1, cy + 2);
}

Bool EyeToggleArea::InputEvent(const BaseContainer& msg) {
  if (!owner) return false;
  if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE || msg.GetInt32(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT)
    return false;
  owner->ToggleEye(eyeId);
  return true;
}

// ---- Tab names ---------------------------------------------------------------------------------

String ResolveTabGroupName(Int32 groupId, const String& fallback) {
  Description description;
  if (!description.LoadDescription(kProjectorId)) return fallback;
  const BaseContainer* settings = description.GetParameterI(DescID(groupId));
  if (!settings) return fallback;
  const String name = settings->GetString(DESC_NAME);
  return name.GetLength() > 0 ? name : fallback;
}

// ---- Gadget reads and writes of the pending changes ----------------------------------------------

void WriteFieldGadgets(GeDialog& dialog, const PendingChanges& pending) {
  for (const CustomFieldRow& row : CustomFieldTable()) {
    switch (row.valueType) {
      case kFieldInt:
        dialog.SetInt32(row.gadgetId, pending.Int(row.gadgetId));
        break;
      case kFieldFloat:
        dialog.SetFloat(row.gadgetId, pending.FloatValue(row.gadgetId), -kFloatFieldLimit, kFloatFieldLimit, 1.0, 0);
        break;
      case kFieldBool:
        dialog.SetBool(row.gadgetId, pending.BoolValue(row.gadgetId));
        break;
      case kFieldText:
        dialog.SetString(row.gadgetId, pending.Text(row.gadgetId));
        break;
      default:
        break;
    }
  }
}

PanelReadings ReadPanelGadgets(GeDialog& dialog, Bool customMode, Int32 lensType) {
  PanelReadings r;
  r.hasType = dialog.GetInt32(kPanelType, r.type);
  if (!customMode) {
    r.hasBrand = dialog.GetInt32(kPanelBrand, r.brand);
    return r;
  }
  for (const CustomFieldRow& row : CustomFieldTable()) {
    if (!RowApplies(row.gadgetId, lensType)) continue;
    const Int32 id = row.gadgetId;
    switch (row.valueType) {
      case kFieldInt: {
        Int32 v = 0;
        if (dialog.GetInt32(id, v)) r.ints[id] = v;
        break;
      }
      case kFieldFloat: {
        Float v = 0;
        if (dialog.GetFloat(id, v)) r.floats[id] = v;
        break;
      }
      case kFieldBool: {
        Bool v = false;
        if (dialog.GetBool(id, v)) r.bools[id] = v;
        break;
      }
      case kFieldText: {
        String v;
        if (dialog.GetString(id, v)) r.texts[id] = v;
        break;
      }
      default:
        break;
    }
  }
  return r;
}

// ---- The dialog's eyes -------------------------------------------------------------------------

Bool ProjectorConfigDialog::IsEyeOpen(Int32 eyeId) const { return IsEyeOpenInMode(pending, eyeId, customMode); }

void ProjectorConfigDialog::ToggleEye(Int32 eyeId) {
  ToggleEyeInMode(pending, eyeId, customMode);
  RedrawEyes();
  UpdateApplyButton();
}

void ProjectorConfigDialog::DestroyEyeAreas() {
  eyeAreas.clear();
  nextGadgetId = kPanelFirstDynamicId;
}

void ProjectorConfigDialog::RedrawEyes() {
  showAllEye.Redraw();
  for (const auto& area : eyeAreas) area->Redraw();
}

// ---- Row builders ------------------------------------------------------------------------------

void ProjectorConfigDialog::AddShowAllRow() {
  if (!GroupBegin(0, BFH_SCALEFIT, 2, 0)) return;
  AddUserArea(kPanelShowAllEye, BFH_LEFT, kEyeWidth, kEyeHeight);
  AttachUserArea(showAllEye, kPanelShowAllEye);
  AddStaticText(0, BFH_LEFT, 0, 0, "Show all");
  GroupEnd();
}

void ProjectorConfigDialog::AddTabEyeRow(Int32 eyeId, const String& label) {
  if (!GroupBegin(0, BFH_SCALEFIT, 2, 0)) return;
  AddEyeArea(*this, eyeId);
  AddStaticText(0, BFH_LEFT, 0, 0, label);
  GroupEnd();
}

void ProjectorConfigDialog::AddSectionShowAllRow(Int32 sectionId) { AddTabEyeRow(sectionId, "Show all"); }

void ProjectorConfigDialog::AddFieldRow(Int32 eyeId, const String& label, Int32 kind, Int32 gadgetId) {
  if (!GroupBegin(0, BFH_SCALEFIT, 3, 0)) return;
  AddEyeArea(*this, eyeId);
  AddStaticText(0, BFH_LEFT, 0, 0, label);
  if (kind == kFieldRowCheckbox) AddCheckbox(gadgetId, BFH_LEFT, 0, 0, String());
  else AddEditNumberArrows(gadgetId, BFH_SCALEFIT, kNumberFieldWidth, 0);
  GroupEnd();
}

// ---- Mode layouts ------------------------------------------------------------------------------

void ProjectorConfigDialog::BuildDatabaseLayout() {
  DestroyEyeAreas();
  listData.Rebuild(pending.Int(kPendingBrandKey), pending.Int(kPendingModelKey));
  seriesList.listData = &listData;
  modelList.listData = &listData;
  seriesList.pendingRow = listData.selectedSeries;

  if (GroupBegin(kPanelListsGroup, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0)) {
    GroupSpace(0, 0);
    if (AddUserArea(kPanelSeriesList, BFH_LEFT | BFV_SCALEFIT)) AttachUserArea(seriesList, kPanelSeriesList);
    seriesList.gadgetId = kPanelSeriesList;  // the id its clicks post in 'meid'
    if (AddUserArea(kPanelModelList, BFH_SCALEFIT | BFV_SCALEFIT)) AttachUserArea(modelList, kPanelModelList);
    modelList.gadgetId = kPanelModelList;
    GroupEnd();
  }
  if (AddUserArea(kPanelSpecCard, BFH_SCALEFIT, 0, kCardMinHeight)) AttachUserArea(specCard, kPanelSpecCard);
  AddSeparatorH(0, BFH_FIT);
  if (BeginTitledGroup(*this, "Tabs visible in AM")) {
    AddShowAllRow();
    AddTabEyeRow(1022, ResolveTabGroupName(4000, "Display"));
    AddTabEyeRow(1023, ResolveTabGroupName(6000, "Spec"));
    GroupEnd();
  }
}

void ProjectorConfigDialog::BuildCustomFieldGrid() {
  DestroyEyeAreas();
  lensType = pending.Int(kPendingLensTypeKey);
  AddShowAllRow();
  AddSeparatorH(0, BFH_FIT);

  auto section = [this](Int32 sectionId, const GridRow* rows, size_t count, bool optics) {
    const EyeSection* s = FindEyeSection(sectionId);
    if (!BeginTitledGroup(*this, s->title)) return;
    AddSectionShowAllRow(sectionId);
    if (optics) {
      if (GroupBegin(0, BFH_SCALEFIT, 3, 0)) {
        AddEyeArea(*this, 1307);
        AddStaticText(0, BFH_LEFT, 0, 0, "Type");
        if (AddComboBox(kPanelLensType, BFH_SCALEFIT)) {
          AddChild(kPanelLensType, 0, "Straight");
          AddChild(kPanelLensType, 1, "90 degrees");
          AddChild(kPanelLensType, 2, "180 degrees");
        }
        GroupEnd();
      }
    }
    for (size_t i = 0; i < count; ++i) {
      const GridRow& row = rows[i];
      if (!RowApplies(row.gadgetId, lensType) && optics) continue;
      const char* label = row.label;
      if (row.gadgetId == 1133 && lensType != 0) label = "L1 (cm)";
      AddFieldRow(row.eyeId, label, row.kind, row.gadgetId);
    }
    GroupEnd();
  };
  section(2001, kBodyRows, std::size(kBodyRows), false);
  section(2002, kMatrixRows, std::size(kMatrixRows), false);
  section(2003, kOpticsRows, std::size(kOpticsRows), true);
  section(2004, kFrameRows, std::size(kFrameRows), false);
}

void ProjectorConfigDialog::UpdateModeVisibility() {
  HideElement(kPanelDatabaseGroup, customMode);
  HideElement(kPanelBrandLabel, customMode);
  HideElement(kPanelBrand, customMode);
  HideElement(kPanelScrollGroup, !customMode);
  if (!layoutBuilt) return;
  LayoutChanged(kPanelTopGroup);
  LayoutChanged(kPanelModeGroup);
}

}  // namespace cinema
