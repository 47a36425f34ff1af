// Dialogs, the Attribute Manager's custom GUIs and core messages: a dialog records its layout as a
// gadget tree, attaches user areas and routes its parent messages; the Attribute Manager session
// (test control Am::Open) mounts one GUI per custom-GUI element and turns 'bACT' into parameter
// sets on the session's nodes.
#include <algorithm>

#include "gui/gadget_hosting.h"

namespace cinema {

namespace {

// A message id as its four characters when they are printable, else as a decimal number.
std::string IdText(Int32 id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((static_cast<UInt32>(id) >> shift) & 0xff);
    if (c < 32 || c > 126) return std::to_string(id);
    text.push_back(c);
  }
  return text;
}

}  // namespace

void TriState<GeData>::Add(const GeData& value) {
  if (empty_) {
    value_ = value;
    empty_ = false;
    return;
  }
  if (!tri_ && !(value == value_)) tri_ = true;
}

struct DialogState {
  cinema_test::DialogLayout layout;
  std::unique_ptr<HostTimer> timer;
  GeDialog* self = nullptr;

  static DialogState& Of(const GeDialog& dialog) { return *dialog.state_; }

  cinema_test::GadgetRecord* Find(Int32 id) {
    for (auto& g : layout.gadgets)
      if (g.id == id) return &g;
    return nullptr;
  }

  void Arm() {
    const Int32 ms = layout.timerMs;
    GeDialog* dialog = self;
    timer = CreateTimer(ms / 1000.0, [dialog] {
      DialogState& st = Of(*dialog);
      if (st.layout.timerMs > 0) st.Arm();
      try {
        dialog->Timer(BaseContainer());
      } catch (...) {
        host::LogEvent("fatal", "exception escaped a dialog timer");
      }
    });
  }
};

GeDialog::GeDialog() : state_(std::make_unique<DialogState>()) {
  state_->self = this;
  host::Gadgets().dialogs.push_back(this);
}

GeDialog::~GeDialog() {
  host::DetachAreas(this);
  auto& dialogs = host::Gadgets().dialogs;
  dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

Int32 GeDialog::Message(const BaseContainer& msg, BaseContainer& result) {
  if (msg.GetId() == BFM_ACTION) return Command(msg.GetInt32(BFM_ACTION_ID), msg) ? 1 : 0;
  return 0;
}

Bool GeDialog::GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom) {
  auto& l = state_->layout;
  l.borderSet = true;
  l.borderLeft = std::max(0, left);
  l.borderTop = std::max(0, top);
  l.borderRight = std::max(0, right);
  l.borderBottom = std::max(0, bottom);
  return true;
}

Bool GeDialog::AddUserArea(Int32 id, Int32 flags, Int32 initw, Int32 inith) {
  if (state_->Find(id) || host::FaultHit("GeDialog.AddUserArea")) return false;
  cinema_test::GadgetRecord g;
  g.kind = "userArea";
  g.id = id;
  g.flags = flags;
  g.initWidth = initw;
  g.initHeight = inith;
  state_->layout.gadgets.push_back(g);
  return true;
}

Bool GeDialog::AttachUserArea(GeUserArea& area, Int32 id, Int32 userAreaFlags) {
  cinema_test::GadgetRecord* g = state_->Find(id);
  const char* fault = nullptr;
  if (!g) fault = "no user-area gadget with this id";
  else if (g->area) fault = "the gadget already has an area";
  else if (area.GetDialog()) fault = "the area is attached elsewhere";
  if (fault) {
    host::LogEvent("gadgetError", fault, id);
    return false;
  }
  g->area = &area;
  g->userAreaFlags = userAreaFlags;
  host::SetAreaDialog(area, this, id);
  try {
    area.Init();
  } catch (...) {
    host::LogEvent("fatal", "exception escaped GeUserArea::Init", id);
  }
  return true;
}

Bool GeDialog::ActivateGadget(Int32 id) {
  cinema_test::GadgetRecord* g = state_->Find(id);
  if (!g) return false;
  state_->layout.activeGadget = id;
  host::Gadgets().focused = g->area;
  host::LogEvent("activate", "", id);
  return true;
}

Bool GeDialog::LayoutChanged(Int32 id) {
  host::LogEvent("layoutChanged", "", id);
  return true;
}

Bool GeDialog::SendParentMessage(const BaseContainer& msg) {
  host::LogEvent("parentMessage", IdText(msg.GetId()), msg.GetInt32(BFM_ACTION_ID));
  return host::AmParentMessage(this, msg);
}

void GeDialog::SetTimer(Int32 ms) {
  state_->timer.reset();
  state_->layout.timerMs = std::max(0, ms);
  if (ms > 0) state_->Arm();
}

iCustomGui::iCustomGui(const BaseContainer& settings, CustomGuiData* plugin) : settings_(settings), plugin_(plugin) {}
iCustomGui::~iCustomGui() = default;

void CustomGuiData::Free(iCustomGui* gui) { delete gui; }

CustomGuiData* FindCustomGuiData(Int32 guiId) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  for (const auto& gui : st.customGuis)
    if (gui->GetId() == guiId) return gui.get();
  return nullptr;
}

namespace host {

constexpr Int32 kDefaultAmWidth = 300;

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

MountedGui* FindMounted(const GeDialog* dialog) {
  for (auto& m : Gadgets().mounted)
    if (m.gui == dialog) return &m;
  return nullptr;
}

template <typename F>
bool Guarded(const char* what, Int32 id, F&& call) {
  try {
    return call();
  } catch (...) {
    LogEvent("fatal", std::string("exception escaped ") + what, id);
    return false;
  }
}

GadgetHosting& Gadgets() {
  static GadgetHosting hosting;
  return hosting;
}

void SizeMountedGui(MountedGui& m) {
  iCustomGui* gui = m.gui;
  Int32 w = Gadgets().requestedWidth;
  if (w <= 0) w = gui->CustomGuiWidth();
  if (w <= 0) w = kDefaultAmWidth;
  Int32 h = gui->CustomGuiHeight();
  DialogState& ds = DialogState::Of(*gui);
  auto& l = ds.layout;
  std::vector<GeUserArea*> areas;
  for (auto& g : l.gadgets)
    if (g.area) areas.push_back(g.area);
  auto minHeight = [](GeUserArea* area, Int32 fallback) {
    Int32 mw = 0, mh = 0;
    return area->GetMinSize(mw, mh) ? mh : fallback;
  };
  if (h <= 0) {
    h = l.borderTop + l.borderBottom;
    for (auto& g : l.gadgets)
      if (g.area) h += minHeight(g.area, g.initHeight);
  }
  m.width = l.width = w;
  m.height = l.height = h;
  const Int32 innerW = std::max(0, w - l.borderLeft - l.borderRight);
  const Int32 innerH = std::max(0, h - l.borderTop - l.borderBottom);
  for (GeUserArea* area : areas)
    cinema_test::UserAreas::SetSize(*area, innerW, areas.size() == 1 ? innerH : minHeight(area, 0));
}

void DetachAreas(GeDialog* dialog) {
  DialogState& ds = DialogState::Of(*dialog);
  for (auto& g : ds.layout.gadgets) {
    if (!g.area) continue;
    if (Gadgets().focused == g.area) Gadgets().focused = nullptr;
    SetAreaDialog(*g.area, nullptr, -1);
    g.area = nullptr;
  }
}

// Called by an area that dies while still attached: a gadget error, and the tree forgets it.
void ForgetDeadArea(GeDialog* dialog, GeUserArea* area) {
  DialogState& ds = DialogState::Of(*dialog);
  for (auto& g : ds.layout.gadgets)
    if (g.area == area) {
      g.area = nullptr;
      LogEvent("gadgetError", "area destroyed while attached", g.id);
    }
}

void NoteEventAdd() { Gadgets().coreMessagePending = true; }

bool DeliverCoreMessages() {
  auto& hosting = Gadgets();
  if (!hosting.coreMessagePending.exchange(false)) return false;
  BaseContainer msg(EVMSG_CHANGE);
  std::vector<iCustomGui*> guis;
  for (const auto& m : hosting.mounted) guis.push_back(m.gui);
  for (iCustomGui* gui : guis) {
    if (!FindMounted(gui)) continue;  // unmounted by an earlier message
    LogEvent("coreMessage", "gui", EVMSG_CHANGE);
    Guarded("iCustomGui::CoreMessage", EVMSG_CHANGE, [&] { return gui->CoreMessage(EVMSG_CHANGE, msg); });
  }
  std::vector<GeUserArea*> areas;
  for (GeDialog* dialog : hosting.dialogs)
    for (const auto& g : DialogState::Of(*dialog).layout.gadgets)
      if (g.area && (g.userAreaFlags & USERAREA_COREMESSAGE)) areas.push_back(g.area);
  for (GeUserArea* area : areas) {
    bool alive = false;
    for (GeDialog* dialog : hosting.dialogs)
      for (const auto& g : DialogState::Of(*dialog).layout.gadgets) alive = alive || g.area == area;
    if (!alive) continue;
    LogEvent("coreMessage", "area", EVMSG_CHANGE);
    Guarded("GeUserArea::CoreMessage", EVMSG_CHANGE, [&] { return area->CoreMessage(EVMSG_CHANGE, msg); });
  }
  return true;
}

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
  if (const GeData* value = msg.GetData(BFM_ACTION_VALUE)) post.value = *value;
  LogEvent("amSet", post.live ? "live" : "final", elementId);
  const std::vector<GeData> nodes = Gadgets().nodes;
  for (const GeData& link : nodes)
    if (BaseList2D* node = link.GetLink())
      if (cinema_test::Am::Set(node, elementId, post.value)) ++post.nodesSet;
  Gadgets().posts.push_back(post);
  return true;
}

void EndAmSession() {
  auto& hosting = Gadgets();
  std::vector<MountedGui> mounted;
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

void ResetGadgetHosting() {
  EndAmSession();
  auto& hosting = Gadgets();
  hosting.focused = nullptr;
  hosting.recordOnly = false;
  hosting.clipKind = GadgetHosting::ClipKind::Empty;
  hosting.clipText.clear();
  hosting.coreMessagePending = false;
}

}  // namespace host

}  // namespace cinema

namespace cinema_test {

using cinema::host::Gadgets;
using cinema::host::Guarded;

DialogLayout Dialogs::Layout(const cinema::GeDialog& dialog) { return cinema::DialogState::Of(dialog).layout; }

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
  const AmSnapshot page = Show(hosting.nodes.front().GetLink());
  for (const AmElement& e : page.elements) {
    if (!e.customGui) continue;
    cinema::CustomGuiData* plugin = cinema::FindCustomGuiData(e.customGui);
    cinema::iCustomGui* gui = nullptr;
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
    if (!Guarded("iCustomGui::CreateLayout", e.id, [&] { return gui->CreateLayout(); })) {
      cinema::host::LogEvent("amGuiFailed", "", e.id);
      cinema::host::DetachAreas(gui);
      plugin->Free(gui);
      continue;
    }
    hosting.mounted.push_back(m);
    const cinema::TriState<cinema::GeData> values = cinema::host::SessionValues(e.id);
    Guarded("iCustomGui::SetData", e.id, [&] { return gui->SetData(values); });
    Guarded("iCustomGui::InitValues", e.id, [&] { return gui->InitValues(); });
    if (cinema::host::MountedGui* mounted = cinema::host::FindMounted(gui)) cinema::host::SizeMountedGui(*mounted);
  }
  return Mounted();
}

int Am::Refresh() {
  int took = 0;
  std::vector<std::pair<Int32, cinema::iCustomGui*>> guis;
  for (const auto& m : Gadgets().mounted) guis.emplace_back(m.elementId, m.gui);
  for (const auto& [elementId, gui] : guis) {
    if (!cinema::host::FindMounted(gui)) continue;
    const cinema::TriState<cinema::GeData> values = cinema::host::SessionValues(elementId);
    if (Guarded("iCustomGui::SetData", elementId, [&] { return gui->SetData(values); })) ++took;
  }
  return took;
}

void Am::Close() { cinema::host::EndAmSession(); }

std::vector<AmGui> Am::Mounted() {
  std::vector<AmGui> out;
  for (const auto& m : Gadgets().mounted) out.push_back({m.elementId, m.guiId, m.gui, m.width, m.height});
  return out;
}

std::vector<AmPost> Am::Posts() { return Gadgets().posts; }

}  // namespace cinema_test
