// The configuration panel's shell: the one panel of the process and its opener, the layout with its
// gadget ids, binding to the active projector, rebuilds after a mode or projector change, the
// command table and the Apply button.
#include "ui/panel/config_panel.h"

#include <string>

#include "cinema/console.h"
#include "cinema/dialogs.h"
#include "cinema/document.h"
#include "projector/projector_generator.h"

namespace cinema {

namespace {

// Stages edits for one projector at a time and keeps the window in step with them. The host builds
// the window through CreateLayout and InitValues fills it; afterwards gadget events reach Command,
// which puts the picks into pending until Apply writes them out. A change of active object goes
// through CoreMessage to BindProjector, which reloads pending, takes a new baseline and calls
// Refresh. Two flags guard this: busy makes Command swallow events while gadgets are being filled,
// and layoutBuilt keeps Refresh and UpdateApplyButton away from gadgets that do not exist.
BaseObject* ActiveProjector() {
  BaseDocument* doc = GetActiveDocument();
  BaseObject* active = doc ? doc->GetActiveObject() : nullptr;
  return active && active->GetType() == kProjectorId ? active : nullptr;
}

}  // namespace

ProjectorConfigDialog::ProjectorConfigDialog() {
  boundProjector = BaseLink::Alloc();
  showAllEye.owner = this;
  showAllEye.eyeId = kEyeShowAll;
  // Both lists read the same ModelListData, so a series pick changes what the model list draws
  // without any copying between them.
  seriesList.listData = &listData;
  modelList.listData = &listData;
  LoadFromProjector();
  SnapshotBaseline();
}

ProjectorConfigDialog::~ProjectorConfigDialog() {
  // The window (and so every attached area) goes before the areas it holds.
  if (IsOpen()) Close();
  BaseLink::Free(boundProjector);
}

BaseObject* ProjectorConfigDialog::BoundProjector() const {
  if (!boundProjector) return nullptr;
  // The type filter given to GetLink is what the static_cast below relies on.
  BaseList2D* node = boundProjector->GetLink(nullptr, kProjectorId);
  return static_cast<BaseObject*>(node);
}

// LoadFromProjector takes no argument, so the link has to be set before it runs. With no window
// up, Refresh does nothing and CreateLayout later picks the mode from the values loaded here.
void ProjectorConfigDialog::BindProjector(BaseObject* projector) {
  if (boundProjector) boundProjector->SetLink(projector);
  LoadFromProjector();
  SnapshotBaseline();
  Refresh();
}

Int32 ProjectorConfigDialog::WorkingType() const { return pending.Int(kPendingTypeKey); }
Int32 ProjectorConfigDialog::WorkingModel() const { return pending.Int(kPendingModelKey); }

Bool ProjectorConfigDialog::CreateLayout() {
  SetTitle(String("Projector Configuration"));
  AddUserArea(kPanelHeader, BFH_SCALEFIT, 0, 40);
  AttachUserArea(headerArea, kPanelHeader, USERAREA_COREMESSAGE);

  if (GroupBegin(kPanelTopGroup, BFH_SCALEFIT, 2, 0)) {
    AddStaticText(0, BFH_LEFT, 0, 0, String("Type:"));
    AddComboBox(kPanelType, BFH_SCALEFIT);
    AddChild(kPanelType, 0, String("From database"));
    AddChild(kPanelType, 1, String("Custom"));
    AddStaticText(kPanelBrandLabel, BFH_LEFT, 0, 0, String("Brand:"));
    AddComboBox(kPanelBrand, BFH_SCALEFIT);
    FillBrandCombo();
  }
  GroupEnd();
  AddSeparatorH(0, BFH_FIT);

  // The staged type decides which group is filled. The other is still created, empty, so that
  // RebuildLayout can fill it after a mode change.
  customMode = WorkingType() == 1;
  if (GroupBegin(kPanelModeGroup, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0)) {
    if (GroupBegin(kPanelDatabaseGroup, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0)) {
      if (!customMode) BuildDatabaseLayout();
    }
    GroupEnd();
    if (ScrollGroupBegin(kPanelScrollGroup, BFH_SCALEFIT | BFV_SCALEFIT, 516, 0, 300)) {
      if (GroupBegin(kPanelCustomGroup, BFH_SCALEFIT | BFV_TOP, 1, 0)) {
        if (customMode) BuildCustomFieldGrid();
      }
      GroupEnd();
    }
    GroupEnd();
  }
  GroupEnd();
  UpdateModeVisibility();
  AddSeparatorH(0, BFH_FIT);

  if (GroupBegin(0, BFH_RIGHT, 2, 0)) {
    AddButton(kPanelApply, BFH_LEFT, 0, 0, String("Apply"));
    AddButton(kPanelClose, BFH_LEFT, 0, 0, String("Close"));
  }
  GroupEnd();
  layoutBuilt = true;
  return true;
}

Bool ProjectorConfigDialog::InitValues() {
  SetInt32(kPanelType, WorkingType());
  // customMode must match the group that was built, because it tells LoadGadgets which mode's
  // gadgets to fill. busy drops after that, so during the first opening and in Refresh these value
  // changes are not taken for user edits.
  LoadGadgets(customMode);
  UpdateHeader();
  busy = false;
  UpdateSpecCard();
  UpdateApplyButton();
  return true;
}

Bool ProjectorConfigDialog::CoreMessage(Int32 id, const BaseContainer&) {
  if (id != EVMSG_CHANGE) return true;
  BaseObject* candidate = ActiveProjector();
  // Rebinding throws staged edits away, so a change message that leaves the same projector active
  // must not get that far; it just updates the header.
  if (candidate != BoundProjector()) BindProjector(candidate);
  UpdateHeader();
  return true;
}

void ProjectorConfigDialog::DestroyWindow() { layoutBuilt = false; }

void ProjectorConfigDialog::RebuildLayout() {
  if (!customMode) {
    // FillBrandCombo appends without emptying, so the old entries go first or each brand would be
    // listed twice.
    FreeChildren(kPanelBrand);
    FillBrandCombo();
    LayoutChanged(kPanelBrand);
  }
  // Both groups are emptied before any eye area is destroyed, and only the current mode is built,
  // so no group holds a destroyed area and the Show-all eye is attached once.
  LayoutFlushGroup(kPanelDatabaseGroup);
  LayoutChanged(kPanelDatabaseGroup);
  LayoutFlushGroup(kPanelCustomGroup);
  LayoutChanged(kPanelScrollGroup);
  DestroyEyeAreas();
  if (!customMode) {
    // The group is already empty, but the last flush was of the custom group. Flushing again makes
    // this one current, and the build functions add to the current group.
    LayoutFlushGroup(kPanelDatabaseGroup);
    BuildDatabaseLayout();
    LayoutChanged(kPanelDatabaseGroup);
  } else {
    LayoutFlushGroup(kPanelCustomGroup);
    BuildCustomFieldGrid();
    LayoutChanged(kPanelScrollGroup);
  }
  UpdateModeVisibility();
}

void ProjectorConfigDialog::Refresh() {
  if (!layoutBuilt) return;
  busy = true;
  // Set before RebuildLayout and InitValues, which both choose their gadgets by it.
  customMode = WorkingType() == 1;
  RebuildLayout();
  InitValues();  // the rebuilt gadgets get their values as on opening; it ends the busy spell
}

void ProjectorConfigDialog::UpdateApplyButton() {
  if (!layoutBuilt) return;
  if (!BoundProjector()) {
    SetString(kPanelApply, String("Apply"));
    Enable(kPanelApply, false);
    return;
  }
  const Int32 n = PendingCount();
  if (n >= 1) {
    SetString(kPanelApply, String("Apply (" + std::to_string(n) + ")"));
    Enable(kPanelApply, true);
    return;
  }
  SetString(kPanelApply, String("Apply"));
  // With nothing staged, Apply still has a use when several projectors are selected, as it writes
  // the working values to all of them. With no edits, one selected projector leaves the button
  // disabled and two enable it; three edits show "Apply (3)" whatever the selection.
  Enable(kPanelApply, CollectSelectedProjectors().size() >= 2);
}

Bool ProjectorConfigDialog::Command(Int32 id, const BaseContainer& msg) {
  if (busy) return true;
  Bool handled = true;
  switch (id) {
    case kPanelType: {
      Int32 type = 0;
      const Bool read = GetInt32(kPanelType, type);
      // Runs with the old mode, before customMode flips: the gadgets on screen still belong to it,
      // and RebuildLayout is about to remove them.
      RecordEdits(customMode);
      // A failed read falls back to database mode.
      customMode = read && type == 1;
      RebuildLayout();
      LoadGadgets(customMode);
      break;
    }
    case kPanelSeriesList: {
      if (msg.GetInt32(kPanelActionKey) != kSeriesRowAction) break;
      listData.selectedSeries = msg.GetInt32(kPanelValueKey);
      // The scroll offset belonged to the previous group's rows and means nothing for the new one.
      // Picking a series stages no value; it filters the model list.
      modelList.scrollY = 0;
      modelList.scrollX = 0;
      seriesList.Redraw();
      modelList.Redraw();
      break;
    }
    case kPanelModelList: {
      if (msg.GetInt32(kPanelActionKey) != kModelRowAction) break;
      const Int32 model = msg.GetInt32(kPanelValueKey);
      // The model is kept twice: pending holds the staged value, and listData.selectedModelId is
      // what the model list highlights. They have to change together.
      pending.ints[kPendingModelKey] = model;
      listData.selectedModelId = model;
      CommonListTail();
      break;
    }
    case kPanelBrand: {
      Int32 brand = 0;
      if (!GetInt32(kPanelBrand, brand)) brand = 0;
      pending.ints[kPendingBrandKey] = brand;
      // Model 0 is passed because the old model belongs to the previous brand. The brand's first
      // model is then staged in its place, or 0 when the brand has none.
      listData.Rebuild(brand, 0);
      const Int32 first = listData.FirstModelId();
      pending.ints[kPendingModelKey] = first;
      if (first != 0) {
        listData.SelectModel(first);
      } else {
        listData.selectedModelId = 0;
      }
      // The lists' minimum heights follow their row counts, which the new brand has changed.
      LayoutChanged(kPanelDatabaseGroup);
      CommonListTail();
      break;
    }
    case kPanelLensType: {
      // Flushing the group discards its gadgets, so the typed fields are taken into pending first.
      RecordEdits(true);
      Int32 lens = 0;
      if (!GetInt32(kPanelLensType, lens)) lens = 0;
      pending.ints[kPendingLensTypeKey] = lens;
      LayoutFlushGroup(kPanelCustomGroup);
      BuildCustomFieldGrid();
      LayoutChanged(kPanelScrollGroup);
      LoadGadgets(true);
      break;
    }
    case kPanelApply: {
      // Read before SnapshotBaseline replaces it. With baseline brand 3 and staged brand 7 held
      // back, the baseline returns to 3 and the difference remains.
      const Int32 baseBrand = pending.BaseInt(kPendingBrandKey);
      Apply();
      RecordEdits(customMode);
      SnapshotBaseline();
      // An unwritten brand stays pending, so the caption still counts it.
      if (brandHeldBack) pending.baseInts[kPendingBrandKey] = baseBrand;
      break;
    }
    case kPanelClose: {
      const Int32 n = PendingCount();
      if (n > 0) {
        DumpPending();
        const std::string question =
            "Close without applying " + std::to_string(n) + (n == 1 ? " change?" : " changes?");
        // Declining leaves the window open and the staged edits untouched.
        if (!QuestionDialog(String(question))) break;
      }
      Close();
      return true;
    }
    default:
      handled = false;
      break;
  }
  if (!busy) UpdateApplyButton();
  return handled;
}

void ProjectorConfigDialog::CommonListTail() {
  seriesList.Redraw();
  modelList.Redraw();
  UpdateSpecCard();
  UpdateApplyButton();
}

// ---- The one panel and its opener ----

ProjectorConfigDialog& ConfigPanel() {
  static ProjectorConfigDialog panel;
  return panel;
}

Bool OpenConfigPanel(BaseObject* projector) {
  ProjectorConfigDialog& panel = ConfigPanel();
  if (projector) {
    // Asking for the projector that is already bound keeps its staged edits. Binding comes before
    // Open so that CreateLayout builds the right mode; if the window is up, BindProjector
    // refreshes it.
    if (projector != panel.BoundProjector()) panel.BindProjector(projector);
  } else {
    BaseObject* active = ActiveProjector();
    if (active != panel.BoundProjector()) panel.BindProjector(active);
    panel.UpdateHeader();
  }
  if (panel.IsOpen()) return true;
  return panel.Open(DLG_TYPE_ASYNC, kConfigPanelPluginId, -2, -2, kConfigPanelWidth, kConfigPanelHeight);
}

Bool RestoreConfigPanelLayout(void* layoutData) {
  ProjectorConfigDialog& panel = ConfigPanel();
  if (panel.IsOpen()) return true;
  BaseObject* active = ActiveProjector();
  if (active != panel.BoundProjector()) panel.BindProjector(active);
  panel.UpdateHeader();
  return panel.RestoreLayout(kConfigPanelPluginId, 0, layoutData);
}

std::vector<BaseObject*> CollectSelectedProjectors() {
  std::vector<BaseObject*> out;
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return out;
  for (BaseObject* op : doc->GetActiveObjects()) {
    if (op && op->GetType() == kProjectorId) out.push_back(op);
  }
  return out;
}

}  // namespace cinema
