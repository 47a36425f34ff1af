// Preferences: table defaults without a container, clamping on read without rewriting, the
// percentage rule, Int and Bool keys stored as Floats, the scale position pair, the reset button,
// the gradient round trip and the default gradient, and what a changed strength or lens-loss switch
// does to the active document.
#include <gtest/gtest.h>

#include <cmath>

#include "cinema/materials.h"
#include "core/projector_prefs.h"
#include "host_control.h"
#include "objects/plugin_materials.h"
#include "projector/projector_generator.h"

using namespace cinema;
using cinema_test::Host;

namespace {

// Checks the preference code from both ends against a test host. Tests either plant raw Floats in
// the container through Stored(), or go through the registered page with SetThroughPage and
// ShownByPage, then compare what the container, the page and the getters report. SetUp resets the
// host and registers the page again, which fills the container with defaults, so a fixture test
// starts from a known state. Both routes share that one container, but a raw write skips the
// page's conversion and clamping.
class Prefs : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so the helpers can use page_ without
  // a null check of their own.
  void SetUp() override {
    Host::Reset();
    ASSERT_TRUE(RegisterProjectorPrefs());
    page_ = FindPreferencePage(kPrefsId);
    ASSERT_NE(page_, nullptr);
  }
  // Writing here bypasses the page, which is how a test plants a value the page would have
  // altered, such as 7 for a switch.
  BaseContainer& Stored() { return *GetWorldPluginData(kPrefsId); }
  // ASSERT_TRUE returns from this helper only; after a refused write the calling test carries on,
  // already marked as failed.
  void SetThroughPage(Int32 key, const GeData& value) { ASSERT_TRUE(page_->SetParameter(DescID(key), value)); }
  // Uses EXPECT_TRUE because gtest's ASSERT macros need a function that returns void.
  GeData ShownByPage(Int32 key) {
    GeData d;
    EXPECT_TRUE(page_->GetParameter(DescID(key), d));
    return d;
  }
  BaseList2D* page_ = nullptr;
};

// The result points into d, so callers keep the GeData in a named local for as long as they use
// the gradient.
const Gradient* GradientOf(const GeData& d) {
  return static_cast<const Gradient*>(d.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
}

}  // namespace

// A plain TEST, because the fixture's SetUp would register the page first.
TEST(PrefsWithoutContainer, GettersAnswerTableDefaults) {
  Host::Reset();
  // From here the host hands out no container, as the null on the next line confirms, so each
  // getter has to fall back on its table row.
  Host::SetWorldDataKeepsNone(true);
  EXPECT_EQ(EnsurePrefsContainer(), nullptr);
  EXPECT_DOUBLE_EQ(GetPrefTexturedMaterialStrength(), 0.3);
  EXPECT_DOUBLE_EQ(GetPrefHandleIconSize(), 28);
  EXPECT_EQ(GetPrefLightBudget(), 3);
  EXPECT_TRUE(GetPrefGradientTint());
  EXPECT_TRUE(GetPrefCameraMappedProjection());
  EXPECT_TRUE(GetPrefAutoUpdateCheck());
  EXPECT_FALSE(GetPrefLensLuminosityLoss());
  EXPECT_FALSE(GetPrefScaleHorizontal());
  Float x = 5, y = 6;
  // Both halves default to -1, which counts as no position chosen, hence false.
  EXPECT_FALSE(GetPrefScalePosition(x, y));
  EXPECT_EQ(GetPrefHudPanelPlacement().y, 1);
  EXPECT_FALSE(GetPrefPatternLogoFile().IsPopulated());
  EXPECT_DOUBLE_EQ(GetPrefPlainMaterialStrength(), 0.1);
  EXPECT_DOUBLE_EQ(GetPrefHudButtonSize(), 22);
  EXPECT_DOUBLE_EQ(GetPrefHudPanelOpacity(), 0.2);
  EXPECT_DOUBLE_EQ(GetPrefScaleThickness(), 4);
  EXPECT_DOUBLE_EQ(GetPrefScaleLength(), 0.9);
  EXPECT_DOUBLE_EQ(GetPrefPatternLogoSize(), 0.12);
  EXPECT_DOUBLE_EQ(GetPrefPatternScale(), 1);
  for (const PanelPlacement& placement : {GetPrefHudPanelPlacement(), GetPrefLumaLegendPlacement()}) {
    EXPECT_DOUBLE_EQ(placement.x, 0);
    EXPECT_DOUBLE_EQ(placement.y, 1);
    EXPECT_DOUBLE_EQ(placement.scale, 1);
  }
  SetPrefScaleSize(0.5, 5);  // stores nothing, no crash
}

// The documented key table, written out independently of the code's table: key, type, default,
// minimum, maximum, in the page's order.
const PrefsKeyInfo kDocumentedKeys[] = {
    {1000, 0.3, 0, 1, PREF_TYPE_FLOAT},   {1001, 0.1, 0, 1, PREF_TYPE_FLOAT},    {1010, 28, 12, 64, PREF_TYPE_INT},
    {1011, 22, 10, 48, PREF_TYPE_INT},    {1012, 0.2, 0, 1, PREF_TYPE_FLOAT},    {1020, 0, 0, 1, PREF_TYPE_INT},
    {1021, 4, 2, 24, PREF_TYPE_INT},      {1022, 0.9, 0.1, 1, PREF_TYPE_FLOAT},  {1030, 1, 0, 1, PREF_TYPE_BOOL},
    {1050, 1, 0, 1, PREF_TYPE_BOOL},      {1051, 3, 0, 100, PREF_TYPE_INT},      {1060, 0, 0, 1, PREF_TYPE_FLOAT},
    {1061, 1, 0, 1, PREF_TYPE_FLOAT},     {1062, 1, 0.25, 4, PREF_TYPE_FLOAT},   {1070, 0, 0, 1, PREF_TYPE_FLOAT},
    {1071, 1, 0, 1, PREF_TYPE_FLOAT},     {1072, 1, 0.25, 4, PREF_TYPE_FLOAT},   {1090, 1, 0, 1, PREF_TYPE_BOOL},
    {1170, 0, 0, 1, PREF_TYPE_BOOL},      {1182, 0.12, 0.01, 1, PREF_TYPE_FLOAT}, {1181, 1, 0.25, 4, PREF_TYPE_FLOAT},
};

TEST(PrefsTable, KeysDefaultsRangesAndTypesAreTheDocumentedOnes) {
  Int32 count = 0;
  const PrefsKeyInfo* table = GetPrefsKeyTable(count);
  // Checked first and fatally: the loop indexes both tables with the same i, so unequal lengths
  // could read past an end.
  ASSERT_EQ(count, static_cast<Int32>(std::size(kDocumentedKeys)));
  for (Int32 i = 0; i < count; ++i) {
    const PrefsKeyInfo& documented = kDocumentedKeys[i];
    SCOPED_TRACE(documented.key);
    EXPECT_EQ(table[i].key, documented.key);
    EXPECT_EQ(table[i].type, documented.type);
    EXPECT_DOUBLE_EQ(table[i].defaultValue, documented.defaultValue);
    EXPECT_DOUBLE_EQ(table[i].minimum, documented.minimum);
    EXPECT_DOUBLE_EQ(table[i].maximum, documented.maximum);
  }
  // The scale position pair: found by key, not part of the page's walk.
  for (Int32 key : {1023, 1024}) {
    const PrefsKeyInfo* row = FindPrefKeyInfo(key);
    ASSERT_NE(row, nullptr) << key;
    EXPECT_EQ(row->type, PREF_TYPE_FLOAT);
    // Default and minimum are both -1: it lies below the usable 0 to 1 and means automatic
    // placement, so the range has to admit it.
    EXPECT_DOUBLE_EQ(row->defaultValue, -1);
    EXPECT_DOUBLE_EQ(row->minimum, -1);
    EXPECT_DOUBLE_EQ(row->maximum, 1);
  }
}

TEST_F(Prefs, ContainerIsFilledWithEveryKey) {
  Int32 count = 0;
  GetPrefsKeyTable(count);
  ASSERT_EQ(count, 21);
  for (const PrefsKeyInfo& documented : kDocumentedKeys) {
    // The fallback -99 is no key's default, so a key missing from the container fails instead of
    // passing as filled.
    EXPECT_DOUBLE_EQ(Stored().GetFloat(documented.key, -99), documented.defaultValue) << documented.key;
  }
  EXPECT_EQ(Stored().GetFloat(PREF_SCALE_POSITION_X), -1);
  EXPECT_EQ(Stored().GetFloat(PREF_GRADIENT_KNOT_COUNT), 2);
  EXPECT_EQ(Stored().GetType(PREF_LIGHT_BUDGET), DA_REAL);  // Int keys are stored as Floats
}

// A value above 1 typed into a Float key whose maximum is 1 is taken as a percentage: 25 becomes
// 0.25, and 1.5 becomes 0.015 rather than being clamped to 1. Exactly 1 stays 1, so it means full
// strength, not one percent. Other keys are only clamped: a pattern scale of 3 stays, 150 lights
// become 100, and an icon size of 5 rises to 12.
TEST_F(Prefs, PercentageRuleAppliesToFloatKeysUpToOne) {
  struct Case {
    Int32 key;
    Float typed;
    Float stored;
  };
  const Case cases[] = {
      {PREF_HUD_PANEL_OPACITY, 25, 0.25}, {PREF_HUD_PANEL_OPACITY, 1, 1},   {PREF_HUD_PANEL_OPACITY, 1.5, 0.015},
      {PREF_PATTERN_SCALE, 3, 3},         {PREF_LIGHT_BUDGET, 150, 100},    {PREF_SCALE_POSITION_X, 50, 0.5},
      {PREF_HANDLE_ICON_SIZE, 5, 12},     {PREF_PATTERN_LOGO_SIZE, 0.5, 0.5},
  };
  for (const auto& c : cases) {
    SetThroughPage(c.key, GeData(c.typed));
    EXPECT_DOUBLE_EQ(Stored().GetFloat(c.key), c.stored) << c.key << " <- " << c.typed;
  }
  // The stored Float is turned back into an integer for the page. No case after the 150 touches
  // the light budget, so 100 is still stored.
  EXPECT_EQ(ShownByPage(PREF_LIGHT_BUDGET).GetType(), DA_LONG);
  EXPECT_EQ(ShownByPage(PREF_LIGHT_BUDGET).GetInt32(), 100);
  EXPECT_EQ(GetPrefLightBudget(), 100);
}

TEST_F(Prefs, ValuesOutOfRangeAreClampedOnReadButNotRewritten) {
  // An Int key may hold a fraction in storage; the getter rounds it, so 2.5 reads as 3 and is not
  // cut to 2.
  Stored().SetFloat(PREF_LIGHT_BUDGET, 2.5);
  EXPECT_EQ(GetPrefLightBudget(), 3);
  Stored().SetFloat(PREF_AUTO_UPDATE_CHECK, 7);
  EXPECT_TRUE(GetPrefAutoUpdateCheck());
  EXPECT_EQ(ShownByPage(PREF_AUTO_UPDATE_CHECK).GetInt32(), 1);
  // Reading has no side effect: getter and page both treated the 7 as 1, yet the container still
  // holds 7.
  EXPECT_EQ(Stored().GetFloat(PREF_AUTO_UPDATE_CHECK), 7);
  // The switch turns on at one half: 0.5 reads as true, 0.49 as false.
  Stored().SetFloat(PREF_GRADIENT_TINT, 0.5);
  EXPECT_TRUE(GetPrefGradientTint());
  Stored().SetFloat(PREF_GRADIENT_TINT, 0.49);
  EXPECT_FALSE(GetPrefGradientTint());
  Stored().SetFloat(PREF_HUD_PANEL_SCALE, 9);
  EXPECT_EQ(GetPrefHudPanelPlacement().scale, 4);
  Stored().SetFloat(PREF_HUD_BUTTON_SIZE, 20.7);
  EXPECT_DOUBLE_EQ(GetPrefHudButtonSize(), 20.7);  // not rounded
  // NaN compares false with any bound, so simple comparisons would let it through. The getter
  // answers 0, the key's minimum, and not its default of 0.2.
  Stored().SetFloat(PREF_HUD_PANEL_OPACITY, std::nan(""));
  EXPECT_EQ(GetPrefHudPanelOpacity(), 0);
}

TEST_F(Prefs, BoolKeysAreStoredAsFloats) {
  SetThroughPage(PREF_LENS_LUMINOSITY_LOSS, GeData(true));
  EXPECT_EQ(Stored().GetType(PREF_LENS_LUMINOSITY_LOSS), DA_REAL);
  EXPECT_EQ(Stored().GetFloat(PREF_LENS_LUMINOSITY_LOSS), 1);
  EXPECT_TRUE(GetPrefLensLuminosityLoss());
  EXPECT_EQ(ShownByPage(PREF_LENS_LUMINOSITY_LOSS).GetType(), DA_LONG);
}

TEST_F(Prefs, ScalePositionPair) {
  Stored().SetFloat(PREF_SCALE_POSITION_X, 0.3);
  // One negative half voids the whole pair: the getter returns false although x is valid, and
  // leaves the caller's 9 in place.
  Stored().SetFloat(PREF_SCALE_POSITION_Y, -0.2);
  Float x = 9, y = 9;
  EXPECT_FALSE(GetPrefScalePosition(x, y));
  EXPECT_EQ(x, 9);
  // Too large a half is clamped, so 2 is stored as 1, while a negative half unsets the pair.
  SetPrefScalePosition(0.4, 2);
  EXPECT_TRUE(GetPrefScalePosition(x, y));
  EXPECT_EQ(x, 0.4);
  EXPECT_EQ(y, 1);
  // The valid 0.5 is dropped along with the -0.01; the setter writes -1 to both keys so that no
  // half-set pair remains.
  SetPrefScalePosition(-0.01, 0.5);
  EXPECT_EQ(Stored().GetFloat(PREF_SCALE_POSITION_X), -1);
  EXPECT_EQ(Stored().GetFloat(PREF_SCALE_POSITION_Y), -1);
  // A valid pair has to be in place first, or the orientation change would have nothing to clear.
  SetPrefScalePosition(0.2, 0.2);
  SetThroughPage(PREF_SCALE_HORIZONTAL, GeData(Int32(1)));  // orientation change: back to automatic
  EXPECT_FALSE(GetPrefScalePosition(x, y));
}

TEST_F(Prefs, SettersRoundToTheirSteps) {
  // The length fits a step of 0.002: 0.5013 / 0.002 is 250.65, rounded to 251, which gives 0.502.
  SetPrefScaleSize(0.5013, 7.5);
  EXPECT_DOUBLE_EQ(Stored().GetFloat(PREF_SCALE_LENGTH), 0.502);
  EXPECT_EQ(Stored().GetFloat(PREF_SCALE_THICKNESS), 8);
  // Rounding and clamping both apply: x goes to thousandths, y 1.7 drops to the maximum 1, and
  // scale 0.1 rises to the minimum 0.25.
  SetPrefHudPanelPlacement({0.12345, 1.7, 0.1});
  EXPECT_DOUBLE_EQ(Stored().GetFloat(PREF_HUD_PANEL_X), 0.123);
  EXPECT_EQ(Stored().GetFloat(PREF_HUD_PANEL_Y), 1);
  EXPECT_EQ(Stored().GetFloat(PREF_HUD_PANEL_SCALE), 0.25);
  // Horizontal travel runs from 10 to 110, so 35 gives (35 - 10) / 100 = 0.25 and 500 is held at
  // 1. The vertical travel is zero, where a plain division would have no valid result; the answer
  // is 0.
  PanelDragBounds bounds{10, 110, 0, 0};
  EXPECT_DOUBLE_EQ(bounds.FractionX(35), 0.25);
  EXPECT_EQ(bounds.FractionX(500), 1);
  EXPECT_EQ(bounds.FractionY(3), 0);  // no vertical room
}

TEST_F(Prefs, ResetButtonRestoresPlacementButNotOrientation) {
  // Each planted value differs from its default, so a key the reset skipped would show up.
  Stored().SetFloat(PREF_SCALE_HORIZONTAL, 1);
  Stored().SetFloat(PREF_SCALE_LENGTH, 0.3);
  Stored().SetFloat(PREF_SCALE_THICKNESS, 20);
  Stored().SetFloat(PREF_LUMA_LEGEND_SCALE, 3);
  Stored().SetFloat(PREF_SCALE_POSITION_X, 0.5);
  // The host's counter is cumulative, so the test compares against the count before the press and
  // expects exactly one refresh.
  const int refreshes = Host::CountOf("updateUI");
  DescriptionCommand press{DescID(PREF_RESET_BUTTON)};
  EXPECT_TRUE(page_->Message(MSG_DESCRIPTION_COMMAND, &press));
  EXPECT_EQ(Stored().GetFloat(PREF_SCALE_HORIZONTAL), 1);
  EXPECT_DOUBLE_EQ(Stored().GetFloat(PREF_SCALE_LENGTH), 0.9);
  EXPECT_EQ(Stored().GetFloat(PREF_SCALE_THICKNESS), 4);
  EXPECT_EQ(Stored().GetFloat(PREF_LUMA_LEGEND_SCALE), 1);
  EXPECT_EQ(Stored().GetFloat(PREF_SCALE_POSITION_X), -1);
  EXPECT_EQ(Host::CountOf("updateUI"), refreshes + 1);
}

TEST_F(Prefs, GradientKeepsSixteenKnotsAndRaisesTheCounter) {
  GeData value(CUSTOMDATATYPE_GRADIENT, DEFAULTVALUE);
  auto* g = static_cast<Gradient*>(value.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
  // Knots lie at 0, 0.05 and so on to 0.95; with sixteen kept, the last survivor is at 0.75 and
  // the final four are dropped.
  for (int i = 0; i < 20; ++i) {
    GradientKnot k;
    k.pos = i / 20.0;
    k.brightness = 1 - i / 20.0;
    k.bias = 0.4;
    k.interpolation = i % 4;
    // Deliberately not white, so that the loss of the colour is visible when the knots come back
    // as white.
    k.col = Vector(0.2, 0.3, 0.4);
    g->InsertKnot(k);
  }
  const Int32 before = GetPrefsChangeCount();
  SetThroughPage(PREF_GRADIENT, value);
  // The counter rises by one for the whole gradient, not once per knot.
  EXPECT_EQ(GetPrefsChangeCount(), before + 1);
  EXPECT_EQ(Stored().GetFloat(PREF_GRADIENT_KNOT_COUNT), 16);
  const GeData shown = ShownByPage(PREF_GRADIENT);
  const Gradient* back = GradientOf(shown);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetKnotCount(), 16);
  for (Int32 i = 0; i < 16; ++i) {
    EXPECT_DOUBLE_EQ(back->GetKnot(i).pos, i / 20.0);
    EXPECT_DOUBLE_EQ(back->GetKnot(i).brightness, 1 - i / 20.0);
    EXPECT_EQ(back->GetKnot(i).interpolation, i % 4);
    EXPECT_EQ(back->GetKnot(i).col, Vector(1, 1, 1));  // colours are not stored
  }
}

TEST_F(Prefs, FewerThanTwoStoredKnotsBuildTheDefaultGradient) {
  // One below the minimum of two, so BuildPrefGradient returns its built-in pair: brightness 0.27
  // at the first knot, black at 0.66.
  Stored().SetFloat(PREF_GRADIENT_KNOT_COUNT, 1);
  const GeData built = BuildPrefGradient();
  const Gradient* g = GradientOf(built);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->GetKnotCount(), 2);
  EXPECT_EQ(g->GetData(GRADIENT_MODE).GetInt32(), 1);
  EXPECT_DOUBLE_EQ(g->GetKnot(0).brightness, 0.27);
  EXPECT_DOUBLE_EQ(g->GetKnot(0).bias, 0.2476);
  EXPECT_EQ(g->GetKnot(0).interpolation, 3);
  EXPECT_DOUBLE_EQ(g->GetKnot(1).pos, 0.66);
  EXPECT_EQ(g->GetKnot(1).col, Vector(0, 0, 0));
}

TEST_F(Prefs, SamplingTheGradient) {
  // The -1 values are markers: a refused call, here for a single sample, must leave the buffer as
  // it was.
  Float values[5] = {-1, -1, -1, -1, -1};
  EXPECT_FALSE(SamplePrefGradient(nullptr, values, 1));
  EXPECT_EQ(values[0], -1);
  ASSERT_TRUE(SamplePrefGradient(nullptr, values, 5));
  EXPECT_DOUBLE_EQ(values[0], 0.27);
  EXPECT_LT(values[1], values[0]);
  // The last sample lies beyond the black knot at 0.66, so it is exactly 0.
  EXPECT_EQ(values[4], 0);
  // Armed only after the successful call, so the false below comes from the failing gradient
  // set-up and not from the arguments.
  cinema_test::Faults::Arm("Gradient.InitRender");
  EXPECT_FALSE(SamplePrefGradient(nullptr, values, 5));
}

// A strength set through the page re-applies both strengths to the plugin materials of the active
// document; the lens-loss switch marks its projectors changed; other keys do neither.
TEST_F(Prefs, StrengthsReachThePluginMaterialsAndTheLossSwitchTheProjectors) {
  // The projector type has to be registered before BaseObject::Alloc can create one by its id.
  ASSERT_TRUE(RegisterProjectorGenerator());
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  // The marker in the material's container records its kind. In the cases below, Part takes the
  // plain strength as luminance brightness and Body takes the textured strength as texture
  // strength.
  auto material = [&](PluginMaterialKind kind) {
    Material* mat = Material::Alloc();
    mat->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, static_cast<Int32>(kind));
    doc->InsertMaterial(mat);
    return mat;
  };
  Material* part = material(PluginMaterialKind::Part);
  Material* body = material(PluginMaterialKind::Body);
  BaseObject* projector = BaseObject::Alloc(kProjectorId);
  ASSERT_NE(projector, nullptr);
  doc->InsertObject(projector);
  auto read = [](Material* mat, Int32 id) {
    GeData d;
    mat->GetParameter(DescID(id), d);
    return d.GetFloat();
  };
  struct Case {
    Int32 key;
    GeData value;
    Float partBrightness, bodyStrength;  // 0.9: left alone
    bool marksProjectors;
  };
  const Case cases[] = {
      {PREF_PLAIN_MATERIAL_STRENGTH, GeData(Float(0.25)), 0.25, 0.3, false},
      {PREF_TEXTURED_MATERIAL_STRENGTH, GeData(Float(0.6)), 0.25, 0.6, false},
      {PREF_LENS_LUMINOSITY_LOSS, GeData(true), 0.9, 0.9, true},
      {PREF_HUD_PANEL_OPACITY, GeData(Float(0.5)), 0.9, 0.9, false},
  };
  // The order of the cases matters, because preferences carry over between rounds: the first
  // stores 0.25 for the plain strength, and the second still expects it on the part while it
  // changes the textured one. The material values are reset to 0.9 each round, which matches
  // neither strength, so a 0.9 afterwards proves that nothing was applied.
  for (const Case& c : cases) {
    part->SetParameter(DescID(MATERIAL_LUMINANCE_BRIGHTNESS), GeData(Float(0.9)));
    body->SetParameter(DescID(MATERIAL_LUMINANCE_TEXTURESTRENGTH), GeData(Float(0.9)));
    body->SetParameter(DescID(MATERIAL_LUMINANCE_TEXTUREMIXING), GeData(Int32(1)));
    // Dirty counts only grow, so the test compares with the value just before the write instead of
    // a fixed number.
    const UInt32 dirty = projector->GetDirty(DIRTYFLAGS_DATA);
    SetThroughPage(c.key, c.value);
    EXPECT_NEAR(read(part, MATERIAL_LUMINANCE_BRIGHTNESS), c.partBrightness, 1e-12) << c.key;
    EXPECT_NEAR(read(body, MATERIAL_LUMINANCE_TEXTURESTRENGTH), c.bodyStrength, 1e-12) << c.key;
    EXPECT_EQ(projector->GetDirty(DIRTYFLAGS_DATA) > dirty, c.marksProjectors) << c.key;
  }
  // The document owns the inserted materials and the projector and frees them with itself; part,
  // body and projector must not be used after this.
  KillDocument(doc);
}

TEST_F(Prefs, PageDescriptionLoads) {
  Description desc;
  // Starts at 0, so the loaded bit can only come from the call.
  Int32 flags = 0;
  ASSERT_TRUE(page_->GetNodeData()->GetDDescription(page_, &desc, flags));
  EXPECT_TRUE(flags & DESCFLAGS_DESC_LOADED);
}
