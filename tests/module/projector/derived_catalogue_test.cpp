// The datasheet lines and the automatic name of catalogue projectors, on the sample catalogue with a
// few rows changed by SQL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "catalogue/catalogue_handle.h"
#include "projector/datasheet.h"
#include "projector/datasheet_texts.h"
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"
#include "ui/gadgets/am_gadgets.h"

namespace {

using namespace cinema;

// SetUp installs the sample catalogue and picks one projector with two lenses; the tests then
// change its rows by SQL, choose it on an object and run the datasheet or naming code. The SQL
// comes before the first call that reads the changed rows.
class DerivedCatalogueTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    InstallCatalogue();
    std::unique_ptr<vellum_core::ProjectorDatabase> db = ReadCatalogue();
    ASSERT_NE(db, nullptr);
    // Only ids are copied out. The record pointers belong to db, which is destroyed when SetUp
    // returns.
    for (const vellum_core::ProjectorRecord& p : db->GetProjectors()) {
      const std::vector<const vellum_core::LensRecord*> lenses = db->GetLensesForProjector(p.IdProjector);
      // Two lenses are needed because the naming tests switch from lensA_ to lensB_ on the same
      // projector.
      if (lenses.size() >= 2) {
        projectorId_ = p.IdProjector;
        brandId_ = p.IdBrand;
        lensA_ = lenses[0]->IdLens;
        lensB_ = lenses[1]->IdLens;
        break;
      }
    }
    // If no projector qualifies, the id is still 0 and the test stops here instead of running on a
    // missing row.
    ASSERT_GT(projectorId_, 0);
  }

  void Sql(const std::string& sql) { catalogue_test::ExecuteSql(CataloguePath(), sql); }
  std::string Id(Int32 id) const { return std::to_string(id); }

  // Names the brand, model and both lenses.
  void NameTheChoice(const char* brand, const char* model) {
    // Brand and model become SQL literals and therefore go through SqlText. The two lens labels
    // differ, so a name shows which lens it was built from.
    Sql("UPDATE Brands SET Label = " + catalogue_test::SqlText(brand) + " WHERE IdBrand = " + Id(brandId_) + ";" +
        "UPDATE Projectors SET Label = " + catalogue_test::SqlText(model) + " WHERE IdProjector = " + Id(projectorId_) +
        ";" + "UPDATE Lenses SET Label = 'Z2' WHERE IdLens = " + Id(lensA_) + ";" +
        "UPDATE Lenses SET Label = 'Z3' WHERE IdLens = " + Id(lensB_) + ";");
  }

  // Custom mode is set to 0 so that the catalogue ids count. A lensId of 0 leaves the projector
  // without a lens.
  BaseObject* Choose(Int32 lensId) {
    BaseObject* op = NewCatalogueProjector(projectorId_, lensId);
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
    return op;
  }

  static std::string Name(const BaseObject* op) { return op->GetName().ToUtf8(); }

  Int32 projectorId_ = 0;
  Int32 brandId_ = 0;
  Int32 lensA_ = 0;
  Int32 lensB_ = 0;
};

TEST_F(DerivedCatalogueTest, DatasheetLinesOfAPixelShiftModel) {
  // The odd values are deliberate: NULL ratios force the aspect to be worked out, the chip
  // reference is the text 'type 12' rather than a number, and NULL stands beside 0 in the power
  // columns.
  Sql("INSERT OR REPLACE INTO ChipTechnology (IdChipTechnology, Label) VALUES (12, 'Three chips');"
      "UPDATE Projectors SET MatrixH = 1920, MatrixV = 1080, HasQuadPixelDrive = 1, ImageRatioH = NULL, "
      "ImageRatioV = NULL, IdChipTechnology = 'type 12', LumensNormalISO = 5000, LumensNormalANSI = NULL, "
      "PowerNormal220 = 400, PowerEco220 = NULL, PowerStrike220 = 0 WHERE IdProjector = " + Id(projectorId_) + ";");
  BaseObject* op = Choose(0);
  BuildDatasheetText(op);
  const BaseContainer* data = op->GetDataInstance();
  // Pixel shift doubles both sides of the chip: 2 * 1920 by 2 * 1080.
  EXPECT_EQ(data->GetString(PROJECTOR_DS_RESOLUTION).ToUtf8(), "1920 x 1080 -> 3840 x 2160 (XPR)");
  EXPECT_EQ(data->GetString(PROJECTOR_DS_XPR).ToUtf8(), "Yes");
  // With no stored ratio the matrix is reduced: 1920 and 1080 divided by 120 give 16 and 9.
  EXPECT_EQ(data->GetString(PROJECTOR_DS_ASPECT).ToUtf8(), "16:9");
  // The 12 inside 'type 12' leads to the row inserted above.
  EXPECT_EQ(data->GetString(PROJECTOR_DS_CHIP).ToUtf8(), "Three chips");
  EXPECT_EQ(data->GetString(PROJECTOR_DS_LUMENS_NORMAL).ToUtf8(), "5000 / - lm");
  // A missing value prints as a dash, but a stored 0 prints as 0.
  EXPECT_EQ(data->GetString(PROJECTOR_DS_POWER).ToUtf8(), "400 / - / 0 W");
  for (const Int32 id : {PROJECTOR_DS_LENS_REF, PROJECTOR_DS_LENS_LABEL, PROJECTOR_DS_LENS_TYPE, PROJECTOR_DS_LENS_APERTURE}) {
    EXPECT_EQ(data->GetString(id).ToUtf8(), "-") << id;  // no lens chosen
  }
  const auto* sheet = static_cast<const InfoSheetData*>(data->GetCustomDataType(PROJECTOR_INFO_SHEET, CUSTOMDATATYPE_INFOSHEET));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->projectorId, projectorId_);
}

// A catalogue with huge numbers and a long name: every number line keeps all its digits, never cut
// to another value; only the catalogue's texts are cut (to 255 bytes).
TEST_F(DerivedCatalogueTest, HugeCatalogueNumbersAreShownWhole) {
  Sql("UPDATE Projectors SET Weight = 1e300, Width = 1e100, Height = 1e100, Depth = 1e100, LumensNormalISO = 1e300, "
      "LumensNormalANSI = 5, Label = '" + std::string(300, 'x') + "' WHERE IdProjector = " + Id(projectorId_) + ";");
  BaseObject* op = Choose(0);
  BuildDatasheetText(op);
  const BaseContainer* data = op->GetDataInstance();
  const std::string weight = data->GetString(PROJECTOR_DS_WEIGHT).ToUtf8();
  // 1e300 has 301 digits before the point, then come ".0" and " kg", 306 characters in all.
  EXPECT_EQ(weight.size(), 301u + 2 + 3) << weight;  // "%.1f kg"
  // Parsing the text must give back the same double; a line cut short would read as a much smaller
  // weight.
  EXPECT_EQ(std::strtod(weight.c_str(), nullptr), 1e300);
  const std::string size = data->GetString(PROJECTOR_DS_SIZE).ToUtf8();
  // Each 1e100 takes 101 digits plus ".000"; with two separators of three characters and " m" that
  // makes 323.
  EXPECT_EQ(size.size(), 3 * (101u + 4) + 2 * 3 + 2) << size;  // "%.3f x %.3f x %.3f m"
  const std::string lumens = data->GetString(PROJECTOR_DS_LUMENS_NORMAL).ToUtf8();
  // The short second number proves that the text after the 301 digits of the first survived.
  EXPECT_EQ(lumens.substr(lumens.size() - 7), " / 5 lm") << lumens;
  EXPECT_EQ(std::strtod(lumens.c_str(), nullptr), 1e300);
  EXPECT_EQ(data->GetString(PROJECTOR_DS_MODEL).ToUtf8(), std::string(255, 'x'));
}

TEST_F(DerivedCatalogueTest, CustomProjectorKeepsItsIdsButShowsNoDatasheet) {
  BaseObject* op = Choose(lensA_);
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
  // A frame is chosen on purpose, so the -1 expected below cannot come from an empty choice.
  data->SetInt32(PROJECTOR_FRAME_CHOICE, 1);
  BuildDatasheetText(op);
  for (const Int32 id : kDatasheetTextIds) EXPECT_EQ(data->GetString(id).ToUtf8(), "-") << id;
  const auto* sheet = static_cast<const InfoSheetData*>(data->GetCustomDataType(PROJECTOR_INFO_SHEET, CUSTOMDATATYPE_INFOSHEET));
  ASSERT_NE(sheet, nullptr);
  // The sheet data still carries the lens id although every text line shows a dash.
  EXPECT_EQ(sheet->lensId, lensA_);
  EXPECT_EQ(sheet->frameKey, -1);
}

TEST_F(DerivedCatalogueTest, AutomaticNameFollowsTheLensAndKeepsTheUsersPrefix) {
  NameTheChoice("Acme", "X1");
  BaseObject* op = Choose(lensA_);
  AutoNameProjector(op, false);
  // The bytes E2 80 93 are the UTF-8 en dash between model and lens.
  EXPECT_EQ(Name(op), "Acme X1 \xE2\x80\x93 Z2");
  // The name given is also recorded; the next call compares with that record to find which part of
  // the current name to replace.
  EXPECT_EQ(op->GetDataInstance()->GetString(PROJECTOR_AUTO_NAME).ToUtf8(), "Acme X1 \xE2\x80\x93 Z2");

  op->SetName(String("Hall A Acme X1 \xE2\x80\x93 Z2"));
  op->GetDataInstance()->SetInt32(PROJECTOR_LENS_ID, lensB_);
  // With true, a name is rewritten only if it still holds the automatic one. It does here, so the
  // lens part changes and "Hall A" stays.
  AutoNameProjector(op, true);
  EXPECT_EQ(Name(op), "Hall A Acme X1 \xE2\x80\x93 Z3");

  // Unchanged ids: nothing, even after the user renamed it.
  op->SetName(String("Stage left"));
  AutoNameProjector(op, false);
  EXPECT_EQ(Name(op), "Stage left");
  // A name holding neither part stays; the record follows the choice.
  op->GetDataInstance()->SetInt32(PROJECTOR_LENS_ID, lensA_);
  AutoNameProjector(op, false);
  EXPECT_EQ(Name(op), "Stage left");
  // The record moves from Z3 to Z2 even though the visible name was left alone.
  EXPECT_EQ(op->GetDataInstance()->GetString(PROJECTOR_AUTO_NAME).ToUtf8(), "Acme X1 \xE2\x80\x93 Z2");
}

TEST_F(DerivedCatalogueTest, ShortLensLabelNeverRewritesLettersOfTheUsersName) {
  NameTheChoice("Acme", "X1");
  // This replaces the Z2 label that NameTheChoice has just set.
  Sql("UPDATE Lenses SET Label = 'A' WHERE IdLens = " + Id(lensA_) + ";");
  BaseObject* op = Choose(lensA_);
  AutoNameProjector(op, false);
  op->SetName(String("BALCONY A Acme X1 \xE2\x80\x93 A"));
  op->GetDataInstance()->SetInt32(PROJECTOR_LENS_ID, lensB_);
  AutoNameProjector(op, false);
  // The old label matches as a whole word only: the A in BALCONY and in Acme stays, while both
  // free-standing ones become Z3, including the one in the user's prefix.
  EXPECT_EQ(Name(op), "BALCONY Z3 Acme X1 \xE2\x80\x93 Z3");
}

TEST_F(DerivedCatalogueTest, NamesWithoutBrandOrLabelAndTheOnlyIfAutoNamedRule) {
  // No brand row is expected for 999999, and with Label and Ref both empty the name falls back to
  // the word "Projector".
  Sql("UPDATE Projectors SET IdBrand = 999999, Label = '', Ref = '' WHERE IdProjector = " + Id(projectorId_) + ";" +
      "UPDATE Lenses SET Label = 'Z2' WHERE IdLens = " + Id(lensA_) + ";");
  BaseObject* kept = Choose(lensA_);
  kept->SetName(String("Mine"));
  AutoNameProjector(kept, true);
  EXPECT_EQ(Name(kept), "Mine");
  // With false, a projector that has had no automatic name yet loses even a name typed by the
  // user, unlike "Stage left" above, which came after an automatic one.
  AutoNameProjector(kept, false);
  EXPECT_EQ(Name(kept), "Projector \xE2\x80\x93 Z2");
}

}  // namespace
