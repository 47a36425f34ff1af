// Leftovers of the atomic file writer: a writer killed between creating its temporary file and
// renaming it leaves a hidden ".vellum-<16 hex digits>.tmp" beside its target. The next write to
// that folder removes the ones that are surely such leftovers.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace vellum_core {

// Age past which a temporary file of the writer is a leftover: a write finishes within seconds (the
// largest, a PDF or a picture, is a few megabytes written at once), so a temporary file untouched
// for ten minutes belongs to no writer that still runs, in this process or another.
constexpr std::chrono::minutes kWriterLeftoverAge{10};

// Folder entries looked at per cleaning: the folders written to (presets, reports, the catalogue's)
// hold far fewer; in a larger one a cleaning stops there, and later writes go on with what is left.
constexpr size_t kMaxLeftoverScanEntries = 4096;

// Whether `name` is the name the writer gives its temporary files.
bool IsWriterTemporaryName(std::string_view name);

// Removes from `folder` the regular files (not links) with the writer's temporary name that belong
// to this process's user and were last written more than kWriterLeftoverAge ago; returns how many
// it removed. Entries it cannot inspect or remove stay, silently.
size_t RemoveWriterLeftovers(const std::filesystem::path& folder);

}  // namespace vellum_core
