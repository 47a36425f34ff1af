// Shared fixtures of the report tests.
#include "report_test_support.h"

#include <stb_image_write.h>

#include <array>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace report_test {

using namespace cinema;

// Builds the data the report tests share and wraps the file, process and search helpers around
// them. A scene grows in a fixed order: MakeProjector gives defaults derived from the place,
// MakeRig copies position, angles and image size into machine records, and AddCameraChoices copies
// labels, ids and resolutions from the finished projectors. A later change to a projector does not
// reach those copies. The PDF checks run external command-line tools and read their output through
// a pipe.
RbSceneProjector MakeProjector(int place) {
  RbSceneProjector p;
  p.label = "P" + std::to_string(place);
  p.objectName = "Projector " + std::to_string(place);
  p.cameraId = "proj:" + ObjectHexId(0xA000u + static_cast<unsigned>(place));
  p.brandName = "Lumora";
  p.modelName = "LX-" + std::to_string(place * 10);
  p.lensName = "Standard zoom";
  p.lumens = 20000;
  p.resolutionWidth = 1920;
  p.resolutionHeight = 1200;
  p.throwRatioMin = 1.2;
  p.throwRatioMax = 1.8;
  p.power = 450;
  p.x = 150.0 * place;
  p.y = 600;
  p.z = -1200;
  p.heading = 12.5 * place;
  p.pitch = -8;
  p.throwDistance = 1800;
  p.imageWidth = 1200;
  p.imageHeight = 750;
  p.lux = 1250;
  p.imageCircleKnown = true;
  return p;
}

// Replaces earlier machines, numbering them row by row. Position, angles and a non-zero image size
// must be set on the projector beforehand. The offsets go straight onto x and y, whatever the
// heading.
void MakeRig(RbSceneProjector& p, int rows, int columns, double rowPitch, double columnPitch) {
  p.rows = rows;
  p.columns = columns;
  p.machines.clear();
  int index = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      RbRigMachine m;
      m.index = index++;
      m.row = r;
      m.column = c;
      // Centres the slots on the projector. Two columns at a pitch of 120 give -60 and +60;
      // dividing by 2.0 keeps the half step that integer division would lose.
      m.slotOffsetH = columnPitch * (c - (columns - 1) / 2.0);
      m.slotOffsetV = rowPitch * (r - (rows - 1) / 2.0);
      m.x = p.x + m.slotOffsetH;
      m.y = p.y + m.slotOffsetV;
      m.z = p.z;
      // An offset of half the image width yields 100. For the demo rig, 60 / 1200 * 200 gives a
      // shift of 10.
      m.shiftH = m.slotOffsetH / p.imageWidth * 200;
      m.shiftV = m.slotOffsetV / p.imageHeight * 200;
      m.heading = p.heading;
      m.pitch = p.pitch;
      m.bank = p.bank;
      p.machines.push_back(m);
    }
  }
}

// Appends without clearing, so call it once per scene, after the projectors are complete.
void AddCameraChoices(RbSceneData& scene, int sceneCameras) {
  scene.cameras.push_back({"top", "Camera: top view", "Top view", 0, 0});
  scene.cameras.push_back({"view", "Camera: current viewport", "Viewport", 0, 0});
  for (int i = 1; i <= sceneCameras; ++i) {
    const std::string name = "Cam" + std::to_string(i);
    // Scene cameras count from 0xC000 and projectors from 0xA000, which keeps the two sets of keys
    // apart in small scenes.
    scene.cameras.push_back({"cam:" + ObjectHexId(0xC000u + static_cast<unsigned>(i)), "Camera: " + name, name, 0, 0});
  }
  for (const RbSceneProjector& p : scene.projectors) {
    scene.cameras.push_back({p.cameraId, "Camera: from " + p.label + " " + kMiddot + " " + p.objectName,
                             "From " + p.label, p.resolutionWidth, p.resolutionHeight});
  }
}

RbSceneData DemoScene() {
  RbSceneData scene;
  scene.documentName = "hall.c4d";
  scene.catalogueStamp = "2026.11.3";

  RbSceneProjector facade = MakeProjector(1);
  facade.groupName = "Facade";
  RbSceneProjector tower = MakeProjector(2);
  tower.groupName = "Facade";
  tower.lumens = 31000;
  tower.power = 1900;
  MakeRig(tower, 2, 2, 44, 120);
  tower.sharedShiftFits = false;
  // Index 3 exists only after MakeRig has filled the 2 x 2 rig; it is row 1, column 1, the last
  // slot.
  tower.machines[3].runsOut = true;
  tower.machines[3].outOfReachH = true;
  tower.machines[3].residualDistance = 8.83;
  RbSceneProjector floor = MakeProjector(3);
  // The third projector covers the sparse case: no brand, no lens name and a power below zero.
  floor.brandName.clear();
  floor.modelName = "Custom projector";
  floor.custom = true;
  floor.power = -1;
  floor.lensName.clear();
  floor.resolutionWidth = 3840;
  floor.resolutionHeight = 2160;
  floor.lux = 640;
  floor.pitch = -90;

  // The list takes copies, so edits to the three locals have to come before this line.
  scene.projectors = {facade, tower, floor};
  AddCameraChoices(scene, 1);
  return scene;
}

namespace {

// The JPEG encoder may deliver its output in several pieces, hence appending to the string behind
// `context`.
void AppendToString(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string MakeJpeg(int width, int height, double hue) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* px = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      // The lower bound of 1 avoids dividing by zero for a picture one pixel wide; the next line
      // does the same for height.
      const double u = static_cast<double>(x) / std::max(1, width - 1);
      const double v = static_cast<double>(y) / std::max(1, height - 1);
      // With hue between 0 and 1 the products stay within 0 to 255. A value beyond that range
      // could not be converted to a byte with a defined result.
      px[0] = static_cast<unsigned char>(255 * (0.3 + 0.7 * u) * (1 - hue * 0.6));
      px[1] = static_cast<unsigned char>(255 * (0.2 + 0.6 * v));
      px[2] = static_cast<unsigned char>(255 * (0.4 + 0.6 * hue) * (1 - 0.5 * u));
    }
  }
  std::string jpeg;
  stbi_write_jpg_to_func(AppendToString, &jpeg, width, height, 3, pixels.data(), 85);
  return jpeg;
}

std::filesystem::path OutputFolder() {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "report";
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path ScratchFolder(const std::string& name) {
  // The process id keeps test programs running at the same time apart. Within one process, reusing
  // a name wipes the earlier folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("kestrove-report-tests-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The path is put in single quotes for the shell, so it must not contain one itself. If the pipe
// cannot be opened, `output` keeps its old text.
bool QpdfCheck(const std::filesystem::path& pdf, std::string& output) {
  const std::string command = "qpdf --check '" + pdf.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  std::array<char, 512> buffer{};
  output.clear();
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = ::pclose(pipe);
  // Both conditions count: a zero exit status and the sentence qpdf prints for a file without
  // errors. A missing qpdf therefore fails the check.
  return status == 0 && output.find("No syntax or stream encoding errors found") != std::string::npos;
}

std::string PdfInfoField(const std::filesystem::path& pdf, const std::string& field) {
  const std::string command = "pdfinfo -enc UTF-8 '" + pdf.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string output;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  if (::pclose(pipe) != 0) return "";
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // The field name must start the line and be followed directly by the colon, so "Title" does
    // not match a longer name or text inside a value.
    if (line.rfind(field + ":", 0) != 0) continue;
    const size_t value = line.find_first_not_of(' ', field.size() + 1);
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "";
}

// A final line feed adds no empty line: "a\nb\n" gives two lines, and empty text gives none. Blank
// lines in between are kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool WithFileSizeCap(long bytes, const std::function<void()>& action) {
  rlimit saved{};
  if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  rlimit capped = saved;
  capped.rlim_cur = static_cast<rlim_t>(bytes);
  // The signal's default action ends the process, so it is ignored before the cap takes effect and
  // restored after the cap is lifted.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  if (setrlimit(RLIMIT_FSIZE, &capped) != 0) {
    std::signal(SIGXFSZ, previous);
    return false;
  }
  // The cap and the signal setting apply to the whole process and are undone by the lines below,
  // so the action has to return normally.
  action();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  return true;
}

// The pointers refer to elements of `ops`; they hold as long as that vector lives and is not
// resized.
std::vector<const RbPageOp*> OpsOfKind(const std::vector<RbPageOp>& ops, int kind) {
  std::vector<const RbPageOp*> found;
  for (const RbPageOp& op : ops) {
    if (op.kind == kind) found.push_back(&op);
  }
  return found;
}

// Returns the first exact match in drawing order, or null when there is none.
const RbPageOp* FindText(const std::vector<RbPageOp>& ops, const std::string& text) {
  for (const RbPageOp& op : ops) {
    if (op.kind == kRbOpText && op.text == text) return &op;
  }
  return nullptr;
}

}  // namespace report_test
