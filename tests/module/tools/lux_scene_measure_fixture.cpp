// The lux measurement tests' scenes.
#include "lux_scene_measure_fixture.h"

#include "host_control.h"
#include "objects/sonde_generator.h"
#include "projector/derived_values.h"
#include "projector/projector_access.h"
#include "projector/projector_params.h"

namespace lux_test {

using namespace cinema;

// Builds small scenes on top of the base projector fixture: a fresh document with one view, into
// which projectors and flat square quads are placed by global matrix. SetUp runs the base set-up
// before it registers and allocates, and TearDown frees the document before the base tears down.
// ImageCentre then gives the point to measure at, and OpsOfKind filters what was drawn.
void LuxSceneTest::SetUp() {
  ProjectorTest::SetUp();
  ASSERT_TRUE(RegisterSondeObject());
  doc_ = BaseDocument::Alloc();
  ASSERT_NE(doc_, nullptr);
  view_ = cinema_test::Views::Add(doc_);
  ASSERT_NE(view_, nullptr);
}

void LuxSceneTest::TearDown() {
  BaseDocument::Free(doc_);
  ProjectorTest::TearDown();
}

BaseObject* LuxSceneTest::AddProjector(double widthCm, double lumens, const Vector& position, BaseObject* pred) {
  BaseObject* op = NewCustomProjector();
  objects_.pop_back();  // the document owns it
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_CUSTOM_LUMENS, lumens);
  data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.8);
  data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
  data->SetInt32(PROJECTOR_INPUT_MODE, 1);
  data->SetFloat(PROJECTOR_REQUESTED_WIDTH, widthCm);
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, widthCm);
  data->SetFloat(PROJECTOR_THROW_RATIO, 0.8);
  // The pixel count is written after this update, so the 1920 stands whatever the update derives
  // from the settings above.
  UpdateDerivedValues(op, nullptr, false);
  data->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_H, 1920);
  doc_->InsertObject(op, nullptr, pred);
  Matrix mg;
  mg.off = position;
  op->SetMg(mg);
  return op;
}

Vector LuxSceneTest::ImageCentre(BaseObject* projector) const {
  ProjectorLightRecord record;
  EXPECT_TRUE(GetProjectorLightRecord(projector, record));
  // The record's Z axis points away from the image, back through the lens, so the throw is
  // subtracted from the position.
  return record.position - record.axisZ * record.targetDistance;
}

PolygonObject* LuxSceneTest::AddQuad(const Vector& centre, double size, BaseObject* parent) {
  PolygonObject* quad = PolygonObject::Alloc(4, 1);
  EXPECT_NE(quad, nullptr);
  const double h = size / 2;
  Vector* p = quad->GetPointW();
  p[0] = Vector(-h, -h, 0);
  p[1] = Vector(h, -h, 0);
  p[2] = Vector(h, h, 0);
  p[3] = Vector(-h, h, 0);
  quad->GetPolygonW()[0] = CPolygon{0, 1, 2, 3};
  BaseObject* last = nullptr;
  // Walks to the last top-level object so that a new quad lands behind the existing ones; in an
  // empty document `last` stays null.
  if (!parent)
    for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext()) last = op;
  doc_->InsertObject(quad, parent, parent ? nullptr : last);
  Matrix mg;
  mg.off = centre;
  quad->SetMg(mg);
  return quad;
}

void LuxSceneTest::LookFrom(const Vector& eye) {
  Matrix m;
  m.off = eye;
  view_->GetEditorCamera()->SetMg(m);
}

std::vector<cinema_test::DrawOp> OpsOfKind(const BaseDraw* view, const std::string& kind) {
  std::vector<cinema_test::DrawOp> out;
  for (const cinema_test::DrawOp& op : cinema_test::Viewport::DisplayList(view))
    if (op.kind == kind) out.push_back(op);
  return out;
}

}  // namespace lux_test
