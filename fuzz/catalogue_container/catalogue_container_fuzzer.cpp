// Fuzz target: the container reader on the raw input, then the whole enciphered catalogue path. The
// input carries its own key: bytes 0-31 are the key, 32-47 the IV and the rest the catalogue file,
// so seeds can hold valid enciphered catalogues. The file is loaded into a snapshot like any catalogue.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/catalogue_connection.h"
#include "catalogue/catalogue_key_source.h"
#include "catalogue/packed_container.h"
#include "catalogue/projector_database.h"

namespace {

constexpr size_t kKeyAndIvBytes = 48;

struct Workspace {
  std::filesystem::path folder;
  std::filesystem::path catalogue;
  std::filesystem::path keyFile;
  Workspace() {
    folder = std::filesystem::temp_directory_path() / ("catalogue_container_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    catalogue = folder / "projectors.db.enc";
    keyFile = folder / "catalogue.key";
    setenv(vellum_core::kCatalogueKeyFileVariable, keyFile.c_str(), 1);
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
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

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workspace workspace;
  static std::atomic<int64_t> tick{0};

  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> image = {1};
  std::string error;
  const bool unpacked = vellum_core::UnpackContainer(bytes, &image, &error);
  Check(unpacked ? error.empty() : (!error.empty() && image == std::vector<uint8_t>{1}));
  Check(!unpacked || image.size() <= vellum_core::kMaxUnpackedImageBytes);

  if (size < kKeyAndIvBytes) return 0;
  std::ofstream(workspace.keyFile, std::ios::trunc) << Hex(data, 32) << "\n" << Hex(data + 32, 16) << "\n";
  {
    std::ofstream out(workspace.catalogue, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + kKeyAndIvBytes), static_cast<std::streamsize>(size - kKeyAndIvBytes));
  }
  // A new write time for every input, so the image cache never answers with the previous one.
  const auto base = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(workspace.catalogue, base + std::chrono::seconds(tick.fetch_add(1)));

  vellum_core::ProjectorDatabase database(workspace.catalogue);
  const bool loaded = database.Load();
  Check(loaded == database.IsLoaded());
  Check(loaded || database.GetStatus() != vellum_core::kDatabaseStatusOk);
  if (loaded) {
    for (const auto& projector : database.GetProjectors()) Check(database.FindProjector(projector.IdProjector));
    for (const auto& lens : database.GetLenses()) database.GetModel3DGeometry(lens.Model3DName);
  }
  return 0;
}
