// The projector's generated scene through the module loaded with dlopen and booted as the host boots
// it: a scene file with a custom projector is loaded, evaluated, and its generated tree is there,
// rebuilt only when the projector changes; under Redshift its lights carry their gobo and shape. A
// file with a million-pixel projector and a lens of fifty million segments builds within bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "booted_module.h"
#include "host_control.h"
#include "module_ids.h"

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
