// Number texts in the C locale: every number the module and the library show is made here (or by
// std::to_chars, which knows no locale), so it always has a decimal point, whatever numeric locale
// the process or the host has set, and is never cut to another value.
#pragma once

#include <cstdarg>
#include <string>

namespace vellum_core {

// The text printf would make of the format and arguments in the C locale, whole: the output is
// sized from vsnprintf's count, so no number is cut. Empty when printf refuses the format. The C
// locale is installed for the calling thread only, around the call. Any thread.
std::string FormatInCLocale(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatInCLocaleV(const char* format, va_list args);

}  // namespace vellum_core
