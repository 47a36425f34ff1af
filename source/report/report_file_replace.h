// Safe replacement of a user's file: the new contents go to a temporary file beside the target,
// which is renamed over the target only once it is completely written and closed.
#pragma once

#include <filesystem>
#include <string_view>

namespace cinema {

// Writes `bytes` to `path` through a temporary file in the same folder and a rename. Returns false
// when any step fails; the temporary file is then removed and a file already at `path` is left
// exactly as it was. Plain C++ file I/O: this is the seam where the host's file interface can take
// over without changing the callers.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace cinema
