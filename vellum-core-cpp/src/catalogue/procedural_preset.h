// The procedural preset document "orvex.procedural3d": a projector body with its lens mount, or a
// lens, as JSON in metres. Reader with one message per refusal, writer with sorted keys and an
// indent of two, and the number checks shared with the custom projector preset.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "catalogue/procedural_model.h"

namespace vellum_core {

constexpr const char* kProcedural3DFormat = "orvex.procedural3d";
constexpr int32_t kPresetFormatVersion = 1;
constexpr int32_t kPresetKindProjector = 0;
constexpr int32_t kPresetKindLens = 1;

struct Procedural3DPreset {
  int32_t kind = kPresetKindProjector;
  std::string name;
  ProceduralModel model;  // metres and degrees
};

// Reads a preset document. On failure returns false, leaves `preset` as it was and writes exactly one
// message into `error` (when given). Never throws.
bool ReadProcedural3DPreset(std::string_view text, Procedural3DPreset& preset, std::string* error);

// Writes a preset document: keys in ascending byte order, indent 2, UTF-8 unescaped, no trailing
// newline. Values are written as they stand (no clamping). Never throws.
std::string WriteProcedural3DPreset(const Procedural3DPreset& preset);

// "straight", "bent90" or "bent180"; any other value gives "straight".
const char* LensTypeName(int32_t lensType);

// The member `key` of `value` when `value` is an object holding it; null otherwise.
const nlohmann::json* FindJsonMember(const nlohmann::json& value, std::string_view key);

// Reads a number member into `out`. An absent or null member, or a container that is not an object,
// leaves `out` unchanged and succeeds. Otherwise the value must be a finite number, > 0 (strict) or
// >= 0; the message is "<objectName>.<key>" followed by " must be a number", " must be a finite
// number", " must be > 0.000000" or " must be >= 0.000000".
bool RequirePositiveNumber(const nlohmann::json& object, const char* objectName, const char* key, bool strict,
                           double& out, std::string* error);

// As RequirePositiveNumber without the sign test; the one message ends " must be a finite number".
bool ReadFiniteNumber(const nlohmann::json& object, const char* objectName, const char* key, double& out,
                      std::string* error);

}  // namespace vellum_core
