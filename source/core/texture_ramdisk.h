// The texture RAM disk: one in-memory file system of the host ("net.quorvane.kestrove.textures")
// for pictures the module bakes at run time and hands on by URL. Thread-safe.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr const char* kTextureRamDiskId = "net.quorvane.kestrove.textures";

// The URL of a texture name inside the RAM disk (created on first use), or the host's error. A
// name must be a plain file name: one with a path separator or ".." is refused.
Result<Url> GetRamDiskTextureUrl(const String& name);
// Writes the bitmap in a host picture format (FILTER_*) and gives back its URL as text; false
// (with one warning per run) when the RAM disk or the picture cannot be written.
Bool WriteRamDiskTexture(const BaseBitmap* bitmap, const String& name, Int32 fileFormat, String& url);
Bool RamDiskTextureExists(const String& name);
// Deletes the texture, ignoring errors.
void RemoveRamDiskTexture(const String& name);
// Drops the RAM disk and its files; a later request creates a new, empty one.
void ReleaseTextureRamDisk();
// Tests: forgets that the run's warning was written.
void ResetTextureRamDiskWarning();

}  // namespace cinema
