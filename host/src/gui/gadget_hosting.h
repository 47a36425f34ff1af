// The host's gadget hosting state: dialogs with their gadget trees and windows, keyboard focus, the
// clipboard, the Attribute Manager's mounted custom GUIs and the pending core message. Main thread,
// except the pending flag. Internal to host/src.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host_state.h"

namespace cinema::host {

struct MountedGui {
  Int32 elementId = 0;
  Int32 guiId = 0;
  iCustomGui* gui = nullptr;
  CustomGuiData* plugin = nullptr;
  Int32 width = 0, height = 0;
};

// One gadget of a dialog's tree: its record (children left empty; the tree holds them in `kids`).
struct Gadget {
  cinema_test::GadgetNode rec;
  Gadget* parent = nullptr;
  std::vector<std::unique_ptr<Gadget>> kids;
  std::unique_ptr<BaseCustomGui> custom;
  bool IsGroup() const { return rec.kind == "group" || rec.kind == "scrollGroup" || rec.kind == "dialog"; }
};

// Runs a scripted modal session on an open modal dialog, inside GeDialog::Open. Answers false when
// no script waits (the host then logs "unexpectedModal" and closes the dialog as a user close).
using ModalRunner = bool (*)(GeDialog& dialog);
// Makes the custom gadget of AddCustomGui for one plugin id; null when it cannot.
using CustomGadgetMaker = BaseCustomGui* (*)(GeDialog& dialog, Int32 id, const BaseContainer& settings);

struct GadgetHosting {
  GeUserArea* focused = nullptr;
  bool recordOnly = false;

  enum class ClipKind { Empty, Text, Other };
  ClipKind clipKind = ClipKind::Empty;
  std::string clipText;

  std::atomic<bool> coreMessagePending{false};
  int coreMessageRounds = 0;       // 604 deliveries in the current Host::Pump
  std::vector<GeDialog*> dialogs;  // every live dialog, in creation order
  std::vector<GeDialog*> openDialogs;  // open windows, in the order they were opened
  struct SavedWindow { Int32 x = 0, y = 0, w = 0, h = 0; };
  std::map<std::pair<Int32, Int32>, SavedWindow> savedLayouts;  // RestoreLayout: (plugin, sub) -> window
  bool pictureRecordOnly = false;

  // The Attribute Manager's session.
  std::vector<MountedGui> mounted;
  std::vector<GeData> nodes;  // links to the session's nodes
  std::vector<cinema_test::AmPost> posts;
  Int32 requestedWidth = 0;
};

GadgetHosting& Gadgets();

// Calls a module slot; an escaping exception is logged "fatal" ("exception escaped <what>") and
// answers false.
template <typename F>
bool Guarded(const char* what, Int32 id, F&& call) {
  try {
    return call();
  } catch (...) {
    LogEvent("fatal", std::string("exception escaped ") + what, id);
    return false;
  }
}

// Ends the Attribute Manager session and forgets focus, clipboard and modes (Host::Reset).
void ResetGadgetHosting();
// EventAdd: the next pump delivers core message 604.
void NoteEventAdd();
// Delivers a pending 604 to the mounted GUIs and the core-message areas; false when none pending.
bool DeliverCoreMessages();
// The session's answer to a parent message of a mounted GUI; false when the dialog is not mounted.
Bool AmParentMessage(GeDialog* dialog, const BaseContainer& msg);
// Unmounts every GUI of the Attribute Manager session and forgets the session.
void EndAmSession();
// An area destroyed while attached: logged "gadgetError", the dialog's tree forgets it.
void ForgetDeadArea(GeDialog* dialog, GeUserArea* area);
// Detaches every area of a dialog (before the dialog goes away).
void DetachAreas(GeDialog* dialog);
// Internal links between areas and dialogs (user_area.cpp).
void SetAreaDialog(GeUserArea& area, GeDialog* dialog, Int32 id);
// Sizes the mounted GUI's areas from the sizes the GUI asks for.
void SizeMountedGui(MountedGui& mounted);

// The modal-session hook (modal_scripts.cpp sets it once; Reset keeps it) and the custom gadget
// makers by plugin id (treeview.cpp sets 1000475). Both live for the process.
void SetModalRunner(ModalRunner runner);
ModalRunner GetModalRunner();
void SetCustomGadgetMaker(Int32 pluginId, CustomGadgetMaker maker);
CustomGadgetMaker GetCustomGadgetMaker(Int32 pluginId);

// A new Host::Pump starts: the 604 chain counts from 0 again (at most 100 rounds per pump).
void StartCoreMessageRounds();
// Paints the areas of open dialogs whose redraw requests grew since their last host paint.
void PaintRequestedAreas();
// The dialog's tree (read-only) and its open window, for pictures and scripts.
const Gadget& DialogRoot(const GeDialog& dialog);
// The shown gadget with this id in an open or never-opened dialog, else null.
Gadget* FindGadget(const GeDialog& dialog, Int32 id);
// True when the gadget and all its groups are shown (not hidden).
bool IsShown(const Gadget& gadget);
// The window's screen origin of a dialog (for area origins and pictures).
void WindowOrigin(const GeDialog& dialog, Int32& x, Int32& y);
// The dialog font (host font 1) measures: text width in pixels and cell height.
Int32 DialogTextWidth(const std::string& utf8);
Int32 DialogFontHeight();

// The input message of one key press (keyboard device, channel = key, the typed text), as areas
// and focused gadgets receive it.
BaseContainer KeyInputMessage(Int32 key, Int32 qualifiers, const std::string& text);

}  // namespace cinema::host

namespace cinema {

// A dialog's host-side state: its gadget tree, the group being built, its window and timer.
struct DialogState {
  GeDialog* self = nullptr;
  host::Gadget root;                 // kind "dialog": one column, the dialog's own border space
  std::vector<host::Gadget*> building;  // open groups while gadgets are added (innermost last)
  bool borderSet = false;            // GroupBorderSpace was called outside any group
  cinema_test::DialogWindow window;
  bool everOpened = false;           // a closed dialog refuses gadget calls only after its first Open
  bool inOpen = false;               // inside Open (before the window counts as shown)
  std::unique_ptr<HostTimer> timer;
  Int32 timerMs = 0;
  Int32 focusId = -1;                // the last Activate id (-1: none)
  Int32 amWidth = 0, amHeight = 0;   // the Attribute Manager's size for a mounted custom GUI
  std::map<const GeUserArea*, int> paintedRedraws;  // redraw requests at the last host paint

  static DialogState& Of(const GeDialog& dialog) { return *dialog.state_; }

  // A dialog that was opened and is closed now refuses gadget calls.
  bool Closed() const { return everOpened && !window.open && !inOpen; }
  host::Gadget* Find(Int32 id);
  // Main thread and not closed; otherwise logs ("threadViolation" or "dialogClosed" with `call`).
  bool Allowed(const char* call, Int32 id) const;
  // Adds a gadget to the group being built (the dialog itself when none is open).
  host::Gadget* Add(const char* kind, Int32 id, Int32 flags, Int32 initw, Int32 inith);
  // Removes a group's content (areas detached with their timers stopped, custom gadgets destroyed).
  void Flush(host::Gadget& group);
  // Measures and places the whole tree at the window size (or the Attribute Manager's), then sizes,
  // positions and (when `paint`) paints the areas whose rectangle changed.
  void Relayout(bool paint);
  void Arm();
};

}  // namespace cinema
