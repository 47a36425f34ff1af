// The Attribute Manager's custom GUIs and core messages: a dialog routes its parent messages, the
// pump delivers 604 to open dialogs and core-message areas; the Attribute Manager session
// (test control Am::Open) mounts one GUI per custom-GUI element and turns 'bACT' into parameter
// sets on the session's nodes.
#include <algorithm>

#include "gui/gadget_hosting.h"

namespace cinema {

namespace {

// A message id as its four characters when they are printable, else as a decimal number.
std::string IdText(Int32 id) {
  // Reads the bytes from the highest down: 0x62414354 gives "bACT", while 604 (0x0000025C) starts
  // with a zero byte and comes back as "604".
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((static_cast<UInt32>(id) >> shift) & 0xff);
    if (c < 32 || c > 126) return std::to_string(id);
    text.push_back(c);
  }
  return text;
}

}  // namespace

// Keeps the first value and only notes whether a later one differs: adding 5, 5, 7 leaves 5 with
// tri_ set, and no further Add clears it.
void TriState<GeData>::Add(const GeData& value) {
  if (empty_) {
    value_ = value;
    empty_ = false;
    return;
  }
  if (!tri_ && !(value == value_)) tri_ = true;
}

Bool GeDialog::SendParentMessage(const BaseContainer& msg) {
  host::LogEvent("parentMessage", IdText(msg.GetId()), msg.GetInt32(BFM_ACTION_ID));
  return host::AmParentMessage(this, msg);
}

iCustomGui::iCustomGui(const BaseContainer& settings, CustomGuiData* plugin) : settings_(settings), plugin_(plugin) {}
iCustomGui::~iCustomGui() = default;

void CustomGuiData::Free(iCustomGui* gui) { delete gui; }

// The lock covers only the search. The caller gets a borrowed pointer, still owned by the
// registered list; with duplicate ids the first entry wins.
CustomGuiData* FindCustomGuiData(Int32 guiId) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  for (const auto& gui : st.customGuis)
    if (gui->GetId() == guiId) return gui.get();
  return nullptr;
}

namespace host {

constexpr Int32 kDefaultAmWidth = 300;

// Dead links are skipped, but a live node that cannot deliver the parameter adds an empty value,
// so it counts as differing from nodes that hold one.
TriState<GeData> SessionValues(Int32 elementId) {
  TriState<GeData> tri;
  for (const GeData& link : Gadgets().nodes) {
    BaseList2D* node = link.GetLink();
    if (!node) continue;
    GeData value;
    if (!node->GetParameter(DescID(elementId), value)) value = GeData();
    tri.Add(value);
  }
  return tri;
}

// The result points into the mounted vector, so look it up again after anything that may mount or
// unmount a GUI.
MountedGui* FindMounted(const GeDialog* dialog) {
  for (auto& m : Gadgets().mounted)
    if (m.gui == dialog) return &m;
  return nullptr;
}


GadgetHosting& Gadgets() {
  static GadgetHosting hosting;
  return hosting;
}

namespace {

void CollectAreas(const Gadget& g, std::vector<const Gadget*>& out) {
  if (g.rec.kind == "userArea" && g.rec.area) out.push_back(&g);
  for (const auto& kid : g.kids) CollectAreas(*kid, out);
}

}  // namespace

// The Attribute Manager's own sizing of a mounted GUI (not the dialog layout rule): one column, every
// area the full inner width; a single area takes the inner height, several their minimum heights.
void SizeMountedGui(MountedGui& m) {
  iCustomGui* gui = m.gui;
  // The width falls back in order: the session's request, the GUI's own width, then 300.
  Int32 w = Gadgets().requestedWidth;
  if (w <= 0) w = gui->CustomGuiWidth();
  if (w <= 0) w = kDefaultAmWidth;
  Int32 h = gui->CustomGuiHeight();
  DialogState& ds = DialogState::Of(*gui);
  const auto& border = ds.root.rec;
  std::vector<const Gadget*> areas;
  CollectAreas(ds.root, areas);
  auto minHeight = [](GeUserArea* area, Int32 fallback) {
    Int32 mw = 0, mh = 0;
    return area->GetMinSize(mw, mh) ? mh : fallback;
  };
  // Without a height of its own the GUI gets its borders plus the stacked areas: borders 4 and 4
  // with areas of 20 and 30 make 58.
  if (h <= 0) {
    h = border.borderTop + border.borderBottom;
    for (const Gadget* g : areas) h += minHeight(g->rec.area, g->rec.initHeight);
  }
  m.width = ds.amWidth = w;
  m.height = ds.amHeight = h;
  // Borders wider than the GUI give 0 rather than a negative size.
  const Int32 innerW = std::max(0, w - border.borderLeft - border.borderRight);
  const Int32 innerH = std::max(0, h - border.borderTop - border.borderBottom);
  for (const Gadget* g : areas)
    cinema_test::UserAreas::SetSize(*g->rec.area, innerW, areas.size() == 1 ? innerH : minHeight(g->rec.area, 0));
}

// Both callers run this just before Free, while the dialog still exists.
void DetachAreas(GeDialog* dialog) { DialogState::Of(*dialog).Flush(DialogState::Of(*dialog).root); }

namespace {

bool ForgetIn(Gadget& g, GeUserArea* area) {
  bool found = false;
  if (g.rec.area == area) {
    g.rec.area = nullptr;
    LogEvent("gadgetError", "area destroyed while attached", g.rec.id);
    found = true;
  }
  // The recursive call stands left of the ||, so the remaining kids are searched even after a
  // match.
  for (auto& kid : g.kids) found = ForgetIn(*kid, area) || found;
  return found;
}

bool Delivers(GeDialog* dialog) { return !DialogState::Of(*dialog).Closed(); }

void CoreAreas(const Gadget& g, std::vector<GeUserArea*>& out) {
  if (g.rec.area && (g.rec.userAreaFlags & USERAREA_COREMESSAGE)) out.push_back(g.rec.area);
  for (const auto& kid : g.kids) CoreAreas(*kid, out);
}

// Compares addresses without touching the area, so it may be asked about one that has already been
// destroyed.
bool HoldsArea(const Gadget& g, const GeUserArea* area) {
  if (g.rec.area == area) return true;
  for (const auto& kid : g.kids)
    if (HoldsArea(*kid, area)) return true;
  return false;
}

// The text logged in DeliverCoreMessages repeats this number; change both together.
constexpr int kCoreMessageRoundsPerPump = 100;

}  // namespace

// Called by an area that dies while still attached: a gadget error, and the tree forgets it.
void ForgetDeadArea(GeDialog* dialog, GeUserArea* area) {
  DialogState& ds = DialogState::Of(*dialog);
  ForgetIn(ds.root, area);
  ds.paintedRedraws.erase(area);
}

// Only raises a flag, so several calls before the next delivery collapse into one round.
void NoteEventAdd() { Gadgets().coreMessagePending = true; }

void StartCoreMessageRounds() { Gadgets().coreMessageRounds = 0; }

// Runs one round: mounted GUIs, then open dialogs, then areas. True means a round was delivered,
// and handlers may have requested another by then.
bool DeliverCoreMessages() {
  auto& hosting = Gadgets();
  if (!hosting.coreMessagePending.load()) return false;
  // The post-increment moves the count from 100 to 101, so the limit is logged once until the
  // count restarts. The pending flag stays set, which lets a later pump continue.
  if (hosting.coreMessageRounds >= kCoreMessageRoundsPerPump) {
    // A chain of 604s that keeps calling EventAdd: this pump stops, the next one goes on.
    if (hosting.coreMessageRounds++ == kCoreMessageRoundsPerPump)
      LogEvent("coreMessageLimit", "604 chain stopped after 100 rounds in one pump", EVMSG_CHANGE);
    return false;
  }
  // Cleared before the handlers run, so that an EventAdd from one of them requests a new round
  // instead of being wiped out.
  hosting.coreMessagePending = false;
  ++hosting.coreMessageRounds;
  BaseContainer msg(EVMSG_CHANGE);
  std::vector<iCustomGui*> guis;
  // Handlers may mount or unmount GUIs, so the loop walks a copy and checks each entry against the
  // live list.
  for (const auto& m : hosting.mounted) guis.push_back(m.gui);
  for (iCustomGui* gui : guis) {
    if (!FindMounted(gui)) continue;  // unmounted by an earlier message
    LogEvent("coreMessage", "gui", EVMSG_CHANGE);
    Guarded("iCustomGui::CoreMessage", EVMSG_CHANGE, [&] { return gui->CoreMessage(EVMSG_CHANGE, msg); });
  }
  const std::vector<GeDialog*> open = hosting.openDialogs;
  for (GeDialog* dialog : open) {
    if (!DialogState::Of(*dialog).window.open) continue;  // closed by an earlier message
    if (std::find(hosting.openDialogs.begin(), hosting.openDialogs.end(), dialog) == hosting.openDialogs.end()) continue;
    LogEvent("coreMessage", "dialog", DialogState::Of(*dialog).window.pluginId);
    Guarded("GeDialog::CoreMessage", EVMSG_CHANGE, [&] { return dialog->CoreMessage(EVMSG_CHANGE, msg); });
  }
  // Collected only now, so areas attached by the GUI and dialog handlers above still take part in
  // this round.
  std::vector<GeUserArea*> areas;
  for (GeDialog* dialog : hosting.dialogs)
    if (Delivers(dialog)) CoreAreas(DialogState::Of(*dialog).root, areas);
  for (GeUserArea* area : areas) {
    bool alive = false;
    for (GeDialog* dialog : hosting.dialogs)
      alive = alive || (Delivers(dialog) && HoldsArea(DialogState::Of(*dialog).root, area));
    if (!alive) continue;  // detached or destroyed by an earlier message
    LogEvent("coreMessage", "area", EVMSG_CHANGE);
    Guarded("GeUserArea::CoreMessage", EVMSG_CHANGE, [&] { return area->CoreMessage(EVMSG_CHANGE, msg); });
  }
  PaintRequestedAreas();
  return true;
}

// False means not handled: the dialog is not mounted in the session, or the message is neither a
// layout change nor an action.
Bool AmParentMessage(GeDialog* dialog, const BaseContainer& msg) {
  MountedGui* m = FindMounted(dialog);
  if (!m) return false;
  const Int32 elementId = m->elementId;
  if (msg.GetId() == BFM_LAYOUT_CHANGED) {
    LogEvent("amLayout", "", elementId);
    SizeMountedGui(*m);
    return true;
  }
  if (msg.GetId() != BFM_ACTION) return false;
  cinema_test::AmPost post;
  post.elementId = elementId;
  post.gadgetId = msg.GetInt32(BFM_ACTION_ID);
  post.live = msg.GetBool(BFM_ACTION_INDRAG);
  // An action without a value leaves post.value as constructed, and that is what the nodes are
  // given.
  if (const GeData* value = msg.GetData(BFM_ACTION_VALUE)) post.value = *value;
  LogEvent("amSet", post.live ? "live" : "final", elementId);
  // Iterates over a copy, so the loop stays valid if setting a parameter changes the session's
  // node list.
  const std::vector<GeData> nodes = Gadgets().nodes;
  for (const GeData& link : nodes)
    if (BaseList2D* node = link.GetLink())
      if (cinema_test::Am::Set(node, elementId, post.value)) ++post.nodesSet;
  // Recorded even when no node accepted the value; nodesSet is then whatever AmPost starts with.
  Gadgets().posts.push_back(post);
  return true;
}

void EndAmSession() {
  auto& hosting = Gadgets();
  std::vector<MountedGui> mounted;
  // Emptying the shared list first means FindMounted no longer finds these GUIs, so a parent
  // message sent while they are being freed is answered with false.
  mounted.swap(hosting.mounted);
  for (auto& m : mounted) {
    DetachAreas(m.gui);
    Guarded("CustomGuiData::Free", m.guiId, [&] {
      m.plugin->Free(m.gui);
      return true;
    });
  }
  hosting.nodes.clear();
  hosting.posts.clear();
  hosting.requestedWidth = 0;
}

// The session ends first because freeing GUIs runs plugin code that may still touch this state,
// such as the pending flag; the resets below then have the last word.
void ResetGadgetHosting() {
  EndAmSession();
  auto& hosting = Gadgets();
  hosting.focused = nullptr;
  hosting.recordOnly = false;
  hosting.clipKind = GadgetHosting::ClipKind::Empty;
  hosting.clipText.clear();
  hosting.coreMessagePending = false;
  hosting.coreMessageRounds = 0;
  hosting.savedLayouts.clear();
  hosting.pictureRecordOnly = false;
}

}  // namespace host

}  // namespace cinema

namespace cinema_test {

using cinema::host::Gadgets;
using cinema::host::Guarded;

// Replaces any earlier session. Null nodes are dropped, and without a remaining node nothing is
// mounted.
std::vector<AmGui> Am::Open(const std::vector<cinema::BaseList2D*>& nodes, Int32 width) {
  cinema::host::EndAmSession();
  auto& hosting = Gadgets();
  for (cinema::BaseList2D* node : nodes) {
    if (!node) continue;
    cinema::GeData link;
    link.SetLink(node);
    hosting.nodes.push_back(link);
  }
  hosting.requestedWidth = width;
  if (hosting.nodes.empty()) return {};
  // The first node alone decides which elements appear; the values shown are gathered from all
  // session nodes.
  const AmSnapshot page = Show(hosting.nodes.front().GetLink());
  for (const AmElement& e : page.elements) {
    if (!e.customGui) continue;
    cinema::CustomGuiData* plugin = cinema::FindCustomGuiData(e.customGui);
    cinema::iCustomGui* gui = nullptr;
    // An unknown plugin and a failed or null Alloc both leave gui null and end in the same
    // "amGuiMissing" event.
    if (plugin) Guarded("CustomGuiData::Alloc", e.customGui, [&] { return (gui = plugin->Alloc(e.settings)) != nullptr; });
    if (!gui) {
      cinema::host::LogEvent("amGuiMissing", "", e.id);
      continue;
    }
    cinema::host::MountedGui m;
    m.elementId = e.id;
    m.guiId = e.customGui;
    m.gui = gui;
    m.plugin = plugin;
    // The GUI is not in the mounted list yet, so parent messages sent from CreateLayout are not
    // handled. On failure its areas are detached before it is freed, and the next element follows.
    if (!Guarded("iCustomGui::CreateLayout", e.id, [&] { return gui->CreateLayout(); })) {
      cinema::host::LogEvent("amGuiFailed", "", e.id);
      cinema::host::DetachAreas(gui);
      plugin->Free(gui);
      continue;
    }
    // Mounted before SetData and InitValues, so that actions they send already reach the nodes.
    hosting.mounted.push_back(m);
    const cinema::TriState<cinema::GeData> values = cinema::host::SessionValues(e.id);
    Guarded("iCustomGui::SetData", e.id, [&] { return gui->SetData(values); });
    Guarded("iCustomGui::InitValues", e.id, [&] { return gui->InitValues(); });
    // Looked up again because the calls above may have ended the session, and because the size
    // belongs in the list's entry, not in the local copy m.
    if (cinema::host::MountedGui* mounted = cinema::host::FindMounted(gui)) cinema::host::SizeMountedGui(*mounted);
  }
  return Mounted();
}

// Hands current node values to the GUIs through SetData, without repeating InitValues, and counts
// those that accepted them.
int Am::Refresh() {
  int took = 0;
  std::vector<std::pair<Int32, cinema::iCustomGui*>> guis;
  for (const auto& m : Gadgets().mounted) guis.emplace_back(m.elementId, m.gui);
  for (const auto& entry : guis) {
    // Plain names, not a structured binding: clang before 16 cannot capture a binding in a lambda.
    const Int32 elementId = entry.first;
    cinema::iCustomGui* const gui = entry.second;
    // An earlier SetData may have unmounted this GUI, so the copied pointer is checked before use.
    if (!cinema::host::FindMounted(gui)) continue;
    const cinema::TriState<cinema::GeData> values = cinema::host::SessionValues(elementId);
    if (Guarded("iCustomGui::SetData", elementId, [&] { return gui->SetData(values); })) ++took;
  }
  return took;
}

void Am::Close() { cinema::host::EndAmSession(); }

// The gui pointers are borrowed: ending the session frees them, while this list keeps the old
// addresses.
std::vector<AmGui> Am::Mounted() {
  std::vector<AmGui> out;
  for (const auto& m : Gadgets().mounted) out.push_back({m.elementId, m.guiId, m.gui, m.width, m.height});
  return out;
}

// Read the posts before Close or another Open, since ending the session clears them.
std::vector<AmPost> Am::Posts() { return Gadgets().posts; }

}  // namespace cinema_test
