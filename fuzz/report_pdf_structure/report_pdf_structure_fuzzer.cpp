// Fuzz target: any bytes checked as a PDF file. The check must return without reading past the
// end, pass only with an empty reason, and fail with one of its reasons.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/selftest/selftest_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so the sanitizer sees any read past the end.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string reason = "stale";
  const bool ok = cinema::CheckPdfStructure(bytes, reason);
  const bool known = reason.empty() || reason == "no header" || reason == "no startxref" ||
                     reason == "startxref does not point at xref" ||
                     (reason.rfind("xref entry ", 0) == 0 && reason.size() > 18 &&
                      reason.compare(reason.size() - 7, 7, " is off") == 0);
  if ((ok && !reason.empty()) || !known) std::abort();
  return 0;
}
