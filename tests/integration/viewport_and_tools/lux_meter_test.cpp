// The Lux Meter and the Sonde through the booted module: a custom projector (5000 lm, 4 m wide at
// throw ratio 0.8) lights a plane; hovering the plane with the tool reads 555.6 lux, a click leaves
// a Sonde that reads the same, and a blocker between lens and plane takes the light from it. On the
// example stage as loaded the tool reads each projector's image on the screen, where the lights of
// the render, the overlay's cells and the projectors' own frusta also fall. The readout pictures go
// to <build>/test-output/illuminance/ for people to see.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "stage_scene.h"
#include "tool_control.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Tools;
using cinema_test::Viewport;

namespace {

namespace fs = std::filesystem;

constexpr Int32 kLuxMeterTool = 1069640;
constexpr Int32 kSonde = 1069767;
using integration_test::kLumaMapPass;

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

std::vector<std::string> HudTexts(const BaseDraw* view) {
  std::vector<std::string> out;
  for (const auto& op : Viewport::DisplayList(view))
    if (op.kind == "hudText") out.push_back(op.text);
  return out;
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

  std::vector<std::string> Texts() const { return HudTexts(view_); }

  BaseDraw* view_ = nullptr;
};

TEST_F(LuxMeterStage, HoverReadsTheProjectorAndAClickLeavesASondeThatABlockerDarkens) {
  EXPECT_EQ(Tools::CursorInfo(doc_, view_, 480, 270), 4);
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"555.6 lux | 3.20 m | 2.08 mm/px"}));
  const fs::path out = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "illuminance";
  fs::create_directories(out);
  EXPECT_TRUE(Viewport::RenderPng(view_, (out / "lux_meter_readout_plane.png").string()));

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

// The tool's page in the Attribute Manager holds its three readout switches, on by default; a
// person who switches the distances off there sees the readout without them at the next hover.
TEST_F(LuxMeterStage, ThePageSwitchesTheDistancesOutOfTheReadout) {
  const cinema_test::AmSnapshot page = Tools::Show(kLuxMeterTool);
  ASSERT_TRUE(page.described);
  const std::pair<Int32, const char*> fields[] = {
      {1002, "Lux lines"}, {1003, "Projector distances"}, {1004, "Pixel size (mm/px)"}};
  for (const auto& [id, name] : fields) {
    const cinema_test::AmElement* field = page.Find(id);
    ASSERT_NE(field, nullptr) << id;
    EXPECT_EQ(field->name, name);
    EXPECT_EQ(field->dtype, DA_LONG) << id;  // a Bool switch
    EXPECT_TRUE(field->settings.GetBool(DESC_DEFAULT)) << id;
    EXPECT_FALSE(field->hidden) << id;
  }

  EXPECT_EQ(Tools::CursorInfo(doc_, view_, 480, 270), 4);
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"555.6 lux | 3.20 m | 2.08 mm/px"}));
  ASSERT_TRUE(Tools::Set(kLuxMeterTool, 1003, GeData(false)));
  EXPECT_EQ(Tools::CursorInfo(doc_, view_, 480, 270), 4);
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"555.6 lux | 2.08 mm/px"}));
  ASSERT_TRUE(Tools::Set(kLuxMeterTool, 1004, GeData(false)));
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"555.6 lux"}));
  // A setting the page does not show cannot be edited there.
  EXPECT_FALSE(Tools::Set(kLuxMeterTool, 1005, GeData(false)));
  EXPECT_TRUE(Host::Log("fatal").empty());
}

// The example stage as loaded, the active view looking through the audience camera.
class LuxMeterOnExampleStage : public integration_test::StageScene {
 protected:
  LuxMeterOnExampleStage() : StageScene("lux_meter_example_stage", false) {}

  void SetUp() override {
    StageScene::SetUp();
    if (HasFatalFailure()) return;
    view_ = AudienceView();
    ASSERT_NE(view_, nullptr);
  }

  // Where the projector's light axis (the +Z of its "ProjectionLight") meets the screen.
  Vector CardCentre(BaseObject* projector) const {
    BaseObject* light = integration_test::FindFirst(projector->GetCache(), 5102, "ProjectionLight");
    EXPECT_NE(light, nullptr);
    return light ? OnScreenFront(light->GetMg()) : Vector();
  }

  // The tool's readout after hovering the world point `p`.
  std::vector<std::string> HoverReadout(const Vector& p) {
    const Vector pixel = view_->WS(p);
    EXPECT_EQ(Tools::CursorInfo(doc_, view_, pixel.x, pixel.y), 4);
    Viewport::Draw(doc_, view_);
    return HudTexts(view_);
  }

  BaseDraw* view_ = nullptr;
};

// Each projector's image centre on the screen (the stacked rig's machines share one image) reads
// that projector alone, with its distance; the screen's lower corners, outside every image, read
// nothing.
TEST_F(LuxMeterOnExampleStage, EachImageOnTheScreenReadsItsProjector) {
  ASSERT_TRUE(Tools::SetActive(kLuxMeterTool));
  const std::regex oneReading(R"(\d+\.\d lux \| \d+\.\d\d m \| \d+\.\d\d mm/px)");
  for (BaseObject* projector : projectors_) {
    const std::vector<std::string> lines = HoverReadout(CardCentre(projector));
    ASSERT_EQ(lines.size(), 1u) << projector->GetName().ToUtf8();
    EXPECT_TRUE(std::regex_match(lines[0], oneReading)) << lines[0];
    EXPECT_GT(std::stod(lines[0]), 10.0) << lines[0];
  }
  const fs::path out = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "illuminance";
  fs::create_directories(out);
  EXPECT_TRUE(Viewport::RenderPng(view_, (out / "lux_meter_readout.png").string()));
  for (const Vector& corner : LowerCorners())
    EXPECT_EQ(HoverReadout(corner), (std::vector<std::string>{"No projector lights this point"}));
  EXPECT_TRUE(cinema_test::Host::Log("fatal").empty());
}

// Every path that follows a projector's light throws it the same way, towards the screen: the
// renderer's "ProjectionLight" along its +Z, and, along the -Z of the projector's lens frame, the
// measurement, the luma map overlay and the frustum the projector draws for itself. (The render
// pass colours the same card centres: luma_map_render_test.)
TEST_F(LuxMeterOnExampleStage, LightMeasurementOverlayAndFrustumAllThrowTowardsTheScreen) {
  BaseVideoPost* pass = BaseVideoPost::Alloc(kLumaMapPass);
  ASSERT_NE(pass, nullptr);
  doc_->GetActiveRenderData()->InsertVideoPost(pass);
  view_->GetDataInstance()->SetBool(1072, true);
  for (BaseObject* projector : projectors_) {
    SCOPED_TRACE(projector->GetName().ToUtf8());
    const Vector at = projector->GetMg().off;
    BaseObject* light = integration_test::FindFirst(projector->GetCache(), 5102, "ProjectionLight");
    ASSERT_NE(light, nullptr);
    EXPECT_LT(light->GetMg().v3.z, 0) << "the render light faces the screen";
    const Vector card = CardCentre(projector);

    // The frustum: the projector's own world lines, the farthest end reaching towards the screen;
    // the overlay: a cell within 50 cm of the card centre.
    doc_->SetActiveObject(projector);
    Viewport::Draw(doc_, view_);
    double farthest = 0, farthestZ = 0;
    bool cellAtCard = false;
    for (const auto& op : Viewport::DisplayList(view_)) {
      if (op.kind == "polygon" && !op.screen && op.depthOffset == 6)
        for (const Vector& local : op.points) cellAtCard |= (op.matrix * local - card).GetLength() < 50;
      if (op.kind != "line" || op.screen || op.object != projector->GetSerial()) continue;
      for (const Vector& local : op.points) {
        const Vector p = op.matrix * local;
        if ((p - at).GetLength() > farthest) {
          farthest = (p - at).GetLength();
          farthestZ = p.z;
        }
      }
    }
    EXPECT_GT(farthest, 300) << "a frustum was drawn";
    EXPECT_LT(farthestZ, at.z - 300) << "the frustum reaches towards the screen";
    EXPECT_TRUE(cellAtCard);
  }
  // The measurement lights the card centres.
  ASSERT_TRUE(Tools::SetActive(kLuxMeterTool));
  doc_->SetActiveObject(nullptr);
  for (BaseObject* projector : projectors_)
    EXPECT_NE(HoverReadout(CardCentre(projector)), (std::vector<std::string>{"No projector lights this point"}));
}

}  // namespace
