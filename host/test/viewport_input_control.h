// Test control of viewport input: presses and cursor queries dispatched as the host does (scene
// hooks, then the active tool, then handle detection), the drags that follow a press scripted on
// the input timeline, and the virtual cost of the synchronous redraws a drag makes. Tests and the
// runner only; module code never includes it. Main thread.
#pragma once

#include <vector>

#include "cinema/cinema.h"

namespace cinema_test {

// Who took a press.
enum class PressTaker { None, SceneHook, Tool, Handle };

struct PressResult {
  PressTaker taker = PressTaker::None;
  cinema::Int32 handle = -1;  // the handle id for PressTaker::Handle
};

struct PressOptions {
  cinema::Int32 qualifiers = 0;  // QSHIFT | QCTRL, and any other bit (15) passed through
  bool doubleClick = false;
  cinema::Int32 channel = cinema::BFM_INPUT_MOUSELEFT;
  cinema::Int32 value = 1;  // BFM_INPUT_VALUE (Int32): non-zero for a press
};

// One step of a viewport drag: `ms` more milliseconds of virtual time after the previous step,
// then the pointer is at (x, y) (view pixels; any double, also not finite). `qualifiers` >= 0 are
// held from this step on (until the next step that sets some); -1 keeps what was held.
struct ViewDragStep {
  double x = 0, y = 0;
  cinema::Int32 ms = 20;
  cinema::Int32 qualifiers = -1;
};

class ViewportInput {
 public:
  // One press at view pixel (x, y) in `view` of `doc`, on the main thread. The message is a
  // BFM_INPUT container: BFM_INPUT_DEVICE mouse, BFM_INPUT_CHANNEL, BFM_INPUT_VALUE (Int32),
  // BFM_INPUT_QUALIFIER, BFM_INPUT_X and BFM_INPUT_Y (Float), BFM_INPUT_DOUBLECLICK (Bool). It goes
  // 1. to SceneHookData::MouseInput of every registered scene hook's instance in the document, in
  //    plugin id order (instances are made when missing); the first true takes it;
  // 2. else to the active tool's MouseInput (none for the host's Move tool, which has no ToolData)
  //    with its settings; a true answer takes it;
  // 3. else, for a left press, to ObjectData::DetectHandle (qualifiers | QUALIFIER_MOUSEHIT) of the
  //    selected objects with object data, depth first; the first id >= 0 takes it (the handle drag
  //    itself is Viewport::DragHandle's).
  // Both MouseInput calls get the view's EditorWindow, whose drag reads the timeline as scripted
  // (Drag below, or Input, Pointer and AreaInput::EscapeAt). An escaping exception is logged "fatal"
  // and counts as false. Logged "mouseInput" with the taker ("hook", "tool", "handle", "none").
  // Null document or view: none.
  static PressResult Press(cinema::BaseDocument* doc, cinema::BaseDraw* view, double x, double y,
                           const PressOptions& options = {});
  // Scripts a drag and presses: from now the left button is down until 1 ms after the last step
  // (released from then on), the pointer is at (x, y) now and at each step's point from its time
  // on, the press's qualifiers are held and each step's qualifiers from its time on; with
  // `escapeAtStep` >= 0 an Escape key comes at that step's time instead of its movement. Replaces
  // the button, pointer and qualifier scripts. Then Press.
  static PressResult Drag(cinema::BaseDocument* doc, cinema::BaseDraw* view, double x, double y,
                          const std::vector<ViewDragStep>& steps, const PressOptions& options = {},
                          int escapeAtStep = -1);
  // Asks for the cursor at view pixel (x, y): the scene hooks' GetCursorInfo in the same order (the
  // first true with RESULT_CURSOR set answers), then the active tool's. Handles set no cursor of
  // their own (the arrow stays, our choice). The id found, logged "cursor" with the id, or -1.
  static cinema::Int32 Cursor(cinema::BaseDocument* doc, cinema::BaseDraw* view, double x, double y);
};

// The virtual cost of DrawViews (cinema/document.h). Host::Reset: 0 and 0, no drawing.
class Redraws {
 public:
  // Each DrawViews call on the main thread moves the clock (without firing timers or jobs, as
  // GeSleep): by `rebuildMs` when the active document has a generator whose cache must be rebuilt
  // (no cache, or its data changed since its last build, as CheckCache), after building the
  // document's caches (as Host::Evaluate); else by `plainMs`.
  static void SetDurations(cinema::Int32 plainMs, cinema::Int32 rebuildMs);
  // With `on`, each DrawViews call on the main thread also draws the active document's active view
  // through the draw driver (Viewport::Draw), so its display list shows that moment.
  static void SetDrawActiveView(bool on);
  // DrawViews calls that rebuilt since Reset.
  static int Rebuilds();
};

}  // namespace cinema_test
