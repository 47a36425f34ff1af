// The comma locale of the tests: an installed one first, else one made with localedef from a
// numeric definition and an ASCII character map written here, so no locale package is needed.
#include "comma_locale.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace locale_test {

namespace {

constexpr const char* kInstalledNames[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
constexpr const char* kMadeName = "kestrove_comma";

// The folder of the locale made by this process; removed when the process ends.
struct MadeLocale {
  std::filesystem::path folder;
  bool made = false;
  std::string why;
  ~MadeLocale() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

// Writes the numeric definition and the ASCII map and runs localedef once; `why` tells a failure.
MadeLocale& MakeLocaleOnce() {
  static MadeLocale made;
  static std::once_flag once;
  std::call_once(once, [] {
    std::error_code error;
    made.folder = std::filesystem::temp_directory_path(error) / ("kestrove_comma_locale_" + std::to_string(getpid()));
    std::filesystem::create_directories(made.folder, error);
    if (error) {
      made.why = "cannot make " + made.folder.string();
      return;
    }
    {
      std::ofstream definition(made.folder / "comma.def");
      definition << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n";
      std::ofstream map(made.folder / "ascii.map");
      map << "<code_set_name> KESTROVE_ASCII\n<comment_char> %\n<escape_char> /\n<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n";
      for (int c = 0; c < 128; ++c) {
        char line[32];
        std::snprintf(line, sizeof line, "<U%04X> /x%02x\n", c, c);
        map << line;
      }
      map << "END CHARMAP\n";
    }
    // Missing categories only draw warnings (exit code 1); -c writes the locale all the same.
    const std::string command = "localedef -c -i '" + (made.folder / "comma.def").string() + "' -f '" +
                                (made.folder / "ascii.map").string() + "' '" + (made.folder / kMadeName).string() +
                                "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    made.made = std::filesystem::exists(made.folder / kMadeName / "LC_NUMERIC", error);
    if (!made.made) made.why = "localedef could not make a comma locale (status " + std::to_string(status) + ")";
  });
  return made;
}

// Sets LC_NUMERIC to the made locale: LOCPATH names its folder only for this call.
bool UseMadeLocale(const MadeLocale& made) {
  const char* old = std::getenv("LOCPATH");
  const std::string saved = old ? old : "";
  setenv("LOCPATH", made.folder.c_str(), 1);
  const bool set = std::setlocale(LC_NUMERIC, kMadeName) != nullptr;
  if (old) setenv("LOCPATH", saved.c_str(), 1);
  else unsetenv("LOCPATH");
  return set;
}

bool DecimalPointIsComma() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 2.5);
  return std::string(text) == "2,5";
}

}  // namespace

ScopedCommaLocale::ScopedCommaLocale() {
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  previous_ = current ? current : "C";
  for (const char* name : kInstalledNames) {
    if (std::setlocale(LC_NUMERIC, name) && DecimalPointIsComma()) {
      active_ = true;
      return;
    }
  }
  const MadeLocale& made = MakeLocaleOnce();
  if (made.made && UseMadeLocale(made) && DecimalPointIsComma()) {
    active_ = true;
    return;
  }
  std::setlocale(LC_NUMERIC, previous_.c_str());
  why_ = made.why.empty() ? "no locale with a decimal comma could be set" : made.why;
}

ScopedCommaLocale::~ScopedCommaLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }

}  // namespace locale_test
