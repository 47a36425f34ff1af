// The projector's message reactions and execution passes through the module loaded with dlopen:
// a scene file opened as a user opens it, Attribute-Manager edits of the casing and the frame, the
// casing settling after the edits paused, and an evaluation running the passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "booted_module.h"
#include "host_control.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::Host;

namespace {

using integration_test::kProjector;

class ProjectorMessagesThroughModule : public integration_test::BootedModuleTest {
 protected:
  ProjectorMessagesThroughModule() : BootedModuleTest("projector_messages") {}
  // A scene with one projector made from the menu, saved and opened again as the active document.
  BaseDocument* OpenedScene() {
    BaseDocument* made = BaseDocument::Alloc();
    InsertBaseDocument(made);
    BaseObject* op = BaseObject::Alloc(kProjector);
    EXPECT_NE(op, nullptr);
    made->InsertObject(op);
    op->Message(MSG_MENUPREPARE, made);
    const std::string path = (folder_ / "stage.scene.json").string();
    EXPECT_TRUE(SaveDocument(made, Filename(path)));
    KillDocument(made);
    BaseDocument* doc = LoadDocument(Filename(path), 3, nullptr, nullptr);
    if (doc) {
      InsertBaseDocument(doc);
      SetActiveDocument(doc);
    }
    return doc;
  }
  static Int32 CountMaterialsNamed(BaseDocument* doc, const std::string& prefix) {
    Int32 n = 0;
    for (BaseMaterial* mat = doc->GetFirstMaterial(); mat; mat = mat->GetNext()) {
      if (mat->GetName().ToUtf8().rfind(prefix, 0) == 0) ++n;
    }
    return n;
  }

};

TEST_F(ProjectorMessagesThroughModule, OpenedSceneEditsSettleTheCasingAndFitTheFrame) {
  BaseDocument* doc = OpenedScene();
  ASSERT_NE(doc, nullptr);
  BaseObject* op = doc->GetFirstObject();
  ASSERT_NE(op, nullptr);
  // The tag made at creation came back with the file; loading added no second one.
  ASSERT_NE(op->GetTag(5629), nullptr);
  EXPECT_EQ(op->GetTag(5629, 1), nullptr);

  ASSERT_TRUE(Am::Set(op, 7030, GeData(Int32(1))));  // custom frame, sized from the body
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(5302), 96);
  for (Float width : {90.0, 100.0, 120.0}) {
    ASSERT_TRUE(Am::Set(op, 5102, GeData(width)));
    Host::Advance(100);
  }
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(5302), 144);  // the frame followed the body
  EXPECT_EQ(CountMaterialsNamed(doc, "Custom Casing"), 0);       // still editing
  Host::Advance(500);
  EXPECT_TRUE(op->GetDataInstance()->GetBool(9040));
  EXPECT_EQ(CountMaterialsNamed(doc, "Custom Casing 120.0x40.0x110.0"), 1);

  // A non-driving value typed while the distance drives keeps only what was typed.
  op->GetDataInstance()->SetInt32(2001, 2);
  const Float ratio = op->GetDataInstance()->GetFloat(2008);
  ASSERT_TRUE(Am::Set(op, 2004, GeData(3.0)));
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(2004), 3.0);
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(2008), ratio);

  // An evaluation runs the passes: the projector ends it where it was, with its parameters.
  const Vector before = op->GetMl().off;
  EXPECT_TRUE(doc->ExecutePasses(nullptr, false, true, true, 0));
  EXPECT_EQ(op->GetMl().off, before);
  EXPECT_EQ(Host::CountOf("fatal"), 0);
  EXPECT_EQ(Host::CountOf("executeResult"), 0);
}

}  // namespace
