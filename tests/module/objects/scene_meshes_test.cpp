// Scene meshes on the host: polygon objects with their UVW tag from mesh triples, and the procedural
// body placed at its offset.
#include "mesh_checker.h"
#include "objects/scene_meshes.h"
#include "objects_test_support.h"

using namespace cinema;
using objects_test::MeshOf;

using SceneMeshes = objects_test::ObjectsTest;

// Turns small meshes into polygon objects and compares points, polygons, UVW tag and position with
// the input. The objects never enter a document, so each test frees what it builds. Input with no
// geometry gives null, and so does a failed allocation.
TEST_F(SceneMeshes, PolygonObjectCopiesTheMeshAndLooksUpCornerUvwsByPointIndex) {
  vellum_core::SceneMesh mesh;
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  mesh.polygons = {{0, 1, 2, 3}, {0, 2, 7, 7}};  // the second holds an index out of range
  mesh.uvws = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  PolygonObject* op = BuildPolygonObject(mesh);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetPointR()[2], Vector(1, 1, 0));
  EXPECT_EQ(op->GetPolygonR()[1], CPolygon(0, 2, 7, 7));
  auto* uvw = static_cast<UVWTag*>(op->GetTag(Tuvw));
  ASSERT_NE(uvw, nullptr);
  ASSERT_EQ(uvw->GetDataCount(), 2);
  EXPECT_EQ(uvw->GetSlow(0).c, Vector(1, 1, 0));
  // Corner b of (0, 2, 7, 7) uses point 2 and gets its UVW. Corner c asks for point 7 of 4 and
  // gets a zero vector.
  EXPECT_EQ(uvw->GetSlow(1).b, Vector(1, 1, 0));
  EXPECT_EQ(uvw->GetSlow(1).c, Vector());
  EXPECT_EQ(cinema_test::Nodes::UpdateMessages(op), 1u);
  // Free takes a BaseObject* by reference, so a PolygonObject* cannot be passed directly.
  BaseObject* doomed = op;
  BaseObject::Free(doomed);

  mesh.uvws.pop_back();  // UVs that do not match the points are left out
  op = BuildPolygonObject(mesh);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetTag(Tuvw), nullptr);
  doomed = op;
  BaseObject::Free(doomed);

  EXPECT_EQ(BuildPolygonObject(vellum_core::SceneMesh{}), nullptr);
  cinema_test::Faults::Arm("PolygonObject.Alloc");
  EXPECT_EQ(BuildPolygonObject(mesh), nullptr);
}

TEST_F(SceneMeshes, ProceduralBodyIsABoxWithAtlasUvsAtTheOffset) {
  vellum_core::ProceduralModel model;
  model.width = 80;
  model.height = 40;
  model.depth = 110;
  PolygonObject* body = CreateProceduralBodyObject(model, Vector(1, 2, 3));
  ASSERT_NE(body, nullptr);
  // Six faces with four points each; none are shared, so every face can have its own UVs.
  EXPECT_EQ(body->GetPointCount(), 24);
  EXPECT_EQ(body->GetPolygonCount(), 6);
  EXPECT_EQ(body->GetMl().off, Vector(1, 2, 3));
  EXPECT_NE(body->GetTag(Tuvw), nullptr);
  const auto report = models_test::CheckMesh(MeshOf(body));
  // The box ignores the offset, which sits in the object's matrix alone.
  EXPECT_TRUE(models_test::HasBoundingBox(report, {-40, -20, 0}, {40, 20, 110}, 1e-9));
  BaseObject* doomed = body;
  BaseObject::Free(doomed);

  model.depth = 0;
  EXPECT_EQ(CreateProceduralBodyObject(model, Vector()), nullptr);
}
