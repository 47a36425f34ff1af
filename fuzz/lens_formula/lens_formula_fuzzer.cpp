// Fuzz target: a catalogue throw-ratio formula evaluated at a fixed width, distance and resolution
// (the result is either refused or finite, and the compiled form agrees bit for bit), and the same
// text read as a whole manifest (the text of the update server and of the installed manifest) with
// its schema version.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "catalogue/database_manifest.h"
#include "catalogue/schema_version.h"
#include "optics/throw_ratio_formula.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsLowerCase(const std::string& text) {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  const bool evaluated = vellum_core::EvaluateLensFormula(text, 3.2, 4.5, 1920, 1200, value);
  Check(!evaluated || std::isfinite(value));
  // The compiled form gives the same answer, bit for bit, here and at a negative width.
  double compiledValue = 0;
  const vellum_core::CompiledLensFormula compiled(text);
  Check(compiled.Evaluate(vellum_core::BindLensFormula(3.2, 4.5, 1920, 1200), compiledValue) == evaluated);
  Check(!evaluated || std::memcmp(&compiledValue, &value, sizeof value) == 0);
  double negative = 0;
  const bool negativeOk = vellum_core::EvaluateLensFormula(text, -1.25, -0.5, -3, 7, negative);
  Check(compiled.Evaluate(vellum_core::BindLensFormula(-1.25, -0.5, -3, 7), compiledValue) == negativeOk);
  Check(!negativeOk || std::memcmp(&compiledValue, &negative, sizeof negative) == 0);
  for (const char* key : {"version", "sha256", "size_bytes", "encrypted", "schema", "payload_hash"}) {
    if (auto found = vellum_core::FindManifestValue(text, key)) Check(found->size() <= text.size());
  }

  vellum_core::DatabaseManifest manifest;
  manifest.version = "unchanged";
  std::string error;
  if (vellum_core::ParseManifest(text, manifest, &error)) {
    Check(error.empty());
    Check(IsLowerCase(manifest.sha256) && IsLowerCase(manifest.payload_hash));
    Check(manifest.schema.major >= 1 && manifest.schema.minor >= 0);
  } else {
    Check(!error.empty() && manifest.version == "unchanged");
  }

  const vellum_core::SchemaVersion schema = vellum_core::ParseSchemaVersion(text);
  Check(schema.major >= 1 && schema.minor >= 0);
  if (size >= 8) {
    int64_t stored = 0;
    std::memcpy(&stored, data, sizeof(stored));
    const vellum_core::SchemaVersion fromStore = vellum_core::SchemaVersionFromUserVersion(stored);
    const bool outside = stored <= 0 || stored > INT32_MAX;
    Check(outside ? fromStore.major == 1 && fromStore.minor == 0
                  : int64_t(fromStore.major) * 1000 + fromStore.minor == stored);
  }
  return 0;
}
