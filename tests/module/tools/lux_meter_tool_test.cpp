// The Lux Meter tool through the host's tool dispatch: its settings, hover measurement with its
// synchronous redraws, the marker and readout it draws, and the click that leaves a Sonde.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_control.h"
#include "lux_scene_measure_fixture.h"
#include "objects/sonde_generator.h"
#include "tool_control.h"
#include "tools/lux_meter_tool.h"

namespace {

using namespace cinema;
using cinema_test::Host;
using cinema_test::Tools;

class LuxMeterToolTest : public lux_test::LuxSceneTest {
 public:
  void SetUp() override {
    LuxSceneTest::SetUp();
    ASSERT_TRUE(RegisterLuxMeterTool());
    ASSERT_TRUE(Tools::SetActive(kLuxMeterToolId));
    projector_ = AddProjector(400, 5000, Vector(0, 0, 0));
    centre_ = ImageCentre(projector_);
    AddQuad(centre_, 100);  // 103 pixels around the frame's centre
    // The camera sits on the projector's axis a little in front of it: the frame's centre is the
    // image centre.
    LookFrom(Vector(centre_.x, centre_.y, centre_.z > 0 ? 10 : -10));
    if (centre_.z < 0) {
      Matrix back = HPBToMatrix(Vector(3.14159265358979323846, 0, 0));
      back.off = Vector(centre_.x, centre_.y, -10);
      view_->GetEditorCamera()->SetMg(back);
    }
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& op : lux_test::OpsOfKind(view_, "hudText")) out.push_back(op.text);
    return out;
  }

  BaseObject* projector_ = nullptr;
  Vector centre_;
};

TEST_F(LuxMeterToolTest, SettingsDefaultOnWithTheToolsResource) {
  const BaseContainer* settings = Tools::Settings(kLuxMeterToolId);
  ASSERT_NE(settings, nullptr);
  for (Int32 id : {kLuxMeterShowLux, kLuxMeterShowDistance, kLuxMeterShowMmPerPixel})
    EXPECT_TRUE(settings->GetBool(id, false)) << id;
  EXPECT_EQ(Tools::ResourceSymbol(), "toolluxmeter");
}

// The tool's page ("toolluxmeter") shows the three switches with the defaults the tool writes.
TEST_F(LuxMeterToolTest, ThePageShowsTheThreeSwitchesWithTheToolsDefaults) {
  cinema_test::Host::SetPluginPath(KESTROVE_SOURCE_DIR);  // res/description/
  const cinema_test::AmSnapshot page = Tools::Show(kLuxMeterToolId);
  ASSERT_TRUE(page.described);
  const BaseContainer* settings = Tools::Settings(kLuxMeterToolId);
  ASSERT_NE(settings, nullptr);
  for (Int32 id : {kLuxMeterShowLux, kLuxMeterShowDistance, kLuxMeterShowMmPerPixel}) {
    const cinema_test::AmElement* e = page.Find(id);
    ASSERT_NE(e, nullptr) << id;
    ASSERT_NE(e->settings.GetData(DESC_DEFAULT), nullptr) << id;
    EXPECT_EQ(e->settings.GetBool(DESC_DEFAULT), settings->GetBool(id)) << id;
  }
}

TEST_F(LuxMeterToolTest, HoverMeasuresAndRedrawsOnlyWhileOnOrLeavingASurface) {
  EXPECT_EQ(Tools::CursorInfo(doc_, view_, 320, 240), MOUSE_CROSS);
  EXPECT_EQ(Host::DrawViewsCalls(), (std::vector<Int32>{1282}));
  cinema_test::Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"555.6 lux | 3.20 m | 2.08 mm/px"}));
  EXPECT_EQ(lux_test::OpsOfKind(view_, "line").size(), 3u);

  Tools::CursorInfo(doc_, view_, 0, 0);  // off the surfaces: one more redraw clears the readout
  EXPECT_EQ(Host::DrawViewsCalls().size(), 2u);
  cinema_test::Viewport::Draw(doc_, view_);
  EXPECT_TRUE(Texts().empty());
  EXPECT_TRUE(lux_test::OpsOfKind(view_, "line").empty());
  Tools::CursorInfo(doc_, view_, 1, 0);
  Tools::CursorInfo(doc_, view_, 2, 0);
  EXPECT_EQ(Host::DrawViewsCalls().size(), 2u);
  EXPECT_EQ(Tools::CursorInfo(nullptr, view_, 320, 240), MOUSE_CROSS);
}

TEST_F(LuxMeterToolTest, OptionsComeFromTheSettingsAndMissingOnesCountAsOn) {
  BaseContainer* settings = Tools::Settings(kLuxMeterToolId);
  Tools::CursorInfo(doc_, view_, 320, 240);
  settings->SetBool(kLuxMeterShowLux, false);
  settings->SetBool(kLuxMeterShowDistance, false);
  settings->SetBool(kLuxMeterShowMmPerPixel, false);
  cinema_test::Viewport::Draw(doc_, view_);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(lux_test::OpsOfKind(view_, "line").size(), 3u);  // the marker still shows

  settings->RemoveData(kLuxMeterShowMmPerPixel);  // saved before the option existed
  cinema_test::Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"2.08 mm/px"}));
}

TEST_F(LuxMeterToolTest, AClickAddsOneSelectedSondeThatOneUndoRemoves) {
  const int steps = cinema_test::Undo::StepCount(doc_);
  EXPECT_TRUE(Tools::MouseInput(doc_, view_, 0, 0));  // no surface: consumed, nothing added
  EXPECT_EQ(doc_->GetFirstObject(), projector_);

  ASSERT_TRUE(Tools::MouseInput(doc_, view_, 320, 240));
  BaseObject* sonde = doc_->GetFirstObject();
  ASSERT_NE(sonde, nullptr);
  EXPECT_EQ(sonde->GetType(), kSondeObjectId);
  EXPECT_EQ(doc_->GetActiveObjects(), std::vector<BaseObject*>{sonde});
  EXPECT_NEAR((sonde->GetMg().off - centre_).GetLength(), 0, 1e-6);
  EXPECT_EQ(cinema_test::Undo::StepCount(doc_), steps + 1);
  ASSERT_EQ(cinema_test::Undo::LastStep(doc_).size(), 1u);
  EXPECT_EQ(cinema_test::Undo::LastStep(doc_)[0].type, UNDOTYPE_NEW);

  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(doc_->GetFirstObject(), projector_);
}

TEST_F(LuxMeterToolTest, ASondeThatCannotBeMadeInsertsNothing) {
  const int steps = cinema_test::Undo::StepCount(doc_);
  cinema_test::Faults::Arm("BaseObject.Alloc:" + std::to_string(kSondeObjectId));
  EXPECT_FALSE(Tools::MouseInput(doc_, view_, 320, 240));
  EXPECT_EQ(doc_->GetFirstObject(), projector_);
  EXPECT_EQ(cinema_test::Undo::StepCount(doc_), steps);
  EXPECT_TRUE(Tools::MouseInput(doc_, view_, 320, 240, 2));  // another button: the default
}

}  // namespace
