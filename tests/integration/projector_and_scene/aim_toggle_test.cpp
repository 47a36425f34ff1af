// Aim and free orientation through the module loaded with dlopen: a projector in an opened scene
// switched to free orientation and back in the Attribute Manager turns, places its target, keeps
// its roll as banking, and its stored pivot state survives saving the scene.
#include <gtest/gtest.h>

#include <cmath>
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
constexpr Int32 kPivotState = 1068537;

class AimToggleThroughModule : public integration_test::BootedModuleTest {
 protected:
  AimToggleThroughModule() : BootedModuleTest("aim_toggle") {}
  // Saves the document and opens the file again as the active document.
  BaseDocument* SavedAndOpened(BaseDocument* doc, const std::string& name) {
    const std::string path = (folder_ / name).string();
    EXPECT_TRUE(SaveDocument(doc, Filename(path)));
    KillDocument(doc);
    BaseDocument* opened = LoadDocument(Filename(path), 3, nullptr, nullptr);
    if (opened) {
      InsertBaseDocument(opened);
      SetActiveDocument(opened);
    }
    return opened;
  }

};

TEST_F(AimToggleThroughModule, FreeOrientationAndBackPlacesTheTargetAndKeepsTheRoll) {
  BaseDocument* made = BaseDocument::Alloc();
  InsertBaseDocument(made);
  BaseObject* created = BaseObject::Alloc(kProjector);
  ASSERT_NE(created, nullptr);
  made->InsertObject(created);
  created->Message(MSG_MENUPREPARE, made);
  BaseDocument* doc = SavedAndOpened(made, "stage.scene.json");
  ASSERT_NE(doc, nullptr);
  BaseObject* op = doc->GetFirstObject();
  ASSERT_NE(op, nullptr);

  // Free orientation: the projector keeps pointing where it points.
  const Matrix before = op->GetMl();
  ASSERT_TRUE(Am::Set(op, 2014, GeData(true)));
  EXPECT_NEAR((op->GetMl().v3 - before.v3).GetLength(), 0, 1e-9);
  EXPECT_NEAR((op->GetMl().v1 - before.v1).GetLength(), 0, 1e-9);

  // The user turns it (heading, pitch, a small roll) and moves it, then switches aim back on.
  const Float bank = 0.3;
  Matrix turned = HPBToMatrix(Vector(0.6, -0.25, bank));
  turned.off = Vector(150, 220, -80);
  op->SetMl(turned);
  const Float width = op->GetDataInstance()->GetFloat(2002);
  const Float ratio = op->GetDataInstance()->GetFloat(2008);
  ASSERT_GT(width * ratio, 1);
  ASSERT_TRUE(Am::Set(op, 2014, GeData(false)));
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(2013), bank, 1e-9);
  EXPECT_GT(op->GetDataInstance()->GetVector(60022).GetSquaredLength(), 0.25);  // aim reference stored

  // The target lies width x throw ratio along the object's Z axis from the body origin.
  const BaseContainer* state = op->GetDataInstance()->GetContainerInstance(kPivotState);
  ASSERT_NE(state, nullptr);
  const Vector target = state->GetVector(1001);
  const Vector expected = turned.off + turned.v3.GetNormalized() * (width * ratio);
  EXPECT_NEAR((target - expected).GetLength(), 0, 1e-6);
  EXPECT_EQ(state->GetInt32(1002), 0);
  EXPECT_EQ(state->GetData(1003), nullptr);

  // The stored state travels with the scene file.
  BaseDocument* reopened = SavedAndOpened(doc, "stage2.scene.json");
  ASSERT_NE(reopened, nullptr);
  const BaseContainer* again = reopened->GetFirstObject()->GetDataInstance()->GetContainerInstance(kPivotState);
  ASSERT_NE(again, nullptr);
  EXPECT_NEAR((again->GetVector(1001) - expected).GetLength(), 0, 1e-6);
  EXPECT_EQ(Host::CountOf("fatal"), 0);
}

}  // namespace
