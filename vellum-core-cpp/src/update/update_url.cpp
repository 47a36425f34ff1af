// URL splitting, origins, loopback detection and redirect resolution of the update client; plain
// string work, no network.
#include "update/update_url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace vellum_core {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// IsValidServerOrigin compares the reported detail with this text to recognise a missing host, so
// both places must keep using the one constant.
constexpr const char* kNoHostDetail = "URL has no host";

// Bytes are compared as unsigned, so those from 0x80 up pass where char is signed too. Refusing
// CR, LF and blanks keeps a URL or redirect target from breaking up the request line.
bool HasControlOrBlank(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

bool ParsePort(std::string_view text, int& port) {
  // At most five digits keep the value at or below 99999, so the int can't overflow before the
  // range check. Leading zeros count: "00080" gives 80, "000080" is refused.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool SplitUpdateUrl(std::string_view url, UpdateUrl& out, std::string* error) {
  if (HasControlOrBlank(url)) {
    SetError(error, "URL contains a blank or control character");
    return false;
  }
  std::string_view rest = url;
  if (rest.substr(0, 8) == "https://") {
    out.scheme = "https";
    out.port = 443;
    rest.remove_prefix(8);
  } else if (rest.substr(0, 7) == "http://") {
    out.scheme = "http";
    out.port = 80;
    rest.remove_prefix(7);
  } else {
    // Without a lower-case http or https prefix the whole text is read as host and path, under
    // https.
    out.scheme = "https";
    out.port = 443;
  }
  const size_t slash = rest.find('/');
  const std::string_view hostPart = slash == std::string_view::npos ? rest : rest.substr(0, slash);
  // The path keeps its leading slash and anything after it, query included. It stays empty when
  // there is no slash, which IsValidServerOrigin relies on.
  out.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));

  // User information ("user:password@") would otherwise read as a host and a port.
  if (hostPart.find('@') != std::string_view::npos) {
    SetError(error, "URL must not carry user information (user@ or user:password@)");
    return false;
  }
  std::string_view host = hostPart;
  std::string_view portText;
  bool hasPort = false;
  if (!hostPart.empty() && hostPart.front() == '[') {
    // An IPv6 literal keeps its brackets; a port may follow the closing one.
    const size_t close = hostPart.find(']');
    if (close == std::string_view::npos) {
      SetError(error, "URL has an unterminated IPv6 address");
      return false;
    }
    host = hostPart.substr(0, close + 1);
    const std::string_view after = hostPart.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        SetError(error, "URL has text after its IPv6 address");
        return false;
      }
      hasPort = true;
      portText = after.substr(1);
    }
  } else {
    // An IPv6 address without brackets fails here: "::1" leaves an empty host, and "fe80::1"
    // leaves ":1" as its port.
    const size_t colon = hostPart.find(':');
    if (colon != std::string_view::npos) {
      host = hostPart.substr(0, colon);
      hasPort = true;
      portText = hostPart.substr(colon + 1);
    }
  }
  if (host.empty() || host == "[]") {
    SetError(error, kNoHostDetail);
    return false;
  }
  // hasPort tells "host:" from "host": the first has an empty port and is refused, the second
  // keeps the scheme's default.
  if (hasPort && !ParsePort(portText, out.port)) {
    SetError(error, "URL port is not a decimal number from 1 to 65535");
    return false;
  }
  out.host = std::string(host);
  return true;
}

std::string ClientAddress(const UpdateUrl& url) {
  const int defaultPort = url.scheme == "http" ? 80 : 443;
  std::string address = url.scheme + "://" + url.host;
  if (url.port != defaultPort) address += ":" + std::to_string(url.port);
  return address;
}

std::string UrlOrigin(const UpdateUrl& url) {
  return url.scheme + "://" + Lower(url.host) + ":" + std::to_string(url.port);
}

// Works on the text alone and resolves no names: apart from "localhost", only address literals can
// match.
bool IsLoopbackHost(std::string_view host) {
  std::string name = Lower(host);
  if (name == "localhost") return true;
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

// Each form of Location ends in SplitUpdateUrl, so a redirect target passes the same checks as a
// first URL. The scheme downgrade is left to the caller.
bool ResolveRedirect(const UpdateUrl& from, std::string_view location, UpdateUrl& to, std::string* error) {
  if (location.substr(0, 8) == "https://" || location.substr(0, 7) == "http://")
    return SplitUpdateUrl(location, to, error);
  if (location.substr(0, 2) == "//") return SplitUpdateUrl(from.scheme + ":" + std::string(location), to, error);
  std::string path;
  if (!location.empty() && location.front() == '/') {
    path = std::string(location);
  } else {
    // A relative target replaces what follows the last slash: "/a/b.json" with "c.zip" gives
    // "/a/c.zip".
    const size_t lastSlash = from.path.rfind('/');
    path = (lastSlash == std::string::npos ? std::string("/") : from.path.substr(0, lastSlash + 1)) + std::string(location);
  }
  // Writing the port out keeps a non-default one across the redirect.
  const std::string address = from.scheme + "://" + from.host + ":" + std::to_string(from.port) + path;
  return SplitUpdateUrl(address, to, error);
}

namespace {

// A scheme and nothing but slashes ("https://", or "https:" once a setting's trailing slashes are
// dropped): a server setting that names no host at all.
bool IsSchemeAlone(std::string_view origin) {
  for (const std::string_view scheme : {std::string_view("https:"), std::string_view("http:")}) {
    if (origin.substr(0, scheme.size()) == scheme &&
        origin.find_first_not_of('/', scheme.size()) == std::string_view::npos)
      return true;
  }
  return false;
}

}  // namespace

bool IsValidServerOrigin(std::string_view origin, std::string* error) {
  constexpr const char* kNoHostText = "the update server has no host (name one, as in https://updates.example.net)";
  // Runs before the prefix tests, since "https:" without slashes would otherwise be reported as
  // not being https.
  if (IsSchemeAlone(origin)) {
    SetError(error, kNoHostText);
    return false;
  }
  const bool https = origin.substr(0, 8) == "https://";
  const bool http = origin.substr(0, 7) == "http://";
  if (!https && !http) {
    SetError(error, "the update server must be an https origin");
    return false;
  }
  UpdateUrl url;
  std::string detail;
  if (!SplitUpdateUrl(origin, url, &detail)) {
    // A port or a path with no host before it ("https://:443", "https:///api").
    SetError(error, detail == kNoHostDetail ? std::string(kNoHostText)
                                            : "the update server is not a valid origin: " + detail);
    return false;
  }
  if (!url.path.empty()) {
    SetError(error, "the update server must be an origin without a path");
    return false;
  }
  if (http && !IsLoopbackHost(url.host)) {
    SetError(error, "the update server must use https (plain http is accepted for loopback addresses only)");
    return false;
  }
  return true;
}

}  // namespace vellum_core
