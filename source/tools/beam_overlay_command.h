// The "Set Up Viewport And Render" command: Colored Layered viewport shadows at high quality with a
// 2048 map and 2 x 2 supersampling, the host's ceilings on viewport and shadow-casting lights raised
// to cover every live projector (at least 30), and the render's anti-aliasing at Best; one console
// line says what it found and did. The menu entry carries a check mark while everything is set.
#pragma once

#include <string>

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kViewportSetupCommandId = 1070098;

// The values the command sets up, in the order of its console line.
enum ViewportSetupPieceId : Int32 {
  kSetupShadowMode,      // view 6221, set to 3 (Colored Layered)
  kSetupHighQuality,     // view 1071, set to 1
  kSetupShadowMapSize,   // view 6222, 2048 when below
  kSetupSupersampling,   // view 8010, 2 when below
  kSetupShadowLights,    // world preference 1073, the target when below
  kSetupViewportLights,  // world preference 1072, the target when below
  kSetupAntiAliasing,    // render setting 5002, 2 (Best)
  kSetupPieceCount,
};

// One value as a run found it: whether the host has it (and, after Execute, accepted the write
// it needed) and the value before the run.
struct ViewportSetupPiece {
  Bool available = false;
  Int32 before = 0;
};

// What one run read and did; a plain record the console line is made from.
struct ViewportSetupReport {
  Int32 projectors = 0;  // live projectors of the document
  Int32 target = 30;     // ceiling on lights: max(30, projectors)
  ViewportSetupPiece pieces[kSetupPieceCount];
  Bool saved = false;    // the host saved its preferences after a raised ceiling
};

// max(30, projectors).
Int32 ViewportSetupTarget(Int32 projectors);
// True when a value `before` of the piece needs no change for the target ceiling.
Bool IsSetupPieceSet(ViewportSetupPieceId piece, Int32 before, Int32 target);
// True when every piece is available and set (the menu's check mark).
Bool IsViewportSetUp(const ViewportSetupReport& report);
// The console line of a run (UTF-8): every available piece already set or changed as the command
// does it, every other one "<label> not available".
std::string FormatViewportSetupLine(const ViewportSetupReport& report);

// Projectors of the document's registry whose link still resolves in the document to a projector
// object, counted under the registry's lock; 0 without a document, hook or registry. Any thread.
Int32 CountLiveProjectors(const BaseDocument* doc);

class ViewportSetupCommand : public CommandData {
 public:
  // Sets up the active view (no undo), the world preferences' ceilings (one save when any was
  // raised) and the anti-aliasing (one undo step of kind 42), writes the console line and posts the
  // update event. Nothing is written for a value the host lacks. Nothing without a document or an
  // active view. Always true. Main thread.
  Bool Execute(BaseDocument* doc, GeListNode* parentManager) override;
  // Enabled (bit 30); the check mark (bit 0) when the document has an active view and every piece
  // is available and set. Main thread.
  Int32 GetState(BaseDocument* doc, GeListNode* parentManager) override;
};

// Registers the command with its icon and help line; the host's result.
Bool RegisterViewportSetupCommand();

}  // namespace cinema
