// The long report that the layout benchmark times and that the report tests hold to the same
// pages and bytes: 200 projectors, 40 of them rigs of 50 machines (2,000 rig rows), 100 text
// blocks, the surfaces and power tables and a frame block; some 75 pages.
#pragma once

#include "report/model/report_document.h"
#include "report/model/report_scene_data.h"

namespace report_bench {

// 200 projectors; P10 to P49 are rigs of 50 machines stacked in one column.
cinema::RbSceneData LongReportScene();

// 100 text blocks, the rig table of the scene on a new page, surfaces, power and a frame block.
cinema::RbReport LongReport();

}  // namespace report_bench
