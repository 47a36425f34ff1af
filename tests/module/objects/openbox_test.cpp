// The OpenBox on the host: the slide's "diapo" selection and UVs in both orientations, the beam of a
// long throw, and no object for sizes that cannot be built.
#include <cmath>

#include "mesh_checker.h"
#include "objects/openbox.h"
#include "objects_test_support.h"

using namespace cinema;
using cinema_test::Host;
using models_test::CheckMesh;
using objects_test::BuiltPolygons;
using objects_test::MeshOf;

using OpenBoxObjects = objects_test::ObjectsTest;

TEST_F(OpenBoxObjects, OpenBoxGivesTheSlideItsSelectionAndUvs) {
  BaseObject* box = Insert(kOpenBoxObjectId);
  Host::Evaluate(doc_);
  PolygonObject* poly = BuiltPolygons(box);
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->GetPointCount(), 16);
  EXPECT_EQ(poly->GetPolygonCount(), 10);
  const Int32 last = poly->GetPolygonCount() - 1;
  // The beam runs along -Z: the slide lies in the plane z = -100.
  const CPolygon& slide = poly->GetPolygonR()[last];
  for (Int32 idx : {slide.a, slide.b, slide.c, slide.d}) EXPECT_DOUBLE_EQ(poly->GetPointR()[idx].z, -100);
  auto* sel = static_cast<SelectionTag*>(poly->GetTag(Tpolygonselection));
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->GetName(), String("diapo"));
  EXPECT_EQ(sel->GetBaseSelect()->GetAll(), std::vector<Int32>{last});
  auto* uvw = static_cast<UVWTag*>(poly->GetTag(Tuvw));
  ASSERT_NE(uvw, nullptr);
  ASSERT_EQ(uvw->GetDataCount(), poly->GetPolygonCount());
  EXPECT_EQ(uvw->GetSlow(0), UVWStruct{});
  const UVWStruct s = uvw->GetSlow(last);
  EXPECT_EQ(s.a, Vector(0, 1, 0));
  EXPECT_EQ(s.b, Vector(1, 1, 0));
  EXPECT_EQ(s.c, Vector(1, 0, 0));
  EXPECT_EQ(s.d, Vector(0, 0, 0));

  // Camera inside turns the slide; each corner of the image keeps its UV.
  box->SetParameter(DescID(kOpenBoxCameraInside), GeData(true));
  Host::Evaluate(doc_);
  poly = BuiltPolygons(box);
  ASSERT_NE(poly, nullptr);
  const UVWStruct t = static_cast<UVWTag*>(poly->GetTag(Tuvw))->GetSlow(last);
  EXPECT_EQ(t.a, Vector(0, 1, 0));
  EXPECT_EQ(t.b, Vector(0, 0, 0));
  EXPECT_EQ(t.c, Vector(1, 0, 0));
  EXPECT_EQ(t.d, Vector(1, 1, 0));
}

TEST_F(OpenBoxObjects, OpenBoxWithoutSlideHasNoTagsAndALongThrowHasTheBeam) {
  BaseObject* box = Insert(kOpenBoxObjectId);
  box->SetParameter(DescID(kOpenBoxSlide), GeData(false));
  box->SetParameter(DescID(kOpenBoxHeight), GeData(50.0));
  box->SetParameter(DescID(kOpenBoxDistance), GeData(1000.0));
  Host::Evaluate(doc_);
  PolygonObject* poly = BuiltPolygons(box);
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->GetPointCount(), 16);
  EXPECT_EQ(poly->GetPolygonCount(), 13);
  EXPECT_EQ(poly->GetFirstTag(), nullptr);
  const auto report = CheckMesh(MeshOf(poly));
  EXPECT_TRUE(models_test::IsConsistentlyOriented(report));
  EXPECT_NEAR(report.min[2], -1000, 1e-9);

  box->SetParameter(DescID(kOpenBoxWidth), GeData(-1.0));
  Host::Evaluate(doc_);
  EXPECT_EQ(box->GetCache(), nullptr);
}
