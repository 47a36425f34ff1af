// The search panels' shared background painting; each panel's own picture is drawn on top of it.
#include "ui/search_panels.h"

namespace cinema {

Bool SearchBackgroundPanel::GetMinSize(Int32& w, Int32& h) { return false; }

void SearchBackgroundPanel::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {
  PaintBackground();
}

}  // namespace cinema
