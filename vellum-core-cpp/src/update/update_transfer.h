// One transfer of the update client: a GET whose body is streamed into a file, over cpp-httplib with
// OpenSSL. Redirects are followed here, not by the HTTP library, so that the credential reaches only
// the configured origin, https never falls back to http, and plain http is used for loopback only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "update/update_cancellation.h"

namespace vellum_core {

// Connection and read time-outs of every request.
struct UpdateTimeouts {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds read{60000};
};

struct TransferSettings {
  std::string credentialOrigin;  // a URL whose origin may receive `authorization`
  std::string authorization;     // the Authorization header's value; empty: none is sent
  UpdateTimeouts timeouts;
  std::filesystem::path extraCaFile;  // PEM authorities trusted in addition to the system's
  std::shared_ptr<UpdateCancellation> cancellation;  // may be null
};

// GETs `url` into `destination`, which is opened (link-safe, emptied) before anything goes on the
// network. Each request carries "X-Orvex-Accept-Payload-Encoding: deflate" and "Connection: close",
// and the Authorization value only while the request goes to the credential origin. Up to ten
// redirects are followed; https to http is refused. The body is written as it arrives and may not
// exceed `maxBytes`. Returns the final HTTP status (the body, also of an error page, is then in the
// file), or -1 with `error` set: the destination not writable ("Cannot open destination file: " and
// the path), no response ("Network error: " and the library's text), a refused URL, redirect or
// credential, a body too long, a write failure, or a stop request ("Transfer cancelled.").
// `error` is left as it was after an HTTP status; it may be null. Blocks; never throws for I/O.
int FetchUrlToFile(const TransferSettings& settings, const std::string& url, const std::filesystem::path& destination,
                   std::string* error, uint64_t maxBytes);

}  // namespace vellum_core
