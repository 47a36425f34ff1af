// make_catalogue: writes the sample catalogue (or a large one with --scale) in one of its file forms,
// with its manifest beside it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue_file_forms.h"
#include "catalogue_key_file.h"
#include "manifest_writer.h"
#include "sample_catalogue.h"

namespace {

// Command line tool that builds a sample catalogue and writes it in the chosen form with a
// manifest. Options are read first and checked, then the key is loaded or made if the form needs
// one. The database is built in a plain temporary file, from which both the output and the
// manifest are made, and that file is removed at the end.
const char* const kUsage =
    "usage: make_catalogue --output FILE [--form plain|enciphered|packed] [--key-file FILE] [--create-key]\n"
    "                      [--manifest FILE] [--scale PROJECTORS] [--seed N] [--catalogue-version TEXT]\n"
    "                      [--revision 1|2]\n"
    "  --form        plain SQLite file, enciphered file, or enciphered packed container (default packed)\n"
    "  --key-file    hex key line and hex IV line; needed for the enciphered forms\n"
    "  --create-key  writes a random key file first when the key file does not exist\n"
    "  --manifest    manifest path (default: projectors.manifest beside the output)\n"
    "  --scale       a large catalogue of this many projector models with ten or more lenses each\n"
    "  --revision    1 (default): the catalogue as it is; 2: the next release, every model's\n"
    "                brightness, power and label revised\n";

// Returns the exit code 1, so that main can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "make_catalogue: %s\n", message.c_str());
  return 1;
}

bool ParseCount(const std::string& text, long long low, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  // Refuses empty text and trailing characters such as "12x". Numbers too large for strtoll come
  // back as its largest value and fail the upper bound, which also keeps the callers' casts to int
  // and uint32_t in range.
  return end != text.c_str() && *end == '\0' && value >= low && value <= 10000000;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path output, keyFile, manifest;
  std::string formText = "packed", version = "2025.1";
  bool createKey = false;
  int revision = 1;
  catalogue_maker::SampleCatalogueOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Steps `i` past the value, so the loop does not take it for an option. A missing value gives
    // an empty string, which ParseCount refuses.
    const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    long long number = 0;
    if (arg == "--output") output = next();
    else if (arg == "--form") formText = next();
    else if (arg == "--key-file") keyFile = next();
    else if (arg == "--create-key") createKey = true;
    else if (arg == "--manifest") manifest = next();
    else if (arg == "--catalogue-version") version = next();
    else if (arg == "--scale") {
      if (!ParseCount(next(), 1, number)) return Fail("--scale needs a positive number");
      // The scaled options replace the whole struct, so the seed is carried over; "--seed 5
      // --scale 100" then means the same as the reverse order.
      const uint32_t seed = options.seed;
      options = catalogue_maker::ScaledCatalogueOptions(static_cast<int>(number));
      options.seed = seed;
    } else if (arg == "--revision") {
      if (!ParseCount(next(), 1, number) || number > 2) return Fail("--revision needs 1 or 2");
      revision = static_cast<int>(number);
    } else if (arg == "--seed") {
      if (!ParseCount(next(), 0, number)) return Fail("--seed needs a number");
      options.seed = static_cast<uint32_t>(number);
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return Fail("unknown option " + arg);
    }
  }
  // Set after the loop because a later --scale would have overwritten it.
  options.revision = revision;
  if (output.empty()) {
    std::fputs(kUsage, stderr);
    return Fail("--output is required");
  }
  catalogue_maker::CatalogueFileForm form;
  if (!catalogue_maker::ParseCatalogueFileForm(formText, form)) return Fail("unknown form " + formText);
  // For a bare file name the parent path is empty, and the manifest goes into the current folder.
  if (manifest.empty()) manifest = output.parent_path() / "projectors.manifest";

  std::string error;
  vellum_core::CatalogueKeyMaterial keys;
  const bool enciphered = form != catalogue_maker::CatalogueFileForm::Plain;
  if (enciphered) {
    if (keyFile.empty()) return Fail("the enciphered forms need --key-file");
    if (!catalogue_maker::LoadOrCreateKeyFile(keyFile, createKey, keys, &error)) return Fail(error);
  }

  std::error_code ec;
  if (!output.parent_path().empty()) std::filesystem::create_directories(output.parent_path(), ec);
  std::filesystem::path plain = output;
  // The name differs from the ".tmp" staging name that WriteCatalogueFile makes from the same
  // output.
  plain += ".plain.tmp";
  // The chain stops at the first failure, so `error` keeps that step's reason, and the manifest is
  // written only once the output is in place.
  const bool ok = catalogue_maker::WriteSampleCatalogue(plain, options, &error) &&
                  catalogue_maker::WriteCatalogueFile(plain, form, enciphered ? &keys : nullptr, output, &error) &&
                  catalogue_maker::WriteCatalogueManifest(manifest, plain, output, version, enciphered, &error);
  // Runs after success and failure alike, so the plain copy does not stay beside an enciphered
  // output; with `ec` a failed removal does not throw.
  std::filesystem::remove(plain, ec);
  if (!ok) return Fail(error);
  return 0;
}
