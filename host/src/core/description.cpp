// Descriptions: registered resource names, their element lists read from the module's data files
// (each file parsed once while its bytes stay the same), and the preference default initialiser.
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "cinema/console.h"
#include "cinema/files.h"
#include "core/host_state.h"

namespace cinema {

namespace host {

namespace {

using nlohmann::json;

// A four-character code such as "fpct" as the Int32 the host stores.
bool FourCharCode(const std::string& text, Int32& out) {
  if (text.size() != 4) return false;
  UInt32 v = 0;
  // The first character ends up in the highest byte, so "fpct" becomes 0x66706374. Reading the
  // characters as unsigned keeps a byte above 127 from sign-extending over those already placed.
  for (unsigned char c : text) v = (v << 8) | c;
  out = static_cast<Int32>(v);
  return true;
}

// Accepts true and false as 1 and 0. Fractions and strings are refused and leave out untouched.
bool ReadInt(const json& j, Int32& out) {
  if (j.is_boolean()) out = j.get<bool>() ? 1 : 0;
  else if (j.is_number_integer()) out = j.get<Int32>();
  else return false;
  return true;
}

// The settings of one element of a description file (see cinema/description.h for the keys).
bool ReadElement(const json& e, Description::Element& el) {
  if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer()) return false;
  const Int32 dtype = e.value("type", 0);
  const Int32 parent = e.contains("parent") && e["parent"].is_number_integer() ? e["parent"].get<Int32>() : 0;
  // Creator 0 matches any creator when DescIDs are compared, so callers find the element whichever
  // creator they pass.
  el.id = DescID(DescLevel(e["id"].get<Int32>(), dtype, 0));
  el.dtype = dtype;
  el.parent = DescID(parent);
  BaseContainer& bc = el.settings;
  Int32 v = 0;
  // Unknown keys are passed over, while a handled key with the wrong kind of value fails the whole
  // element.
  for (const auto& [key, value] : e.items()) {
    if (key == "name" || key == "shortName") {
      if (!value.is_string()) return false;
      bc.SetString(key == "name" ? DESC_NAME : DESC_SHORT_NAME, String(value.get<std::string>()));
    } else if (key == "default") {
      // The integer test must precede the general number test, which accepts integers too. For a
      // DA_REAL element a default written as 1 is stored as the Float 1.0, so its type fits the
      // element; for other types it stays an Int32.
      if (value.is_boolean()) bc.SetBool(DESC_DEFAULT, value.get<bool>());
      else if (value.is_number_integer() && dtype != DA_REAL) bc.SetInt32(DESC_DEFAULT, value.get<Int32>());
      else if (value.is_number()) bc.SetFloat(DESC_DEFAULT, value.get<Float>());
      else if (value.is_string()) bc.SetString(DESC_DEFAULT, String(value.get<std::string>()));
      else if (value.is_array() && value.size() == 3 && value[0].is_number() && value[1].is_number() && value[2].is_number())
        bc.SetVector(DESC_DEFAULT, Vector(value[0].get<Float>(), value[1].get<Float>(), value[2].get<Float>()));
      else return false;
    } else if (key == "min" || key == "max") {
      // The limits follow the same rule as the default, so that on a DA_REAL element all three are
      // stored as Float.
      const Int32 setting = key == "min" ? DESC_MIN : DESC_MAX;
      if (value.is_number_integer() && dtype != DA_REAL) bc.SetInt32(setting, value.get<Int32>());
      else if (value.is_number()) bc.SetFloat(setting, value.get<Float>());
      else return false;
    } else if (key == "step") {
      if (!value.is_number()) return false;
      bc.SetFloat(DESC_STEP, value.get<Float>());
    } else if (key == "unit") {
      // A string has to be a four-character code; anything else must be an integer or a boolean.
      if (!(value.is_string() ? FourCharCode(value.get<std::string>(), v) : ReadInt(value, v))) return false;
      bc.SetInt32(DESC_UNIT, v);
    } else if (key == "cycle") {
      // Each entry is a pair of number and label: [[0,"Off"],[1,"On"]] becomes a container with
      // "Off" under 0 and "On" under 1. One malformed pair refuses the element.
      if (!value.is_array()) return false;
      BaseContainer cycle;
      for (const auto& entry : value) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_integer() || !entry[1].is_string()) return false;
        cycle.SetString(entry[0].get<Int32>(), String(entry[1].get<std::string>()));
      }
      bc.SetContainer(DESC_CYCLE, cycle);
    } else if (key == "hide" || key == "scaleH") {
      if (!value.is_boolean()) return false;
      bc.SetBool(key == "hide" ? DESC_HIDE : DESC_SCALEH, value.get<bool>());
    } else if (key == "animate" || key == "customGui" || key == "columns") {
      if (!ReadInt(value, v)) return false;
      bc.SetInt32(key == "animate" ? DESC_ANIMATE : key == "customGui" ? DESC_CUSTOMGUI : DESC_COLUMNS, v);
    }
  }
  // Written after the loop and for each element, with 0 when the file names no parent, so readers
  // need not handle a missing setting.
  bc.SetInt32(DESC_PARENTGROUP, parent);
  return true;
}

// A parsed description file and the bytes it was parsed from.
struct ParsedDescription {
  std::string bytes;
  std::vector<Description::Element> elements;
};

// Parsed files by path. A host loads a static description once and hands out copies; the bytes are
// compared on every load so a rewritten file is parsed again whatever its write time says.
std::mutex g_parsedMutex;
// Guarded by g_parsedMutex. Entries are replaced but not removed and so outlive a host reset; the
// comparison of bytes keeps an old entry from being used for changed content.
std::map<std::string, ParsedDescription> g_parsed;

// On failure out may already hold the elements before the bad one, so the caller passes a scratch
// vector.
Bool ParseDescription(const std::string& bytes, std::vector<Description::Element>& out) {
  // With exceptions turned off, malformed text yields a discarded value. That is not an object, so
  // the next test refuses it.
  const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
  if (!doc.is_object() || !doc.contains("elements") || !doc["elements"].is_array()) return false;
  for (const auto& e : doc["elements"]) {
    Description::Element el;
    if (!ReadElement(e, el)) return false;
    out.push_back(std::move(el));
  }
  return true;
}

}  // namespace

// Clears out first, so a failure leaves it empty. True with no elements is a valid result, given
// when no plugin path is set or the data file does not exist.
Bool LoadDescriptionData(const String& name, std::vector<Description::Element>& out) {
  out.clear();
  std::string root;
  {
    auto& st = GetState();
    std::lock_guard lock(st.mutex);
    // The path is copied so that the state mutex is not held during file access.
    root = st.pluginPath;
  }
  if (root.empty()) return true;
  const Filename file = Filename(root) + Filename("res/description/" + name.ToUtf8() + ".json");
  const std::string path = file.GetPath();
  std::vector<unsigned char> read;
  std::string why;
  if (!ReadFileBytes(file, read, kMaxDescriptionFileBytes, &why)) {
    // Depends on the exact wording that ReadFileBytes reports. If that text changes, a description
    // without a data file would be refused instead of loading empty.
    if (why == "no such file") return true;  // a description without a data file has no elements
    // A folder, FIFO, device or oversized file in its place is refused at once, never waited on.
    GePrint(String("[description refused] " + path + ": " + why));
    return false;
  }
  std::string bytes(read.begin(), read.end());
  {
    // Held only for the comparison and the copy, not while parsing. Two threads may thus parse the
    // same file at once; the later one simply replaces the entry.
    std::lock_guard lock(g_parsedMutex);
    auto found = g_parsed.find(path);
    if (found != g_parsed.end() && found->second.bytes == bytes) {
      out = found->second.elements;
      return true;
    }
  }
  std::vector<Description::Element> elements;
  if (!ParseDescription(bytes, elements)) return false;
  // The copy for the caller must come before the next statement moves the elements into the cache.
  out = elements;
  std::lock_guard lock(g_parsedMutex);
  g_parsed[path] = ParsedDescription{std::move(bytes), std::move(elements)};
  return true;
}

}  // namespace host

Bool InitModuleResources() {
  if (host::FaultHit("Resource.Init")) return false;
  const Filename root = GeGetPluginPath();
  return root.IsPopulated() && GeFExist(root + Filename("res"), true);
}

// Replaces the current elements and resource name only after a full load, so a failed call leaves
// the description as it was.
Bool Description::LoadDescription(const String& name) {
  if (host::FaultHit("Description.Load")) return false;
  bool known = false;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    for (const auto& [id, n] : st.descriptions) known = known || n == name;
    // A node plugin registered without a description would match an empty name here, which is why
    // the empty name is refused separately below.
    for (const auto& [id, e] : st.nodePlugins) known = known || e.description == name;
  }
  if (!known || name.IsEmpty()) return false;
  std::vector<Element> elements;
  // Called after the lock has ended, because it locks the same state mutex itself.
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
    // A name registered for the id itself wins, and the node plugin's description is used only
    // when that is absent or empty. An unknown id leaves the name empty, which the overload by
    // name refuses.
    if (name.IsEmpty() && p != st.nodePlugins.end()) name = p->second.description;
  }
  return LoadDescription(name);
}

// Returns the first element that matches under DescID's loose comparison. The pointer leads into
// elements_, so adding a parameter or loading again can invalidate it.
BaseContainer* Description::GetParameterI(const DescID& id) {
  for (auto& e : elements_)
    if (e.id == id) return &e.settings;
  return nullptr;
}

Bool Description::SetParameter(const DescID& id, const BaseContainer& settings, const DescID& parentGroup) {
  for (auto& e : elements_) {
    if (e.id == id) {
      // Not redundant: the ids can match while one has a zero dtype or creator, and the caller's
      // version is the one to keep.
      e.id = id;
      e.dtype = id.GetDepth() > 0 ? id[id.GetDepth() - 1].dtype : 0;
      e.settings = settings;
      e.parent = parentGroup;
      // Must follow the replacement of the settings, which would overwrite it. Only the first
      // level of the parent id is stored, or 0 when the parent has no levels.
      e.settings.SetInt32(DESC_PARENTGROUP, parentGroup.GetDepth() > 0 ? parentGroup[0].id : 0);
      return true;
    }
  }
  // No match: the element goes to the end. Its dtype comes from the last level of the id, as in
  // the update above.
  Element el;
  el.id = id;
  el.dtype = id.GetDepth() > 0 ? id[id.GetDepth() - 1].dtype : 0;
  el.parent = parentGroup;
  el.settings = settings;
  el.settings.SetInt32(DESC_PARENTGROUP, parentGroup.GetDepth() > 0 ? parentGroup[0].id : 0);
  elements_.push_back(std::move(el));
  return true;
}

BaseContainer Description::GetParameterDefault(Int32 dtype) {
  BaseContainer bc(dtype);
  bc.SetString(DESC_NAME, String());
  bc.SetString(DESC_SHORT_NAME, String());
  bc.SetBool(DESC_HIDE, false);
  // A group gets one column and is not animated; other types are animated by default.
  if (dtype == DA_GROUP) {
    bc.SetInt32(DESC_COLUMNS, 1);
    bc.SetInt32(DESC_ANIMATE, 0);
  } else {
    bc.SetInt32(DESC_ANIMATE, 1);
  }
  if (dtype == DA_REAL) {
    bc.SetFloat(DESC_STEP, 1.0);
    bc.SetInt32(DESC_UNIT, 0);
  }
  return bc;
}

// The description's default is overwritten on each call, but the container gets the value only
// when the id is absent, so a stored preference survives. Either pointer may be null, and an id
// unknown to the description is skipped.
void InitPrefsValue(Int32 id, const GeData& defaultValue, Description* desc, const DescID& descId, BaseContainer* bc) {
  if (desc) {
    if (BaseContainer* settings = desc->GetParameterI(descId)) settings->SetData(DESC_DEFAULT, defaultValue);
  }
  if (bc && bc->FindIndex(id) < 0) bc->SetData(id, defaultValue);
}

}  // namespace cinema
