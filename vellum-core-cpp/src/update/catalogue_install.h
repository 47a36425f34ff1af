// Installation of a downloaded catalogue: the file digest, the staged swap beside the installed file
// (".new" staging copy, ".bak" backup) and the verified install of an enciphered download with the
// server's manifest. A failed install leaves the old catalogue complete at its path.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vellum_core {

// SHA-256 of the file's bytes as 64 lower-case hex digits; empty when the file cannot be read to its
// end. Reads through a fixed buffer, so memory stays constant whatever the size.
std::string Sha256File(const std::filesystem::path& path);

// Looks at the staged copy before it is promoted; false (with the reason in `why`) keeps the
// current file at the target.
using StagedFileCheck = std::function<bool(const std::filesystem::path& staged, std::string* why)>;

// Puts the bytes of `source` at `target` through `target`.new and `target`.bak: copy to the staging
// file (synced to disk), move the current file aside, move the staging file in, remove the backup
// (also one an earlier crash left) and any "-wal"/"-shm" leftovers. With `expectedSha256` the copy is
// hashed as it is written and promoted only when it matches, so what is installed is exactly what was
// verified; with `check` the staged copy is promoted only when the check accepts it. False with one
// of "unable to create target directory", "unable to copy update package to staging path", "staged
// copy does not match the verified download", the check's reason, "unable to inspect current
// database", "unable to backup current database" or "unable to promote staged database"; the old
// file is then back at `target` and no staging file is left. `error` may be null.
bool InstallFileStaged(const std::filesystem::path& source, const std::filesystem::path& target, std::string* error,
                       const std::string& expectedSha256 = {}, const StagedFileCheck& check = {});

// Checks the downloaded catalogue against the downloaded manifest's payload_bytes (first, without
// hashing) and payload_hash, installs it at `target` with InstallFileStaged once its staged copy
// reads as the module reads a catalogue (ProjectorDatabase::CheckFile: the configured key, the
// container, the schema and every table), and replaces `localManifest` with the downloaded manifest
// (through a staging copy and a rename). False with the first failure's text ("downloaded catalogue
// cannot be read: " and the reason for a file the module could not use); only a failed manifest
// replacement ("database installed but manifest update failed: ...") leaves the new catalogue
// installed. `error` may be null.
bool InstallEncryptedDownload(const std::filesystem::path& downloaded, const std::filesystem::path& downloadedManifest,
                              const std::filesystem::path& target, const std::filesystem::path& localManifest,
                              std::string* error);

// Steps of an install that tests can make fail as if the system refused them.
enum class InstallStep { HashDownload, WriteStaging, BackupRename, PromoteRename, ManifestCopy };
// Called as each step starts; true makes that step fail. An empty hook (the default) fails nothing.
using InstallStepHook = std::function<bool(InstallStep)>;
void SetInstallStepHookForTesting(InstallStepHook hook);

}  // namespace vellum_core
