// The custom projector preset document "orvex.customprojector": a complete custom projector (casing
// and lens, resolution, brightness, lens-shift limits, zoom range, optional frame) as JSON in metres.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "catalogue/procedural_model.h"

namespace vellum_core {

constexpr const char* kCustomProjectorFormat = "orvex.customprojector";

// Lengths in metres; shifts in image heights (up, down) and image widths (left, right).
struct CustomProjectorPreset {
  std::string name = "Custom Projector";
  ProceduralModel model{0.8, 0.4, 1.1, 0, 0, kLensTypeStraight, 0.16, 0.15, 0.2, 0.15, 0};
  int32_t matrixWidth = 1920;
  int32_t matrixHeight = 1080;
  double lumens = 5000;
  double shiftUp = 0.25;
  double shiftDown = 0.25;
  double shiftLeft = 0.25;
  double shiftRight = 0.25;
  double throwRatioMin = 0.8;
  double throwRatioMax = 1.5;
  bool frameEnabled = false;
  double frameWidth = 0.96;
  double frameHeight = 0.48;
  double frameDepth = 1.32;
  double frameTubeDiameter = 0.03;
};

// Reads a preset document. On failure returns false, leaves `preset` as it was and writes exactly
// one message (an English phrase without a final full stop) into `error` when given. Never throws.
bool ReadCustomProjectorPreset(std::string_view text, CustomProjectorPreset& preset, std::string* error);

// Writes a preset document: every member, keys in ascending byte order, indent 2, UTF-8, floating
// numbers in their shortest round-trip form, "matrix" as integers, no trailing newline. Values are
// written as they stand (no conversion, no clamping).
std::string WriteCustomProjectorPreset(const CustomProjectorPreset& preset);

// Member helpers of the reader; each returns false after writing its one message.
// The section `key` of the root: absent or null gives null; a value that is not an object fails with
// "\"<key>\" must be an object".
bool ReadPresetSection(const nlohmann::json& root, const char* key, const nlohmann::json*& section,
                       std::string* error);
// A number of a section (no section, absent or null: unchanged): finite ("<section>.<key> must be a
// finite number", also for a non-number), then > 0 (strict) or >= 0 (" must be > 0.000000" /
// " must be >= 0.000000").
bool ReadPresetNumber(const nlohmann::json* section, const char* sectionName, const char* key, bool strict,
                      double& out, std::string* error);
// A finite number of a section, same presence rules.
bool ReadPresetFiniteNumber(const nlohmann::json* section, const char* sectionName, const char* key, double& out,
                            std::string* error);
// A pixel count of "matrix": a JSON integer ("matrix.<key> must be a whole number of pixels") from 1
// to 1000000 ("matrix.<key> must be between 1 and 1000000").
bool ReadPresetPixelCount(const nlohmann::json* matrix, const char* key, int32_t& out, std::string* error);

}  // namespace vellum_core
