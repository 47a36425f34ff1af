// Deployment settings of the catalogue update, read from the environment: the server origin
// (KESTROVE_UPDATE_SERVER), the bearer token (KESTROVE_UPDATE_TOKEN) and an extra trusted certificate
// authority file (KESTROVE_UPDATE_CA_FILE). Nothing of them is built into the module. Host-free.
#pragma once

#include <string>

namespace cinema {

inline constexpr const char* kUpdateServerVariable = "KESTROVE_UPDATE_SERVER";
inline constexpr const char* kUpdateTokenVariable = "KESTROVE_UPDATE_TOKEN";
inline constexpr const char* kUpdateCaFileVariable = "KESTROVE_UPDATE_CA_FILE";

// The update server's origin ("https://" and the host, optionally a port; plain http only for a
// loopback host), without a trailing slash. False with a sentence for the user when the setting is
// absent or not such an origin.
bool DefaultServerBaseUrl(std::string& origin, std::string& error);

// The bearer token for the server; empty when none is set. Never logged.
std::string UpdateBearerToken();

// The extra trusted certificate authority file; empty when none is set.
std::string UpdateTrustedCaFile();

}  // namespace cinema
