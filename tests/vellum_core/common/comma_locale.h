// A numeric locale with a decimal comma for tests of texts that must not follow the process locale.
// An installed German or French locale serves when there is one; otherwise a locale that has only
// its numeric part is made once per process with the system's localedef into a temporary folder.
#pragma once

#include <string>

namespace locale_test {

// While alive, LC_NUMERIC of the process is a locale whose decimal point is ','; the previous
// numeric locale comes back at the end. Active() is false (and nothing changed) when no such
// locale could be had; Why() then says what failed.
class ScopedCommaLocale {
 public:
  ScopedCommaLocale();
  ~ScopedCommaLocale();
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  bool Active() const { return active_; }
  const std::string& Why() const { return why_; }

 private:
  bool active_ = false;
  std::string previous_;
  std::string why_;
};

}  // namespace locale_test
