// The example stage's geometry from its scene file.
#include "stage_file.h"

#include <algorithm>
#include <cmath>

namespace integration_test {

using namespace cinema;

Vector JsonVector(const nlohmann::json& v) { return Vector(v[0].get<double>(), v[1].get<double>(), v[2].get<double>()); }

// Searches depth first, an object before its children, and the first match wins. Each level passes
// its own world placement down as the next parent, and `out` is written only on a match.
bool FindPlacement(const nlohmann::json& objects, const std::string& name, const Placement& parent, Placement& out) {
  for (const auto& object : objects) {
    const auto& ml = object["ml"];
    // Turns a vector by the parent's axes without moving it, so only the offset ml[0] gets
    // parent.off added. Under a parent at (0, 100, 0) with unturned axes, an offset of (10, 0, 0)
    // lands at (10, 100, 0) and the axes stay as they are.
    auto toWorld = [&](const Vector& v) { return parent.v1 * v.x + parent.v2 * v.y + parent.v3 * v.z; };
    const Placement here{parent.off + toWorld(JsonVector(ml[0])), toWorld(JsonVector(ml[1])),
                         toWorld(JsonVector(ml[2])), toWorld(JsonVector(ml[3]))};
    if (object["name"] == name) {
      out = here;
      return true;
    }
    if (object.contains("children") && FindPlacement(object["children"], name, here, out)) return true;
  }
  return false;
}

namespace {

const Placement kWorld{Vector(), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};

// The scene file's object named `name` (top level), or null.
const nlohmann::json* TopObject(const nlohmann::json& scene, const std::string& name) {
  for (const auto& object : scene["objects"])
    if (object["name"] == name) return &object;
  return nullptr;
}

}  // namespace

// Both objects must stand at the top level, because their entries are read through TopObject,
// which does not look into children.
bool StageView::Read(const nlohmann::json& scene, std::string& error) {
  const nlohmann::json* camera = TopObject(scene, "Audience");
  const nlohmann::json* screen = TopObject(scene, "Screen");
  Placement screenAt;
  if (!camera || !screen || !FindPlacement(scene["objects"], "Audience", kWorld, audience) ||
      !FindPlacement(scene["objects"], "Screen", kWorld, screenAt)) {
    error = "the scene has no \"Audience\" camera or no \"Screen\"";
    return false;
  }
  Vector size;
  for (const auto& entry : (*camera)["data"]["entries"]) {
    // An entry holds its id at index 0 and its value at index 2; without a matching entry the
    // field keeps the value it had.
    if (entry[0] == 500) focal = entry[2].get<double>();
    if (entry[0] == 1006) aperture = entry[2].get<double>();
  }
  for (const auto& entry : (*screen)["data"]["entries"])
    if (entry[0] == 1100) size = JsonVector(entry[2]);
  // Half the depth is added along world z, which holds for a screen that is neither turned nor
  // scaled: centre z 0 and depth 10 give 5.
  screenFront = screenAt.off.z + size.z / 2;
  return true;
}

std::pair<double, double> StageView::Pixel(const Vector& p, int width, int height, double filmAspect) const {
  const Vector d = p - audience.off;
  const double cx = Dot(d, audience.v1), cy = Dot(d, audience.v2), cz = Dot(d, audience.v3);
  // Pixels per unit of x / z. With 36 / 36, 160 x 90 pixels and film aspect 16:9 both scales are
  // 160. The dot products above are not divided by the axes' lengths, so the camera's axes must
  // have length 1, and the point must not lie at depth 0.
  const double scale = focal / aperture * width, scaleY = scale * filmAspect * height / width;
  return {width * 0.5 + scale * cx / cz, height * 0.5 - scaleY * cy / cz};
}

bool StageView::CardCentre(const nlohmann::json& scene, const std::string& name, Vector& out) const {
  Placement projector;
  // Refusing v3.z >= 0 also keeps the division below away from zero.
  if (!FindPlacement(scene["objects"], name, kWorld, projector) || projector.v3.z >= 0) return false;
  // From z 505 with v3.z -1 and the front at 5, the ray runs (5 - 505) / -1 = 500 units.
  out = projector.off + projector.v3 * ((screenFront - projector.off.z) / projector.v3.z);
  return true;
}

double StageView::MeanOverSquare(BaseBitmap& picture, double filmAspect, const Vector& centre, double half) const {
  const int width = picture.GetBw(), height = picture.GetBh();
  const auto a = Pixel(centre + Vector(-half, -half, 0), width, height, filmAspect);
  const auto b = Pixel(centre + Vector(half, half, 0), width, height, filmAspect);
  // Picture y runs downwards, so the lower world corner has the larger y; min and max put the
  // bounds in order. They are then clamped to the picture, with x1 and y1 exclusive.
  const int x0 = std::max(0, static_cast<int>(std::lround(std::min(a.first, b.first))));
  const int x1 = std::min(width, static_cast<int>(std::lround(std::max(a.first, b.first))));
  const int y0 = std::max(0, static_cast<int>(std::lround(std::min(a.second, b.second))));
  const int y1 = std::min(height, static_cast<int>(std::lround(std::max(a.second, b.second))));
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      UInt16 r = 0, g = 0, bl = 0;
      picture.GetPixel(x, y, &r, &g, &bl);
      sum += (r + g + bl) / 3.0;
      ++n;
    }
  // -1 tells a square without pixels in the picture from a black one, which gives 0.
  return n ? sum / n : -1;
}

PictureFile::PictureFile(const std::string& file) : bmp(BaseBitmap::Alloc()) {
  if (bmp && bmp->Init(Filename(file)) != IMAGERESULT_OK) BaseBitmap::Free(bmp);
}

PictureFile::~PictureFile() { BaseBitmap::Free(bmp); }

}  // namespace integration_test
