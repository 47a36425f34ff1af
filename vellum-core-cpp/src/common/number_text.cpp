// C-locale printf into a string sized from vsnprintf's own count. The C locale is made once and
// installed per thread (uselocale) only around each call, so other threads and the process locale
// are left as they are.
#include "common/number_text.h"

#include <cstdio>
#include <locale.h>

namespace vellum_core {

namespace {

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

std::string FormatInCLocaleV(const char* format, va_list args) {
  const locale_t c = CLocale();
  const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  char small[128];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  std::string out;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  if (c) uselocale(previous);
  return out;
}

std::string FormatInCLocale(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatInCLocaleV(format, args);
  va_end(args);
  return out;
}

}  // namespace vellum_core
