// Descriptions: registered resource names, their element lists read from the module's data files,
// and the preference default initialiser.
#include <fstream>

#include <nlohmann/json.hpp>

#include "cinema/files.h"
#include "core/host_state.h"

namespace cinema {

namespace host {

Bool LoadDescriptionData(const String& name, std::vector<Description::Element>& out) {
  out.clear();
  std::string root;
  {
    auto& st = GetState();
    std::lock_guard lock(st.mutex);
    root = st.pluginPath;
  }
  if (root.empty()) return true;
  const Filename file = Filename(root) + Filename("res/description/" + name.ToUtf8() + ".json");
  std::ifstream in(file.GetPath(), std::ios::binary);
  if (!in) return true;  // a description without a data file has no elements
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("elements") || !doc["elements"].is_array()) return false;
  for (const auto& e : doc["elements"]) {
    if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer()) return false;
    Description::Element el;
    el.id = DescID(e["id"].get<Int32>());
    el.dtype = e.value("type", 0);
    el.parent = DescID(e.value("parent", 0));
    if (e.contains("name") && e["name"].is_string()) el.settings.SetString(DESC_NAME, String(e["name"].get<std::string>()));
    out.push_back(std::move(el));
  }
  return true;
}

}  // namespace host

Bool InitModuleResources() {
  if (host::FaultHit("Resource.Init")) return false;
  const Filename root = GeGetPluginPath();
  return root.IsPopulated() && GeFExist(root + Filename("res"), true);
}

Bool Description::LoadDescription(const String& name) {
  if (host::FaultHit("Description.Load")) return false;
  bool known = false;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    for (const auto& [id, n] : st.descriptions) known = known || n == name;
    for (const auto& [id, e] : st.nodePlugins) known = known || e.description == name;
  }
  if (!known || name.IsEmpty()) return false;
  std::vector<Element> elements;
  if (!host::LoadDescriptionData(name, elements)) return false;
  elements_ = std::move(elements);
  resource_ = name;
  return true;
}

Bool Description::LoadDescription(Int32 id) {
  String name;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    auto d = st.descriptions.find(id);
    if (d != st.descriptions.end()) name = d->second;
    auto p = st.nodePlugins.find(id);
    if (name.IsEmpty() && p != st.nodePlugins.end()) name = p->second.description;
  }
  return LoadDescription(name);
}

BaseContainer* Description::GetParameterI(const DescID& id) {
  for (auto& e : elements_)
    if (e.id == id) return &e.settings;
  return nullptr;
}

Bool Description::SetParameter(const DescID& id, const BaseContainer& settings, const DescID& parentGroup) {
  for (auto& e : elements_) {
    if (e.id == id) {
      e.settings = settings;
      e.parent = parentGroup;
      return true;
    }
  }
  Element el;
  el.id = id;
  el.dtype = id.GetDepth() > 0 ? id[id.GetDepth() - 1].dtype : 0;
  el.parent = parentGroup;
  el.settings = settings;
  elements_.push_back(std::move(el));
  return true;
}

BaseContainer Description::GetParameterDefault(Int32 dtype) {
  BaseContainer bc(dtype);
  return bc;
}

void InitPrefsValue(Int32 id, const GeData& defaultValue, Description* desc, const DescID& descId, BaseContainer* bc) {
  if (desc) {
    if (BaseContainer* settings = desc->GetParameterI(descId)) settings->SetData(DESC_DEFAULT, defaultValue);
  }
  if (bc && bc->FindIndex(id) < 0) bc->SetData(id, defaultValue);
}

}  // namespace cinema
