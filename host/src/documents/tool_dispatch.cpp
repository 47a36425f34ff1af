// The test-control tool dispatch: the active tool, its settings container, and the presses, cursor
// queries and draw calls sent to it, each guarded so that an escaping exception is logged as
// "fatal" and answered with the host's default.
#include <exception>
#include <string>

#include "tool_control.h"
#include "core/am_page.h"
#include "core/host_state.h"
#include "documents/tool_dispatch.h"

namespace cinema {

namespace {

ToolData* ToolById(Int32 id) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  auto it = st.toolsById.find(id);
  return it == st.toolsById.end() ? nullptr : it->second;
}

// Answer is deduced from the fallback alone and the call's result is converted to it, which is why
// callers spell out types such as Int32(TOOLDRAW_NONE) or a const char* cast.
template <typename Call, typename Answer>
Answer Guarded(const char* what, Answer fallback, Call&& call) {
  try {
    return call();
  } catch (const std::exception& e) {
    host::LogEvent("fatal", std::string("exception escaped a tool's ") + what + ": " + e.what());
  } catch (...) {
    host::LogEvent("fatal", std::string("exception escaped a tool's ") + what);
  }
  return fallback;
}

}  // namespace

// Settings are made on first request for a registered tool; an unknown id gives null and adds no
// entry.
BaseContainer* ToolSettings(Int32 id) {
  ToolData* tool = ToolById(id);
  if (!tool) return nullptr;
  auto& st = host::GetState();
  BaseContainer* settings = nullptr;
  bool made = false;
  {
    std::lock_guard lock(st.mutex);
    auto [it, inserted] = st.toolSettings.try_emplace(id);
    settings = &it->second;
    made = inserted;
  }
  // The defaults are filled in after the lock is released, since this calls into the tool. The
  // entry already exists by then, so if InitDefaultSettings throws, the container stays as the
  // tool left it and later calls do not run it again.
  if (made) {
    Guarded("InitDefaultSettings", 0, [&] {
      tool->InitDefaultSettings(GetActiveDocument(), *settings);
      return 0;
    });
  }
  return settings;
}

// Writes to settings only when a tool is found, so callers set their pointer to null first. The id
// is copied out under the lock because ToolById and ToolSettings each take the same mutex
// themselves.
ToolData* ActiveTool(BaseContainer** settings) {
  Int32 id = 0;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    id = st.activeTool;
  }
  ToolData* tool = id ? ToolById(id) : nullptr;
  if (tool && settings) *settings = ToolSettings(id);
  return tool;
}

// Returns -1 when there is no tool to draw, as distinct from TOOLDRAW_NONE, which is also the
// answer when Draw throws.
Int32 DrawActiveTool(BaseDocument* doc, BaseDraw* view, BaseDrawHelp* help) {
  BaseContainer* settings = nullptr;
  ToolData* tool = ActiveTool(&settings);
  if (!tool || !settings) return -1;
  return Guarded("Draw", Int32(TOOLDRAW_NONE), [&] { return tool->Draw(doc, *settings, view, help, nullptr, 0); });
}

Int32 BaseDocument::GetAction() const {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  return st.activeTool;
}

void BaseDocument::SetAction(Int32 id) {
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.mutex);
    // ID_MODELING_MOVE is accepted even with no registered tool behind it, in which case
    // ActiveTool returns null. Any other unregistered id is stored as 0.
    st.activeTool = (id == ID_MODELING_MOVE || st.toolsById.count(id) != 0) ? id : 0;
  }
  // Logs the id asked for, not the one stored: an unregistered 5 is logged as 5 while the active
  // tool becomes 0.
  host::LogEvent("setAction", "", id);
}

}  // namespace cinema

namespace cinema_test {

using namespace cinema;

// Passing 0 clears the active tool and counts as success. An unknown id clears it too, but returns
// false.
bool Tools::SetActive(Int32 id) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  const bool known = id != 0 && (st.toolsById.count(id) != 0 || id == ID_MODELING_MOVE);
  st.activeTool = known ? id : 0;
  return known || id == 0;
}

Int32 Tools::Active() {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  return st.activeTool;
}

BaseContainer* Tools::Settings(Int32 id) { return ToolSettings(id); }

// True is also the answer when no tool is active or the tool throws, so it does not show that a
// tool handled the press.
bool Tools::MouseInput(BaseDocument* doc, BaseDraw* view, double x, double y, Int32 channel) {
  BaseContainer* settings = nullptr;
  ToolData* tool = ActiveTool(&settings);
  if (!tool || !settings) return true;
  BaseContainer msg(BFM_INPUT);
  msg.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  msg.SetInt32(BFM_INPUT_CHANNEL, channel);
  msg.SetFloat(BFM_INPUT_X, x);
  msg.SetFloat(BFM_INPUT_Y, y);
  msg.SetInt32(BFM_INPUT_QUALIFIER, QUALIFIER_NONE);
  return Guarded("MouseInput", true, [&] { return tool->MouseInput(doc, *settings, view, nullptr, msg); });
}

Int32 Tools::CursorInfo(BaseDocument* doc, BaseDraw* view, double x, double y) {
  BaseContainer* settings = nullptr;
  ToolData* tool = ActiveTool(&settings);
  if (!tool || !settings) return -1;
  BaseContainer result;
  // The returned bool is ignored; only what the tool put in result counts, including anything set
  // before an exception.
  Guarded("GetCursorInfo", true, [&] { return tool->GetCursorInfo(doc, *settings, view, x, y, result); });
  const GeData* cursor = result.GetDataPointer(RESULT_CURSOR);
  // A tool that reports no cursor gives -1, like having no tool, and nothing is logged.
  if (!cursor) return -1;
  const Int32 id = cursor->GetInt32();
  host::LogEvent("cursor", std::to_string(id), id);
  return id;
}

std::string Tools::ResourceSymbol() {
  ToolData* tool = ActiveTool(nullptr);
  const char* symbol = tool ? Guarded("GetResourceSymbol", static_cast<const char*>(""),
                                      [&] { return tool->GetResourceSymbol(); })
                            : "";
  // A tool may return a null symbol, and a std::string must not be built from a null pointer.
  return symbol ? symbol : "";
}

namespace {

// The static description of tool `id`'s page; false for an unknown tool, an empty symbol or a
// description file that fails to load.
bool ToolPage(Int32 id, std::vector<Description::Element>& elements) {
  ToolData* tool = ToolById(id);
  if (!tool) return false;
  const char* symbol = Guarded("GetResourceSymbol", static_cast<const char*>(""),
                               [&] { return tool->GetResourceSymbol(); });
  if (!symbol || !*symbol) return false;
  return host::LoadDescriptionData(String(symbol), elements);
}

}  // namespace

// An unusable page gives a snapshot with described false and no elements. The elements come from
// the static description, so the tool's settings container is neither read nor created here.
AmSnapshot Tools::Show(Int32 id) {
  AmSnapshot snap;
  std::vector<Description::Element> elements;
  snap.described = ToolPage(id, elements);
  if (!snap.described) return snap;
  snap.loaded = true;
  for (const auto& el : elements) snap.elements.push_back(SnapshotElement(el));
  return snap;
}

bool Tools::Set(Int32 id, Int32 element, const GeData& value) {
  std::vector<Description::Element> elements;
  if (!ToolPage(id, elements)) return false;
  const Description::Element* field = nullptr;
  // The depth test must come before el.id[0] is read. Only the first id level is compared, and
  // with no break the last match wins. The pointer refers into elements, which must stay unchanged
  // until the value is stored.
  for (const auto& el : elements)
    if (el.id.GetDepth() > 0 && el.id[0].id == element) field = &el;
  // Looked up only once the field is known, so an element missing from the page does not cause a
  // settings container to be made.
  BaseContainer* settings = field ? ToolSettings(id) : nullptr;
  if (!settings) return false;
  settings->SetData(element, HeldToElementRange(&field->settings, value));
  host::LogEvent("toolSet", "", element);
  return true;
}

}  // namespace cinema_test
