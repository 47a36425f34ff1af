// Scene meshes: host polygon objects from a mesh triple (points, polygons, per-point UVWs) and the
// polygon body of a procedural casing with its unfolded texture atlas.
#pragma once

#include "cinema/cinema.h"
#include "catalogue/procedural_model.h"
#include "models/scene_mesh.h"

namespace cinema {

// A new polygon object holding the mesh's points and polygons as they are; with one UVW per point,
// a UVW tag whose corners come from the polygons' point indices (an index out of range gives zero).
// Sends MSG_UPDATE. Null when the mesh has no points or no polygons, or the host fails; a UVW tag
// that cannot be made is left out.
PolygonObject* BuildPolygonObject(const vellum_core::SceneMesh& mesh);

// The box body of a scene-space (centimetre) model with its atlas UVs, placed at `offset`; null when
// a size is not a positive finite number or the host fails.
PolygonObject* CreateProceduralBodyObject(const vellum_core::ProceduralModel& model, const Vector& offset);

}  // namespace cinema
