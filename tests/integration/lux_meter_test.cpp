// The Lux Meter and the Sonde through the booted module: a custom projector (5000 lm, 4 m wide at
// throw ratio 0.8) lights a plane; hovering the plane with the tool reads 555.6 lux, a click leaves
// a Sonde that reads the same, and a blocker between lens and plane takes the light from it. The
// readout picture goes to <build>/test-output/illuminance/ for people to see.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "tool_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Tools;
using cinema_test::Viewport;

namespace {

namespace fs = std::filesystem;

constexpr Int32 kLuxMeterTool = 1069640;
constexpr Int32 kSonde = 1069767;

// A square quad of `size` cm at depth `z`, facing the projector.
PolygonObject* Quad(double z, double size, const char* name) {
  PolygonObject* op = PolygonObject::Alloc(4, 1);
  if (!op) return nullptr;
  const double h = size / 2;
  Vector* p = op->GetPointW();
  p[0] = Vector(-h, -h, z);
  p[1] = Vector(h, -h, z);
  p[2] = Vector(h, h, z);
  p[3] = Vector(-h, h, z);
  op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
  op->SetName(String(name));
  return op;
}

class LuxMeterStage : public DocumentBootedModule {
 protected:
  LuxMeterStage() : DocumentBootedModule("lux_meter", 0) {}

  void SetUp() override {
    DocumentBootedModule::SetUp();
    if (HasFatalFailure()) return;
    BaseObject* projector = AddProjector("Main", 1);
    BaseContainer* data = projector->GetDataInstance();
    data->SetInt32(5001, 1920);  // custom pixels across and down
    data->SetInt32(5002, 1080);
    data->SetFloat(5003, 5000);  // lumens
    data->SetFloat(5004, 0.8);   // throw ratio range
    data->SetFloat(5005, 1.5);
    data->SetInt32(2001, 1);      // driven by the width
    data->SetFloat(60015, 400);   // requested width, cm
    data->SetFloat(2002, 400);
    data->SetFloat(2008, 0.8);
    Host::Evaluate(doc_);
    while (Host::Pump() > 0) {
    }
    // The projector throws along +Z: the plane 3.2 m in front of it.
    doc_->InsertObject(Quad(320, 1000, "Plane"), nullptr, projector);
    Host::Evaluate(doc_);
    view_ = doc_->GetActiveBaseDraw();
    if (!view_) view_ = cinema_test::Views::Add(doc_);
    ASSERT_NE(view_, nullptr);
    cinema_test::Views::SetFrame(view_, 0, 0, 960, 540);
    // The editor camera between the projector and the plane, looking at the plane.
    Matrix camera;
    camera.off = Vector(0, 0, 100);
    view_->GetEditorCamera()->SetMg(camera);
    ASSERT_TRUE(Tools::SetActive(kLuxMeterTool));
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& op : Viewport::DisplayList(view_))
      if (op.kind == "hudText") out.push_back(op.text);
    return out;
  }

  BaseDraw* view_ = nullptr;
};

TEST_F(LuxMeterStage, HoverReadsTheProjectorAndAClickLeavesASondeThatABlockerDarkens) {
  EXPECT_EQ(Tools::CursorInfo(doc_, view_, 480, 270), 4);
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"555.6 lux | 3.20 m | 2.08 mm/px"}));
  const fs::path out = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "illuminance";
  fs::create_directories(out);
  EXPECT_TRUE(Viewport::RenderPng(view_, (out / "lux_meter_readout.png").string()));

  ASSERT_TRUE(Tools::MouseInput(doc_, view_, 480, 270));
  BaseObject* sonde = doc_->GetFirstObject();
  ASSERT_NE(sonde, nullptr);
  ASSERT_EQ(sonde->GetType(), kSonde);
  ASSERT_TRUE(Tools::SetActive(0));
  Host::Evaluate(doc_);
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"555.6 lux | 3.20 m | 2.08 mm/px"}));

  doc_->InsertObject(Quad(160, 50, "Blocker"));
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"No projector lights this point"}));
  EXPECT_TRUE(Host::Log("fatal").empty());
}

}  // namespace
