// The host's gadget hosting state: keyboard focus, the clipboard, the Attribute Manager's mounted
// custom GUIs and the pending core message. Main thread, except the pending flag. Internal to
// host/src.
#pragma once

#include <atomic>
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

struct GadgetHosting {
  GeUserArea* focused = nullptr;
  bool recordOnly = false;

  enum class ClipKind { Empty, Text, Other };
  ClipKind clipKind = ClipKind::Empty;
  std::string clipText;

  std::atomic<bool> coreMessagePending{false};
  std::vector<GeDialog*> dialogs;  // every live dialog, in creation order

  // The Attribute Manager's session.
  std::vector<MountedGui> mounted;
  std::vector<GeData> nodes;  // links to the session's nodes
  std::vector<cinema_test::AmPost> posts;
  Int32 requestedWidth = 0;
};

GadgetHosting& Gadgets();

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

}  // namespace cinema::host
