// Compiled throw-ratio formulas against the text-substitution path, which stays the reference: the
// same success and the same bits for every formula, width, distance and resolution tried.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "optics/throw_ratio_formula.h"

namespace vellum_core {
namespace {

// Runs each formula through the compiled and the text evaluation at the same points and demands
// the same outcome. Results are compared as bit patterns copied out with memcpy, because == would
// call two equal NaNs different and 0 and -0 the same. The formula table and the fuzz corpus both
// go through ExpectSameAsText with the points from Sweep. The last two tests look at the compiled
// object itself: which texts get a compiled form, and that equal texts share one.
uint64_t Bits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Formulas of the grammar's table, catalogue-like texts, and names run into their neighbours.
const char* const kFormulas[] = {
    "0,5 * SW + 1", "RACINE(RMH * RMV) / 1000", "MH / MV", "RMH / MH", "RMV - MV", "SQRT(4)", "sqrt(4)",
    "Sqrt ( 9 )", "L * 2", "2 * -3", "--2", "-+2", "- 2", "+3", "1 - -2", "(1 + 2) * 3", "((2))", "8 / 2 / 2",
    "1e3 / 1000", ".5 + 5.", "0x10", " \t1.5\n", "sqrt(-1)", "1 / 0", "1 / 1e-13", "2 3", "", "2 +", "(1",
    "1)", "sqrt 4", "abc", "2e", "---2", "1e308 * 10", "1e999", "inf", "nan", "1 / inf",
    "1,12 * SW / (MH / 1000) + 0,02", "0.0012*L*L - 0.01*L + 1.9", "SW", "L", "-SW", "--SW", "---SW", "- -SW",
    "+SW", "+-SW", "1 - SW", "1--SW", "1 -SW", "1 SW", "(2)SW", "2 L", "SW SW", "SW*-L", "SW/L", "L/SW",
    "sqrt(SW)", "sqrt(-SW)", "RACINE(L)", "2SW", "SW2", "SW.5", ".SW", "0xSW", "1eSW", "1e-SW", "1e+L",
    "0x1p-SW", "SWe2", "SWL", "MHMV", "MH.5", "1.MH", "-MH", "--MV", "MH MV", "SW,5", "2,SW", "\x01 + 1",
    "sqrtSW", "sqrt SW", "(SW", "SW)", "(((SW)))", "SW / 0", "SW / SW", "L - L", "1 / (SW - SW)",
};

struct Point {
  double widthM;
  double distanceM;
  int32_t h;
  int32_t v;
};

// The loop gives 1095 widths from -3 to just under 12, with distances that also cross zero, so
// signs and many digit patterns are covered. With the special values and the two closing points
// the list has 1121 entries.
std::vector<Point> Sweep() {
  std::vector<Point> points;
  for (double w = -3.0; w <= 12.0; w += 0.0137) points.push_back({w, w * 1.7 - 1, 1920, 1080});
  const double inf = std::numeric_limits<double>::infinity();
  // Each special value is used once as the width and once as the distance, beside an ordinary
  // partner, so a difference can be traced to one variable.
  for (double w : {0.0, -0.0, -1e-9, 4e-7, 5e-7, 0.0000015, 1e-300, 1e300, 1.7976931348623157e308, inf, -inf,
                   std::nan("")}) {
    points.push_back({w, 3.5, 3840, 2160});
    points.push_back({2.5, w, -1, 0});
  }
  points.push_back({3.2, 4.5, 1920, 1200});
  // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit in an
  // int.
  points.push_back({1.5, 2.0, -2147483647 - 1, 2147483647});
  return points;
}

void ExpectSameAsText(const std::string& formula, const std::vector<Point>& points) {
  // Compiled once and evaluated at all the points, so a result that depended on an earlier
  // evaluation would show up as a mismatch.
  const CompiledLensFormula compiled(formula);
  for (const Point& p : points) {
    // Both outputs start at the same marker. If both paths fail without writing, the bits still
    // agree; if just one of them writes on failure, they differ.
    double reference = -7, fast = -7;
    const bool referenceOk = EvaluateLensFormula(formula, p.widthM, p.distanceM, p.h, p.v, reference);
    const bool fastOk = compiled.Evaluate(BindLensFormula(p.widthM, p.distanceM, p.h, p.v), fast);
    // A failed ASSERT leaves this helper but not the calling test, so the remaining formulas are
    // still tried.
    ASSERT_EQ(fastOk, referenceOk) << '"' << formula << "\" at " << p.widthM << ", " << p.distanceM;
    ASSERT_EQ(Bits(fast), Bits(reference)) << '"' << formula << "\" at " << p.widthM << ", " << p.distanceM;
  }
}

TEST(CompiledLensFormula, MatchesTheTextPathOnTheTableAndASweep) {
  const std::vector<Point> points = Sweep();
  for (const char* formula : kFormulas) ExpectSameAsText(formula, points);
}

TEST(CompiledLensFormula, MatchesTheTextPathOnTheFuzzSeeds) {
  const std::filesystem::path corpus = std::filesystem::path(KESTROVE_SOURCE_DIR) / "fuzz/lens_formula/corpus";
  const std::vector<Point> points = Sweep();
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    // Binary mode keeps line ends and other control bytes as stored, and the text is built by
    // length, so an embedded zero byte does not cut it short.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ExpectSameAsText(text, points);
    ++seeds;
  }
  // Without this an empty corpus directory would pass with nothing compared.
  EXPECT_GT(seeds, 0);
}

TEST(CompiledLensFormula, OrdinaryFormulasAreCompiledAndRareOnesKeepTheText) {
  struct Case {
    const char* formula;
    bool compiled;
  };
  // What counts is the form of the text, not its value: "1 / 0" compiles although evaluating it
  // fails. In "2SW" or "1e-SW" the substituted digits can merge with their neighbours into one
  // number, which separate operands cannot reproduce.
  const Case cases[] = {
      {"0,5 * SW + 1", true}, {"RACINE(RMH * RMV) / 1000", true}, {"-SW / (L - 1)", true}, {"1 / 0", true},
      {"2SW", false},         {"1e-SW", false},                   {"1 SW", false},         {"SWL", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CompiledLensFormula(c.formula).IsCompiled(), c.compiled) << c.formula;
}

TEST(CompiledLensFormula, SharedTableGivesOneCompiledFormPerText) {
  const auto first = CompiledLensFormulaFor("0,5 * SW + 1");
  // The first handle is still held here, so equal addresses mean one shared object and not reused
  // memory.
  EXPECT_EQ(CompiledLensFormulaFor("0,5 * SW + 1").get(), first.get());
  double value = 0;
  ASSERT_TRUE(first->Evaluate(BindLensFormula(2, 0, 1920, 1080), value));
  // 0.5 * 2 + 1 is exactly 2 in binary, so plain equality is enough. The distance of 0 has no part
  // in this formula.
  EXPECT_EQ(value, 2.0);
}

}  // namespace
}  // namespace vellum_core
