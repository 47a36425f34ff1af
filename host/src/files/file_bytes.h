// Whole-file writes inside the stand-in: a RAM-disk file takes the bytes over instead of copying
// them, which is what large encoded pictures need. Internal to host/src.
#pragma once

#include <vector>

#include "cinema/files.h"

namespace cinema::host {

// WriteFileBytes with the same rules, fault site ("File.Write") and result; a RAM-disk file keeps
// `bytes` itself (moved from, left empty), an OS file is written from them.
bool WriteFileBytes(const Filename& name, std::vector<unsigned char>&& bytes);

}  // namespace cinema::host
