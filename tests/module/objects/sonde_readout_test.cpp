// The Sonde's readout in the viewport: shown in the active view while selected (always with 2002),
// measured at its own position without its own probe mesh blocking the light, then the host's
// default drawing.
#include <string>
#include <vector>

#include "objects/sonde_generator.h"
#include "objects_test_support.h"
#include "projector/derived_values.h"
#include "projector/projector_access.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace {

using namespace cinema;
using cinema_test::Host;
using cinema_test::Viewport;

class SondeReadout : public objects_test::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    ASSERT_TRUE(RegisterProjectorGenerator());
    cinema_test::Views::RemoveAll(doc_);
    view_ = cinema_test::Views::Add(doc_);
    second_ = cinema_test::Views::Add(doc_);
    cinema_test::Views::SetActive(doc_, 0);
    // 5000 lm on an image 4 m wide at throw ratio 0.8, 1920 pixels across.
    BaseObject* projector = Insert(kProjectorId);
    BaseContainer* data = projector->GetDataInstance();
    data->FlushAll();  // only the values the readings rely on
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
    data->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 1920);
    data->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 1080);
    data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 5000);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.8);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
    data->SetInt32(PROJECTOR_INPUT_MODE, 1);
    data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 400);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 400);
    data->SetFloat(PROJECTOR_THROW_RATIO, 0.8);
    UpdateDerivedValues(projector, nullptr, false);
    data->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_H, 1920);
    sonde_ = Insert(kSondeObjectId);
    Host::Evaluate(doc_);
    ProjectorLightRecord record;
    ASSERT_TRUE(GetProjectorLightRecord(projector, record));
    Matrix at;
    at.off = record.position - record.axisZ * record.targetDistance;
    sonde_->SetMg(at);
    Host::Evaluate(doc_);  // the probe mesh now surrounds the measured point
    ASSERT_NE(sonde_->GetCache(), nullptr);
  }

  std::vector<std::string> Texts(BaseDraw* view) const {
    std::vector<std::string> out;
    for (const auto& op : Viewport::DisplayList(view))
      if (op.kind == "hudText") out.push_back(op.text);
    return out;
  }

  BaseDraw* view_ = nullptr;
  BaseDraw* second_ = nullptr;
  BaseObject* sonde_ = nullptr;
};

TEST_F(SondeReadout, ShowsOnlyWhileSelectedUnlessAlwaysOn) {
  Viewport::Draw(doc_, view_);
  EXPECT_TRUE(Texts(view_).empty());

  doc_->SetActiveObject(sonde_, SELECTION_NEW);
  Viewport::Draw(doc_, view_);
  // Its own probe mesh around the point does not block the light it measures.
  EXPECT_EQ(Texts(view_), (std::vector<std::string>{"555.6 lux | 3.20 m | 2.08 mm/px"}));

  doc_->SetActiveObject(nullptr, SELECTION_NEW);
  sonde_->GetDataInstance()->SetBool(kSondeAlwaysReadout, true);
  sonde_->GetDataInstance()->RemoveData(kSondeShowMmPerPixel);  // missing counts as on
  sonde_->GetDataInstance()->SetBool(kSondeShowDistance, false);
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(view_), (std::vector<std::string>{"555.6 lux | 2.08 mm/px"}));
}

TEST_F(SondeReadout, ASecondViewShowsNoReadoutAndTheDefaultDrawingFollows) {
  doc_->SetActiveObject(sonde_, SELECTION_NEW);
  Viewport::Draw(doc_, second_);
  EXPECT_TRUE(Texts(second_).empty());
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(view_).size(), 1u);
  for (const auto& call : Viewport::DrawCalls()) {
    if (call.serial == sonde_->GetSerial() && call.pass == DRAWPASS_OBJECT) {
      EXPECT_EQ(call.result, DRAWRESULT_SKIP);
    }
  }
  EXPECT_TRUE(Host::Log("fatal").empty());
}

TEST_F(SondeReadout, WithoutOcclusionTestAndWithoutMeshTheReadoutStillWorks) {
  sonde_->GetDataInstance()->SetBool(kSondeProbeMesh, false);
  sonde_->GetDataInstance()->SetBool(kSondeOcclusion, false);
  Host::Evaluate(doc_);
  doc_->SetActiveObject(sonde_, SELECTION_NEW);
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(Texts(view_), (std::vector<std::string>{"555.6 lux | 3.20 m | 2.08 mm/px"}));
}

}  // namespace
