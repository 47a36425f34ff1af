// Fixtures of the update tests: a per-test folder that TMPDIR points into, environment settings, a
// certificate authority and server certificate made with OpenSSL, sample releases (enciphered
// catalogue and manifest made with the catalogue maker), and a recording HTTP/HTTPS server on
// 127.0.0.1 with scripted answers (status, redirect, body cut off or stalled half-way).
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace update_test {

namespace fs = std::filesystem;

// The channel path the client tests use below a server origin.
inline constexpr const char* kChannelPath = "/api/downloads/db/prod";

// Sets (or with nullopt unsets) an environment variable while the object lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// A fresh folder for one test; TMPDIR names its "tmp" child while the object lives.
class TestRoot {
 public:
  TestRoot();
  ~TestRoot();
  const fs::path& Path() const { return path_; }
  fs::path Tmp() const { return path_ / "tmp"; }
  fs::path PluginRoot() const { return path_ / "plugin"; }
  fs::path InstalledCatalogue() const;
  fs::path InstalledManifest() const;

 private:
  fs::path path_;
  std::unique_ptr<ScopedEnv> tmpdir_;
};

// A certificate authority (its PEM in CaFile) and a server certificate for the address 127.0.0.1 only.
class TestCertificates {
 public:
  explicit TestCertificates(const fs::path& folder);
  ~TestCertificates();
  X509* ServerCertificate() const { return serverCert_; }
  EVP_PKEY* ServerKey() const { return serverKey_; }
  const fs::path& CaFile() const { return caFile_; }

 private:
  EVP_PKEY* caKey_ = nullptr;
  X509* caCert_ = nullptr;
  EVP_PKEY* serverKey_ = nullptr;
  X509* serverCert_ = nullptr;
  fs::path caFile_;
};

// An enciphered catalogue as the server offers it, with its manifest text.
struct Release {
  std::string catalogue;
  std::string manifest;
  std::string version;
};

// Two different sample releases ("2025.1" packed, "2025.2" enciphered), made once per process with
// the test key that KESTROVE_CATALOGUE_KEY_FILE names from then on.
const Release& ReleaseA();
const Release& ReleaseB();

// Release B's database enciphered with a fresh key other than the one KESTROVE_CATALOGUE_KEY_FILE
// names, chosen so that deciphering it with the named key fails its padding check.
const std::string& ReleaseBWithAnotherKey();

// `release` serving `catalogue` instead, with payload_hash and payload_bytes describing it.
Release WithServedCatalogue(const Release& release, std::string catalogue);

// `release` with its manifest naming `version` instead.
Release WithVersion(const Release& release, const std::string& version);

// SHA-256 of `bytes` as 64 lower-case hex digits.
std::string Sha256Hex(const std::string& bytes);

// `manifest` with the line of `key` set to `value` (appended when absent), or removed for nullopt.
std::string WithManifestValue(const std::string& manifest, const std::string& key,
                              const std::optional<std::string>& value);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);
// Writes the release as the installed catalogue and manifest of `root`.
void InstallRelease(const TestRoot& root, const Release& release);
// Names in the catalogue's folder `folder` other than the catalogue, its manifest and the folder's lock
// file (which stays once made).
std::vector<std::string> NamesBesideThePair(const fs::path& folder);

enum class BodyMode {
  Whole,         // the body as it is
  DropHalfway,   // Content-Length of the whole body, the connection closed after half of it
  StallHalfway,  // half of the body, then nothing until the server ends
  Endless,       // the body over and over without end and without a Content-Length
};

struct Route {
  int status = 200;
  std::string body;
  std::string location;  // a Location header when not empty
  BodyMode mode = BodyMode::Whole;

  Route() = default;
  Route(int status, std::string body, BodyMode mode = BodyMode::Whole)
      : status(status), body(std::move(body)), mode(mode) {}
  // An answer with `status` and a Location header.
  static Route Redirect(int status, std::string location) {
    Route route(status, "");
    route.location = std::move(location);
    return route;
  }
};

struct RecordedRequest {
  std::string path;
  std::multimap<std::string, std::string> headers;  // names in lower case
  bool Has(const std::string& lowerName) const { return headers.count(lowerName) > 0; }
  std::string Header(const std::string& lowerName) const;
};

// A server on 127.0.0.1 (HTTPS with `tls`, else HTTP) answering scripted routes; any other path
// answers 404. Records every request with its headers.
class UpdateServer {
 public:
  explicit UpdateServer(const TestCertificates* tls = nullptr);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  void Serve(const std::string& path, Route route);
  // The release's manifest and catalogue below `channelPath`.
  void ServeRelease(const Release& release, const std::string& channelPath = kChannelPath);
  std::string Origin() const;
  std::string ChannelUrl() const { return Origin() + kChannelPath; }
  int Port() const { return port_; }
  std::vector<RecordedRequest> Requests() const;
  std::vector<std::string> RequestedPaths() const;
  // Waits until a request for `path` arrived; false after `timeout`.
  bool WaitForRequest(const std::string& path, std::chrono::milliseconds timeout) const;

 private:
  bool tls_ = false;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Route> routes_;
  std::vector<RecordedRequest> requests_;
  bool released_ = false;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

}  // namespace update_test
