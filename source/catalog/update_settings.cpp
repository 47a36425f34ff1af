// The update settings from environment variables, with the origin checked by the update client's
// own URL rules.
#include "catalog/update_settings.h"

#include <cstdlib>

#include "update/update_url.h"

namespace cinema {
namespace {

// Reads the update settings from the environment anew on each call, keeping no copy. The origin
// alone is checked, while the token and the certificate file path are passed on as they stand.
std::string ReadVariable(const char* name) {
  // getenv gives null for an unset variable, which must not reach the std::string constructor.
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

bool DefaultServerBaseUrl(std::string& origin, std::string& error) {
  std::string value = ReadVariable(kUpdateServerVariable);
  if (value.empty()) {
    error = std::string("No update server is configured (") + kUpdateServerVariable + " is not set).";
    return false;
  }
  while (!value.empty() && value.back() == '/') value.pop_back();
  std::string detail;
  // A value of slashes alone is empty by now and gets this message.
  if (!vellum_core::IsValidServerOrigin(value, &detail)) {
    error = std::string("The update server setting ") + kUpdateServerVariable + " is not usable: " + detail + ".";
    return false;
  }
  origin = value;
  return true;
}

std::string UpdateBearerToken() { return ReadVariable(kUpdateTokenVariable); }

std::string UpdateTrustedCaFile() { return ReadVariable(kUpdateCaFileVariable); }

}  // namespace cinema
