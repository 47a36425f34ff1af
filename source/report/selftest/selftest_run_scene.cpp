// The self-test's synthetic scene snapshot and the note lines that print a read scene: its summary,
// one line per projector and one per machine of a rig. Host-free.
#include <string>

#include "report/model/report_number_text.h"
#include "report/selftest/selftest_run.h"

namespace cinema {

namespace {

// Holds a fixed scene as two constant tables and turns scenes into text for the log.
// MakeSelfTestScene joins the tables: each projector row becomes an entry with a label numbered by
// its position, collects the machine rows that point at it and adds its own camera choice. The
// note functions work on any scene, synthetic or read from a document, and build one line from the
// fields they are given. Nothing is kept between calls, so the same scene gives the same text.
struct SyntheticProjector {
  const char* model;
  double lumens;
  int width, height;
  double throwMin, throwMax;
  double power;
  double x, y, z;
  double tilt;
  double heading, pitch, bank;
  double throwDistance;
  double imageWidth, imageHeight;
  double lux;
  const char* group;
  int rows, columns;
  double shiftH, shiftV;
  bool fits;
  bool imageCircle;
};

// Values are matched to fields by position, so a new field must be placed alike in the struct and
// in every row. Row order fixes the labels P1 to P4 and the numbers kMachines refers to. The
// figures agree with each other: P4 throws 850 onto a width of 1000, a ratio of 0.85 within its
// 0.75 to 0.95, and tilt equals pitch in every row.
const SyntheticProjector kProjectors[] = {
    {"PX-30K Laser", 30000, 3840, 2400, 2.9, 4.2, 1150, -600, 300, 4200, 4.1, 0, 4.1, 0, 4200, 1300, 810, 192,
     "S1 left", 2, 1, 12, 18.5, true, true},
    {"PX-30K Laser", 30000, 3840, 2400, 2.9, 4.2, 1150, 600, 300, 4200, 4.1, 0, 4.1, 0, 4200, 1300, 810, 192,
     "S1 right", 1, 2, -12, 18.5, false, true},
    {"PX-20K Laser", 20000, 3840, 2400, 4.2, 7.0, 850, 1800, 300, 3800, 11.7, 0, 11.7, 0, 3860, 800, 500, 178, "S2",
     1, 1, 0, 0, true, false},
    {"PX-12K Laser", 12000, 1920, 1200, 0.75, 0.95, 480, 0, 850, 900, -90, 0, -90, 0, 850, 1000, 625, 200, "S3", 1,
     1, 0, 0, true, false},
};

struct SyntheticMachine {
  int projector;  // 0-based
  int index, row, column;
  double offsetH, offsetV;
  double shiftH, shiftV;
  bool runsOut;
  double lands;
  bool shortH, shortV;
};

// Only the two stacked projectors have rows here, so P3 and P4 get an empty machine list. The
// third row goes with P2's shared shift that does not fit: it runs out, and its note line ends in
// "lands 25.5 cm off H short".
const SyntheticMachine kMachines[] = {
    {0, 0, 0, 0, 0, -21, 12, 23.66, false, 0, false, false},
    {0, 1, 1, 0, 0, 21, 12, 13.33, false, 0, false, false},
    {1, 0, 0, 0, -45, 0, -15, 18.5, true, 25.5, true, false},
    {1, 1, 0, 1, 45, 0, -5.07, 18.5, false, 0, false, false},
};

}  // namespace

RbSceneData MakeSelfTestScene() {
  RbSceneData scene;
  scene.documentName = "selftest_synthetic.scene.json";
  scene.catalogueStamp = "2026.09";
  scene.cameras = {{"top", "Camera: top view", "Top view", 0, 0},
                   {"view", "Camera: current viewport", "Viewport", 0, 0},
                   {"cam:audience", "Camera: audience view", "Audience view", 0, 0}};
  // Raised before use, so it is 1-based for labels and camera ids, while the machine table counts
  // from 0.
  int n = 0;
  for (const SyntheticProjector& values : kProjectors) {
    ++n;
    RbSceneProjector p;
    p.label = "P" + std::to_string(n);
    p.objectName = "Projector " + p.label;
    p.cameraId = "proj:design" + std::to_string(n);
    p.custom = false;
    p.modelName = values.model;
    p.lumens = values.lumens;
    p.rows = values.rows;
    p.columns = values.columns;
    p.resolutionWidth = values.width;
    p.resolutionHeight = values.height;
    p.throwRatioMin = values.throwMin;
    p.throwRatioMax = values.throwMax;
    p.power = values.power;
    p.x = values.x;
    p.y = values.y;
    p.z = values.z;
    p.hasDirection = true;
    p.tilt = values.tilt;
    p.heading = values.heading;
    p.pitch = values.pitch;
    p.bank = values.bank;
    p.throwDistance = values.throwDistance;
    p.imageWidth = values.imageWidth;
    p.imageHeight = values.imageHeight;
    p.lux = values.lux;
    p.groupName = values.group;
    p.active = true;
    p.projecting = true;
    p.shiftH = values.shiftH;
    p.shiftV = values.shiftV;
    p.sharedShiftFits = values.fits;
    p.imageCircleKnown = values.imageCircle;
    for (const SyntheticMachine& m : kMachines) {
      // Keeps the machines in table order. For P2, n is 2 and the rows with projector 1 are taken.
      if (m.projector != n - 1) continue;
      RbRigMachine machine;
      machine.index = m.index;
      machine.row = m.row;
      machine.column = m.column;
      machine.slotOffsetH = m.offsetH;
      machine.slotOffsetV = m.offsetV;
      machine.shiftH = m.shiftH;
      machine.shiftV = m.shiftV;
      machine.runsOut = m.runsOut;
      machine.residualDistance = m.lands;
      // Each machine takes the projector's direction, which makes the synthetic rigs parallel.
      machine.heading = p.heading;
      machine.pitch = p.pitch;
      machine.bank = p.bank;
      machine.outOfReachH = m.shortH;
      machine.outOfReachV = m.shortV;
      p.machines.push_back(machine);
    }
    // Uses the id already stored in the projector, so the two stay linked. These follow the three
    // fixed choices, giving seven in all, and carry the projector's resolution where the fixed
    // ones have 0 x 0.
    scene.cameras.push_back({p.cameraId, "Camera: from " + p.label, "From " + p.label, p.resolutionWidth,
                             p.resolutionHeight});
    // Stores a copy, so it has to come after the machines have been added.
    scene.projectors.push_back(p);
  }
  return scene;
}

std::string MachineLetters(int index) {
  std::string letters;
  // Bijective base 26: after "z" come the two-letter names, after "zz" the three-letter ones.
  for (long long n = static_cast<long long>(index) + 1; n > 0; n = (n - 1) / 26) {
    // The last letter is found first, hence the insertion at the front. Index 27 starts with n =
    // 28: 27 % 26 = 1 gives "b", 27 / 26 = 1 gives "a", and the result is "ab". The wide type
    // keeps the + 1 from overflowing at the largest index.
    letters.insert(letters.begin(), static_cast<char>('a' + (n - 1) % 26));
  }
  return letters;
}

std::string SelfTestSceneNote(const RbSceneData& scene) {
  return "scene: " + std::to_string(scene.projectors.size()) + " projector(s), " +
         std::to_string(scene.cameras.size()) + " camera choice(s), database " +
         (scene.catalogueStamp.empty() ? std::string("unknown") : TestLineText(scene.catalogueStamp));
}

namespace {

// Shared by the projector and machine lines so that both print shifts alike; the values are
// already percentages and are not scaled.
std::string ShiftText(double h, double v) { return " | shift " + RbFixed(h, 2) + " / " + RbFixed(v, 2) + " %"; }

}  // namespace

std::string SelfTestProjectorLine(const RbSceneProjector& p) {
  std::string line = TestLineText(p.label) + " " + TestLineText(p.objectName);
  line += " | " + TestLineText(p.brandName) + " " + TestLineText(p.modelName) + " | " + TestLineText(p.lensName);
  line += " | " + std::to_string(p.resolutionWidth) + "x" + std::to_string(p.resolutionHeight);
  line += " | lux " + RbFixed(p.lux, 0);
  line += " | tilt " + RbFixed(p.tilt, 1);
  line += " | lens " + TestTripleText(Vector(p.x, p.y, p.z)) + " cm";
  line += " | HPB " + TestTripleText(Vector(p.heading, p.pitch, p.bank));
  line += ShiftText(p.shiftH, p.shiftV);
  line += " | rig " + std::to_string(p.rows) + "x" + std::to_string(p.columns);
  // The fit is printed for single projectors too: P2 ends in "rig 1x2 does not fit", P3 in "rig
  // 1x1 fits, no image circle".
  line += p.sharedShiftFits ? " fits" : " does not fit";
  if (!p.imageCircleKnown) line += ", no image circle";
  return line;
}

std::string SelfTestMachineLine(const RbSceneProjector& p, const RbRigMachine& m) {
  std::string line = "  " + TestLineText(p.label) + "." + MachineLetters(m.index);
  line += " slot " + std::to_string(m.row) + "," + std::to_string(m.column);
  line += " | offset " + RbFixed(m.slotOffsetH, 1) + " / " + RbFixed(m.slotOffsetV, 1);
  line += " | lens " + TestTripleText(Vector(m.x, m.y, m.z)) + " cm";
  line += " | HPB " + TestTripleText(Vector(m.heading, m.pitch, m.bank));
  line += ShiftText(m.shiftH, m.shiftV);
  // The distance depends on runsOut alone; the two short marks have their own flags and can appear
  // without it.
  if (m.runsOut) line += " | lands " + RbFixed(m.residualDistance, 1) + " cm off";
  if (m.outOfReachH) line += " H short";
  if (m.outOfReachV) line += " V short";
  return line;
}

}  // namespace cinema
