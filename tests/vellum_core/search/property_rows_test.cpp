// Property rows, throw ranges and bands, and the property sheet and lens list data.
#include "search/property_rows.h"

#include <gtest/gtest.h>

#include "search/search_run.h"
#include "search/property_sheet.h"
#include "search_fixture.h"

namespace vellum_core {
namespace {

// Model 1 "Full": every value set. Model 2: empty label and ref-less brand, measures missing, one
// fixed lens of 0.38. Model 3: 50000 x 50000 pixels, a fixed lens of 2.0 only, no brand.
void MakeSpecCatalogue(search_test::SmallCatalogue& c) {
  c.Brand(1, "Aurelis");
  c.Brand(2, "");
  c.Series(1, 1, "Arena");
  c.Lookup("ChipTechnology", 1, "3LCD");
  c.Lookup("LampType", 2, "Laser");
  c.Lookup("LensMounting", 1, "Bayonet");
  c.Lookup("ChassisColor", 1, "Black");
  ProjectorRecord& full = c.Projector(1, "Full", 1);
  full.IdSerie = 1;
  full.LumensNormalISO = 12500;
  full.LumensNormalANSI = 12000;
  // Zero is a set value here, unlike a missing one: its cell text is empty, its row value is 0 and
  // the sheet prints it.
  full.LumensEcoISO = 0;
  full.MatrixH = 1920;
  full.MatrixV = 1200;
  full.IdChipTechnology = "1";
  full.ChipSizeD = 0.67;
  full.IdLampType = "2";
  full.ContrastRatio = 3000000;
  full.Weight = 21.25;
  full.PowerNormal220 = 1800;
  full.RefreshRate = 240;
  full.StackMaxWNF = 3;
  full.IdLensMounting = 1;
  full.IdChassisColor = 1;
  full.ImageRatioH = 16;
  full.ImageRatioV = 10;
  full.Width = 0.62;
  full.Height = 0.25;
  full.Depth = 0.7;
  full.VInclination = 20;
  full.HasQuadPixelDrive = true;
  full.StackHeightWNF = 0.262;
  ProjectorRecord& bare = c.Projector(2, "", 2);
  bare.Ref = "";
  // The chip id is text, and this one is not a whole number, so it reads as id 0 and names no
  // chip.
  bare.IdChipTechnology = "12a";
  bare.ChipSizeD = 0.67;
  bare.HInclination = 15;
  bare.MatrixH = 1920;
  ProjectorRecord& huge = c.Projector(3, "Huge", 0);
  // 50000 * 50000 is 2 500 000 000, above the int32 limit of 2 147 483 647, so the pixel count has
  // to be computed in a wider type.
  huge.MatrixH = 50000;
  huge.MatrixV = 50000;
  huge.LumensNormalISO = 1e300;
  c.Lens(1, "Zoom");
  c.Lens(2, "Fixed");
  c.Lens(3, "Fixed Two");
  // The trailing arguments are the priority and the default flag; the flag makes the zoom the
  // selected lens although the fixed lens sorts first.
  c.Relation(1, 1, 1.2, 2.4, 0, true);
  c.Relation(1, 2, 0.8, 0.8);
  c.Relation(2, 2, 0.38, 0.38);
  c.Relation(3, 3, 2.0, 2.0);
}

TEST(PropertyRows, TextsCellsAndValuesOfOneModel) {
  search_test::SmallCatalogue c;
  MakeSpecCatalogue(c);
  SearchState state(c.Load(), 50000);
  const ProjectorRecord& full = *state.catalogue.Snapshot().FindProjector(1);
  // Pairs of row id and expected cell text. 21.25 kg prints as 21.2 because the value is an exact
  // tie in binary and rounds to the even digit. Dimensions are stored in metres and shown in
  // centimetres, so 0.62 becomes 62. The ids 27 and -1 lie outside the table and give an empty
  // text.
  const std::vector<std::pair<int, std::string>> cells = {
      {0, "Full"}, {1, "Aurelis"}, {2, "Aurelis - Arena"}, {3, "12 500 ISO"}, {4, "12 000 ANSI"}, {5, ""},
      {6, "1920 \xC3\x97 1200"}, {7, "3LCD"}, {8, "0.67\""}, {9, "Laser"}, {10, "3 000 000:1"}, {11, "21.2 kg"},
      {12, "1 800 W"}, {13, ""}, {15, "240 Hz"}, {16, "3"}, {17, "Bayonet"}, {18, "Black"}, {19, "16 : 10"},
      {20, "Yes"}, {21, "62 \xC3\x97 25 \xC3\x97 70 cm"}, {22, "V 20\xC2\xB0 / H N.C"}, {23, "2"},
      {24, "0.80 - 2.40"}, {25, "10000 - 20000 lm"}, {26, "1200 W and up"}, {27, ""}, {-1, ""}};
  for (const auto& [id, text] : cells) EXPECT_EQ(SpecRowCellText(state.catalogue, full, id), text) << id;
  // The value of the resolution row is the pixel count, 2 304 000 here, so models compare by area
  // and not by text.
  EXPECT_EQ(SpecRowValue(state.catalogue, full, 6), 1920.0 * 1200);
  EXPECT_EQ(SpecRowValue(state.catalogue, full, 5), 0);
  EXPECT_EQ(SpecRowValue(state.catalogue, full, 23), 2);
  // A band row gives the order of its band: 12 500 lumens fall into 10000 - 20000, which has order
  // 2.
  EXPECT_EQ(SpecRowValue(state.catalogue, full, 25), 2);
  // Rows that hold only text have no number to compare and give -1.
  EXPECT_EQ(SpecRowValue(state.catalogue, full, 1), -1);
  // An id outside the table falls back to the Model row, so the returned reference can be read for
  // any id, while the cell text for the same id is empty.
  EXPECT_STREQ(GetSpecRow(27).label, "Model");
  EXPECT_STREQ(GetSpecRow(-3).label, "Model");
}

TEST(PropertyRows, MissingValuesGiveEmptyTextsAndNoLoneUnit) {
  search_test::SmallCatalogue c;
  MakeSpecCatalogue(c);
  SearchState state(c.Load(), 50000);
  const ProjectorRecord& bare = *state.catalogue.Snapshot().FindProjector(2);
  EXPECT_EQ(SpecRowText(state.catalogue, bare, 0), "Projector");
  // Without a number the unit is left off too. Row 6 is empty although MatrixH is set, because a
  // resolution needs both sides.
  for (int id : {1, 2, 3, 6, 7, 11, 12}) EXPECT_EQ(SpecRowCellText(state.catalogue, bare, id), "") << id;
  EXPECT_EQ(SpecRowValue(state.catalogue, bare, 6), -1);
  EXPECT_EQ(SpecRowText(state.catalogue, bare, 20), "No");
  EXPECT_EQ(SpecRowText(state.catalogue, bare, 22), "V N.C / H 15\xC2\xB0");
  // A lone fixed throw is widened upwards by at least 0.05: 0.38 becomes 0.43, where a tenth would
  // only reach 0.42. The 2.0 of the third model gains a tenth and ends at 2.20.
  EXPECT_EQ(SpecRowText(state.catalogue, bare, 24), "0.38 - 0.43");
  EXPECT_EQ(SpecRowText(state.catalogue, bare, 25), "Brightness N.C");
  // Order 99 places models of unknown brightness after the real bands.
  EXPECT_EQ(SpecRowValue(state.catalogue, bare, 25), 99);
  const ProjectorRecord& huge = *state.catalogue.Snapshot().FindProjector(3);
  EXPECT_EQ(SpecRowValue(state.catalogue, huge, 6), 2.5e9);  // beyond int32
  EXPECT_EQ(SpecRowText(state.catalogue, huge, 24), "2.00 - 2.20");
  // 301 digits and 100 separators make 401; unlike the cell text, this text carries no unit.
  EXPECT_EQ(SpecRowText(state.catalogue, huge, 3).size(), 401u);
}

TEST(PropertyRows, BandsAndThrowRanges) {
  // The lower bound belongs to its band: 4999.9 is still under 5000, while 5000 opens the next
  // one.
  EXPECT_STREQ(BrightnessBand(4999.9).text, "Under 5000 lm");
  EXPECT_STREQ(BrightnessBand(5000).text, "5000 - 10000 lm");
  EXPECT_EQ(BrightnessBand(0).order, 99);
  EXPECT_EQ(BrightnessBand(25000).order, 3);
  EXPECT_STREQ(PowerBand(1200).text, "1200 W and up");
  EXPECT_STREQ(PowerBand(299).text, "Under 300 W");
  EXPECT_EQ(PowerBand(-1).order, 99);
  EXPECT_EQ(ReadDecimalId("12"), 12);
  // The whole text has to be digits, and a number too large for the id type also gives 0 instead
  // of a wrapped value.
  EXPECT_EQ(ReadDecimalId("12a"), 0);
  EXPECT_EQ(ReadDecimalId("99999999999"), 0);
  search_test::SmallCatalogue c;
  MakeSpecCatalogue(c);
  SearchState state(c.Load(), 50000);
  // The range joins the lenses of the model: the minimum comes from the fixed 0.8, the maximum
  // from the zoom's 2.4.
  EXPECT_EQ(ModelThrowRange(state.catalogue, 1), std::make_pair(0.8, 2.4));
  EXPECT_EQ(ModelThrowRange(state.catalogue, 99), std::make_pair(0.0, 0.0));
}

TEST(SpecSheet, LinesOfTheSelectedModel) {
  search_test::SmallCatalogue c;
  MakeSpecCatalogue(c);
  SearchState state(c.Load(), 50000);
  state.groupLevels.clear();
  RunSearch(state, "full");
  // The line checks below index into this model's sheet, so the test stops if the search selected
  // another one.
  ASSERT_EQ(state.selectedModelId, 1);
  std::vector<std::string> labels;
  for (const SpecSheetLine& line : state.sheetLines) labels.push_back(line.label);
  // The order is part of the check, since the values below are read by position: 11 is the eco
  // line and 19 the series.
  EXPECT_EQ(labels, (std::vector<std::string>{"Model", "Lumens", "Resolution", "Chip", "Source", "Contrast", "Weight",
                                              "Power", "Refresh", "Max stack", "Lumens ANSI", "Lumens eco ISO",
                                              "Image ratio", "Quad Pixel Drive", "Dimensions", "Max inclination",
                                              "Stacking frame", "Lens mount", "Chassis", "Series"}));
  EXPECT_EQ(state.sheetLines[0].value, "Aurelis - Full");
  EXPECT_EQ(state.sheetLines[3].value, "3LCD \xC2\xB7 0.67\"");
  EXPECT_EQ(state.sheetLines[11].value, "0");  // a sheet shows 0 lumens as 0
  EXPECT_EQ(state.sheetLines[19].value, "Arena");
  // The default relation's lens is selected; the lens list spans the model's range.
  EXPECT_EQ(state.selectedLensId, 1);
  EXPECT_EQ(state.lensList.header, "0.80 \xE2\x80\x93 2.40");
  ASSERT_EQ(state.lensList.rows.size(), 2u);
  EXPECT_EQ(state.lensList.rows[0].lensId, 2);  // lower minimum first at equal priority
  EXPECT_FALSE(state.lensList.rows[0].selected);
  EXPECT_TRUE(state.lensList.rows[1].selected);
  // lensRows and lensList.rows share one order, so index 1 is the zoom in both.
  EXPECT_TRUE(state.lensRows[1].isDefault);
  EXPECT_EQ(state.lensRows[0].apertureText, "-");

  // The bare model: display name alone, missing standard lines, the size alone on "Chip".
  EXPECT_TRUE(SelectModel(state, 2));
  EXPECT_EQ(state.sheetLines[0].value, "Projector");
  EXPECT_TRUE(state.sheetLines[1].missing);
  EXPECT_EQ(state.sheetLines[3].value, "0.67\"");
  EXPECT_EQ(state.lensList.header, "0.38 \xE2\x80\x93 0.43");
}

TEST(SpecSheet, ScrollResetsOnlyForAnotherModelAndAddFollowsTheSelection) {
  search_test::SmallCatalogue c;
  MakeSpecCatalogue(c);
  SearchState state(c.Load(), 50000);
  RunSearch(state, "");
  // The search has already built the sheet for this selection, so building it again keeps the
  // scroll position.
  EXPECT_FALSE(BuildSpecSheet(state).scrollReset);
  SearchOutcome outcome;
  ASSERT_TRUE(SelectModel(state, 3, &outcome));
  EXPECT_TRUE(outcome.sheet.scrollReset);
  EXPECT_FALSE(outcome.grouping.scrollReset);
  // Selecting the model that is already selected changes nothing and returns false.
  EXPECT_FALSE(SelectModel(state, 3));
  state.selectedModelId = 77;  // no longer in the catalogue
  // The last sheet showed model 3; an id that cannot be found counts as another model, so the
  // scroll resets and the lines are emptied.
  EXPECT_TRUE(BuildSpecSheet(state).scrollReset);
  EXPECT_TRUE(state.sheetLines.empty());
  EXPECT_EQ(state.lensList.rangeMax, 1);
  const AddButtonOutcome add = RefreshAddButton(state);
  EXPECT_FALSE(add.enabled);
  // The button was enabled for model 3, so losing the model is reported as a change.
  EXPECT_TRUE(add.changed);
}

}  // namespace
}  // namespace vellum_core
