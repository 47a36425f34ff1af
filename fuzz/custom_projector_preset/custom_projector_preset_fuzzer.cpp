// Fuzz target: a custom projector preset document; a preset that reads must survive its own writer
// and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "models/custom_projector_preset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vellum_core::CustomProjectorPreset preset;
  std::string error;
  if (!vellum_core::ReadCustomProjectorPreset(text, preset, &error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const std::string written = vellum_core::WriteCustomProjectorPreset(preset);
  vellum_core::CustomProjectorPreset back;
  if (!vellum_core::ReadCustomProjectorPreset(written, back, nullptr)) __builtin_trap();
  if (vellum_core::WriteCustomProjectorPreset(back) != written) __builtin_trap();
  return 0;
}
