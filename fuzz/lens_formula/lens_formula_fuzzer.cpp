// Fuzz target: a catalogue throw-ratio formula evaluated at a fixed width, distance and resolution
// (the result is either refused or finite), and the same text read as manifest lines.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/database_manifest.h"
#include "optics/throw_ratio_formula.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  if (vellum_core::EvaluateLensFormula(text, 3.2, 4.5, 1920, 1200, value) && !std::isfinite(value)) __builtin_trap();
  for (const char* key : {"version", "sha256", "size_bytes", "encrypted", "schema", "payload_hash"}) {
    if (auto found = vellum_core::FindManifestValue(text, key)) {
      if (found->size() > text.size()) __builtin_trap();
    }
  }
  return 0;
}
