/*
 * Creates a per-process temporary folder and, on request, fills it with a sample catalogue at the
 * path where the plugin looks for an installed one.
 */
#include "bench_catalogue.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "catalogue/catalogue_handle.h"

std::filesystem::path MakeRunFolder(const char* program) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (std::string(program) + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path WriteCatalogueRoot(const char* program, const catalogue_maker::SampleCatalogueOptions& options) {
  const std::filesystem::path root = MakeRunFolder(program);
  const std::filesystem::path catalogue = root / vellum_core::kInstalledCatalogueRelativePath;
  // The installed path lies in subfolders of the root, which must exist before the catalogue file
  // can be created.
  std::filesystem::create_directories(catalogue.parent_path());
  std::string error;
  if (!catalogue_maker::WriteSampleCatalogue(catalogue, options, &error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return {};
  }
  return root;
}
