// The report self-test's rig checks: every stacked projector of the loaded scene against the
// machines its generated cache really holds (a built machine is a direct child of the cache root
// whose container carries its slot under 60020 and 60021). Relies on the host's objects and the
// self-test log. Main thread.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "report/model/report_scene_data.h"
#include "report/selftest/selftest_log.h"

namespace cinema {

// "<label>.<row>,<column>", numbers in plain decimal (P2, row 0, column 1: "P2.0,1").
std::string BuiltMachineName(const std::string& label, Int32 row, Int32 column);

// Pairs objects[i] with scene.projectors[i] while both lists have an i, skips entries with fewer
// than two rig machines, and per rig appends ": the rig has been built" (alone and failed without a
// generated cache), four lines per built machine (one failed line for a machine whose slot no table
// line has) and the closing count line. Tolerances are strict; a distance that is not a number
// fails. Reads the objects only.
void CheckBuiltRigs(TestLog& log, const std::vector<BaseObject*>& objects, const RbSceneData& scene);

}  // namespace cinema
