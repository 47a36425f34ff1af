// The materials a loaded scene's projectors need, through the module loaded with dlopen and booted
// as the host boots it on a plugin root with the sample catalogue: after evaluation and pumping the
// document holds each projector's slide material with its synchronised Test Pattern, the custom
// casing and the catalogue model's materials; a body edit in the Attribute Manager settles into a
// new casing half a second later.
#include <gtest/gtest.h>


#include <filesystem>
#include <set>
#include <string>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Host;

namespace {

namespace fs = std::filesystem;

using integration_test::kProjector;
constexpr Int32 kTestPattern = 1069758;
constexpr Int32 kPluginMaterialMarker = 1070099;

// The booted module on a plugin root of the test's own: the built module and resources linked in,
// the sample catalogue installed as a plain file.
class BodyMaterialsScene : public CatalogueBootedModule {
 protected:
  BodyMaterialsScene() : CatalogueBootedModule("body_materials") {}

  // A scene file with a custom projector "Stage left" and a catalogue projector "Balcony" (model 1).
  std::string SavedScene() {
    BaseDocument* doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    BaseObject* custom = BaseObject::Alloc(kProjector);
    custom->SetName(String("Stage left"));
    custom->GetDataInstance()->SetInt32(5000, 1);
    doc->InsertObject(custom);
    BaseObject* catalogue = BaseObject::Alloc(kProjector);
    catalogue->SetName(String("Balcony"));
    catalogue->GetDataInstance()->SetInt32(5000, 0);
    catalogue->GetDataInstance()->SetInt32(1002, 1);
    doc->InsertObject(catalogue, nullptr, custom);
    const std::string path = (root_ / "stage.scene.json").string();
    EXPECT_TRUE(SaveDocument(doc, Filename(path)));
    KillDocument(doc);
    return path;
  }

  static BaseMaterial* Named(BaseDocument* doc, const std::string& prefix) {
    for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) {
      if (m->GetName().ToUtf8().starts_with(prefix)) return m;
    }
    return nullptr;
  }
  static BaseShader* TestPatternOf(BaseMaterial* material) {
    for (BaseShader* s = material ? material->GetFirstShader() : nullptr; s; s = s->GetNext()) {
      if (s->GetType() == kTestPattern) return s;
    }
    return nullptr;
  }

};

TEST_F(BodyMaterialsScene, EvaluatedProjectorsHaveTheirSlidesCasingAndModelMaterials) {
  BaseDocument* doc = LoadDocument(Filename(SavedScene()), 3, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  EXPECT_EQ(doc->GetFirstMaterial(), nullptr);
  BaseObject* custom = doc->GetFirstObject();
  ASSERT_NE(custom, nullptr);
  BaseObject* catalogue = custom->GetNext();
  ASSERT_NE(catalogue, nullptr);
  Host::Evaluate(doc);
  Host::Pump();
  Host::Evaluate(doc);

  for (BaseObject* op : {custom, catalogue}) {
    const std::string name = op->GetName().ToUtf8();
    auto* slide = static_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(9010, doc));
    ASSERT_NE(slide, nullptr) << name;
    EXPECT_EQ(slide->GetName().ToUtf8(), "Diapositive_" + name);
    BaseShader* pattern = TestPatternOf(slide);
    ASSERT_NE(pattern, nullptr) << name;
    EXPECT_EQ(pattern->GetDataInstance()->GetString(1073).ToUtf8(), name);
    EXPECT_EQ(pattern->GetDataInstance()->GetInt32(1190), 2) << name;
  }
  EXPECT_EQ(TestPatternOf(static_cast<BaseMaterial*>(custom->GetDataInstance()->GetLink(9010, doc)))
                ->GetDataInstance()
                ->GetInt32(1077),
            1920);
  // The custom casing is settled and its material made.
  EXPECT_TRUE(custom->GetDataInstance()->GetBool(9040));
  EXPECT_NE(Named(doc, "Custom Casing 80.0x40.0x110.0"), nullptr);
  // The catalogue model's own body material, marked as the module's.
  std::set<Int32> kinds;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) {
    kinds.insert(m->GetDataInstance()->GetInt32(kPluginMaterialMarker));
  }
  EXPECT_TRUE(kinds.count(1)) << "body materials";
  EXPECT_TRUE(kinds.count(2)) << "part materials";

  // A body edit settles into a new casing once the user paused.
  cinema_test::Am::Set(custom, 5102, GeData(Float(160)));
  Host::Evaluate(doc);
  EXPECT_EQ(Named(doc, "Custom Casing 160.0x40.0x110.0"), nullptr);
  Host::Advance(500);
  EXPECT_NE(Named(doc, "Custom Casing 160.0x40.0x110.0"), nullptr);
  EXPECT_EQ(custom->GetDataInstance()->GetVector(9041), Vector(160, 40, 110));
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
  EXPECT_EQ(Host::Log("threadViolation").size(), 0u);
}

TEST_F(BodyMaterialsScene, TheModuleEndCancelsASettleAndThePendingRedraw) {
  BaseDocument* doc = LoadDocument(Filename(SavedScene()), 3, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  BaseObject* custom = doc->GetFirstObject();
  ASSERT_NE(custom, nullptr);
  Host::Evaluate(doc);
  Host::Pump();
  cinema_test::Am::Set(custom, 5102, GeData(Float(160)));
  EXPECT_EQ(Host::PendingTimers(), 1);
  // Evaluation threads cannot make the new materials: they ask for a redraw instead.
  cinema_test::Am::Set(custom, 4010, GeData(Vector(1, 0, 0)));
  Host::SetEvaluationWorkers(2);
  Host::Evaluate(doc);
  Host::SetEvaluationWorkers(0);
  const size_t draws = Host::DrawViewsCalls().size();

  Host::Shutdown(entry_);
  entry_ = nullptr;
  EXPECT_EQ(Host::PendingTimers(), 0);
  EXPECT_GE(Host::DrainJobs(), 1);
  EXPECT_EQ(Host::DrawViewsCalls().size(), draws) << "the posted redraw did nothing after the module's end";
  Host::Advance(1000);
  EXPECT_EQ(custom->GetDataInstance()->GetVector(9041), Vector(80, 40, 110));
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
}

}  // namespace
