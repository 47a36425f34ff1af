// Safe replacement of a user's file: the new contents go to a temporary file in the target's folder,
// which is renamed over the target only once it is completely written and closed, so a failed save
// leaves an existing file exactly as it was. Each write first removes the temporary files that
// killed writers left in that folder (writer_leftovers.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vellum_core {

// Writes `bytes` to `path` through a temporary file beside it and a rename. Returns false when any
// step fails, with one English phrase in `error` when given (what the target is when it is refused,
// "a FIFO, not a regular file"; else the failed step followed by ": " and the system's text, as
// "no temporary file could be created beside the file: No such file or directory"); the temporary
// file is then removed and the old file is untouched. Any thread; two writers of one target leave one complete version.
// A replaced file keeps its permission bits; when `path` is a symbolic link, the file it points at is
// replaced (the temporary file then lies beside that file) and the link stays. A target that exists
// and is not a regular file (a folder, a FIFO, a device) is refused before anything is written.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error);

// The same for contents that another writer produces (for example a host's picture saver): the
// temporary file is created empty and exclusively, `writeTemporary` fills the path it is given and
// returns whether it succeeded, and only then is the file renamed over `path`.
bool WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<bool(const std::filesystem::path& temporary)>& writeTemporary,
                         std::string* error);

}  // namespace vellum_core
