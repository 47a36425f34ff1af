// The configuration panel's two mode layouts and eye toggles: the members of ProjectorConfigDialog
// that build the database group 1008 and the custom field grid in group 1003 are defined in
// config_layouts.cpp; this header adds the eye toggle area, the tab names from the projector's
// description and the gadget side of the pending changes (working values into the grid, gadget
// reads for counting and recording). Relies on pending_changes.h for the tables. GUI thread only.
#pragma once

#include "cinema/cinema.h"
#include "cinema/custom_gui.h"
#include "cinema/gui.h"
#include "ui/panel/pending_changes.h"

namespace cinema {

class ProjectorConfigDialog;

// Kinds of a field row's value gadget (ProjectorConfigDialog::AddFieldRow).
enum FieldRowKind : Int32 {
  kFieldRowReal = 1,
  kFieldRowInteger = 2,
  kFieldRowCheckbox = 3,
};

// One eye in front of a row: draws an open or closed eye from its owner's IsEyeOpen (open without
// an owner) and toggles it on a left click. Minimum size 20 x 16.
class EyeToggleArea : public GeUserArea {
 public:
  ProjectorConfigDialog* owner = nullptr;  // not owned; null until the dialog sets it
  Int32 eyeId = 0;

  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // A left click calls the owner's ToggleEye and answers true; anything else, or no owner, false.
  Bool InputEvent(const BaseContainer& msg) override;
};

// The name of a group of the projector's description (4000, 6000); the fallback when the
// description or the group cannot be had.
String ResolveTabGroupName(Int32 groupId, const String& fallback);

// Every custom row's gadget gets its working value (the row default when missing): ints with the
// full int32 range and step 1, floats in -1e18..1e18, step 1, plain format, checkboxes their state.
// Rows without a gadget in the current grid change nothing.
void WriteFieldGadgets(GeDialog& dialog, const PendingChanges& pending);
// Reads combobox 1000 and, by mode, the custom rows that apply at lensType or combobox 1010. A
// gadget that cannot be read is left out of the readings.
PanelReadings ReadPanelGadgets(GeDialog& dialog, Bool customMode, Int32 lensType);

}  // namespace cinema
