// Installation of a downloaded catalogue: the file digest, the staged swap beside the installed file
// (a staging copy of its own per install renamed over the installed file), the repair of what killed
// installs left, the snapshot of the installed pair and the verified install of an enciphered
// download with the server's manifest. A failed install leaves the old catalogue complete at its
// path. Installs hold the exclusive catalogue folder lock (catalogue_folder_lock.h), so two processes
// that install into one folder at once install one after the other.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vellum_core {

class CatalogueFolderLock;
class UpdateCancellation;

// The reason an install gives when its stop request was raised before the catalogue was replaced:
// during the hash of the download, the staging copy, or the check of the staged copy.
inline constexpr const char* kInstallCancelledText = "the install was cancelled";

// SHA-256 of the file's bytes as 64 lower-case hex digits; empty when the file cannot be read to its
// end, or when `stop` (may be null) is raised while it is read (looked at before each block). Reads
// through a fixed buffer, so memory stays constant whatever the size.
std::string Sha256File(const std::filesystem::path& path, const UpdateCancellation* stop = nullptr);

// Looks at the staged copy before it is promoted; false (with the reason in `why`) keeps the
// current file at the target.
using StagedFileCheck = std::function<bool(const std::filesystem::path& staged, std::string* why)>;

// How an install replaces the catalogue: the new file is renamed over the old one in one rename, so
// the catalogue's path holds a whole catalogue (the old or the new) at every instant once one is
// installed, and a process killed at any point leaves the old or the new file there. No backup is
// kept: a rename that fails leaves the old file where it was, so there is nothing to restore. What
// earlier versions left ("<target>.bak", moved aside by an install killed before its promotion) is
// put back or removed by RepairCatalogueFolder. A folder in the catalogue's place is never moved or
// removed: each install refuses it with a text that names it.
//
// Puts the bytes of `source` at `target` under the exclusive lock of its folder: makes the target's
// folder and its missing parents (each 0755 whatever the process's umask, as the installed files are
// 0644, so other users of a shared plugin folder can read and lock what one of them installed;
// folders that exist are left as they are), repairs the folder (RepairCatalogueFolder), copies the
// source to a new staging file "<target>.new-XXXXXX" (created exclusively, mode 0644, synced),
// renames it over the target, then removes any "-wal"/"-shm" leftovers. With `expectedSha256` the
// staged file is read back and promoted only when its digest matches, so what is installed is
// exactly what was verified; with `check` the staged copy is promoted only when the check accepts
// it. False with one of "unable to create target directory: " and the system's reason, the lock's
// text (another holder kept the lock for kCatalogueInstallLockWait), "unable to copy update package
// to staging path: " and the system's reason, "staged copy does not match the verified download",
// the check's reason, "unable to promote staged database: " and FolderInCataloguesPlace's text (a folder stands at the target,
// also one that appeared just before the rename) or the rename's system reason ("Device or resource
// busy" for a bind-mounted target, "Operation not permitted" for an immutable one); the old file is
// then still at `target`, and no staging file is left unless the folder no longer lets it be
// removed. `error` may be null. The check runs with the lock held: it must not take the catalogue
// folder lock itself. A raised `stop` (may be null) ends the wait for the lock as a failure with the
// lock's text ("the wait for the catalogue folder <folder> was cancelled"), and the staging copy and
// its read-back as a failure with kInstallCancelledText (the staging file removed), installing
// nothing; a check that looks at `stop` itself ends the same way. `lockWaited` is how long the run
// already waited for the folder's lock: the install waits only what is left of
// CatalogueInstallLockWait() (LockForInstall).
// Right before each rename and removal the install and its repair make, the lock file is checked
// (CatalogueFolderLock::StillTheLockFile): when it was removed or replaced while it was held, the
// install stops there, keeps what is installed and fails with "the lock file <path> was removed or
// replaced while it was held" (after "unable to promote staged database: " at the promotion).
bool InstallFileStaged(const std::filesystem::path& source, const std::filesystem::path& target, std::string* error,
                       const std::string& expectedSha256 = {}, const StagedFileCheck& check = {},
                       const UpdateCancellation* stop = nullptr, std::chrono::milliseconds lockWaited = {});

// "<catalogue> is a folder, not a file" when a folder (not a link to one) stands at the catalogue's
// path: no install moves, removes or replaces it. Empty otherwise.
std::string FolderInCataloguesPlace(const std::filesystem::path& catalogue);

// What an install at `catalogue` would refuse before anything is downloaded, found without waiting
// and without making or locking anything: FolderInCataloguesPlace's text; "unable to create target
// directory: " and the reason when the catalogue's folder is missing and cannot be made (a file
// where a folder of its path should be, a parent this user cannot write); or
// CatalogueInstallLockRefusal's phrase (the lock file cannot be opened for writing or made, the
// folder cannot be written). Empty when the install would go on to wait for its lock. Any thread.
std::string InstallRefusal(const std::filesystem::path& catalogue);

// The installed pair as an update run found it: the manifest's bytes when it is a regular file of at
// most 64 KiB that reads whole (never blocking on a FIFO), else not readable, with ReadManifestText's
// failure text (naming the path and the reason) in `error` and `missing` set when no file is there;
// and whether a regular file (or a link to one) is at the catalogue's path: a folder, a FIFO or a
// device there is no installed catalogue (a check then offers the update, which the install puts in
// place or refuses with the reason).
struct ManifestSnapshot {
  bool readable = false;
  bool missing = false;
  std::string text;
  std::string error;
  bool catalogueExists = false;
  std::string catalogueError;  // why the catalogue's path could not be inspected; empty when it could
  std::string folderInPlace;   // FolderInCataloguesPlace's text when a folder stands there; else empty
  // How long the run had waited for the catalogue folder's lock when this reading was done: the
  // reading's own wait, to which a caller adds the waits of its run before it. An install given
  // this reading waits only what is left of CatalogueInstallLockWait(), so a run waits at most that
  // long for the lock in all.
  std::chrono::milliseconds lockWaited{0};
};
// The manifest and the catalogue's existence read together under the shared lock of the catalogue's
// folder (CatalogueReadLock), so an install of another process is seen whole or not at all. Blocks
// at most for the load lock's wait, which it records in lockWaited.
ManifestSnapshot TakeInstalledSnapshot(const std::filesystem::path& catalogue, const std::filesystem::path& manifest);

// Takes the exclusive lock on the catalogue's folder for the renames of an install, waiting what is
// left of CatalogueInstallLockWait() after `lockWaited` (the run's earlier waits for that lock; a
// zero remainder tries once) and ending the wait at a raised `stop` (may be null). True when held,
// or when the folder's file system keeps no such locks (installed into without one, as before there
// was a lock). False with the lock's text in `error` (may be null) when another holder kept it for
// the whole wait, `stop` was raised during the wait, or the lock file cannot be opened for writing
// or made (no permission, say): another instance may be installing or reading there, so nothing may
// be installed. The lock is held while `lock` lives. Any thread.
bool LockForInstall(std::unique_ptr<CatalogueFolderLock>& lock, const std::filesystem::path& folder,
                    std::string* error, const UpdateCancellation* stop, std::chrono::milliseconds lockWaited = {});

// For a caller that holds the exclusive lock of the catalogue's folder (LockForInstall): the version
// of the installed pair when it differs from `runStart` (what the run found at its start, the
// catalogue's existence included) and names a version that `version` is not newer than, so the run's
// catalogue must not go over it (an older catalogue never goes over a newer one, and a first run's
// never over one installed or restored since); empty otherwise.
std::string InstalledMeanwhile(const ManifestSnapshot& runStart, const std::filesystem::path& catalogue,
                               const std::filesystem::path& manifest, const std::string& version);

// Puts right what killed installs left beside `catalogue`, under the exclusive lock of its folder
// taken without waiting (when another process holds it, nothing is done: an install repairs the
// folder under its own lock, a later start does the rest). With no catalogue at its path, a regular
// file "<catalogue>.bak" of this user (the old catalogue an install of an earlier version moved
// aside and was killed before it promoted the new one) is renamed back. Beside a whole catalogue (a
// regular file at its path), a ".bak" of this user that is a file, a link or an empty folder is
// removed (a folder that holds something is left alone: it never makes an install fail); beside
// anything else at the catalogue's path (a folder, a FIFO, a link) the backup may be the only whole
// catalogue, and it stays. Another user's ".bak" is never touched. The staging files
// "<catalogue>.new-XXXXXX" and "<manifest>.new-XXXXXX" of this user are removed. It stops when the
// lock file is removed or replaced meanwhile (as the install does). Any thread; never throws for a
// file error.
void RepairCatalogueFolder(const std::filesystem::path& catalogue, const std::filesystem::path& manifest);

// Checks the downloaded catalogue against the downloaded manifest's payload_bytes (first, without
// hashing) and payload_hash, then, under the exclusive lock of the catalogue's folder: repairs it
// (RepairCatalogueFolder), reads the local manifest and the catalogue's existence again, and when it differs from `runStart` (what the run found at its start; by
// default TakeInstalledSnapshot at this call's start) and names a version the download is not newer than,
// drops the download (true, with that version in `installedMeanwhile`, an older catalogue never
// going over a newer one; the catalogue's existence counts too, so a first run's download never goes
// over a catalogue installed or restored since); else stages the download, reads the staged copy back for its digest and
// for ProjectorDatabase::CheckFile (the configured key, the container, the schema and every table),
// installs it at `target` and replaces `localManifest` with the downloaded manifest through a
// staging copy of its own and a rename. False with the first failure's text ("downloaded catalogue
// cannot be read: " and the reason for a file the module could not use); only a failed manifest
// replacement ("database installed but manifest update failed: ...") leaves the new catalogue
// installed. A raised `stop` ends the wait for the lock as InstallFileStaged's does, and the hash of
// the download, the staging copy and the check of the staged copy (its digest, its deciphering and
// the read of its tables) with kInstallCancelledText: the staging copy is removed and what is
// installed is kept. The lock's wait counts `runStart`'s lockWaited. A lock file removed or replaced
// while it is held stops the install as InstallFileStaged's (before the manifest's rename: "database
// installed but manifest update failed: the lock file <path> was removed or replaced while it was
// held", the next update installing the pair again). `error`, `runStart`,
// `installedMeanwhile` and `stop` may be null.
bool InstallEncryptedDownload(const std::filesystem::path& downloaded, const std::filesystem::path& downloadedManifest,
                              const std::filesystem::path& target, const std::filesystem::path& localManifest,
                              std::string* error, const ManifestSnapshot* runStart = nullptr,
                              std::string* installedMeanwhile = nullptr, const UpdateCancellation* stop = nullptr);

// Points of an install (and of the check before it) where a test can make a step fail as if the
// system refused it, or pause or kill the process. Every rename an install makes in the catalogue's
// folder has one.
enum class InstallStep {
  HashDownload,       // the digest of the download
  WriteStaging,       // the catalogue's staging copy, after its first block was written
  StagedCopyWritten,  // the staging copy is complete and synced, before its digest (pause point)
  StagedCopyHashed,   // the staging copy's digest was read back, before the check reads it (pause point)
  PromoteRename,      // the staging copy is renamed over the catalogue
  ManifestCopy,       // the manifest's staging copy, after its first block was written
  ManifestRename,     // the manifest's staging copy is renamed over the manifest
  RestoreBackup,      // an earlier version's backup is renamed back to the missing catalogue
  RepairStaging,      // the repair looks for staging files that killed installs left (pause point)
  CheckFetch,         // a check read the installed pair and fetches the server's manifest (pause point)
  SyncRead,           // the module's sync read the installed pair; its client starts next (pause point)
};
// Called as each step starts; true makes that step fail (pause points ignore it). An empty hook (the
// default) fails nothing.
using InstallStepHook = std::function<bool(InstallStep)>;
void SetInstallStepHookForTesting(InstallStepHook hook);
// Runs the hook for `step`: true when the step is to fail.
bool InstallStepFailsForTesting(InstallStep step);

}  // namespace vellum_core
