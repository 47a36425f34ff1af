// The Test Pattern shader object: its defaults, clones, missing containers, Output's filter widths
// and line widths, and the projector proxies reading the defaults.
#include <cmath>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/test_pattern_proxies.h"
#include "shader/test_pattern_ids.h"
#include "shader_fixture.h"

namespace shader_test {
namespace {

using namespace cinema;

// The ids are written as plain numbers instead of the named constants, so a constant that moves to
// another number shows up here as a missing or wrong entry.
TEST_F(ShaderTest, InitWritesTheWholeDefaultTable) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  const BaseContainer& bc = *shader->GetDataInstance();
  struct Row { Int32 id; double value; };
  const Row numbers[] = {{1021, 1}, {1074, 0.5}, {1075, 0.5}, {1077, 1920}, {1078, 1080}, {1079, 0.04}, {1080, 0.96},
                         {1082, 0.96}, {1083, 0.95}, {1085, 0}, {1086, 0}, {1087, 1}, {1100, 100}, {1101, 60},
                         {1106, 1}, {1107, 1}, {1122, 0.5}, {1123, 0.96}, {1140, 0.035}, {1150, 0.05}, {1160, 0.05},
                         {1172, 1}, {1173, 2}, {1182, 0.5}, {1183, 0.5}, {1184, 0.08}, {1185, 0.5}, {1186, 0.6},
                         {1187, 1}, {1188, 0.7}, {1191, 1}, {1203, 0.78}, {1213, 0.84}, {1223, 0.90}, {1252, 0.04},
                         {1262, 0.96}, {1272, 0.96}, {1253, 0.06}, {1263, 0.06}, {1273, 0.82}, {1254, 0.12},
                         {1205, 1}, {1255, 1}, {1202, 0.04}, {1204, 0.035}};
  for (const Row& row : numbers) {
    // GetData gives null for an id that was never written. ASSERT leaves the test there, before
    // the next line dereferences the pointer.
    ASSERT_NE(bc.GetData(row.id), nullptr) << row.id;
    const GeData& d = *bc.GetData(row.id);
    // The stored type picks the getter, so one table can hold whole numbers and fractions. The
    // type itself is not compared: id 1021 passes as integer 1 and as real 1.0.
    EXPECT_DOUBLE_EQ(d.GetType() == DA_REAL ? d.GetFloat() : d.GetInt32(), row.value) << row.id;
  }
  const Int32 onFlags[] = {1020, 1030, 1031, 1033, 1072, 1076, 1081, 1102, 1103, 1104, 1105, 1120, 1180, 1189,
                           1200, 1210, 1220, 1250, 1260, 1270};
  for (Int32 id : onFlags) EXPECT_TRUE(bc.GetBool(id)) << id;
  // A false flag reads the same as an absent one, so the non-null check on 1010 below is what
  // shows that Init wrote the entry.
  EXPECT_FALSE(bc.GetBool(1010));
  EXPECT_FALSE(bc.GetBool(1011));
  EXPECT_NE(bc.GetData(1010), nullptr);
  struct Colour { Int32 id; Vector value; };
  const Colour colours[] = {{1012, {0.25, 0.25, 0.25}}, {1014, {1, 1, 1}}, {1110, {1, 0, 1}}, {1111, {1, 0, 1}},
                            {1112, {0, 0, 1}}, {1113, {1, 1, 1}}, {1114, {1, 0, 1}}, {1115, {0, 0, 1}},
                            {1116, {1, 0, 0}}, {1117, {0, 1, 0}}, {1118, {0, 0, 1}}, {1171, {1, 1, 1}},
                            {1174, {0, 0, 0}}};
  for (const Colour& c : colours) EXPECT_EQ(bc.GetVector(c.id), c.value) << c.id;
  EXPECT_EQ(bc.GetString(1073).ToUtf8(), "Projector 01");
  // These texts must exist and be empty. IsEmpty alone would also accept an id that Init never
  // wrote.
  for (Int32 id : {1121, 1181, 1201, 1211, 1221}) {
    ASSERT_NE(bc.GetData(id), nullptr) << id;
    EXPECT_TRUE(bc.GetString(id).IsEmpty()) << id;
  }
  ASSERT_NE(bc.GetData(1251), nullptr);
  EXPECT_TRUE(bc.GetFilename(1251).IsEmpty());
  // These two ids must have no entry at all, which differs from the empty texts above.
  EXPECT_EQ(bc.GetData(1190), nullptr);
  EXPECT_EQ(bc.GetData(1130), nullptr);
}

// With true as its second argument Init must succeed without writing defaults; otherwise the
// edited label would read "Projector 01" again. Without a node or without a container it returns
// false, and InitRender answers with an error code instead of reading settings.
TEST_F(ShaderTest, CloneInitLeavesTheCopiedContainerAndNoContainerFails) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  TestPatternShader* data = PatternOf(shader);
  shader->GetDataInstance()->SetString(TESTPATTERN_LABEL_TEXT, String("Left wall"));
  EXPECT_TRUE(data->Init(shader, true));
  EXPECT_EQ(shader->GetDataInstance()->GetString(TESTPATTERN_LABEL_TEXT).ToUtf8(), "Left wall");
  EXPECT_FALSE(data->Init(nullptr, false));
  cinema_test::Nodes::SetContainerless(shader, true);
  EXPECT_FALSE(data->Init(shader, false));
  EXPECT_EQ(data->InitRender(shader, InitRenderStruct()), INITRENDERRESULT_UNKNOWNERROR);
  cinema_test::Nodes::SetContainerless(shader, false);
}

// A proxy parameter's id is the shader's own id plus kTestPatternProxyOffset. This projector is
// given no slide material, so the values it answers are the defaults and not those of some
// pattern.
TEST_F(ShaderTest, TestPatternDefaultsReachTheProjectorsProxies) {
  const BaseContainer& defaults = TestPatternDefaults();
  EXPECT_EQ(defaults.GetString(TESTPATTERN_LABEL_TEXT).ToUtf8(), "Projector 01");
  EXPECT_EQ(defaults.GetInt32(TESTPATTERN_WIDTH), 1920);
  // Registration has to come before Alloc, which can only make objects of a registered type.
  ASSERT_TRUE(RegisterProjectorGenerator());
  BaseObject* projector = BaseObject::Alloc(kProjectorId);
  ASSERT_NE(projector, nullptr);
  GeData value;
  ASSERT_TRUE(projector->GetParameter(DescID(kTestPatternProxyOffset + TESTPATTERN_GRID_SPACING), value));
  EXPECT_EQ(value.GetInt32(), 100);
  ASSERT_TRUE(projector->GetParameter(DescID(kTestPatternProxyOffset + TESTPATTERN_LABEL_HEIGHT), value));
  EXPECT_DOUBLE_EQ(value.GetFloat(), 0.7);
  BaseObject::Free(projector);
}

// A card with only the centre cross (white on black) at a given line width.
BaseShader* CrossCard(ShaderTest* test, BaseShader* shader, double lineWidth) {
  // The edits go straight into the shader's own container. Callers run InitRender afterwards,
  // because that is when the pattern reads it.
  BaseContainer& bc = *shader->GetDataInstance();
  // Of the flags that are on by default, only 1102, 1189, 1250, 1260 and 1270 stay on.
  for (Int32 id : {1020, 1030, 1031, 1033, 1103, 1104, 1105, 1072, 1076, 1081, 1180, 1120, 1200, 1210, 1220})
    bc.SetBool(id, false);
  // With white on black, each output channel equals the coverage of the cross, so tests can
  // compare one channel with a coverage formula.
  bc.SetVector(TESTPATTERN_BACKGROUND, Vector(0, 0, 0));
  bc.SetVector(TESTPATTERN_CROSS_COLOUR, Vector(1, 1, 1));
  bc.SetFloat(TESTPATTERN_LINE_WIDTH, lineWidth);
  return shader;
}

// The coverage one pixel from the centre of a 1-px line is clamp01((0.5 - 1) / w + 0.5), so each
// filter width w gives its own value: 1.92 gives about 0.2396, 2.5 gives 0.3 and 8 gives 0.4375.
TEST_F(ShaderTest, OutputFilterWidthFollowsTheDeltasAndTheRayContext) {
  BaseShader* shader = CrossCard(this, NewShader(kTestPatternShaderId), 1);
  TestPatternShader* data = PatternOf(shader);
  ASSERT_EQ(data->InitRender(shader, InitRenderStruct()), INITRENDERRESULT_OK);
  VolumeData vd;
  // One pixel beside a 1-px line at x = 960.5 the coverage 0.5 - 0.5 / w shows w.
  struct Case { Vector delta; VolumeData* vd; double filter; };
  // A delta of 0.001 spans 1.92 pixels across and 1.08 down, and 1.92 counts. Without a ray the
  // width is a fixed 2.5. A delta of 0.01 spans 19.2 pixels and is held to 8.
  const Case cases[] = {{{0.001, 0.001, 0}, &vd, 1.92}, {{0, 0, 0}, nullptr, 2.5}, {{0.01, 0.01, 0}, &vd, 8}};
  for (const Case& c : cases) {
    ChannelData cd;
    // v = 0.25 is row 270, far enough from the horizontal arm at 540.5 that even the widest filter
    // sees only the vertical one.
    cd.p = Vector((960.5 + 1.0) / 1920, 0.25, 0);
    cd.d = c.delta;
    cd.vd = c.vd;
    EXPECT_NEAR(data->Output(shader, &cd).x, 0.5 - 0.5 / c.filter, 1e-9) << c.filter;
  }
  data->FreeRender(shader);
}

TEST_F(ShaderTest, QuarterPixelLineIsOnePixelWideWithoutARayAndAQuarterWithOne) {
  BaseShader* shader = CrossCard(this, NewShader(kTestPatternShaderId), 0.25);
  TestPatternShader* data = PatternOf(shader);
  ASSERT_EQ(data->InitRender(shader, InitRenderStruct()), INITRENDERRESULT_OK);
  VolumeData vd;
  ChannelData cd;
  cd.p = Vector(960.5 / 1920, 0.25, 0);
  // Both deltas measure 0.75 pixel on their own axis, so the filter width is the same whichever
  // axis decides.
  cd.d = Vector(0.75 / 1920, 0.75 / 1080, 0);
  cd.vd = &vd;
  // Ray path: w = 0.75, half width 0.125: clamp01(0.125 / 0.75 + 0.5).
  EXPECT_NEAR(data->Output(shader, &cd).x, 0.125 / 0.75 + 0.5, 1e-9);
  // Only the ray pointer changes and the deltas stay, so the pointer alone selects the other path.
  // The result is 0.7; a line left at 0.25 would give 0.55.
  cd.vd = nullptr;  // no ray: line width 1, w = 2.5
  EXPECT_NEAR(data->Output(shader, &cd).x, 0.5 / 2.5 + 0.5, 1e-9);
}

// Tiles repeat and do not mirror: u = -0.25 lands on 0.75, not on 0.25. These u values and their
// wrapped results are exact in binary, so the colours can be compared for equality without a
// tolerance.
TEST_F(ShaderTest, OutputRepeatsOverWholeUvTiles) {
  BaseShader* shader = NewShader(kTestPatternShaderId);
  TestPatternShader* data = PatternOf(shader);
  ASSERT_EQ(data->InitRender(shader, InitRenderStruct()), INITRENDERRESULT_OK);
  for (auto [a, b] : {std::pair{1.25, 0.25}, std::pair{-0.25, 0.75}}) {
    ChannelData ca, cb;
    ca.p = Vector(a, 0.3, 0);
    cb.p = Vector(b, 0.3, 0);
    EXPECT_EQ(data->Output(shader, &ca), data->Output(shader, &cb)) << a;
  }
}

}  // namespace
}  // namespace shader_test
