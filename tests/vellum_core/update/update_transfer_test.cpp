// The transfer over plain http reads the socket in large steps: every way a body can be framed
// (a length, chunks, the connection's close) arrives whole, however the server splits its writes. A
// transfer that fails before it asks a server, or that a stop request ends, says why and names no
// HTTP status, in every text of the update client that reports a transfer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <thread>

#include "delta_test_support.h"
#include "update/database_update_checker.h"
#include "update/update_transfer.h"
#include "update_test_support.h"

using namespace update_test;

namespace {

// Answers one request on 127.0.0.1 with fixed bytes, written in pieces of `piece` bytes.
class OneAnswerServer {
 public:
  OneAnswerServer(std::string answer, size_t piece) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, answer = std::move(answer), piece] {
      const int peer = ::accept(listener_, nullptr, nullptr);
      if (peer < 0) return;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(peer, buffer, sizeof(buffer), 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
      }
      for (size_t at = 0; at < answer.size(); at += piece) {
        if (::send(peer, answer.data() + at, std::min(piece, answer.size() - at), MSG_NOSIGNAL) < 0) break;
      }
      ::close(peer);
    });
  }
  ~OneAnswerServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file"; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
  return bytes;
}

std::string Chunked(const std::string& body, size_t chunk) {
  std::string out;
  char size[32];
  for (size_t at = 0; at < body.size(); at += chunk) {
    const size_t n = std::min(chunk, body.size() - at);
    std::snprintf(size, sizeof(size), "%zx\r\n", n);
    out += size + body.substr(at, n) + "\r\n";
  }
  return out + "0\r\n\r\n";
}

enum class Framing { Length, Chunks, Close };

// An existing folder under `base` whose path is `length` bytes long, made of names the system takes.
fs::path FolderOfPathLength(const fs::path& base, size_t length) {
  fs::path folder = base;
  while (folder.string().size() < length) {
    const size_t left = length - folder.string().size() - 1;
    folder /= std::string(std::min<size_t>(left, 200), 'd');
  }
  fs::create_directories(folder);
  return folder;
}

}  // namespace

TEST(UpdateTransfer, EveryBodyFramingArrivesWholeOverPlainHttp) {
  TestRoot root;
  const fs::path destination = root.Tmp() / "body.bin";
  const size_t sizes[] = {0, 1, 4095, 4097, 300 * 1024, (1 << 20) + 3};
  const size_t pieces[] = {997, 1 << 20};
  for (const Framing framing : {Framing::Length, Framing::Chunks, Framing::Close}) {
    for (const size_t size : sizes) {
      for (const size_t piece : pieces) {
        const std::string body = Pattern(size);
        std::string answer = "HTTP/1.1 200 OK\r\n";
        if (framing == Framing::Length) answer += "Content-Length: " + std::to_string(size) + "\r\n\r\n" + body;
        if (framing == Framing::Chunks) answer += "Transfer-Encoding: chunked\r\n\r\n" + Chunked(body, 5000);
        if (framing == Framing::Close) answer += "Connection: close\r\n\r\n" + body;
        OneAnswerServer server(answer, piece);
        vellum_core::TransferSettings settings;
        std::string error;
        SCOPED_TRACE("framing " + std::to_string(static_cast<int>(framing)) + ", size " + std::to_string(size) +
                     ", piece " + std::to_string(piece));
        EXPECT_EQ(vellum_core::FetchUrlToFile(settings, server.Url(), destination, &error, UINT64_MAX), 200) << error;
        EXPECT_TRUE(ReadFile(destination) == body);
      }
    }
  }
}

// Whatever status the server answers that is not a redirect is the transfer's result, also one whose
// response has no body (204): only a redirect status with a Location is followed.
TEST(UpdateTransfer, AStatusThatIsNoRedirectIsTheResultEvenWithoutABody) {
  TestRoot root;
  const fs::path destination = root.Tmp() / "body.bin";
  const struct {
    std::string answer;
    int status;
    std::string body;
  } cases[] = {
      {"HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
      {"HTTP/1.1 204 No Content\r\nLocation: /elsewhere\r\n\r\n", 204, ""},
      {"HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n", 304, ""},
      {"HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\nmoved", 302, "moved"},
      {"HTTP/1.1 205 Reset Content\r\nContent-Length: 0\r\n\r\n", 205, ""},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 404, "gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    WriteFile(destination, "old");
    OneAnswerServer server(c.answer, 1 << 20);
    vellum_core::TransferSettings settings;
    // The server answers once: a second request (a status taken for a redirect) waits for nothing.
    settings.timeouts.read = std::chrono::seconds(5);
    std::string error = "untouched";
    EXPECT_EQ(vellum_core::FetchUrlToFile(settings, server.Url(), destination, &error, UINT64_MAX), c.status);
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(ReadFile(destination), c.body);
  }
}

// The destination is opened before anything goes on the network: when it cannot be, the system's
// reason is said and no server was asked, so the result is no HTTP status.
TEST(UpdateTransfer, ADestinationThatCannotBeOpenedIsNamedWithTheSystemsReasonAndNoServerIsAsked) {
  TestRoot root;
  UpdateServer server;
  server.Serve("/file", {200, "body"});
  // A temporary folder as long as the system allows, whose work file then has too long a path.
  const fs::path longFolder = FolderOfPathLength(root.Tmp(), PATH_MAX - 42);
  fs::create_directories(root.Tmp() / "a folder");
  const struct {
    fs::path destination;
    std::string reason;
  } cases[] = {
      {longFolder / "vellum-core-check-abcdef" / "projectors.manifest", "File name too long"},
      {root.Tmp() / "a folder", "Is a directory"},
      {root.Tmp() / "absent" / "projectors.manifest", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    vellum_core::TransferSettings settings;
    std::string error;
    EXPECT_EQ(vellum_core::FetchUrlToFile(settings, server.Origin() + "/file", c.destination, &error, UINT64_MAX),
              vellum_core::kTransferNotRequested);
    EXPECT_EQ(error, "Cannot open destination file: " + c.destination.string() + ": " + c.reason);
    EXPECT_EQ(vellum_core::TransferFailureText("Failed to fetch remote manifest", vellum_core::kTransferNotRequested,
                                               error),
              "Failed to fetch remote manifest: " + error);
  }
  EXPECT_TRUE(server.Requests().empty());
}

// Which failures asked a server: only those name a status, -1 when no answer came.
TEST(UpdateTransfer, OnlyAFailureAfterARequestNamesAnHttpStatus) {
  TestRoot root;
  const fs::path destination = root.Tmp() / "body.bin";
  UpdateServer server;
  server.Serve("/file", {200, "body"});
  server.Serve("/away", Route::Redirect(302, "http://192.0.2.10/file"));
  // A loopback port nobody listens on: the connection is refused.
  const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&address), length), 0);
  ::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/file";
  auto stopped = std::make_shared<vellum_core::UpdateCancellation>();
  stopped->RequestStop();
  const struct {
    const char* name;
    std::string url;
    std::string authorization;
    std::shared_ptr<vellum_core::UpdateCancellation> cancellation;
    int result;
    std::string text;
  } cases[] = {
      {"a credential that could end the header", server.Origin() + "/file", "Bearer a\r\nX: 1", nullptr,
       vellum_core::kTransferNotRequested,
       "Failed to download full DB: The bearer token contains characters that are not allowed in an HTTP header."},
      {"plain http away from loopback", "http://192.0.2.10/file", "", nullptr, vellum_core::kTransferNotRequested,
       "Failed to download full DB: Plain http is refused for a host that is not a loopback address."},
      {"a stop before the first request", server.Origin() + "/file", "", stopped, vellum_core::kTransferCancelled,
       "Failed to download full DB: Transfer cancelled."},
      {"a redirect to plain http away from loopback", server.Origin() + "/away", "", nullptr,
       vellum_core::kTransferNoResponse,
       "Failed to download full DB (HTTP -1): Plain http is refused for a host that is not a loopback address."},
      {"a refused connection", refusedUrl, "", nullptr, vellum_core::kTransferNoResponse,
       "Failed to download full DB (HTTP -1): Network error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vellum_core::TransferSettings settings;
    settings.credentialOrigin = server.Origin();
    settings.authorization = c.authorization;
    settings.cancellation = c.cancellation;
    std::string error;
    const int result = vellum_core::FetchUrlToFile(settings, c.url, destination, &error, UINT64_MAX);
    EXPECT_EQ(result, c.result);
    const std::string text = vellum_core::TransferFailureText("Failed to download full DB", result, error);
    EXPECT_EQ(text.substr(0, c.text.size()), c.text);
  }
  ::close(closed);
  const auto paths = server.RequestedPaths();
  EXPECT_EQ(paths, std::vector<std::string>{"/away"});
  // A status the server answered is named as it came.
  EXPECT_EQ(vellum_core::TransferFailureText("Failed to download full DB", 404, ""), "Failed to download full DB (HTTP 404): ");
}

// Every transfer of the update client that a refused URL or trusted-certificate file ends before it
// asks a server is said without an HTTP status: the manifest of a check and of a full download's
// verify, and a delta package.
TEST(UpdateTransfer, TheClientsTransfersThatAskedNoServerNameNoHttpStatus) {
  TestRoot root;
  InstallPlainRelease(root, PlainReleaseOne());
  const std::string closedOrigin = "127.0.0.1:" + std::to_string(ClosedPort());
  const fs::path absentCaFile = root.Path() / "absent-ca.pem";
  const struct {
    const char* name;
    std::string baseUrl;
    fs::path caFile;
    std::string reason;
  } faults[] = {
      {"an invalid URL", "http://" + closedOrigin + "/api downloads", {},
       "Invalid URL: URL contains a blank or control character"},
      {"an unreadable trusted-certificate file", "https://" + closedOrigin + kChannelPath, absentCaFile,
       "Cannot load the trusted certificate file " + absentCaFile.string()},
  };
  const DeltaKeys& keys = TestDeltaKeys();
  for (const auto& fault : faults) {
    const auto client = [&] {
      auto made = std::make_unique<vellum_core::DatabaseUpdateChecker>(
          fault.baseUrl, root.InstalledCatalogue(), root.InstalledManifest(), keys.publicPem, keys.key, keys.iv);
      if (!fault.caFile.empty()) made->SetExtraTrustedCaFile(fault.caFile);
      return made;
    };
    const struct {
      const char* operation;
      std::string text;
    } texts[] = {
        {"Check", client()->Check().error},
        {"FullUpdate", client()->FullUpdate().message},
        {"DeltaUpdate", client()->DeltaUpdate(PlainReleaseOne().version, PlainReleaseTwo().version).message},
    };
    const std::string expected[] = {"Failed to fetch remote manifest: " + fault.reason,
                                    "Failed to download remote manifest for full-DB verify: " + fault.reason,
                                    "Failed to download delta: " + fault.reason};
    for (size_t i = 0; i < std::size(texts); ++i)
      EXPECT_EQ(texts[i].text, expected[i]) << fault.name << ", " << texts[i].operation;
  }
  EXPECT_EQ(Sha256Hex(ReadFile(root.InstalledCatalogue())), Sha256Hex(PlainReleaseOne().plain));
}
