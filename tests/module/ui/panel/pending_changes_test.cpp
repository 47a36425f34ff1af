// The configuration panel's pending changes without a dialog: loading a projector's parameters
// (eye bits, percent rule, stored zeros, defaults, frame modes), counting against the baseline per
// mode and lens type, the console dump line, recording gadget readings and the eye groups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cinema/cinema.h"
#include "ui/panel/pending_changes.h"

using namespace cinema;

namespace {

// The working values of a projector container, taken as the baseline.
PendingChanges Loaded(const BaseContainer& data) {
  // The snapshot comes after the load, so working values and baseline start out equal and a count
  // of 0 is the starting point of each test that uses this.
  PendingChanges p;
  LoadPendingFromContainer(p, &data);
  p.SnapshotBaseline();
  return p;
}

// Readings that show exactly the working values of custom mode (what LoadGadgets writes).
PanelReadings ShowingWorking(const PendingChanges& p, Int32 lensType) {
  PanelReadings r;
  r.hasType = true;
  r.type = p.Int(kPendingTypeKey);
  for (const CustomFieldRow& row : CustomFieldTable()) {
    // Rows that don't apply get no reading, as if their gadgets were absent from the layout. Tests
    // that switch the lens type therefore ask for type 2, which has the optional rows.
    if (!RowApplies(row.gadgetId, lensType)) continue;
    if (row.valueType == kFieldInt) r.ints[row.gadgetId] = p.Int(row.gadgetId);
    if (row.valueType == kFieldFloat) r.floats[row.gadgetId] = p.FloatValue(row.gadgetId);
    if (row.valueType == kFieldBool) r.bools[row.gadgetId] = p.BoolValue(row.gadgetId);
  }
  return r;
}

TEST(PendingChangesTables, TablesHaveTheirSizesAndEverySectionEyeIsAFieldEye) {
  EXPECT_EQ(CustomFieldTable().size(), 25u);
  EXPECT_EQ(EyeVisibilityTable().size(), 29u);
  Int32 members = 0;
  for (const EyeSection& s : EyeSections()) members += s.memberCount;
  // The sections' members add up to the size of the custom field table.
  EXPECT_EQ(members, 25);
  EXPECT_EQ(EyeVisibilityTable()[25].eyeId, 1322);
  EXPECT_EQ(EyeVisibilityTable()[25].bit, 33554432);
  // An id that belongs to no section gives null, which callers have to expect.
  EXPECT_EQ(FindEyeSection(2005), nullptr);
}

// Without a container the type is set to 0 and the eyes are reopened, even 1304, which was hidden
// before the load.
TEST(PendingChangesLoad, NoProjectorIsDatabaseModeWithEveryEyeOpen) {
  PendingChanges p;
  p.ints[kPendingBrandKey] = 7;
  p.bools[1304] = false;
  LoadPendingFromContainer(p, nullptr);
  EXPECT_EQ(p.Int(kPendingTypeKey), 0);
  EXPECT_EQ(p.Int(kPendingBrandKey), 7);  // other keys keep what they held
  for (const EyeVisibilityRow& eye : EyeVisibilityTable()) EXPECT_TRUE(IsEyeVisible(p, eye.eyeId)) << eye.eyeId;
}

TEST(PendingChangesLoad, VisibleFieldBitsOpenTheirEyesAndBoolParametersTheOthers) {
  BaseContainer all;
  // A stored mask of 0 opens the eyes and does not hide them.
  all.SetInt32(5011, 0);
  const PendingChanges open = Loaded(all);
  for (const EyeVisibilityRow& eye : EyeVisibilityTable()) EXPECT_TRUE(IsEyeVisible(open, eye.eyeId)) << eye.eyeId;

  BaseContainer some;
  // 17 is 1 + 16, the bits of eyes 1020 and 1301; the other eyes that have a bit close.
  some.SetInt32(5011, 17);
  some.SetBool(9004, false);
  some.SetBool(9002, false);
  const PendingChanges p = Loaded(some);
  for (const EyeVisibilityRow& eye : EyeVisibilityTable()) {
    // Eyes without a bit don't depend on the mask. They follow bool parameters and are checked one
    // by one below.
    if (eye.bit == 0) continue;
    EXPECT_EQ(IsEyeVisible(p, eye.eyeId), eye.eyeId == 1020 || eye.eyeId == 1301) << eye.eyeId;
  }
  EXPECT_FALSE(IsEyeVisible(p, 1023));
  // No bool was stored for this eye or for 1330, and an absent one counts as visible.
  EXPECT_TRUE(IsEyeVisible(p, 1328));
  EXPECT_FALSE(IsEyeVisible(p, 1329));
  EXPECT_TRUE(IsEyeVisible(p, 1330));
}

TEST(PendingChangesLoad, TypeBrandModelAndIntRows) {
  BaseContainer data;
  data.SetInt32(5000, 1);
  data.SetInt32(1001, 12);
  data.SetInt32(1002, 345);
  // A resolution of 0 is replaced by the default while loading. A 0 typed into the gadget is
  // treated differently: `RecordReadings` keeps it.
  data.SetInt32(5001, 0);
  data.SetInt32(5002, 0);
  data.SetInt32(5201, 2);
  const PendingChanges p = Loaded(data);
  EXPECT_EQ(p.Int(kPendingTypeKey), 1);
  EXPECT_EQ(p.Int(kPendingBrandKey), 12);
  EXPECT_EQ(p.Int(kPendingModelKey), 345);
  EXPECT_EQ(p.Int(1121), 1920);  // a resolution of 0 is none
  EXPECT_EQ(p.Int(1122), 1080);
  EXPECT_EQ(p.Int(kPendingLensTypeKey), 2);

  // Any custom mode but 0 is custom, as everywhere else.
  BaseContainer odd;
  odd.SetInt32(5000, 3);
  EXPECT_EQ(Loaded(odd).Int(kPendingTypeKey), 1);
}

TEST(PendingChangesLoad, AStoredZeroIsAValueAndOnlyAMissingOrBrokenFloatTakesTheDefault) {
  BaseContainer data;
  // The zeros are told apart from defaults: with nothing stored, gadgets 1143 and 1144 load 10.
  data.SetFloat(5203, 0);  // protrusion flush with the body
  data.SetFloat(5211, 0);  // L2
  data.SetFloat(5212, 0);  // L3
  data.SetFloat(5102, std::numeric_limits<double>::quiet_NaN());
  data.SetFloat(5103, std::numeric_limits<double>::infinity());
  const PendingChanges p = Loaded(data);
  EXPECT_EQ(p.FloatValue(1133), 0.0);
  EXPECT_EQ(p.FloatValue(1143), 0.0);
  EXPECT_EQ(p.FloatValue(1144), 0.0);
  EXPECT_EQ(p.FloatValue(1112), 30.0);  // not finite
  EXPECT_EQ(p.FloatValue(1113), 20.0);
  EXPECT_EQ(p.FloatValue(1114), 50.0);  // absent
  EXPECT_EQ(p.FloatValue(1141), 1.5);
}

// Negative limits become 0, values up to 10 are kept as factors, and larger ones are read as
// percent and then capped at 10: 50 gives 0.5, 11 gives 0.11, 2000 gives 20 and so 10. The
// boundary 10 itself still counts as a factor.
TEST(PendingChangesLoad, ShiftLimitsGoThroughThePercentRule) {
  const struct {
    Float stored, loaded;
  } cases[] = {{50, 0.5}, {-2, 0}, {2000, 10}, {10, 10}, {0.75, 0.75}, {11, 0.11}, {0, 0}};
  for (const auto& c : cases) {
    BaseContainer data;
    data.SetFloat(5206, c.stored);
    EXPECT_DOUBLE_EQ(Loaded(data).FloatValue(1136), c.loaded) << c.stored;
  }
}

// The rule runs when a projector is loaded and again when readings are recorded, so a second pass
// must change nothing. It holds because results lie within 0 to 10, the range that passes through
// untouched: 999 becomes 9.99 and stays there.
TEST(PendingChangesRules, ThePercentRuleIsIdempotent) {
  for (Float v : {-5.0, 0.0, 0.5, 10.0, 10.5, 75.0, 999.0, 2000.0, 1e300}) {
    const Float once = ApplyPercentRule(v);
    EXPECT_EQ(ApplyPercentRule(once), once) << v;
    EXPECT_GE(once, 0.0);
    EXPECT_LE(once, 10.0);
  }
  EXPECT_EQ(ApplyPercentRule(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(PendingChangesRules, A2000ShiftLoadsTenAndLeavesNothingPending) {
  BaseContainer data;
  data.SetInt32(5000, 1);
  data.SetFloat(5207, 2000);
  const PendingChanges p = Loaded(data);
  PanelReadings shown = ShowingWorking(p, 0);
  EXPECT_EQ(shown.floats[1137], 10.0);
  EXPECT_EQ(CountPending(p, shown, true, 0), 0);
}

// Mode 1 turns the frame on whatever the enable flag says, mode 0 follows the flag, and mode 2
// leaves it off even with the flag set.
TEST(PendingChangesLoad, EnableFrameFollowsTheFrameMode) {
  const struct {
    Int32 mode;
    bool enableSet, on;
  } cases[] = {{1, false, true}, {0, true, true}, {0, false, false}, {2, true, false}};
  for (const auto& c : cases) {
    BaseContainer data;
    data.SetInt32(7030, c.mode);
    data.SetBool(5301, c.enableSet);
    EXPECT_EQ(Loaded(data).BoolValue(1151), c.on) << c.mode << " " << c.enableSet;
  }
}

// Lens type 0 has none of the rows 1143, 1144 and 1145, type 1 has 1143 and 1145, and type 2 adds
// 1144. Counting and recording use the same test, so a row left out here is ignored by both.
TEST(PendingChangesRules, LensTypeDecidesWhichOpticsRowsApply) {
  const struct {
    Int32 gadget, lens;
    bool applies;
  } cases[] = {{1143, 0, false}, {1145, 0, false}, {1144, 0, false}, {1143, 1, true}, {1145, 1, true},
               {1144, 1, false}, {1143, 2, true}, {1144, 2, true},   {1133, 0, true},  {1112, 2, true}};
  for (const auto& c : cases) EXPECT_EQ(RowApplies(c.gadget, c.lens), c.applies) << c.gadget << "@" << c.lens;
}

TEST(PendingChangesCount, ChangingAFieldAndBackCountsNothingWithinTheTolerance) {
  BaseContainer data;
  data.SetInt32(5000, 1);
  const PendingChanges p = Loaded(data);
  PanelReadings r = ShowingWorking(p, 0);
  r.floats[1112] = 31;
  EXPECT_EQ(CountPending(p, r, true, 0), 1);
  // The default of this row is 30. A difference of 5e-7 is taken for rounding noise of the gadget
  // and not for an edit.
  r.floats[1112] = 30 + 5e-7;
  EXPECT_EQ(CountPending(p, r, true, 0), 0);
  r.floats.erase(1112);  // unreadable: the baseline
  EXPECT_EQ(CountPending(p, r, true, 0), 0);
}

TEST(PendingChangesCount, RowsTheLensTypeLeavesOutAreNeitherCountedNorRecorded) {
  BaseContainer data;
  data.SetInt32(5000, 1);
  PendingChanges p = Loaded(data);
  // Built for lens type 2 so that the three optional rows have readings; the calls below then pass
  // other types to see which of them are used.
  PanelReadings r = ShowingWorking(p, 2);
  r.floats[1143] = 22;
  r.floats[1144] = 33;
  r.floats[1145] = 44;
  EXPECT_EQ(CountPending(p, r, true, 0), 0);
  EXPECT_EQ(CountPending(p, r, true, 1), 2);
  EXPECT_EQ(CountPending(p, r, true, 2), 3);
  // With type 0 the typed 22, 33 and 44 are passed over and the loaded defaults 10, 10 and 0
  // remain.
  RecordReadings(p, r, true, 0);
  EXPECT_EQ(p.FloatValue(1143), 10.0);
  EXPECT_EQ(p.FloatValue(1144), 10.0);
  EXPECT_EQ(p.FloatValue(1145), 0.0);
  // Type 1 takes over 1143, while 1144 belongs to type 2 and keeps its 10.
  RecordReadings(p, r, true, 1);
  EXPECT_EQ(p.FloatValue(1143), 22.0);
  EXPECT_EQ(p.FloatValue(1144), 10.0);
}

TEST(PendingChangesCount, DatabaseModeCountsTheModelAndTheBrandComboOnly) {
  BaseContainer data;
  data.SetInt32(1001, 4);
  data.SetInt32(1002, 100);
  PendingChanges p = Loaded(data);
  PanelReadings r;
  r.hasType = true;
  r.hasBrand = true;
  r.brand = 4;
  r.floats[1112] = 99;  // a custom field does not count in database mode
  // The model has no entry in the readings, so its change is made in the working values and
  // compared with the baseline of 100.
  p.ints[kPendingModelKey] = 101;
  EXPECT_EQ(CountPending(p, r, false, 0), 1);
  // The count and the dump can differ: a changed model counts as 1 but has no entry in the line.
  EXPECT_EQ(FormatPendingDump(p, r, false, 0), "[QV] pending:");
  p.ints[kPendingModelKey] = 100;
  EXPECT_EQ(CountPending(p, r, false, 0), 0);
  // The brand reading 5 against the baseline 4 and the type 1 against 0 make two changes, and both
  // appear in the dump.
  r.brand = 5;
  r.type = 1;
  EXPECT_EQ(CountPending(p, r, false, 0), 2);
  EXPECT_EQ(FormatPendingDump(p, r, false, 0), "[QV] pending: TYPE int:1010[4|5]");
}

TEST(PendingChangesDump, ListsTypeEyeFloatAndIntInTableOrder) {
  BaseContainer data;
  data.SetInt32(5000, 1);
  data.SetInt32(5001, 1920);
  PendingChanges p = Loaded(data);
  PanelReadings r = ShowingWorking(p, 0);
  // The reading says type 0 against a baseline of 1, which is one change. Whether the custom
  // fields count is decided by the argument passed below and not by this reading.
  r.type = 0;
  p.bools[1304] = false;
  r.floats[1112] = 32.5;
  r.ints[1121] = 1280;
  r.bools[1151] = true;
  EXPECT_EQ(CountPending(p, r, true, 0), 5);
  // The type, eyes and bool fields are named without values; floats and integers show baseline and
  // current.
  EXPECT_EQ(FormatPendingDump(p, r, true, 0),
            "[QV] pending: TYPE eye:1304 flt:1112[30.000000|32.500000] int:1121[1920|1280] bool:1151");
}

TEST(PendingChangesDump, HugeValuesArePrintedWhole) {
  BaseContainer data;
  data.SetInt32(5000, 1);
  const PendingChanges p = Loaded(data);
  PanelReadings r = ShowingWorking(p, 0);
  // A float this large has 301 digits before the point, so the line can't be built in a small
  // buffer of fixed size.
  r.floats[1123] = 1e300;
  const std::string line = FormatPendingDump(p, r, true, 0);
  const size_t start = line.find("flt:1123[5000.000000|");
  ASSERT_NE(start, std::string::npos);
  // 21 is the length of the text searched for above, so the cut starts right after the bar and
  // ends before the closing bracket.
  const std::string current = line.substr(start + 21, line.find(']', start) - start - 21);
  EXPECT_EQ(current.size(), 301u + 7u);  // every digit of 1e300, then ".000000"
  // The nearest double to 1e300 isn't exactly that power of ten, so its exact digits go on with 52
  // after the zeros.
  EXPECT_EQ(current.rfind("1000000000000000052", 0), 0u);
}

TEST(PendingChangesRecord, ReadingsBecomeWorkingValuesAndUnreadGadgetsKeepThem) {
  PendingChanges p;
  PanelReadings r;
  r.hasType = true;
  r.type = 1;
  r.floats[1136] = 75;
  r.ints[1121] = 0;  // a 0 the user typed stays
  RecordReadings(p, r, true, 0);
  EXPECT_EQ(p.Int(kPendingTypeKey), 1);
  // Recording applies the percent rule, so the 75 shown in the gadget is stored as 0.75.
  EXPECT_DOUBLE_EQ(p.FloatValue(1136), 0.75);
  EXPECT_EQ(p.Int(1121), 0);
  EXPECT_EQ(p.floats.at(1112), 30.0);  // unread: the row default is stored
  PanelReadings brand;
  brand.hasBrand = true;
  brand.brand = 9;
  RecordReadings(p, brand, false, 0);
  EXPECT_EQ(p.Int(kPendingBrandKey), 9);
  EXPECT_EQ(p.Int(kPendingTypeKey), 1);  // unreadable type: unchanged
}

// In database mode 2020 stands for the eyes 1020 to 1023 and counts as open when none of them is
// hidden. Eyes without an entry are visible, so hiding 1020 alone closes the group, and the first
// toggle then opens the four before the second hides them. The field eye 1301 is outside the group
// and stays as it was.
TEST(PendingChangesEyes, ShowAllInDatabaseModeCoversTheFourTabEyes) {
  PendingChanges p;
  p.bools[1020] = false;
  EXPECT_FALSE(IsEyeOpenInMode(p, 2020, false));
  EXPECT_TRUE(IsEyeOpenInMode(p, 1022, false));
  EXPECT_TRUE(IsEyeOpenInMode(p, 1023, false));
  EXPECT_TRUE(IsEyeOpenInMode(p, 2020, true));  // custom mode covers other eyes
  ToggleEyeInMode(p, 2020, false);
  for (Int32 id : {1020, 1021, 1022, 1023}) EXPECT_TRUE(IsEyeVisible(p, id)) << id;
  ToggleEyeInMode(p, 2020, false);
  for (Int32 id : {1020, 1021, 1022, 1023}) EXPECT_FALSE(IsEyeVisible(p, id)) << id;
  EXPECT_TRUE(IsEyeVisible(p, 1301));
}

TEST(PendingChangesEyes, ShowAllInCustomModeHidesEveryFieldEyeIncludingLensRows) {
  PendingChanges p;
  // Nothing is hidden at first, so this toggle hides. It reaches the field eyes, numbered from
  // 1300, and leaves the tab eyes below that open.
  ToggleEyeInMode(p, 2020, true);
  for (const EyeVisibilityRow& eye : EyeVisibilityTable())
    EXPECT_EQ(IsEyeVisible(p, eye.eyeId), eye.eyeId < 1300) << eye.eyeId;
  EXPECT_FALSE(IsEyeVisible(p, 1329));
}

TEST(PendingChangesEyes, SectionEyeOpensAllWhenOneIsHiddenElseHidesAll) {
  PendingChanges p;
  EXPECT_TRUE(IsEyeOpenInMode(p, 2002, true));
  p.bools[1305] = false;
  EXPECT_FALSE(IsEyeOpenInMode(p, 2002, true));
  // With 1305 hidden the group is mixed, and a mixed group is opened first; it takes another
  // toggle to hide it. The neighbour 1303 belongs to another section and must not change.
  ToggleEyeInMode(p, 2002, true);
  for (Int32 id : {1304, 1305, 1306}) EXPECT_TRUE(IsEyeVisible(p, id));
  ToggleEyeInMode(p, 2002, true);
  for (Int32 id : {1304, 1305, 1306}) EXPECT_FALSE(IsEyeVisible(p, id));
  EXPECT_TRUE(IsEyeVisible(p, 1303));

  ToggleEyeInMode(p, 1310, true);  // a single absent eye becomes hidden
  EXPECT_FALSE(IsEyeVisible(p, 1310));
  SetSectionEyes(p, 2003, true);
  EXPECT_TRUE(IsEyeOpenInMode(p, 2003, true));
  // There is no section 1999, so the call has to leave section 2003 open.
  SetSectionEyes(p, 1999, false);
  EXPECT_TRUE(IsEyeOpenInMode(p, 2003, true));
}

TEST(PendingChangesCount, EveryDifferingEyeCountsOnce) {
  PendingChanges p;
  LoadPendingFromContainer(p, nullptr);
  p.SnapshotBaseline();
  // With no readings the gadgets add nothing to the count, so the 5 are the eyes of section 2004.
  // Eyes count in database mode too, and the second toggle brings them back to the baseline.
  PanelReadings r;
  ToggleEyeInMode(p, 2004, true);
  EXPECT_EQ(CountPending(p, r, false, 0), 5);
  ToggleEyeInMode(p, 2004, true);
  EXPECT_EQ(CountPending(p, r, false, 0), 0);
}

}  // namespace
