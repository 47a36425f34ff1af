// The once-per-run clean-up of the folder "orvex_gobo" in the host's writable start-up folder:
// gobo pictures that an earlier run of the module left there are deleted. Relies on the host's
// folder query, folder listing and deletion inside the listed folder.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr const char* kGoboCleanupFolderName = "orvex_gobo";

// The host's folder of kind 8 joined with "orvex_gobo"; empty when the host gives no such folder.
Filename GoboCleanupFolder();

// Deletes the regular files of `folder` whose names are the module's gobo names
// (IsModuleGoboName): by name inside the opened folder, after the listing, ignoring failures.
// Other files, sub-folders and links stay; a folder that is itself a link is not entered. A
// missing or empty folder name does nothing. Any thread (the gobo cache calls it under its lock).
void CleanGoboFolder(const Filename& folder);

}  // namespace cinema
