// The Lens Generator on the host: the closed lens with its "Glass" selection, the parameter
// coupling after an edit that lets a lens build again, and counts held to their bounds.
#include <cmath>

#include "failing_allocations.h"
#include "mesh_checker.h"
#include "models/lens_mesh.h"
#include "objects/lens_generator.h"
#include "objects_test_support.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::Host;
using models_test::CheckMesh;
using objects_test::BuiltPolygons;
using objects_test::MeshOf;

using LensGeneratorObjects = objects_test::ObjectsTest;

TEST_F(LensGeneratorObjects, LensGeneratorMarksTheGlassAndIsClosed) {
  BaseObject* lens = Insert(kLensGeneratorObjectId);
  Host::Evaluate(doc_);
  PolygonObject* poly = BuiltPolygons(lens);
  ASSERT_NE(poly, nullptr);
  const auto report = CheckMesh(MeshOf(poly));
  EXPECT_EQ(report.points, 194u);
  EXPECT_EQ(report.polygons, 216u);
  EXPECT_TRUE(models_test::IsClosedOutwardManifold(report));
  EXPECT_NEAR(report.max[2], 20, 1e-9);  // the front face
  auto* glass = static_cast<SelectionTag*>(poly->GetTag(Tpolygonselection));
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(glass->GetName(), String("Glass"));
  std::vector<Int32> expected;
  for (Int32 i = 168; i < 216; ++i) expected.push_back(i);
  EXPECT_EQ(glass->GetBaseSelect()->GetAll(), expected);
  BaseTag* phong = poly->GetTag(Tphong);
  ASSERT_NE(phong, nullptr);
  EXPECT_TRUE(phong->GetDataInstance()->GetBool(1001));
}

TEST_F(LensGeneratorObjects, LensGeneratorEditsAreCoupledSoTheLensBuildsAgain) {
  BaseObject* lens = Insert(kLensGeneratorObjectId);
  // A 90-degree lens with L1 below D / 2 builds nothing until an edit raises L1.
  lens->SetParameter(DescID(kLensGenType), GeData(Int32(1)));
  lens->SetParameter(DescID(kLensGenLength1), GeData(4.0));
  Host::Evaluate(doc_);
  EXPECT_EQ(lens->GetCache(), nullptr);
  Am::Set(lens, kLensGenLength1, GeData(4.0));
  EXPECT_DOUBLE_EQ(lens->GetDataInstance()->GetFloat(kLensGenLength1), 5.0);
  Host::Evaluate(doc_);
  EXPECT_NE(BuiltPolygons(lens), nullptr);

  // A 180-degree lens with L2 = D: typing it gives D + 1.
  Am::Set(lens, kLensGenType, GeData(Int32(2)));
  Am::Set(lens, kLensGenLength2, GeData(10.0));
  EXPECT_DOUBLE_EQ(lens->GetDataInstance()->GetFloat(kLensGenLength2), 11.0);
  Host::Evaluate(doc_);
  PolygonObject* poly = BuiltPolygons(lens);
  ASSERT_NE(poly, nullptr);
  EXPECT_TRUE(models_test::IsClosedOutwardManifold(CheckMesh(MeshOf(poly))));

  // A type the mesh builder does not know yields nothing.
  lens->SetParameter(DescID(kLensGenType), GeData(Int32(3)));
  Host::Evaluate(doc_);
  EXPECT_EQ(lens->GetCache(), nullptr);
}

TEST_F(LensGeneratorObjects, HugeCountsAreHeldToTheirBoundsInTheDescriptionAndInTheBuild) {
  BaseObject* lens = Insert(kLensGeneratorObjectId);
  const BaseContainer& bc = *lens->GetDataInstance();
  // What a person types is held to the description's range.
  Am::Set(lens, kLensGenSegments, GeData(Int32(50000000)));
  Am::Set(lens, kLensGenBendSteps, GeData(Int32(-4)));
  EXPECT_EQ(bc.GetInt32(kLensGenSegments), vellum_core::kMaxLensSegments);
  EXPECT_EQ(bc.GetInt32(kLensGenBendSteps), 1);

  // A file or a script stores any count: the build takes the bounded one. Points: N per ring and
  // the two centres; a straight lens has 8 rings, a rounded 180-degree lens 1 + 2 (S + 1) + 7.
  struct Case { Int32 type, segments, steps; size_t points; };
  const Case cases[] = {
      {0, 50000000, 1, 8u * 256 + 2},
      {2, 1000000, 1000000, (1u + 2 * 65 + 7) * 256 + 2},
      {1, 0x7fffffff, 3, (1u + 4 + 7) * 256 + 2},
  };
  for (const Case& c : cases) {
    lens->SetParameter(DescID(kLensGenType), GeData(c.type));
    lens->SetParameter(DescID(kLensGenSegments), GeData(c.segments));
    lens->SetParameter(DescID(kLensGenBendSteps), GeData(c.steps));
    Host::Evaluate(doc_);
    PolygonObject* poly = BuiltPolygons(lens);
    ASSERT_NE(poly, nullptr) << c.type;
    const auto report = CheckMesh(MeshOf(poly));
    EXPECT_EQ(report.points, c.points) << c.type;
    EXPECT_TRUE(models_test::IsClosedOutwardManifold(report)) << c.type;
  }
  EXPECT_TRUE(Host::Log("fatal").empty());
}

TEST_F(LensGeneratorObjects, AMeshThatCannotBeAllocatedBuildsNothingAndThrowsNothing) {
  BaseObject* lens = Insert(kLensGeneratorObjectId);
  lens->SetParameter(DescID(kLensGenSegments), GeData(Int32(256)));
  {
    // The mesh's point list (over 2000 points) cannot grow past 16 KiB.
    allocation_test::FailLargeAllocations heap(16384);
    Host::Evaluate(doc_);
    EXPECT_GT(allocation_test::FailLargeAllocations::Refused(), 0u);
  }
  EXPECT_EQ(lens->GetCache(), nullptr);
  EXPECT_TRUE(Host::Log("fatal").empty());
  Host::Evaluate(doc_);
  EXPECT_NE(BuiltPolygons(lens), nullptr);
}
