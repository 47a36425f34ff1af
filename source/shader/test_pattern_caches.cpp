// The Test Pattern caches and font: LRU lists under a mutex, trimmed to their budgets.
#include "shader/test_pattern_caches.h"

#include <atomic>
#include <iterator>

#include "cinema/cinema.h"
#include "core/plugin_root.h"

namespace cinema {

namespace {

// Serves shared, immutable values from two process-wide caches and one font slot, each behind its
// own mutex and built on first use. A lookup moves its entry to the front of the list, an insert
// adds at the front, and trimming takes from the back, so the back holds the entry unused for
// longest. The hash index holds views into strings owned by the list nodes, so list and index must
// change together under one lock. The two counters are atomics outside those locks.
std::atomic<uint64_t> g_maskRenders{0};
std::atomic<uint64_t> g_pictureDecodes{0};

struct FontSlot {
  std::mutex lock;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

FontSlot& Font() {
  static FontSlot slot;
  return slot;
}

std::vector<uint8_t> ReadFontBytes() {
  std::vector<uint8_t> bytes;
  Filename folder;
  const Filename root = GetPluginRootFilename();
  if (root.IsPopulated() && GeFExist(root + Filename("res") + Filename("fonts"), true))
    folder = root + Filename("res") + Filename("fonts");
#ifdef KESTROVE_DEV_FALLBACKS
  if (!folder.IsPopulated()) folder = Filename(KESTROVE_SOURCE_DIR) + Filename("res") + Filename("fonts");
#endif
  if (!folder.IsPopulated()) return bytes;
  std::vector<unsigned char> read;
  if (!ReadFileBytes(folder + Filename("DejaVuSans.ttf"), read)) return bytes;
  bytes.assign(read.begin(), read.end());
  return bytes;
}

}  // namespace

std::shared_ptr<const void> SharedValueCache::Find(const std::string& key) {
  std::lock_guard guard(lock_);
  const auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  // Splicing keeps the node, so the index's key view and position stay valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return entries_.front().value;
}

void SharedValueCache::Insert(const std::string& key, std::shared_ptr<const void> value, uint64_t charge) {
  std::lock_guard guard(lock_);
  entries_.push_front(Entry{key, std::move(value), charge});
  // The newer entry wins lookups: its view replaces the one of an older entry of the same key.
  index_.erase(key);
  // emplace leaves an existing key untouched, so without the erase above the index would keep
  // pointing at the older entry.
  index_.emplace(std::string_view(entries_.front().key), entries_.begin());
  bytes_ += charge;
  TrimLocked();
}

// The caller must already hold lock_; the mutex is not recursive, so locking again here would
// hang.
void SharedValueCache::TrimLocked() {
  // The newest entry stays even when it alone is over budget: with a budget of 100, an old charge
  // of 60 and a new one of 150, the old entry goes and 150 remains.
  while (bytes_ > budget_ && entries_.size() >= 2) {
    const Position last = std::prev(entries_.end());
    const auto indexed = index_.find(last->key);
    // A newer entry may own this key in the index, so only a match on position is erased. This
    // must precede pop_back, which frees the string that the index views.
    if (indexed != index_.end() && indexed->second == last) index_.erase(indexed);
    bytes_ -= last->charge;
    entries_.pop_back();
  }
}

void SharedValueCache::Clear() {
  std::lock_guard guard(lock_);
  index_.clear();
  entries_.clear();
  bytes_ = 0;
}

size_t SharedValueCache::Count() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

uint64_t SharedValueCache::Bytes() const {
  std::lock_guard guard(lock_);
  return bytes_;
}

void SharedValueCache::SetBudget(uint64_t budget) {
  std::lock_guard guard(lock_);
  budget_ = budget;
  TrimLocked();
}

SharedValueCache& TextMaskCache() {
  static SharedValueCache cache(kTextMaskBudget);
  return cache;
}

SharedValueCache& PictureCache() {
  static SharedValueCache cache(kPictureBudget);
  return cache;
}

std::shared_ptr<const std::vector<uint8_t>> LoadTestPatternFont() {
  FontSlot& slot = Font();
  std::lock_guard guard(slot.lock);
  // A failed read is stored as an empty vector, not as null, so the file is not tried again until
  // the slot is reset.
  if (!slot.bytes) slot.bytes = std::make_shared<const std::vector<uint8_t>>(ReadFontBytes());
  return slot.bytes;
}

void ReleaseTestPatternCaches() {
  TextMaskCache().Clear();
  PictureCache().Clear();
  std::lock_guard guard(Font().lock);
  Font().bytes.reset();
}

void ResetTestPatternCachesForTests() {
  ReleaseTestPatternCaches();
  TextMaskCache().SetBudget(kTextMaskBudget);
  PictureCache().SetBudget(kPictureBudget);
  g_maskRenders = 0;
  g_pictureDecodes = 0;
}

uint64_t TextMaskRenderCount() { return g_maskRenders.load(); }
uint64_t PictureDecodeCount() { return g_pictureDecodes.load(); }
void CountTextMaskRender() { ++g_maskRenders; }
void CountPictureDecode() { ++g_pictureDecodes; }

}  // namespace cinema
