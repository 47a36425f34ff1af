// The four frame layouts of a Render frames block: cells on a grid of 2 rows and 6 columns (grid
// lines 1..3 and 1..7) and the rectangles of the button icon the editor draws for each.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace cinema {

struct RbLayoutPreset {
  int id = 0;
  std::string name;
  std::vector<std::array<int, 4>> cells;         // row0, col0, row1, col1
  std::vector<std::array<double, 4>> iconRects;  // x, y, w, h in a 40 x 24 icon
};

// The presets "1 frame", "2 side by side", "1 large + 2 small", "2 small + 1 large" (ids 0 to 3),
// built once on first use; read-only afterwards and safe to read from any thread.
const std::vector<RbLayoutPreset>& LayoutPresets();

// The first preset with that id; the first preset ("1 frame") when none has it.
const RbLayoutPreset& FindLayoutPreset(int id);

}  // namespace cinema
