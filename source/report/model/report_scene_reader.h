// Reads the report's scene snapshot from a host document: projectors with their catalogue values,
// rigs, placement and state, and the cameras a report frame can look through. Main thread of the
// caller; changes nothing in the document.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "report/model/report_scene_data.h"

namespace cinema {

// The whole snapshot; a null document gives an empty one.
RbSceneData ReadSceneData(BaseDocument* document);

// Appends every camera object of the tree that starts at `first`, depth first: an object, then its
// children, then its next sibling. Map cameras (IsMapCamera) are left out; objects below them are
// still visited.
void CollectReportCameras(BaseObject* first, std::vector<BaseObject*>& cameras);

}  // namespace cinema
