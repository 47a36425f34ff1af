// The update client against a local server: version and schema comparison, each result text,
// download faults (404, closed port, short, wrong hash, dropped, stalled, oversized), the headers the
// server receives, redirects, HTTPS trust and host names, plain http rules, the work folders, the
// version texts a manifest may carry, what counts as an installed catalogue, and the repair before a
// check.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "catalogue/database_manifest.h"
#include "update/catalogue_install.h"
#include "update/database_update_checker.h"
#include "child_test_process.h"
#include "install_child.h"
#include "update_test_support.h"

using namespace vellum_core;
using namespace update_test;

namespace {

const std::string kManifestPath = std::string(kChannelPath) + "/manifest/projectors.manifest";
const std::string kCataloguePath = std::string(kChannelPath) + "/full/projectors.db.enc";

// Records the install steps reached while it lives.
struct StepRecorder {
  std::vector<InstallStep> steps;
  StepRecorder() {
    SetInstallStepHookForTesting([this](InstallStep step) {
      steps.push_back(step);
      return false;
    });
  }
  ~StepRecorder() { SetInstallStepHookForTesting(nullptr); }
  bool Reached(InstallStep step) const { return std::find(steps.begin(), steps.end(), step) != steps.end(); }
};

class UpdateClientTest : public ::testing::Test {
 protected:
  std::unique_ptr<DatabaseUpdateChecker> Client(const std::string& baseUrl) {
    return std::make_unique<DatabaseUpdateChecker>(baseUrl, root_.InstalledCatalogue(), root_.InstalledManifest(), "",
                                                   std::vector<uint8_t>{}, std::vector<uint8_t>{});
  }
  std::unique_ptr<DatabaseUpdateChecker> Client() { return Client(server_.ChannelUrl()); }

  // The installed pair is still release A, byte for byte, and no staging file is left.
  void ExpectReleaseAStillInstalled() {
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseA().catalogue);
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseA().manifest);
    EXPECT_EQ(NamesStartingWith(root_.InstalledCatalogue().parent_path(), "projectors.db.enc."),
              std::vector<std::string>{});
    EXPECT_EQ(NamesStartingWith(root_.InstalledCatalogue().parent_path(), "projectors.manifest."),
              std::vector<std::string>{});
  }
  // The update client's work folders in the temporary folder.
  std::vector<std::string> WorkFoldersLeft() const { return NamesStartingWith(root_.Tmp(), "vellum-core-"); }
  static std::vector<std::string> NamesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

  TestRoot root_;
  UpdateServer server_;
};

}  // namespace

TEST(CatalogueVersion, ReadsThreeNumbersTheWayAScanDoes) {
  struct Case {
    const char* text;
    int32_t major, minor, patch;
  };
  const Case cases[] = {{"1.4.10", 1, 4, 10}, {"1.2", 1, 2, 0},       {" 3.2.1x", 3, 2, 1}, {"2026.1", 2026, 1, 0},
                        {"1.x.5", 1, 0, 0},   {"abc", 0, 0, 0},       {"1..2", 1, 0, 0},    {"-1.+2.3", -1, 2, 3},
                        {"1.2.3.4", 1, 2, 3}, {"99999999999.1", INT32_MAX, 1, 0}};
  for (const Case& c : cases) {
    const CatalogueVersion v = ParseCatalogueVersion(c.text);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
    EXPECT_EQ(v.patch, c.patch) << c.text;
  }
  EXPECT_EQ(FormatSchemaVersion({1, 10}), "1.10");
  EXPECT_EQ(FormatSchemaVersion({2, 0}), "2.0");
}

TEST_F(UpdateClientTest, CheckComparesVersionsAsIntegersAndHashesOnlyWhenEqual) {
  struct Case {
    const char* localVersion;
    const char* localSha;
    const char* remoteVersion;
    const char* remoteSha;
    bool available;
  };
  const Case cases[] = {
      {"1.4.2", "aa", "1.4.10", "aa", true},   {"1.4.10", "aa", "1.4.2", "bb", false},
      {"1.2", "aa", "1.2.0", "aa", false},     {"1.2.0", "aa", "1.2.0", "bb", true},
      {"1.2.0", "", "1.2.0", "bb", false},     {"1.2.0", "AA", "1.2.0", "aa", false},
      {"2025.1", "aa", "2025.2", "aa", true},  {"2026.0", "aa", "2025.9.9", "bb", false},
  };
  InstallRelease(root_, ReleaseA());  // a catalogue under each case's manifest
  for (const Case& c : cases) {
    WriteFile(root_.InstalledManifest(), "version=" + std::string(c.localVersion) + "\nsha256=" + c.localSha +
                                             "\nsize_bytes=1\nencrypted=1\nschema=1.10\n");
    server_.Serve(kManifestPath, {200, "version=" + std::string(c.remoteVersion) + "\nsha256=" + c.remoteSha +
                                           "\nsize_bytes=1\nencrypted=1\nschema=1.99\n"});
    const UpdateCheckResult result = Client()->Check();
    EXPECT_EQ(result.error, "") << c.localVersion << " / " << c.remoteVersion;
    EXPECT_EQ(result.updateAvailable, c.available) << c.localVersion << " / " << c.remoteVersion;
    EXPECT_FALSE(result.newerClientRequired);
    EXPECT_EQ(result.localVersion, c.localVersion);
    EXPECT_EQ(result.remoteVersion, c.remoteVersion);
    EXPECT_EQ(result.localSchema, "1.10");
    EXPECT_EQ(result.remoteSchema, "1.99");
  }
  // Every check removed its work folder with the fetched manifest.
  EXPECT_EQ(WorkFoldersLeft(), std::vector<std::string>{});
}

TEST_F(UpdateClientTest, NewerServerSchemaIsReportedAndNothingIsDownloaded) {
  InstallRelease(root_, ReleaseA());
  Release newer = ReleaseB();
  newer.manifest = WithManifestValue(newer.manifest, "schema", "2.0");
  server_.ServeRelease(newer);

  const UpdateCheckResult check = Client()->Check();
  EXPECT_TRUE(check.newerClientRequired);
  EXPECT_FALSE(check.updateAvailable);
  EXPECT_EQ(check.remoteSchema, "2.0");

  const UpdateResult update = Client()->Update();
  EXPECT_TRUE(update.ok);
  EXPECT_TRUE(update.newerClientRequired);
  EXPECT_EQ(update.version, "2025.1");

  const UpdateResult full = Client()->FullUpdate();
  EXPECT_FALSE(full.ok);
  EXPECT_TRUE(full.newerClientRequired);
  EXPECT_EQ(full.message,
            "The server database uses schema 2.0 but this client supports schema 1.10. Update the plugin to receive "
            "database updates.");
  for (const std::string& path : server_.RequestedPaths()) EXPECT_EQ(path, kManifestPath);
  ExpectReleaseAStillInstalled();
}

TEST_F(UpdateClientTest, UpdateInstallsANewerReleaseAndRemovesItsWorkFolder) {
  InstallRelease(root_, ReleaseA());
  server_.ServeRelease(ReleaseB());
  const UpdateResult result = Client()->Update();
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_FALSE(result.newerClientRequired);
  EXPECT_EQ(result.changeCount, 0);
  EXPECT_EQ(result.version, "2025.2");
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), ReleaseB().manifest);
  EXPECT_EQ(WorkFoldersLeft(), std::vector<std::string>{});
  // The full update fetched the manifest again itself.
  EXPECT_EQ(server_.RequestedPaths(), (std::vector<std::string>{kManifestPath, kManifestPath, kCataloguePath}));
}

TEST_F(UpdateClientTest, UpToDateAndOlderServerLeaveTheCatalogueAlone) {
  InstallRelease(root_, ReleaseB());
  for (const Release* offered : {&ReleaseB(), &ReleaseA()}) {
    server_.ServeRelease(*offered);
    const UpdateResult result = Client()->Update();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.version, "2025.2");
  }
  for (const std::string& path : server_.RequestedPaths()) EXPECT_EQ(path, kManifestPath);
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
}

TEST_F(UpdateClientTest, CheckFailureTexts) {
  InstallRelease(root_, ReleaseA());
  // 404: the status and nothing after the colon.
  EXPECT_EQ(Client()->Check().error, "Failed to fetch remote manifest (HTTP 404): ");
  // A manifest without its required keys.
  server_.Serve(kManifestPath, {200, "hello=1\n"});
  EXPECT_EQ(Client()->Check().error, "Cannot parse remote manifest: manifest is missing required keys");
  // Nothing listens.
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + kChannelPath;
  const std::string refused = Client(closed)->Check().error;
  EXPECT_EQ(refused.rfind("Failed to fetch remote manifest (HTTP -1): Network error: ", 0), 0u) << refused;
  EXPECT_GT(refused.size(), std::string("Failed to fetch remote manifest (HTTP -1): Network error: ").size());
  // A local manifest that cannot be read is named with the reason, and nothing goes on the network.
  const std::string manifest = root_.InstalledManifest().string();
  const size_t before = server_.Requests().size();
  WriteFile(root_.InstalledManifest(), "hello=1\n");
  EXPECT_EQ(Client()->Check().error, "Cannot read local manifest: " + manifest + ": manifest is missing required keys");
  fs::remove(root_.InstalledManifest());
  fs::create_directory(root_.InstalledManifest());
  EXPECT_EQ(Client()->Check().error,
            "Cannot read local manifest: unable to open manifest file " + manifest + ": a folder, not a file");
  EXPECT_EQ(server_.Requests().size(), before);
}

TEST_F(UpdateClientTest, HalfAnInstalledPairIsAnUpdateThatTheInstallRepairs) {
  // A catalogue without its manifest (a first install killed between its two renames), and a
  // manifest without its catalogue: the server's release, even the same version, is installed.
  for (const bool catalogueKept : {true, false}) {
    InstallRelease(root_, ReleaseA());
    fs::remove(catalogueKept ? root_.InstalledManifest() : root_.InstalledCatalogue());
    server_.ServeRelease(ReleaseA());
    const UpdateCheckResult check = Client()->Check();
    EXPECT_EQ(check.error, "") << catalogueKept;
    EXPECT_TRUE(check.updateAvailable) << catalogueKept;
    EXPECT_EQ(check.localVersion, catalogueKept ? "" : "2025.1");
    const UpdateResult result = Client()->Update();
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.version, "2025.1");
    ExpectReleaseAStillInstalled();
  }
}

TEST_F(UpdateClientTest, UpdateInstallsFromTheInstalledPairItsCheckReadNotOneInstalledSince) {
  // 2025.1 installed; another instance installs a release while this run's check fetches the
  // server's manifest: a newer one, or the server's own release at the installed version, whose
  // manifest names that release's hash as the delta path writes it.
  const Release sameVersion = WithVersion(ReleaseB(), "2025.1");
  const std::string sameVersionHash = FindManifestValue(sameVersion.manifest, "sha256").value_or("");
  const struct {
    const char* name;
    Release served;
    Release other;
    std::string message;
  } cases[] = {
      {"a newer release", ReleaseB(), WithVersion(ReleaseA(), "2025.3"),
       "the download of 2025.2 was dropped: 2025.3 was installed meanwhile"},
      {"the server's release at the same version", sameVersion,
       Release{sameVersion.catalogue, WithManifestValue(sameVersion.manifest, "release_hash", sameVersionHash), "2025.1"},
       "the download of 2025.1 was dropped: 2025.1 was installed meanwhile"},
  };
  for (const auto& c : cases) {
    InstallRelease(root_, ReleaseA());
    server_.ServeRelease(c.served);
    const fs::path download = root_.Path() / "other-instance";
    WriteFile(download / "projectors.db.enc", c.other.catalogue);
    WriteFile(download / "projectors.manifest", c.other.manifest);
    int otherStatus = -1;
    SetInstallStepHookForTesting([&](InstallStep step) {
      if (step != InstallStep::CheckFetch) return false;
      InstallChildRun run;
      run.download = download;
      run.catalogue = root_.InstalledCatalogue();
      run.manifest = root_.InstalledManifest();
      const pid_t other = SpawnInstallChild(run, root_.Path() / "other-instance.log");
      otherStatus = other > 0 ? WaitForChild(other) : -1;
      return false;
    });
    const UpdateResult result = Client()->Update();
    SetInstallStepHookForTesting(nullptr);
    EXPECT_EQ(otherStatus, 0) << c.name << "\n" << ReadFile(root_.Path() / "other-instance.log");
    // The check compared the server's release with 2025.1 as it read it, release A, and downloaded;
    // the install compares with that reading and finds the other release installed since.
    EXPECT_TRUE(result.ok) << c.name << ": " << result.message;
    EXPECT_EQ(result.message, c.message) << c.name;
    EXPECT_TRUE(ReadFile(root_.InstalledCatalogue()) == c.other.catalogue) << c.name;
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), c.other.manifest) << c.name;
  }
}

TEST_F(UpdateClientTest, FaultyDownloadsNeverReplaceTheInstalledCatalogue) {
  const std::string& good = ReleaseB().catalogue;
  std::string wrongBytes = good;
  wrongBytes[wrongBytes.size() / 2] ^= 0x5a;
  const std::string prefix = "Failed to download full DB (HTTP -1): ";
  struct Case {
    const char* name;
    std::string manifest;
    Route catalogue;
    std::string message;  // exact, or the start of it when it ends in ": "
    bool hashed;
  };
  const Case cases[] = {
      {"one byte short", ReleaseB().manifest, {200, good.substr(0, good.size() - 1)},
       "Failed to install encrypted DB: downloaded file size does not match payload_bytes (truncated download?)", false},
      {"wrong hash", ReleaseB().manifest, {200, wrongBytes},
       "Failed to install encrypted DB: downloaded file hash does not match payload_hash", true},
      {"dropped mid-body", ReleaseB().manifest, Route(200, good, BodyMode::DropHalfway), prefix + "Network error: ", false},
      {"catalogue missing", ReleaseB().manifest, {404, "gone"}, "Failed to download full DB (HTTP 404): ", false},
      {"longer than announced", ReleaseB().manifest, {200, good + "x"}, prefix + "Response body exceeds the expected size.",
       false},
      {"no payload fields", WithManifestValue(WithManifestValue(ReleaseB().manifest, "payload_hash", std::nullopt),
                                              "payload_bytes", std::nullopt),
       {200, good},
       "Failed to install encrypted DB: remote manifest carries no payload_hash/payload_bytes: the CDN is not "
       "published for encrypted-at-rest clients",
       false},
      {"manifest missing", "", {200, good}, "Failed to download remote manifest for full-DB verify (HTTP 404): ", false},
      // The version text would reach the installed manifest: refused as the delta path refuses it.
      {"version climbs folders", WithManifestValue(ReleaseB().manifest, "version", "2026.0/../../evil"), {200, good},
       std::string("Server manifest refused: its version is not ") + kVersionTextRule + ".", false},
      {"version with a blank", WithManifestValue(ReleaseB().manifest, "version", "2026 1"), {200, good},
       std::string("Server manifest refused: its version is not ") + kVersionTextRule + ".", false},
      // The reader trims the blanks, but the manifest would be installed as written.
      {"version with blanks around it", WithManifestValue(ReleaseB().manifest, "version", " 2026.7 "), {200, good},
       std::string("Server manifest refused: its version is not ") + kVersionTextRule + ".", false},
      // Read as the largest int32, it would leave no later version newer.
      {"version past every real one", WithManifestValue(ReleaseB().manifest, "version", "99999999999999999999999.9"),
       {200, good},
       "Server manifest refused: its version 99999999999999999999999.9 is not " + CatalogueVersionRule() + ".", false},
      {"version of four parts", WithManifestValue(ReleaseB().manifest, "version", "2026.1.0.1"), {200, good},
       "Server manifest refused: its version 2026.1.0.1 is not " + CatalogueVersionRule() + ".", false},
  };
  for (const Case& c : cases) {
    InstallRelease(root_, ReleaseA());
    if (c.manifest.empty()) server_.Serve(kManifestPath, {404, "gone"});
    else server_.Serve(kManifestPath, {200, c.manifest});
    server_.Serve(kCataloguePath, c.catalogue);
    StepRecorder recorder;
    const UpdateResult result = Client()->FullUpdate();
    EXPECT_FALSE(result.ok) << c.name;
    if (c.message.size() >= 2 && c.message.substr(c.message.size() - 2) == ": ") {
      EXPECT_EQ(result.message.rfind(c.message, 0), 0u) << c.name << ": " << result.message;
    } else {
      EXPECT_EQ(result.message, c.message) << c.name;
    }
    EXPECT_EQ(recorder.Reached(InstallStep::HashDownload), c.hashed) << c.name;
    EXPECT_FALSE(recorder.Reached(InstallStep::WriteStaging)) << c.name;
    ExpectReleaseAStillInstalled();
    EXPECT_EQ(WorkFoldersLeft(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(UpdateClientTest, UpperCasePayloadHashIsAccepted) {
  Release offered = ReleaseB();
  std::string upper = ReleaseB().manifest.substr(ReleaseB().manifest.find("payload_hash=") + 13, 64);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  offered.manifest = WithManifestValue(offered.manifest, "payload_hash", upper);
  server_.ServeRelease(offered);
  const UpdateResult result = Client()->FullUpdate();
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
}

TEST_F(UpdateClientTest, StalledServerFailsAfterTheReadTimeout) {
  InstallRelease(root_, ReleaseA());
  server_.Serve(kManifestPath, {200, ReleaseB().manifest});
  server_.Serve(kCataloguePath, Route(200, ReleaseB().catalogue, BodyMode::StallHalfway));
  auto client = Client();
  client->SetTimeouts({std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)});
  const auto start = std::chrono::steady_clock::now();
  const UpdateResult result = client->FullUpdate();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message.rfind("Failed to download full DB (HTTP -1): Network error: ", 0), 0u) << result.message;
  EXPECT_GE(elapsed, std::chrono::milliseconds(900));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  ExpectReleaseAStillInstalled();
}

TEST_F(UpdateClientTest, StopRequestInterruptsAWaitingTransfer) {
  InstallRelease(root_, ReleaseA());
  server_.Serve(kManifestPath, {200, ReleaseB().manifest});
  server_.Serve(kCataloguePath, Route(200, ReleaseB().catalogue, BodyMode::StallHalfway));
  auto cancellation = std::make_shared<UpdateCancellation>();
  auto client = Client();
  client->SetCancellation(cancellation);  // default time-outs: a 60 s read wait unless interrupted
  std::thread stopper([&] {
    server_.WaitForRequest(kCataloguePath, std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancellation->RequestStop();
  });
  const auto start = std::chrono::steady_clock::now();
  const UpdateResult result = client->FullUpdate();
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(result.message, "Failed to download full DB: Transfer cancelled.");
  ExpectReleaseAStillInstalled();
  // A stopped client starts no further transfer.
  EXPECT_EQ(client->Check().error, "Failed to fetch remote manifest: Transfer cancelled.");
}

TEST_F(UpdateClientTest, HeadersCarryTheTokenOnlyAfterSetBearerToken) {
  InstallRelease(root_, ReleaseA());
  server_.ServeRelease(ReleaseA());
  struct Case {
    std::optional<std::string> token;
    std::optional<std::string> authorization;
  };
  // The server reads header values without their trailing blank, so "Bearer " arrives as "Bearer".
  const Case cases[] = {{std::nullopt, std::nullopt}, {"", "Bearer"}, {"s3cret-token", "Bearer s3cret-token"}};
  for (const Case& c : cases) {
    auto client = Client();
    if (c.token) client->SetBearerToken(*c.token);
    const size_t before = server_.Requests().size();
    EXPECT_TRUE(client->Update().ok);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const RecordedRequest& r = requests.back();
    EXPECT_EQ(r.Has("authorization"), c.authorization.has_value());
    EXPECT_EQ(r.Header("authorization"), c.authorization.value_or(""));
    EXPECT_EQ(r.Header("x-orvex-accept-payload-encoding"), "deflate");
    EXPECT_EQ(r.Header("connection"), "close");
    EXPECT_EQ(r.path.find("s3cret"), std::string::npos);
  }
  // A token that could end the header is never sent.
  auto client = Client();
  client->SetBearerToken("abc\r\nX-Injected: 1");
  EXPECT_EQ(client->Check().error,
            "Failed to fetch remote manifest: The bearer token contains characters that are not allowed in an HTTP "
            "header.");
}

TEST_F(UpdateClientTest, RedirectsKeepTheTokenOnlyOnTheConfiguredOrigin) {
  InstallRelease(root_, ReleaseA());
  UpdateServer other;
  TestCertificates certificates(root_.Path());
  UpdateServer secure(&certificates);

  // Same origin: followed with the token.
  server_.Serve(kManifestPath, Route::Redirect(302, "/moved/projectors.manifest"));
  server_.Serve("/moved/projectors.manifest", {200, ReleaseA().manifest});
  auto client = Client();
  client->SetBearerToken("t0ken");
  EXPECT_EQ(client->Check().error, "");
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/moved/projectors.manifest");
  EXPECT_EQ(requests[1].Header("authorization"), "Bearer t0ken");

  // Another origin (another port): followed without the token, its other headers kept.
  server_.Serve(kManifestPath, Route::Redirect(307, other.Origin() + "/mirror/projectors.manifest"));
  other.Serve("/mirror/projectors.manifest", {200, ReleaseA().manifest});
  EXPECT_EQ(client->Check().error, "");
  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_FALSE(other.Requests()[0].Has("authorization"));
  EXPECT_EQ(other.Requests()[0].Header("x-orvex-accept-payload-encoding"), "deflate");

  // From https to http: refused before the plain server is asked.
  secure.Serve(kManifestPath, Route::Redirect(302, other.Origin() + "/mirror/projectors.manifest"));
  auto secureClient = Client(secure.ChannelUrl());
  secureClient->SetExtraTrustedCaFile(certificates.CaFile());
  EXPECT_EQ(secureClient->Check().error, "Failed to fetch remote manifest (HTTP -1): Redirect from https to http refused.");
  EXPECT_EQ(other.Requests().size(), 1u);

  // Plain http to a host that is not loopback: refused without a connection.
  server_.Serve(kManifestPath, Route::Redirect(302, "http://192.0.2.10/projectors.manifest"));
  EXPECT_EQ(client->Check().error,
            "Failed to fetch remote manifest (HTTP -1): Plain http is refused for a host that is not a loopback "
            "address.");

  // A redirect loop ends.
  server_.Serve(kManifestPath, Route::Redirect(302, kManifestPath));
  EXPECT_EQ(client->Check().error, "Failed to fetch remote manifest (HTTP -1): Too many redirects.");
  // An answer without a body is no redirect: its own status is named.
  server_.Serve(kManifestPath, {204, ""});
  EXPECT_EQ(client->Check().error, "Failed to fetch remote manifest (HTTP 204): ");
}

TEST_F(UpdateClientTest, HttpsTrustsTheExtraAuthorityAndChecksTheHostName) {
  InstallRelease(root_, ReleaseA());
  TestCertificates certificates(root_.Path());
  UpdateServer secure(&certificates);
  secure.ServeRelease(ReleaseB());

  // Trusted through the extra authority: the whole update runs over https.
  auto trusted = Client(secure.ChannelUrl());
  trusted->SetExtraTrustedCaFile(certificates.CaFile());
  trusted->SetBearerToken("tls-token");
  const UpdateResult result = trusted->Update();
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
  EXPECT_EQ(secure.Requests().back().Header("authorization"), "Bearer tls-token");

  // A URL without a scheme prefix is fetched over https.
  auto bare = Client("127.0.0.1:" + std::to_string(secure.Port()) + kChannelPath);
  bare->SetExtraTrustedCaFile(certificates.CaFile());
  EXPECT_EQ(bare->Check().error, "");

  const size_t served = secure.Requests().size();
  // Without the authority the server is not trusted; by another name its certificate does not match.
  const std::string untrusted = Client(secure.ChannelUrl())->Check().error;
  EXPECT_EQ(untrusted.rfind("Failed to fetch remote manifest (HTTP -1): Network error: ", 0), 0u) << untrusted;
  auto wrongName = Client("https://localhost:" + std::to_string(secure.Port()) + kChannelPath);
  wrongName->SetExtraTrustedCaFile(certificates.CaFile());
  const std::string mismatch = wrongName->Check().error;
  EXPECT_EQ(mismatch.rfind("Failed to fetch remote manifest (HTTP -1): Network error: ", 0), 0u) << mismatch;
  EXPECT_EQ(secure.Requests().size(), served);
}

TEST_F(UpdateClientTest, PlainHttpIsOnlyForLoopback) {
  InstallRelease(root_, ReleaseA());
  const UpdateCheckResult result = Client("http://192.0.2.10/api/downloads/db/prod")->Check();
  EXPECT_EQ(result.error,
            "Failed to fetch remote manifest: Plain http is refused for a host that is not a loopback address.");
}

TEST_F(UpdateClientTest, EachRunWorksInANewOwnerOnlyFolderAndNeverInOneThatWasThere) {
  InstallRelease(root_, ReleaseA());
  server_.ServeRelease(ReleaseB());
  // Links to another folder, and folders others may write into, at the names of the work folders.
  const fs::path elsewhere = root_.Path() / "elsewhere";
  fs::create_directories(elsewhere);
  WriteFile(elsewhere / "keep.txt", "keep");
  for (const char* name : {"vellum-core-check", "vellum-core-full-update"})
    fs::create_directory_symlink(elsewhere, root_.Tmp() / name);
  fs::create_directory(root_.Tmp() / "vellum-core-full-update-open");
  ::chmod((root_.Tmp() / "vellum-core-full-update-open").c_str(), 0777);
  // The work folder of a run that was killed (nobody holds its lock) and of one that still runs.
  WriteFile(root_.Tmp() / "vellum-core-full-update-dead00" / "projectors.db.enc", "half");
  WriteFile(root_.Tmp() / "vellum-core-full-update-live00" / "projectors.db.enc", "half");
  const int live = ::open((root_.Tmp() / "vellum-core-full-update-live00").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  std::vector<std::string> before = WorkFoldersLeft();

  // While the download is installed, its work folder is a new owner-only folder of its own.
  std::vector<std::string> during;
  SetInstallStepHookForTesting([&](InstallStep step) {
    if (step != InstallStep::HashDownload) return false;
    for (const std::string& name : WorkFoldersLeft()) {
      if (std::find(before.begin(), before.end(), name) != before.end()) continue;
      struct stat st {};
      const fs::path path = root_.Tmp() / name;
      if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700 &&
          fs::exists(path / "projectors.db.enc"))
        during.push_back(name);
    }
    return false;
  });
  const UpdateResult result = Client()->Update();
  SetInstallStepHookForTesting(nullptr);
  ASSERT_TRUE(result.ok) << result.message;
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].size(), std::string("vellum-core-full-update-XXXXXX").size()) << during[0];
  EXPECT_EQ(during[0].rfind("vellum-core-full-update-", 0), 0u) << during[0];
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), ReleaseB().catalogue);
  // What was there is untouched but for the killed run's folder, nothing was written through the
  // links, and the runs' own folders are gone.
  ::close(live);
  before.erase(std::find(before.begin(), before.end(), "vellum-core-full-update-dead00"));
  EXPECT_EQ(WorkFoldersLeft(), before);
  EXPECT_EQ(ReadFile(elsewhere / "keep.txt"), "keep");
  EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "keep.txt");
  EXPECT_TRUE(fs::is_empty(root_.Tmp() / "vellum-core-full-update-open"));
}

TEST(VersionText, CatalogueVersionsAreOneToThreeBoundedNumbersJoinedByDots) {
  const std::string bound = std::to_string(kMaxCatalogueVersionPart);
  const std::string versions[] = {"2026", "2026.5", "1.4.10", "0.0.0", "2026.05", bound + "." + bound + "." + bound};
  for (const std::string& text : versions) EXPECT_TRUE(IsCatalogueVersionText(text)) << text;
  const std::string refused[] = {"",        " 2026.7 ", "2026.7 ", "2026. 7", "99999999999999999999999.9",
                                 std::to_string(kMaxCatalogueVersionPart + 1) + ".1", "1.2.3.4", "2026.",
                                 ".5",      "2026..5",  "+1.2",    "-1",      "2024/05", "v2026.5", "2026.5a"};
  for (const std::string& text : refused) EXPECT_FALSE(IsCatalogueVersionText(text)) << text;
  EXPECT_EQ(CatalogueVersionRule(), "one to three numbers from 0 to 99999 joined by dots (as 2026.5)");
}

TEST(VersionText, PartsBetweenSlashesAreNeverDotOrDotDot) {
  const std::string usable[] = {"2025.2", "2026/1", "a_b-c.d", "1..2", "2026.0/x..y", std::string(64, '9')};
  for (const std::string& text : usable) EXPECT_TRUE(IsUsableVersionText(text)) << text;
  const std::string refused[] = {"",    ".x",  "../x", "2026.0/../../evil", "a/./b", "a/..", "a\\..\\b",
                                 "a/.", "a b", "1:2",  std::string(65, '9')};
  for (const std::string& text : refused) EXPECT_FALSE(IsUsableVersionText(text)) << text;
}

// Only a regular file at the catalogue's path is an installed catalogue: a FIFO (which no load can
// read) or a folder beside the manifest of the server's own release is still an update available.
TEST_F(UpdateClientTest, AFifoOrAFolderAtTheCataloguesPathIsNoInstalledCatalogue) {
  server_.ServeRelease(ReleaseA());
  const fs::path target = root_.InstalledCatalogue();
  const struct {
    const char* name;
    std::function<void()> make;
    fs::file_type type;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); }, fs::file_type::fifo},
      {"folder", [&] { fs::create_directory(target); }, fs::file_type::directory},
  };
  for (const auto& c : cases) {
    InstallRelease(root_, ReleaseA());
    fs::remove(target);
    c.make();
    const UpdateCheckResult check = Client()->Check();
    EXPECT_EQ(check.error, "") << c.name;
    EXPECT_TRUE(check.updateAvailable) << c.name;
    EXPECT_EQ(check.localVersion, "2025.1") << c.name;
    EXPECT_EQ(fs::symlink_status(target).type(), c.type) << c.name;
    fs::remove(target);
  }
}

// The client alone (as a caller without the module's start uses it) puts back an earlier version's
// backup before it reads the installed pair, so the same release on the server is no update.
TEST_F(UpdateClientTest, ACheckPutsBackAnEarlierVersionsBackupBeforeItReadsTheInstalledPair) {
  InstallRelease(root_, ReleaseA());
  fs::rename(root_.InstalledCatalogue(), root_.InstalledCatalogue().string() + ".bak");
  server_.ServeRelease(ReleaseA());
  const UpdateResult result = Client()->Update();
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.version, "2025.1");
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(server_.RequestedPaths(), std::vector<std::string>{kManifestPath});
  ExpectReleaseAStillInstalled();
  EXPECT_FALSE(fs::exists(root_.InstalledCatalogue().string() + ".bak"));
}
