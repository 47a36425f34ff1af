// Matching models against queries on a small catalogue, and the single-lens tests behind it.
#include "search/query_matching.h"

#include <gtest/gtest.h>

#include "search/lens_helpers.h"
#include "search/search_run.h"
#include "search_fixture.h"

namespace vellum_core {
namespace {

// Alpha: brand Panasonic, series Pro, 3840x2160, no contrast, no width, 1500 lm, a wide zoom (f/1.8-2.5,
// throw 0.38-0.5, mesh "wz_mesh") and chip text "12a". Beta: 3840x2400, contrast 2000, 0.6 m wide,
// 5000 lm, a tele zoom (throw 1.2-1.8) carrying a lens hood and a wide lens (0.5-0.7), chip "12",
// Quad Pixel Drive. Gamma: no catalogue brand, 1920x1080, no lumens, no lenses, its own frame.
void MakeMatchingCatalogue(search_test::SmallCatalogue& c) {
  c.Brand(1, "Panasonic");
  c.Brand(2, "Brightmoor");
  c.Series(1, 1, "Pro");
  c.Lookup("LensType", 1, "Zoom");
  c.Lookup("ChipTechnology", 12, "DLP");
  ProjectorRecord& alpha = c.Projector(1, "Alpha", 1);
  alpha.IdSerie = 1;
  alpha.MatrixH = 3840;
  alpha.MatrixV = 2160;
  alpha.LumensNormalISO = 1500;
  // The digits lead but the text as a whole is no number, so chip=dlp must find Beta with its
  // plain "12" and leave Alpha out.
  alpha.IdChipTechnology = "12a";
  ProjectorRecord& beta = c.Projector(2, "Beta", 2);
  beta.MatrixH = 3840;
  beta.MatrixV = 2400;
  beta.ContrastRatio = 2000;
  beta.Width = 0.6;
  beta.LumensNormalISO = 5000;
  beta.IdChipTechnology = "12";
  beta.HasQuadPixelDrive = true;
  // Brand 9 has no row in Brands, so Gamma carries a brand id whose label can't be looked up.
  ProjectorRecord& gamma = c.Projector(3, "Gamma", 9);
  gamma.MatrixH = 1920;
  gamma.MatrixV = 1080;
  LensRecord& wide = c.Lens(1, "Wide Zoom", 0);
  wide.MinFValue = 1.8;
  wide.MaxFValue = 2.5;
  wide.Model3DName = "wz_mesh";
  // Only the lower f-value is set here. That makes Tele a lens with a single aperture: f>=2 finds
  // Beta through it, while fvalue<2 does not, as 2.0 is not below 2.
  LensRecord& tele = c.Lens(2, "Tele", 1);
  tele.MinFValue = 2.0;
  c.Lens(3, "Wide", 0);
  c.Relation(1, 1, 0.38, 0.5);
  c.Relation(2, 2, 1.2, 1.8);
  c.Relation(2, 3, 0.5, 0.7);
  c.Accessory(1, "Lens Hood");
  c.Accessory(2, "Rigging Frame").Ref = "RF-1";
  // The hood hangs on the pair of Beta and Tele, not on Beta itself, so the query "hood" has to
  // follow the relation to find the model.
  c.RelationAccessory(2, 2, 1);
  c.ProjectorAccessory(3, 2);
}

TEST(QueryMatching, QueriesOnASmallCatalogue) {
  search_test::SmallCatalogue c;
  MakeMatchingCatalogue(c);
  // The catalogue object is declared before the state because it owns the database that Load
  // returns by reference.
  SearchState state(c.Load(), 10000);
  // Lens clauses must all hold on one lens: "lens=wide throw>1" finds nothing, since Beta's Wide
  // ends at 0.7 and its Tele, which reaches 1.8, has the wrong name. Missing numbers differ by
  // field: Gamma without lumens fails lumens:<5000, yet models without a width pass width<0.5. An
  // unreadable value, as in throw=fast, filters nothing out.
  const std::pair<const char*, std::string> cases[] = {
      {"", "Alpha Beta Gamma"},
      {"lumens>=1000-2000", "Alpha"},
      {"lumens:<5000", "Alpha"},
      {"lumens=>=5000", "Beta"},
      {"res=3840", "Alpha Beta"},
      {"hpix=3840 vpix=2400", "Beta"},
      {"contrast>0", "Beta"},
      {"width<0.5", "Alpha Gamma"},
      {"fvalue<2", "Alpha"},
      {"f>=2", "Alpha Beta"},
      {"throw=0.3-0.4", "Alpha"},
      {"throw=fast", "Alpha Beta Gamma"},
      {"brand=pan Brand=PANASONIC", "Alpha"},
      {"brand=pan brand=bright", ""},
      {"bran=x", ""},
      {"series=pro", "Alpha"},
      {"wz_mesh", "Alpha"},
      {"hood", "Beta"},
      {"rf-1", "Gamma"},
      {"lens=wide throw>1", ""},
      {"lens=tele throw>1", "Beta"},
      {"lenstype=zoom", "Beta"},
      {"qpd=yes", "Beta"},
      {"quad=off", "Alpha Gamma"},
      {"chip=dlp", "Beta"},
      {"\"Pana\" gamma", ""},
  };
  for (const auto& [query, expected] : cases) {
    SCOPED_TRACE(query);
    // One state serves all the queries, so each run also has to replace the results of the one
    // before.
    RunSearch(state, query);
    std::string names;
    for (const ProjectorRecord* model : state.results) names += (names.empty() ? "" : " ") + model->Label;
    EXPECT_EQ(names, expected);
  }
}

TEST(QueryMatching, FieldTextsAndNumbers) {
  search_test::SmallCatalogue c;
  MakeMatchingCatalogue(c);
  SearchState state(c.Load(), 10000);
  const ProjectorRecord& alpha = *state.catalogue.Snapshot().FindProjector(1);
  const ProjectorRecord& gamma = *state.catalogue.Snapshot().FindProjector(3);
  EXPECT_EQ(ModelFieldText(state.catalogue, alpha, 0), "Panasonic");
  EXPECT_EQ(ModelFieldText(state.catalogue, alpha, 9), "3840x2160");
  EXPECT_EQ(ModelFieldText(state.catalogue, alpha, 5), "");  // "12a" reads as chip 0
  // An id without a catalogue row gives an empty text, not an error.
  EXPECT_EQ(ModelFieldText(state.catalogue, gamma, 0), "");
  EXPECT_EQ(ModelFieldText(state.catalogue, alpha, 10), "");
  EXPECT_EQ(ModelFieldNumber(alpha, 14), -1);
  EXPECT_EQ(ModelFieldNumber(alpha, 16), 0);
}

TEST(LensHelpers, RangeTestOfThrowAndAperture) {
  struct Case {
    double lo, hi;
    ClauseOp op;
    // The second operand counts for Between alone; the rows with other operators leave it at 0.
    double a, b;
    bool expected;
  };
  // A range matches when some value in it satisfies the clause: 1.2-1.8 meets Between 0.9 and 1.3
  // because they overlap from 1.2 to 1.3. Above 1.8 fails at the upper end where AtLeast 1.8
  // holds. If one bound is 0, the other is the only value, and with both at 0 nothing matches, not
  // even AtLeast 0.
  const Case cases[] = {
      {1.2, 1.8, ClauseOp::Equal, 1.5, 0, true},    {1.2, 1.8, ClauseOp::Between, 0.9, 1.3, true},
      {1.2, 1.8, ClauseOp::Below, 1.2, 0, false},   {1.2, 1.8, ClauseOp::Above, 1.8, 0, false},
      {1.2, 1.8, ClauseOp::AtLeast, 1.8, 0, true},  {1.2, 1.8, ClauseOp::AtMost, 1.2, 0, true},
      {2.0, 0, ClauseOp::AtLeast, 2, 0, true},      {2.0, 0, ClauseOp::AtMost, 2, 0, true},
      {2.0, 0, ClauseOp::Above, 2, 0, false},       {0, 2.0, ClauseOp::Equal, 2, 0, true},
      {0, 0, ClauseOp::AtLeast, 0, 0, false},       {0.38, 0.5, ClauseOp::Between, 0.3, 0.4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " op " << static_cast<int>(c.op) << " " << c.a);
    EXPECT_EQ(RangeMatchesClause(c.lo, c.hi, ClauseValue{c.op, c.a, c.b, true}), c.expected);
  }
}

TEST(LensHelpers, ClausesOnLensesWithAndWithoutRelation) {
  search_test::SmallCatalogue c;
  MakeMatchingCatalogue(c);
  c.Lens(4, "", 7).Ref = "";  // no label, no ref, a type the catalogue lacks
  // Lens 4 had to be added before this call, since Load writes just the records collected so far.
  SearchState state(c.Load(), 10000);
  const ProjectorDatabase& db = state.catalogue.Snapshot();
  const LensRecord& tele = *db.FindLens(2);
  const LensRecord& nameless = *db.FindLens(4);
  const RelationRecord* relation = db.FindRelation(2, 2);
  LensClause invalidThrow{LensClauseKind::Throw, "", ClauseValue{}};
  LensClause invalidAperture{LensClauseKind::Aperture, "", ClauseValue{}};
  // A clause with an invalid value lets a lens through, but a throw clause still needs a relation
  // to look at. An aperture clause does not, as the f-values belong to the lens.
  EXPECT_TRUE(LensMatchesClause(state.catalogue, tele, relation, invalidThrow));
  EXPECT_FALSE(LensMatchesClause(state.catalogue, tele, nullptr, invalidThrow));
  EXPECT_TRUE(LensMatchesClause(state.catalogue, nameless, nullptr, invalidAperture));
  LensClause throwClause{LensClauseKind::Throw, "", ClauseValue{ClauseOp::Equal, 1.5, 0, true}};
  // Throw ratios are stored on the relation, so the same lens fails without one and passes with
  // it, 1.5 lying inside 1.2-1.8.
  EXPECT_FALSE(LensMatchesClause(state.catalogue, tele, nullptr, throwClause));
  EXPECT_TRUE(LensMatchesClause(state.catalogue, tele, relation, throwClause));
  // An empty type text must not match a lens of unknown type, although an empty string is
  // contained in any text.
  EXPECT_FALSE(LensMatchesClause(state.catalogue, nameless, nullptr, LensClause{LensClauseKind::Type, "", {}}));
  // With neither label nor ref, the lens still gets a name that contains "lens".
  EXPECT_TRUE(LensMatchesClause(state.catalogue, nameless, nullptr, LensClause{LensClauseKind::Name, "lens", {}}));
  // The free term reaches the mesh name; the label "Wide Zoom" has no "wz_" in it.
  EXPECT_TRUE(LensMatchesTerm(state.catalogue, *db.FindLens(1), "wz_"));
}

}  // namespace
}  // namespace vellum_core
