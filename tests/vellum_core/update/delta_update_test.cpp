// The delta update end to end: a payload-key client against the HTTPS test server, 2025.1 installed
// as plain SQLite, the server at 2025.2 with its delta package; every failure once with the full
// download answering 404 and once with a good one (signed updates whose fields change nothing
// among them); versions that are not bounded numbers refused before any request; a run killed
// half-way through the changes.
#include <gtest/gtest.h>
#include <signal.h>

#include "child_test_process.h"
#include "delta_maker.h"
#include "delta_test_support.h"
#include "update/catalogue_install.h"
#include "update/database_update_checker.h"
#include "update/delta_apply.h"

namespace {

using namespace update_test;
using vellum_core::DatabaseUpdateChecker;
using vellum_core::UpdateResult;

// Runs the real client against a local HTTPS server and judges each run by its result, by the
// installed catalogue and manifest, and by the paths the server was asked for. The fixture
// installs 2025.1 and serves 2025.2 with a full download but no delta; each test then adds its
// delta or its damage before it starts a client. The failure suite runs every row of one table
// twice, with and without a working full download, to see both the recovery and the message. For
// the killed run the test starts this program again and passes the settings to a disabled child
// test by name.
const std::string kDeltaPath = std::string(kChannelPath) + "/delta/projectors_delta_2025.1_to_2025.2.zip";

std::string Document(const std::string& from, const std::string& to, const std::string& schemaTo,
                     const std::string& changes) {
  return delta_maker::MakeDeltaDocument(from, to, schemaTo, changes);
}

// The killed run's child test and its parameters.
constexpr const char* kDeltaChildUrl = "VELLUM_TEST_DELTA_URL";
constexpr const char* kDeltaChildCaFile = "VELLUM_TEST_DELTA_CA_FILE";
constexpr const char* kDeltaChildCatalogue = "VELLUM_TEST_DELTA_CATALOGUE";
constexpr const char* kDeltaChildManifest = "VELLUM_TEST_DELTA_MANIFEST";
constexpr const char* kDeltaChildPublicKey = "VELLUM_TEST_DELTA_PUBLIC_KEY";
// Key and IV are raw bytes that may contain zeros, so they travel as hex text through HexText and
// HexBytes.
constexpr const char* kDeltaChildKey = "VELLUM_TEST_DELTA_KEY";
constexpr const char* kDeltaChildIv = "VELLUM_TEST_DELTA_IV";

// Two lowercase digits per byte, high half first: 0x5a becomes "5a" and 0x07 becomes "07". The
// fixed width is what lets HexBytes cut the text into pairs.
std::string HexText(const std::vector<uint8_t>& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Reads pairs of digits, so a single digit left over at the end is ignored. A pair that does not
// start as a number makes std::stoi throw, which fails the child test.
std::vector<uint8_t> HexBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// A payload-key update run that kills its own process half-way through the delta's changes.
TEST(DeltaUpdateChild, DISABLED_UpdatesAndIsKilledHalfWay) {
  // With 7 changes the kill comes at index 3, with 10 at index 5. SIGKILL cannot be caught, so no
  // destructor, rollback or clean-up code of the process gets to run, much as in a sudden crash.
  vellum_core::SetDeltaApplyHookForTesting([](size_t index, size_t count) {
    if (index == count / 2) ::raise(SIGKILL);
  });
  DatabaseUpdateChecker client(ChildParameter(kDeltaChildUrl), ChildParameter(kDeltaChildCatalogue),
                               ChildParameter(kDeltaChildManifest), ChildParameter(kDeltaChildPublicKey),
                               HexBytes(ChildParameter(kDeltaChildKey)), HexBytes(ChildParameter(kDeltaChildIv)));
  client.SetExtraTrustedCaFile(ChildParameter(kDeltaChildCaFile));
  client.SetBearerToken("token");
  const UpdateResult result = client.Update();
  // Reached only when the process outlives the update. The child then ends without the signal its
  // parent waits for, and this message in its log says how the run went.
  ADD_FAILURE() << "the run was not killed: " << result.message;
}

class DeltaUpdateTest : public ::testing::Test {
 protected:
  DeltaUpdateTest() : certificates_(root_.Path()), server_(&certificates_) {}

  void SetUp() override {
    InstallPlainRelease(root_, PlainReleaseOne());
    ServeReleaseTwo(true);
  }

  // The server at 2025.2: its manifest and, when `fullAvailable`, the enciphered catalogue.
  void ServeReleaseTwo(bool fullAvailable, const std::string& version = "2025.2") {
    // Only the version text is replaced, so the manifest can announce 2025.3 while its hashes
    // still describe the 2025.2 files.
    server_.Serve(std::string(kChannelPath) + "/manifest/projectors.manifest",
                  Route{200, WithManifestValue(PlainReleaseTwo().manifest, "version", version)});
    server_.Serve(std::string(kChannelPath) + "/full/projectors.db.enc",
                  fullAvailable ? Route{200, PlainReleaseTwo().enciphered} : Route{404, ""});
  }

  // Every call makes a new client on the same installed files, so what a second run knows of the
  // first is what lies on disk.
  std::unique_ptr<DatabaseUpdateChecker> Client() {
    const DeltaKeys& keys = TestDeltaKeys();
    auto client = std::make_unique<DatabaseUpdateChecker>(server_.ChannelUrl(), root_.InstalledCatalogue(),
                                                          root_.InstalledManifest(), keys.publicPem, keys.key, keys.iv);
    client->SetExtraTrustedCaFile(certificates_.CaFile());
    client->SetBearerToken("token");
    return client;
  }

  // Looks for leftovers in two ways: the two fixed ".delta" names beside the installed files, and
  // name prefixes in the temporary and catalogue folders. The folders are not searched
  // recursively, so a new kind of work file needs its name added here to be noticed.
  bool LeavesNoWorkFiles() const {
    const fs::path catalogue = root_.InstalledCatalogue();
    for (const fs::path& path : {fs::path(catalogue.string() + ".delta"),
                                 fs::path(root_.InstalledManifest().string() + ".delta")}) {
      if (fs::exists(path)) return false;
    }
    // The runs' own work folders and staging copies, whatever their names' random part.
    for (const fs::path& folder : {root_.Tmp(), catalogue.parent_path()}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        for (const char* prefix : {"vellum-core-", "projectors.db.enc.new", "projectors.manifest.new"})
          if (name.rfind(prefix, 0) == 0) return false;
      }
    }
    return true;
  }

  // The order of these members matters: the certificates are made in the root's folder and the
  // server takes the certificates. Destruction runs the other way round, so the server goes before
  // the things it uses.
  TestRoot root_;
  TestCertificates certificates_;
  UpdateServer server_;
};

TEST_F(DeltaUpdateTest, DeltaBringsThePlainCatalogueToTheServersRelease) {
  server_.Serve(kDeltaPath, Route{200, GenuineDeltaOneToTwo()});
  const UpdateResult result = Client()->Update();
  ASSERT_TRUE(result.ok) << result.message;
  // A fallback to the full download would also end with ok and the right rows, but it reports 0
  // changes. A count above 0 therefore shows that the delta was applied.
  EXPECT_GT(result.changeCount, 0);
  EXPECT_EQ(result.version, "2025.2");
  // Rows are compared and not bytes, because a SQLite file changed in place need not have the same
  // page layout as one built afresh.
  EXPECT_EQ(CatalogueRowsText(root_.InstalledCatalogue()), CatalogueRowsText(PlainReleaseTwo().plainFile));
  const std::string manifest = ReadFile(root_.InstalledManifest());
  EXPECT_NE(manifest.find("version=2025.2\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("encrypted=0\n"), std::string::npos);
  EXPECT_NE(manifest.find("schema=1.10\n"), std::string::npos);
  // The installed manifest has to carry the hash of the file as it now is, since that can differ
  // from the released one. The server's hash is kept apart as release_hash, which is checked
  // below.
  EXPECT_NE(manifest.find("sha256=" + vellum_core::Sha256File(root_.InstalledCatalogue()) + "\n"), std::string::npos);
  vellum_core::DatabaseManifest served;
  // ReadManifest takes a path, so the served text goes to a scratch file first.
  WriteFile(root_.Path() / "served.manifest", PlainReleaseTwo().manifest);
  ASSERT_TRUE(vellum_core::ReadManifest(root_.Path() / "served.manifest", served, nullptr));
  EXPECT_NE(manifest.find("release_hash=" + served.sha256 + "\n"), std::string::npos);
  EXPECT_TRUE(LeavesNoWorkFiles());
  // No full download after the delta: the next check is up to date.
  const auto check = Client()->Check();
  EXPECT_TRUE(check.error.empty()) << check.error;
  EXPECT_FALSE(check.updateAvailable);
  for (const std::string& path : server_.RequestedPaths()) EXPECT_EQ(path.find("/full/"), std::string::npos);
}

TEST_F(DeltaUpdateTest, SchemaTargetsOfMajorOneAndEmptyPass) {
  for (const char* schema : {"1.3", ""}) {
    // The first round moves the installed version to 2025.2, so the second has to start again from
    // 2025.1.
    InstallPlainRelease(root_, PlainReleaseOne());
    server_.Serve(kDeltaPath, Route{200, DeltaPackage(Document("2025.1", "2025.2", schema, "[]"))});
    // Calls the delta step directly, so no fallback can hide a refusal. The change list is empty,
    // which also shows that a delta without changes succeeds.
    const UpdateResult result = Client()->DeltaUpdate("2025.1", "2025.2");
    EXPECT_TRUE(result.ok) << schema << ": " << result.message;
    EXPECT_EQ(result.changeCount, 0);
  }
}

TEST_F(DeltaUpdateTest, VersionsThatAreNotBoundedNumbersAreRefusedBeforeAnyRequest) {
  // Each text passes the character rule; the version rule refuses it, on either side of the delta.
  for (const std::string version : {"2024/05", "99999999999999999999999.9", "2026.100000", "1.2.3.4", "-1"}) {
    // Each bad version is tried on both sides: "-1" gives first -1 to 2025.2 and then 2025.1 to
    // -1.
    for (const bool from : {true, false}) {
      InstallPlainRelease(root_, PlainReleaseOne());
      const std::string fromVersion = from ? version : "2025.1";
      const std::string toVersion = from ? "2025.2" : version;
      // The installed manifest names the same starting version as the call, so the refusal cannot
      // come from a mismatch between the two.
      WriteFile(root_.InstalledManifest(), WithManifestValue(PlainReleaseOne().manifest, "version", fromVersion));
      const UpdateResult result = Client()->DeltaUpdate(fromVersion, toVersion);
      EXPECT_FALSE(result.ok) << version;
      EXPECT_EQ(result.message, "Delta refused: the version " + version + " is not " + vellum_core::CatalogueVersionRule() + ".");
      EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), PlainReleaseOne().plain);
      EXPECT_EQ(ReadFile(root_.InstalledManifest()),
                WithManifestValue(PlainReleaseOne().manifest, "version", fromVersion));
    }
  }
  // Checked once after all rounds, so a single request from any of them fails the test.
  EXPECT_TRUE(server_.RequestedPaths().empty());
}

// The name does more than label a row: it becomes part of the test's name, "replayed" selects
// another server version, and the prefix "version " adds a check on the requested paths. Renaming
// a row can therefore change what is tested.
struct FailureCase {
  const char* name;
  // Runs after the server and the installed files are set up, so it may replace routes or damage
  // files.
  std::function<void(DeltaUpdateTest&, const TestRoot&, UpdateServer&)> arrange;
  std::string expected;  // a part of the delta's message
};

// The parameter is an index into FailureCases and whether the full download works.
class DeltaFailureTest : public DeltaUpdateTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// Signs and enciphers with the right keys, so a row built with it gets past those checks and fails
// on what the document says.
std::string Package(const std::string& from, const std::string& to, const std::string& schemaTo,
                    const std::string& changes = "[]") {
  return DeltaPackage(Document(from, to, schemaTo, changes));
}

// The table is read to register the tests, before any fixture exists. The work is therefore held
// in lambdas, which touch the server, the keys and the releases only when their test runs.
const std::vector<FailureCase>& FailureCases() {
  static const std::vector<FailureCase> cases = {
      {"404", [](auto&, auto&, UpdateServer& s) { s.Serve(kDeltaPath, Route{404, "gone"}); },
       "Failed to download delta (HTTP 404): "},
      {"dropped", [](auto&, auto&, UpdateServer& s) {
         s.Serve(kDeltaPath, Route{200, GenuineDeltaOneToTwo(), BodyMode::DropHalfway});
       }, "Failed to download delta (HTTP -1)"},
      {"stalled", [](auto&, auto&, UpdateServer& s) {
         // The connection stays open without further data, so this row ends through the short
         // timeouts the test sets.
         s.Serve(kDeltaPath, Route{200, GenuineDeltaOneToTwo(), BodyMode::StallHalfway});
       }, "Failed to download delta (HTTP -1)"},
      {"endless", [](auto&, auto&, UpdateServer& s) {
         // The body has no end, so the client has to stop by counting bytes and cannot wait for
         // completion.
         s.Serve(kDeltaPath, Route{200, std::string(1 << 20, 'x'), BodyMode::Endless});
       }, "Response body exceeds the expected size."},
      {"flipped byte", [](auto&, auto&, UpdateServer& s) {
         // A copy is changed, because the genuine package is shared by the other tests of the
         // process.
         std::string package = GenuineDeltaOneToTwo();
         package[100] ^= 1;
         s.Serve(kDeltaPath, Route{200, package});
       }, "Ed25519 signature verification failed — delta may be tampered."},
      {"truncated", [](auto&, auto&, UpdateServer& s) {
         // 30 bytes are more than the 22 of the end record, so its signature is cut off and the
         // archive is refused before any signature is checked.
         s.Serve(kDeltaPath, Route{200, GenuineDeltaOneToTwo().substr(0, GenuineDeltaOneToTwo().size() - 30)});
       }, "EOCD not found — not a valid ZIP."},
      {"other signer", [](auto&, auto&, UpdateServer& s) {
         // The public half is dropped: the client keeps the one from TestDeltaKeys, which does not
         // match this signer.
         std::string signer, ignored;
         delta_maker::GenerateSigningKey(signer, ignored);
         const DeltaKeys& k = TestDeltaKeys();
         s.Serve(kDeltaPath, Route{200, DeltaPackageWith(Document("2025.1", "2025.2", "1.10", "[]"), k.key, k.iv, signer)});
       }, "Ed25519 signature verification failed"},
      {"other payload key", [](auto&, auto&, UpdateServer& s) {
         const DeltaKeys& k = TestDeltaKeys();
         std::vector<uint8_t> key = k.key;
         // The package is signed correctly, so the failure comes only when the payload is
         // deciphered. A wrong key can show up as bad padding or as text that is no JSON, so the
         // expected part is left empty and matches either message.
         for (auto& b : key) b ^= 0x5a;
         s.Serve(kDeltaPath, Route{200, DeltaPackageWith(Document("2025.1", "2025.2", "1.10", "[]"), key, k.iv, k.signingPem)});
       }, ""},
      {"not JSON", [](auto&, auto&, UpdateServer& s) { s.Serve(kDeltaPath, Route{200, DeltaPackage("not json")}); },
       "JSON parse error: "},
      {"foreign key", [](auto&, auto&, UpdateServer& s) {
         // Signature, versions and parsing are all in order here; the change fails inside the
         // database, where accessory 999999 does not exist.
         s.Serve(kDeltaPath, Route{200, Package("2025.1", "2025.2", "1.10",
             R"([{"table":"relation_accessory_conflicts","action":"insert","pk":{"IdProjector":1,"IdLens":1,"IdAccessory":999999},"row":{}}])")});
       }, "Failed to apply change [relation_accessory_conflicts/insert]: FOREIGN KEY constraint failed"},
      // Signed changes that would change nothing while the version moves on.
      {"fields a list", [](auto&, auto&, UpdateServer& s) {
         s.Serve(kDeltaPath, Route{200, Package("2025.1", "2025.2", "1.10",
             R"([{"table":"brands","action":"update","pk":1,"fields":["Label","Renamed"]}])")});
       }, "Failed to apply change [brands/update]: fields must be an object, not array"},
      {"fields rowid", [](auto&, auto&, UpdateServer& s) {
         // SQLite itself accepts rowid as a name for the row's key although the table need not
         // declare such a column, so the refusal has to come from the client's own list of
         // columns.
         s.Serve(kDeltaPath, Route{200, Package("2025.1", "2025.2", "1.10",
             R"([{"table":"projectors","action":"update","pk":1,"fields":{"rowid":77}}])")});
       }, "Failed to apply change [projectors/update]: fields name rowid, which an update of projectors cannot write"},
      {"fields unknown", [](auto&, auto&, UpdateServer& s) {
         // Label alone could be written; the one unknown name beside it refuses the whole change.
         s.Serve(kDeltaPath, Route{200, Package("2025.1", "2025.2", "1.10",
             R"([{"table":"lenses","action":"update","pk":1,"fields":{"Label":"L","Colour":"red"}}])")});
       }, "Failed to apply change [lenses/update]: fields name Colour, which an update of lenses cannot write"},
      {"signed from 2024.9", [](auto&, auto&, UpdateServer& s) {
         // The package lies at the path for 2025.1 to 2025.2, but the versions inside the signed
         // document decide, not the name it was fetched under.
         s.Serve(kDeltaPath, Route{200, Package("2024.9", "2025.2", "1.10")});
       }, "Signed delta versions (2024.9 to 2025.2) are not the requested 2025.1 to 2025.2."},
      {"installed file altered", [](auto&, const TestRoot& r, UpdateServer& s) {
         // One bit of the last byte differs while the manifest stays as it was, so the file no
         // longer has the recorded hash.
         std::string bytes = PlainReleaseOne().plain;
         bytes[bytes.size() - 1] ^= 1;
         WriteFile(r.InstalledCatalogue(), bytes);
         s.Serve(kDeltaPath, Route{200, GenuineDeltaOneToTwo()});
       }, "Local database does not match its manifest; a full download is required."},
      {"replayed", [](DeltaUpdateTest& t, const TestRoot& r, UpdateServer& s) {
         // The client believes it holds 2025.2 and the server offers 2025.3. The older package
         // under the new name has a valid signature, so only its signed versions give it away.
         WriteFile(r.InstalledManifest(), WithManifestValue(PlainReleaseOne().manifest, "version", "2025.2"));
         s.Serve(std::string(kChannelPath) + "/delta/projectors_delta_2025.2_to_2025.3.zip",
                 Route{200, GenuineDeltaOneToTwo()});
       }, "Signed delta versions (2025.1 to 2025.2) are not the requested 2025.2 to 2025.3."},
      {"schema 2", [](auto&, auto&, UpdateServer& s) { s.Serve(kDeltaPath, Route{200, Package("2025.1", "2025.2", "2")}); },
       "Delta targets database schema 2, unsupported by this client (supports 1.10)."},
      {"schema 2.0", [](auto&, auto&, UpdateServer& s) { s.Serve(kDeltaPath, Route{200, Package("2025.1", "2025.2", "2.0")}); },
       "Delta targets database schema 2.0, unsupported by this client (supports 1.10)."},
      {"version ../x", [](auto&, const TestRoot& r, auto&) {
         // No delta route is set up: the version would become part of the request path, so it must
         // be refused before a request is made.
         WriteFile(r.InstalledManifest(), WithManifestValue(PlainReleaseOne().manifest, "version", "../x"));
       }, "Delta refused: a version text"},
      {"version 1:2", [](auto&, const TestRoot& r, auto&) {
         WriteFile(r.InstalledManifest(), WithManifestValue(PlainReleaseOne().manifest, "version", "1:2"));
       }, "Delta refused: a version text"},
      {"version a b", [](auto&, const TestRoot& r, auto&) {
         WriteFile(r.InstalledManifest(), WithManifestValue(PlainReleaseOne().manifest, "version", "a b"));
       }, "Delta refused: a version text"},
  };
  return cases;
}

TEST_P(DeltaFailureTest, FailedDeltaFallsBackToTheFullDownload) {
  const FailureCase& c = FailureCases()[static_cast<size_t>(std::get<0>(GetParam()))];
  const bool fullAvailable = std::get<1>(GetParam());
  const bool replay = std::string(c.name) == "replayed";
  ServeReleaseTwo(fullAvailable, replay ? "2025.3" : "2025.2");
  // Comes after the routes are served, so that a row can override them, and before the copies
  // below are taken. Some rows alter the installed files, and a failed run must leave them exactly
  // as altered.
  c.arrange(*this, root_, server_);
  const std::string catalogueBefore = ReadFile(root_.InstalledCatalogue());
  const std::string manifestBefore = ReadFile(root_.InstalledManifest());
  auto client = Client();
  // Keeps the stalled row short; it would otherwise wait for the client's usual limits.
  client->SetTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(1000)});
  const UpdateResult result = client->Update();
  SCOPED_TRACE(c.name);
  // With a working full download the delta's failure must not reach the caller. The catalogue is
  // then byte for byte the released file, which an applied delta does not promise.
  if (fullAvailable) {
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.changeCount, 0);
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), PlainReleaseTwo().plain);
  } else {
    EXPECT_FALSE(result.ok);
    // The message has a fixed frame around the delta's reason: "delta failed (", the reason, then
    // the tail with the fallback's own error. Start, middle and end are checked apart because the
    // reason can carry varying detail.
    EXPECT_EQ(result.message.rfind("delta failed (", 0), 0u) << result.message;
    EXPECT_NE(result.message.find(c.expected), std::string::npos) << result.message;
    const std::string tail = "); full-DB fallback failed (Failed to download full DB (HTTP 404): )";
    // Stops the test on a message that is too short, as the subtraction below would wrap around
    // and substr would throw.
    ASSERT_GE(result.message.size(), tail.size());
    EXPECT_EQ(result.message.substr(result.message.size() - tail.size()), tail);
    EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), catalogueBefore);
    EXPECT_EQ(ReadFile(root_.InstalledManifest()), manifestBefore);
  }
  EXPECT_TRUE(LeavesNoWorkFiles());
  // For the refused version texts the manifest and the full download may be requested, but no
  // delta.
  if (std::string(c.name).rfind("version ", 0) == 0) {
    for (const std::string& path : server_.RequestedPaths()) EXPECT_EQ(path.find("/delta/"), std::string::npos);
  }
}

// Combines every index with both values of the flag, so a new row in the table gets its two tests
// without a change here.
INSTANTIATE_TEST_SUITE_P(EachFailure, DeltaFailureTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(FailureCases().size())),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           std::string name = FailureCases()[static_cast<size_t>(std::get<0>(info.param))].name;
                           // Test names may hold only letters, digits and underscores, so "schema
                           // 2.0" becomes schema_2_0_Full404 or schema_2_0_FullGood. Row names
                           // must stay distinct after this replacement, since test names have to
                           // be unique.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name + (std::get<1>(info.param) ? "_FullGood" : "_Full404");
                         });

TEST_F(DeltaUpdateTest, WithoutALocalManifestTheDeltaIsRefused) {
  fs::remove(root_.InstalledManifest());
  // A good package is on offer, so the refusal can only come from the missing manifest; the empty
  // request list below shows it comes before any download.
  server_.Serve(kDeltaPath, Route{200, GenuineDeltaOneToTwo()});
  const UpdateResult result = Client()->DeltaUpdate("2025.1", "2025.2");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message.rfind("Cannot read local manifest: ", 0), 0u) << result.message;
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), PlainReleaseOne().plain);
  EXPECT_TRUE(server_.RequestedPaths().empty());
}

TEST_F(DeltaUpdateTest, KilledHalfWayLeavesTheInstalledPairAndTheNextRunApplies) {
  server_.Serve(kDeltaPath, Route{200, GenuineDeltaOneToTwo()});
  const std::string catalogueBefore = ReadFile(root_.InstalledCatalogue());
  const std::string manifestBefore = ReadFile(root_.InstalledManifest());
  // The run is another process of this program, which kills itself half-way.
  const DeltaKeys& keys = TestDeltaKeys();
  // The child works on this test's own installed files and server, so its effects can be checked
  // here after its death.
  const pid_t child = SpawnChildTest("DeltaUpdateChild.DISABLED_UpdatesAndIsKilledHalfWay",
                                     {{kDeltaChildUrl, server_.ChannelUrl()},
                                      {kDeltaChildCaFile, certificates_.CaFile().string()},
                                      {kDeltaChildCatalogue, root_.InstalledCatalogue().string()},
                                      {kDeltaChildManifest, root_.InstalledManifest().string()},
                                      {kDeltaChildPublicKey, keys.publicPem},
                                      {kDeltaChildKey, HexText(keys.key)},
                                      {kDeltaChildIv, HexText(keys.iv)}},
                                     root_.Path() / "child.log");
  // Stops here when no process was started, so that the wait is not given an invalid id.
  ASSERT_GT(child, 0);
  int signal = 0;
  WaitForChild(child, &signal);
  // The signal shows that the run really was cut off in the middle; a child that failed early or
  // finished would make the checks below meaningless.
  EXPECT_EQ(signal, SIGKILL) << ReadFile(root_.Path() / "child.log");
  // Both files must be untouched byte for byte: a new catalogue beside an old manifest, or the
  // reverse, would no longer match.
  EXPECT_EQ(ReadFile(root_.InstalledCatalogue()), catalogueBefore);
  EXPECT_EQ(ReadFile(root_.InstalledManifest()), manifestBefore);
  // Nothing is tidied up in between, so this run has to cope with whatever the killed one left
  // behind. The check at the end requires those remains to be gone as well.
  const UpdateResult result = Client()->Update();
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_GT(result.changeCount, 0);
  EXPECT_EQ(CatalogueRowsText(root_.InstalledCatalogue()), CatalogueRowsText(PlainReleaseTwo().plainFile));
  EXPECT_TRUE(LeavesNoWorkFiles());
}

}  // namespace
