// A minimal PNG encoder (8-bit RGBA, no filtering) for the sample catalogue's textures.
#pragma once

#include <cstdint>
#include <vector>

namespace catalogue_maker {

// Encodes `rgba` (width x height x 4 bytes, rows from the top) as a PNG file.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace catalogue_maker
