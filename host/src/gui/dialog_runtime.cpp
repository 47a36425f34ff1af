// Dialog windows and runtime calls: opening (asynchronous and modal), closing, the dialog timer,
// hiding, enabling, value setters and reads, focus, gadget messages, and the test control that
// finds open dialogs and reads their gadget trees. Relies on dialog_layout.cpp for the layout rule
// and on the modal-session hook for type-11 dialogs.
#include <algorithm>
#include <cmath>

#include "gui/gadget_hosting.h"

namespace cinema {

namespace host {

namespace {

constexpr Int32 kDefaultOrigin = 100;  // where -1 and -2 put a window (our choice)

// The static is built on the first call, so its initialisation does not depend on the order of
// other globals. It starts null, which Open treats as having no runner for a modal dialog.
ModalRunner& RunnerSlot() {
  static ModalRunner runner = nullptr;
  return runner;
}

std::map<Int32, CustomGadgetMaker>& Makers() {
  static std::map<Int32, CustomGadgetMaker> makers;
  return makers;
}

// Walks depth first, a parent before its kids, and skips userArea gadgets that have no area
// attached. The pointers collected point into the live tree, so they hold only until that tree is
// flushed.
void CollectAreas(Gadget& g, std::vector<Gadget*>& out) {
  if (g.rec.kind == "userArea" && g.rec.area) out.push_back(&g);
  for (auto& kid : g.kids) CollectAreas(*kid, out);
}

// Gate for the value setters and for Readable: a kind outside this list makes them return false,
// even when the id exists.
bool HasValue(const Gadget& g) {
  const std::string& k = g.rec.kind;
  return k == "comboBox" || k == "editNumber" || k == "editNumberArrows" || k == "slider" || k == "checkbox" ||
         k == "editText" || k == "staticText" || k == "button";
}

// Copies the gadget's record, then rebuilds the children from the live kids. Focus needs more than
// a matching id when the gadget has an area: that area must also be the globally focused one,
// because every dialog keeps its own focusId and another dialog may have taken the focus since.
void ExportInto(const Gadget& g, cinema_test::GadgetNode& out, Int32 focusId) {
  out = g.rec;
  out.focus = g.rec.kind != "dialog" && g.rec.id == focusId &&
              (!g.rec.area || Gadgets().focused == g.rec.area);
  out.children.clear();
  out.children.resize(g.kids.size());
  for (size_t i = 0; i < g.kids.size(); ++i) ExportInto(*g.kids[i], out.children[i], focusId);
}

}  // namespace

void SetModalRunner(ModalRunner runner) { RunnerSlot() = runner; }
ModalRunner GetModalRunner() { return RunnerSlot(); }
void SetCustomGadgetMaker(Int32 pluginId, CustomGadgetMaker maker) { Makers()[pluginId] = maker; }
// Uses find rather than operator[], so asking for an unknown id does not add a null entry to the
// map.
CustomGadgetMaker GetCustomGadgetMaker(Int32 pluginId) {
  auto it = Makers().find(pluginId);
  return it == Makers().end() ? nullptr : it->second;
}

const Gadget& DialogRoot(const GeDialog& dialog) { return DialogState::Of(dialog).root; }

Gadget* FindGadget(const GeDialog& dialog, Int32 id) {
  DialogState& ds = DialogState::Of(dialog);
  return ds.Closed() ? nullptr : ds.Find(id);
}

// Follows the parent links from the gadget itself upwards, so one hidden group hides its whole
// subtree although the flags of the gadgets inside stay unchanged.
bool IsShown(const Gadget& gadget) {
  for (const Gadget* g = &gadget; g; g = g->parent)
    if (g->rec.hidden) return false;
  return true;
}

void WindowOrigin(const GeDialog& dialog, Int32& x, Int32& y) {
  const DialogState& ds = DialogState::Of(dialog);
  x = ds.window.x;
  y = ds.window.y;
}

// Compares an area's running count of redraw requests with the count stored at its last paint, so
// several requests collapse into one paint: stored 3 and now 5 gives one paint and stores 5.
void PaintRequestedAreas() {
  // Loops over a copy, because opening or closing a dialog during a paint changes openDialogs and
  // would invalidate the iterators.
  const std::vector<GeDialog*> open = Gadgets().openDialogs;
  for (GeDialog* dialog : open) {
    DialogState& ds = DialogState::Of(*dialog);
    if (!ds.window.open) continue;
    std::vector<Gadget*> areas;
    CollectAreas(ds.root, areas);
    for (Gadget* g : areas) {
      GeUserArea* area = g->rec.area;
      if (!area || !IsShown(*g)) continue;
      const int requests = cinema_test::UserAreas::RedrawRequests(*area);
      // An area without an entry yet reads as 0 here, so its first request is enough to get it
      // painted.
      if (requests <= ds.paintedRedraws[area]) continue;
      // Stored before the paint, so a request counted while painting still exceeds the stored
      // number and is served by the next call.
      ds.paintedRedraws[area] = requests;
      cinema_test::UserAreas::Paint(*area);
    }
  }
}

// Closes a dialog's window: DestroyWindow, the tree flushed, the timer stopped.
void CloseWindow(GeDialog& dialog, const char* how) {
  DialogState& ds = DialogState::Of(dialog);
  // A dialog still inside Open passes too, which is how a failed Open gets cleaned up. Closing one
  // that is neither open nor opening does nothing.
  if (!ds.window.open && !ds.inOpen) return;
  Guarded("GeDialog::DestroyWindow", ds.window.pluginId, [&] {
    dialog.DestroyWindow();
    return true;
  });
  // Cleared after DestroyWindow has run, so IsOpen still answers true inside that call when the
  // window was open.
  ds.window.open = false;
  ds.inOpen = false;
  ds.everOpened = true;
  ds.timer.reset();
  ds.timerMs = 0;
  ds.Flush(ds.root);
  // Flushing drops the gadgets but the root's own record needs resetting as well, or its border
  // values would carry over into the next opening. Kind and column count return to what the
  // constructor sets.
  ds.root.rec = cinema_test::GadgetNode();
  ds.root.rec.kind = "dialog";
  ds.root.rec.cols = 1;
  ds.borderSet = false;
  auto& open = Gadgets().openDialogs;
  // Has no effect after a failed Open, since the dialog joins this list only once its layout has
  // succeeded.
  open.erase(std::remove(open.begin(), open.end(), &dialog), open.end());
  LogEvent("dialogClose", how, ds.window.pluginId);
}

// The user's close: AskClose decides; true when the window closed.
bool UserCloseWindow(GeDialog& dialog) {
  DialogState& ds = DialogState::Of(dialog);
  if (!ds.window.open) return false;
  bool keep = false;
  // The lambda stores the answer in keep as well as returning it, so the decision below does not
  // depend on Guarded's result. If no answer arrives, keep stays false and the window closes.
  Guarded("GeDialog::AskClose", ds.window.pluginId, [&] { return keep = dialog.AskClose(); });
  if (keep) {
    LogEvent("dialogKept", "AskClose kept the window", ds.window.pluginId);
    return false;
  }
  CloseWindow(dialog, "user");
  return true;
}

}  // namespace host

using host::Gadget;

// Schedules one tick after timerMs, converted to seconds (250 becomes 0.25); the callback arms the
// next one itself.
void DialogState::Arm() {
  GeDialog* dialog = self;
  timer = CreateTimer(timerMs / 1000.0, [dialog] {
    DialogState& st = Of(*dialog);
    if (st.Closed()) return;
    // Armed before Timer runs, so a SetTimer or Close made inside Timer acts on the new timer:
    // SetTimer(0) there resets it and ends the ticking.
    if (st.timerMs > 0) st.Arm();
    host::Guarded("GeDialog::Timer", st.window.pluginId, [&] {
      dialog->Timer(BaseContainer());
      return true;
    });
  });
}

GeDialog::GeDialog() : state_(std::make_unique<DialogState>()) {
  state_->self = this;
  state_->root.rec.kind = "dialog";
  state_->root.rec.cols = 1;
  host::Gadgets().dialogs.push_back(this);
}

GeDialog::~GeDialog() {
  // Goes first because the timer's callback holds a raw pointer to this dialog. The destructor
  // does not call DestroyWindow; it flushes the tree and takes the dialog out of both lists.
  state_->timer.reset();
  state_->Flush(state_->root);
  auto& hosting = host::Gadgets();
  hosting.dialogs.erase(std::remove(hosting.dialogs.begin(), hosting.dialogs.end(), this), hosting.dialogs.end());
  hosting.openDialogs.erase(std::remove(hosting.openDialogs.begin(), hosting.openDialogs.end(), this),
                            hosting.openDialogs.end());
}

Bool GeDialog::InitValues() { return !host::FaultHit("Dialog.InitValues"); }

// Builds the tree with CreateLayout, fills it with InitValues, lays it out, and then initialises,
// sizes and paints the user areas. A modal dialog returns from here only after its window has
// closed, and the answer is true however the modal session ended.
Bool GeDialog::Open(Int32 type, Int32 pluginId, Int32 x, Int32 y, Int32 w, Int32 h, Int32 subId, Int32 flags) {
  DialogState& ds = *state_;
  if (!GeIsMainThread()) {
    host::LogEvent("threadViolation", "GeDialog::Open off the main thread", pluginId);
    return false;
  }
  // A second Open, even one made from within CreateLayout, succeeds without doing anything; its
  // position, size and ids are ignored.
  if (ds.window.open || ds.inOpen) return true;
  if (host::FaultHit("Dialog.Open")) {
    host::LogEvent("dialogOpenFailed", "fault", pluginId);
    return false;
  }
  auto& window = ds.window;
  // Starts from a blank record so that nothing from an earlier opening, such as its title,
  // remains.
  window = cinema_test::DialogWindow();
  window.type = type;
  window.pluginId = pluginId;
  window.subId = subId;
  window.flags = flags;
  // Every negative coordinate takes the default, not just -1 and -2: x = -5 becomes 100, while 0
  // stays 0.
  window.x = x < 0 ? host::kDefaultOrigin : x;
  window.y = y < 0 ? host::kDefaultOrigin : y;
  window.w = std::max(0, w);
  window.h = std::max(0, h);
  ds.inOpen = true;
  ds.Flush(ds.root);
  // Counts left from an earlier opening would make PaintRequestedAreas believe that requests had
  // already been served.
  ds.paintedRedraws.clear();
  const Int32 id = pluginId;
  bool ok = host::Guarded("GeDialog::CreateLayout", id, [&] { return CreateLayout(); });
  ds.building.clear();
  // The && skips InitValues when CreateLayout failed, so it does not run on a half-built tree.
  ok = ok && host::Guarded("GeDialog::InitValues", id, [&] { return InitValues(); });
  if (!ok) {
    host::LogEvent("dialogOpenFailed", "CreateLayout or InitValues answered false", id);
    // Works although window.open is still false, because inOpen is set. DestroyWindow therefore
    // also runs for a window that was never shown.
    host::CloseWindow(*this, "failed");
    return false;
  }
  ds.Relayout(false);
  ds.inOpen = false;
  ds.everOpened = true;
  window.open = true;
  host::Gadgets().openDialogs.push_back(this);
  std::vector<Gadget*> areas;
  host::CollectAreas(ds.root, areas);
  // The areas' InitValues calls are finished before the first area is sized or painted, so a paint
  // can rely on what another area set up there.
  for (Gadget* g : areas)
    if (GeUserArea* area = g->rec.area) host::Guarded("GeUserArea::InitValues", g->rec.id, [&] { return area->InitValues(); });
  for (Gadget* g : areas)
    if (GeUserArea* area = g->rec.area) {
      // Hidden areas get their size too but no paint and no stored count, so a pending request is
      // served once they are shown. The count is read after the paint here, so requests made
      // during this first paint count as served.
      cinema_test::UserAreas::SetSize(*area, g->rec.w, g->rec.h);
      if (host::IsShown(*g) && cinema_test::UserAreas::Paint(*area))
        ds.paintedRedraws[area] = cinema_test::UserAreas::RedrawRequests(*area);
    }
  host::LogEvent("dialogOpen",
                 std::to_string(type) + " " + std::to_string(window.x) + " " + std::to_string(window.y) + " " +
                     std::to_string(window.w) + " " + std::to_string(window.h),
                 id);
  if (type != DLG_TYPE_MODAL_RESIZEABLE) return true;
  // Without a runner, or when it answers false, the window is closed as a user would close it.
  // AskClose may refuse that, and then the close is forced so that Open can return. A runner that
  // answers true but leaves the window open has it closed below.
  const host::ModalRunner runner = host::GetModalRunner();
  if (!runner || !runner(*this)) {
    host::LogEvent("unexpectedModal", "modal dialog without a script", id);
    if (!host::UserCloseWindow(*this)) host::CloseWindow(*this, "modal forced");
  }
  if (ds.window.open) host::CloseWindow(*this, "modal ended");
  return true;
}

// Closes without asking AskClose, unlike UserCloseWindow. It answers false during CreateLayout and
// InitValues, because window.open is set later.
Bool GeDialog::Close() {
  if (!GeIsMainThread()) {
    host::LogEvent("threadViolation", "GeDialog::Close off the main thread", state_->window.pluginId);
    return false;
  }
  if (!state_->window.open) return false;
  host::CloseWindow(*this, "module");
  return true;
}

Bool GeDialog::IsOpen() const { return state_->window.open; }

// Reopens at the place recorded for this pair of ids. Without a record, the -1 coordinates become
// the default origin and the size is passed as 0 by 0.
Bool GeDialog::RestoreLayout(Int32 pluginId, Int32 subId, void* secret) {
  const auto& saved = host::Gadgets().savedLayouts;
  auto it = saved.find({pluginId, subId});
  if (it == saved.end()) return Open(DLG_TYPE_ASYNC, pluginId, -1, -1, 0, 0, subId, 0);
  return Open(DLG_TYPE_ASYNC, pluginId, it->second.x, it->second.y, it->second.w, it->second.h, subId, 0);
}

Bool GeDialog::SetTitle(const String& title) {
  if (!state_->Allowed("SetTitle", 0)) return false;
  state_->window.title = title.ToUtf8();
  return true;
}

void GeDialog::SetTimer(Int32 ms) {
  if (!state_->Allowed("SetTimer", ms)) return;
  // The old timer goes first, so two intervals do not run side by side. Zero or a negative value
  // leaves it stopped, with timerMs at 0.
  state_->timer.reset();
  state_->timerMs = std::max(0, ms);
  if (ms > 0) state_->Arm();
}

// Sets the flag alone and does not lay the dialog out again; IsShown and the tree readers pick it
// up from the record.
Bool GeDialog::HideElement(Int32 id, Bool hide) {
  if (!state_->Allowed("HideElement", id)) return false;
  Gadget* g = state_->Find(id);
  if (!g) return false;
  g->rec.hidden = hide;
  return true;
}

Bool GeDialog::Enable(Int32 id, Bool enable) {
  if (!state_->Allowed("Enable", id)) return false;
  Gadget* g = state_->Find(id);
  if (!g) return false;
  g->rec.enabled = enable;
  return true;
}

Bool GeDialog::SetInt32(Int32 id, Int32 value, Int32 min, Int32 max, Int32 step) {
  if (!state_->Allowed("SetInt32", id)) return false;
  Gadget* g = state_->Find(id);
  if (!g || !host::HasValue(*g)) return false;
  auto& r = g->rec;
  // The bounds are put in order first, since std::clamp requires low <= high. With value 15, min
  // 10 and max 0 the range becomes 0 to 10 and the stored value 10.
  r.min = std::min(min, max);
  r.max = std::max(min, max);
  r.step = step;
  r.value = std::clamp<double>(value, r.min, r.max);
  r.hasValue = true;
  return true;
}

Bool GeDialog::SetFloat(Int32 id, Float value, Float min, Float max, Float step, Int32 format) {
  if (!state_->Allowed("SetFloat", id)) return false;
  Gadget* g = state_->Find(id);
  // NaN is turned away because it compares false with both bounds, so the clamp would pass it
  // through and store it.
  if (!g || !host::HasValue(*g) || std::isnan(value)) return false;
  auto& r = g->rec;
  r.min = std::min(min, max);
  r.max = std::max(min, max);
  r.step = step;
  r.format = format;
  r.value = std::clamp(value, r.min, r.max);
  r.hasValue = true;
  return true;
}

Bool GeDialog::SetBool(Int32 id, Bool value) {
  if (!state_->Allowed("SetBool", id)) return false;
  Gadget* g = state_->Find(id);
  if (!g || !host::HasValue(*g)) return false;
  g->rec.value = value ? 1 : 0;
  g->rec.hasValue = true;
  return true;
}

// Writes the text and leaves the numeric value alone, so GetInt32 and GetFloat do not see the
// change.
Bool GeDialog::SetString(Int32 id, const String& text) {
  if (!state_->Allowed("SetString", id)) return false;
  Gadget* g = state_->Find(id);
  if (!g || !host::HasValue(*g)) return false;
  g->rec.text = text.ToUtf8();
  // The caret counts bytes of the UTF-8 text and must not lie beyond its end: a caret at 10 moves
  // to 4 when the new text has 4 bytes.
  g->rec.caret = std::clamp<Int32>(g->rec.caret, 0, static_cast<Int32>(g->rec.text.size()));
  g->rec.hasValue = true;
  return true;
}

namespace {

// Common check of the getters. On null they return false and leave the caller's variable
// untouched. It does not test hasValue, so a gadget that was never set yields its record's initial
// content.
const Gadget* Readable(const DialogState& ds, const char* call, Int32 id) {
  if (!ds.Allowed(call, id)) return nullptr;
  const Gadget* g = const_cast<DialogState&>(ds).Find(id);
  if (!g || !host::HasValue(*g)) return nullptr;
  if (host::FaultHit("Dialog.Get:" + std::to_string(id))) return nullptr;
  return g;
}

}  // namespace

Bool GeDialog::GetInt32(Int32 id, Int32& value) const {
  const Gadget* g = Readable(*state_, "GetInt32", id);
  if (!g) return false;
  // Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and clamps before the cast, because
  // converting a double outside the Int32 range is undefined. 3e9 gives 2147483647.
  const double v = std::clamp(std::round(g->rec.value), -2147483648.0, 2147483647.0);
  value = static_cast<Int32>(v);
  return true;
}

Bool GeDialog::GetFloat(Int32 id, Float& value) const {
  const Gadget* g = Readable(*state_, "GetFloat", id);
  if (!g) return false;
  value = g->rec.value;
  return true;
}

Bool GeDialog::GetBool(Int32 id, Bool& value) const {
  const Gadget* g = Readable(*state_, "GetBool", id);
  if (!g) return false;
  // Tests the unrounded value, so 0.4 reads as true here while GetInt32 gives 0.
  value = g->rec.value != 0;
  return true;
}

Bool GeDialog::GetString(Int32 id, String& value) const {
  const Gadget* g = Readable(*state_, "GetString", id);
  if (!g) return false;
  value = String(g->rec.text);
  return true;
}

Bool GeDialog::Activate(Int32 id) {
  if (!state_->Allowed("Activate", id)) return false;
  Gadget* g = state_->Find(id);
  if (!g) return false;
  state_->focusId = id;
  // Becomes null for a gadget without an area, which takes the focus away from the area that had
  // it, even one in another dialog.
  host::Gadgets().focused = g->rec.area;
  host::LogEvent("activate", "", id);
  return true;
}

// Handles the cursor message for text fields itself and passes other messages to the gadget's area
// if it has one. A result of 0 can mean refused, unknown id, no receiver, or the area's own
// answer.
Int32 GeDialog::SendMessage(Int32 id, const BaseContainer& msg) {
  if (!state_->Allowed("SendMessage", id)) return 0;
  Gadget* g = state_->Find(id);
  if (!g) return 0;
  if (msg.GetId() == BFM_EDITFIELD_SETCURSOR && g->rec.kind == "editText") {
    // The position is limited to the text's byte length: 99 in a 5-byte text becomes 5.
    g->rec.caret = std::clamp<Int32>(msg.GetInt32(BFM_EDITFIELD_CURSOR), 0, static_cast<Int32>(g->rec.text.size()));
    return 1;
  }
  if (g->rec.area) {
    BaseContainer result;
    Int32 answer = 0;
    host::Guarded("GeUserArea::Message", id, [&] { return (answer = g->rec.area->Message(msg, result)) != 0; });
    return answer;
  }
  return 0;
}

}  // namespace cinema

namespace cinema_test {

using cinema::DialogState;
using cinema::host::Gadget;
using cinema::host::Gadgets;

namespace {

// Flattens the tree into userArea records in layout order, stepping through other gadgets to reach
// their kids. Unlike CollectAreas, it keeps entries whose area is null.
void FlatAreas(const Gadget& g, std::vector<GadgetRecord>& out) {
  if (g.rec.kind == "userArea") {
    GadgetRecord r;
    r.kind = g.rec.kind;
    r.id = g.rec.id;
    r.flags = g.rec.flags;
    r.initWidth = g.rec.initWidth;
    r.initHeight = g.rec.initHeight;
    r.area = g.rec.area;
    r.userAreaFlags = g.rec.userAreaFlags;
    out.push_back(r);
  }
  for (const auto& kid : g.kids) FlatAreas(*kid, out);
}

}  // namespace

DialogLayout Dialogs::Layout(const cinema::GeDialog& dialog) {
  const DialogState& ds = DialogState::Of(dialog);
  DialogLayout l;
  l.borderSet = ds.borderSet;
  l.borderLeft = ds.root.rec.borderLeft;
  l.borderTop = ds.root.rec.borderTop;
  l.borderRight = ds.root.rec.borderRight;
  l.borderBottom = ds.root.rec.borderBottom;
  // Without an open window the size comes from amWidth and amHeight instead of the window record.
  l.width = ds.window.open ? ds.window.w : ds.amWidth;
  l.height = ds.window.open ? ds.window.h : ds.amHeight;
  FlatAreas(ds.root, l.gadgets);
  l.activeGadget = ds.focusId;
  l.timerMs = ds.timerMs;
  return l;
}

// Searches from the back, so the most recently opened dialog wins when several share a plugin id.
cinema::GeDialog* Dialogs::Find(Int32 pluginId) {
  const auto& open = Gadgets().openDialogs;
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (DialogState::Of(**it).window.pluginId == pluginId) return *it;
  return nullptr;
}

std::vector<cinema::GeDialog*> Dialogs::Open() { return Gadgets().openDialogs; }

DialogWindow Dialogs::Window(const cinema::GeDialog& dialog) { return DialogState::Of(dialog).window; }

// Returns a snapshot: later changes to the dialog do not appear in it, but its area pointers still
// refer to the live areas.
GadgetNode Dialogs::Tree(const cinema::GeDialog& dialog) {
  const DialogState& ds = DialogState::Of(dialog);
  GadgetNode root;
  cinema::host::ExportInto(ds.root, root, ds.focusId);
  return root;
}

std::optional<GadgetNode> Dialogs::Gadget(const cinema::GeDialog& dialog, Int32 id) {
  DialogState& ds = DialogState::Of(dialog);
  const cinema::host::Gadget* g = ds.Find(id);
  if (!g) return std::nullopt;
  GadgetNode node;
  cinema::host::ExportInto(*g, node, ds.focusId);
  return node;
}

bool Dialogs::UserClose(cinema::GeDialog& dialog) {
  if (!cinema::GeIsMainThread()) {
    cinema::host::LogEvent("threadViolation", "user close off the main thread", 0);
    return false;
  }
  return cinema::host::UserCloseWindow(dialog);
}

bool Dialogs::Resize(cinema::GeDialog& dialog, Int32 w, Int32 h) {
  DialogState& ds = DialogState::Of(dialog);
  if (!ds.window.open) return false;
  ds.window.w = std::max(0, w);
  ds.window.h = std::max(0, h);
  // Logs the sizes as requested, while the window keeps the limited ones: a width of -5 is logged
  // as -5 and stored as 0.
  cinema::host::LogEvent("dialogResize", std::to_string(w) + " " + std::to_string(h), ds.window.pluginId);
  ds.Relayout(true);
  return true;
}

// Replaces an earlier record for the same pair of ids. It takes effect at the next RestoreLayout
// that opens the dialog and does not move an open window.
void Dialogs::RecordLayout(Int32 pluginId, Int32 subId, Int32 x, Int32 y, Int32 w, Int32 h) {
  Gadgets().savedLayouts[{pluginId, subId}] = {x, y, w, h};
}

}  // namespace cinema_test
