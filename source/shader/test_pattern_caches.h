// The Test Pattern's process-wide caches: rasterised text masks (192 MiB) and decoded pictures
// (96 MiB), each a least-recently-used list of shared immutable values under a memory budget, and
// the Test Pattern font bytes. Made on first use, released when the module unloads. Thread-safe.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cinema {

// Keys to shared values with a charge in bytes. The front is the most recently used entry. The
// lock is held only to search, reorder, insert and trim; holders of a value keep it alive after
// its entry is removed. An index from each key to its front-most entry makes a lookup one hash
// probe however many entries there are (a scene of many projectors holds one label per card).
class SharedValueCache {
 public:
  explicit SharedValueCache(uint64_t budget) : budget_(budget) {}
  // The value under `key`, moved to the front; null when absent.
  std::shared_ptr<const void> Find(const std::string& key);
  // Inserts at the front (no second look for the key: the newer entry wins lookups), then removes
  // entries from the back while the charges exceed the budget and at least two entries are left.
  void Insert(const std::string& key, std::shared_ptr<const void> value, uint64_t charge);
  void Clear();
  size_t Count() const;
  uint64_t Bytes() const;
  void SetBudget(uint64_t budget);

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const void> value;
    uint64_t charge = 0;
  };
  using Position = std::list<Entry>::iterator;
  void TrimLocked();
  mutable std::mutex lock_;
  std::list<Entry> entries_;
  // Key (viewing the entry's own key) to the front-most entry holding it: a walk from the front
  // would meet that one first. Older entries of the same key sit behind it and leave first.
  std::unordered_map<std::string_view, Position> index_;
  uint64_t bytes_ = 0;
  uint64_t budget_;
};

inline constexpr uint64_t kTextMaskBudget = 201326592;  // 192 MiB
inline constexpr uint64_t kPictureBudget = 100663296;   // 96 MiB

SharedValueCache& TextMaskCache();
SharedValueCache& PictureCache();

// The bytes of "DejaVuSans.ttf" from <plugin root>/res/fonts (in builds with development fallbacks
// also the source tree's res/fonts), read once per process; an empty vector when it cannot be read.
std::shared_ptr<const std::vector<uint8_t>> LoadTestPatternFont();

// Empties both caches and drops the font; called when the module ends. Values still shared by a
// render state stay alive until it lets them go.
void ReleaseTestPatternCaches();

// Test seams: budgets back to the defaults and every cache, the font and the counters emptied
// (only between tests, while no render runs); how many masks were rendered and pictures decoded.
void ResetTestPatternCachesForTests();
uint64_t TextMaskRenderCount();
uint64_t PictureDecodeCount();
void CountTextMaskRender();
void CountPictureDecode();

}  // namespace cinema
