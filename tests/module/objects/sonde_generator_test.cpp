// The Sonde on the host: the closed probe mesh with its three tags, an empty null when the mesh is
// switched off, and the display switches an older scene lacks set on after loading.
#include "mesh_checker.h"
#include "objects/sonde_generator.h"
#include "objects_test_support.h"

using namespace cinema;
using cinema_test::Host;
using objects_test::BuiltPolygons;
using objects_test::MeshOf;

using SondeObjects = objects_test::ObjectsTest;

TEST_F(SondeObjects, BuildsTheClosedProbeWithItsTags) {
  BaseObject* sonde = Insert(kSondeObjectId);
  EXPECT_FALSE(sonde->GetDataInstance()->GetBool(kSondeAlwaysReadout));
  EXPECT_TRUE(sonde->GetDataInstance()->GetBool(kSondeOcclusion));
  Host::Evaluate(doc_);
  PolygonObject* poly = BuiltPolygons(sonde);
  ASSERT_NE(poly, nullptr);
  const auto report = models_test::CheckMesh(MeshOf(poly));
  EXPECT_EQ(report.points, 257u);
  EXPECT_EQ(report.polygons, 264u);
  EXPECT_EQ(report.triangles, 18u);
  EXPECT_TRUE(models_test::IsClosedOutwardManifold(report));
  std::vector<Int32> tags;
  for (BaseTag* t = poly->GetFirstTag(); t; t = t->GetNext()) tags.push_back(t->GetType());
  EXPECT_EQ(tags, (std::vector<Int32>{5613, 5637, Tphong}));
  EXPECT_EQ(poly->GetTag(5613)->GetDataInstance()->GetInt32(1000), 4);

  sonde->SetParameter(DescID(kSondeProbeMesh), GeData(false));
  Host::Evaluate(doc_);
  ASSERT_NE(sonde->GetCache(), nullptr);
  EXPECT_EQ(sonde->GetCache()->GetType(), 5140);
}

TEST_F(SondeObjects, LoadingAnOlderSceneSwitchesMissingDisplayOptionsOn) {
  BaseObject* sonde = Insert(kSondeObjectId);
  BaseContainer* bc = sonde->GetDataInstance();
  bc->RemoveData(kSondeShowLux);
  bc->SetBool(kSondeShowDistance, false);
  DocumentInfoData info;
  info.type = MSG_DOCUMENTINFO_TYPE_LOAD;
  info.doc = doc_;
  sonde->Message(MSG_DOCUMENTINFO, &info);
  EXPECT_TRUE(bc->GetBool(kSondeShowLux));
  EXPECT_FALSE(bc->GetBool(kSondeShowDistance));  // a value present stays
}
