// Fuzz target: the container reader on the raw input, then the whole enciphered catalogue path. The
// input carries its own key: bytes 0-31 are the key, 32-47 the IV and the rest the catalogue file,
// so seeds can hold valid enciphered catalogues. The file is loaded into a snapshot like any
// catalogue. Catalogue and key file are anonymous memory files (memfd), reached through their
// /proc/self/fd paths: nothing is written to disk and nothing is left behind when a run is stopped.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue_key_source.h"
#include "catalogue/packed_container.h"
#include "catalogue/projector_database.h"

namespace {

constexpr size_t kKeyAndIvBytes = 48;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// An anonymous memory file, rewritten for each input.
struct MemoryFile {
  int fd = -1;
  std::filesystem::path path;
  explicit MemoryFile(const char* name) {
    fd = memfd_create(name, 0);
    Check(fd >= 0);
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  void Write(const void* bytes, size_t size) const {
    Check(ftruncate(fd, 0) == 0);
    const auto* p = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd, p + done, size - done, static_cast<off_t>(done));
      Check(n > 0);
      done += static_cast<size_t>(n);
    }
  }
};

std::string Hex(const uint8_t* bytes, size_t count) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MemoryFile catalogue("projectors.db.enc");
  static const MemoryFile keyFile("catalogue.key");
  static const bool keyVariableSet = setenv(vellum_core::kCatalogueKeyFileVariable, keyFile.path.c_str(), 1) == 0;
  static time_t tick = 1;
  Check(keyVariableSet);

  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> image = {1};
  std::string error;
  const bool unpacked = vellum_core::UnpackContainer(bytes, &image, &error);
  Check(unpacked ? error.empty() : (!error.empty() && image == std::vector<uint8_t>{1}));
  Check(!unpacked || image.size() <= vellum_core::kMaxUnpackedImageBytes);

  if (size < kKeyAndIvBytes) return 0;
  const std::string keyText = Hex(data, 32) + "\n" + Hex(data + 32, 16) + "\n";
  keyFile.Write(keyText.data(), keyText.size());
  catalogue.Write(data + kKeyAndIvBytes, size - kKeyAndIvBytes);
  // A new write time for every input, so the image cache never answers with the previous one.
  const timespec times[2] = {{tick, 0}, {tick, 0}};
  ++tick;
  Check(futimens(catalogue.fd, times) == 0);

  vellum_core::ProjectorDatabase database(catalogue.path);
  const bool loaded = database.Load();
  Check(loaded == database.IsLoaded());
  Check(loaded || database.GetStatus() != vellum_core::kDatabaseStatusOk);
  if (loaded) {
    for (const auto& projector : database.GetProjectors()) Check(database.FindProjector(projector.IdProjector));
    for (const auto& lens : database.GetLenses()) database.GetModel3DGeometry(lens.Model3DName);
  }
  return 0;
}
