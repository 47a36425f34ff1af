// The projector's scene build through the stand-in's evaluation: whole generated trees against
// golden dumps, the change test, the carried "ProjectorCamera", stack keys and map cameras, the
// viewport gobos kept for the units a build shows, and the worker-mode build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/texture_ramdisk.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scene/cache_lookups.h"
#include "scene/generated_hierarchy.h"
#include "scene/gobo_cache.h"
#include "scene/projection_lights.h"
#include "scene/projector_cameras.h"
#include "scene_fixture.h"
#include "shader/testpattern_shader.h"

using namespace cinema;

namespace {

using scene_test::FindNamed;

// A custom projector at 200 cm width and throw ratio 1.5, aiming along +Z.
void CustomDefaults(BaseObject* op) {
  // The values go straight into the container, and nothing here marks the object dirty or
  // evaluates it. Tests call this first and then override single values, so anything set before
  // the call under one of these ids is lost.
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_INPUT_MODE, 1);
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 200);
  data->SetFloat(PROJECTOR_THROW_RATIO, 1.5);
  // The range 0.5 to 3 encloses the ratio 1.5 set above and the 1.2 to 1.4 that the carried-camera
  // test steps through.
  data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.5);
  data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 3);
  // Only a starting value: the change test checks that the scene scale is no longer 5 after its
  // first evaluation.
  data->SetFloat(PROJECTOR_DISPLAY_SCALE, 5);
  data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 80);
  data->SetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT, 40);
  data->SetFloat(PROJECTOR_CUSTOM_BODY_DEPTH, 110);
}

// Switches stacking on and sets the grid, without marking the object dirty. Switching on is not
// the same as having several units: a 1 x 1 grid is expected to build like a plain projector, with
// the single camera key 0. Calling it again with another grid is how a test shrinks a stack.
void Stack(BaseObject* op, Int32 rows, Int32 columns) {
  BaseContainer* data = op->GetDataInstance();
  data->SetBool(PROJECTOR_STACKING_ON, true);
  data->SetInt32(PROJECTOR_STACK_ROWS, rows);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, columns);
}

// Filters the keyed cameras of the built cache by name, so the ordinary "ProjectorCamera" does not
// count. The keys keep the order in which CollectKeyedCameras delivers them, and the callers
// compare whole vectors, so a change of that order fails the tests as well as a wrong key does.
std::vector<Int32> MapCameraKeys(BaseObject* op) {
  std::vector<std::pair<Int32, BaseObject*>> cameras;
  CollectKeyedCameras(op->GetCache(), cameras);
  std::vector<Int32> keys;
  for (const auto& [key, camera] : cameras) {
    if (camera->GetName().ToUtf8() == "StackMapCamera") keys.push_back(key);
  }
  return keys;
}

class GeneratedHierarchyTest : public scene_test::SceneTest {};

// ---- Golden trees ----

struct GoldenCase {
  // Serves both as the name of the golden dump and as the suffix of the test name. It must
  // therefore be unique in the table and consist of letters, digits and underscores, which is what
  // GoogleTest accepts in a parameter name.
  const char* name;
  bool cameraMapping;
  // Builds the scene inside the running fixture and returns the projector to dump, or null on
  // failure. It takes the base fixture because GoldenTreeTest is declared after this struct; the
  // lambdas cast down again, which is valid as TEST_P runs them on a GoldenTreeTest.
  std::function<BaseObject*(GeneratedHierarchyTest&)> make;
};

// Holds the scene builders for the golden cases. They are public because the lambdas in
// kGoldenCases stand outside the class and can reach public members only.
class GoldenTreeTest : public GeneratedHierarchyTest, public ::testing::WithParamInterface<GoldenCase> {
 public:
  void Install() { InstallCatalogue(); }
  BaseObject* Custom(Int32 lensType) {
    BaseObject* op = AddCustomProjector();
    CustomDefaults(op);
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_LENS_TYPE, lensType);
    return op;
  }
  // Does not install the catalogue itself: the caller must have done so, through Install or as
  // CatalogueMesh does. The display scale is fixed at 5 so that these trees start from the same
  // scale as the custom ones.
  BaseObject* Catalogue(Int32 projectorId, Int32 lensId) {
    BaseObject* op = AddProjector(NewCatalogueProjector(projectorId, lensId));
    op->GetDataInstance()->SetFloat(PROJECTOR_DISPLAY_SCALE, 5);
    return op;
  }
  // The projector's own lens-on material copy (made on the main thread by the material upkeep).
  void LinkLensOnCopy(BaseObject* op) {
    // The link goes both ways: the copy names its projector under kProjectorId, and the projector
    // names the copy. Inserting the material hands it to the document, so nothing here has to free
    // it.
    Material* copy = Material::Alloc();
    copy->SetName(String("LensOn_Projector"));
    copy->GetDataInstance()->SetLink(kProjectorId, op);
    doc_->InsertMaterial(copy);
    op->GetDataInstance()->SetLink(PROJECTOR_LENS_ON_MATERIAL, copy);
  }
  // A catalogue projector with a mesh body and a mesh lens, and a catalogue frame listed for it.
  BaseObject* CatalogueMesh() {
    InstallCatalogue();
    auto db = ReadCatalogue();
    // Searches the installed catalogue instead of naming fixed ids. The first match in catalogue
    // order wins, so reordering or extending the sample data can choose another projector, lens or
    // frame and with that change the golden tree.
    for (const auto& pa : db->GetAllProjectorAccessories()) {
      const vellum_core::ProjectorRecord* projector = db->FindProjector(pa.IdProjector);
      // Comparing rfind(prefix, 0) with 0 is a "starts with" test: it looks at position 0 only. A
      // record passes when the accessory has a frame, the projector exists and its model name
      // begins with "body_".
      if (!db->FindAccessoryFrame(pa.IdAccessory) || !projector || projector->Model3DName.rfind("body_", 0) != 0) continue;
      for (const vellum_core::RelationRecord& relation : db->GetRelations()) {
        const vellum_core::LensRecord* lens = db->FindLens(relation.IdLens);
        if (relation.IdProjector != pa.IdProjector || !lens || lens->Model3DName.rfind("lens_", 0) != 0) continue;
        BaseObject* op = Catalogue(pa.IdProjector, relation.IdLens);
        // A catalogue frame is chosen by its accessory id plus 1000, so accessory 7 would be
        // stored as 1007.
        op->GetDataInstance()->SetInt32(PROJECTOR_FRAME_CHOICE, 1000 + pa.IdAccessory);
        op->GetDataInstance()->SetBool(PROJECTOR_LENS_LOCKED, true);
        LinkLensOnCopy(op);
        return op;
      }
    }
    // Reports the reason and returns null; the test then stops at its ASSERT_NE before it can
    // evaluate without a projector.
    ADD_FAILURE() << "the sample catalogue has no mesh projector with a mesh lens and a frame";
    return nullptr;
  }
};

TEST_P(GoldenTreeTest, GeneratedTreeMatchesItsGoldenDump) {
  const GoldenCase& c = GetParam();
  // Set before the projector is made and evaluated, since the mapping decides which cameras a
  // stack builds: the keyed map cameras or the single projector camera.
  SetCameraMapping(c.cameraMapping);
  BaseObject* op = c.make(*this);
  ASSERT_NE(op, nullptr);
  // One evaluation only. The scene scale is settled after the first build, so a further evaluation
  // could dump a tree of another scale than the golden one.
  Evaluate();
  ASSERT_NE(op->GetCache(), nullptr);
  ExpectGolden(c.name, DumpCache(op));
}

const GoldenCase kGoldenCases[] = {
    {"catalogue_mesh", false, [](GeneratedHierarchyTest& t) { return static_cast<GoldenTreeTest&>(t).CatalogueMesh(); }},
    {"unresolved_model", false,
     [](GeneratedHierarchyTest& t) {
       auto& g = static_cast<GoldenTreeTest&>(t);
       g.Install();
       // The same projector id 987654 with lens 0 also serves the "no_lens" case. Here the lens is
       // locked, while that case sets a throw ratio of 40, a lens count of "0" and a custom frame,
       // so the two dumps cover different paths for one id.
       BaseObject* op = g.Catalogue(987654, 0);
       op->GetDataInstance()->SetBool(PROJECTOR_LENS_LOCKED, true);
       return op;
     }},
    {"no_lens", false,
     [](GeneratedHierarchyTest& t) {
       auto& g = static_cast<GoldenTreeTest&>(t);
       g.Install();
       BaseObject* op = g.Catalogue(987654, 0);
       op->GetDataInstance()->SetFloat(PROJECTOR_THROW_RATIO, 40);
       op->GetDataInstance()->SetString(PROJECTOR_LENS_COUNT, String("0"));
       op->GetDataInstance()->SetBool(PROJECTOR_CUSTOM_FRAME_ON, true);
       return op;
     }},
    {"custom_lens_0", false, [](GeneratedHierarchyTest& t) { return static_cast<GoldenTreeTest&>(t).Custom(0); }},
    {"custom_lens_1", false, [](GeneratedHierarchyTest& t) { return static_cast<GoldenTreeTest&>(t).Custom(1); }},
    {"custom_lens_2", false, [](GeneratedHierarchyTest& t) { return static_cast<GoldenTreeTest&>(t).Custom(2); }},
    {"stack_2x3", false,
     [](GeneratedHierarchyTest& t) {
       BaseObject* op = static_cast<GoldenTreeTest&>(t).Custom(0);
       Stack(op, 2, 3);
       return op;
     }},
    {"stack_2x3_switched_off", false,
     [](GeneratedHierarchyTest& t) {
       BaseObject* op = static_cast<GoldenTreeTest&>(t).Custom(0);
       Stack(op, 2, 3);
       // The stack stays 2 x 3, so comparing this dump with "stack_2x3" shows what the active
       // switch alone changes.
       op->GetDataInstance()->SetBool(PROJECTOR_STATE_ACTIVE, false);
       return op;
     }},
    {"stack_1x3_mapped", true,
     [](GeneratedHierarchyTest& t) {
       BaseObject* op = static_cast<GoldenTreeTest&>(t).Custom(0);
       Stack(op, 1, 3);
       return op;
     }},
    {"stack_1x3_mapped_real_light", true,
     [](GeneratedHierarchyTest& t) {
       BaseObject* op = static_cast<GoldenTreeTest&>(t).Custom(0);
       Stack(op, 1, 3);
       // The only difference from "stack_1x3_mapped". With the real light kept, the stack builds
       // no map cameras even though mapping is on, which StackKeysAndMapCameras checks by key.
       op->GetDataInstance()->SetBool(PROJECTOR_KEEP_REAL_LIGHT, true);
       return op;
     }},
    {"lamp_off", false,
     [](GeneratedHierarchyTest& t) {
       BaseObject* op = static_cast<GoldenTreeTest&>(t).Custom(0);
       op->GetDataInstance()->SetBool(PROJECTOR_STATE_LAMP_ON, false);
       return op;
     }},
};

INSTANTIATE_TEST_SUITE_P(Configurations, GoldenTreeTest, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Change test ----

TEST_F(GeneratedHierarchyTest, OnlyRealChangesRebuildTheCache) {
  // Camera mapping is fixed first so that it cannot be the reason for a rebuild in the steps
  // below.
  SetCameraMapping(false);
  BaseObject* op = AddCustomProjector();
  CustomDefaults(op);
  Evaluate();
  EXPECT_NE(op->GetDataInstance()->GetFloat(PROJECTOR_DISPLAY_SCALE), 5.0)
      << "the execution pass after the first build settles the scene scale, which rebuilds once";
  // Takes up the rebuild caused by the settled scale. Without this second evaluation the "nothing
  // changed" check would start from a cache that is still due to be replaced.
  Evaluate();
  BaseObject* first = op->GetCache();
  ASSERT_NE(first, nullptr);

  // A copy by value, not a reference: compared with the live container after the next evaluation,
  // it reveals any value a build writes back.
  const BaseContainer before = *op->GetDataInstance();
  Evaluate();
  EXPECT_EQ(op->GetCache(), first) << "nothing changed";
  EXPECT_TRUE(*op->GetDataInstance() == before) << "an unchanged build writes nothing";

  // One link in a chain: each step acts on the scene as the step before left it. "back to the
  // editor build" rebuilds only because the cache was last built with flags 6, so steps cannot be
  // moved or removed singly.
  struct Step {
    const char* what;
    std::function<void()> act;
    Int32 buildFlags;
    bool rebuilds;
  };
  // The distances lie close to both sides of the limits. 9e-5 squared is 8.1e-9, below 1e-8, and
  // 1.1e-4 squared is 1.21e-8, above it. A small turn moves the X and Z axes by about its angle:
  // 8e-6 squared is 6.4e-11, below 1e-10, and 1.2e-5 squared is 1.44e-10, above it. The "back"
  // steps undo the small changes; otherwise 8e-6 and 1.2e-5 would add up to 2e-5 and no longer
  // test the limit closely.
  const Step steps[] = {
      {"move 5e-5", [&] { op->SetRelPos(op->GetRelPos() + Vector(5e-5, 0, 0)); }, 0, false},
      {"move 2e-4", [&] { op->SetRelPos(op->GetRelPos() + Vector(2e-4, 0, 0)); }, 0, true},
      {"turn", [&] { op->SetRelRot(Vector(0.2, 0, 0)); }, 0, true},
      {"after the turn", [] {}, 0, false},
      // The limits: a squared distance above 1e-8, a squared change of the X or Z axis above 1e-10.
      {"move 9e-5", [&] { op->SetRelPos(op->GetRelPos() + Vector(0, 9e-5, 0)); }, 0, false},
      {"move 9e-5 back", [&] { op->SetRelPos(op->GetRelPos() - Vector(0, 9e-5, 0)); }, 0, false},
      {"move 1.1e-4", [&] { op->SetRelPos(op->GetRelPos() + Vector(0, 0, 1.1e-4)); }, 0, true},
      {"turn 8e-6", [&] { op->SetRelRot(op->GetRelRot() + Vector(8e-6, 0, 0)); }, 0, false},
      {"turn 8e-6 back", [&] { op->SetRelRot(op->GetRelRot() - Vector(8e-6, 0, 0)); }, 0, false},
      {"turn 1.2e-5", [&] { op->SetRelRot(op->GetRelRot() + Vector(1.2e-5, 0, 0)); }, 0, true},
      {"a scale along Y alone", [&] { Matrix m = op->GetMl(); m.v2 = m.v2 * 3; op->SetMl(m); }, 0, false},
      {"Redshift", [&] { SetRedshift(true); }, 0, true},
      {"Redshift again", [] {}, 0, false},
      {"render build", [] {}, 6, true},
      {"render build again", [] {}, 6, false},
      {"back to the editor build", [] {}, 0, true},
      {"standard renderer", [&] { SetRedshift(false); }, 0, true},
      {"standard renderer again", [] {}, 0, false},
  };
  for (const Step& s : steps) {
    // Read anew for each step, because a rebuild replaces the cache object; the comparison after
    // Evaluate is by pointer.
    BaseObject* cache = op->GetCache();
    s.act();
    Evaluate(s.buildFlags);
    EXPECT_EQ(op->GetCache() != cache, s.rebuilds) << s.what;
  }
}

TEST_F(GeneratedHierarchyTest, TestPatternChangeRebuildsOnlyUnderRedshift) {
  // The shader type must be registered before BaseShader::Alloc can make one.
  ASSERT_TRUE(RegisterTestPatternShader());
  BaseObject* op = AddCustomProjector();
  CustomDefaults(op);
  Material* slide = Material::Alloc();
  ASSERT_NE(slide, nullptr);
  doc_->InsertMaterial(slide);
  BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId);
  ASSERT_NE(pattern, nullptr);
  slide->InsertShader(pattern);
  // Inserting the shader into the material is not enough for this setup: the material also links
  // it, and the projector links the material. FindSlideTestPattern is then expected to return this
  // very shader, and null when it is given no document.
  slide->GetDataInstance()->SetLink(kSlideMaterialShaderLink, pattern);
  op->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, slide);
  EXPECT_EQ(FindSlideTestPattern(op, doc_), pattern);
  EXPECT_EQ(FindSlideTestPattern(op, nullptr), nullptr);

  Evaluate();
  BaseObject* cache = op->GetCache();
  // Only the shader is marked dirty, the projector is left alone, so a rebuild can come only from
  // the change test looking at the pattern.
  pattern->SetDirty(DIRTYFLAGS_DATA);
  Evaluate();
  EXPECT_EQ(op->GetCache(), cache) << "the standard renderer does not use the pattern";

  SetRedshift(true);
  // The first evaluation takes up the rebuild due to the renderer switch and the next one proves
  // that the cache has settled. Only then does the dirty pattern count as the cause of the last
  // rebuild.
  Evaluate();
  cache = op->GetCache();
  Evaluate();
  EXPECT_EQ(op->GetCache(), cache);
  pattern->SetDirty(DIRTYFLAGS_DATA);
  Evaluate();
  EXPECT_NE(op->GetCache(), cache) << "under Redshift the pattern is baked into the light";
}

TEST_F(GeneratedHierarchyTest, FailedBodyStillStoresTheTrackingMatrix) {
  BaseObject* op = AddCustomProjector();
  CustomDefaults(op);
  op->SetRelPos(Vector(10, 20, 30));
  // 5140 is the type ProjectorCameraNumbers allocates for its root. Failing it leaves the build
  // with no tree, hence the null cache expected below.
  cinema_test::Faults::Arm("BaseObject.Alloc:5140", 1, 1000);
  Evaluate();
  cinema_test::Faults::Clear();
  EXPECT_EQ(op->GetCache(), nullptr);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  // The build matrix is what later changes are measured against, so it has to be stored even when
  // the build gives no cache. Validity is asserted first, as the position means nothing without
  // it.
  ASSERT_TRUE(generator->IsBuildMatrixValid());
  EXPECT_EQ(generator->GetBuildMatrix().off, op->GetMg().off);
}

TEST_F(GeneratedHierarchyTest, NonFiniteSceneValuesBuildAFiniteTree) {
  SetCameraMapping(false);
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  BaseObject* op = AddCustomProjector();
  CustomDefaults(op);
  BaseContainer* data = op->GetDataInstance();
  // Each of these values enters the build as NaN at the same time, so the test shows that the
  // result is finite but not which value would have spoiled it.
  for (Int32 id : {PROJECTOR_THROW_RATIO, PROJECTOR_SHIFT_X, PROJECTOR_SHIFT_Y, PROJECTOR_BANKING,
                   PROJECTOR_LENS_CENTRE_X, PROJECTOR_LENS_CENTRE_Y, PROJECTOR_DISPLAY_SCALE}) {
    data->SetFloat(id, nan);
  }
  Evaluate();
  const std::string dump = DumpCache(op);
  // An empty dump would pass both searches below without having checked anything.
  ASSERT_FALSE(dump.empty());
  // The search runs over the whole text of the dump, so an object name containing "nan" or "inf"
  // would fail it too.
  EXPECT_EQ(dump.find("nan"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("inf"), std::string::npos) << dump;
  EXPECT_TRUE(std::isfinite(op->GetMg().v3.x) && std::isfinite(op->GetMg().off.z));
}

TEST_F(GeneratedHierarchyTest, CameraThatCannotBeAllocatedIsLeftOut) {
  SetCameraMapping(false);
  BaseObject* op = AddCustomProjector();
  CustomDefaults(op);
  // 5103 is the camera type. The faults stay armed for the whole evaluation and are cleared before
  // the second one, which has to succeed.
  cinema_test::Faults::Arm("BaseObject.Alloc:5103", 1, 1000);
  Evaluate();
  cinema_test::Faults::Clear();
  ASSERT_NE(op->GetCache(), nullptr);
  EXPECT_EQ(FindProjectorCamera(op->GetCache()), nullptr);
  EXPECT_NE(FindNamed(op->GetCache(), "ProjectionLight"), nullptr) << "the rest of the build goes on";
  // Nothing in the scene has changed since the failed build, so without this mark the change test
  // could keep the cache that has no camera.
  op->SetDirty(DIRTYFLAGS_DATA);
  Evaluate();
  EXPECT_NE(FindProjectorCamera(op->GetCache()), nullptr) << "the next build makes one";
}

// ---- Cameras ----

TEST_F(GeneratedHierarchyTest, ProjectorCameraIsCarriedAcrossRebuilds) {
  SetCameraMapping(false);
  BaseObject* op = AddCustomProjector();
  CustomDefaults(op);
  Evaluate();
  BaseObject* camera = FindProjectorCamera(op->GetCache());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(op->GetCache()->GetDown(), camera) << "first child of the root";
  BaseTag* tag = camera->GetTag(kProtectionTagId);
  ASSERT_NE(tag, nullptr);
  for (Int32 id : {1000, 1002, 1001}) {
    GeData value;
    tag->GetParameter(DescID(id), value);
    EXPECT_EQ(value.GetInt32(), 1) << id;
  }
  EXPECT_TRUE(tag->GetNBit(NBIT_OHIDE));
  // The serial identifies the object itself. An equal name or address would not prove that the
  // camera was carried over instead of being made again.
  const UInt64 serial = camera->GetSerial();
  for (int i = 0; i < 3; ++i) {
    BaseObject* cache = op->GetCache();
    // The ratios 1.2, 1.3 and 1.4 differ from the 1.5 of CustomDefaults and from each other, so
    // every round has a real change to build.
    op->GetDataInstance()->SetFloat(PROJECTOR_THROW_RATIO, 1.2 + 0.1 * i);
    op->SetDirty(DIRTYFLAGS_DATA);
    Evaluate();
    ASSERT_NE(op->GetCache(), cache);
    BaseObject* again = FindProjectorCamera(op->GetCache());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetSerial(), serial);
    // Index 1 asks for a second tag of this type. A carried camera that were given its protection
    // tag again on each rebuild would be caught here.
    EXPECT_EQ(again->GetTag(kProtectionTagId, 1), nullptr) << "one protection tag";
  }
}

Float CameraFloat(BaseObject* camera, Int32 id) {
  GeData value;
  camera->GetParameter(DescID(id), value);
  return value.GetFloat();
}

// Calls PlaceProjectorCamera directly on a bare root, without evaluating a document, so the
// numbers depend only on the container values set here. The focal length is the throw ratio times
// the 36 sensor width: 1.6 gives 57.6. A ratio of 0 counts as 1 and gives 36.
TEST_F(GeneratedHierarchyTest, ProjectorCameraNumbers) {
  struct Case {
    Float ratio, shiftY, scale;
    // Expected results. The film offset is the shift with its sign turned, times the pixel aspect:
    // 0.1 at 1920 x 1080 gives about -0.1778. A negative nearClip means that the case does not
    // check the near clip.
    Float focal, offsetY, nearClip;
  };
  const Case cases[] = {
      {1.6, 0, 5, 57.6, 0, 5.01},
      {0.05, 0, 5, 1.8, 0, 5.01},
      {3, 0, 5, 108, 0, 5.01},
      {1.5, 0.1, 5, 54, -0.1 * 1920 / 1080.0, -1},
      {0, 0, 40, 36, 0, 25.01},
  };
  for (const Case& c : cases) {
    BaseObject* op = NewProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_THROW_RATIO, c.ratio);
    data->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_H, 1920);
    data->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_V, 1080);
    data->SetFloat(PROJECTOR_SHIFT_Y, c.shiftY);
    data->SetFloat(PROJECTOR_DISPLAY_SCALE, c.scale);
    BaseObject* root = BaseObject::Alloc(5140);
    BaseObject* camera = PlaceProjectorCamera(op, root, Vector(0, 0, -1));
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(CameraFloat(camera, kCameraFocalLength), c.focal, 1e-9) << c.ratio;
    EXPECT_DOUBLE_EQ(CameraFloat(camera, kCameraSensorWidth), 36);
    EXPECT_NEAR(CameraFloat(camera, kCameraFilmOffsetY), c.offsetY, 1e-4) << c.ratio;
    if (c.nearClip > 0) {
      EXPECT_NEAR(CameraFloat(camera, kCameraNearClip), c.nearClip, 1e-9) << c.ratio;
    }
    BaseObject::Free(root);
  }
}

// Checks the direction, the up vector and the zero offset. An axis of zero length falls back to
// -Z, and (0, 0, 3) shows that the length of the axis does not matter. On a vertical axis the
// usual up (0, 1, 0) is parallel to the view, so another is expected: +Z when looking up, -Z when
// looking down.
TEST_F(GeneratedHierarchyTest, CameraFrameFollowsTheLensAxis) {
  struct Case {
    Vector axis, z, up;
  };
  const Case cases[] = {
      {Vector(), Vector(0, 0, -1), Vector(0, 1, 0)},
      {Vector(0, 0, 3), Vector(0, 0, 1), Vector(0, 1, 0)},
      {Vector(0, 2, 0), Vector(0, 1, 0), Vector(0, 0, 1)},
      {Vector(0, -1, 0), Vector(0, -1, 0), Vector(0, 0, -1)},
  };
  for (const Case& c : cases) {
    const Matrix m = CameraMatrixFromLensAxis(c.axis);
    EXPECT_NEAR((m.v3 - c.z).GetLength(), 0, 1e-12);
    // The matrix up vector may lie up to about 2.5 degrees from the expected one, while the axis
    // itself must agree to 1e-12.
    EXPECT_GT(Dot(m.v2, c.up), 0.999) << "up " << c.up.x << " " << c.up.y << " " << c.up.z;
    EXPECT_EQ(m.off, Vector());
  }
}

// With row r and column c counted from 0, the expected keys follow 33 + 64 r + c: the last unit of
// a 2 x 2 stack has 33 + 64 + 1 = 98. With the real light kept, or with a single unit, there are
// no map cameras, and one "ProjectorCamera" with key 0 takes their place.
TEST_F(GeneratedHierarchyTest, StackKeysAndMapCameras) {
  struct Case {
    Int32 rows, columns;
    bool realLight;
    std::vector<Int32> keys;
  };
  const Case cases[] = {
      {2, 2, false, {33, 34, 97, 98}},
      {1, 3, false, {33, 34, 35}},
      {1, 3, true, {}},
      {1, 1, false, {}},
  };
  SetCameraMapping(true);
  for (const Case& c : cases) {
    BaseObject* op = AddCustomProjector();
    CustomDefaults(op);
    Stack(op, c.rows, c.columns);
    op->GetDataInstance()->SetBool(PROJECTOR_KEEP_REAL_LIGHT, c.realLight);
    Evaluate();
    EXPECT_EQ(MapCameraKeys(op), c.keys) << c.rows << " x " << c.columns;
    std::vector<std::pair<Int32, BaseObject*>> cameras;
    CollectProjectorCameras(op->GetCache(), cameras);
    if (c.keys.empty()) {
      ASSERT_EQ(cameras.size(), 1u);
      EXPECT_EQ(cameras[0].first, 0);
      EXPECT_EQ(cameras[0].second->GetName().ToUtf8(), "ProjectorCamera");
    } else {
      // The count equals the number of map cameras, so a mapped stack must not report an
      // additional projector camera.
      EXPECT_EQ(cameras.size(), c.keys.size());
    }
    // Taken out of the document before it is freed, so the document keeps no pointer to it and the
    // next case evaluates its own projector only.
    op->Remove();
    BaseObject::Free(op);
  }
}

// The gobo file names of the projector's Redshift lights, in tree order.
std::vector<std::string> RedshiftGoboNames(BaseObject* root) {
  std::vector<std::string> names;
  std::vector<BaseObject*> todo{root};
  while (!todo.empty()) {
    BaseObject* op = todo.back();
    todo.pop_back();
    if (!op) continue;
    if (op->GetType() == kRedshiftLightId) {
      GeData file;
      // The gobo file sits two levels deep, as a group and a file within it. GetFile then cuts the
      // folder off, as the RAM disk lookup and the name checks work on the bare file name.
      op->GetParameter(DescID(DescLevel(kRedshiftGoboGroup), DescLevel(kRedshiftGoboFile)), file);
      names.push_back(file.GetFilename().GetFile().GetString().ToUtf8());
    }
    // The sibling goes onto the stack before the child, so the child comes off first and the walk
    // runs in tree order. Null entries are pushed freely and skipped above, which also makes a
    // projector without a cache give an empty list.
    todo.push_back(op->GetNext());
    todo.push_back(op->GetDown());
  }
  return names;
}

TEST_F(GeneratedHierarchyTest, RedshiftLightsOnlyUnderRedshiftWithUnitKeys) {
  ASSERT_TRUE(RegisterTestPatternShader());
  SetCameraMapping(false);
  struct Case {
    bool redshift;
    Int32 rows, columns, buildFlags;
    std::vector<std::string> namePieces;  // one per Redshift light, found in its gobo file name
  };
  // The pieces must be in sorted order, because the names are sorted before the comparison by
  // index. The names of one projector's units differ first in the unit key, so 33, 34, 97, 98
  // stays the order. A render build names its picture without a unit key.
  const Case cases[] = {
      {false, 1, 1, 0, {}},
      {true, 1, 1, 0, {"_0_view_"}},
      {true, 1, 1, 6, {"gobo_render_"}},
      {true, 2, 2, 0, {"_33_view_", "_34_view_", "_97_view_", "_98_view_"}},
  };
  for (const Case& c : cases) {
    BaseObject* op = AddCustomProjector();
    CustomDefaults(op);
    Stack(op, c.rows, c.columns);
    Material* slide = Material::Alloc();
    doc_->InsertMaterial(slide);
    BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId);
    ASSERT_NE(pattern, nullptr);
    slide->InsertShader(pattern);
    slide->GetDataInstance()->SetLink(kSlideMaterialShaderLink, pattern);
    op->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, slide);
    SetRedshift(c.redshift);
    Evaluate(c.buildFlags);
    std::vector<std::string> names = RedshiftGoboNames(op->GetCache());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), c.namePieces.size()) << c.rows << " x " << c.columns;
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_NE(names[i].find(c.namePieces[i]), std::string::npos) << names[i];
      // Build flags other than 0 stand for the render build, which writes PNG files; the viewport
      // build writes TIFF files.
      EXPECT_EQ(names[i].ends_with(c.buildFlags ? ".png" : ".tif"), true) << names[i];
    }
    op->Remove();
    BaseObject::Free(op);
  }
}

// A slide material with a Test Pattern linked to the projector, as its first synchronisation makes.
void GiveSlidePattern(BaseDocument* doc, BaseObject* op) {
  Material* slide = Material::Alloc();
  doc->InsertMaterial(slide);
  BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId);
  // A failed ASSERT leaves only this helper, not the calling test, which would go on with a
  // projector that has no slide.
  ASSERT_NE(pattern, nullptr);
  slide->InsertShader(pattern);
  slide->GetDataInstance()->SetLink(kSlideMaterialShaderLink, pattern);
  op->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, slide);
}

// Whether every Redshift light below the projector finds its gobo file in the texture RAM disk.
bool EveryGoboFileExists(BaseObject* op) {
  // True as well when there are no lights at all, so a caller that means "all four are there" has
  // to check the number of names first.
  for (const std::string& name : RedshiftGoboNames(op->GetCache()))
    if (!RamDiskTextureExists(String(name))) return false;
  return true;
}

TEST_F(GeneratedHierarchyTest, ViewportGobosStayWhileTheirUnitsAreBuiltHowManyThereAre) {
  ASSERT_TRUE(RegisterTestPatternShader());
  SetCameraMapping(false);
  SetRedshift(true);
  // 65 stacks of 2 x 2 make 260 pictures, more than the 256 an earlier bound kept; a 16-pixel-wide
  // projector bakes the smallest gobo (256 pixels).
  std::vector<BaseObject*> projectors;
  for (int i = 0; i < 65; ++i) {
    BaseObject* op = AddCustomProjector();
    CustomDefaults(op);
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 16);
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 9);
    Stack(op, 2, 2);
    GiveSlidePattern(doc_, op);
    op->SetRelPos(Vector(300.0 * i, 0, 0));
    projectors.push_back(op);
  }
  Evaluate();
  EXPECT_EQ(GoboCache::ViewportEntryCount(), 260);
  for (BaseObject* op : projectors) {
    // Guards the next check, which would pass for a projector without any lights.
    ASSERT_EQ(RedshiftGoboNames(op->GetCache()).size(), 4u);
    EXPECT_TRUE(EveryGoboFileExists(op)) << "a live light lost its gobo";
  }

  // One stack shrinks to 1 x 2: its two other units' pictures go, nobody else's.
  const std::vector<std::string> before = RedshiftGoboNames(projectors[0]->GetCache());
  Stack(projectors[0], 1, 2);
  Evaluate();
  const std::vector<std::string> after = RedshiftGoboNames(projectors[0]->GetCache());
  ASSERT_EQ(after.size(), 2u);
  for (const std::string& name : before) {
    // File names carry a running number, so a unit baked again would appear under a new name. A
    // name found in both lists therefore means that the unit kept its picture, and exactly those
    // files must still exist.
    const bool kept = std::find(after.begin(), after.end(), name) != after.end();
    EXPECT_EQ(RamDiskTextureExists(String(name)), kept) << name;
  }
  // The 1 x 2 stack keeps the keys 33 and 34 and loses 97 and 98, so 260 pictures become 258.
  EXPECT_EQ(GoboCache::ViewportEntryCount(), 258);
  for (BaseObject* op : projectors) EXPECT_TRUE(EveryGoboFileExists(op));

  // Under the standard renderer no light shows a gobo: every picture goes at the builds' end.
  SetRedshift(false);
  Evaluate();
  EXPECT_EQ(GoboCache::ViewportEntryCount(), 0);
}

// ---- Worker mode ----

TEST_F(GeneratedHierarchyTest, WorkerBuildsEqualTheSingleThreadTrees) {
  InstallCatalogue();
  SetCameraMapping(false);
  std::vector<BaseObject*> projectors;
  for (int i = 0; i < 8; ++i) {
    // Projectors 3 and 7 come from the catalogue id, the other six are custom ones.
    BaseObject* op = i % 4 == 3 ? AddProjector(NewCatalogueProjector(987654, 0)) : AddCustomProjector();
    CustomDefaults(op);
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_LENS_TYPE, i % 3);
    // The odd projectors are stacks of two columns with 1 + i % 3 rows: i = 1 gives 2 x 2, i = 3
    // gives 1 x 2, i = 5 gives 3 x 2 and i = 7 gives 2 x 2.
    if (i % 2) Stack(op, 1 + i % 3, 2);
    op->SetRelPos(Vector(100.0 * i, 0, 0));
    projectors.push_back(op);
  }
  Evaluate();
  Evaluate();  // the execution pass settled the scene scale (60027) after the first build
  std::vector<std::string> single;
  for (BaseObject* op : projectors) single.push_back(DumpCache(op));

  Int32 materials = 0;
  for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = static_cast<BaseMaterial*>(m->GetNext())) ++materials;
  // Workers are switched on only after the reference dumps and the material count have been taken,
  // and off again before the results are read.
  cinema_test::Host::SetEvaluationWorkers(4);
  // Forces a rebuild of every projector. Without it the unchanged caches would stay and be
  // compared with themselves.
  for (BaseObject* op : projectors) op->SetDirty(DIRTYFLAGS_DATA);
  Evaluate();
  cinema_test::Host::SetEvaluationWorkers(0);
  Int32 after = 0;
  for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = static_cast<BaseMaterial*>(m->GetNext())) ++after;
  EXPECT_EQ(after, materials) << "no material is made off the main thread";
  for (size_t i = 0; i < projectors.size(); ++i) {
    // Two empty dumps would be equal too, so the reference is checked for content first.
    EXPECT_FALSE(single[i].empty());
    EXPECT_EQ(DumpCache(projectors[i]), single[i]) << "projector " << i;
  }
}

}  // namespace
