// Container header checks and the zlib inflate of the body. The image buffer grows with the bytes the
// stream actually yields (never past the announced size), so a small container that announces a large
// image costs no more memory than the image it really holds.
#include "catalogue/packed_container.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace vellum_core {
namespace {

constexpr char kMagic[4] = {'O', 'V', 'X', 'Z'};
// First buffer size: a few times the compressed body (typical image ratios), at least 64 KiB.
constexpr uint64_t kFirstBufferMinimum = 64 * 1024;
constexpr uint64_t kFirstBufferPerBodyByte = 4;

uint64_t ReadLittleEndian64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool InflateFailure(std::string* error, int status) {
  return Fail(error, std::string("cannot inflate the database container: ") + zError(status));
}

// Inflates `body` into `image`, growing it up to `announced` bytes. On success `image` holds exactly
// the inflated bytes; a stream longer than `announced` fails with zlib's buffer error, a truncated
// or corrupt one with its data error (the texts of zlib's one-shot uncompress).
bool InflateBody(const uint8_t* body, uint64_t bodyBytes, uint64_t announced, std::vector<uint8_t>& image,
                 std::string* error) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return InflateFailure(error, Z_MEM_ERROR);
  struct End {
    z_stream* s;
    ~End() { inflateEnd(s); }
  } end{&stream};

  uint64_t remainingInput = bodyBytes;
  uint64_t produced = 0;
  uint8_t spare = 0;  // zlib wants a valid output pointer even when no room is offered
  stream.next_in = const_cast<Bytef*>(body);
  for (;;) {
    if (produced == image.size() && image.size() < announced) {
      const uint64_t first = std::max(kFirstBufferMinimum, bodyBytes * kFirstBufferPerBodyByte);
      const uint64_t grown = image.empty() ? first : image.size() * 2;
      const size_t target = static_cast<size_t>(std::min(announced, grown));
      image.reserve(target);  // exactly this much: the last step ends at the announced size, not beyond
      image.resize(target);
    }
    if (stream.avail_in == 0 && remainingInput > 0) {
      stream.avail_in = static_cast<uInt>(std::min<uint64_t>(remainingInput, UINT_MAX));
      remainingInput -= stream.avail_in;
    }
    const uint64_t room = std::min<uint64_t>(image.size() - produced, UINT_MAX);
    stream.next_out = room > 0 ? image.data() + produced : &spare;
    stream.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status == Z_NEED_DICT) return InflateFailure(error, Z_DATA_ERROR);
    if (status != Z_OK && status != Z_BUF_ERROR) return InflateFailure(error, status);
    if (status == Z_BUF_ERROR) {
      // No progress: either the output is full at the announced size or the input has ended.
      if (produced == announced) return InflateFailure(error, Z_BUF_ERROR);
      if (stream.avail_in == 0 && remainingInput == 0) return InflateFailure(error, Z_DATA_ERROR);
    }
  }
  image.resize(static_cast<size_t>(produced));
  return true;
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
    if (!InflateBody(packed.data() + kPackedContainerHeaderBytes, packed.size() - kPackedContainerHeaderBytes,
                     announced, image, error)) {
      return false;
    }
  } catch (const std::bad_alloc&) {
    return Fail(error, "cannot allocate the database image");
  }
  if (image.size() != announced) {
    return Fail(error, "container announces " + std::to_string(announced) + " bytes but inflated to " +
                           std::to_string(static_cast<uint64_t>(image.size())));
  }
  *output = std::move(image);
  return true;
}

}  // namespace vellum_core
