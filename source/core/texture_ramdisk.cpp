// Texture RAM disk: created on first use, names turned into URLs under its root, one warning per
// run for the first failed write, released at the end of the host's activity.
#include "core/texture_ramdisk.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace cinema {

namespace {

// Turns plain texture names into URLs on a RAM disk that is made on the first request, and saves,
// checks and deletes pictures through those URLs. The write, exists and remove functions all go
// through GetRamDiskTextureUrl, which checks the name and then reads or fills the shared disk and
// root under the mutex. The warning flag is separate, atomic state and is not covered by that
// mutex.
std::mutex g_mutex;
std::shared_ptr<RamDisk> g_ramDisk;
Url g_root;
std::atomic<bool> g_warned{false};

// Texture names are plain file names, never paths into or out of the RAM disk.
bool IsPlainFileName(const String& name) {
  const std::string n = name.ToUtf8();
  if (n.empty() || n == "." || n == "..") return false;
  return n.find('/') == std::string::npos && n.find('\\') == std::string::npos;
}

// exchange returns the old value, so when several threads fail at once just one of them prints,
// and later failures stay silent until the flag is reset.
void WarnOnce(const String& format, const String& detail) {
  if (!g_warned.exchange(true)) ApplicationOutput(format, detail);
}

}  // namespace

Result<Url> GetRamDiskTextureUrl(const String& name) {
  if (!IsPlainFileName(name)) return Error(Error::Kind::Generic, String("not a plain texture file name: ") + name);
  std::lock_guard lock(g_mutex);
  // A non-empty root is the sign that the disk was set up, so later calls skip creation.
  if (!g_root.IsEmpty()) return g_root.Append(name);
  auto created = RamDisk::Create(kTextureRamDiskId);
  if (!created) return created.GetError();
  std::shared_ptr<RamDisk> disk = created.GetValue();
  if (!disk) return Error(Error::Kind::NullReference, String("null reference"));
  auto root = disk->GetRoot();
  // A failed root leaves g_root empty and g_ramDisk unset, so the next call starts the creation
  // again.
  g_root = root ? root.GetValue() : Url();
  if (!root) return root.GetError();
  g_ramDisk = std::move(disk);
  return g_root.Append(name);
}

Bool WriteRamDiskTexture(const BaseBitmap* bitmap, const String& name, Int32 fileFormat, String& url) {
  if (!bitmap) return false;
  if (!IsPlainFileName(name)) {
    WarnOnce(String("[Projector] cannot write texture @"), name);
    return false;
  }
  auto target = GetRamDiskTextureUrl(name);
  if (!target) {
    WarnOnce(String("[Projector] texture RAM disk unavailable: @"), target.GetError().GetMessage());
    return false;
  }
  if (bitmap->Save(UrlToFilename(target.GetValue()), fileFormat) == IMAGERESULT_OK) {
    url = target.GetValue().GetUrl();
    return true;
  }
  WarnOnce(String("[Projector] cannot write texture @"), target.GetValue().GetUrl());
  return false;
}

Bool RamDiskTextureExists(const String& name) {
  if (name.IsEmpty()) return false;
  // Even this question sets up the RAM disk when there is none yet.
  auto target = GetRamDiskTextureUrl(name);
  if (!target) return false;
  auto kind = target.GetValue().IoDetect();
  return kind && kind.GetValue() == IoDetectResult::File;
}

void RemoveRamDiskTexture(const String& name) {
  if (name.IsEmpty()) return;
  auto target = GetRamDiskTextureUrl(name);
  if (target) (void)target.GetValue().IoDelete();
}

void ResetTextureRamDiskWarning() { g_warned = false; }

void ReleaseTextureRamDisk() {
  std::lock_guard lock(g_mutex);
  g_root = Url();
  g_ramDisk.reset();
}

}  // namespace cinema
