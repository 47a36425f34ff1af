// The off-screen canvas and hosting record every user area owns: the clip map its drawing calls
// paint into, the display list of the last paint, the drawing state, and where the area is hosted.
// Shared by the user-area sources (user_area.cpp, area_shapes.cpp). Internal to host/src.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "clipmap_control.h"
#include "core/host_state.h"

namespace cinema {

struct UserAreaCanvas {
  Int32 w = 0, h = 0;
  GeClipMap* map = nullptr;
  Int32 pen[3] = {0, 0, 0};
  Int32 font = FONT_DEFAULT;
  Int32 fg[3] = {255, 255, 255};
  bool transparent = true;
  Int32 bg[3] = {0, 0, 0};
  std::vector<cinema_test::UserAreaOp> ops;
  // Texts the last paint showed, drawn directly or in blitted clip maps (ClipMaps::ShownInArea).
  std::vector<cinema_test::ClipMapText> shownTexts;
  int redraws = 0;
  // Hosting: the dialog and gadget id it is attached to, its global origin, its periodic timer.
  GeDialog* dialog = nullptr;
  Int32 gadgetId = -1;
  Int32 originX = 0, originY = 0;
  Int32 timerMs = 0;
  int timerCalls = 0;
  std::unique_ptr<HostTimer> timer;
  // Pixels are painted (false while a record-only paint runs).
  bool pixels = true;
  // The clip region of SetClippingRegion (inclusive), for the pixel-wise calls.
  bool clipped = false;
  Int32 clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;

  ~UserAreaCanvas() { GeClipMap::Free(map); }

  // Arms the next tick of the periodic timer; the area's Timer slot runs after the re-arm so that
  // the slot may stop or change it.
  void ArmTimer(GeUserArea* area) {
    timer = CreateTimer(timerMs / 1000.0, [this, area] {
      if (timerMs > 0) ArmTimer(area);
      ++timerCalls;
      try {
        area->Timer(BaseContainer());
      } catch (...) {
        host::LogEvent("fatal", "exception escaped GeUserArea::Timer", gadgetId);
      }
    });
  }

  static UserAreaCanvas& Of(const GeUserArea& area) { return *area.canvas_; }

  cinema_test::UserAreaOp& Record(const char* kind, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    cinema_test::UserAreaOp op;
    op.kind = kind;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    ops.push_back(op);
    return ops.back();
  }

  // Lists `text` among the texts the last paint showed when its cell meets its clip region (cell and
  // clip in area coordinates, the clip already cut to the area); a text with no visible pixel is not
  // listed.
  void ListShownText(cinema_test::ClipMapText text) {
    if (std::max(text.x1, text.clipX1) > std::min(text.x2, text.clipX2) ||
        std::max(text.y1, text.clipY1) > std::min(text.y2, text.clipY2))
      return;
    shownTexts.push_back(std::move(text));
  }

  // True when the pixel (x, y) lies on the canvas and inside the clip region.
  bool Drawable(Int32 x, Int32 y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    return !clipped || (clipX1 <= x && x <= clipX2 && clipY1 <= y && y <= clipY2);
  }

  void ResetState() {
    pen[0] = pen[1] = pen[2] = 0;
    font = FONT_DEFAULT;
    host::GuiColour(COLOR_TEXT, fg[0], fg[1], fg[2]);
    transparent = true;
    clipped = false;
  }
};

}  // namespace cinema
