// The demo report: a filled header, five sections and every block kind but All VPs view, with its
// frames pointed at the scene's own projectors and cameras. Reads only the snapshot's projector
// and camera-choice lists.
#pragma once

#include <string>

#include "report/model/report_document.h"
#include "report/model/report_scene_data.h"

namespace cinema {

// A fresh report (ids 1 to 14, next id 15) whose version ends with today's local date.
RbReport MakeDemoReport(const RbSceneData& scene);

// "5 March 2027": day without leading zero, English month name (index 0 to 11, clamped), year.
std::string ReportDateText(int day, int monthIndex, int year);

}  // namespace cinema
