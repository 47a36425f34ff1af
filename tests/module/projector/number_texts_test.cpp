// Every number text of a projector (derived values, datasheet lines, explanations) at values far past
// any stage reads back its value whole, with a decimal point under a comma locale too, and keeps its
// unit; every catalogue text of the datasheet is cut to 255 bytes, never more, never less. And one
// number text of each producer the module shows (tools, viewport, gadgets, panels, search, library)
// has a decimal point under a comma locale.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "comma_locale.h"
#include "number_readback.h"
#include "objects/plugin_materials.h"
#include "projector/datasheet.h"
#include "projector/datasheet_texts.h"
#include "projector/derived_values.h"
#include "projector/explanation_texts.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"
#include "search/search_texts.h"
#include "tools/luma_map_overlay.h"
#include "ui/gadgets/am_gadgets.h"
#include "ui/gadgets/gadget_numbers.h"
#include "ui/gadgets/info_sheet_content.h"
#include "ui/panel/card_lines.h"
#include "ui/search/search_button_bar.h"
#include "ui/search/search_panels.h"
#include "viewport/throw_ratio_scale.h"

namespace {

using namespace cinema;

// A text of a projector, the shape it must read as ('#' for each number) and the values shown.
struct ShownText {
  Int32 id;
  const char* shape;
  std::function<std::vector<double>(const BaseContainer&)> values;
};

class ProjectorNumberTextsTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
  }

  // Runs `make` and checks every case, once under a decimal comma and once in the C locale (in this
  // order: the datasheet keeps the lines it made for a catalogue, so the first pass makes them).
  void ExpectShown(const std::function<BaseObject*()>& make, const std::vector<ShownText>& cases) {
    for (const bool comma : {true, false}) {
      std::optional<locale_test::ScopedCommaLocale> locale;
      if (comma) {
        locale.emplace();
        ASSERT_TRUE(locale->Active()) << locale->Why();
      }
      BaseObject* op = make();
      ASSERT_NE(op, nullptr);
      const BaseContainer& data = *op->GetDataInstance();
      for (const ShownText& c : cases) {
        EXPECT_TRUE(number_test::ShowsValues(data.GetString(c.id).ToUtf8(), c.shape, c.values(data)))
            << "text " << c.id << (comma ? " under a comma locale" : "");
      }
    }
  }

  // A custom projector of `lumens` on a stack of `rows` machines, the distance driving at 0.8.
  BaseObject* Custom(double lumens, double distance, Int32 rows) {
    BaseObject* op = NewCustomProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_CUSTOM_LUMENS, lumens);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.8);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
    data->SetInt32(PROJECTOR_INPUT_MODE, 2);
    data->SetFloat(PROJECTOR_THROW_DISTANCE, distance);
    data->SetFloat(PROJECTOR_THROW_RATIO, 0.8);
    data->SetBool(PROJECTOR_STACKING_ON, rows > 1);
    data->SetInt32(PROJECTOR_STACK_ROWS, rows);
    data->SetInt32(PROJECTOR_STACK_COLUMNS, 1);
    return op;
  }
};

std::function<std::vector<double>(const BaseContainer&)> StoredValue(Int32 id, double scale = 1) {
  return [id, scale](const BaseContainer& data) { return std::vector<double>{data.GetFloat(id) * scale}; };
}

std::function<std::vector<double>(const BaseContainer&)> Values(std::vector<double> values) {
  return [values](const BaseContainer&) { return values; };
}

TEST_F(ProjectorNumberTextsTest, TheDerivedTextsOfHugeValuesReadBackWhole) {
  // A 1e300-lumen stack of two at a normal distance: lumens and illuminance are huge.
  ExpectShown(
      [&] {
        BaseObject* op = Custom(1e300, 500, 2);
        UpdateDerivedValues(op, nullptr, false);
        return op;
      },
      {{PROJECTOR_INFO_LUMENS, "# lumens", Values({2e300})},
       {PROJECTOR_INFO_ILLUMINANCE, "# lux", StoredValue(PROJECTOR_ILLUMINANCE)},
       {PROJECTOR_INFO_THROW_RANGE, "# - #", Values({0.8, 1.5})},
       {PROJECTOR_TEXT_PHOTOMETRY, "# x # lm = # lm on screen. Black level adds up too.", Values({2, 1e300, 2e300})}});
  // A projector 1e300 cm away: the width, the distance and the pixel size are huge.
  ExpectShown(
      [&] {
        BaseObject* op = Custom(5000, 1e300, 1);
        UpdateDerivedValues(op, nullptr, false);
        return op;
      },
      {{PROJECTOR_INFO_WIDTH, "# m", StoredValue(PROJECTOR_RESULT_WIDTH, 0.01)},
       {PROJECTOR_INFO_DISTANCE, "# m", StoredValue(PROJECTOR_THROW_DISTANCE, 0.01)},
       {PROJECTOR_INFO_PIXEL_SIZE, "# mm", StoredValue(PROJECTOR_PIXEL_SIZE)},
       {PROJECTOR_TEXT_PHOTOMETRY, "# lm on screen (rated output).", Values({5000})}});
  // A custom frame of 1e300 cm.
  ExpectShown(
      [&] {
        BaseObject* op = Custom(5000, 500, 1);
        BaseContainer* data = op->GetDataInstance();
        data->SetInt32(PROJECTOR_FRAME_CHOICE, 1);
        for (const Int32 id :
             {PROJECTOR_CUSTOM_FRAME_WIDTH, PROJECTOR_CUSTOM_FRAME_HEIGHT, PROJECTOR_CUSTOM_FRAME_DEPTH}) {
          data->SetFloat(id, 1e300);
        }
        UpdateDerivedValues(op, nullptr, false);
        return op;
      },
      {{PROJECTOR_TEXT_FRAME, "Custom frame, # x # x # cm, built around the body.", Values({1e300, 1e300, 1e300})}});
}

// A catalogue model and lens whose every number is huge and every text 300 bytes long.
TEST_F(ProjectorNumberTextsTest, TheDatasheetShowsHugeCatalogueNumbersWholeAndCutsItsTextsTo255Bytes) {
  InstallCatalogue();
  Int32 projectorId = 0, lensId = 0;
  {
    std::unique_ptr<vellum_core::ProjectorDatabase> db = ReadCatalogue();
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(projector_test::FindProjectorLens(
        *db, [](const vellum_core::ProjectorRecord&, const vellum_core::RelationRecord&) { return true; },
        projectorId, lensId));
  }
  const std::string id = std::to_string(projectorId), lens = std::to_string(lensId);
  const std::string longText = "'" + std::string(300, 'x') + "'";
  catalogue_test::ExecuteSql(
      CataloguePath(),
      "INSERT OR REPLACE INTO ChipTechnology (IdChipTechnology, Label) VALUES (71, " + longText + ");"
      "INSERT OR REPLACE INTO LampType (IdLampType, Label) VALUES (72, " + longText + ");"
      "INSERT OR REPLACE INTO LensType (IdLensType, Label) VALUES (73, " + longText + ");"
      "INSERT OR REPLACE INTO ChassisColor (IdChassisColor, Label) VALUES (74, " + longText + ");"
      "INSERT OR REPLACE INTO LensMounting (IdLensMounting, Label) VALUES (75, " + longText + ");"
      "UPDATE Brands SET Label = " + longText +
      " WHERE IdBrand = (SELECT IdBrand FROM Projectors WHERE IdProjector = " + id + ");"
      "UPDATE Projectors SET Label = " + longText + ", Ref = " + longText + ", IdChipTechnology = '71', "
      "IdLampType = '72', IdChassisColor = 74, IdLensMounting = 75, ChipSizeD = 1e300, ChipSizeL = 2e300, "
      "RefreshRate = 1e300, LumensNormalISO = 1e300, LumensNormalANSI = 2e300, LumensEcoISO = 3e300, "
      "LumensEcoANSI = 4e300, Width = 1e300, Height = 2e300, Depth = 3e300, Weight = 1e300, PowerNormal220 = 1e300, "
      "PowerEco220 = 2e300, PowerStrike220 = 3e300, VInclination = 1e300, HInclination = -1e300 WHERE IdProjector = " +
      id + ";"
      "UPDATE Lenses SET Ref = " + longText + ", Label = " + longText + ", IdLensType = 73, MinFValue = 1e300, "
      "MaxFValue = 2e300 WHERE IdLens = " + lens + ";");
  ExpectShown(
      [&] {
        BaseObject* op = NewCatalogueProjector(projectorId, lensId);
        op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
        BuildDatasheetText(op);
        BuildStackingExplanation(op);
        return op;
      },
      {{PROJECTOR_DS_CHIP_SIZE, "#\" diag / #\"", Values({1e300, 2e300})},
       {PROJECTOR_DS_REFRESH, "# Hz", Values({1e300})},
       {PROJECTOR_DS_LUMENS_NORMAL, "# / # lm", Values({1e300, 2e300})},
       {PROJECTOR_DS_LUMENS_ECO, "# / # lm", Values({3e300, 4e300})},
       {PROJECTOR_DS_SIZE, "# x # x # m", Values({1e300, 2e300, 3e300})},
       {PROJECTOR_DS_WEIGHT, "# kg", Values({1e300})},
       {PROJECTOR_DS_POWER, "# / # / # W", Values({1e300, 2e300, 3e300})},
       {PROJECTOR_DS_INCLINATION, "#\xC2\xB0 / #\xC2\xB0", Values({1e300, -1e300})},
       {PROJECTOR_DS_LENS_APERTURE, "F# - F#", Values({1e300, 2e300})},
       {PROJECTOR_TEXT_WEIGHT_POWER, "# kg, # W at # V for this machine.", Values({1e300, 1e300, 220})}});
  // The catalogue's texts: the first 255 bytes of each.
  BaseObject* op = NewCatalogueProjector(projectorId, lensId);
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  BuildDatasheetText(op);
  for (const Int32 text : {PROJECTOR_DS_BRAND, PROJECTOR_DS_MODEL, PROJECTOR_DS_REF, PROJECTOR_DS_CHIP,
                           PROJECTOR_DS_LAMP, PROJECTOR_DS_CHASSIS_COLOUR, PROJECTOR_DS_LENS_MOUNTING,
                           PROJECTOR_DS_LENS_REF, PROJECTOR_DS_LENS_LABEL, PROJECTOR_DS_LENS_TYPE}) {
    EXPECT_EQ(op->GetDataInstance()->GetString(text).ToUtf8(), std::string(255, 'x')) << "text " << text;
  }
}

// One producer of each kind the module shows, under a comma locale: every one writes a point.
TEST(ModuleNumberTexts, EveryProducerWritesAPointUnderACommaLocale) {
  locale_test::ScopedCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << comma.Why();
  CasingKey casing;
  casing.width = 80.5;
  struct Case {
    const char* producer;
    std::string text;
    const char* shape;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"Lux Meter legend", FormatLuxLabel(12.5).ToUtf8(), "# lux", {12.5}},
      {"throw-ratio tick", FormatThrowRatioTick(1.5), "#", {1.5}},
      {"throw-ratio scale value", FormatScaleValue(1.25), "#", {1.25}},
      {"throw-ratio scale tick", FormatTickLabelAdaptive(0.75), "#", {0.75}},
      {"Info Sheet value", FormatNonNegative(2.25, "%.2f in"), "# in", {2.25}},
      {"Info Sheet pair", FormatValuePair(1.5, 2.5, "%.1f"), "# / #", {1.5, 2.5}},
      {"datasheet line", vellum_core::FormatInCLocale("F%.1f - F%.1f", 1.5, 2.5), "F# - F#", {1.5, 2.5}},
      {"datasheet number", FormatNumberText(": %.2f m per unit", 0.45).ToUtf8(), ": # m per unit", {0.45}},
      {"derived text", FormatFixed(12.5, 2, false) + " mm", "# mm", {12.5}},
      {"Calculation Block value", FormatFixed(2.5, 1, std::string("m")), "# m", {2.5}},
      {"model card weight", FormatCardValue(2.5, "%.1f kg"), "# kg", {2.5}},
      {"search button bar", FormatTwoDecimals(1.5), "#", {1.5}},
      {"search lens loss", FormatLossPercent(12.5), "# %", {12.5}},
      {"search sheet number", vellum_core::FormatNumberText(2.5), "#", {2.5}},
      {"search fixed number", vellum_core::FormatFixed(0.5, 1), "#", {0.5}},
      {"casing material name", CasingName(casing).ToUtf8(), "Custom Casing #x#x# lens # at #,#",
       {80.5, 40, 110, 10, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_TRUE(number_test::ShowsValues(c.text, c.shape, c.values)) << c.producer;
}

}  // namespace
