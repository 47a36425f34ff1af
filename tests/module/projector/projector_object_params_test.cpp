// The projector's parameter hooks: lens shifts in half-image units, the custom shift clamp, gadget
// edits, the custom mode's one rule, greyed-out parameters, the Test Pattern proxies (a set makes
// the slide first) and the name that the card's label follows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "host_control.h"
#include "projector/derived_values.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/test_pattern_proxies.h"
#include "projector_fixture.h"
#include "shader/test_pattern_ids.h"
#include "shader/testpattern_shader.h"
#include "ui/gadgets/am_gadgets.h"

using namespace cinema;

namespace {

// Drives a projector through its parameter get, set and enabling hooks and compares the answers
// with what lies in its raw container. The two can differ: a lens shift is stored in image widths
// but shown in half images, a gadget edit is turned into a plain parameter, and a proxy id is
// passed on to the Test Pattern shader in the linked slide material. Writing straight to the
// container skips the set hook, which lets a test plant values that the hook would change. SetUp
// has to register the gadgets and the shader before a test uses them.
class ProjectorParamsTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    ASSERT_TRUE(RegisterTestPatternShader());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
  }
  // A projector inserted in the test document.
  BaseObject* DocumentProjector() {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    doc_->InsertObject(op);
    return op;
  }
  // Gives the projector a slide material; with a Test Pattern behind a colour shader when asked.
  BaseShader* AddSlide(BaseObject* op, bool withPattern) {
    // The colour shader below goes in last and ends up ahead of the pattern, so a lookup that took
    // only the first shader would miss it. The result is null when no pattern was asked for.
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    doc_->InsertMaterial(material);
    BaseShader* pattern = nullptr;
    if (withPattern) {
      pattern = BaseShader::Alloc(kTestPatternShaderId);
      material->InsertShader(pattern);
    }
    material->InsertShader(BaseShader::Alloc(Xcolor));  // the pattern is not the first shader
    op->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, material);
    return pattern;
  }
  // Reads through the get hook, unlike a read of the container, which gives the stored value.
  // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
  static Float Shown(BaseObject* op, Int32 id) {
    GeData value;
    EXPECT_TRUE(op->GetParameter(DescID(id), value));
    return value.GetFloat();
  }
  BaseDocument* doc_ = nullptr;
};

// The hook divides the stored shift by half the image size, measured in image widths: 0.5 across,
// so 0.25 shows as 0.5, and height / width / 2 down.
TEST_F(ProjectorParamsTest, ShiftsShowInHalfImageUnits) {
  BaseObject* op = NewProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_SHIFT_X, 0.25);
  data->SetFloat(PROJECTOR_SHIFT_Y, 0.1);
  EXPECT_DOUBLE_EQ(Shown(op, PROJECTOR_SHIFT_X), 0.5);
  // 0.1 / (1080 / 1920 / 2) is 0.35555..., which is cut to 0.3555 and not rounded up to 0.3556.
  // The second legacy id shows the same vertical shift.
  EXPECT_NEAR(Shown(op, PROJECTOR_SHIFT_Y), 0.3555, 1e-12);
  EXPECT_NEAR(Shown(op, PROJECTOR_LEGACY_SHIFT_MARK_B), 0.3555, 1e-12);
  // A catalogue projector uses its effective resolution.
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  data->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_H, 1920);
  data->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_V, 1200);
  EXPECT_NEAR(Shown(op, PROJECTOR_SHIFT_Y), 0.32, 1e-12);
  // A non-finite stored shift reads as none.
  data->SetFloat(PROJECTOR_SHIFT_X, std::numeric_limits<Float>::quiet_NaN());
  EXPECT_EQ(Shown(op, PROJECTOR_SHIFT_X), 0);
}

TEST_F(ProjectorParamsTest, TypedShiftIsStoredWithinTheCustomLimits) {
  struct Case {
    const char* what;
    Int32 id;
    Float typed;
    Int32 storedId;
    Float stored;
  };
  // In the first row 1.2 is cut to the limit of 1 and becomes 0.28125, half the height in image
  // widths. In the third, 0.9 is cut to 0.5 and halved to 0.25. The last row writes under one id
  // and looks under another.
  const Case cases[] = {
      {"1.2 up with limit 1", PROJECTOR_SHIFT_Y, 1.2, PROJECTOR_SHIFT_Y, 0.28125},
      {"inside the limit", PROJECTOR_SHIFT_Y, -0.5, PROJECTOR_SHIFT_Y, -0.5 * 1080.0 / 3840.0},
      {"right limit 0.5", PROJECTOR_SHIFT_X, 0.9, PROJECTOR_SHIFT_X, 0.25},
      {"legacy id is the horizontal shift", PROJECTOR_LEGACY_SHIFT_MARK_A, -0.2, PROJECTOR_SHIFT_X, -0.1},
  };
  for (const Case& c : cases) {
    BaseObject* op = NewProjector();
    ASSERT_TRUE(op->SetParameter(DescID(c.id), GeData(c.typed))) << c.what;
    EXPECT_NEAR(op->GetDataInstance()->GetFloat(c.storedId), c.stored, 1e-12) << c.what;
  }
  BaseObject* op = NewProjector();
  // Limits of 50 and 0.5 mean the same, so the typed 1.0 is cut to 0.5 and stored as 0.140625.
  op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_SHIFT_UP, 50);  // a percentage: half a height
  ASSERT_TRUE(op->SetParameter(DescID(PROJECTOR_SHIFT_Y), GeData(1.0)));
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(PROJECTOR_SHIFT_Y), 0.5 * 0.28125, 1e-12);
}

TEST_F(ProjectorParamsTest, NonFiniteEditsAreRefused) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  const Float inf = std::numeric_limits<Float>::infinity();
  for (Int32 id : {Int32(PROJECTOR_SHIFT_X), Int32(PROJECTOR_SHIFT_Y), Int32(PROJECTOR_LEGACY_SHIFT_MARK_A),
                   Int32(PROJECTOR_LEGACY_SHIFT_MARK_B)}) {
    for (Float bad : {nan, inf, -inf}) {
      BaseObject* op = NewProjector();
      EXPECT_FALSE(op->SetParameter(DescID(id), GeData(bad))) << id;
      EXPECT_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_SHIFT_X), 0) << id;
      EXPECT_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_SHIFT_Y), 0) << id;
    }
  }
  ThrowRatioScaleData scale;
  // Editable is on, so only the NaN can cause the refusal; 0.8 is the ratio before the edit.
  scale.editable = 1;
  scale.value = nan;
  BaseObject* op = NewProjector();
  EXPECT_FALSE(op->SetParameter(DescID(PROJECTOR_THROW_SCALE), GeData(CUSTOMDATATYPE_TRSCALE, scale)));
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_THROW_RATIO), 0.8);
}

// An accepted edit of the scale is turned into the throw ratio. The value 1.2 is sent twice,
// refused first and accepted second, so the editable flag alone makes the difference.
TEST_F(ProjectorParamsTest, ThrowScaleSetsTheRatioOnlyWhileEditable) {
  BaseObject* op = NewProjector();
  BaseContainer* data = op->GetDataInstance();
  ThrowRatioScaleData scale;
  scale.value = 1.2;
  EXPECT_FALSE(op->SetParameter(DescID(PROJECTOR_THROW_SCALE), GeData(CUSTOMDATATYPE_TRSCALE, scale)));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_RATIO), 0.8);
  scale.editable = 1;
  ASSERT_TRUE(op->SetParameter(DescID(PROJECTOR_THROW_SCALE), GeData(CUSTOMDATATYPE_TRSCALE, scale)));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_RATIO), 1.2);
  EXPECT_EQ(data->GetData(PROJECTOR_THROW_SCALE), nullptr);  // the scale itself is not stored
  // Zero is accepted but raised to 0.001, which keeps the ratio above zero.
  scale.value = 0;
  ASSERT_TRUE(op->SetParameter(DescID(PROJECTOR_THROW_SCALE), GeData(CUSTOMDATATYPE_TRSCALE, scale)));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001);
}

// Only the driving mode is kept from the block, as the input mode. The description turns dirty
// with it, since the input mode also decides whether fields such as the throw ratio are enabled.
TEST_F(ProjectorParamsTest, CalcBlockTakesItsDrivingMode) {
  BaseObject* op = NewProjector();
  CalcBlockData block;
  block.drivingMode = 4;
  const UInt32 description = op->GetDirty(DIRTYFLAGS_DESCRIPTION);
  ASSERT_TRUE(op->SetParameter(DescID(PROJECTOR_CALC_BLOCK), GeData(CUSTOMDATATYPE_CALCBLOCK, block)));
  EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_INPUT_MODE), 4);
  EXPECT_NE(op->GetDirty(DIRTYFLAGS_DESCRIPTION), description);
  EXPECT_EQ(op->GetDataInstance()->GetData(PROJECTOR_CALC_BLOCK), nullptr);
}

TEST_F(ProjectorParamsTest, PictureSwitchAndBrightnessReadTheirDefaults) {
  BaseObject* op = NewProjector();
  BaseContainer* data = op->GetDataInstance();
  data->RemoveData(PROJECTOR_SHOW_PICTURE);
  data->RemoveData(PROJECTOR_SLIDE_BRIGHTNESS);
  GeData value;
  ASSERT_TRUE(op->GetParameter(DescID(PROJECTOR_SHOW_PICTURE), value));
  EXPECT_TRUE(value.GetBool());
  EXPECT_DOUBLE_EQ(Shown(op, PROJECTOR_SLIDE_BRIGHTNESS), 1);
  data->SetFloat(PROJECTOR_SLIDE_BRIGHTNESS, 1.7);
  EXPECT_DOUBLE_EQ(Shown(op, PROJECTOR_SLIDE_BRIGHTNESS), 1);
  data->SetFloat(PROJECTOR_SLIDE_BRIGHTNESS, -0.3);
  EXPECT_DOUBLE_EQ(Shown(op, PROJECTOR_SLIDE_BRIGHTNESS), 0);
}

TEST_F(ProjectorParamsTest, EnablingTable) {
  struct Case {
    const char* what;
    std::vector<std::pair<Int32, GeData>> set;
    Int32 id;
    bool enabled;
  };
  // A proxy id is the pattern's own id plus 41000, so 42030 reaches 1030. Turning the picture off
  // disables 42030 but leaves 41901 and 41910 enabled, and a slide file disables 42030 even with
  // the picture on.
  const Case cases[] = {
      {"stack rows without stacking", {}, PROJECTOR_STACK_ROWS, false},
      {"stack gap with stacking", {{PROJECTOR_STACKING_ON, GeData(true)}}, PROJECTOR_STACK_GAP, true},
      {"draw all with stacking off", {}, PROJECTOR_STACK_DRAW_ALL, false},
      {"lens without a model", {}, PROJECTOR_LENS_ID, false},
      {"lens with a model", {{PROJECTOR_CATALOGUE_ID, GeData(Int32(3))}}, PROJECTOR_LENS_ID, true},
      {"banking ring, aimed", {}, PROJECTOR_SHOW_BANKING_RING, true},
      {"banking ring, free", {{PROJECTOR_FREE_ORIENTATION, GeData(true)}}, PROJECTOR_SHOW_BANKING_RING, false},
      {"throw ratio in distance mode", {}, PROJECTOR_THROW_RATIO, true},
      {"throw ratio in width mode", {{PROJECTOR_INPUT_MODE, GeData(Int32(1))}}, PROJECTOR_THROW_RATIO, false},
      {"slide file, picture on", {}, PROJECTOR_SLIDE_FILE, true},
      {"slide file, picture off", {{PROJECTOR_SHOW_PICTURE, GeData(false)}}, PROJECTOR_SLIDE_FILE, false},
      {"proxy, picture off", {{PROJECTOR_SHOW_PICTURE, GeData(false)}}, 42030, false},
      {"proxy 41901, picture off", {{PROJECTOR_SHOW_PICTURE, GeData(false)}}, 41901, true},
      {"proxy 41910, picture off", {{PROJECTOR_SHOW_PICTURE, GeData(false)}}, 41910, true},
      {"proxy with a slide file", {{PROJECTOR_SLIDE_FILE, GeData(Filename("a.png"))}}, 42030, false},
      {"proxy, Test Pattern shown", {}, 42030, true},
      {"anything else", {{PROJECTOR_SHOW_PICTURE, GeData(false)}}, PROJECTOR_COLOUR, true},
  };
  for (const Case& c : cases) {
    BaseObject* op = NewProjector();
    for (const auto& [id, value] : c.set) op->GetDataInstance()->SetData(id, value);
    EXPECT_EQ(ProjectorGenerator::From(op)->GetDEnabling(op, DescID(c.id), GeData(), 0), c.enabled) << c.what;
  }
  BaseObject* op = NewProjector();
  // An object without a container still gets an answer: the stack rows are disabled but the lens
  // is enabled, although the table disables the lens when no model is set.
  cinema_test::Nodes::SetContainerless(op, true);
  EXPECT_FALSE(ProjectorGenerator::From(op)->GetDEnabling(op, DescID(PROJECTOR_STACK_ROWS), GeData(), 0));
  EXPECT_TRUE(ProjectorGenerator::From(op)->GetDEnabling(op, DescID(PROJECTOR_LENS_ID), GeData(), 0));
  cinema_test::Nodes::SetContainerless(op, false);
}

// A pattern found in the slide supplies its own value. With no slide, or a slide without a
// pattern, the proxy shows what a newly allocated shader holds, which may be no entry.
TEST_F(ProjectorParamsTest, ProxiesReadTheSlidePatternElseAFreshOne) {
  BaseShader* fresh = BaseShader::Alloc(kTestPatternShaderId);
  ASSERT_NE(fresh, nullptr);
  const GeData freshValue = fresh->GetDataInstance()->GetData(1030) ? *fresh->GetDataInstance()->GetData(1030) : GeData();
  BaseShader::Free(fresh);

  BaseObject* op = DocumentProjector();
  GeData value;
  ASSERT_TRUE(op->GetParameter(DescID(42030), value));
  EXPECT_EQ(value, freshValue);
  AddSlide(op, false);
  ASSERT_TRUE(op->GetParameter(DescID(42030), value));
  EXPECT_EQ(value, freshValue);

  BaseObject* slid = DocumentProjector();
  BaseShader* pattern = AddSlide(slid, true);
  pattern->GetDataInstance()->SetInt32(1030, 7);
  ASSERT_TRUE(slid->GetParameter(DescID(42030), value));
  EXPECT_EQ(value.GetInt32(), 7);
  EXPECT_EQ(TestPatternDefaults().GetData(1030) == nullptr, freshValue.IsNil());
}

TEST_F(ProjectorParamsTest, ProxySetMakesTheSlideFirstAndReachesItsPattern) {
  // The opposite of the default, so a value lost on the way cannot look like one that arrived.
  const Bool flipped = !TestPatternDefaults().GetBool(1102);
  // No slide material yet: the user's edit makes it and the value stays.
  BaseObject* op = DocumentProjector();
  ASSERT_EQ(op->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_), nullptr);
  ASSERT_TRUE(cinema_test::Am::Set(op, 42102, GeData(flipped)));
  BaseShader* made = FindSlideTestPattern(op);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetDataInstance()->GetBool(1102), flipped);
  GeData value;
  ASSERT_TRUE(op->GetParameter(DescID(42102), value));
  EXPECT_EQ(value.GetBool(), flipped);
  EXPECT_EQ(op->GetDataInstance()->GetData(42102), nullptr) << "the projector stores no copy";

  // Off the main thread no material is made: the set is refused and nothing changes.
  BaseObject* worker = DocumentProjector();
  // The forced answer lasts for this one call. The edit would need a new material, so it is
  // refused as a whole and leaves no link behind.
  cinema_test::Host::SetMainThreadAnswer(false);
  EXPECT_FALSE(worker->SetParameter(DescID(42102), GeData(flipped)));
  cinema_test::Host::SetMainThreadAnswer(std::nullopt);
  EXPECT_EQ(worker->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_), nullptr);

  // A slide whose Test Pattern was taken out has nothing to take the value.
  BaseObject* picture = DocumentProjector();
  AddSlide(picture, false);
  EXPECT_FALSE(picture->SetParameter(DescID(42102), GeData(flipped)));

  BaseObject* slid = DocumentProjector();
  BaseShader* pattern = AddSlide(slid, true);
  // Counted just before the edit, because only the difference matters: one edit sends the pattern
  // one update.
  const unsigned updates = cinema_test::Nodes::UpdateMessages(pattern);
  ASSERT_TRUE(slid->SetParameter(DescID(42102), GeData(flipped)));
  EXPECT_EQ(pattern->GetDataInstance()->GetBool(1102), flipped);
  EXPECT_EQ(cinema_test::Nodes::UpdateMessages(pattern), updates + 1);
  EXPECT_EQ(slid->GetDataInstance()->GetData(42102), nullptr);
}

// The slide has to exist before the rename, or there would be no label to follow it. One edit then
// reaches the object, the pattern's label and the slide material, whose name has a prefix.
TEST_F(ProjectorParamsTest, ARenameShowsOnTheCardAtOnce) {
  BaseObject* op = DocumentProjector();
  ProjectorGenerator::From(op)->SyncTestPattern(op, nullptr);  // the slide, as the first build makes it
  BaseShader* pattern = FindSlideTestPattern(op);
  ASSERT_NE(pattern, nullptr);
  ASSERT_TRUE(cinema_test::Am::Set(op, kObjectNameId, GeData(String("Stage left"))));
  EXPECT_EQ(op->GetName().ToUtf8(), "Stage left");
  EXPECT_EQ(pattern->GetDataInstance()->GetString(TESTPATTERN_LABEL_TEXT).ToUtf8(), "Stage left");
  BaseMaterial* slide = nullptr;
  FindSlideTestPattern(op, &slide);
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->GetName().ToUtf8(), "Diapositive_Stage left");
}

// The set hook reduces the mode to 0 or 1, but a container can also be filled without it. Readers
// therefore take anything except 0 as custom, which the second loop checks.
TEST_F(ProjectorParamsTest, CustomModeIsStoredAsZeroOrOneAndReadByOneRule) {
  // Set by a user: any value but 0 is custom and stored as 1.
  for (const auto& [given, stored] : {std::pair{2, 1}, {-7, 1}, {1, 1}, {0, 0}}) {
    BaseObject* op = DocumentProjector();
    ASSERT_TRUE(cinema_test::Am::Set(op, PROJECTOR_CUSTOM_MODE, GeData(Int32(given))));
    EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_CUSTOM_MODE), stored) << given;
  }

  // A value other than 0 and 1 that reached the container another way reads as custom everywhere:
  // the page shows the custom fields and the derived values treat the single machine as custom
  // (its shift is not pulled into an envelope).
  auto page = [](BaseObject* op) {
    std::vector<std::tuple<Int32, bool, bool>> shown;
    for (const cinema_test::AmElement& e : cinema_test::Am::Show(op).elements) shown.emplace_back(e.id, e.hidden, e.enabled);
    return shown;
  };
  auto derived = [&](Int32 mode) {
    BaseObject* op = DocumentProjector();
    // Both values go past the set hook, which would store the mode as 1 and limit the shift.
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, mode);
    op->GetDataInstance()->SetFloat(PROJECTOR_SHIFT_X, 0.9);  // beyond the custom limit of 0.25
    UpdateDerivedValues(op, nullptr, false);
    return op;
  };
  BaseObject* one = derived(1);
  for (Int32 mode : {2, -7}) {
    BaseObject* other = derived(mode);
    EXPECT_EQ(page(other), page(one)) << mode;
    // Copies, so the modes can be made equal without touching the projector; any difference left
    // would come from the derived values.
    BaseContainer a = *one->GetDataInstance(), b = *other->GetDataInstance();
    b.SetInt32(PROJECTOR_CUSTOM_MODE, 1);
    EXPECT_TRUE(a == b) << mode;
    EXPECT_EQ(other->GetDataInstance()->GetFloat(PROJECTOR_SHIFT_X), 0.9) << mode;
  }
}

}  // namespace
