// The renderer's shading on hand-made frame scenes: the omni light's cosine term, the rectangular
// spot's tangents, hard shadows and exclusion lists, a slide projected through a transparent
// checker, display colour, the camera-mapped tag's frame, plugin shaders' life cycle and context,
// and the gobo light only under its engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "host_control.h"
#include "render/shading.h"

using namespace cinema;
using namespace cinema::render;
using cinema_test::Host;

namespace {

// A frame scene built by hand: objects of quads (uv (0,0) at a, (1,0) at b, (1,1) at c), lights.
struct SceneBuilder {
  // Objects are named by their index in scene.objects. Triangles, bindings and tests hold that
  // index rather than a pointer, because a later AddObject may move the elements of the vector.
  RenderScene scene;

  // The scene only borrows the node; the tests wrap it in Keep so the fixture frees it. Without a
  // colour argument the object is grey 0.8, the albedo behind the 0.8 factors expected further
  // down.
  Int32 AddObject(BaseObject* node, const Vector& colour = Vector(0.8, 0.8, 0.8)) {
    SceneObject o;
    o.node = node;
    o.owner = node;
    o.displayColour = colour;
    scene.objects.push_back(std::move(o));
    return static_cast<Int32>(scene.objects.size() - 1);
  }
  // Splits the quad along the diagonal a-c. Both halves carry the same polygon index, and the last
  // field is true for the half a-c-d. The triangles copy the positions, while the polygon indexes
  // the object's own points: an object's second quad is polygon 1 with points 4 to 7.
  void AddQuad(Int32 object, const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
    SceneObject& o = scene.objects[static_cast<size_t>(object)];
    const Int32 poly = static_cast<Int32>(o.polygons.size());
    const Int32 base = static_cast<Int32>(o.points.size());
    o.points.insert(o.points.end(), {a, b, c, d});
    o.polygons.push_back({base, base + 1, base + 2, base + 3});
    const Vector ua(0, 0, 0), ub(1, 0, 0), uc(1, 1, 0), ud(0, 1, 0);
    scene.triangles.push_back({a, b, c, ua, ub, uc, object, poly, false});
    scene.triangles.push_back({a, c, d, ua, uc, ud, object, poly, true});
  }
  // A square in the plane z, centred on the axis, facing -Z (a at top left seen from -Z).
  void AddSquare(Int32 object, Float half, Float z) {
    // With this corner order u grows towards +X and v grows as Y falls. On a square of half-size
    // 50 the point (-25, 25) has u = (-25 + 50) / 100 = 0.25 and v = (50 - 25) / 100 = 0.25.
    AddQuad(object, Vector(-half, half, z), Vector(half, half, z), Vector(half, -half, z), Vector(-half, -half, z));
  }
  // Adds to both light lists in step, so one index means the same light in each. The position goes
  // into the scene's matrix only and the node itself is not moved; the axes stay at the default,
  // which the spot and gobo tests rely on to face +Z.
  void AddLight(BaseObject* node, const Vector& position) {
    Matrix m;
    m.off = position;
    scene.lights.push_back({node, m});
    scene.rayLights.push_back({m});
  }
  void Bind(Int32 object, BaseMaterial* material, Int32 projection = 6) {
    TextureBinding b;
    b.material = material;
    b.projection = projection;
    scene.objects[static_cast<size_t>(object)].textures.push_back(b);
  }
  // The objects' RayObject views (after all quads are in).
  void Finish() {
    // The views hold raw pointers into each object's vectors. A quad added afterwards can
    // reallocate them and leave the pointers dangling, and the counts would be stale, so this
    // comes last before Prepare.
    for (SceneObject& o : scene.objects) {
      o.ray.padr = o.points.data();
      o.ray.vadr = o.polygons.data();
      o.ray.pcnt = static_cast<Int32>(o.points.size());
      o.ray.vcnt = static_cast<Int32>(o.polygons.size());
    }
  }
};

// The colour the eye sees at the wall point `p` looking along +Z from just in front of it.
Vector SeenAt(const RenderScene& scene, const ShadingSetup& setup, const Vector& p) {
  // Starting one unit in front of the point leaves a blocker or slide at z = -50 behind the eye
  // when the wall at z = 0 is read, so it can change the result only through the light it holds
  // back.
  Ray ray{p - Vector(0, 0, 1), Vector(0, 0, 1)};
  return ShadeSample(scene, setup, ray, 0, 1e9).colour;
}

void ExpectColour(const Vector& got, const Vector& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// Sets just the kind and brightness; shadow, cone and exclusion keep their defaults until a test
// sets them. The caller owns the returned light.
BaseObject* StandardLight(Int32 kind, Float brightness = 1) {
  BaseObject* light = BaseObject::Alloc(kStandardLight);
  light->GetDataInstance()->SetInt32(kLightKind, kind);
  light->GetDataInstance()->SetFloat(kLightBrightness, brightness);
  return light;
}

// Takes the pixels row by row from the top, with components from 0 to 1. The conversion truncates,
// but the pictures here use only 0 and 1, which become exactly 0 and 255, and PNG is lossless, so
// the shading can be compared with a tight tolerance.
std::string WritePicture(const std::string& name, Int32 w, Int32 h, const std::vector<Vector>& pixels) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  bmp->Init(w, h, 24);
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) {
      const Vector& c = pixels[static_cast<size_t>(y * w + x)];
      bmp->SetPixel(x, y, Int32(c.x * 255), Int32(c.y * 255), Int32(c.z * 255));
    }
  // Named with the user id: a file another user's run left in the shared temporary folder is not this one's.
  const std::string path =
      (std::filesystem::path(::testing::TempDir()) / (std::to_string(::getuid()) + "_" + name)).string();
  EXPECT_EQ(bmp->Save(Filename(path), FILTER_PNG), IMAGERESULT_OK);
  BaseBitmap::Free(bmp);
  return path;
}

// The hand-made scenes belong to no document, so nothing else would free their nodes. The fixture
// owns whatever passes through Keep and KeepMaterial, and frees it even when a failed ASSERT
// leaves a test early.
class RenderShading : public ::testing::Test {
 protected:
  void SetUp() override { Host::Reset(); }
  void TearDown() override {
    for (BaseObject* op : objects_) BaseObject::Free(op);
    for (BaseMaterial* m : materials_) BaseMaterial::Free(m);
    Host::Reset();
  }
  // Returns its argument, so an allocation can be wrapped in place where the node is handed to the
  // scene.
  BaseObject* Keep(BaseObject* op) {
    objects_.push_back(op);
    return op;
  }
  Material* KeepMaterial() {
    Material* m = Material::Alloc();
    materials_.push_back(m);
    return m;
  }
  std::vector<BaseObject*> objects_;
  std::vector<BaseMaterial*> materials_;
};

TEST_F(RenderShading, OmniLightGivesBrightnessTimesAlbedoTimesCosine) {
  SceneBuilder b;
  const Vector albedo(0.6, 0.4, 0.2);
  const Int32 wall = b.AddObject(Keep(BaseObject::Alloc(5100)), albedo);
  b.AddSquare(wall, 500, 0);
  const Vector lightPos(0, 0, -100);
  b.AddLight(Keep(StandardLight(0, 0.5)), lightPos);
  b.Finish();
  ShadingSetup setup;
  setup.Prepare(b.scene, InitRenderStruct());
  // The light stands 100 in front of the wall, so the cosine is 100 divided by the distance, with
  // no falloff by distance. At x = 100 the point is (100, 50, 0), the distance is 150 and the
  // cosine 2/3, giving red 0.6 * 0.5 * 2/3 = 0.2.
  for (Float x : {0.0, 50.0, 100.0, 300.0}) {
    const Vector p(x, x / 2, 0);
    const Float cosine = 100 / (lightPos - p).GetLength();
    ExpectColour(SeenAt(b.scene, setup, p), albedo * (0.5 * cosine), "x " + std::to_string(x));
  }
  // The back of the quad is lit from the side the light is on only: seen from behind, the normal
  // turns towards the eye and away from the light.
  Ray behind{Vector(0, 0, 10), Vector(0, 0, -1)};
  ExpectColour(ShadeSample(b.scene, setup, behind, 0, 1e9).colour, Vector(), "back");
}

TEST_F(RenderShading, RectangularSpotLightsItsTangentsOnly) {
  SceneBuilder b;
  const Int32 wall = b.AddObject(Keep(BaseObject::Alloc(5100)), Vector(1, 1, 1));
  b.AddSquare(wall, 1000, 100);
  BaseObject* spot = Keep(StandardLight(2));
  // The angles are full angles, so the half-width tangent is 0.5; the aspect of 0.5 makes the
  // half-height tangent 0.25. On the wall at z = 100 the edges lie at x = ±50 and y = ±25, and the
  // cases probe one unit to either side of them. Equal inner and outer angles leave no soft border
  // between lit and dark.
  spot->GetDataInstance()->SetFloat(kLightOuterAngle, 2 * std::atan(0.5));
  spot->GetDataInstance()->SetFloat(kLightInnerAngle, 2 * std::atan(0.5));
  spot->GetDataInstance()->SetFloat(kLightAspect, 0.5);
  b.AddLight(spot, Vector());
  b.Finish();
  ShadingSetup setup;
  setup.Prepare(b.scene, InitRenderStruct());
  struct Case {
    Vector p;
    bool lit;
  } cases[] = {{{0, 0, 100}, true},    {{49, 0, 100}, true},   {{51, 0, 100}, false}, {{-49, 24, 100}, true},
               {{-49, 26, 100}, false}, {{0, -24, 100}, true}, {{0, -26, 100}, false}};
  for (const Case& c : cases) {
    const Vector seen = SeenAt(b.scene, setup, c.p);
    EXPECT_EQ(seen.x > 0, c.lit) << c.p.x << ", " << c.p.y;
  }
}

TEST_F(RenderShading, HardShadowAndAnObjectTheLightLeavesOut) {
  for (bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "listed" : "not listed");
    SceneBuilder b;
    const Int32 wall = b.AddObject(Keep(BaseObject::Alloc(5100)));
    b.AddSquare(wall, 500, 0);
    BaseObject* blockerNode = Keep(BaseObject::Alloc(5100));
    const Int32 blocker = b.AddObject(blockerNode);
    b.AddSquare(blocker, 10, -50);
    BaseObject* light = Keep(StandardLight(0));
    light->GetDataInstance()->SetInt32(kLightShadow, 1);
    if (listed) {
      GeData value(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE);
      static_cast<InExcludeData*>(value.GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST))->InsertObject(blockerNode, 1);
      light->GetDataInstance()->SetData(kLightExclusionList, value);
      // With this mode the list names what the light leaves out. A listed object drops out twice:
      // the light does not shine on it, and it casts no shadow from that light.
      light->GetDataInstance()->SetInt32(kLightExclusionMode, 1);
    }
    // From here the blocker, half-size 10 at half the distance, shades the wall out to 20 units
    // from the axis. The ray to (100, 0, 0) passes z = -50 at x = 50, well clear of it. When the
    // blocker itself is read, the eye sits at z = -51, between the light and the blocker.
    b.AddLight(light, Vector(0, 0, -100));
    b.Finish();
    ShadingSetup setup;
    setup.Prepare(b.scene, InitRenderStruct());
    // Behind the blocker: dark unless the blocker is listed.
    EXPECT_EQ(SeenAt(b.scene, setup, Vector(0, 0, 0)).x > 0, listed);
    // Outside its shadow the wall is lit either way.
    EXPECT_NEAR(SeenAt(b.scene, setup, Vector(100, 0, 0)).x, 0.8 * 100 / std::sqrt(100 * 100 + 100 * 100.0), 1e-9);
    // The blocker itself, seen from the light's side: lit unless listed.
    EXPECT_EQ(SeenAt(b.scene, setup, Vector(0, 0, -50)).x > 0, !listed);
  }
}

TEST_F(RenderShading, SlideCheckerInTransparencyProjectsItsTexelsOntoTheWall) {
  std::vector<Vector> checker;
  for (Int32 y = 0; y < 4; ++y)
    for (Int32 x = 0; x < 4; ++x) checker.push_back((x + y) % 2 == 0 ? Vector(1, 1, 1) : Vector(0, 0, 0));
  const std::string path = WritePicture("shading_checker.png", 4, 4, checker);

  Material* slide = KeepMaterial();
  slide->SetChannelState(kChannelDiffuse, false);
  slide->SetChannelState(kChannelTransparency, true);
  BaseShader* picture = BaseShader::Alloc(Xbitmap);
  picture->GetDataInstance()->SetFilename(kBitmapShaderFile, Filename(path));
  // Inserting the shader hands it to the material, which then frees it; the link set next is only
  // a reference that tells the channel which shader to use.
  slide->InsertShader(picture);
  slide->GetDataInstance()->SetLink(kMaterialTransparencyShader, picture);
  slide->GetDataInstance()->SetInt32(kMaterialTransparencyMixing, 3);

  SceneBuilder b;
  const Int32 wall = b.AddObject(Keep(BaseObject::Alloc(5100)));
  b.AddSquare(wall, 500, 0);
  const Int32 face = b.AddObject(Keep(BaseObject::Alloc(5100)));
  b.AddSquare(face, 10, -50);  // texel column i spans x -10 + 5i .. -5 + 5i, row j from y = 10 down
  b.Bind(face, slide);
  BaseObject* light = Keep(StandardLight(0));
  light->GetDataInstance()->SetInt32(kLightShadow, 1);
  b.AddLight(light, Vector(0, 0, -100));
  b.Finish();
  ShadingSetup setup;
  setup.Prepare(b.scene, InitRenderStruct());
  // Texel (0, 0) has its centre at (-7.5, 7.5) on the slide and so lands at (-15, 15) on the wall.
  // It is white, and the distance to the light is about 102.2, so the wall shows 0.8 * 0.978 =
  // 0.783. Reading at centres keeps clear of the borders, where rounding could pick either texel.
  for (Int32 j = 0; j < 4; ++j)
    for (Int32 i = 0; i < 4; ++i) {
      // The texel's centre on the slide, seen from the light at twice the distance on the wall.
      const Vector onWall(2 * (-10 + 5 * (i + 0.5)), 2 * (10 - 5 * (j + 0.5)), 0);
      const Float cosine = 100 / (Vector(0, 0, -100) - onWall).GetLength();
      const Float want = (i + j) % 2 == 0 ? 0.8 * cosine : 0;
      EXPECT_NEAR(SeenAt(b.scene, setup, onWall).x, want, 1e-9) << "texel " << i << ", " << j;
    }
  // Beside the slide the light reaches the wall unfiltered.
  EXPECT_GT(SeenAt(b.scene, setup, Vector(0, 30, 0)).x, 0.7);
}

TEST_F(RenderShading, CameraMappedTagAppliesOnlyInsideItsCameraFrame) {
  Material* glow = KeepMaterial();
  glow->SetChannelState(kChannelDiffuse, false);
  glow->SetChannelState(kChannelLuminance, true);
  glow->GetDataInstance()->SetVector(kMaterialLuminanceColour, Vector(0.25, 0.5, 1));

  SceneBuilder b;
  const Int32 wall = b.AddObject(Keep(BaseObject::Alloc(5100)), Vector(0.3, 0.3, 0.3));
  b.AddSquare(wall, 500, 100);
  // Built by hand because Bind sets no camera fields.
  TextureBinding mapped;
  mapped.material = glow;
  mapped.projection = 8;
  mapped.cameraValid = true;  // a camera at the origin looking along +Z
  mapped.cameraScale = 1;     // half-width tangent 0.5
  mapped.cameraAspect = 2;    // half-height tangent 0.25
  b.scene.objects[static_cast<size_t>(wall)].textures.push_back(mapped);
  b.Finish();
  ShadingSetup setup;
  setup.Prepare(b.scene, InitRenderStruct());
  // No lights: inside the frame the luminance shows, outside the display colour stays unlit.
  ExpectColour(SeenAt(b.scene, setup, Vector(40, 20, 100)), Vector(0.25, 0.5, 1), "inside");
  // At z = 100 the frame reaches 50 units to each side and 25 up and down. So (40, 20) lies
  // inside, while x = 60 and y = 30 each miss by one axis alone.
  ExpectColour(SeenAt(b.scene, setup, Vector(60, 0, 100)), Vector(), "beside");
  ExpectColour(SeenAt(b.scene, setup, Vector(0, 30, 100)), Vector(), "above");
}

TEST_F(RenderShading, CameraRaysSeeThroughTransparentLayersUpToTheLimit) {
  Material* glow = KeepMaterial();
  glow->SetChannelState(kChannelDiffuse, false);
  glow->SetChannelState(kChannelLuminance, true);
  Material* glass = KeepMaterial();
  glass->SetChannelState(kChannelDiffuse, false);
  glass->SetChannelState(kChannelTransparency, true);
  glass->GetDataInstance()->SetFloat(kMaterialTransparencyBrightness, 0.5);
  Material* clear = KeepMaterial();
  clear->SetChannelState(kChannelDiffuse, false);
  clear->SetChannelState(kChannelTransparency, true);
  struct Case {
    Material* pane;
    Int32 panes;
    Float seen;
  } cases[] = {{glass, 1, 0.5}, {glass, 2, 0.25}, {clear, kMaxTransparentLayers, 1}, {clear, kMaxTransparentLayers + 1, 0}};
  // Each glass pane halves what is seen, so two leave 0.25. Clear panes take nothing away, so the
  // last two cases isolate the limit: exactly kMaxTransparentLayers panes still show the glowing
  // wall, and one more turns the sample black.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.panes) + " panes");
    SceneBuilder b;
    const Int32 wall = b.AddObject(Keep(BaseObject::Alloc(5100)));
    b.AddSquare(wall, 100, 100);
    b.Bind(wall, glow);
    for (Int32 i = 0; i < c.panes; ++i) {
      const Int32 pane = b.AddObject(Keep(BaseObject::Alloc(5100)));
      // Panes stand one unit apart from z = 10 towards the wall at z = 100. A limit of 90 or more
      // would put the last pane at or behind the wall, and this spacing would have to shrink.
      b.AddSquare(pane, 100, 10 + i);
      b.Bind(pane, c.pane);
    }
    b.Finish();
    ShadingSetup setup;
    setup.Prepare(b.scene, InitRenderStruct());
    // The point (3, 2) lies off the diagonal x = -y where the two halves of each square meet, so
    // the ray hits the inside of one triangle.
    const SampleResult r = ShadeSample(b.scene, setup, Ray{Vector(3, 2, 0), Vector(0, 0, 1)}, 0, 1e9);
    EXPECT_NEAR(r.colour.x, c.seen, 1e-12);
    // Looking through panes does not lower alpha, even when the colour ends up black. The first
    // hit stays the nearest pane, object 1, since the wall was added first as object 0.
    EXPECT_EQ(r.alpha, 1);
    EXPECT_EQ(b.scene.triangles[static_cast<size_t>(r.first.triangle)].object, c.panes > 0 ? 1 : 0);
  }
}

// A plugin shader that counts its calls and shows its texture coordinate; it can refuse InitRender.
constexpr Int32 kProbeShader = 1999001;
// The starting values of -1 and false cannot be mistaken for a real call, so a probe whose Output
// never ran fails the checks on its context.
struct ProbeCounts {
  int init = 0, free = 0;
  Int32 initResult = INITRENDERRESULT_OK;
  Vector lastDelta;
  Int32 lastPolygon = -1;
  bool sawRay = false, sawCamera = false;
  Int32 lights = -1;
};
// Shared by all ProbeShader instances, because the host creates them through Alloc and the test
// holds no pointer to them. It has no locking, so shading with this probe must stay on one thread.
ProbeCounts probe;

class ProbeShader : public ShaderData {
 public:
  Int32 InitRender(BaseShader*, const InitRenderStruct&) override {
    ++probe.init;
    return probe.initResult;
  }
  void FreeRender(BaseShader*) override { ++probe.free; }
  Vector Output(BaseShader*, ChannelData* cd) override {
    probe.lastDelta = cd->d;
    // The surface data is optional, so a call without it records only the delta and still returns
    // the coordinate as red and green.
    if (cd->vd) {
      probe.lastPolygon = cd->vd->lhit;
      probe.sawRay = cd->vd->ray != nullptr;
      probe.sawCamera = cd->vd->GetRayCamera() != nullptr;
      probe.lights = cd->vd->GetLightCount();
    }
    return Vector(cd->p.x, cd->p.y, 0);
  }
  static NodeData* Alloc() { return new ProbeShader; }
};

TEST_F(RenderShading, PluginShaderPreparedOnceShowsItsUvAndContextOrBlackWhenItRefuses) {
  ASSERT_TRUE(RegisterShaderPlugin(kProbeShader, "Probe", 0, ProbeShader::Alloc, "", 0));
  for (Int32 initResult : {INITRENDERRESULT_OK, INITRENDERRESULT_UNKNOWNERROR}) {
    // The reset also restores initResult to OK, so the scripted result has to be set after it, and
    // both before Prepare calls InitRender.
    probe = ProbeCounts();
    probe.initResult = initResult;
    Host::ClearLog();
    Material* mat = KeepMaterial();
    mat->SetChannelState(kChannelDiffuse, false);
    mat->SetChannelState(kChannelLuminance, true);
    BaseShader* shader = BaseShader::Alloc(kProbeShader);
    ASSERT_NE(shader, nullptr);
    mat->InsertShader(shader);
    mat->GetDataInstance()->SetLink(kMaterialLuminanceShader, shader);

    SceneBuilder b;
    const Int32 first = b.AddObject(Keep(BaseObject::Alloc(5100)));
    b.AddSquare(first, 50, 100);  // uv (0,0) at (-50, 50), 100 units across
    const Int32 second = b.AddObject(Keep(BaseObject::Alloc(5100)));
    b.AddSquare(second, 50, 300);
    b.Bind(first, mat);
    b.Bind(second, mat);
    b.AddLight(Keep(StandardLight(0)), Vector(0, 0, -1000));
    b.Finish();
    ShadingSetup setup;
    setup.Prepare(b.scene, InitRenderStruct());
    // Two objects are bound to the material, yet its shader is prepared once: preparation goes by
    // shader, not by binding.
    EXPECT_EQ(probe.init, 1);

    Ray ray{Vector(-25, 25, 0), Vector(0, 0, 1)};
    // One unit to the right on a square 100 units across, this ray meets u = 0.26 where the main
    // ray meets 0.25. The difference, 0.01, is the delta the shader is given in x.
    Ray neighbour{Vector(-24, 25, 0), Vector(0, 0, 1)};
    const Vector seen = ShadeSample(b.scene, setup, ray, 0, 1e9, &neighbour).colour;
    if (initResult == INITRENDERRESULT_OK) {
      ExpectColour(seen, Vector(0.25, 0.25, 0), "uv");
      EXPECT_NEAR(probe.lastDelta.x, 0.01, 1e-12);
      EXPECT_EQ(probe.lastPolygon, 0);
      EXPECT_TRUE(probe.sawRay);
      EXPECT_TRUE(probe.sawCamera);
      EXPECT_EQ(probe.lights, 1);
    } else {
      ExpectColour(seen, Vector(), "refused");
      // The refusal is logged once, although two objects use the shader and a sample has been
      // shaded with it.
      EXPECT_EQ(Host::Log("renderShader").size(), 1u);
    }
    // Freed by hand so that the count can be read inside the loop. FreeRender pairs with a
    // successful InitRender only, so a shader that refused gets no call.
    setup.Free();
    EXPECT_EQ(probe.free, initResult == INITRENDERRESULT_OK ? 1 : 0);
  }
}

TEST_F(RenderShading, GoboLightOnlyUnderItsEngineWithColumnZeroAtMinusXAndRowZeroAtPlusY) {
  // Top row red, green; bottom row blue, white. The three texels read below differ in their single
  // lit channel, so a mirrored or turned picture would show up.
  const std::string path = WritePicture("shading_gobo.png", 2, 2, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
  struct Case {
    Int32 engine;
    std::string file;
    Int32 renderMode;
    bool shines;
  } cases[] = {{kGoboEngine, path, MODE_UNDEF, true},
               {0, path, MODE_UNDEF, false},
               {kGoboEngine, path, MODE_OFF, false},
               {kGoboEngine, path + ".missing", MODE_UNDEF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.engine) + " " + c.file);
    Host::ClearLog();
    SceneBuilder b;
    b.scene.engine = c.engine;
    const Int32 wall = b.AddObject(Keep(BaseObject::Alloc(5100)), Vector(1, 1, 1));
    b.AddSquare(wall, 1000, 100);
    BaseObject* gobo = Keep(BaseObject::Alloc(kGoboLight));
    // The half-angle tangent of 0.5 spreads the picture over x and y from -50 to 50 at z = 100.
    // Each of the 2 x 2 texels covers 50 units, so the points at ±25 are texel centres, and x = 60
    // is outside.
    gobo->GetDataInstance()->SetFloat(kGoboLightCone, 2 * std::atan(0.5));
    // The file sits below a group, so it needs a two-level DescID through SetParameter instead of
    // a plain container entry.
    gobo->SetParameter(DescID(DescLevel(kGoboLightGroup), DescLevel(kGoboLightFile)), GeData(Filename(c.file)));
    gobo->SetRenderMode(c.renderMode);
    b.AddLight(gobo, Vector());
    b.Finish();
    ShadingSetup setup;
    setup.Prepare(b.scene, InitRenderStruct());
    const Vector topLeft = SeenAt(b.scene, setup, Vector(-25, 25, 100));
    const Vector topRight = SeenAt(b.scene, setup, Vector(25, 25, 100));
    const Vector bottomLeft = SeenAt(b.scene, setup, Vector(-25, -25, 100));
    const Vector outside = SeenAt(b.scene, setup, Vector(60, 0, 100));
    ExpectColour(outside, Vector(), "outside");
    if (c.shines) {
      EXPECT_GT(topLeft.x, 0.5);
      EXPECT_EQ(topLeft.y + topLeft.z, 0);
      EXPECT_GT(topRight.y, 0.5);
      EXPECT_EQ(topRight.x + topRight.z, 0);
      EXPECT_GT(bottomLeft.z, 0.5);
      EXPECT_EQ(bottomLeft.x + bottomLeft.y, 0);
    } else {
      // Light adds no negative colour, so a black sum means that all three points are dark.
      ExpectColour(topLeft + topRight + bottomLeft, Vector(), "dark");
    }
    // Only the missing picture is worth a log entry; a light left out by its engine or its render
    // mode is dropped silently.
    EXPECT_EQ(Host::Log("renderLight").size(), c.file == path ? 0u : 1u);
  }
}

}  // namespace
