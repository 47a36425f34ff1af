// The Frame on the host: the closed cage flush with the requested box, its Phong tag, defaults,
// and no object for sizes that cannot be built.
#include "mesh_checker.h"
#include "objects/frame.h"
#include "objects_test_support.h"

using namespace cinema;
using cinema_test::Host;
using models_test::CheckMesh;
using objects_test::BuiltPolygons;
using objects_test::MeshOf;

using FrameObjects = objects_test::ObjectsTest;

// Each test inserts a frame, sets its parameters, lets the host evaluate the document and then
// looks at the frame's cache. Parameters must be set before Host::Evaluate, because the checks
// read the built result. A buildable size must give a closed mesh centred on the origin, and a
// size of zero must leave the cache null.
TEST_F(FrameObjects, FrameBuildsTheClosedCageFlushWithTheBox) {
  struct Case {
    Float w, h, d, t;
    size_t points, polygons;
  };
  // Each closed axis takes away 32 points and 32 polygons: one gives 336 - 32 = 304 points, three
  // give 336 - 96 = 240.
  const Case cases[] = {
      {200, 200, 200, 9, 336, 352},  // defaults
      {200, 40, 110, 9, 304, 320},   // vertical axis closed
      {20, 20, 20, 9, 240, 256},     // all axes closed; T too thick gives a quarter of 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    // A new frame for each case keeps parameters from carrying over.
    BaseObject* frame = Insert(kFrameObjectId);
    frame->SetParameter(DescID(kFrameWidth), GeData(c.w));
    frame->SetParameter(DescID(kFrameHeight), GeData(c.h));
    frame->SetParameter(DescID(kFrameDepth), GeData(c.d));
    frame->SetParameter(DescID(kFrameThickness), GeData(c.t));
    Host::Evaluate(doc_);
    PolygonObject* poly = BuiltPolygons(frame);
    ASSERT_NE(poly, nullptr);
    const auto report = CheckMesh(MeshOf(poly));
    EXPECT_EQ(report.points, c.points);
    EXPECT_EQ(report.polygons, c.polygons);
    EXPECT_TRUE(models_test::IsClosedOutwardManifold(report));
    // The box reaches half of each size to both sides: a height of 40 spans -20 to 20.
    EXPECT_TRUE(models_test::HasBoundingBox(report, {-c.w / 2, -c.h / 2, -c.d / 2}, {c.w / 2, c.h / 2, c.d / 2}, 1e-9));
    BaseTag* phong = poly->GetTag(Tphong);
    ASSERT_NE(phong, nullptr);
    EXPECT_TRUE(phong->GetDataInstance()->GetBool(1001));
    EXPECT_DOUBLE_EQ(phong->GetDataInstance()->GetFloat(1002), 0.6981317007977318);
    EXPECT_TRUE(phong->GetDataInstance()->GetBool(1003));
    EXPECT_GE(cinema_test::Nodes::UpdateMessages(poly), 1u);
  }
}

TEST_F(FrameObjects, FrameInitWritesDefaultsAndNonPositiveSizesBuildNothing) {
  BaseObject* frame = Insert(kFrameObjectId);
  const BaseContainer* bc = frame->GetDataInstance();
  EXPECT_EQ(bc->GetFloat(kFrameWidth), 200);
  EXPECT_EQ(bc->GetFloat(kFrameThickness), 9);
  // Zero is the edge of the refused range, and one such size is enough while the others keep their
  // defaults.
  frame->SetParameter(DescID(kFrameDepth), GeData(0.0));
  Host::Evaluate(doc_);
  EXPECT_EQ(frame->GetCache(), nullptr);
}
