// The render cache's queue, pictures and statuses. RenderNext belongs to the frame renderer.
#include "report/editor/rb_render_cache.h"

#include <algorithm>
#include <limits>

namespace cinema {

// Keeps pictures, waiting frames and status texts in three containers, the first two keyed by
// block id and frame index. Enqueue fills the queue and StorePicture takes in the finished
// bitmaps, which the cache frees on replacement, in Forget and in Clear.
RbRenderCache::~RbRenderCache() { Clear(); }

void RbRenderCache::Clear() {
  for (auto& entry : pictures_) BaseBitmap::Free(entry.second);
  pictures_.clear();
  queue_.clear();
  statuses_.clear();
}

BaseBitmap* RbRenderCache::Picture(int blockId, int frameIndex) const {
  auto it = pictures_.find({blockId, frameIndex});
  return it == pictures_.end() ? nullptr : it->second;
}

int RbRenderCache::FrameState(int blockId, int frameIndex) const {
  // The queue is checked first, so a frame waiting to be rendered again reports 1 although its old
  // picture is still there.
  if (std::find(queue_.begin(), queue_.end(), std::pair{blockId, frameIndex}) != queue_.end()) return 1;
  return Picture(blockId, frameIndex) ? 2 : 0;
}

void RbRenderCache::Enqueue(const RbBlock& block, const RbSceneData& scene) {
  // With (5,0), (7,0), (5,1) queued, enqueuing block 5 with two frames gives (7,0), (5,0), (5,1).
  std::erase_if(queue_, [&](const auto& pair) { return pair.first == block.id; });
  const int count = block.FrameCount(scene);
  for (int i = 0; i < count; ++i) queue_.emplace_back(block.id, i);
}

int RbRenderCache::QueuedCount(int blockId) const {
  return static_cast<int>(std::count_if(queue_.begin(), queue_.end(), [&](const auto& pair) { return pair.first == blockId; }));
}

std::string RbRenderCache::Status(int blockId) const {
  auto it = statuses_.find(blockId);
  return it == statuses_.end() ? std::string() : it->second;
}

void RbRenderCache::Forget(int blockId) {
  std::erase_if(queue_, [&](const auto& pair) { return pair.first == blockId; });
  // Keys sort by block, then frame, so the smallest int finds the block's first picture.
  for (auto it = pictures_.lower_bound({blockId, std::numeric_limits<int>::min()}); it != pictures_.end() && it->first.first == blockId;) {
    BaseBitmap::Free(it->second);
    it = pictures_.erase(it);
  }
  statuses_.erase(blockId);
}

void RbRenderCache::StorePicture(int blockId, int frameIndex, BaseBitmap* picture) {
  BaseBitmap*& slot = pictures_[{blockId, frameIndex}];
  // Storing the same bitmap again must not free it.
  if (slot != picture) BaseBitmap::Free(slot);
  slot = picture;
}

void RbRenderCache::SetStatus(int blockId, const std::string& status) { statuses_[blockId] = status; }

}  // namespace cinema
