// Constant table of the frame-layout presets.
#include "report/layout/report_layout_presets.h"

namespace cinema {

// Holds the preset table and looks presets up by id. The order of the cells within a preset is the
// frame order that the frame rectangles inherit, so reordering cells reassigns frames. The static
// table keeps returned references valid.
const std::vector<RbLayoutPreset>& LayoutPresets() {
  static const std::vector<RbLayoutPreset> presets = {
      {0, "1 frame", {{1, 1, 3, 7}}, {{1, 1, 38, 22}}},
      {1, "2 side by side", {{1, 1, 3, 4}, {1, 4, 3, 7}}, {{1, 1, 18.5, 22}, {20.5, 1, 18.5, 22}}},
      {2, "1 large + 2 small", {{1, 1, 3, 5}, {1, 5, 2, 7}, {2, 5, 3, 7}},
       {{1, 1, 25, 22}, {27, 1, 12, 10.5}, {27, 12.5, 12, 10.5}}},
      {3, "2 small + 1 large", {{1, 1, 2, 3}, {2, 1, 3, 3}, {1, 3, 3, 7}},
       {{1, 1, 12, 10.5}, {1, 12.5, 12, 10.5}, {14, 1, 25, 22}}},
  };
  return presets;
}

const RbLayoutPreset& FindLayoutPreset(int id) {
  const std::vector<RbLayoutPreset>& presets = LayoutPresets();
  for (const RbLayoutPreset& preset : presets) {
    if (preset.id == id) return preset;
  }
  // An unknown id still gets a usable layout, which requires the table to stay non-empty.
  return presets.front();
}

}  // namespace cinema
