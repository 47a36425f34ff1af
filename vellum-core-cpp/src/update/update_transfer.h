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

// FetchUrlToFile's result when it failed before any request went on the network: the destination
// could not be opened, or the URL, the credential or the trusted-certificate file was refused. No
// server was asked, so there is no HTTP status to name.
inline constexpr int kTransferNotRequested = -2;
// FetchUrlToFile's result when a request went out but no usable response came.
inline constexpr int kTransferNoResponse = -1;
// FetchUrlToFile's result when a stop request ended the transfer, before its first request or during
// it: the run is ending, which says nothing of the server, so no HTTP status is named.
inline constexpr int kTransferCancelled = -3;

// GETs `url` into `destination`, which is opened (link-safe, emptied) before anything goes on the
// network. Each request carries "X-Orvex-Accept-Payload-Encoding: deflate" and "Connection: close",
// and the Authorization value only while the request goes to the credential origin. Up to ten
// redirects are followed; https to http is refused. The body is written as it arrives and may not
// exceed `maxBytes`. Returns the final HTTP status (the body, also of an error page, is then in the
// file). Returns kTransferNotRequested with `error` set when nothing was asked of a server: the
// destination not writable ("Cannot open destination file: ", the path, ": " and the system's
// reason), a refused URL, credential or certificate file. Returns kTransferNoResponse with `error`
// set after a request: no response ("Network error: " and the library's text), a refused redirect, a
// body too long or a write failure. Returns kTransferCancelled with "Transfer cancelled." in `error`
// when a stop request came before or during the transfer. `error` is left as it was after an HTTP
// status; it may be null.
// Blocks; never throws for I/O.
int FetchUrlToFile(const TransferSettings& settings, const std::string& url, const std::filesystem::path& destination,
                   std::string* error, uint64_t maxBytes);

// The text of a failed transfer for `what` (as "Failed to fetch remote manifest"): `what`, " (HTTP ",
// the status, "): " and `error` when a request went out (kTransferNoResponse included); `what`, ": "
// and `error` after kTransferNotRequested and kTransferCancelled, which name no status.
std::string TransferFailureText(const std::string& what, int status, const std::string& error);

}  // namespace vellum_core
