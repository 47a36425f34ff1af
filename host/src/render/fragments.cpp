// The per-pixel fragments a render keeps for its video posts: camera samples grouped by the object
// and polygon they hit, handed to passes line by line and counted when a pass does not give them
// back.
#include <string>

#include "core/host_state.h"
#include "render/video_post_hooks.h"

namespace cinema {
namespace render {

// One array handed out by Get: the pointers the pass reads and the fragments they point to.
struct FragmentStore::Handed {
  std::vector<VPFragment*> heads;
  std::vector<VPFragment> fragments;
};

FragmentStore::FragmentStore(Int32 width, Int32 height, Int32 samplesPerPixel)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0) {
  weight_ = samplesPerPixel > 0 && samplesPerPixel <= 256 ? 256 / samplesPerPixel : 256;
  pixels_.resize(static_cast<size_t>(width_) * height_);
}

FragmentStore::~FragmentStore() { Finish(); }

void FragmentStore::AddSample(Int32 x, Int32 y, Int32 object, Int32 polygon, const Vector& p) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  auto& list = pixels_[static_cast<size_t>(y) * width_ + x];
  for (auto& e : list) {
    if (e.object == object && e.polygon == polygon) {
      e.sum += p;
      e.cnt += weight_;
      return;
    }
  }
  list.push_back(Entry{object, polygon, p, weight_});
}

void FragmentStore::AddFragment(Int32 x, Int32 y, Int32 object, Int32 polygon, const Vector& p, Int32 cnt) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || cnt <= 0) return;
  // Stored as if `cnt / weight` samples had hit at p, so the mean stays p.
  pixels_[static_cast<size_t>(y) * width_ + x].push_back(
      Entry{object, polygon, p * (static_cast<Float>(cnt) / weight_), cnt});
}

VPFragment** FragmentStore::Get(Int32 x, Int32 y, Int32 cnt) {
  if (cnt < 1 || x < 0 || y < 0 || y >= height_ || static_cast<Int64>(x) + cnt > width_) return nullptr;
  size_t total = 0;
  const size_t row = static_cast<size_t>(y) * width_;
  for (Int32 i = 0; i < cnt; ++i) total += pixels_[row + x + i].size();
  if (total == 0) return nullptr;
  auto handed = std::make_unique<Handed>();
  handed->heads.assign(static_cast<size_t>(cnt), nullptr);
  handed->fragments.resize(total);
  size_t k = 0;
  for (Int32 i = 0; i < cnt; ++i) {
    const auto& list = pixels_[row + x + i];
    VPFragment* prev = nullptr;
    for (const auto& e : list) {
      VPFragment& f = handed->fragments[k++];
      f.p = e.sum * (static_cast<Float>(weight_) / e.cnt);
      f.cnt = e.cnt;
      f.object = e.object;
      f.polygon = e.polygon;
      if (prev)
        prev->next = &f;
      else
        handed->heads[static_cast<size_t>(i)] = &f;
      prev = &f;
    }
  }
  VPFragment** key = handed->heads.data();
  std::lock_guard lock(handedMutex_);
  handed_[key] = std::move(handed);
  return key;
}

void FragmentStore::Free(VPFragment** fragments) {
  if (!fragments) return;
  std::lock_guard lock(handedMutex_);
  handed_.erase(fragments);
}

Int32 FragmentStore::Outstanding() const {
  std::lock_guard lock(handedMutex_);
  return static_cast<Int32>(handed_.size());
}

Int32 FragmentStore::Finish() {
  std::lock_guard lock(handedMutex_);
  const Int32 left = static_cast<Int32>(handed_.size());
  if (left > 0) host::LogEvent("fragmentsUnfreed", "video post fragments not freed", left);
  handed_.clear();
  return left;
}

}  // namespace render

VPFragment** VolumeData::GetFragments(Int32 x, Int32 y, Int32 cnt) const {
  auto* store = static_cast<render::FragmentStore*>(fragmentStore_);
  return store ? store->Get(x, y, cnt) : nullptr;
}

void VolumeData::FreeFragments(VPFragment**& fragments) const {
  auto* store = static_cast<render::FragmentStore*>(fragmentStore_);
  if (store) store->Free(fragments);
  fragments = nullptr;
}

}  // namespace cinema
