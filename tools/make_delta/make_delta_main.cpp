// make_delta: writes the delta package between two plain catalogues (or of a given change list),
// enciphered with the catalogue key file and signed with an Ed25519 private key in PEM.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "catalogue_file_forms.h"
#include "catalogue_key_file.h"
#include "delta_maker.h"

namespace {

// Runs the delta producer from the command line, in one pass through main that stops at the first
// failure with a message and exit code 1. It parses the options, loads the payload key, then reads
// the signing key or makes a new pair. The change list comes from a file or from diffing two
// catalogues, and is wrapped, enciphered, signed and packed. The finished package is written under
// a temporary name and then renamed to the requested one.
const char* const kUsage =
    "usage: make_delta --output FILE.zip --key-file FILE --signing-key PEM --from-version V --to-version V\n"
    "                  (--from-db PLAIN --to-db PLAIN | --changes FILE.json) [--schema-to TEXT]\n"
    "                  [--create-signing-key PUBLIC.pem]\n"
    "  --from-db/--to-db  plain catalogues: inserts (with ids), updates of changed columns, deletes\n"
    "  --changes          a JSON array of change objects to use as they are\n"
    "  --key-file         hex key line and hex IV line of the payload key\n"
    "  --signing-key      Ed25519 private key (PKCS#8 PEM); with --create-signing-key a new pair is\n"
    "                     written first when the file does not exist, the public key to the given path\n";

// Returns the exit code so that main can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "make_delta: %s\n", message.c_str());
  return 1;
}

// Binary mode keeps the bytes as they are. An empty file succeeds with an empty text, which then
// fails later as a PEM key or as JSON.
bool ReadText(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  text = out.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path output, keyFile, signingKey, fromDb, toDb, changesFile, publicKeyOut;
  std::string fromVersion, toVersion, schemaTo = "1.10";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves the loop index on, so the value is not taken for an option itself. At the end of the
    // line it gives an empty string, which the check for missing options catches for the required
    // ones.
    const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (arg == "--output") output = next();
    else if (arg == "--key-file") keyFile = next();
    else if (arg == "--signing-key") signingKey = next();
    else if (arg == "--create-signing-key") publicKeyOut = next();
    else if (arg == "--from-db") fromDb = next();
    else if (arg == "--to-db") toDb = next();
    else if (arg == "--changes") changesFile = next();
    else if (arg == "--from-version") fromVersion = next();
    else if (arg == "--to-version") toVersion = next();
    else if (arg == "--schema-to") schemaTo = next();
    else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return Fail("unknown option " + arg);
    }
  }
  // A change file makes the two databases unnecessary, and it wins when both are given.
  if (output.empty() || keyFile.empty() || signingKey.empty() || fromVersion.empty() || toVersion.empty() ||
      (changesFile.empty() && (fromDb.empty() || toDb.empty()))) {
    std::fputs(kUsage, stderr);
    return Fail("missing options");
  }
  std::string error;
  vellum_core::CatalogueKeyMaterial keys;
  // Comes before any key pair is made, so a bad payload key file leaves no new signing key behind.
  if (!catalogue_maker::LoadOrCreateKeyFile(keyFile, false, keys, &error)) return Fail(error);

  std::string privatePem;
  // Both conditions matter: an existing signing key is never overwritten, it is read instead and
  // no public key is written.
  if (!publicKeyOut.empty() && !std::filesystem::exists(signingKey)) {
    std::string publicPem;
    if (!delta_maker::GenerateSigningKey(privatePem, publicPem)) return Fail("cannot make an Ed25519 key");
    std::filesystem::path privateFile = signingKey;
    // The file is made owner-only before the key goes into it.
    { std::ofstream create(privateFile, std::ios::binary); }
    std::filesystem::permissions(privateFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    {
      // Reopening with truncation keeps the permissions set above.
      std::ofstream out(privateFile, std::ios::binary | std::ios::trunc);
      out << privatePem;
    }
    std::ofstream(publicKeyOut, std::ios::binary) << publicPem;
  } else if (!ReadText(signingKey, privatePem)) {
    return Fail("cannot read the signing key " + signingKey.string());
  }

  std::string changes;
  if (!changesFile.empty()) {
    if (!ReadText(changesFile, changes)) return Fail("cannot read " + changesFile.string());
  } else if (!delta_maker::DiffCatalogues(fromDb, toDb, changes, &error)) {
    return Fail(error);
  }
  std::vector<uint8_t> package;
  std::string document;
  // The text from a change file is used unparsed up to here, so broken JSON first shows as an
  // exception from this call.
  try {
    document = delta_maker::MakeDeltaDocument(fromVersion, toVersion, schemaTo, changes);
  } catch (const std::exception& e) {
    return Fail(std::string("the change list is not a JSON array: ") + e.what());
  }
  if (!delta_maker::BuildDeltaPackage(document, keys.key, keys.iv, privatePem, package, &error)) return Fail(error);
  // For "d.zip" this is "d.zip.tmp" in the same directory, so the rename stays on one file system.
  // A failed write leaves an earlier package under the final name untouched.
  std::filesystem::path temporary = output;
  temporary += ".tmp";
  if (!catalogue_maker::WriteFileBytes(temporary, package)) return Fail("cannot write " + temporary.string());
  std::error_code ec;
  // The error-code form reports failure through ec instead of throwing.
  std::filesystem::rename(temporary, output, ec);
  if (ec) return Fail("cannot write " + output.string());
  return 0;
}
