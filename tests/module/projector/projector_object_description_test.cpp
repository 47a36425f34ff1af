// The projector's Attribute-Manager description and the order of its catalogue choice lists.
#include <gtest/gtest.h>

#include "catalogue/projector_database.h"
#include "host_control.h"
#include "projector/catalogue_cycles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"
#include "shader/testpattern_shader.h"

using namespace cinema;
using cinema_test::Am;

namespace {

// Asks the projector for its description the way the Attribute Manager does and checks which
// elements are hidden, how they are named and where they hang. Parameter values are written
// directly to the container beforehand, and the description is built from them when it is
// requested. The remaining tests call the sorting and filter functions behind the choice lists
// with small hand-made records, without a projector.
class ProjectorDescriptionTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    cinema_test::Host::SetPluginPath(KESTROVE_SOURCE_DIR);  // res/description/projector.json
  }
};

TEST_F(ProjectorDescriptionTest, VisibilityTable) {
  // A row lists only the values that differ from a new projector, which is a custom one with the
  // full mask and no frame.
  struct Case {
    const char* what;
    std::vector<std::pair<Int32, GeData>> set;
    Int32 id;
    bool hidden;
  };
  const Case cases[] = {
      {"mask absent shows a custom field", {}, 5102, false},
      {"mask 0 hides the custom fields", {{5011, GeData(Int32(0))}}, 5102, true},
      {"mask 0 hides the body group", {{5011, GeData(Int32(0))}}, 5100, true},
      {"mask 0 hides the display group", {{5011, GeData(Int32(0))}}, 4000, true},
      {"mask 4 shows the display group", {{5011, GeData(Int32(4))}}, 4000, false},
      {"mask 4 hides the matrix group", {{5011, GeData(Int32(4))}}, 5110, true},
      {"mode always hidden", {}, 5000, true},
      {"custom hides the throw-ratio group", {}, 2016, true},
      {"custom hides the datasheet group", {}, 6000, true},
      {"custom shows the results", {}, 3000, false},
      {"catalogue without model hides the results", {{5000, GeData(Int32(0))}}, 3000, true},
      {"catalogue without model hides the lens", {{5000, GeData(Int32(0))}}, 1003, true},
      {"catalogue hides the custom optics", {{5000, GeData(Int32(0))}}, 5200, true},
      {"straight lens hides L2", {}, 5211, true},
      {"bent lens shows L2", {{5201, GeData(Int32(1))}}, 5211, false},
      {"bent lens hides L3", {{5201, GeData(Int32(1))}}, 5212, true},
      {"bent 180 shows L3", {{5201, GeData(Int32(2))}}, 5212, false},
      {"custom frame of height 24 hides the row pitch", {{7030, GeData(Int32(1))}}, 7004, true},
      {"custom frame group shown", {{7030, GeData(Int32(1))}}, 7032, false},
      {"no frame hides its group", {}, 7032, true},
      {"custom without frame shows the row pitch", {}, 7004, false},
      {"empty slot line hidden", {}, 7027, true},
      {"filled slot line shown", {{7027, GeData("1 x 1")}}, 7027, false},
  };
  for (const Case& c : cases) {
    // A new projector for each row keeps values from leaking into the next. The result is compared
    // as an optional, so an element without an answer fails the row whether hidden or shown was
    // expected.
    BaseObject* op = NewProjector();
    for (const auto& [id, value] : c.set) op->GetDataInstance()->SetData(id, value);
    EXPECT_EQ(Am::Hidden(op, c.id), std::optional<bool>(c.hidden)) << c.what;
  }
}

TEST_F(ProjectorDescriptionTest, CaptionNamesAndAddedElements) {
  // The caption counts the slide's Test Pattern switches too; a slide whose pattern has them all off
  // keeps the count to the projector's own switches, whatever the process-wide defaults hold.
  ASSERT_TRUE(RegisterTestPatternShader());
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  doc->InsertObject(op);
  BaseMaterial* slide = BaseMaterial::Alloc(Mmaterial);
  doc->InsertMaterial(slide);
  BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId);
  ASSERT_NE(pattern, nullptr);
  slide->InsertShader(pattern);
  op->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, slide);
  // These are the eight pattern switches of the sixteen; the projector's own make up the other
  // eight.
  for (Int32 id : {1030, 1102, 1020, 1031, 1033, 1103, 1104, 1105}) pattern->GetDataInstance()->SetBool(id, false);
  cinema_test::AmSnapshot shown = Am::Show(op);
  ASSERT_TRUE(shown.described);
  EXPECT_TRUE(shown.loaded);
  ASSERT_NE(shown.Find(4020), nullptr);
  // A new projector already draws some of its own overlays, so the button offers to hide them. Its
  // name follows the same rule as its action: "Show all" appears only at a count of 0.
  EXPECT_EQ(shown.Find(PROJECTOR_TOGGLE_OVERLAYS)->name, "Hide all");
  EXPECT_EQ(shown.Find(PROJECTOR_CUSTOM_LENS_L1)->name, "Protrusion");
  EXPECT_EQ(shown.Children(5200).back(), 5215);
  ASSERT_NE(shown.Find(5214), nullptr);
  EXPECT_EQ(shown.Find(5214)->name, "Shift H");
  EXPECT_EQ(shown.Find(5214)->creator, kProjectorId);
  // The parent is checked step by step: 2017 sits in group 2018, which a custom projector shows
  // under its optics group 5200.
  ASSERT_NE(shown.Find(2017), nullptr);
  EXPECT_EQ(shown.Find(2017)->parent, 2018);
  EXPECT_EQ(shown.Find(2018)->parent, 5200);

  // 4006 is not in this list because it is off in a new projector; the count of 0 below depends on
  // that.
  for (Int32 id : {4001, 4002, 4003, 4004, 4005, 4009, 4011}) op->GetDataInstance()->SetBool(id, false);
  shown = Am::Show(op);
  EXPECT_EQ(shown.Find(4020)->name, "0 of 16 drawn");
  EXPECT_EQ(shown.Find(PROJECTOR_TOGGLE_OVERLAYS)->name, "Show all");
  op->GetDataInstance()->SetBool(4001, true);
  op->GetDataInstance()->SetBool(4005, true);
  op->GetDataInstance()->SetBool(4009, true);
  EXPECT_EQ(Am::Show(op).Find(4020)->name, "3 of 16 drawn");
  // The pattern switch is set on the shader itself, so the step from 3 to 4 shows that the caption
  // reads the linked slide and not just the container.
  pattern->GetDataInstance()->SetBool(1102, true);
  EXPECT_EQ(Am::Show(op).Find(4020)->name, "4 of 16 drawn");

  // In catalogue mode the added shift field 5214 is gone and group 2018 moves from 5200 to 2016,
  // because the custom optics group is hidden there.
  op->GetDataInstance()->SetInt32(5000, 0);
  shown = Am::Show(op);
  EXPECT_EQ(shown.Find(5214), nullptr);
  EXPECT_EQ(shown.Find(2018)->parent, 2016);
}

// Labels compare by character code, so capitals come before small letters: A, A, Ab, B, a. The two
// entries named A come out as 2, then 9.
TEST_F(ProjectorDescriptionTest, LabelOrder) {
  std::vector<CycleEntry> entries{{3, "a"}, {1, "B"}, {7, "Ab"}, {2, "A"}, {9, "A"}};
  SortCycleEntriesByLabel(entries);
  std::vector<Int32> ids;
  for (const CycleEntry& e : entries) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<Int32>{2, 9, 7, 1, 3}));

  vellum_core::LookupItem b{5, "B"}, a{4, "a"}, a2{1, "a"};
  // The brand with id 4 is put in before its namesake with id 1, yet 1 comes out first, so equal
  // labels are ordered by id and not by input order.
  std::vector<const vellum_core::LookupItem*> brands{&a, &b, &a2};
  SortBrandsByLabel(brands);
  EXPECT_EQ(brands, (std::vector<const vellum_core::LookupItem*>{&b, &a2, &a}));
}

TEST_F(ProjectorDescriptionTest, LensOrderAndThrowFilter) {
  // The braces set the fields to zero, so priority keeps a PriorityLensesRange of 0 and sorts
  // ahead of the three lenses set to 1. Among those, equal minimums of 0.8 are decided by the
  // maximum, 1.5 before 2.0, and the lens without ratios goes last.
  vellum_core::RelationRecord zoomShort{}, zoomLong{}, none{}, priority{};
  zoomShort.CommercialRatioMin = 0.8, zoomShort.CommercialRatioMax = 1.5, zoomShort.PriorityLensesRange = 1;
  zoomLong.CommercialRatioMin = 0.8, zoomLong.CommercialRatioMax = 2.0, zoomLong.PriorityLensesRange = 1;
  none.PriorityLensesRange = 1;
  priority.CommercialRatioMin = 3, priority.CommercialRatioMax = 4;
  std::vector<LensCycleEntry> lenses{{1, "none", &none}, {2, "long", &zoomLong}, {3, "short", &zoomShort},
                                     {4, "priority", &priority}};
  SortLensCycleEntries(lenses);
  std::vector<Int32> ids;
  for (const LensCycleEntry& e : lenses) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<Int32>{4, 3, 2, 1}));

  struct Case {
    Float min, max;
    bool rejected;
  };
  // The wanted ratio is 1.2. With both ends given, 1.3 to 2.0 misses it. A zero end means not
  // given, and the other is then treated as a fixed ratio with a small tolerance: 1.21 and 1.19
  // pass, 1.25 and 1.3 do not. With neither end given the lens is kept.
  const Case cases[] = {{1.0, 2.0, false}, {1.3, 2.0, true}, {1.21, 0, false}, {1.25, 0, true},
                        {1.21, 1.21, false}, {0, 1.19, false}, {0, 1.3, true}, {0, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(LensRangeRejects(c.min, c.max, 1.2), c.rejected) << c.min << " " << c.max;
}

}  // namespace
