// The Projector Manager's two small areas around the list: the header (title, CUT ALL with its
// check glyph, the count of projectors that are on) and the toolbar (the buttons "Move view",
// "Group", "Ungroup" and a status text, with a 70 ms hover tick), plus the check glyph the list
// draws too. Main thread, inside the host's dialog callbacks.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "ui/panel/panel_list_area.h"

namespace cinema {

// The check mark: strokes of filled squares centred on (cx, cy) in a box of `size` pixels.
void DrawCheckGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 size, const Vector& colour);

class ManagerHeaderArea : public PanelListArea {
 public:
  ~ManagerHeaderArea() override;
  Bool GetMinSize(Int32& w, Int32& h) override;  // 260 x 24
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  Int32 onCount = 0;
  Int32 totalCount = 0;
  Bool noneOn = true;
};

struct ToolbarButton {
  std::string label;  // UTF-8
  Int32 action = 0;
  Bool enabled = false;
};

class ManagerToolbarArea : public PanelListArea {
 public:
  ~ManagerToolbarArea() override;
  Bool Init() override;                          // starts the 70 ms hover tick
  Bool GetMinSize(Int32& w, Int32& h) override;  // 260 x 24
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // Hover: the value of the last region under the pointer, -1 outside; redraws on a change.
  void Timer(const BaseContainer& msg) override;

  std::vector<ToolbarButton> buttons;
  Int32 hoverIndex = -1;
  std::string statusText;  // empty = none
};

}  // namespace cinema
