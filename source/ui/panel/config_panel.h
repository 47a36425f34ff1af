// The floating "Projector Configuration" panel: one process-wide non-modal dialog bound to one
// projector object, with a database mode (catalogue brand, series and model) and a custom mode (25
// typed fields), eye toggles for the Attribute Manager's visibility, and Apply, which writes the
// staged values into the selected projectors. The dialog's members are defined across several
// files: the shell in config_panel.cpp, the pending values in pending_changes.cpp, the mode layouts
// and eyes in config_layouts.cpp, the brand combobox in model_list_areas.cpp, Apply in
// config_apply.cpp, the header and card in config_header.cpp. Host GUI thread only.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "cinema/cinema.h"
#include "cinema/custom_gui.h"
#include "ui/panel/config_header.h"
#include "ui/panel/config_layouts.h"
#include "ui/panel/model_list_areas.h"
#include "ui/panel/model_list_data.h"
#include "ui/panel/pending_changes.h"

namespace cinema {

// Gadget ids of the panel.
inline constexpr Int32 kPanelType = 1000;           // combobox "From database" (0) / "Custom" (1)
inline constexpr Int32 kPanelScrollGroup = 1002;    // scroll group of the custom content
inline constexpr Int32 kPanelCustomGroup = 1003;    // custom-mode content inside 1002
inline constexpr Int32 kPanelHeader = 1004;         // ConfigHeaderArea
inline constexpr Int32 kPanelSpecCard = 1005;       // SpecCardArea
inline constexpr Int32 kPanelModelList = 1006;      // ModelListArea
inline constexpr Int32 kPanelShowAllEye = 1007;     // the panel-wide "Show all" eye
inline constexpr Int32 kPanelDatabaseGroup = 1008;  // database-mode content inside 1015
inline constexpr Int32 kPanelSeriesList = 1009;     // SeriesListArea
inline constexpr Int32 kPanelBrand = 1010;          // brand combobox (value = brand id)
inline constexpr Int32 kPanelModelKey = 1011;       // working-value key of the model (no gadget)
inline constexpr Int32 kPanelListsGroup = 1012;     // series and model lists side by side
inline constexpr Int32 kPanelBrandLabel = 1013;     // "Brand:"
inline constexpr Int32 kPanelTopGroup = 1014;       // type and brand rows
inline constexpr Int32 kPanelModeGroup = 1015;      // holds 1008 and 1002
inline constexpr Int32 kPanelLensType = 1131;       // custom lens type combobox
inline constexpr Int32 kPanelApply = 1200;
inline constexpr Int32 kPanelClose = 1201;
inline constexpr Int32 kPanelFirstDynamicId = 6000;  // eye areas made at run time

// Eye ids that stand for more than one eye.
inline constexpr Int32 kEyeShowAll = 2020;
inline constexpr Int32 kEyeSectionFirst = 2001;
inline constexpr Int32 kEyeSectionLast = 2004;

// The window: command and dialog id 1069549, default size 380 x 360 at the host's placement code.
inline constexpr Int32 kConfigPanelPluginId = 1069549;
inline constexpr Int32 kConfigPanelWidth = 380;
inline constexpr Int32 kConfigPanelHeight = 360;

class ProjectorConfigDialog : public GeDialog {
 public:
  // Unbound, busy, no layout; loads the working values of no projector (database mode, every eye
  // open) and takes them as the baseline.
  ProjectorConfigDialog();
  ~ProjectorConfigDialog() override;

  // ---- Host slots (config_panel.cpp) ----
  Bool CreateLayout() override;
  Bool InitValues() override;
  // Change message 604: follows the active object (binds a projector, unbinds anything else) and
  // updates the header. Always true.
  Bool CoreMessage(Int32 id, const BaseContainer& msg) override;
  // Ignored (true) while busy; false for ids it does not handle. The Apply button follows every
  // command unless busy.
  Bool Command(Int32 id, const BaseContainer& msg) override;
  // The window goes (any close): the gadget tree with it, so gadget operations wait for the next
  // CreateLayout. The host's own close never asks.
  void DestroyWindow() override;

  // ---- Dialog shell (config_panel.cpp) ----
  // The bound projector, null when none is bound or it was deleted since.
  BaseObject* BoundProjector() const;
  // Binds `projector` (null: none), loads its values, takes them as the baseline and refreshes;
  // unapplied edits are dropped without a question.
  void BindProjector(BaseObject* projector);
  // Rebuilds the brand combobox and the two mode groups for the current mode. Groups 1008 and 1003
  // are flushed before the eye areas are destroyed, and only the current mode is built, so the
  // Show-all eye 1007 is attached once.
  void RebuildLayout();
  // Rebuild and reload after a mode or projector change; nothing before the layout exists.
  void Refresh();
  // Caption "Apply" / "Apply (n)" and enabling of 1200; nothing before the layout exists.
  void UpdateApplyButton();
  // After a model or brand pick: both lists redraw, then the card and the Apply button.
  void CommonListTail();

  // ---- Pending changes (pending_changes.cpp) ----
  void LoadFromProjector();
  void SnapshotBaseline();
  void LoadGadgets(Bool custom);
  void RecordEdits(Bool custom);
  Int32 PendingCount();
  void DumpPending();
  void SetGroupEyes(Int32 section, Bool open);

  // Working type, brand and model (0 when absent).
  Int32 WorkingType() const;
  Int32 WorkingModel() const;

  // ---- Mode layouts and eyes (config_layouts.cpp) ----
  // Fill the current group (1008 / 1003), which the caller has flushed.
  void BuildDatabaseLayout();
  void BuildCustomFieldGrid();
  void UpdateModeVisibility();
  Bool IsEyeOpen(Int32 eyeId) const;
  // Toggles, redraws the eyes and refreshes the Apply button.
  void ToggleEye(Int32 eyeId);
  void AddShowAllRow();
  void AddTabEyeRow(Int32 eyeId, const String& label);
  void AddSectionShowAllRow(Int32 sectionId);
  void AddFieldRow(Int32 eyeId, const String& label, Int32 kind, Int32 gadgetId);
  // Destroys the eye areas of the last build (their groups must be flushed first); ids restart at 6000.
  void DestroyEyeAreas();
  // Redraws the Show-all eye and every eye area.
  void RedrawEyes();

  // ---- Brand combobox (model_list_areas.cpp) ----
  void FillBrandCombo();

  // ---- Apply (config_apply.cpp) ----
  // Writes the working values into the selected projectors (else the bound one) and sends each
  // MsgProjectorConfigApplied with its previous model. No undo step.
  void Apply();

  // ---- Header and card (config_header.cpp) ----
  void UpdateHeader();
  void UpdateSpecCard();

  // ---- Members, in the design's order; the dialog's files and tests use them directly ----
  BaseLink* boundProjector = nullptr;  // owned link; reads null once the object is deleted
  Bool layoutBuilt = false;
  Bool busy = true;
  Bool customMode = false;
  Int32 lensType = 0;
  ConfigHeaderArea headerArea;
  std::deque<std::unique_ptr<EyeToggleArea>> eyeAreas;
  EyeToggleArea showAllEye;
  Int32 nextGadgetId = kPanelFirstDynamicId;
  SpecCardArea specCard;
  ModelListData listData;
  SeriesListArea seriesList;
  ModelListArea modelList;
  PendingChanges pending;
  // The last Apply left a chosen brand unwritten because none of its models was chosen.
  Bool brandHeldBack = false;
};

// The one panel of the process, constructed on first use (thread-safe static); null never.
ProjectorConfigDialog& ConfigPanel();
// Opens the panel on `projector` (null: the active object when it is a projector). True when it was
// open already; otherwise the host's result of opening it (non-modal, id 1069549).
Bool OpenConfigPanel(BaseObject* projector);
// Restores the panel into the host's layout (binding the active projector); true when open already.
Bool RestoreConfigPanelLayout(void* layoutData);
// The active document's selected projector objects in the host's order; empty without a document.
std::vector<BaseObject*> CollectSelectedProjectors();

}  // namespace cinema
