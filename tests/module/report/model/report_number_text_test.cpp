// Number texts: fixed point, table numbers and the signed, metre and percent forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "report/model/report_number_text.h"
#include "report_test_support.h"

using namespace cinema;
using namespace report_test;

namespace {

struct Case {
  double value;
  int decimals;
  std::string expected;
};

}  // namespace

TEST(ReportNumberText, FixedPointRoundsHalvesAwayAndNeverPrintsNegativeZero) {
  const double inf = std::numeric_limits<double>::infinity();
  // Decimals are held to 0 to 6: a request for 9 gives 3.141590 and -2 gives 4. Halves follow the
  // stored binary value: 0.125 is exact and rounds up to 0.13, while 1.005 is stored slightly
  // below and gives 1.00. Values that are not finite print as zero, and a result that rounds to
  // zero loses its minus.
  const Case cases[] = {
      {12.5, 2, "12.50"},      {-0.004, 2, "0.00"},   {1234.5678, 1, "1234.6"}, {2.5, 0, "3"},
      {-2.5, 0, "-3"},         {3.14159, 9, "3.141590"}, {3.7, -2, "4"},        {std::nan(""), 2, "0.00"},
      {inf, 2, "0.00"},        {-inf, 2, "0.00"},      {0.05, 2, "0.05"},      {1.005, 2, "1.00"},
      {0.125, 2, "0.13"},      {-0.0, 0, "0"},         {-1.25, 1, "-1.3"},     {-1234567.891, 3, "-1234567.891"},
      {841.89 - 841.8903, 2, "0.00"}, {0, 6, "0.000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(RbFixed(c.value, c.decimals), c.expected) << c.value << " / " << c.decimals;
}

TEST(ReportNumberText, HugeValuesStillGiveWellFormedDigits) {
  for (int decimals : {0, 1, 2, 6}) {
    // 9.3e18 is just above the largest signed 64-bit integer, about 9.22e18, and the others lie
    // far beyond it. The exact digits are left open; the text must only stay a number, with no
    // minus after its first character.
    for (double value : {1e300, -1e19, 9.3e18}) {
      const std::string text = RbFixed(value, decimals);
      EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
      EXPECT_EQ(text.find('-', 1), std::string::npos) << text;
      EXPECT_FALSE(RbNumber(value, decimals).empty());
    }
  }
}

TEST(ReportNumberText, TableNumbersUseMinusSignGroupsAndDecimalComma) {
  // Grouping follows the rounding: -999.5 becomes 1000 first and then needs a separator. A number
  // that rounds to zero carries no minus, as with -0.001.
  const Case cases[] = {
      {-1234.5, 1, kMinus + "1" + kNbsp + "234,5"},
      {999, 0, "999"},
      {-0.001, 2, "0,00"},
      {1234, 0, "1" + kNbsp + "234"},
      {1234567, 0, "1" + kNbsp + "234" + kNbsp + "567"},
      {123456.789, 2, "123" + kNbsp + "456,79"},
      {-999.5, 0, kMinus + "1" + kNbsp + "000"},
  };
  for (const Case& c : cases) EXPECT_EQ(RbNumber(c.value, c.decimals), c.expected) << c.value;
}

TEST(ReportNumberText, SignedFormDropsTrailingZerosAndSignsFromFiveHundredths) {
  // The plus starts at 0.05, so 0.03 with two decimals prints its digits without a sign. A number
  // that prints as 0 has none either, even above that limit: 0.3 without decimals is "0", while
  // 0.6 rounds to "+1".
  const Case cases[] = {
      {12.5, 2, "+12,5"}, {3, 1, "+3"},   {0.04, 1, "0"},  {0.3, 0, "0"},
      {0.6, 0, "+1"},     {-2.25, 1, kMinus + "2,3"},      {0.03, 2, "0,03"},
      {0.05, 2, "+0,05"}, {1200, 0, "+1" + kNbsp + "200"}, {-0.04, 1, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(RbSigned(c.value, c.decimals), c.expected) << c.value;
}

TEST(ReportNumberText, TripleMetresAndPercentForms) {
  // Each part is signed by itself with one decimal: 1.24 gives +1,2 and -3.06 gives 3,1 with a
  // minus, while 0 stays bare.
  EXPECT_EQ(RbTriple(1.24, 0, -3.06), "+1,2 / 0 / " + kMinus + "3,1");
  // The input is in centimetres: 1234 / 100 is 12,34 m.
  EXPECT_EQ(RbMetres(1234, 2), "12,34 m");
  EXPECT_EQ(RbMetres(250000, 0), "2" + kNbsp + "500 m");
  EXPECT_EQ(RbPercent(12.5), "+12,5" + kNbsp + "%");
  EXPECT_EQ(RbPercent(-3), kMinus + "3" + kNbsp + "%");
  EXPECT_EQ(RbPercent(0), "0" + kNbsp + "%");
}

TEST(ReportNumberText, TrimDecimalsTouchesOnlyTextsWithAComma) {
  EXPECT_EQ(RbTrimDecimals("2,50"), "2,5");
  EXPECT_EQ(RbTrimDecimals(kMinus + "0,40"), kMinus + "0,4");
  EXPECT_EQ(RbTrimDecimals("12,0"), "12");
  // Without a comma the closing zeros belong to the whole number; trimming them would turn 1 200
  // into 1 2.
  EXPECT_EQ(RbTrimDecimals("1" + kNbsp + "200"), "1" + kNbsp + "200");
  EXPECT_EQ(RbTrimDecimals("100,00"), "100");
}
