// Custom presets through the module loaded with dlopen: the save button writes the file named by
// QV_PRESET_FILE (removing what a killed save left beside it), the load button of another projector
// in a scene loaded from a file applies it as one undo step, and a refused file leaves the projector
// as it was with the reason shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "booted_module.h"
#include "host_control.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Host;

namespace {

using integration_test::kProjector;
constexpr Int32 kSaveButton = 5500;
constexpr Int32 kLoadButton = 5501;
constexpr Int32 kBodyWidth = 5102;
constexpr Int32 kLumens = 5003;
constexpr Int32 kShiftUp = 5206;
constexpr Int32 kFittedBox = 9044;

class CustomPresetButtons : public integration_test::BootedModuleTest {
 protected:
  CustomPresetButtons() : BootedModuleTest("custom_preset") {}
  void SetUp() override {
    BootedModuleTest::SetUp();
    if (HasFatalFailure()) return;
    preset_ = folder_ / "machine.json";
    setenv("QV_PRESET_FILE", preset_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QV_PRESET_FILE");
    BootedModuleTest::TearDown();
  }
  // A scene with two projectors saved to a file and loaded again, as a user opens it.
  BaseDocument* LoadedScene() {
    BaseDocument* made = BaseDocument::Alloc();
    InsertBaseDocument(made);
    for (const char* name : {"Left", "Right"}) {
      BaseObject* op = BaseObject::Alloc(kProjector);
      EXPECT_NE(op, nullptr);
      op->SetName(String(name));
      made->InsertObject(op, nullptr, made->GetFirstObject());
    }
    const std::string path = (folder_ / "hall.scene.json").string();
    EXPECT_TRUE(SaveDocument(made, Filename(path)));
    KillDocument(made);
    BaseDocument* doc = LoadDocument(Filename(path), 3, nullptr, nullptr);
    if (doc) InsertBaseDocument(doc);
    return doc;
  }

  std::filesystem::path preset_;
};

TEST_F(CustomPresetButtons, SavedMachineLoadsOntoAnotherProjectorAsOneUndoStep) {
  BaseDocument* doc = LoadedScene();
  ASSERT_NE(doc, nullptr);
  BaseObject* first = doc->GetFirstObject();
  ASSERT_NE(first, nullptr);
  BaseObject* second = first->GetNext();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(cinema_test::Am::Set(first, kBodyWidth, GeData(Float(95))));
  ASSERT_TRUE(cinema_test::Am::Set(first, kLumens, GeData(Float(12000))));
  ASSERT_TRUE(cinema_test::Am::Set(first, kShiftUp, GeData(Float(50))));

  // A save killed mid-write long ago left an empty temporary file; one of a save still running stays.
  namespace fs = std::filesystem;
  const fs::path killed = folder_ / ".vellum-00000000deadbeef.tmp", running = folder_ / ".vellum-00000000cafe0001.tmp";
  std::ofstream(killed).close();
  std::ofstream(running).close();
  fs::last_write_time(killed, fs::file_time_type::clock::now() - std::chrono::hours(2));

  cinema_test::Am::Press(first, kSaveButton);
  ASSERT_TRUE(std::filesystem::is_regular_file(preset_));
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running));
  std::ifstream in(preset_);
  const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(saved.find("\"orvex.customprojector\""), std::string::npos);

  const String secondName = second->GetName();
  const Float widthBefore = second->GetDataInstance()->GetFloat(kBodyWidth);
  const int steps = cinema_test::Undo::StepCount(doc);
  cinema_test::Am::Press(second, kLoadButton);
  EXPECT_DOUBLE_EQ(second->GetDataInstance()->GetFloat(kBodyWidth), 95);
  EXPECT_DOUBLE_EQ(second->GetDataInstance()->GetFloat(kLumens), 12000);
  EXPECT_DOUBLE_EQ(second->GetDataInstance()->GetFloat(kShiftUp), 0.5);
  EXPECT_EQ(second->GetDataInstance()->GetVector(kFittedBox).x, 95);
  EXPECT_EQ(second->GetName(), secondName);
  EXPECT_EQ(cinema_test::Undo::StepCount(doc), steps + 1);
  EXPECT_TRUE(cinema_test::Modals::Records().empty());

  ASSERT_TRUE(doc->DoUndo());
  EXPECT_DOUBLE_EQ(second->GetDataInstance()->GetFloat(kBodyWidth), widthBefore);
}

TEST_F(CustomPresetButtons, RefusedFileLeavesTheProjectorAsItWas) {
  BaseDocument* doc = LoadedScene();
  ASSERT_NE(doc, nullptr);
  BaseObject* op = doc->GetFirstObject();
  const std::pair<const char*, const char*> cases[] = {
      {"1e307", "body.width must be a finite number"},
      {"0", "body.width must be > 0"},  // the bound as a person writes it
  };
  for (const auto& [width, reason] : cases) {
    std::ofstream(preset_) << "{\"format\": \"orvex.customprojector\", \"body\": {\"width\": " << width << "}}";
    const BaseContainer before = *op->GetDataInstance();
    const size_t shown = cinema_test::Modals::Records().size();
    cinema_test::Am::Press(op, kLoadButton);
    EXPECT_TRUE(*op->GetDataInstance() == before);
    const auto boxes = cinema_test::Modals::Records();
    ASSERT_EQ(boxes.size(), shown + 1);
    EXPECT_EQ(boxes.back().text, std::string("The preset was not loaded: ") + reason + ".\n\n" + preset_.string() +
                                     "\n\nThe projector was left as it was.");
  }
}

}  // namespace
