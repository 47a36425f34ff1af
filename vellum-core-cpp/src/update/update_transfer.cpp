// The update client's transfer over cpp-httplib: one client per hop, headers chosen per origin,
// plain http read from the socket in large steps, the body buffered into the file, a stop request
// wired to the library's socket shutdown.
#include "update/update_transfer.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "update/update_url.h"
#include "update/update_work_folder.h"

namespace vellum_core {
namespace {

constexpr int kMaxRedirects = 10;
constexpr const char* kTransferCancelledText = "Transfer cancelled.";
constexpr size_t kWriteBufferBytes = 256 * 1024;
// The library reads a body in steps of at most 4 KiB (its receive buffer, fixed when the system's
// shared library was built), each after its own readiness poll. On plain http the socket is read in
// steps of this size instead, and the library's small reads are served from that buffer.
constexpr size_t kSocketReadBytes = 256 * 1024;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The response body's way into the destination: buffered writes, a size limit, and a stop check.
struct BodyWriter {
  int fd = -1;
  uint64_t maxBytes = 0;
  const UpdateCancellation* cancellation = nullptr;
  std::vector<char> buffer;
  uint64_t received = 0;
  bool overLimit = false;
  bool writeFailed = false;
  std::string writeError;

  bool Flush() {
    if (buffer.empty() || writeFailed) return !writeFailed;
    if (!WriteAll(fd, buffer.data(), buffer.size())) {
      writeFailed = true;
      writeError = std::strerror(errno);
    }
    buffer.clear();
    return !writeFailed;
  }

  bool Append(const char* data, size_t size) {
    if (cancellation && cancellation->IsStopRequested()) return false;
    received += size;
    if (received > maxBytes) {
      overLimit = true;
      return false;
    }
    if (buffer.size() + size > kWriteBufferBytes && !Flush()) return false;
    if (size >= kWriteBufferBytes) {
      if (!WriteAll(fd, data, size)) {
        writeFailed = true;
        writeError = std::strerror(errno);
        return false;
      }
      return true;
    }
    buffer.insert(buffer.end(), data, data + size);
    return true;
  }
};

// A stream that reads its inner stream in large steps and hands them out in whatever pieces the
// library asks for. Writes and addresses go to the inner stream.
class LargeReadStream : public httplib::Stream {
 public:
  explicit LargeReadStream(httplib::Stream& inner) : inner_(inner), buffer_(kSocketReadBytes) {}

  bool is_readable() const override { return begin_ < end_ || inner_.is_readable(); }
  bool is_writable() const override { return inner_.is_writable(); }
  ssize_t read(char* ptr, size_t size) override {
    if (begin_ == end_) {
      if (size >= buffer_.size()) return inner_.read(ptr, size);
      const ssize_t got = inner_.read(buffer_.data(), buffer_.size());
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<size_t>(got);
    }
    const size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override { return inner_.write(ptr, size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { inner_.get_remote_ip_and_port(ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { inner_.get_local_ip_and_port(ip, port); }
  socket_t socket() const override { return inner_.socket(); }

 private:
  httplib::Stream& inner_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

// The library's plain http client over LargeReadStream: the connection's stream is wrapped before
// the request is written, so the status line, headers and body all come through the large reads.
class LargeReadHttpClient : public httplib::ClientImpl {
 public:
  LargeReadHttpClient(const std::string& host, int port) : httplib::ClientImpl(host, port) {}

 private:
  bool process_socket(const Socket& socket, std::function<bool(httplib::Stream&)> callback) override {
    return httplib::detail::process_client_socket(socket.sock, read_timeout_sec_, read_timeout_usec_,
                                                  write_timeout_sec_, write_timeout_usec_,
                                                  [&callback](httplib::Stream& stream) {
                                                    LargeReadStream large(stream);
                                                    return callback(large);
                                                  });
  }
};

// The host as the library's client takes it: an IPv6 literal without its brackets.
std::string ClientHost(const UpdateUrl& url) {
  if (url.host.size() >= 2 && url.host.front() == '[' && url.host.back() == ']')
    return url.host.substr(1, url.host.size() - 2);
  return url.host;
}

}  // namespace

int FetchUrlToFile(const TransferSettings& settings, const std::string& url, const std::filesystem::path& destination,
                   std::string* error, uint64_t maxBytes) {
  std::string openError;
  const int fd = OpenFileForWriting(destination, 0600, &openError);
  if (fd < 0) {
    SetError(error, "Cannot open destination file: " + destination.string() + ": " + openError);
    return kTransferNotRequested;
  }
  struct FileCloser {
    int fd;
    ~FileCloser() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};

  // The credential may only travel as a header value: refuse one that could end the header.
  if (settings.authorization.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    SetError(error, "The bearer token contains characters that are not allowed in an HTTP header.");
    return kTransferNotRequested;
  }

  UpdateUrl configured;
  const bool hasConfiguredOrigin = SplitUpdateUrl(settings.credentialOrigin, configured, nullptr);
  const std::string configuredOrigin = hasConfiguredOrigin ? UrlOrigin(configured) : std::string();
  UpdateUrl current;
  std::string urlError;
  if (!SplitUpdateUrl(url, current, &urlError)) {
    SetError(error, "Invalid URL: " + urlError);
    return kTransferNotRequested;
  }

  BodyWriter writer;
  writer.fd = fd;
  writer.maxBytes = maxBytes;
  writer.cancellation = settings.cancellation.get();
  writer.buffer.reserve(kWriteBufferBytes);

  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    // Until the first request goes out, a failure asked nothing of a server.
    const int failed = hop == 0 ? kTransferNotRequested : kTransferNoResponse;
    if (current.scheme == "http" && !IsLoopbackHost(current.host)) {
      SetError(error, "Plain http is refused for a host that is not a loopback address.");
      return failed;
    }
    std::unique_ptr<httplib::ClientImpl> owned;
    if (current.scheme == "https") {
      auto tls = std::make_unique<httplib::SSLClient>(ClientHost(current), current.port);
      tls->enable_server_certificate_verification(true);
      if (!settings.extraCaFile.empty()) {
        SSL_CTX* context = tls->ssl_context();
        if (!context || SSL_CTX_load_verify_locations(context, settings.extraCaFile.c_str(), nullptr) != 1) {
          SetError(error, "Cannot load the trusted certificate file " + settings.extraCaFile.string());
          return failed;
        }
      }
      owned = std::move(tls);
    } else {
      owned = std::make_unique<LargeReadHttpClient>(ClientHost(current), current.port);
    }
    httplib::ClientImpl& client = *owned;
    client.set_follow_location(false);
    client.set_connection_timeout(std::chrono::duration_cast<std::chrono::microseconds>(settings.timeouts.connect));
    client.set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(settings.timeouts.read));

    httplib::Headers headers;
    if (!settings.authorization.empty() && hasConfiguredOrigin && UrlOrigin(current) == configuredOrigin)
      headers.emplace("Authorization", settings.authorization);
    headers.emplace("X-Orvex-Accept-Payload-Encoding", "deflate");
    headers.emplace("Connection", "close");

    int status = 0;
    std::string location;
    bool writeBody = false;
    const auto onResponse = [&](const httplib::Response& response) {
      status = response.status;
      location = response.get_header_value("Location");
      writeBody = !(IsRedirectStatus(status) && !location.empty());
      return true;
    };
    const auto onBody = [&](const char* data, size_t size) {
      if (!writeBody) return !(settings.cancellation && settings.cancellation->IsStopRequested());
      return writer.Append(data, size);
    };

    if (settings.cancellation && !settings.cancellation->RegisterInterrupt([&client] { client.stop(); })) {
      SetError(error, kTransferCancelledText);
      return kTransferCancelled;
    }
    httplib::Result result = client.Get(current.path.empty() ? "/" : current.path, headers, onResponse, onBody);
    if (settings.cancellation) settings.cancellation->UnregisterInterrupt();

    const bool flushed = writer.Flush();
    if (writer.overLimit) {
      SetError(error, "Response body exceeds the expected size.");
      return kTransferNoResponse;
    }
    if (!flushed || writer.writeFailed) {
      SetError(error, "Cannot write destination file: " + writer.writeError);
      return kTransferNoResponse;
    }
    if (settings.cancellation && settings.cancellation->IsStopRequested()) {
      SetError(error, kTransferCancelledText);
      return kTransferCancelled;
    }
    if (!result) {
      SetError(error, "Network error: " + httplib::to_string(result.error()));
      return kTransferNoResponse;
    }
    // The library calls the response handler only for a response that may have a body: after a 204
    // it never ran. The status is the response's own, and only a redirect status is followed.
    status = result->status;
    if (!IsRedirectStatus(status)) writeBody = true;
    if (!writeBody) {
      UpdateUrl next;
      if (!ResolveRedirect(current, location, next, &urlError)) {
        SetError(error, "Invalid redirect: " + urlError);
        return kTransferNoResponse;
      }
      if (current.scheme == "https" && next.scheme != "https") {
        SetError(error, "Redirect from https to http refused.");
        return kTransferNoResponse;
      }
      current = next;
      continue;
    }
    const int closed = ::close(fd);
    closer.fd = -1;
    if (closed != 0) {
      SetError(error, std::string("Cannot write destination file: ") + std::strerror(errno));
      return kTransferNoResponse;
    }
    return status;
  }
  SetError(error, "Too many redirects.");
  return kTransferNoResponse;
}

std::string TransferFailureText(const std::string& what, int status, const std::string& error) {
  if (status == kTransferNotRequested || status == kTransferCancelled) return what + ": " + error;
  return what + " (HTTP " + std::to_string(status) + "): " + error;
}

}  // namespace vellum_core
