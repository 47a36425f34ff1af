// Installation of a downloaded catalogue: the file digest, the staged swap beside the installed file
// (a staging copy of its own per install, ".bak" backup) and the verified install of an enciphered
// download with the server's manifest. A failed install leaves the old catalogue complete at its
// path. Installs hold the exclusive catalogue folder lock (catalogue_folder_lock.h), so two processes
// that install into one folder at once install one after the other.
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

// Puts the bytes of `source` at `target` under the exclusive lock of its folder: copy to a new
// staging file "<target>.new-XXXXXX" (created exclusively, synced), move the current file aside to
// "<target>.bak", move the staging file in, remove the backup (also one an earlier crash left), any
// "-wal"/"-shm" leftovers and the staging files of killed installs. With `expectedSha256` the staged
// file is read back and promoted only when its digest matches, so what is installed is exactly what
// was verified; with `check` the staged copy is promoted only when the check accepts it. False with
// one of "unable to create target directory", the lock's text (another holder kept the lock for
// kCatalogueInstallLockWait), "unable to copy update package to staging path", "staged copy does not
// match the verified download", the check's reason, "unable to inspect current database", "unable
// to backup current database" or "unable to promote staged database"; the old file is then back at
// `target` and no staging file is left. `error` may be null. The check runs with the lock held: it
// must not take the catalogue folder lock itself.
bool InstallFileStaged(const std::filesystem::path& source, const std::filesystem::path& target, std::string* error,
                       const std::string& expectedSha256 = {}, const StagedFileCheck& check = {});

// The local manifest as an update run found it: its bytes when it is a regular file of at most
// 64 KiB that reads whole (never blocking on a FIFO), else not readable, with ReadManifestText's
// failure text in `error`.
struct ManifestSnapshot {
  bool readable = false;
  std::string text;
  std::string error;
};
ManifestSnapshot TakeManifestSnapshot(const std::filesystem::path& manifest);

// Checks the downloaded catalogue against the downloaded manifest's payload_bytes (first, without
// hashing) and payload_hash, then, under the exclusive lock of the catalogue's folder: reads the
// local manifest again, and when it differs from `runStart` (what the run found at its start; by
// default what this call finds at its start) and names a version the download is not newer than,
// drops the download (true, with that version in `installedMeanwhile`, an older catalogue never
// going over a newer one); else stages the download, reads the staged copy back for its digest and
// for ProjectorDatabase::CheckFile (the configured key, the container, the schema and every table),
// installs it at `target` and replaces `localManifest` with the downloaded manifest through a
// staging copy of its own and a rename. False with the first failure's text ("downloaded catalogue
// cannot be read: " and the reason for a file the module could not use); only a failed manifest
// replacement ("database installed but manifest update failed: ...") leaves the new catalogue
// installed. `error`, `runStart` and `installedMeanwhile` may be null.
bool InstallEncryptedDownload(const std::filesystem::path& downloaded, const std::filesystem::path& downloadedManifest,
                              const std::filesystem::path& target, const std::filesystem::path& localManifest,
                              std::string* error, const ManifestSnapshot* runStart = nullptr,
                              std::string* installedMeanwhile = nullptr);

// Steps of an install that tests can make fail as if the system refused them.
enum class InstallStep { HashDownload, WriteStaging, BackupRename, PromoteRename, ManifestCopy };
// Called as each step starts; true makes that step fail. An empty hook (the default) fails nothing.
using InstallStepHook = std::function<bool(InstallStep)>;
void SetInstallStepHookForTesting(InstallStepHook hook);

}  // namespace vellum_core
