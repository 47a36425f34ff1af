// The packed catalogue container "OVXZ": a 16-byte header (magic, version 1, three reserved bytes,
// little-endian 64-bit unpacked size of at most 512 MiB) followed by one zlib stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellum_core {

constexpr uint64_t kMaxUnpackedImageBytes = 536870912;  // 512 MiB
constexpr uint8_t kPackedContainerVersion = 1;
constexpr size_t kPackedContainerHeaderBytes = 16;

// True when `bytes` holds at least the 16-byte header and begins with "OVXZ".
bool IsPackedContainer(const std::vector<uint8_t>& bytes);

// Inflates the container's body into `output` (required), which changes only on success. False with
// "no output buffer", "not a packed database", the unsupported-version text, the announced-size
// texts, "cannot inflate the database container: " and zlib's text, or "cannot allocate the
// database image"; `error` may be null. Never throws.
bool UnpackContainer(const std::vector<uint8_t>& packed, std::vector<uint8_t>* output, std::string* error);

}  // namespace vellum_core
