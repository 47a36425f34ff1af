// The example stage (examples/stage.scene.json) as the scale benchmarks read and rewrite it: its
// projectors taken out, one of them kept as the form the benchmark copies, Int32 entries of an
// object's container read and set.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace scene_scale {

// The parsed example stage of the source tree; false (with `error` set) when it cannot be read or
// has no object list.
bool LoadExampleStage(nlohmann::json& stage, std::string& error);

// The stored entry [id, type, value] of an object's container; null when absent.
const nlohmann::json* FindEntry(const nlohmann::json& object, int id);
// Sets (or appends) an Int32 entry of an object's container.
void SetLong(nlohmann::json& object, int id, int value);

// A copy of the projector `form` named `name` with the GUID `guid` (16 hex digits) and no children.
nlohmann::json NamedCopy(const nlohmann::json& form, const std::string& name, unsigned long long guid);
// Writes the stage as a scene file; false when it cannot be written.
bool WriteScene(const nlohmann::json& stage, const std::filesystem::path& file);

// Removes every projector below `objects` (a list of objects, children included); the first one
// that `wanted` accepts and the list that held it are returned through `form` and `parent`.
void TakeProjectors(nlohmann::json& objects, const std::function<bool(const nlohmann::json&)>& wanted,
                    nlohmann::json& form, nlohmann::json*& parent);

}  // namespace scene_scale
