// Catalogue throw-ratio formulas: substitutions, grammar, failures and locale independence.
#include "optics/throw_ratio_formula.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <string>

#include "comma_locale.h"

namespace vellum_core {
namespace {

// Runs lens formulas through EvaluateLensFormula and compares the numbers, or the refusals, that
// come back. The helper turns the bool result and output parameter into an optional, so a refused
// formula reads as nullopt; its defaults of a 2 m width, 3 m distance and 1920 x 1080 pixels fix
// the expected values of the table. Further tests cover how measures are written into the formula,
// the nesting cap, the output on failure and a comma locale, and two call ReplaceAll and
// FormulaParser directly.
std::optional<double> Evaluate(const std::string& formula, double widthM = 2, double distanceM = 3, int h = 1920,
                               int v = 1080) {
  double value = 0;
  if (!EvaluateLensFormula(formula, widthM, distanceM, h, v, value)) return std::nullopt;
  return value;
}

TEST(ThrowRatioFormula, TableOfFormulas) {
  struct Case {
    const char* formula;
    std::optional<double> expected;
  };
  // With the default arguments 0.5 * 2 + 1 gives 2, and the root of 1920 * 1080 = 2 073 600 is
  // 1440, which divided by 1000 gives 1.44.
  const Case cases[] = {
      {"0,5 * SW + 1", 2.0},               // comma decimal, width 2 m
      {"RACINE(RMH * RMV) / 1000", 1.44},  // the French root word
      {"MH / MV", 1920.0 / 1080.0},
      {"RMH / MH", 1.0},  // RMH is replaced whole before MH
      {"RMV - MV", 0.0},
      {"SQRT(4)", 2.0},
      {"sqrt(4)", 2.0},
      {"Sqrt ( 9 )", 3.0},
      {"L * 2", 6.0},
      {"2 * -3", -6.0},
      {"--2", 2.0},
      {"-+2", -2.0},
      {"- 2", -2.0},
      {"+3", 3.0},
      {"1 - -2", 3.0},
      {"(1 + 2) * 3", 9.0},
      {"((2))", 2.0},
      {"8 / 2 / 2", 2.0},
      {"1e3 / 1000", 1.0},
      {".5 + 5.", 5.5},
      {"0x10", 16.0},
      {" \t1.5\n", 1.5},
      {"sqrt(-1)", std::nullopt},
      {"1 / 0", std::nullopt},
      {"1 / 1e-13", std::nullopt},
      {"2 3", std::nullopt},  // text left over
      {"", std::nullopt},
      {"2 +", std::nullopt},
      {"(1", std::nullopt},
      {"1)", std::nullopt},
      {"sqrt 4", std::nullopt},
      {"abc", std::nullopt},
      {"2e", std::nullopt},
      {"---2", std::nullopt},
      {"1e308 * 10", std::nullopt},  // not finite
      {"1e999", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1 / inf", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = Evaluate(c.formula);
    // ASSERT ends the test at the first mismatch, so below this line either both optionals hold a
    // value or neither does.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.formula << '"';
    if (got) {
      EXPECT_NEAR(*got, *c.expected, 1e-12) << '"' << c.formula << '"';
    }
  }
}

TEST(ThrowRatioFormula, WidthAndDistanceArePrintedWithSixDecimals) {
  EXPECT_DOUBLE_EQ(*Evaluate("SW", 1.23456789), 1.234568);
  // 0.0000004 rounds to 0.000000 at six decimals, so the distance reaches the formula as zero.
  EXPECT_DOUBLE_EQ(*Evaluate("L", 2, 0.0000004), 0.0);
  // In fixed notation 1e300 has 301 digits before the point, and it is inserted twice here.
  EXPECT_DOUBLE_EQ(*Evaluate("SW / SW", 1e300), 1.0);
  EXPECT_FALSE(Evaluate("SW + 1", std::nan("")).has_value());
}

TEST(ThrowRatioFormula, NestingDepthIsCapped) {
  auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
  // An empty optional never equals 1.0, so this checks success and value together at the deepest
  // level allowed.
  EXPECT_EQ(Evaluate(nested(kMaxFormulaDepth)), 1.0);
  EXPECT_FALSE(Evaluate(nested(kMaxFormulaDepth + 1)).has_value());
  // Deep enough to overflow the stack of an unbounded parser.
  EXPECT_FALSE(Evaluate(nested(200000)).has_value());
  std::string roots;
  // The cap has to count the parentheses of root calls as well as plain groups.
  for (int i = 0; i < 100000; ++i) roots += "sqrt(";
  EXPECT_FALSE(Evaluate(roots + "4" + std::string(100000, ')')).has_value());
}

TEST(ThrowRatioFormula, FailureLeavesTheOutputUntouched) {
  double value = 42;
  EXPECT_FALSE(EvaluateLensFormula("1 / 0", 1, 1, 1920, 1080, value));
  EXPECT_EQ(value, 42);
}

TEST(ThrowRatioFormula, ResultDoesNotDependOnTheProcessLocale) {
  std::optional<double> halfWidth, root;
  {
    locale_test::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active()) << comma.Why();
    // Mixes a comma and a point decimal while the locale object is alive: 0.5 * 1.5 + 0.25 = 1.
    halfWidth = Evaluate("0,5 * SW + 0.25", 1.5);
    root = Evaluate("RACINE(RMH * RMV) / 1000");
  }
  ASSERT_TRUE(halfWidth.has_value());
  EXPECT_DOUBLE_EQ(*halfWidth, 1.0);
  EXPECT_DOUBLE_EQ(*root, 1.44);
}

TEST(ThrowRatioFormula, ReplaceAllSearchesOnAfterTheInsertedText) {
  std::string text = "aaa";
  // A search that looked at the inserted text again would find a new "a" each time and never end.
  ReplaceAll(text, "a", "aa");
  EXPECT_EQ(text, "aaaaaa");
  text = "abc";
  ReplaceAll(text, "", "x");
  EXPECT_EQ(text, "abc");
  ReplaceAll(text, "abcd", "x");
  EXPECT_EQ(text, "abc");
  text = "MHMH";
  ReplaceAll(text, "MH", "1920");
  EXPECT_EQ(text, "19201920");
}

TEST(ThrowRatioFormula, KeywordMatchIgnoresCaseAndMovesPastTheWord) {
  FormulaParser parser("  SqRt(");
  EXPECT_TRUE(parser.MatchKeyword("sqrt"));
  // Two blanks and four letters make 6; the parenthesis stays unread.
  EXPECT_EQ(parser.position, 6u);
  FormulaParser other("sq");
  EXPECT_FALSE(other.MatchKeyword("sqrt"));
  EXPECT_EQ(other.position, 0u);
}

}  // namespace
}  // namespace vellum_core
