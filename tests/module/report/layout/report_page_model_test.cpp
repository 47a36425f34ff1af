// Page model: emitters and the page geometry.
#include <gtest/gtest.h>

#include "report/layout/report_page_model.h"

using namespace cinema;

TEST(ReportPageModel, EmittersFillTheirOperationFields) {
  std::vector<RbPageOp> ops;
  EmitText(ops, 1, 2, "", 10, false, RbInk);
  EXPECT_TRUE(ops.empty());
  // Blanks count as text, unlike the empty string: three of them at 0.278 of the font size give 3
  // x 0.278 x 10 = 8.34.
  EmitText(ops, 1, 2, "   ", 10, false, RbInk);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_DOUBLE_EQ(ops[0].w, 8.34);

  ops.clear();
  EmitText(ops, 3, 4, "Helvetica", 10, false, RbMuted);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].kind, kRbOpText);
  EXPECT_DOUBLE_EQ(ops[0].w, 41.12);
  EXPECT_EQ(ops[0].h, 0);
  EXPECT_EQ(ops[0].lineWidth, 0.5);
  EXPECT_EQ(ops[0].colour, RbMuted);

  EmitRule(ops, 12, RbLineGrey);
  // This reference points into the vector, so its checks come before EmitRect appends again and
  // may move the elements.
  const RbPageOp& rule = ops.back();
  EXPECT_EQ(rule.kind, kRbOpRule);
  EXPECT_EQ(rule.x, 0);
  EXPECT_EQ(rule.y, 12);
  EXPECT_EQ(rule.w, 472);
  EXPECT_EQ(rule.h, 1);
  EXPECT_EQ(rule.lineWidth, 1);

  EmitRect(ops, 1, 2, 3, 4, RbPaper);
  EXPECT_EQ(ops.back().kind, kRbOpFill);
  EXPECT_EQ(ops.back().lineWidth, 0.5);
  EXPECT_EQ(ops.back().fontSize, 10);
  EXPECT_FALSE(ops.back().clip);
}

TEST(ReportPageModel, LayoutUnitsConvertToA4Points) {
  // The scale is 595.276 / 560, so 560 units span the width exactly; 792 units come to 841.89034,
  // hence the looser tolerance.
  EXPECT_NEAR(560 * RbPointsPerUnit, 595.276, 1e-9);
  EXPECT_NEAR(792 * RbPointsPerUnit, 841.8903, 1e-4);
  EXPECT_NEAR(RbPointsPerUnit, 1.062992857142857, 1e-15);
}
