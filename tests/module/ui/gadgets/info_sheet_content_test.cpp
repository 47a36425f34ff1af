// The Info Sheet's content from the gadget catalogue, built directly: messages, header fallbacks,
// image ratios, throw ratios, light losses, bounded number formats and the sheet height.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "catalogue_fixture.h"
#include "gadget_fixture.h"
#include "ui/gadgets/info_sheet_content.h"

using namespace cinema;
using namespace gadget_test;

namespace {

// A small catalogue is written to a temporary folder and loaded afresh for each test that uses
// this fixture. Build fills a request with model, lens, frame and selection state, passes it to
// the content builder, and returns the header texts and labelled sections. Value then looks up one
// line by its label, which lets tests tell a line with an empty value from a line that is absent.
// The number formats, the id reader and part of the height calculation are checked directly,
// without a catalogue.
class InfoSheetContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteGadgetCatalogue(folder_ / "gadgets.db");
    db_ = catalogue_test::LoadSnapshot(folder_ / "gadgets.db");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the database
    // without checking it again.
    ASSERT_TRUE(db_ && db_->IsLoaded());
  }
  InfoSheetContent Build(int model, int lens, int frame = 0, bool loss = false, double ratio = 0, bool mixed = false) {
    InfoSheetRequest request;
    request.projectorId = model;
    request.lensId = lens;
    request.frameKey = frame;
    request.lossShown = loss;
    request.selectionThrowRatio = ratio;
    request.selectionMixed = mixed;
    InfoSheetContent content;
    // The content starts out empty for each call, so nothing from an earlier sheet can show up in
    // this one.
    BuildInfoSheetContent(db_.get(), request, content);
    return content;
  }
  // The value of a labelled line, "<missing>" when the sheet has no such line.
  static std::string Value(const InfoSheetContent& content, const std::string& label) {
    // The first line with the label wins, in section order. A label used in two sections would
    // hide the later one.
    for (const DatasheetSection& section : content.sections)
      for (const DatasheetLine& line : section.lines)
        if (line.label == label) return line.value;
    return "<missing>";
  }

  catalogue_test::TempFolder folder_;
  std::unique_ptr<vellum_core::ProjectorDatabase> db_;
};

}  // namespace

TEST_F(InfoSheetContentTest, FailuresEndInOneMessageAndNoSections) {
  struct Case {
    int model;
    bool withCatalogue;
    std::string message;
  } cases[] = {
      {0, true, "No model selected -- this projector is not from the database."},
      {kModelFull, false, "The projector database is not loaded."},
      {kModelMissing, true, "Model 999 is not in this database."},
  };
  for (const Case& c : cases) {
    InfoSheetRequest request;
    request.projectorId = c.model;
    InfoSheetContent content;
    // Passing null stands for a catalogue that was never loaded; the model id is valid in that
    // case, so the message can only come from the missing database.
    BuildInfoSheetContent(c.withCatalogue ? db_.get() : nullptr, request, content);
    EXPECT_EQ(content.message, c.message);
    EXPECT_TRUE(content.sections.empty());
    EXPECT_EQ(InfoSheetHeight(false, content.sections), 90);
  }
}

TEST_F(InfoSheetContentTest, HeaderTextsAndFallbacks) {
  const InfoSheetContent full = Build(kModelFull, kLensZoom, kFrame);
  EXPECT_EQ(full.title, "Lumen One");
  EXPECT_EQ(full.subtitle, "Acme - Pro");
  EXPECT_EQ(full.frameCaption, "Frame");
  EXPECT_EQ(full.frameName, "RF-1");
  // A pair with one known half keeps its place and shows "N.C" for the other half.
  EXPECT_EQ(Value(full, "WITH FRAME (TABLE / CEILING)"), "3 / N.C");

  // Frame key -1 means a custom frame. It has a name to show but no catalogue stacking limits, so
  // the stacking line is left out altogether.
  const InfoSheetContent custom = Build(kModelFull, kLensZoom, -1);
  EXPECT_EQ(custom.frameName, "Custom Frame");
  EXPECT_EQ(Value(custom, "WITH FRAME (TABLE / CEILING)"), "<missing>");

  const InfoSheetContent sparse = Build(kModelSparse, 0, kFrame);  // a frame the model does not offer
  EXPECT_EQ(sparse.title, "Reference 104");
  EXPECT_EQ(sparse.subtitle, "");
  EXPECT_EQ(sparse.frameCaption, "");
  // With only one of the two subtitle parts present, the " - " separator is dropped as well.
  EXPECT_EQ(Build(kModelWide, 0).subtitle, "Acme");
}

TEST_F(InfoSheetContentTest, ImagingAndPhysicalValues) {
  const InfoSheetContent full = Build(kModelFull, kLensZoom);
  EXPECT_EQ(Value(full, "CHIP TECHNOLOGY"), "DLP");
  EXPECT_EQ(Value(full, "RESOLUTION"), "1920 x 1200");
  // 1920 / 1200 is 1.6, which is written as 16/10 and not reduced to 8/5.
  EXPECT_EQ(Value(full, "IMAGE RATIO"), "16/10");
  EXPECT_EQ(Value(Build(kModelWide, 0), "IMAGE RATIO"), "16/9");
  EXPECT_EQ(Value(Build(kModelFourThree, 0), "IMAGE RATIO"), "4/3");
  EXPECT_EQ(Value(full, "CHIP SIZE"), "0.67 in");
  EXPECT_EQ(Value(full, "CONTRAST"), "2000:1");
  EXPECT_EQ(Value(full, "QUAD PIXEL DRIVE"), "Yes");
  EXPECT_EQ(Value(full, "NORMAL (ISO / ANSI)"), "10000 / 9500");
  EXPECT_EQ(Value(full, "ECO (ISO / ANSI)"), "7000 / N.C");
  EXPECT_EQ(Value(full, "DIMENSIONS (W x H x D)"), "0.500 x 0.200 x 0.600 m");
  EXPECT_EQ(Value(full, "POWER (STRIKE / NORMAL / ECO)"), "1000 / 900 / 600 W");
  EXPECT_EQ(Value(full, "MAX TILT (V / H)"), "360 deg / 20 deg");

  const InfoSheetContent sparse = Build(kModelSparse, 0);
  // Here only the strike value is unknown, so the line still appears with "N.C" in its place. The
  // lines below have no usable value at all and stay empty, but they remain in the sheet.
  EXPECT_EQ(Value(sparse, "POWER (STRIKE / NORMAL / ECO)"), "N.C / 500 / 350 W");
  EXPECT_EQ(Value(sparse, "CONTRAST"), "");
  EXPECT_EQ(Value(sparse, "STACK MAX WITH NO FRAME"), "");
  EXPECT_EQ(Value(sparse, "CHIP TECHNOLOGY"), "");  // "99999999999" is beyond Int32, not id 2
  EXPECT_EQ(Value(sparse, "LAMP TYPE"), "");        // "2x" is not a number
  EXPECT_EQ(Value(sparse, "WEIGHT"), "");           // infinite
  EXPECT_EQ(Value(sparse, "DIMENSIONS (W x H x D)"), "");
}

TEST_F(InfoSheetContentTest, LensThrowRatiosAndLosses) {
  // The loss at the current throw is interpolated between the lens ends: at 1.5 on a 1.00 to 2.00
  // lens it is 10 + 0.5 * 10 = 15 %. Ratios outside the range take the nearer end, so 0.8 gives 10
  // % and 2.5 gives 20 %. Ratio 0 leaves the cell empty, and a mixed selection reads "Multiple".
  // If only the wide loss is known, that loss is used.
  struct Case {
    int lens;
    double ratio;
    bool mixed;
    std::string throwRatio, lightLoss, atThrow;
  } cases[] = {
      {kLensZoom, 1.5, false, "1.00 - 2.00", "10.0 % / 20.0 %", "15.0 %"},
      {kLensZoom, 0.8, false, "1.00 - 2.00", "10.0 % / 20.0 %", "10.0 %"},
      {kLensZoom, 2.5, false, "1.00 - 2.00", "10.0 % / 20.0 %", "20.0 %"},
      {kLensZoom, 1.5, true, "1.00 - 2.00", "10.0 % / 20.0 %", "Multiple"},
      {kLensZoom, 0, false, "1.00 - 2.00", "10.0 % / 20.0 %", ""},
      {kLensFixed, 1.2, false, "1.20", "12.0 %", "12.0 %"},
      {kLensTele, 1.0, false, "2.00", "12.0 % / N.C", "12.0 %"},
      {kLensReversed, 1.3, false, "1.20 - 1.50", "", ""},
      {kLensUnrelated, 1.3, false, "", "", ""},
  };
  for (const Case& c : cases) {
    const InfoSheetContent content = Build(kModelFull, c.lens, 0, true, c.ratio, c.mixed);
    EXPECT_EQ(Value(content, "THROW RATIO"), c.throwRatio) << c.lens << " at " << c.ratio;
    EXPECT_EQ(Value(content, "LIGHT LOSS (WIDE / TELE)"), c.lightLoss) << c.lens;
    EXPECT_EQ(Value(content, "AT CURRENT THROW"), c.atThrow) << c.lens << " at " << c.ratio;
  }
  EXPECT_EQ(Value(Build(kModelFull, kLensTele), "MODEL"), "tele_model");
  // With losses switched off the line is absent, not empty; the distinction matters because absent
  // lines also make the sheet shorter.
  EXPECT_EQ(Value(Build(kModelFull, kLensZoom), "LIGHT LOSS (WIDE / TELE)"), "<missing>");
}

// Choosing a lens adds 620 - 544 = 76, and the two loss lines add a further 658 - 620 = 38. For a
// multiple selection the height is 90 whatever sections are passed in.
TEST_F(InfoSheetContentTest, SheetHeights) {
  EXPECT_EQ(InfoSheetHeight(false, Build(kModelFull, 0).sections), 544);
  EXPECT_EQ(InfoSheetHeight(false, Build(kModelFull, kLensZoom, 0, false).sections), 620);
  EXPECT_EQ(InfoSheetHeight(false, Build(kModelFull, kLensZoom, 0, true).sections), 658);
  EXPECT_EQ(InfoSheetHeight(true, Build(kModelFull, kLensZoom).sections), 90);
  // The physical section has at most 8 lines, so 8/3/9/7 only comes through the height alone.
  EXPECT_EQ(InfoSheetHeight(false, std::vector<int32_t>{8, 3, 9, 7}), 696);
}

TEST(InfoSheetFormats, WholeAndNonFiniteNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(FormatNonNegative(nan, "%.1f"), "");
  EXPECT_EQ(FormatNonNegative(inf, "%.1f"), "");
  // A huge catalogue number keeps all its digits, also beside another one and a unit.
  EXPECT_EQ(FormatNonNegative(1e300, "%.0f").size(), 301u);
  // Only the leading digits are compared, because 1e300 has no exact double and its later digits
  // are not all zero.
  EXPECT_EQ(FormatNonNegative(1e300, "%.0f").substr(0, 17), "10000000000000000");
  const std::string pair = FormatValuePair(1e40, 1e300, "%.0f deg");
  EXPECT_EQ(pair.substr(0, 46), "10000000000000000303786028427003666890752 deg ");
  // The format, unit included, is applied to each half: 41 digits, 7 characters for " deg / ", 301
  // digits and 4 for the last " deg".
  EXPECT_EQ(pair.size(), 41u + 7 + 301 + 4);
  // A number that cannot be shown becomes "N.C" inside a pair, whereas alone it gives an empty
  // string.
  EXPECT_EQ(FormatValuePair(nan, 5, "%.0f"), "N.C / 5");
  EXPECT_EQ(FormatPositiveCount(0, ":1"), "");
  // The format holds 34 two-byte characters after the number, so the result is 1 + 1 + 68 = 70
  // bytes and must come back uncut.
  EXPECT_EQ(FormatNonNegative(1, "%.0f \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
            "1 " + [] { std::string s; for (int i = 0; i < 34; ++i) s += "\xC3\xA9"; return s; }());
  // The whole text has to be digits and fit a signed 32-bit integer; anything else reads as 0, the
  // same as no id. 2147483647 is the largest accepted value and one more is refused. The last
  // entry would overflow even 64 bits, so the range must be checked while reading.
  struct IdCase {
    const char* text;
    int32_t id;
  } ids[] = {{"2", 2}, {"", 0}, {"2x", 0}, {"-2", 0}, {"2147483647", 2147483647}, {"2147483648", 0},
             {"99999999999999999999", 0}};
  for (const IdCase& c : ids) EXPECT_EQ(ReadDecimalId(c.text), c.id) << c.text;
}
