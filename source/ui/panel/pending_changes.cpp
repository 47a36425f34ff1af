// The configuration panel's pending changes: the tables, loading from a projector's container, the
// percent rule, counting, recording and the dump line (host-free), then the dialog's members that
// tie them to its gadgets and its bound projector.
#include "ui/panel/pending_changes.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "cinema/console.h"
#include "cinema/nodes.h"
#include "projector/projector_params.h"
#include "ui/panel/config_layouts.h"
#include "ui/panel/config_panel.h"
#include "ui/panel/model_list_areas.h"
#include "ui/panel/model_list_data.h"

namespace cinema {

namespace {

// Projector parameters the loading reads besides the rows.
constexpr Int32 kParamVisibleFields = 5011;
constexpr Int32 kParamBrand = 1001;
constexpr Int32 kParamModel = 1002;
// The frame switch is loaded from these two together: mode 1 means on, mode 0 defers to
// kParamEnableFrame, and other modes mean off.
constexpr Int32 kParamFrameMode = 7030;
constexpr Int32 kParamEnableFrame = 5301;

// The eyes that kShowAll covers outside custom mode. In custom mode it covers the members of the
// four sections instead.
constexpr Int32 kTabEyes[] = {1020, 1021, 1022, 1023};
constexpr Int32 kBodyEyes[] = {1301, 1302, 1303};
constexpr Int32 kMatrixEyes[] = {1304, 1305, 1306};
constexpr Int32 kOpticsEyes[] = {1307, 1308, 1309, 1310, 1311, 1312, 1313,
                                 1314, 1315, 1316, 1317, 1328, 1329, 1330};
constexpr Int32 kFrameEyes[] = {1318, 1319, 1320, 1321, 1322};
// A group id without a stored state of its own. It is in neither the eye table nor the section
// table, so code handling groups tests for it separately.
constexpr Int32 kShowAll = 2020;

// Largest value the projector reads as half image sizes; larger inputs are percents.
constexpr Float kPercentThreshold = 10.0;
// Float differences up to this size do not count as edits, which absorbs rounding on the way
// through a gadget.
constexpr Float kFloatTolerance = 1e-6;

std::vector<Int32> CoveredEyes(Bool customMode) {
  if (!customMode) return {std::begin(kTabEyes), std::end(kTabEyes)};
  std::vector<Int32> ids;
  for (const EyeSection& s : EyeSections()) ids.insert(ids.end(), s.members, s.members + s.memberCount);
  return ids;
}

// customMode matters only for kShowAll; a section has the same members in both modes. An id that
// is no group gives an empty list.
std::vector<Int32> GroupMembers(Int32 eyeId, Bool customMode) {
  if (eyeId == kShowAll) return CoveredEyes(customMode);
  if (const EyeSection* s = FindEyeSection(eyeId)) return {s->members, s->members + s->memberCount};
  return {};
}

Bool BaseVisible(const PendingChanges& pending, Int32 eyeId) {
  const auto it = pending.baseBools.find(eyeId);
  // A missing baseline counts as open, the same rule as in IsEyeVisible, so an eye absent from
  // both maps is no difference.
  return it == pending.baseBools.end() || it->second;
}

// "%.6f" in the C locale, sized to the value (1e300 has 301 digits before the point).
std::string FixedSix(Float value) {
  // to_chars ignores the locale and fails only when the buffer is too small, so doubling always
  // ends. 1e300 needs 308 characters and fits once the buffer has grown from 32 to 512.
  std::string out(32, '\0');
  for (;;) {
    const auto r = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, 6);
    if (r.ec == std::errc()) {
      out.resize(static_cast<size_t>(r.ptr - out.data()));
      return out;
    }
    out.resize(out.size() * 2);
  }
}

// A custom row's reading, or `unread` when the panel could not read its gadget.
template <typename Value>
Value ReadingOr(const std::map<Int32, Value>& readings, Int32 gadgetId, const Value& unread) {
  const auto it = readings.find(gadgetId);
  return it != readings.end() ? it->second : unread;
}

// A float row's reading with the percent rule on the shift limits, or `unread`.
Float FloatReadingOr(const PanelReadings& readings, Int32 gadgetId, Float unread) {
  const auto it = readings.floats.find(gadgetId);
  if (it == readings.floats.end()) return unread;
  return IsPercentGadget(gadgetId) ? ApplyPercentRule(it->second) : it->second;
}

// Walks the differences in table order; `entry` gets each dump entry ("" for the model, which is
// counted but has no entry).
template <typename Visit>
void ForEachDifference(const PendingChanges& pending, const PanelReadings& readings, Bool customMode, Int32 lensType,
                       Visit&& entry) {
  const Int32 baseType = pending.BaseInt(kPendingTypeKey);
  // Readings are compared with the baseline, not the working value, so an edit already recorded
  // still counts. A type that was not read stands for its baseline.
  if ((readings.hasType ? readings.type : baseType) != baseType) entry(std::string(" TYPE"));
  for (const EyeVisibilityRow& eye : EyeVisibilityTable()) {
    // Eyes have no reading: toggling writes straight into the working values, so those are
    // compared with the baseline.
    if (IsEyeVisible(pending, eye.eyeId) != BaseVisible(pending, eye.eyeId))
      entry(" eye:" + std::to_string(eye.eyeId));
  }
  if (!customMode) {
    // The model is compared from the working values too, as the readings carry only a brand. The
    // empty entry raises the count and adds nothing to the dump.
    if (pending.Int(kPendingModelKey) != pending.BaseInt(kPendingModelKey)) entry(std::string());
    const Int32 base = pending.BaseInt(kPendingBrandKey);
    if (readings.hasBrand && readings.brand != base)
      entry(" int:" + std::to_string(kPendingBrandKey) + "[" + std::to_string(base) + "|" +
            std::to_string(readings.brand) + "]");
    return;
  }
  for (const CustomFieldRow& row : CustomFieldTable()) {
    // A field that does not apply to the lens type is skipped here and in RecordReadings, so it
    // neither counts nor gets overwritten.
    if (!RowApplies(row.gadgetId, lensType)) continue;
    const std::string id = std::to_string(row.gadgetId);
    switch (row.valueType) {
      case kFieldInt: {
        const auto it = readings.ints.find(row.gadgetId);
        const Int32 base = pending.BaseInt(row.gadgetId);
        if (it != readings.ints.end() && it->second != base)
          entry(" int:" + id + "[" + std::to_string(base) + "|" + std::to_string(it->second) + "]");
        break;
      }
      case kFieldFloat: {
        const Float base = pending.BaseFloat(row.gadgetId);
        // An unread gadget counts as its baseline.
        const Float current = FloatReadingOr(readings, row.gadgetId, base);
        // A baseline of 30 and a reading of 31.5 on gadget 1112 give "
        // flt:1112[30.000000|31.500000]".
        if (std::fabs(current - base) > kFloatTolerance)
          entry(" flt:" + id + "[" + FixedSix(base) + "|" + FixedSix(current) + "]");
        break;
      }
      case kFieldBool: {
        const auto it = readings.bools.find(row.gadgetId);
        // The id alone is enough, because a changed bool can only be the opposite of its baseline.
        if (it != readings.bools.end() && it->second != pending.BaseBool(row.gadgetId)) entry(" bool:" + id);
        break;
      }
      case kFieldText: {
        const String base = pending.BaseText(row.gadgetId);
        const String current = ReadingOr(readings.texts, row.gadgetId, base);
        if (current != base) entry(" str:" + id + "[" + base.ToUtf8() + "|" + current.ToUtf8() + "]");
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

// ---- Tables ------------------------------------------------------------------------------------

const std::array<CustomFieldRow, 25>& CustomFieldTable() {
  // Each row gives value type, gadget id, container parameter, then the float, int and bool
  // defaults, of which only the one matching the type is used. Row order is also the order of the
  // dump entries. The gadget id doubles as the key in the value maps, so it must be unique.
  static const std::array<CustomFieldRow, 25> rows = {{
      {kFieldFloat, 1112, 5102, 30, 0, false},   {kFieldFloat, 1113, 5103, 20, 0, false},
      {kFieldFloat, 1114, 5104, 50, 0, false},   {kFieldInt, 1121, 5001, 0, 1920, false},
      {kFieldInt, 1122, 5002, 0, 1080, false},   {kFieldFloat, 1123, 5003, 5000, 0, false},
      {kFieldInt, 1131, 5201, 0, 0, false},      {kFieldFloat, 1132, 5202, 16, 0, false},
      {kFieldFloat, 1133, 5203, 15, 0, false},   {kFieldFloat, 1143, 5211, 10, 0, false},
      {kFieldFloat, 1144, 5212, 10, 0, false},   {kFieldFloat, 1145, 5213, 0, 0, false},
      {kFieldFloat, 1134, 5204, 0, 0, false},    {kFieldFloat, 1135, 5205, 0, 0, false},
      {kFieldFloat, 1136, 5206, 1, 0, false},    {kFieldFloat, 1137, 5207, 1, 0, false},
      {kFieldFloat, 1138, 5208, 0.5, 0, false},  {kFieldFloat, 1139, 5209, 0.5, 0, false},
      {kFieldFloat, 1140, 5004, 0.8, 0, false},  {kFieldFloat, 1141, 5005, 1.5, 0, false},
      {kFieldBool, 1151, 5301, 0, 0, false},     {kFieldFloat, 1152, 5302, 36, 0, false},
      {kFieldFloat, 1153, 5303, 24, 0, false},   {kFieldFloat, 1154, 5304, 6, 0, false},
      {kFieldFloat, 1155, 5305, 3, 0, false},
  }};
  return rows;
}

const std::array<CustomFieldRow, 2>& DatabaseFieldTable() {
  // These two keys are not searched by FindCustomFieldRow, so a missing brand or model reads as 0.
  static const std::array<CustomFieldRow, 2> rows = {{
      {kFieldInt, kPendingBrandKey, kParamBrand, 0, 0, false},
      {kFieldInt, kPendingModelKey, kParamModel, 0, 0, false},
  }};
  return rows;
}

const CustomFieldRow* FindCustomFieldRow(Int32 gadgetId) {
  // Null for eye ids and other keys outside the table; the value getters then use their general
  // fallback instead of a row default.
  for (const CustomFieldRow& row : CustomFieldTable())
    if (row.gadgetId == gadgetId) return &row;
  return nullptr;
}

const std::array<EyeVisibilityRow, 29>& EyeVisibilityTable() {
  // Built once on first use. A row holds the eye id, its bit in the visibility mask and, where
  // that bit is 0, the bool parameter that stores the eye instead.
  static const std::array<EyeVisibilityRow, 29> rows = [] {
    std::array<EyeVisibilityRow, 29> r{};
    r[0] = {1020, 1, 0};
    r[1] = {1021, 2, 0};
    r[2] = {1022, 4, 0};
    r[3] = {1023, 0, 9004};
    // Covers 1301 to 1322 with bits 4 to 25: k = 0 gives 1301 with value 16, and k = 21 gives 1322
    // in slot 25 with 1 << 25. The slots must stay contiguous with the fixed rows on either side.
    for (Int32 k = 0; k <= 21; ++k) r[4 + k] = {1301 + k, Int32(1) << (k + 4), 0};
    r[26] = {1328, 0, 9001};
    r[27] = {1329, 0, 9002};
    r[28] = {1330, 0, 9003};
    return r;
  }();
  return rows;
}

const std::array<EyeSection, 4>& EyeSections() {
  // Sections point at the static id arrays and own nothing. The counts come from std::size, so
  // adding an id to an array is enough to extend its section.
  static const std::array<EyeSection, 4> sections = {{
      {2001, "Projector body", kBodyEyes, Int32(std::size(kBodyEyes))},
      {2002, "Matrix", kMatrixEyes, Int32(std::size(kMatrixEyes))},
      {2003, "Optics", kOpticsEyes, Int32(std::size(kOpticsEyes))},
      {2004, "Frame", kFrameEyes, Int32(std::size(kFrameEyes))},
  }};
  return sections;
}

const EyeSection* FindEyeSection(Int32 sectionId) {
  for (const EyeSection& s : EyeSections())
    if (s.sectionId == sectionId) return &s;
  return nullptr;
}

// ---- Working and baseline values ---------------------------------------------------------------

void PendingChanges::SnapshotBaseline() {
  // The maps are copied whole, including which keys are absent, so right after this call the
  // working and baseline getters agree for every key.
  baseFloats = floats;
  baseInts = ints;
  baseBools = bools;
  baseTexts = texts;
}

namespace {

// A stored value wins even when it is 0; only an absent key takes the default. Key 1121 without an
// entry reads 1920, and a key outside the custom table reads 0.
Int32 IntOf(const std::map<Int32, Int32>& map, Int32 key) {
  const auto it = map.find(key);
  if (it != map.end()) return it->second;
  const CustomFieldRow* row = FindCustomFieldRow(key);
  return row ? row->intDefault : 0;
}

// Works like IntOf with the row's float default: key 1112 without an entry reads 30.
Float FloatOf(const std::map<Int32, Float>& map, Int32 key) {
  const auto it = map.find(key);
  if (it != map.end()) return it->second;
  const CustomFieldRow* row = FindCustomFieldRow(key);
  return row ? row->floatDefault : 0.0;
}

// A missing bool is its row's default for a field, open for an eye.
Bool BoolOf(const std::map<Int32, Bool>& map, Int32 key) {
  const auto it = map.find(key);
  if (it != map.end()) return it->second;
  const CustomFieldRow* row = FindCustomFieldRow(key);
  return row ? row->boolDefault : true;
}

// Text has no default column, so an absent key reads as an empty string.
String TextOf(const std::map<Int32, String>& map, Int32 key) {
  const auto it = map.find(key);
  return it != map.end() ? it->second : String();
}

}  // namespace

// The working and baseline getters share one lookup each, so a key absent from both maps reads the
// same on both sides and is not taken for an edit. None of them inserts a key.
Int32 PendingChanges::Int(Int32 key) const { return IntOf(ints, key); }
Float PendingChanges::FloatValue(Int32 key) const { return FloatOf(floats, key); }
Bool PendingChanges::BoolValue(Int32 key) const { return BoolOf(bools, key); }
String PendingChanges::Text(Int32 key) const { return TextOf(texts, key); }
Int32 PendingChanges::BaseInt(Int32 key) const { return IntOf(baseInts, key); }
Float PendingChanges::BaseFloat(Int32 key) const { return FloatOf(baseFloats, key); }
Bool PendingChanges::BaseBool(Int32 key) const { return BoolOf(baseBools, key); }
String PendingChanges::BaseText(Int32 key) const { return TextOf(baseTexts, key); }

// ---- Rules -------------------------------------------------------------------------------------

Bool RowApplies(Int32 gadgetId, Int32 lensType) {
  // With lens type 0 none of 1143 to 1145 applies, with 1 it is 1143 and 1145, and with 2 all
  // three. Every other gadget applies to every lens type.
  if ((gadgetId == 1143 || gadgetId == 1145) && lensType == 0) return false;
  if (gadgetId == 1144 && lensType != 2) return false;
  return true;
}

Bool IsPercentGadget(Int32 gadgetId) { return gadgetId >= 1136 && gadgetId <= 1139; }

Float ApplyPercentRule(Float value) {
  // Written as a negated comparison because NaN fails every comparison and would pass a plain
  // value < 0 test.
  if (!(value >= 0)) return 0;  // negative or NaN
  // 50 becomes 0.5, 10 stays 10, and 2000 becomes 20 and is capped at 10. Results never exceed 10,
  // so applying the rule again changes nothing; it runs both on loading and on reading gadgets.
  if (value > kPercentThreshold) return std::fmin(value / 100.0, kPercentThreshold);
  return value;
}

// ---- Loading -----------------------------------------------------------------------------------

void LoadPendingFromContainer(PendingChanges& pending, const BaseContainer* data) {
  // All eyes start open, which is also the final state when there is no container.
  for (const EyeVisibilityRow& eye : EyeVisibilityTable()) pending.bools[eye.eyeId] = true;
  if (!data) {
    // Without a container only the eyes and the type are set; the other keys are left as they
    // were.
    pending.ints[kPendingTypeKey] = 0;
    return;
  }
  pending.ints[kPendingTypeKey] = IsCustomProjector(data) ? 1 : 0;

  const UInt32 stored = static_cast<UInt32>(data->GetInt32(kParamVisibleFields));
  // A mask of 0, which is also what an absent parameter reads as, means that every eye is open.
  // Unsigned arithmetic keeps the bit tests free of sign effects.
  const UInt32 bits = stored == 0 ? ~UInt32(0) : stored;
  for (const EyeVisibilityRow& eye : EyeVisibilityTable()) {
    // A mask of 20 is 4 + 16, so 1022 and 1301 are open while 1020 and 1021 are closed. Eyes
    // without a bit read their own bool parameter and are open when it is missing.
    if (eye.bit != 0) pending.bools[eye.eyeId] = (bits & static_cast<UInt32>(eye.bit)) != 0;
    else pending.bools[eye.eyeId] = data->GetBool(eye.boolParameter, true);
  }

  pending.ints[kPendingBrandKey] = data->GetInt32(kParamBrand);
  pending.ints[kPendingModelKey] = data->GetInt32(kParamModel);

  for (const CustomFieldRow& row : CustomFieldTable()) {
    switch (row.valueType) {
      case kFieldInt: {
        const Int32 v = data->GetInt32(row.parameterId);
        // For integers 0 stands for not set: a stored 0 for parameter 5001 loads as 1920. This
        // differs from floats, where a stored 0 is kept.
        pending.ints[row.gadgetId] = v == 0 ? row.intDefault : v;
        break;
      }
      case kFieldFloat: {
        // A stored 0 is a value (a lens flush with the body); only a missing or broken one is not.
        const Float v = data->GetFloat(row.parameterId);
        if (!data->GetData(row.parameterId) || !std::isfinite(v)) pending.floats[row.gadgetId] = row.floatDefault;
        else pending.floats[row.gadgetId] = IsPercentGadget(row.gadgetId) ? ApplyPercentRule(v) : v;
        break;
      }
      case kFieldBool: {
        if (row.parameterId == kParamEnableFrame) {
          const Int32 mode = data->GetInt32(kParamFrameMode);
          // Mode 2, for example, loads as off even when the older of the two values read here,
          // kParamEnableFrame, is true.
          pending.bools[row.gadgetId] = mode == 1 || (mode == 0 && data->GetBool(kParamEnableFrame));
        } else {
          // GetData tells a missing parameter from a stored false, which GetBool alone cannot do.
          pending.bools[row.gadgetId] =
              data->GetData(row.parameterId) ? data->GetBool(row.parameterId) : row.boolDefault;
        }
        break;
      }
      case kFieldText:
        pending.texts[row.gadgetId] = data->GetString(row.parameterId);
        break;
      default:
        break;
    }
  }
}

// ---- Counting, dumping, recording --------------------------------------------------------------

Int32 CountPending(const PendingChanges& pending, const PanelReadings& readings, Bool customMode, Int32 lensType) {
  Int32 count = 0;
  // Counting and dumping share one walk, so both follow the same rules. A changed model is the one
  // case that is counted without showing in the dump.
  ForEachDifference(pending, readings, customMode, lensType, [&count](const std::string&) { ++count; });
  return count;
}

std::string FormatPendingDump(const PendingChanges& pending, const PanelReadings& readings, Bool customMode,
                              Int32 lensType) {
  // Entries bring their own leading space. A changed type and one toggled eye give "[QV] pending:
  // TYPE eye:1020".
  std::string line = "[QV] pending:";
  ForEachDifference(pending, readings, customMode, lensType, [&line](const std::string& e) { line += e; });
  return line;
}

void RecordReadings(PendingChanges& pending, const PanelReadings& readings, Bool customMode, Int32 lensType) {
  // Only working values are written. The baseline stays, so a recorded edit remains pending until
  // the next snapshot.
  if (readings.hasType) pending.ints[kPendingTypeKey] = readings.type;
  if (!customMode) {
    if (readings.hasBrand) pending.ints[kPendingBrandKey] = readings.brand;
    // The custom fields keep their working values here, so edits made in custom mode are not lost
    // by recording in the other mode.
    return;
  }
  for (const CustomFieldRow& row : CustomFieldTable()) {
    if (!RowApplies(row.gadgetId, lensType)) continue;
    // An unread gadget keeps its pending value.
    const Int32 id = row.gadgetId;
    switch (row.valueType) {
      // When the gadget was not read and no working value exists either, the getter supplies the
      // row's default, and that default is then stored.
      case kFieldInt: pending.ints[id] = ReadingOr(readings.ints, id, pending.Int(id)); break;
      case kFieldFloat: pending.floats[id] = FloatReadingOr(readings, id, pending.FloatValue(id)); break;
      case kFieldBool: pending.bools[id] = ReadingOr(readings.bools, id, pending.BoolValue(id)); break;
      case kFieldText: pending.texts[id] = ReadingOr(readings.texts, id, pending.Text(id)); break;
      default: break;
    }
  }
}

// ---- Eyes --------------------------------------------------------------------------------------

Bool IsEyeVisible(const PendingChanges& pending, Int32 eyeId) {
  const auto it = pending.bools.find(eyeId);
  // An eye without an entry is visible, so the map need not hold every eye.
  return it == pending.bools.end() || it->second;
}

Bool IsEyeOpenInMode(const PendingChanges& pending, Int32 eyeId, Bool customMode) {
  // A single eye answers for itself. A section or kShowAll is open only when every member is, so
  // one hidden member makes the group read as closed.
  if (eyeId != kShowAll && !FindEyeSection(eyeId)) return IsEyeVisible(pending, eyeId);
  for (Int32 id : GroupMembers(eyeId, customMode))
    if (!IsEyeVisible(pending, id)) return false;
  return true;
}

void ToggleEyeInMode(PendingChanges& pending, Int32 eyeId, Bool customMode) {
  if (eyeId != kShowAll && !FindEyeSection(eyeId)) {
    // The first toggle of an eye without an entry stores false, since a missing entry reads as
    // visible.
    pending.bools[eyeId] = !IsEyeVisible(pending, eyeId);
    return;
  }
  // A group with any hidden member opens completely; an all-open group closes completely.
  const Bool open = !IsEyeOpenInMode(pending, eyeId, customMode);
  // The target state was fixed before this loop. Asking again for each member would see the ones
  // already changed and could flip the decision midway.
  for (Int32 id : GroupMembers(eyeId, customMode)) pending.bools[id] = open;
}

void SetSectionEyes(PendingChanges& pending, Int32 sectionId, Bool open) {
  const EyeSection* s = FindEyeSection(sectionId);
  // kShowAll is not a section, so it does nothing here, like any unknown id.
  if (!s) return;
  for (Int32 i = 0; i < s->memberCount; ++i) pending.bools[s->members[i]] = open;
}

// ---- The dialog's members ----------------------------------------------------------------------

void ProjectorConfigDialog::LoadFromProjector() {
  BaseObject* projector = BoundProjector();
  // An unbound panel passes null, which loads the type as 0 and all eyes as open.
  LoadPendingFromContainer(pending, projector ? projector->GetDataInstance() : nullptr);
}

void ProjectorConfigDialog::SnapshotBaseline() { pending.SnapshotBaseline(); }

// Pushes the working values out to the gadgets and is the counterpart of RecordEdits. Edits not
// yet recorded should be recorded first, or the written values replace them.
void ProjectorConfigDialog::LoadGadgets(Bool custom) {
  if (custom) {
    WriteFieldGadgets(*this, pending);
  } else {
    SetInt32(kPanelBrand, pending.Int(kPendingBrandKey));
    // Must come before the two redraws, because the lists draw from listData.
    listData.Rebuild(pending.Int(kPendingBrandKey), pending.Int(kPendingModelKey));
    seriesList.Redraw();
    modelList.Redraw();
  }
  RedrawEyes();
}

void ProjectorConfigDialog::RecordEdits(Bool custom) {
  // The mode is the caller's argument, not the customMode member, so gadgets can be recorded for
  // the mode the caller names.
  RecordReadings(pending, ReadPanelGadgets(*this, custom, lensType), custom, lensType);
}

Int32 ProjectorConfigDialog::PendingCount() {
  // Before the layout is built there are no gadgets to read, and without a projector there is
  // nothing the edits could belong to, so the count is 0.
  if (!layoutBuilt || !BoundProjector()) return 0;
  return CountPending(pending, ReadPanelGadgets(*this, customMode, lensType), customMode, lensType);
}

void ProjectorConfigDialog::DumpPending() {
  // The same condition as in PendingCount, so no line is printed where that reports 0 for lack of
  // a layout or projector.
  if (!layoutBuilt || !BoundProjector()) return;
  GePrint(FormatPendingDump(pending, ReadPanelGadgets(*this, customMode, lensType), customMode, lensType));
}

void ProjectorConfigDialog::SetGroupEyes(Int32 section, Bool open) {
  SetSectionEyes(pending, section, open);
  // SetSectionEyes changes only the data, so the eyes have to be redrawn to show the new state.
  RedrawEyes();
}

}  // namespace cinema
