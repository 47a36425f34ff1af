// The update client's work folders under the system's temporary folder and the files it writes: a
// folder is created owner-only, and an existing one is used only when it is a real folder of this
// user; files are opened without following links and only when this user owns them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vellum_core {

// Makes `folder` the folder `name` directly under the temporary folder (TMPDIR, else /tmp), creating
// it with mode 0700. An existing entry must be a folder (not a link) owned by this user and not
// writable by others; its mode is then set to 0700. False with a text otherwise. `error` may be null.
bool PrepareWorkFolder(const std::string& name, std::filesystem::path& folder, std::string* error);

// Opens `path` for writing from its start, emptied: a new file gets `mode`; an existing one must be a
// regular file owned by this user. A link is never followed. The descriptor, or -1 with the system's
// text (or the refusal) in `error` (may be null).
int OpenFileForWriting(const std::filesystem::path& path, mode_t mode, std::string* error);

// Writes all of `size` bytes; false with errno set on failure.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace vellum_core
