// Test control of viewport tools (ToolData in cinema/plugins.h): which registered tool is active,
// each tool's settings container, and the mouse presses and cursor queries the host sends to the
// active tool. The draw driver (Viewport::Draw) calls the active tool's Draw. Tests and the runner
// only; module code never includes it. Main thread.
#pragma once

#include "cinema/cinema.h"

namespace cinema_test {

class Tools {
 public:
  // Makes the registered tool `id` (or the host's Move tool, ID_MODELING_MOVE) the active one (0:
  // none); the same choice as BaseDocument::SetAction. False, with no tool active, for an id that
  // is not registered. Host::Reset: none.
  static bool SetActive(cinema::Int32 id);
  static cinema::Int32 Active();
  // The tool's settings container, made on first use and filled by its InitDefaultSettings (with
  // the active document); null for an id that is not registered. Lives until Host::Reset.
  static cinema::BaseContainer* Settings(cinema::Int32 id);
  // A left-button press (channel 1, or `channel`) at view pixel (x, y) sent to the active tool's
  // MouseInput; its answer, or true (the host's default) with no active tool.
  static bool MouseInput(cinema::BaseDocument* doc, cinema::BaseDraw* view, double x, double y,
                         cinema::Int32 channel = cinema::BFM_INPUT_MOUSELEFT);
  // Asks the active tool for the cursor at view pixel (x, y) with a fresh result container; the
  // cursor id it put under RESULT_CURSOR (1), or -1 when it set none or no tool is active. Each
  // answered id is logged (kind "cursor", the id as id).
  static cinema::Int32 CursorInfo(cinema::BaseDocument* doc, cinema::BaseDraw* view, double x, double y);
  // The active tool's resource symbol ("" without one).
  static std::string ResourceSymbol();
};

}  // namespace cinema_test
