// The projector's generated scene through the module loaded with dlopen and booted as the host boots
// it: a scene file with a custom projector is loaded, evaluated, and its generated tree is there,
// rebuilt only when the projector changes.
#include <gtest/gtest.h>

#include <string>

#include "booted_module.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

constexpr Int32 kProjector = 1067157;

class GeneratedScene : public integration_test::BootedModuleTest {
 protected:
  GeneratedScene() : BootedModuleTest("generated_scene") {}

  // A scene file with one custom projector, 2 x 1 stacked; the path.
  std::string SavedScene() {
    BaseDocument* doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    BaseObject* op = BaseObject::Alloc(kProjector);
    EXPECT_NE(op, nullptr);
    op->SetName(String("Stage left"));
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(5000, 1);
    data->SetFloat(2002, 300);
    data->SetFloat(2008, 1.2);
    data->SetBool(7007, true);
    data->SetInt32(7001, 2);
    data->SetInt32(7009, 1);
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

}  // namespace
