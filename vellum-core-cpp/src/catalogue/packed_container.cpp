// Container header checks and the one-shot zlib inflate into a buffer of the announced size.
#include "catalogue/packed_container.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace vellum_core {
namespace {

constexpr char kMagic[4] = {'O', 'V', 'X', 'Z'};

uint64_t ReadLittleEndian64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

bool IsPackedContainer(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= kPackedContainerHeaderBytes && std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) == 0;
}

bool UnpackContainer(const std::vector<uint8_t>& packed, std::vector<uint8_t>* output, std::string* error) {
  if (output == nullptr) return Fail(error, "no output buffer");
  if (!IsPackedContainer(packed)) return Fail(error, "not a packed database");
  const unsigned version = packed[4];
  if (version != kPackedContainerVersion) {
    return Fail(error, "unsupported container version " + std::to_string(version) + " (this build reads version " +
                           std::to_string(kPackedContainerVersion) + ")");
  }
  const uint64_t announced = ReadLittleEndian64(packed.data() + 8);
  if (announced > kMaxUnpackedImageBytes) {
    return Fail(error, "container announces " + std::to_string(announced) + " bytes, beyond the accepted maximum");
  }

  std::vector<uint8_t> image;
  try {
    image.assign(static_cast<size_t>(announced), 0);
  } catch (const std::bad_alloc&) {
    return Fail(error, "cannot allocate the database image");
  }
  uLongf produced = static_cast<uLongf>(announced);
  const uLong bodyBytes = static_cast<uLong>(packed.size() - kPackedContainerHeaderBytes);
  const int status = uncompress(image.data(), &produced, packed.data() + kPackedContainerHeaderBytes, bodyBytes);
  if (status != Z_OK) {
    return Fail(error, std::string("cannot inflate the database container: ") + zError(status));
  }
  if (produced != announced) {
    return Fail(error, "container announces " + std::to_string(announced) + " bytes but inflated to " +
                           std::to_string(static_cast<uint64_t>(produced)));
  }
  *output = std::move(image);
  return true;
}

}  // namespace vellum_core
