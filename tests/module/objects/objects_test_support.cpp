// Shared set-up of the object tests.
#include "objects_test_support.h"

#include "objects/frame.h"
#include "objects/lens_generator.h"
#include "objects/openbox.h"
#include "objects/projector_builder.h"
#include "objects/sonde_generator.h"
#include "shader/projectortexture_shader.h"

namespace objects_test {

using namespace cinema;

// Prepares a host with one document for each object test and turns what a generator built into
// data a test can check. Types are registered before anything is allocated. BuiltPolygons fetches
// the polygon object from a generator's cache, and MeshOf copies it into a scene mesh.
void ObjectsTest::SetUp() {
  cinema_test::Host::Reset();
  cinema_test::Host::SetPluginPath(KESTROVE_SOURCE_DIR);
  // A fatal failure here leaves SetUp at once, and GoogleTest then skips the test body.
  ASSERT_TRUE(RegisterOpenBox());
  ASSERT_TRUE(RegisterLensGenerator());
  ASSERT_TRUE(RegisterFrame());
  ASSERT_TRUE(RegisterSondeObject());
  ASSERT_TRUE(RegisterProjectorBuilder());
  ASSERT_TRUE(RegisterProjectorDbTextureShader());
  doc_ = BaseDocument::Alloc();
  InsertBaseDocument(doc_);
}

void ObjectsTest::TearDown() { cinema_test::Host::Reset(); }

BaseObject* ObjectsTest::Insert(Int32 type) {
  BaseObject* op = BaseObject::Alloc(type);
  EXPECT_NE(op, nullptr);
  if (op) doc_->InsertObject(op);
  return op;
}

vellum_core::SceneMesh MeshOf(const BaseObject* op) {
  vellum_core::SceneMesh mesh;
  // The type check must come before the cast below, and other objects give an empty mesh.
  if (!op || op->GetType() != 5100) return mesh;
  const auto* poly = static_cast<const PolygonObject*>(op);
  for (Int32 i = 0; i < poly->GetPointCount(); ++i) {
    const Vector& p = poly->GetPointR()[i];
    mesh.points.push_back({p.x, p.y, p.z});
  }
  for (Int32 i = 0; i < poly->GetPolygonCount(); ++i) {
    const CPolygon& p = poly->GetPolygonR()[i];
    mesh.polygons.push_back({p.a, p.b, p.c, p.d});
  }
  return mesh;
}

PolygonObject* BuiltPolygons(BaseObject* generator) {
  BaseObject* cache = generator ? generator->GetCache() : nullptr;
  // A generator that built nothing has no cache and gives null.
  return cache && cache->GetType() == 5100 ? static_cast<PolygonObject*>(cache) : nullptr;
}

}  // namespace objects_test
