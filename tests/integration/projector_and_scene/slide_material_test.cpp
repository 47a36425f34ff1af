// The projector's slide material through the module loaded with dlopen and booted as the host boots
// it: a loaded scene's projector gets its own hidden "Diapositive_" material with the Test Pattern on
// evaluation, a saved and reopened scene keeps it owned, and a slide brightness typed into the
// projector reaches the material's luminance under camera-mapped projection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "booted_module.h"
#include "host_control.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Host;

namespace {

using integration_test::kProjector;
constexpr Int32 kTestPattern = 1069758;
constexpr Int32 kSlideMaterialLink = 9010;
constexpr Int32 kSlideBrightness = 5013;

class SlideMaterialScene : public integration_test::BootedModuleTest {
 protected:
  SlideMaterialScene() : BootedModuleTest("slide_material_scene") {}

  // A scene file with one custom projector named "Stage left" (camera-mapped, no real light); the path.
  std::string SavedScene() {
    BaseDocument* doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    BaseObject* op = BaseObject::Alloc(kProjector);
    EXPECT_NE(op, nullptr);
    op->SetName(String("Stage left"));
    op->GetDataInstance()->SetInt32(5000, 1);
    doc->InsertObject(op);
    const std::string path = (folder_ / "stage.scene.json").string();
    EXPECT_TRUE(SaveDocument(doc, Filename(path)));
    KillDocument(doc);
    return path;
  }
  BaseDocument* Open(const std::string& path) {
    BaseDocument* doc = LoadDocument(Filename(path), 3, nullptr, nullptr);
    if (doc) InsertBaseDocument(doc);
    return doc;
  }
};

std::vector<BaseMaterial*> Materials(const BaseDocument* doc) {
  std::vector<BaseMaterial*> all;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) all.push_back(m);
  return all;
}

BaseMaterial* SlideMaterial(const BaseObject* op, const BaseDocument* doc) {
  return static_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(kSlideMaterialLink, doc, Mbase));
}

TEST_F(SlideMaterialScene, LoadedProjectorGetsItsOwnSlideMaterialThatSavingKeeps) {
  BaseDocument* doc = Open(SavedScene());
  ASSERT_NE(doc, nullptr);
  BaseObject* op = doc->GetFirstObject();
  ASSERT_NE(op, nullptr);
  for (int i = 0; i < 2; ++i) Host::Evaluate(doc);

  BaseMaterial* slide = SlideMaterial(op, doc);
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->GetName().ToUtf8(), "Diapositive_Stage left");
  EXPECT_TRUE(slide->GetNBit(NBIT_OHIDE));
  EXPECT_EQ(slide->GetDataInstance()->GetLink(kProjector, doc), op);
  // Camera-mapped projection is on by default: the Test Pattern sits in the luminance link.
  BaseList2D* pattern = slide->GetDataInstance()->GetLink(8002, doc);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->GetType(), kTestPattern);

  const std::string again = (folder_ / "again.scene.json").string();
  ASSERT_TRUE(SaveDocument(doc, Filename(again)));
  BaseDocument* reopened = Open(again);
  ASSERT_NE(reopened, nullptr);
  BaseObject* copy = reopened->GetFirstObject();
  for (int i = 0; i < 2; ++i) Host::Evaluate(reopened);
  BaseMaterial* kept = SlideMaterial(copy, reopened);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetName().ToUtf8(), "Diapositive_Stage left");
  EXPECT_EQ(kept->GetDataInstance()->GetLink(kProjector, reopened), copy);
  EXPECT_EQ(Materials(reopened).size(), Materials(doc).size()) << "no second slide material";
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
}

TEST_F(SlideMaterialScene, TypedSlideBrightnessReachesTheMaterialsLuminance) {
  BaseDocument* doc = Open(SavedScene());
  ASSERT_NE(doc, nullptr);
  BaseObject* op = doc->GetFirstObject();
  ASSERT_NE(op, nullptr);
  for (int i = 0; i < 2; ++i) Host::Evaluate(doc);
  BaseMaterial* slide = SlideMaterial(op, doc);
  ASSERT_NE(slide, nullptr);

  ASSERT_TRUE(cinema_test::Am::Set(op, kSlideBrightness, GeData(0.35)));
  EXPECT_DOUBLE_EQ(slide->GetDataInstance()->GetFloat(2301), 0.35);
  EXPECT_EQ(slide->GetDataInstance()->GetInt32(500), 11);
  EXPECT_EQ(Host::Log("fatal").size(), 0u);
}

}  // namespace
