// URLs of the update client: splitting a URL the way the client connects to it, the origin that
// decides where the bearer token may go, loopback detection for plain http, redirect targets and
// the check of a configured server origin.
#pragma once

#include <string>
#include <string_view>

namespace vellum_core {

struct UpdateUrl {
  std::string scheme;  // "https" or "http"
  std::string host;    // as written (an IPv6 literal keeps its brackets)
  int port = 443;
  std::string path;    // from the first "/" on; empty when the URL has none
};

// Splits `url`: an "https://" prefix gives https and port 443, "http://" gives http and port 80, any
// other text is https on 443 with the whole text as the rest (prefixes are case-sensitive). The first
// "/" of the rest starts the path; a ":" in the host part starts a decimal port. False with a text
// for an empty host, a port that is not a decimal number from 1 to 65535, or a control character or
// blank in the URL; `out` is then unspecified. `error` may be null.
bool SplitUpdateUrl(std::string_view url, UpdateUrl& out, std::string* error);

// The address the HTTP client is made for: scheme, "://", host, and ":" with the port unless it is
// the scheme's default (443 for https, 80 for http).
std::string ClientAddress(const UpdateUrl& url);

// Scheme, lower-case host and port, always with the port: two URLs with equal origins reach the same
// server, so a credential for one may go to the other.
std::string UrlOrigin(const UpdateUrl& url);

// True for "localhost", 127.0.0.0/8 and ::1 (with or without brackets).
bool IsLoopbackHost(std::string_view host);

// The URL a redirect's Location value names, resolved against the URL that answered: an absolute
// http(s) URL, a scheme-relative "//host/path", an absolute path, or a path relative to the answering
// URL's folder. False with a text when the result does not split.
bool ResolveRedirect(const UpdateUrl& from, std::string_view location, UpdateUrl& to, std::string* error);

// True when `origin` is a usable server origin: "https://" and a host with an optional port and
// nothing after it, or "http://" for a loopback host only. False with a text otherwise; a setting
// that names a scheme but no host ("https://", "https:", "https://:443") is told it has no host.
bool IsValidServerOrigin(std::string_view origin, std::string* error);

}  // namespace vellum_core
