// The configuration panel's two mode layouts: the database group 1008 (lists, card, tab eyes) and
// the custom field grid in group 1003 (Show all, four titled sections of eye, label and value rows),
// the eye toggle areas, the mode visibility, the tab names from the projector's description, and the
// gadget side of the pending changes (writing working values into the grid, reading the gadgets).
// Relies on pending_changes.h for the tables. GUI thread only.
#pragma once

#include <deque>
#include <memory>

#include "cinema/cinema.h"
#include "cinema/custom_gui.h"
#include "cinema/gui.h"
#include "ui/pending_changes.h"

namespace cinema {

// Gadget ids of the panel that the layouts build into or switch.
constexpr Int32 kConfigTypeCombo = 1000;
constexpr Int32 kConfigCustomScroll = 1002;
constexpr Int32 kConfigCustomGroup = 1003;
constexpr Int32 kConfigCardArea = 1005;
constexpr Int32 kConfigModelListArea = 1006;
constexpr Int32 kConfigShowAllEye = 1007;
constexpr Int32 kConfigDatabaseGroup = 1008;
constexpr Int32 kConfigSeriesListArea = 1009;
constexpr Int32 kConfigBrandCombo = 1010;
constexpr Int32 kConfigListsGroup = 1012;
constexpr Int32 kConfigBrandLabel = 1013;
constexpr Int32 kConfigTopGroup = 1014;
constexpr Int32 kConfigModeGroup = 1015;
constexpr Int32 kConfigLensTypeCombo = 1131;
// Eye areas made by a build take ids from here on; each build starts again.
constexpr Int32 kFirstEyeAreaId = 6000;

// Kinds of a field row's value gadget.
enum FieldRowKind : Int32 {
  kFieldRowReal = 1,
  kFieldRowInteger = 2,
  kFieldRowCheckbox = 3,
};

// What an eye area asks and tells: the panel dialog implements it (the eye states live among its
// working values). Our choice: an interface instead of the dialog's class, so an eye area is usable
// and testable without a panel.
class EyeToggleOwner {
 public:
  virtual ~EyeToggleOwner() = default;
  virtual Bool IsEyeOpen(Int32 eyeId) = 0;
  virtual void ToggleEye(Int32 eyeId) = 0;
};

// One eye in front of a row: draws an open or closed eye from its owner's answer (open without an
// owner) and toggles it on a left click. Minimum size 20 x 16.
class EyeToggleArea : public GeUserArea {
 public:
  EyeToggleOwner* owner = nullptr;  // not owned; null until the dialog sets it
  Int32 eyeId = 0;

  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // A left click calls the owner's ToggleEye and answers true; anything else, or no owner, false.
  Bool InputEvent(const BaseContainer& msg) override;
};

// The dialog's members the builders use, by pointer (none owned here). eyeAreas and nextGadgetId
// are reset by each build; showAllEye (eye 2020) is attached as gadget 1007 in either mode.
struct ConfigLayoutParts {
  GeDialog* dialog = nullptr;
  EyeToggleOwner* owner = nullptr;
  EyeToggleArea* showAllEye = nullptr;
  std::deque<std::unique_ptr<EyeToggleArea>>* eyeAreas = nullptr;
  Int32* nextGadgetId = nullptr;
};

// Empties groups 1008 and 1003 (detaching every eye area and 1007), then destroys the eye areas.
// A rebuild calls it before building either mode, so no area is destroyed while a group still
// holds it and 1007 is attached once. Leaves no group open for building.
void FlushModeGroups(ConfigLayoutParts& parts);
// Destroys the eye areas made by the last build and restarts dynamic ids at 6000. The caller has
// emptied the groups that held them.
void DestroyEyeAreas(ConfigLayoutParts& parts);

// Row builders: one untitled BFH_SCALEFIT group each, added to the group being built.
// 1007 with the Show-all eye, then "Show all".
void AddShowAllRow(ConfigLayoutParts& parts);
// A new eye area (next dynamic id, owner and eyeId set) and the label.
void AddTabEyeRow(ConfigLayoutParts& parts, Int32 eyeId, const String& label);
// As AddTabEyeRow with the section id and the text "Show all".
void AddSectionShowAllRow(ConfigLayoutParts& parts, Int32 sectionId);
// Eye, label and value gadget: a checkbox for kind 3, a number field with arrows (70 wide) otherwise.
void AddFieldRow(ConfigLayoutParts& parts, Int32 eyeId, const String& label, Int32 kind, Int32 gadgetId);

// Fills the database group, which the caller has made the current group (LayoutFlushGroup(1008) or
// inside CreateLayout), and whose list data the caller has rebuilt and bound: group 1012 with the
// series list 1009 and the model list 1006, the card 1005 (minimum height 158), a separator and
// "Tabs visible in AM" with Show all and the eyes 1022 and 1023.
void BuildDatabaseLayout(ConfigLayoutParts& parts, GeUserArea& seriesList, GeUserArea& modelList, GeUserArea& specCard);
// Fills the custom group (made current by the caller): Show all, a separator and the four sections;
// the optics rows follow the working lens type. Returns that lens type (0 when absent).
Int32 BuildCustomFieldGrid(ConfigLayoutParts& parts, const PendingChanges& pending);

// Shows the database group, "Brand:" and its combobox, or the custom scroll group; with the layout
// built it then reports a layout change of 1014 and 1015.
void UpdateModeVisibility(GeDialog& dialog, Bool customMode, Bool layoutBuilt);
// Asks every eye area and the Show-all eye to repaint.
void RedrawEyes(ConfigLayoutParts& parts);

// The name of a group of the projector's description (4000, 6000); the fallback when the
// description or the group cannot be had.
String ResolveTabGroupName(Int32 groupId, const String& fallback);

// Every custom row's gadget gets its working value (the row default when missing): ints with the
// full int32 range and step 1, floats in -1e18..1e18, step 1, plain format, checkboxes their state.
// Rows without a gadget in the current grid change nothing.
void WriteFieldGadgets(GeDialog& dialog, const PendingChanges& pending);
// Reads combobox 1000 and, by mode, the applying custom rows at lensType or combobox 1010. A gadget
// that cannot be read is left out of the readings.
PanelReadings ReadPanelGadgets(GeDialog& dialog, Bool customMode, Int32 lensType);

}  // namespace cinema
