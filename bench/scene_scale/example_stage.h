// The example stage (examples/stage.scene.json) as the scale benchmarks read and rewrite it: its
// projectors taken out, one of them kept as the form the benchmark copies, Int32 entries of an
// object's container read and set.
#pragma once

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

// Removes every projector below `objects` (a list of objects, children included); the first one
// that `wanted` accepts and the list that held it are returned through `form` and `parent`.
void TakeProjectors(nlohmann::json& objects, const std::function<bool(const nlohmann::json&)>& wanted,
                    nlohmann::json& form, nlohmann::json*& parent);

}  // namespace scene_scale
