// Lens candidates and the throw-ratio range a projector's lens choice allows.
#include "optics/lens_candidates.h"

#include <gtest/gtest.h>

namespace vellum_core {
namespace {

RelationRecord Relation(int projector, int lens, double min, double max, int priority = 0, bool isDefault = false) {
  RelationRecord r;
  r.IdProjector = projector;
  r.IdLens = lens;
  r.CommercialRatioMin = min;
  r.CommercialRatioMax = max;
  r.PriorityLensesRange = priority;
  r.IsDefault = isDefault;
  return r;
}

LensFormulaDriver WidthDriver(double widthCm) {
  LensFormulaDriver d;
  d.widthCm = widthCm;
  return d;
}

TEST(LensCandidates, SortedByPriorityThenDefaultThenMinimum) {
  const std::vector<RelationRecord> relations{Relation(7, 1, 2.0, 3.0, 1), Relation(7, 2, 1.5, 2.0, 0),
                                              Relation(8, 3, 0.1, 0.2, 0), Relation(7, 4, 0.9, 1.2, 0, true),
                                              Relation(7, 5, 0.5, 0.8, 0), Relation(7, 6, 3.0, 1.2, 0)};
  std::vector<LensThrowRange> out;
  ASSERT_TRUE(CollectLensCandidates(relations, 7, WidthDriver(300), out));
  std::vector<int> order;
  for (const LensThrowRange& c : out) order.push_back(c.lensId);
  // The stored minimum sorts, even when the stored range is reversed (lens 6: 3.0 to 1.2).
  EXPECT_EQ(order, (std::vector<int>{4, 5, 2, 6, 1}));
  EXPECT_EQ(out[3].throwRatioMin, 1.2);
  EXPECT_EQ(out[3].throwRatioMax, 3.0);
  EXPECT_EQ(out[4].priority, 1);

  EXPECT_FALSE(CollectLensCandidates(relations, 0, WidthDriver(300), out));
  EXPECT_TRUE(out.empty());
}

TEST(LensCandidates, FormulasReplaceTheCommercialEndsWhereTheyGiveValues) {
  RelationRecord r = Relation(7, 1, 1.0, 2.0);
  r.FormulaRatioLWSW = "0,5 * SW + 1";  // 2 at 2 m
  r.FormulaRatioLTSW = "1 / 0";         // fails: commercial maximum stays
  r.FormulaRatioLWL = "L";              // distance mode: the distance in metres
  r.FormulaRatioLTL = "0 * L";          // 0 is ignored
  std::vector<LensThrowRange> out;
  ASSERT_TRUE(CollectLensCandidates({r}, 7, WidthDriver(200), out));
  EXPECT_DOUBLE_EQ(out[0].throwRatioMin, 2.0);
  EXPECT_DOUBLE_EQ(out[0].throwRatioMax, 2.0);

  LensFormulaDriver byDistance;
  byDistance.distanceMode = true;
  byDistance.distanceCm = 150;
  ASSERT_TRUE(CollectLensCandidates({r}, 7, byDistance, out));
  EXPECT_DOUBLE_EQ(out[0].throwRatioMin, 1.5);
  EXPECT_DOUBLE_EQ(out[0].throwRatioMax, 2.0);

  // A driving length of 0.001 m or less keeps the commercial range.
  ASSERT_TRUE(CollectLensCandidates({r}, 7, WidthDriver(0.05), out));
  EXPECT_EQ(out[0].throwRatioMin, 1.0);
}

TEST(LensCandidates, PreparedRelationsKeepCandidateOrderAndApplyTheirCompiledFormulas) {
  RelationRecord formulas = Relation(7, 1, 1.0, 2.0, 0);
  formulas.FormulaRatioLWSW = "0,5 * SW + 1";
  formulas.FormulaRatioLTL = "L";
  const std::vector<RelationRecord> relations{Relation(7, 2, 1.5, 2.5, 1), formulas, Relation(7, 3, 0.6, 0.9, 0, true)};
  std::vector<const RelationRecord*> own;
  for (const RelationRecord& r : relations) own.push_back(&r);
  const std::vector<PreparedRelation> prepared = PrepareRelations(own);
  ASSERT_EQ(prepared.size(), 3u);
  EXPECT_EQ(prepared[0].record->IdLens, 3);  // candidate order
  EXPECT_NE(prepared[1].wideByWidth, nullptr);
  EXPECT_EQ(prepared[1].teleByWidth, nullptr);  // no text, nothing compiled

  LensFormulaDriver byDistance;
  byDistance.distanceMode = true;
  byDistance.distanceCm = 250;
  struct Case {
    LensFormulaDriver driver;
    double lens1Min, lens1Max;
  };
  // Lens 1 at 3 m wide: 0.5 * 3 + 1 = 2.5 replaces the minimum (stored ordered); at 2.5 m away "L"
  // replaces the maximum; a driving length under 0.001 m keeps the commercial range.
  for (const Case& c : {Case{WidthDriver(300), 2.0, 2.5}, Case{byDistance, 1.0, 2.5}, Case{WidthDriver(0.05), 1.0, 2.0}}) {
    std::vector<LensThrowRange> out;
    ASSERT_TRUE(CollectLensCandidates(prepared, 7, c.driver, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].lensId, 3);
    EXPECT_EQ(out[0].throwRatioMin, 0.6);
    EXPECT_EQ(out[1].lensId, 1);
    EXPECT_DOUBLE_EQ(out[1].throwRatioMin, c.lens1Min);
    EXPECT_DOUBLE_EQ(out[1].throwRatioMax, c.lens1Max);
    EXPECT_EQ(out[2].lensId, 2);
    EXPECT_EQ(out[2].priority, 1);
  }
  std::vector<LensThrowRange> out;
  EXPECT_FALSE(CollectLensCandidates(prepared, 0, WidthDriver(300), out));
  EXPECT_TRUE(out.empty());
}

ThrowRangeQuery CatalogueQuery() {
  ThrowRangeQuery q;
  q.catalogueRecord = true;
  q.lensValid = true;
  q.recordMin = 1.2;
  q.recordMax = 1.8;
  q.driver.widthCm = 200;
  return q;
}

TEST(ThrowRatioRange, AutomaticLensSpansAllCandidates) {
  const std::vector<LensThrowRange> candidates{{1, 0.8, 1.5, 0}, {2, 0, 0, 0}, {3, 2.0, 3.5, 0}};
  ThrowRangeQuery q = CatalogueQuery();
  q.candidates = &candidates;
  double lo = 0, hi = 0;
  EXPECT_TRUE(ThrowRatioRangeAtWidth(q, lo, hi));
  EXPECT_EQ(lo, 0.8);
  EXPECT_EQ(hi, 3.5);

  // Candidates without a minimum above 0: the record's own range.
  const std::vector<LensThrowRange> noMinimum{{1, 0, 1.5, 0}, {2, 0, 2.5, 0}};
  q.candidates = &noMinimum;
  EXPECT_TRUE(ThrowRatioRangeAtWidth(q, lo, hi));
  EXPECT_EQ(lo, 1.2);
  EXPECT_EQ(hi, 1.8);

  q.lensValid = false;
  EXPECT_FALSE(ThrowRatioRangeAtWidth(q, lo, hi));
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 1);
}

TEST(ThrowRatioRange, LockedLensUsesItsFormulasOnlyWhenAsked) {
  ThrowRangeQuery q = CatalogueQuery();
  q.lensLocked = true;
  q.formulas.formulaLWSW = "0,5 * SW";  // 1.0 at 2 m
  double lo = 0, hi = 0;
  EXPECT_TRUE(ThrowRatioRangeAtWidth(q, lo, hi));
  EXPECT_EQ(lo, 1.2);
  q.useFormulas = true;
  EXPECT_TRUE(ThrowRatioRangeAtWidth(q, lo, hi));
  EXPECT_DOUBLE_EQ(lo, 1.0);
  EXPECT_EQ(hi, 1.8);

  // Distance mode with a throw distance of 0.05 cm: below 0.001 m, the commercial range stays.
  q.formulas.formulaLWL = "L + 5";
  q.driver.distanceMode = true;
  q.driver.distanceCm = 0.05;
  EXPECT_TRUE(ThrowRatioRangeAtWidth(q, lo, hi));
  EXPECT_EQ(lo, 1.2);
}

TEST(ThrowRatioRange, CustomRangeIsOrderedAndFloored) {
  ThrowRangeQuery q;
  q.custom = true;
  q.customMin = 2.0;
  q.customMax = 1.2;
  double lo = 0, hi = 0;
  EXPECT_TRUE(ThrowRatioRangeAtWidth(q, lo, hi));
  EXPECT_EQ(lo, 1.2);
  EXPECT_EQ(hi, 2.0);
  q.customMin = 0;
  EXPECT_FALSE(ThrowRatioRangeAtWidth(q, lo, hi));
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 1);

  // A locked catalogue lens with a stored minimum of 0 reads 0.01.
  ThrowRangeQuery locked = CatalogueQuery();
  locked.lensLocked = true;
  locked.recordMin = 0;
  EXPECT_TRUE(ThrowRatioRangeAtWidth(locked, lo, hi));
  EXPECT_EQ(lo, 0.01);
  EXPECT_EQ(hi, 1.8);
}

}  // namespace
}  // namespace vellum_core
