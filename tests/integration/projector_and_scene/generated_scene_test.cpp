// The projector's generated scene through the module loaded with dlopen and booted as the host boots
// it: a scene file with a custom projector is loaded, evaluated, and its generated tree is there,
// rebuilt only when the projector changes; under Redshift its lights carry their gobo and shape. A
// file with a million-pixel projector and a lens of fifty million segments builds within bounds.
// Files with values past what a projector can have: custom pixel counts beyond the description's
// range (and an extreme one inside it) draw a bounded number of dashes and an image of the aspect the
// description allows; a name of one letter and 200,000 combining accents still labels its card;
// the lights of a stacked rig share one list of the machines they leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "booted_module.h"
#include "common/text_label.h"
#include "host_control.h"
#include "inexclude_blocks.h"
#include "module_ids.h"
#include "projector/projector_params.h"
#include "viewport/hud_drawing.h"

using namespace cinema;
using cinema_test::Host;

namespace {

using integration_test::kProjector;

class GeneratedScene : public integration_test::BootedModuleTest {
 protected:
  GeneratedScene() : BootedModuleTest("generated_scene") {}

  // A scene file with one custom projector, 2 x 1 stacked (or not stacked, keeping its real light
  // and 1920 x 1080 at throw ratio 1); the path.
  std::string SavedScene(bool stacked = true) {
    BaseDocument* doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    BaseObject* op = BaseObject::Alloc(kProjector);
    EXPECT_NE(op, nullptr);
    op->SetName(String("Stage left"));
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(5000, 1);
    data->SetFloat(2002, 300);
    data->SetFloat(2008, 1.2);
    if (stacked) {
      data->SetBool(7007, true);
      data->SetInt32(7001, 2);
      data->SetInt32(7009, 1);
    } else {
      data->SetFloat(2008, 1);
      data->SetInt32(5001, 1920);
      data->SetInt32(5002, 1080);
      data->SetBool(9021, true);
    }
    doc->InsertObject(op);
    const std::string path = (folder_ / "stage.scene.json").string();
    EXPECT_TRUE(SaveDocument(doc, Filename(path)));
    KillDocument(doc);
    return path;
  }
};

std::vector<std::string> ChildNames(const BaseObject* root) {
  std::vector<std::string> names;
  for (const BaseObject* op = root ? root->GetDown() : nullptr; op; op = op->GetNext()) names.push_back(op->GetName().ToUtf8());
  return names;
}

TEST_F(GeneratedScene, LoadedProjectorBuildsItsTreeOnEvaluation) {
  BaseDocument* doc = LoadDocument(Filename(SavedScene()), 3, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  BaseObject* op = doc->GetFirstObject();
  ASSERT_NE(op, nullptr);
  ASSERT_EQ(op->GetType(), kProjector);
  EXPECT_EQ(op->GetCache(), nullptr);

  EXPECT_GE(Host::Evaluate(doc), 1);
  BaseObject* root = op->GetCache();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName().ToUtf8(), "BoxOrigin");
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"ProjectorCamera", "Stack Unit 0.0", "Stack Unit 1.0"}));
  // Camera-mapped projection is on by default: each machine gets its map camera, no light.
  EXPECT_EQ(ChildNames(root->GetDown()->GetNext()),
            (std::vector<std::string>{"StackMapCamera", "Stack Body 0.0", "Stack Lens 0.0"}));
  EXPECT_TRUE(op->GetDataInstance()->GetBool(60018)) << "the target is published";

  Host::Evaluate(doc);  // the scene scale settles after the first build
  BaseObject* settled = op->GetCache();
  Host::Evaluate(doc);
  EXPECT_EQ(op->GetCache(), settled) << "an unchanged projector keeps its cache";
  BaseObject* camera = settled->GetDown();
  op->SetParameter(DescID(2008), GeData(1.6));
  Host::Evaluate(doc);
  ASSERT_NE(op->GetCache(), settled);
  EXPECT_EQ(op->GetCache()->GetDown(), camera) << "the same ProjectorCamera moves into the new tree";
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
}

// The first direct child of `parent` with the type; null when none.
BaseObject* ChildOfType(BaseObject* parent, Int32 type) {
  for (BaseObject* op = parent ? parent->GetDown() : nullptr; op; op = op->GetNext()) {
    if (op->GetType() == type) return op;
  }
  return nullptr;
}

TEST_F(GeneratedScene, UnderRedshiftTheLoadedProjectorGetsItsGoboLight) {
  BaseDocument* doc = LoadDocument(Filename(SavedScene(false)), 3, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  doc->GetActiveRenderData()->GetDataInstance()->SetInt32(5300, 1036219);
  BaseObject* op = doc->GetFirstObject();
  ASSERT_NE(op, nullptr);
  // The first evaluations make the slide material with its Test Pattern on the main thread.
  for (int i = 0; i < 3; ++i) Host::Evaluate(doc);

  BaseObject* root = op->GetCache();
  ASSERT_NE(root, nullptr);
  BaseObject* redshift = ChildOfType(root, 1036751);
  ASSERT_NE(redshift, nullptr) << "a viewport build under Redshift";
  EXPECT_EQ(redshift->GetName().ToUtf8(), "ProjectionLight Redshift");
  const BaseContainer* rs = redshift->GetDataInstance();
  EXPECT_EQ(rs->GetInt32(10000), 2);
  EXPECT_NEAR(rs->GetFloat(11019), 1.058853, 1e-6);
  EXPECT_EQ(rs->GetInt32(11007), 1);
  const BaseContainer* gobo = rs->GetContainerInstance(11001);
  ASSERT_NE(gobo, nullptr);
  const std::string viewportGobo = gobo->GetFilename(1000).GetFile().GetString().ToUtf8();
  EXPECT_EQ(viewportGobo.find("gobo_"), 0u) << viewportGobo;
  EXPECT_TRUE(viewportGobo.ends_with("_0_view_1.tif")) << viewportGobo;
  EXPECT_EQ(rs->GetInt32(10021), 1);
  EXPECT_EQ(redshift->GetEditorMode(), MODE_OFF);

  BaseObject* light = ChildOfType(root, 5102);
  BaseObject* volume = ChildOfType(root, 1067570);
  ASSERT_NE(light, nullptr);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(light->GetRenderMode(), MODE_OFF);
  EXPECT_EQ(volume->GetRenderMode(), MODE_OFF);
  EXPECT_NEAR(light->GetDataInstance()->GetFloat(90010), 2 * std::atan(0.51), 1e-9);
  EXPECT_NEAR(light->GetDataInstance()->GetFloat(90022), 0.5625, 1e-9);
  EXPECT_GT(volume->GetDataInstance()->GetFloat(2014), 0);

  // A render build bakes the full-size picture as PNG.
  cinema_test::Builds::Evaluate(doc, 6);
  redshift = ChildOfType(op->GetCache(), 1036751);
  ASSERT_NE(redshift, nullptr) << "a render build under Redshift";
  EXPECT_EQ(redshift->GetDataInstance()->GetContainerInstance(11001)->GetFilename(1000).GetFile().GetString().ToUtf8(),
            "gobo_render_2.png");

  // The standard renderer: no Redshift light, the standard light renders again.
  doc->GetActiveRenderData()->GetDataInstance()->SetInt32(5300, 0);
  Host::Evaluate(doc);
  EXPECT_EQ(ChildOfType(op->GetCache(), 1036751), nullptr);
  EXPECT_EQ(ChildOfType(op->GetCache(), 5102)->GetRenderMode(), MODE_ON);
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
}

TEST_F(GeneratedScene, AFileWithAMillionPixelProjectorAndAHugeLensBuildsWithinBounds) {
  constexpr Int32 kLensGenerator = 1068748;
  BaseDocument* saved = BaseDocument::Alloc();
  InsertBaseDocument(saved);
  BaseObject* projector = BaseObject::Alloc(kProjector);
  ASSERT_NE(projector, nullptr);
  projector->SetName(String());  // no label: the label's mask grows with the card's area
  BaseContainer* data = projector->GetDataInstance();
  data->SetInt32(5000, 1);
  data->SetInt32(5001, 1000000);
  data->SetInt32(5002, 1000000);
  data->SetBool(9021, true);
  saved->InsertObject(projector);
  BaseObject* lens = BaseObject::Alloc(kLensGenerator);
  ASSERT_NE(lens, nullptr);
  lens->GetDataInstance()->SetInt32(1000, 2);
  lens->GetDataInstance()->SetInt32(1005, 50000000);
  lens->GetDataInstance()->SetInt32(1006, 1000000);
  saved->InsertObject(lens);
  const std::string path = (folder_ / "huge.scene.json").string();
  ASSERT_TRUE(SaveDocument(saved, Filename(path)));
  KillDocument(saved);

  BaseDocument* doc = LoadDocument(Filename(path), 3, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  doc->GetActiveRenderData()->GetDataInstance()->SetInt32(5300, 1036219);
  // The slide's card is made with 1,000,000 x 1,000,000 pixels and baked into the viewport gobo.
  for (int i = 0; i < 3; ++i) Host::Evaluate(doc);
  BaseObject* loadedLens = doc->GetFirstObject();
  BaseObject* loadedProjector = loadedLens ? loadedLens->GetNext() : nullptr;
  ASSERT_NE(loadedProjector, nullptr);
  ASSERT_EQ(loadedProjector->GetType(), kProjector);
  BaseObject* redshift = ChildOfType(loadedProjector->GetCache(), 1036751);
  ASSERT_NE(redshift, nullptr);
  EXPECT_FALSE(
      redshift->GetDataInstance()->GetContainerInstance(11001)->GetFilename(1000).GetString().ToUtf8().empty());
  // The lens builds with 256 segments and 64 steps per rounded bend: 1 + 2 x 65 + 7 rings.
  ASSERT_EQ(loadedLens->GetType(), kLensGenerator);
  ASSERT_NE(loadedLens->GetCache(), nullptr);
  ASSERT_TRUE(loadedLens->GetCache()->IsInstanceOf(Opolygon));
  EXPECT_EQ(static_cast<PolygonObject*>(loadedLens->GetCache())->GetPointCount(), (1 + 2 * 65 + 7) * 256 + 2);
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
}

}  // namespace

namespace scene_file_bounds {

using namespace cinema;
using cinema_test::Host;
using integration_test::kProjector;

constexpr Int32 kTestPatternShader = 1069758;
constexpr Int32 kCardLabel = 1073;

class SceneFileBounds : public integration_test::BootedModuleTest {
 protected:
  SceneFileBounds() : BootedModuleTest("scene_file_bounds") {}
  void TearDown() override {
    if (doc_) KillDocument(doc_);
    doc_ = nullptr;
    BootedModuleTest::TearDown();
  }

  // Saves one custom projector named `name`, with `edit` applied to its container, and opens the file
  // as the active document with the projector selected; the opened projector.
  template <typename Edit>
  BaseObject* OpenSavedProjector(const std::string& name, Edit edit) {
    BaseDocument* made = BaseDocument::Alloc();
    InsertBaseDocument(made);
    BaseObject* created = BaseObject::Alloc(kProjector);
    if (!created) return nullptr;
    created->SetName(String(name));
    created->GetDataInstance()->SetInt32(5000, 1);
    edit(*created->GetDataInstance());
    made->InsertObject(created);
    created->SetRelPos(Vector(0, 0, 2000));
    if (doc_) KillDocument(doc_);
    doc_ = SaveAndReopen(made, "bounds.scene.json");
    return doc_ ? doc_->GetFirstObject() : nullptr;
  }

  // The Test Pattern among the shaders of the projector's slide material; null when there is none.
  BaseShader* Card(const BaseObject* op) const {
    auto* slide = static_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_, Mbase));
    for (BaseShader* shader = slide ? slide->GetFirstShader() : nullptr; shader; shader = shader->GetNext())
      if (shader->GetType() == kTestPatternShader) return shader;
    return nullptr;
  }

  // The projector's card sampled on a grid fine enough to tell its label's letters apart.
  cinema_test::SampledGrid CardSamples(const BaseObject* op) const {
    BaseShader* card = Card(op);
    if (!card) return {};
    return cinema_test::Shaders::SampleGrid(card, 480, 270);
  }

  BaseDocument* doc_ = nullptr;
};

TEST_F(SceneFileBounds, CustomPixelCountsDrawBoundedDashesAndAnAllowedAspect) {
  const struct {
    Int32 h, v;
  } cases[] = {{1920, 2147483647}, {2147483647, 1}, {1, 16384}, {-5, 0}};
  for (const auto& c : cases) {
    BaseObject* op = OpenSavedProjector("Stage left", [&](BaseContainer& data) {
      data.SetInt32(PROJECTOR_CUSTOM_PIXELS_H, c.h);
      data.SetInt32(PROJECTOR_CUSTOM_PIXELS_V, c.v);
    });
    ASSERT_NE(op, nullptr);
    for (int i = 0; i < 2; ++i) Host::Evaluate(doc_);
    BaseDraw* view = doc_->GetActiveBaseDraw();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(cinema_test::Viewport::Draw(doc_, view), 0);
    // Two dashed rectangles of the throw range, four edges each, and a few hundred other lines.
    size_t lines = 0;
    for (const cinema_test::DrawOp& drawn : cinema_test::Viewport::DisplayList(view)) lines += drawn.kind == "line";
    EXPECT_GT(lines, 8u) << c.h << " x " << c.v;
    EXPECT_LE(lines, size_t(2 * 4 * kMaxDashesPerLine + 400)) << c.h << " x " << c.v;
    // The frustum's image takes the pixel counts as the description allows them: in the drawing's
    // frame its edges run from the apex to corners whose height is V / H of their width.
    const Float aspect = Float(std::clamp(c.v, 1, kMaxCustomPixels)) / std::clamp(c.h, 1, kMaxCustomPixels);
    Float right = 0, top = 0;
    for (const cinema_test::DrawOp& drawn : cinema_test::Viewport::DisplayList(view)) {
      if (drawn.kind != "line" || drawn.screen || drawn.points.size() < 2 || drawn.points[0].GetLength() > 1e-9 ||
          !(drawn.points[1].z < -1))
        continue;
      right = std::max(right, drawn.points[1].x);
      top = std::max(top, drawn.points[1].y);
    }
    ASSERT_GT(right, 0) << c.h << " x " << c.v;
    EXPECT_NEAR(top / right, aspect, 1e-9 * (1 + aspect)) << c.h << " x " << c.v;
  }
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
}

TEST_F(SceneFileBounds, ANameOfOneLetterAndTwoHundredThousandAccentsLabelsItsCard) {
  std::string name = "e";
  for (int i = 0; i < 200000; ++i) name += "\xCC\x81";
  BaseObject* op = OpenSavedProjector(name, [](BaseContainer& data) { data.SetBool(PROJECTOR_KEEP_REAL_LIGHT, true); });
  ASSERT_NE(op, nullptr);
  // Under Redshift every build bakes the card, label and all, into the light's gobo.
  doc_->GetActiveRenderData()->GetDataInstance()->SetInt32(5300, 1036219);
  for (int i = 0; i < 3; ++i) Host::Evaluate(doc_);
  BaseShader* card = Card(op);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetDataInstance()->GetString(kCardLabel).ToUtf8(), name);
  bool gobo = false;
  for (BaseObject* part = op->GetCache() ? op->GetCache()->GetDown() : nullptr; part; part = part->GetNext()) {
    if (part->GetType() != 1036751) continue;
    const BaseContainer* file = part->GetDataInstance()->GetContainerInstance(11001);
    gobo = file && !file->GetFilename(1000).GetString().ToUtf8().empty();
  }
  EXPECT_TRUE(gobo);
  BaseDraw* view = doc_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  EXPECT_GT(cinema_test::Viewport::Draw(doc_, view), 0);
  // Only the first kMaxLabelCodePoints code points are drawn: letters after the accents change
  // nothing, and the card looks as it does for the name cut at the bound.
  const cinema_test::SampledGrid whole = CardSamples(op);
  ASSERT_EQ(whole.initResult, INITRENDERRESULT_OK);
  std::string cut = "e";
  for (size_t i = 1; i < vellum_core::kMaxLabelCodePoints; ++i) cut += "\xCC\x81";
  for (const std::string& other : {name + "WIDE", cut}) {
    op->SetName(String(other));
    for (int i = 0; i < 2; ++i) Host::Evaluate(doc_);
    ASSERT_EQ(card->GetDataInstance()->GetString(kCardLabel).ToUtf8(), other);
    const cinema_test::SampledGrid drawn = CardSamples(op);
    ASSERT_EQ(drawn.colours.size(), whole.colours.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.colours.size(); ++i) differing += drawn.colours[i] != whole.colours[i];
    EXPECT_EQ(differing, 0u) << other.size() << " bytes";
  }
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
}

TEST_F(SceneFileBounds, TheLightsOfARigShareOneListOfTheMachinesTheyLeaveOut) {
  constexpr Int32 kSide = 32;
  BaseObject* op = OpenSavedProjector("Rig", [](BaseContainer& data) {
    data.SetBool(PROJECTOR_STACKING_ON, true);
    data.SetInt32(PROJECTOR_STACK_ROWS, kSide);
    data.SetInt32(PROJECTOR_STACK_COLUMNS, kSide);
    data.SetBool(PROJECTOR_KEEP_REAL_LIGHT, true);  // the file's light, before the light budget runs
  });
  ASSERT_NE(op, nullptr);
  Host::Evaluate(doc_);
  ASSERT_NE(op->GetCache(), nullptr);
  std::set<const BaseList2D*> machines;
  std::set<const void*> blocks;
  size_t lights = 0;
  for (BaseObject* unit = op->GetCache()->GetDown(); unit; unit = unit->GetNext()) {
    for (BaseObject* part = unit->GetDown(); part; part = part->GetNext()) {
      if (part->GetType() != Olight) continue;
      ++lights;
      auto* list = static_cast<InExcludeData*>(
          part->GetDataInstance()->GetCustomDataType(100000, CUSTOMDATATYPE_INEXCLUDE_LIST));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->GetObjectCount(), 2 * kSide * kSide);
      blocks.insert(InExcludeBlocks::Of(*list));
      if (lights == 1)
        for (Int32 i = 0; i < list->GetObjectCount(); ++i) machines.insert(list->ObjectFromIndex(doc_, i));
    }
  }
  EXPECT_EQ(lights, size_t(kSide * kSide));
  // Every light leaves out each machine's body and lens, and all of them hold one list.
  EXPECT_EQ(machines.size(), size_t(2 * kSide * kSide));
  EXPECT_EQ(machines.count(nullptr), 0u);
  EXPECT_EQ(blocks.size(), 1u);
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
}

}  // namespace scene_file_bounds
