// The update tests' fixtures: folders and environment, OpenSSL-made certificates, sample releases
// from the catalogue maker, and the recording server over cpp-httplib.
#include "update_test_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "catalogue_file_forms.h"
#include "catalogue_key_file.h"
#include "catalogue/catalogue_cipher.h"
#include "catalogue/catalogue_key_source.h"
#include "manifest_writer.h"
#include "sample_catalogue.h"

namespace update_test {
namespace {

// The temporary folder before any test changed TMPDIR.
const fs::path g_testBaseTemp = fs::temp_directory_path();

std::string Lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for a negative char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

EVP_PKEY* NewKey() { return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"); }

// Builds and signs a certificate that the caller must free. Without an issuer it is self-signed:
// its own name is the issuer name and its own key signs it.
X509* NewCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                     const std::vector<std::pair<int, std::string>>& extensions) {
  static std::atomic<long> serial{1000};
  X509* cert = X509_new();
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  // Valid from an hour ago until a day from now, so a small clock difference does not make it "not
  // yet valid".
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Extension values are worked out from this context: "hash" reads the subject's public key,
  // which is why the key is set above, and "keyid" reads the issuer's key identifier, so the
  // issuer must already carry one.
  X509V3_set_ctx(&context, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    EXPECT_NE(extension, nullptr) << value;
    if (!extension) continue;
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  // The signature covers all the fields and extensions, so signing comes last. X509_sign returns
  // the signature's size, or 0 on failure.
  EXPECT_GT(X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()), 0);
  return cert;
}

// The releases' folder and key live until the process ends.
struct ReleaseStore {
  fs::path folder;
  Release a;
  Release b;
  std::string bWithAnotherKey;

  // The order counts: the key file is written before the environment variable names it, and
  // release B is made before the loop below, which enciphers B's plain database again with other
  // keys.
  ReleaseStore() {
    // The process id keeps test processes running side by side out of each other's folder.
    folder = g_testBaseTemp / ("update_tests_releases_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    vellum_core::CatalogueKeyMaterial keys;
    EXPECT_TRUE(catalogue_maker::GenerateKeyMaterial(keys));
    const fs::path keyFile = folder / "catalogue.key";
    EXPECT_TRUE(catalogue_maker::WriteKeyFile(keyFile, keys));
    setenv(vellum_core::kCatalogueKeyFileVariable, keyFile.c_str(), 1);
    // The two releases differ in projector count (3 and 5), so a test can tell from a loaded
    // catalogue which one it read.
    a = Make(keys, "a", catalogue_maker::CatalogueFileForm::PackedEnciphered, 3, 11, "2025.1");
    b = Make(keys, "b", catalogue_maker::CatalogueFileForm::Enciphered, 5, 22, "2025.2");
    // The named key fails the padding of about 255 in 256 other keys' files: a few tries find one.
    const fs::path other = folder / "b.other-key.db.enc";
    // Each try overwrites the same file with a fresh key's version and keeps its bytes only if
    // decrypting with the releases' key reports failure. A wrong key whose output happens to end
    // in valid padding would "succeed", and such a file is passed over.
    for (int attempt = 0; attempt < 64 && bWithAnotherKey.empty(); ++attempt) {
      vellum_core::CatalogueKeyMaterial otherKeys;
      std::string error;
      EXPECT_TRUE(catalogue_maker::GenerateKeyMaterial(otherKeys));
      EXPECT_TRUE(catalogue_maker::WriteCatalogueFile(folder / "b.plain.db", catalogue_maker::CatalogueFileForm::Enciphered,
                                                      &otherKeys, other, &error))
          << error;
      std::vector<uint8_t> plain;
      if (!vellum_core::DecryptFileToMemory(other, keys.key, keys.iv, &plain, &error)) bWithAnotherKey = ReadFile(other);
    }
    EXPECT_FALSE(bWithAnotherKey.empty());
  }
  ~ReleaseStore() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // Writes the plain database, enciphers it, then describes both in the manifest, so each step
  // needs the one before. The result holds the files' bytes, so tests can change copies without
  // touching the folder.
  Release Make(const vellum_core::CatalogueKeyMaterial& keys, const std::string& name,
               catalogue_maker::CatalogueFileForm form, int projectors, uint32_t seed, const std::string& version) {
    const fs::path plain = folder / (name + ".plain.db");
    const fs::path file = folder / (name + ".db.enc");
    const fs::path manifest = folder / (name + ".manifest");
    catalogue_maker::SampleCatalogueOptions options;
    options.projectorCount = projectors;
    options.seed = seed;
    std::string error;
    EXPECT_TRUE(catalogue_maker::WriteSampleCatalogue(plain, options, &error)) << error;
    EXPECT_TRUE(catalogue_maker::WriteCatalogueFile(plain, form, &keys, file, &error)) << error;
    EXPECT_TRUE(catalogue_maker::WriteCatalogueManifest(manifest, plain, file, version, true, &error)) << error;
    return Release{ReadFile(file), ReadFile(manifest), version};
  }
};

ReleaseStore& Releases() {
  // Built once, on the first call, even if several threads make it. The key file variable is
  // therefore set only from the first use of a release on.
  static ReleaseStore store;
  return store;
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  // The old value is copied before setenv, which may invalidate getenv's pointer. An empty
  // optional records that the variable was unset, which differs from set but empty.
  if (const char* previous = std::getenv(name)) previous_ = previous;
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

// Puts back what the constructor found, so nested scopes for one variable must end in reverse
// order.
ScopedEnv::~ScopedEnv() {
  if (previous_) setenv(name_.c_str(), previous_->c_str(), 1);
  else unsetenv(name_.c_str());
}

TestRoot::TestRoot() {
  static std::atomic<int> counter{0};
  // Process id and counter together give each root its own folder. The base was read before TMPDIR
  // changed, so a second root is not made inside the first one's temporary folder.
  path_ = g_testBaseTemp / ("update_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  // An earlier process with the same id may have left a folder of this name.
  fs::remove_all(path_);
  fs::create_directories(Tmp());
  fs::create_directories(PluginRoot());
  // Set only after Tmp() exists, because fs::temp_directory_path() fails when TMPDIR names no
  // folder.
  tmpdir_ = std::make_unique<ScopedEnv>("TMPDIR", Tmp().string());
}

TestRoot::~TestRoot() {
  // TMPDIR is restored first, so it never names a folder already removed.
  tmpdir_.reset();
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TestRoot::InstalledCatalogue() const {
  return PluginRoot() / "modules/vellum_core/data/db/projectors.db.enc";
}

fs::path TestRoot::InstalledManifest() const {
  return PluginRoot() / "modules/vellum_core/data/db/projectors.manifest";
}

TestCertificates::TestCertificates(const fs::path& folder) {
  caKey_ = NewKey();
  // The root signs itself. Its subject key identifier is what the server certificate's "keyid"
  // extension copies.
  caCert_ = NewCertificate(caKey_, "Update Test CA", nullptr, nullptr,
                           {{NID_basic_constraints, "critical,CA:TRUE"},
                            {NID_key_usage, "critical,keyCertSign,cRLSign"},
                            {NID_subject_key_identifier, "hash"}});
  serverKey_ = NewKey();
  // Clients connect by IP address, which is checked against the IP entry of the subject
  // alternative name, not against the common name.
  serverCert_ = NewCertificate(serverKey_, "127.0.0.1", caCert_, caKey_,
                               {{NID_basic_constraints, "CA:FALSE"},
                                {NID_key_usage, "critical,digitalSignature"},
                                {NID_ext_key_usage, "serverAuth"},
                                {NID_subject_alt_name, "IP:127.0.0.1"},
                                {NID_subject_key_identifier, "hash"},
                                {NID_authority_key_identifier, "keyid"}});
  // Only the CA certificate goes to disk, for clients to trust. The server gets its certificate
  // and key from memory.
  caFile_ = folder / "update-test-ca.pem";
  FILE* out = std::fopen(caFile_.c_str(), "w");
  EXPECT_NE(out, nullptr);
  if (out) {
    PEM_write_X509(out, caCert_);
    std::fclose(out);
  }
}

TestCertificates::~TestCertificates() {
  X509_free(serverCert_);
  EVP_PKEY_free(serverKey_);
  X509_free(caCert_);
  EVP_PKEY_free(caKey_);
}

const Release& ReleaseA() { return Releases().a; }
const Release& ReleaseB() { return Releases().b; }

const std::string& ReleaseBWithAnotherKey() { return Releases().bWithAnotherKey; }

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr), 1);
  static const char* kHex = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    // The high half of the byte comes first: 0xAF gives "a" (10), then "f" (15). The 32 bytes
    // become 64 characters.
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

Release WithVersion(const Release& release, const std::string& version) {
  // The catalogue's bytes stay the same, so the manifest's hash and size still fit them.
  return Release{release.catalogue, WithManifestValue(release.manifest, "version", version), version};
}

Release WithServedCatalogue(const Release& release, std::string catalogue) {
  Release served = release;
  // Hash and size are taken from the new bytes, so the manifest agrees with the catalogue even
  // when a test has damaged it. Both are read before the move below empties the string.
  served.manifest = WithManifestValue(WithManifestValue(release.manifest, "payload_hash", Sha256Hex(catalogue)),
                                      "payload_bytes", std::to_string(catalogue.size()));
  served.catalogue = std::move(catalogue);
  return served;
}

// Sets one key=value line. The first match is replaced in place, further ones are dropped, and a
// missing key is added at the end; without a value, every line of the key is removed. "version"
// with "2025.3" turns version=2025.1 into version=2025.3.
std::string WithManifestValue(const std::string& manifest, const std::string& key,
                              const std::optional<std::string>& value) {
  std::istringstream in(manifest);
  std::string line;
  std::string out;
  bool replaced = false;
  while (std::getline(in, line)) {
    // The "=" is part of the match, so a longer key that merely begins with this one is left
    // alone.
    if (line.rfind(key + "=", 0) == 0) {
      if (value && !replaced) out += key + "=" + *value + "\n";
      replaced = true;
      continue;
    }
    out += line + "\n";
  }
  if (value && !replaced) out += key + "=" + *value + "\n";
  return out;
}

std::string ReadFile(const fs::path& path) {
  // A missing file reads as an empty string, just like an empty one; callers that care must check
  // that it exists.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // Missing parent folders are made, so tests can write straight into a fresh root. Existing
  // content is replaced.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void InstallRelease(const TestRoot& root, const Release& release) {
  WriteFile(root.InstalledCatalogue(), release.catalogue);
  WriteFile(root.InstalledManifest(), release.manifest);
}

std::vector<std::string> NamesBesideThePair(const fs::path& folder) {
  std::vector<std::string> names;
  // The iteration order is unspecified, so a caller expecting several names must sort them.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The lock file counts as part of a tidy folder. Anything else is reported, such as
    // projectors.db.enc.bak or a staging copy.
    if (name != "projectors.db.enc" && name != "projectors.manifest" && name != "projectors.lock")
      names.push_back(name);
  }
  return names;
}

std::string RecordedRequest::Header(const std::string& lowerName) const {
  // Names are stored in lower case, so the lookup must be too. An absent header gives an empty
  // string.
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

UpdateServer::UpdateServer(const TestCertificates* tls) : tls_(tls != nullptr) {
  if (tls) server_ = std::make_unique<httplib::SSLServer>(tls->ServerCertificate(), tls->ServerKey());
  else server_ = std::make_unique<httplib::Server>();
  EXPECT_TRUE(server_->is_valid());
  // One handler takes every GET path and looks the route up per request, so routes can be added or
  // changed while the server runs.
  server_->Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded;
    recorded.path = request.path;
    for (const auto& [name, value] : request.headers) recorded.headers.emplace(Lower(name), value);
    Route route;
    route.status = 404;
    route.body = "not found";
    {
      // The lock covers the record and a copy of the route, not the sending, so a slow or stalled
      // body does not block Serve or Requests.
      std::lock_guard lock(mutex_);
      requests_.push_back(recorded);
      auto it = routes_.find(request.path);
      if (it != routes_.end()) route = it->second;
    }
    changed_.notify_all();
    response.status = route.status;
    if (!route.location.empty()) response.set_header("Location", route.location);
    // The content providers run after this handler returned, so they share ownership of the body.
    const auto body = std::make_shared<std::string>(route.body);
    const size_t half = body->size() / 2;
    switch (route.mode) {
      case BodyMode::Whole:
        response.set_content(*body, "application/octet-stream");
        break;
      case BodyMode::Endless:
        // Sends the body over and over, without a declared length, until the destructor sets
        // `released_` or a write fails.
        response.set_chunked_content_provider(
            "application/octet-stream", [this, body](size_t, httplib::DataSink& sink) {
              {
                std::lock_guard lock(mutex_);
                if (released_) return false;
              }
              return sink.write(body->data(), body->size());
            });
        break;
      case BodyMode::DropHalfway:
      case BodyMode::StallHalfway:
        // The full length is announced but only half is sent. For 1000 bytes, the call at offset 0
        // sends 500; the call at offset 500 returns false, which breaks the transfer off, at once
        // or after the stall.
        response.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body, half, mode = route.mode](size_t offset, size_t, httplib::DataSink& sink) {
              if (offset < half) {
                sink.write(body->data() + offset, half - offset);
                return true;
              }
              if (mode == BodyMode::StallHalfway) {
                std::unique_lock lock(mutex_);
                // Each new request also notifies `changed_`, so the wait checks `released_` again
                // on every wake.
                changed_.wait(lock, [this] { return released_; });
              }
              return false;
            });
        break;
    }
  });
  // The system picks a free port. Binding happens before the thread starts, so `port_` is known
  // when the constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  EXPECT_GT(port_, 0);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits up to a second (500 times 2 ms) for the listening loop to run.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

UpdateServer::~UpdateServer() {
  {
    std::lock_guard lock(mutex_);
    // Set before stop() and join(): a handler stalled halfway or sending endlessly ends only on
    // this flag, and the join would wait for it.
    released_ = true;
  }
  changed_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void UpdateServer::Serve(const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void UpdateServer::ServeRelease(const Release& release, const std::string& channelPath) {
  Serve(channelPath + "/manifest/projectors.manifest", Route{200, release.manifest});
  Serve(channelPath + "/full/projectors.db.enc", Route{200, release.catalogue});
}

std::string UpdateServer::Origin() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> UpdateServer::Requests() const {
  // Returns a copy made under the lock, since handlers may still be adding requests.
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> UpdateServer::RequestedPaths() const {
  std::vector<std::string> paths;
  // Requests() takes the lock itself, so it must not be held here.
  for (const RecordedRequest& request : Requests()) paths.push_back(request.path);
  return paths;
}

bool UpdateServer::WaitForRequest(const std::string& path, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Requests recorded before the call count too, so one that arrives early is not missed. The
  // result is false when the time runs out.
  return changed_.wait_for(lock, timeout, [&] {
    return std::any_of(requests_.begin(), requests_.end(), [&](const RecordedRequest& r) { return r.path == path; });
  });
}

int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system for a free port, which getsockname then reads back. The socket never
  // listens and is closed, so a connection to that port is refused.
  address.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace update_test
