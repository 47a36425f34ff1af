// Rig checks: each built machine of a stacked projector's generated cache against its table line
// (lens exit, orientation, direction) and the closing count of built machines against table lines.
#include "report/selftest/selftest_rigs.h"

#include <algorithm>
#include <cmath>

#include "projector/projector_params.h"

namespace cinema {
namespace {

// Walks the direct children of a rig's generated cache, reads the slot each built machine carries
// and looks up the table line with that slot. CheckBuiltRigs chooses the projectors and hands each
// to CheckRig, which logs position, axes and direction per machine and compares the totals at the
// end. Results go only into the log, and a failed check does not stop the ones after it, except
// that a rig without a cache or a machine without a line has nothing more to compare.
constexpr double kLensExitTolerance = 0.5;   // cm
constexpr double kParallelTolerance = 1e-6;  // length of an axis's difference from the unit axis
constexpr double kHpbTolerance = 0.001;      // degrees

// Strict: a distance that is not a number fails.
bool Below(double distance, double tolerance) { return distance < tolerance; }

double Distance(const Vector& a, const Vector& b) { return (a - b).GetLength(); }

// The last table line whose slot is the machine's, or null.
const RbRigMachine* FindLine(const RbSceneProjector& entry, Int32 row, Int32 column) {
  const RbRigMachine* line = nullptr;
  for (const RbRigMachine& machine : entry.machines)
    if (machine.row == row && machine.column == column) line = &machine;
  return line;
}

void CheckRig(TestLog& log, const BaseObject* object, const RbSceneProjector& entry) {
  const std::string label = TestLineText(entry.label);
  const BaseObject* cache = object ? object->GetCache() : nullptr;
  log.Check(cache != nullptr, label + ": the rig has been built");
  if (!cache) return;

  const Vector rigHpb(entry.heading, entry.pitch, entry.bank);
  int built = 0;
  for (const BaseObject* child = cache->GetDown(); child; child = child->GetNext()) {
    const BaseContainer* data = child->GetDataInstance();
    // Cache children without a slot entry are passed over: they count neither as machines nor as
    // failures.
    if (!data || data->FindIndex(kStackUnitIdFirst) < 0) continue;
    const Int32 row = data->GetInt32(kStackUnitIdFirst);
    const Int32 column = data->GetInt32(kStackUnitIdSecond);
    const std::string name = BuiltMachineName(label, row, column);

    const RbRigMachine* line = FindLine(entry, row, column);
    log.Check(line != nullptr, name + " built machine has a line in the table");
    if (!line) continue;

    const Vector tableExit(line->x, line->y, line->z);
    // The global offset is used, so the distance is measured in scene space and includes the rig's
    // own placement.
    const Vector cacheExit = child->GetMg().off;
    log.Check(Below(Distance(tableExit, cacheExit), kLensExitTolerance),
              name + " lens exit is where the cache puts it: table " + TestTripleText(tableExit) + " cache " +
                  TestTripleText(cacheExit));

    // Local axes leave out the rig's own rotation, so an unturned, unscaled machine has the unit
    // axes. Scale counts too: a v1 of length 1.001 is 0.001 off and fails.
    const Matrix& local = child->GetMl();
    const double skew = std::max({Distance(local.v1, Vector(1, 0, 0)), Distance(local.v2, Vector(0, 1, 0)),
                                  Distance(local.v3, Vector(0, 0, 1))});
    log.Check(Below(skew, kParallelTolerance), name + " stands parallel to the rig");

    const Vector lineHpb(line->heading, line->pitch, line->bank);
    // Compares the table's angles with the projector entry's; the built object's direction is
    // covered by the axis check above.
    log.Check(Below(Distance(lineHpb, rigHpb), kHpbTolerance),
              name + " points where the rig points: table HPB " + TestTripleText(lineHpb) + " rig HPB " +
                  TestTripleText(rigHpb));
    // Reached only by machines with a table line. With two lines and two machines, one in an
    // unlisted slot, this ends at 1 and the closing count fails as well.
    ++built;
  }
  const int lines = static_cast<int>(entry.machines.size());
  log.Check(built == lines, label + ": one built machine per table line (" + std::to_string(built) + " built, " +
                                std::to_string(lines) + " lines)");
}

}  // namespace

std::string BuiltMachineName(const std::string& label, Int32 row, Int32 column) {
  return label + "." + std::to_string(row) + "," + std::to_string(column);
}

void CheckBuiltRigs(TestLog& log, const std::vector<BaseObject*>& objects, const RbSceneData& scene) {
  // Pairing is by position, so both lists must be in the same order; the surplus of the longer one
  // is ignored.
  const size_t count = std::min(objects.size(), scene.projectors.size());
  for (size_t i = 0; i < count; ++i) {
    const RbSceneProjector& entry = scene.projectors[i];
    if (entry.machines.size() < 2) continue;
    CheckRig(log, objects[i], entry);
  }
}

}  // namespace cinema
