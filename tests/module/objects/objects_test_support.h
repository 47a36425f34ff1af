// Shared set-up of the object tests: a reset host with the model objects and the Projector DB
// Texture shader registered, descriptions read from the source tree, and a polygon object read
// back as a scene mesh for the mesh checker.
#pragma once

#include <gtest/gtest.h>

#include "cinema/cinema.h"
#include "host_control.h"
#include "models/scene_mesh.h"

namespace objects_test {

// Host reset, plugin path at the source tree, the objects and the shader registered, and one
// active document.
class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new object of the type inserted as the document's first object.
  cinema::BaseObject* Insert(cinema::Int32 type);
  cinema::BaseDocument* doc_ = nullptr;
};

// Points, polygons and no UVWs of a polygon object.
vellum_core::SceneMesh MeshOf(const cinema::BaseObject* op);

// The polygon object a generator built (its cache root), or null.
cinema::PolygonObject* BuiltPolygons(cinema::BaseObject* generator);

}  // namespace objects_test
