// Aim and free orientation through the module loaded with dlopen: a projector in an opened scene
// switched to free orientation and back in the Attribute Manager turns, places its target, keeps
// its roll as banking, and its stored pivot state survives saving the scene.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::EntryPoint;
using cinema_test::Host;

namespace {

constexpr Int32 kProjector = 1067157;
constexpr Int32 kPivotState = 1068537;

class AimToggleThroughModule : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
    handle_ = dlopen(KESTROVE_PLUGIN_ROOT "/kestrove.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    entry_ = reinterpret_cast<EntryPoint>(dlsym(handle_, "c4d_main"));
    ASSERT_NE(entry_, nullptr);
    ASSERT_TRUE(Host::Boot(entry_, {"host"}));
    folder_ = std::filesystem::temp_directory_path() / ("aim_toggle_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (entry_) Host::Shutdown(entry_);
    Host::Reset();
    if (handle_) dlclose(handle_);
    std::filesystem::remove_all(folder_);
  }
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

  void* handle_ = nullptr;
  EntryPoint entry_ = nullptr;
  std::filesystem::path folder_;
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
