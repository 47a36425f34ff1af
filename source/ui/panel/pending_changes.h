// The configuration panel's pending changes: the working values it means to apply and the baseline
// they are counted against, the tables that tie its gadgets and eyes to the projector's parameters,
// the shift-limit percent rule, counting and the console dump line. Host-free: plain maps and
// tables over the host's value types; the gadget side is in config_layouts.h. GUI thread only.
#pragma once

#include <array>
#include <map>
#include <string>

#include "cinema/cinema.h"

namespace cinema {

// Kinds of value a custom field holds (the first column of the field table).
enum FieldValueType : Int32 {
  kFieldText = 0,
  kFieldInt = 1,
  kFieldFloat = 2,
  kFieldBool = 3,
};

// One typed field of custom mode: which gadget shows it and which projector parameter it writes.
// Every row's text default is the empty text.
struct CustomFieldRow {
  Int32 valueType;     // FieldValueType
  Int32 gadgetId;
  Int32 parameterId;   // projector description id
  Float floatDefault;
  Int32 intDefault;
  Bool boolDefault;
};

// The 25 rows of custom mode in table order (body, matrix, optics, frame).
const std::array<CustomFieldRow, 25>& CustomFieldTable();
// The two rows of database mode: gadget 1010 -> brand 1001, key 1011 -> model 1002, defaults 0.
const std::array<CustomFieldRow, 2>& DatabaseFieldTable();
// The custom row of a gadget id; null for any other id.
const CustomFieldRow* FindCustomFieldRow(Int32 gadgetId);

// One eye switch: its bit in parameter 5011, or 0 with the Bool parameter that holds it instead.
struct EyeVisibilityRow {
  Int32 eyeId;
  Int32 bit;            // 0 for 1023, 1328, 1329, 1330
  Int32 boolParameter;  // 9004, 9001, 9002, 9003 for those; 0 for the others
};
// The 29 eyes: 1020..1023 (tabs), 1301..1322, 1328..1330 (custom fields), in this order.
const std::array<EyeVisibilityRow, 29>& EyeVisibilityTable();

// A titled section of the custom grid and its member eyes.
struct EyeSection {
  Int32 sectionId;  // 2001..2004
  const char* title;
  const Int32* members;
  Int32 memberCount;
};
const std::array<EyeSection, 4>& EyeSections();
// The section with this id; null outside 2001..2004.
const EyeSection* FindEyeSection(Int32 sectionId);

// Keys of the int maps besides the int rows.
inline constexpr Int32 kPendingTypeKey = 1000;   // 0 database, 1 custom
inline constexpr Int32 kPendingBrandKey = 1010;  // brand id
inline constexpr Int32 kPendingModelKey = 1011;  // catalogue projector id
inline constexpr Int32 kPendingLensTypeKey = 1131;

// Working values and the baseline they are counted against, keyed by gadget or eye id. A missing
// eye counts as open; any other missing key as its row default (type, brand, model: 0).
class PendingChanges {
 public:
  std::map<Int32, Float> floats;
  std::map<Int32, Int32> ints;
  std::map<Int32, Bool> bools;
  std::map<Int32, String> texts;
  std::map<Int32, Float> baseFloats;
  std::map<Int32, Int32> baseInts;
  std::map<Int32, Bool> baseBools;
  std::map<Int32, String> baseTexts;

  // Baseline := a copy of each working map.
  void SnapshotBaseline();
  // Working values with the conventions above (row default, 0, open).
  Int32 Int(Int32 key) const;
  Float FloatValue(Int32 key) const;
  Bool BoolValue(Int32 key) const;
  String Text(Int32 key) const;
  Int32 BaseInt(Int32 key) const;
  Float BaseFloat(Int32 key) const;
  Bool BaseBool(Int32 key) const;
  String BaseText(Int32 key) const;
};

// Whether a custom row is shown, read and counted at a lens type (0 straight, 1 bent 90 degrees,
// 2 bent 180 degrees): L2 1143 and rotation 1145 need a bent lens, L3 1144 the 180-degree one.
Bool RowApplies(Int32 gadgetId, Int32 lensType);

// The shift limits 1136..1139 are in half image sizes; values above 10 are taken as percents.
Bool IsPercentGadget(Int32 gadgetId);
// Negative (or not finite) -> 0; above 10 -> divided by 100, capped at 10, so that applying the rule
// to its own result changes nothing.
Float ApplyPercentRule(Float value);

// Working values from a projector's parameters (null: no projector). Every eye opens first; without
// a container the type becomes 0 and the other keys keep what they held. A float row takes its
// default only when the parameter is absent or not finite (a stored 0 stays 0); an int row when it
// reads 0.
void LoadPendingFromContainer(PendingChanges& pending, const BaseContainer* data);

// What the panel's gadgets read at one moment. A key is present only when its gadget could be read.
struct PanelReadings {
  Bool hasType = false;
  Int32 type = 0;       // combobox 1000
  Bool hasBrand = false;
  Int32 brand = 0;      // combobox 1010
  std::map<Int32, Int32> ints;     // int rows by gadget id
  std::map<Int32, Float> floats;   // float rows, as read (before the percent rule)
  std::map<Int32, Bool> bools;
  std::map<Int32, String> texts;
};

// Number of differences between what the panel would apply (the readings, the working eyes and, in
// database mode, the working model) and the baseline. Rows that do not apply at lensType are skipped.
Int32 CountPending(const PendingChanges& pending, const PanelReadings& readings, Bool customMode, Int32 lensType);
// The console line of those differences, "[QV] pending:" followed by an entry per difference in table
// order (the model difference has none). Formatted in the C locale without fixed buffers.
std::string FormatPendingDump(const PendingChanges& pending, const PanelReadings& readings, Bool customMode,
                              Int32 lensType);
// Gadgets into working values: the type (when read), then in custom mode every applying row that
// could be read (percent rule on the shift limits), in database mode the brand (when read).
void RecordReadings(PendingChanges& pending, const PanelReadings& readings, Bool customMode, Int32 lensType);

// Eyes. Visible: no working entry, or true. IsEyeOpen answers for 2020 (every eye of the mode:
// 1020..1023 in database mode, the 25 field eyes in custom mode), the sections 2001..2004 and
// single eyes. ToggleEye: a group with a hidden member opens all, else hides all; a single eye flips.
Bool IsEyeVisible(const PendingChanges& pending, Int32 eyeId);
Bool IsEyeOpenInMode(const PendingChanges& pending, Int32 eyeId, Bool customMode);
void ToggleEyeInMode(PendingChanges& pending, Int32 eyeId, Bool customMode);
// Every member eye of a section := open; ids outside 2001..2004 change nothing.
void SetSectionEyes(PendingChanges& pending, Int32 sectionId, Bool open);

}  // namespace cinema
