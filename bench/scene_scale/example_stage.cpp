// Reading and rewriting the example stage for the scale benchmarks.
#include "example_stage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace scene_scale {

namespace {

// Turns the example stage into an editable JSON tree and back into a file. A benchmark loads it,
// lifts out the projectors, adjusts the one kept as form, pushes named copies into the list that
// form came from, and writes the tree. Container entries are matched by a linear scan for
// three-element arrays.
constexpr int kProjectorType = 1067157;

}  // namespace

bool LoadExampleStage(nlohmann::json& stage, std::string& error) {
  const std::filesystem::path file = std::filesystem::path(KESTROVE_SOURCE_DIR) / "examples" / "stage.scene.json";
  std::ifstream in(file);
  // With exceptions off, an unopened file and bad syntax both give a discarded value, caught by
  // the check below.
  stage = nlohmann::json::parse(in, nullptr, false);
  if (stage.is_discarded() || !stage.contains("objects") || !stage["objects"].is_array()) {
    error = "cannot read " + file.string();
    return false;
  }
  return true;
}

const nlohmann::json* FindEntry(const nlohmann::json& object, int id) {
  if (!object.is_object() || !object.contains("data")) return nullptr;
  const nlohmann::json& entries = object["data"]["entries"];
  if (!entries.is_array()) return nullptr;
  for (const nlohmann::json& entry : entries)
    if (entry.is_array() && entry.size() == 3 && entry[0] == id) return &entry;
  return nullptr;
}

void SetLong(nlohmann::json& object, int id, int value) {
  // Missing keys are created as null here, and push_back turns a null into an array.
  nlohmann::json& entries = object["data"]["entries"];
  for (nlohmann::json& entry : entries)
    if (entry.is_array() && entry.size() == 3 && entry[0] == id) {
      entry[1] = "long";
      entry[2] = value;
      return;
    }
  entries.push_back(nlohmann::json::array({id, "long", value}));
}

nlohmann::json NamedCopy(const nlohmann::json& form, const std::string& name, unsigned long long guid) {
  nlohmann::json copy = form;
  copy["children"] = nlohmann::json::array();
  copy["name"] = name;
  char text[32];
  // Zero padding keeps the width fixed: 0xb00000000 becomes 0000000b00000000.
  std::snprintf(text, sizeof text, "%016llx", guid);
  copy["guid"] = text;
  return copy;
}

bool WriteScene(const nlohmann::json& stage, const std::filesystem::path& file) {
  std::ofstream out(file);
  out << stage.dump();
  return static_cast<bool>(out);
}

void TakeProjectors(nlohmann::json& objects, const std::function<bool(const nlohmann::json&)>& wanted,
                    nlohmann::json& form, nlohmann::json*& parent) {
  for (auto it = objects.begin(); it != objects.end();) {
    if (it->value("type", 0) == kProjectorType) {
      // A null form means none is kept yet, so callers must pass it in null.
      if (form.is_null() && wanted(*it)) {
        form = *it;
        parent = &objects;
      }
      // Erasing drops the projector's children unsearched and yields the next element, hence no
      // increment.
      it = objects.erase(it);
      continue;
    }
    if (it->contains("children") && (*it)["children"].is_array()) TakeProjectors((*it)["children"], wanted, form, parent);
    ++it;
  }
}

}  // namespace scene_scale
