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

// Builds the probe by evaluating the document, then reads mesh and tags from the generator's
// result. Its display switches live in the object's container, where an absent entry and one set
// to false mean different things: loading fills in the first and keeps the second. The second test
// sends the load message by hand to show this.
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
  // Compares the whole list, so an extra tag or another order fails too.
  EXPECT_EQ(tags, (std::vector<Int32>{5613, 5637, Tphong}));
  // Phong at 40 degrees; compositing 1000 to 1002 off; display 1007, 1000 = 4 and 1013 on.
  struct TagValue {
    Int32 tag, id;
    Int32 type;
    double value;
  };
  const TagValue values[] = {{Tphong, 1001, DA_LONG, 1},  {Tphong, 1002, DA_REAL, 0.6981317007977318},
                             {5637, 1000, DA_LONG, 0},    {5637, 1001, DA_LONG, 0},
                             {5637, 1002, DA_LONG, 0},    {5613, 1007, DA_LONG, 1},
                             {5613, 1000, DA_LONG, 4},    {5613, 1013, DA_LONG, 1}};
  for (const TagValue& v : values) {
    const BaseContainer* data = poly->GetTag(v.tag)->GetDataInstance();
    // An absent entry would read as 0 and pass for the values expected to be off, so its presence
    // is checked first, then its stored type.
    ASSERT_NE(data->GetData(v.id), nullptr) << v.tag << " " << v.id;
    EXPECT_EQ(data->GetType(v.id), v.type) << v.tag << " " << v.id;
    if (v.type == DA_REAL) EXPECT_DOUBLE_EQ(data->GetFloat(v.id), v.value) << v.tag << " " << v.id;
    else EXPECT_EQ(data->GetInt32(v.id), static_cast<Int32>(v.value)) << v.tag << " " << v.id;
  }

  // The cache is not left empty: a single object takes the mesh's place.
  sonde->SetParameter(DescID(kSondeProbeMesh), GeData(false));
  Host::Evaluate(doc_);
  ASSERT_NE(sonde->GetCache(), nullptr);
  EXPECT_EQ(sonde->GetCache()->GetType(), 5140);
}

TEST_F(SondeObjects, LoadingAnOlderSceneSwitchesMissingDisplayOptionsOn) {
  BaseObject* sonde = Insert(kSondeObjectId);
  BaseContainer* bc = sonde->GetDataInstance();
  // One switch is removed and another set to false, so the load step has one of each case to tell
  // apart.
  bc->RemoveData(kSondeShowLux);
  bc->SetBool(kSondeShowDistance, false);
  DocumentInfoData info;
  info.type = MSG_DOCUMENTINFO_TYPE_LOAD;
  info.doc = doc_;
  sonde->Message(MSG_DOCUMENTINFO, &info);
  EXPECT_TRUE(bc->GetBool(kSondeShowLux));
  EXPECT_FALSE(bc->GetBool(kSondeShowDistance));  // a value present stays
}
