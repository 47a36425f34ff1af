// Host dialogs and the Attribute Manager's custom GUIs. The stand-in keeps the smallest dialog the
// gadgets need: a layout of user areas with border space, recorded as a gadget tree that tests
// inspect (test control Dialogs), keyboard focus, a periodic timer, relayout requests and messages
// to the parent. An iCustomGui is such a dialog that the Attribute Manager mounts for one
// description element (test control Am::Open).
#pragma once

#include <memory>
#include <vector>

#include "cinema/data.h"
#include "cinema/gui.h"

namespace cinema {

class HostTimer;
struct DialogState;

// Layout flags of AddUserArea (our values; only recorded).
enum : Int32 {
  BFH_LEFT = 1,
  BFH_RIGHT = 2,
  BFH_SCALEFIT = 3,   // fills the width
  BFV_TOP = 4,
  BFV_BOTTOM = 8,
  BFV_SCALEFIT = 12,  // fills the height
  BFH_FIT = 16,
  BFV_FIT = 32,       // BFH_SCALEFIT | BFV_SCALEFIT | BFH_FIT | BFV_FIT = 63, fill both ways
};

// Flags of AttachUserArea.
enum : Int32 {
  USERAREA_COREMESSAGE = 4,  // the area receives core messages (604 after EventAdd, at the pump)
};

// A host dialog. Main thread only. The host calls the virtual slots; the rest are host calls the
// dialog makes on itself.
class GeDialog {
 public:
  GeDialog();
  virtual ~GeDialog();
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  // Slots the host calls.
  virtual Bool CreateLayout() { return true; }
  virtual Bool InitValues() { return true; }
  virtual Bool Command(Int32 id, const BaseContainer& msg) { return true; }
  // Core messages (EVMSG_CHANGE 604 after EventAdd, at the pump).
  virtual Bool CoreMessage(Int32 id, const BaseContainer& msg) { return true; }
  // Default: a BFM_ACTION from a child goes to Command(its 'meid'); anything else answers 0.
  virtual Int32 Message(const BaseContainer& msg, BaseContainer& result);
  virtual void Timer(const BaseContainer& msg) {}

  // ---- Layout (inside CreateLayout; recorded in the gadget tree in call order) ----
  // Space between the dialog's edge and its content, in pixels (0 or more; negative reads as 0).
  // The attached user areas fill the dialog minus this space (our layout: one column, each area
  // gets the full inner width; flags are recorded, not interpreted).
  Bool GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom);
  // Adds a user-area gadget; false when the id is taken or the call fails ("GeDialog.AddUserArea").
  Bool AddUserArea(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  // Attaches an area to the user-area gadget `id` (USERAREA_* flags) and calls the area's Init.
  // The dialog does not own the area. False, logged "gadgetError", when there is no such gadget,
  // the gadget already has an area, or the area is attached elsewhere.
  Bool AttachUserArea(GeUserArea& area, Int32 id, Int32 userAreaFlags = 0);

  // ---- Runtime ----
  // Moves the keyboard focus to the gadget `id` (its area then answers HasFocus true); false for
  // an unknown id. Logged "activate".
  Bool ActivateGadget(Int32 id);
  // Asks the host to lay the dialog out again (0: the whole dialog): logged "layoutChanged".
  Bool LayoutChanged(Int32 id = 0);
  // Sends a message to the dialog's parent: for a mounted custom GUI the Attribute Manager (see
  // test control Am::Open for 'bACT' and 'fLAY'); logged "parentMessage" with the message id.
  // False when the dialog has no parent.
  Bool SendParentMessage(const BaseContainer& msg);
  // Periodic timer on the virtual clock (Timer every `ms`; 0 or less stops; replaced by a new call).
  void SetTimer(Int32 ms);

 private:
  friend struct DialogState;
  std::unique_ptr<DialogState> state_;
};

// One property of a custom GUI (not used by the stand-in beyond recording); a list ends with type 0.
struct CustomProperty {
  Int32 type = 0;
  Int32 id = 0;
  const char* ident = nullptr;
};

class CustomGuiData;

// The custom GUI of one description element in the Attribute Manager. The host calls, in this
// order when it mounts one (test control Am::Open): CreateLayout, SetData with the nodes' values,
// InitValues, CustomGuiWidth/CustomGuiHeight (the dialog's size; the attached areas get it minus
// the border space and their Sized slot); later SetData again on a refresh, GetData, CoreMessage
// 604 after EventAdd, and the sizes again after a 'fLAY'.
class iCustomGui : public GeDialog {
 public:
  iCustomGui(const BaseContainer& settings, CustomGuiData* plugin);
  ~iCustomGui() override;

  // [false] Takes the value of the selected nodes.
  virtual Bool SetData(const TriState<GeData>& tristate) { return false; }
  // [empty] The GUI's value.
  virtual TriState<GeData> GetData() { return TriState<GeData>(); }
  // [0: the Attribute Manager's default width 300, our choice] Preferred size in pixels.
  virtual Int32 CustomGuiWidth() { return 0; }
  // [0: the sum of the areas' minimum heights, our choice]
  virtual Int32 CustomGuiHeight() { return 0; }

  const BaseContainer& GetSettings() const { return settings_; }
  CustomGuiData* GetPlugin() const { return plugin_; }

 private:
  BaseContainer settings_;
  CustomGuiData* plugin_ = nullptr;
};

// Ids of messages and containers around custom GUIs and user areas (four-character ids).
enum : Int32 {
  BFM_ACTION = FourCC("bACT"),        // 'bACT': a gadget's new value for its parent
  BFM_ACTION_ID = FourCC("meid"),     // 'meid': the gadget id (Int32)
  BFM_ACTION_VALUE = FourCC("meva"),  // 'meva': the value (GeData)
  BFM_ACTION_INDRAG = FourCC("medr"), // 'medr': true while dragging (a live change)
  BFM_LAYOUT_CHANGED = FourCC("fLAY"), // 'fLAY': the GUI's size changed, lay out again
  BFM_GETCURSORINFO = FourCC("cinf"), // 'cinf': which cursor to show (user-area Message)
  BFM_CURSORINFO_X = 3,               // 'cinf': pointer x, global coordinates (Int32)
  BFM_CURSORINFO_Y = 4,               // 'cinf': pointer y, global coordinates (Int32)
  RESULT_CURSOR = 1,                  // 'cinf' result: the cursor id (Int32)
  EVMSG_CHANGE = 604,                 // core message: something changed (after EventAdd)
};

}  // namespace cinema
