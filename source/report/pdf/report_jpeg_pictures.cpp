// Encoding rendered frames as JPEG through the host: a memory file, a file name that writes into
// it and the saver's quality setting, all released whatever the saver answers.
#include "report/pdf/report_jpeg_pictures.h"

#include <utility>

namespace cinema {

namespace {

constexpr Int32 kJpegQuality = 90;

// Owns a memory file for the length of one encoding.
struct MemoryFileHolder {
  MemoryFileStruct* file = MemoryFileStruct::Alloc();
  ~MemoryFileHolder() { MemoryFileStruct::Free(file); }
};

}  // namespace

bool EncodeJpegPicture(const BaseBitmap* bitmap, RbJpegPicture& picture) {
  if (!bitmap || bitmap->GetBw() <= 0 || bitmap->GetBh() <= 0) return false;
  MemoryFileHolder memory;
  if (!memory.file) return false;
  Filename name;
  SetMemoryWriteMode(name, memory.file);
  BaseContainer settings;
  settings.SetInt32(JPGSAVER_QUALITY, kJpegQuality);
  if (bitmap->Save(name, FILTER_JPG, &settings, 0) != IMAGERESULT_OK) return false;

  void* data = nullptr;
  Int64 size = 0;
  memory.file->GetData(data, size, false);  // owned by the memory file until it is freed
  if (!data || size <= 0) return false;
  picture.width = bitmap->GetBw();
  picture.height = bitmap->GetBh();
  picture.jpeg.assign(static_cast<const char*>(data), static_cast<size_t>(size));
  return true;
}

RbJpegLookup JpegLookupFromBitmaps(RbPictureLookup pictures) {
  if (!pictures) return {};
  return [pictures = std::move(pictures)](int blockId, int frameIndex, RbJpegPicture& picture) {
    return EncodeJpegPicture(pictures(blockId, frameIndex), picture);
  };
}

}  // namespace cinema
