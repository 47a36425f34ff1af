// The example stage's geometry as its scene file gives it, for tests of the pictures the runner and
// the report write: world placements, the audience camera's view of a picture of any size, each
// projector's card centre on the screen, the mean brightness of a picture over a square of the
// screen, and a picture read from a file.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cinema/cinema.h"

namespace integration_test {

// An object's world placement: offset and axes.
struct Placement {
  cinema::Vector off, v1, v2, v3;
};

cinema::Vector JsonVector(const nlohmann::json& v);

// The world placement of the object named `name`, composed down from `parent` through `objects` and
// their children; false when no object has that name.
bool FindPlacement(const nlohmann::json& objects, const std::string& name, const Placement& parent, Placement& out);

// The stage of a scene file seen through its "Audience" camera (focal length 500 over aperture
// 1006, 36 / 36 when absent), and its "Screen" cube (size 1100) facing +Z.
struct StageView {
  Placement audience;
  double focal = 36, aperture = 36;
  double screenFront = 0;  // z of the screen's front face

  // False with `error` when the camera or the screen is missing.
  bool Read(const nlohmann::json& scene, std::string& error);
  // Where the world point lies in a picture of `width` x `height` with film aspect `filmAspect`
  // (the render settings' 6006), in pixels from the top left.
  std::pair<double, double> Pixel(const cinema::Vector& p, int width, int height, double filmAspect) const;
  // Where the projector named `name` points at the screen: its +Z axis meets the front face; false
  // when there is no such projector or it does not face the screen (its +Z must run towards -Z).
  bool CardCentre(const nlohmann::json& scene, const std::string& name, cinema::Vector& out) const;
  // Mean brightness (0..255, the mean of r, g and b) of the picture's pixels inside the square of
  // the screen's front face of side 2 x `half` around `centre`.
  double MeanOverSquare(cinema::BaseBitmap& picture, double filmAspect, const cinema::Vector& centre,
                        double half) const;
};

// A picture read from a file, freed with its scope; `bmp` is null when the file does not read.
struct PictureFile {
  explicit PictureFile(const std::string& file);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;
  cinema::BaseBitmap* bmp;
};

}  // namespace integration_test
