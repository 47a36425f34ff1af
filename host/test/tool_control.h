// Test control of viewport tools (ToolData in cinema/plugins.h): which registered tool is active,
// each tool's settings container, and the mouse presses and cursor queries the host sends to the
// active tool. The draw driver (Viewport::Draw) calls the active tool's Draw. Tests and the runner
// only; module code never includes it. Main thread.
#pragma once

#include "cinema/cinema.h"
#include "host_control.h"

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

  // ---- The tool's page in the Attribute Manager ----
  // The page of registered tool `id`: the description its GetResourceSymbol names
  // (res/description/<symbol>.json), loaded as node descriptions are. Tools have no description
  // callbacks of their own, so the page is the static description as it stands and every element
  // is enabled (our choice). `described` is false for an unknown id, an empty symbol or a file
  // that fails to load; a symbol without a file gives a described page without elements.
  static AmSnapshot Show(cinema::Int32 id);
  // A user edit on that page: the value, an Int32 or Float held to the element's DESC_MIN and
  // DESC_MAX as Am::Set holds it, written into the tool's settings container (Settings(id)),
  // logged "toolSet" with the element id. False, writing nothing, when the page does not hold the
  // element: a setting without a field cannot be edited.
  static bool Set(cinema::Int32 id, cinema::Int32 element, const cinema::GeData& value);
};

}  // namespace cinema_test
