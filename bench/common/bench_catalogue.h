// Where the catalogue-backed timed tools keep their files: a folder of their own under the system's
// temporary folder, and a plugin root there holding a sample catalogue where an installed one lies.
// Relies on the sample catalogue writer of tools/make_catalogue.
#pragma once

#include <filesystem>

#include "sample_catalogue.h"

// Creates and returns "<temp>/<program>_<pid>", so runs side by side never share files. The caller
// removes it when done.
std::filesystem::path MakeRunFolder(const char* program);

// Makes a run folder (see MakeRunFolder) and writes a sample catalogue with `options` at the installed
// catalogue's place under it, ready for SetPluginRootFolder. Returns the folder, or an empty path after
// printing "<program>: <error>" to stderr when the catalogue could not be written.
std::filesystem::path WriteCatalogueRoot(const char* program, const catalogue_maker::SampleCatalogueOptions& options);
