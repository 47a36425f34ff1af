// The update client's work folders under the system's temporary folder and the files it writes: each
// run makes a new owner-only folder of its own (so two runs, in one process or two, never share one)
// and files are opened without following links and only when this user owns them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vellum_core {

// A run's work folder. The run holds an exclusive flock on it while the object lives, so that a later
// run can tell the folder of a killed run (whose lock the kernel dropped) from that of a live one.
// The folder is removed with everything in it when the object goes. One thread uses it.
class WorkFolder {
 public:
  WorkFolder() = default;
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  // Empty until PrepareWorkFolder made it.
  const std::filesystem::path& Path() const { return path_; }

 private:
  friend bool PrepareWorkFolder(const std::string& name, WorkFolder& folder, std::string* error);
  std::filesystem::path path_;
  int fd_ = -1;
};

// Makes `folder` a new folder directly under the temporary folder (TMPDIR when set and not empty,
// else /tmp) named `name`, a hyphen and six random characters, created with mode 0700 by mkdtemp:
// nothing that was there before (a link, another user's folder) is ever used, and two runs never
// share one. First removes the dead work folders (RemoveDeadWorkFolders, and those of `name`). False
// with a text otherwise; a new folder whose lock the file system refuses (as a network folder whose
// lock service is down: "No locks available") is removed again and the text ends with the system's
// reason. `error` may be null.
bool PrepareWorkFolder(const std::string& name, WorkFolder& folder, std::string* error);

// Removes the work folders that killed runs of this user left in the temporary folder, of every kind
// this client makes ("vellum-core-check", "vellum-core-full-update", "vellum-core-delta-update"):
// those whose lock nobody holds, wherever they stand among the folder's entries. A folder of another
// user, a live run's folder, a link or a file at such a name stays. One read of the folder's entries;
// failures are ignored; never throws. Any thread.
void RemoveDeadWorkFolders();

// Test seam: the call that takes a work folder's lock, flock(fd, LOCK_EX | LOCK_NB) on the folder's
// descriptor, both on a new folder and on a dead run's. A test puts a call in its place that fails
// as a file system without working locks does (-1 with errno ENOLCK), which no file system reachable
// on a build machine does on demand. Null (the default) restores flock. Set it only while no run
// prepares or cleans a folder.
using WorkFolderLockCall = int (*)(int fd, int operation);
void SetWorkFolderLockCallForTesting(WorkFolderLockCall call);

// Opens `path` for writing from its start, emptied: a new file gets `mode`; an existing one must be a
// regular file owned by this user. A link is never followed. The descriptor, or -1 with the system's
// text (or the refusal) in `error` (may be null).
int OpenFileForWriting(const std::filesystem::path& path, mode_t mode, std::string* error);

// Writes all of `size` bytes; false with errno set on failure.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace vellum_core
