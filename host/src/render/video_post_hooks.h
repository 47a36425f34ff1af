// What the renderer calls to run a frame's video posts and to keep its fragments. Internal to
// host/src. The renderer (RenderDocument) and the test control's synthetic frame driver use the
// same calls, so a pass sees the same thing from both.
//
// Order of one frame:
//   1. VideoPostRun run(firstVideoPost, engine): picks the passes (enabled, RenderEngineCheck(engine)
//      true), in ascending registered priority, equal priorities in list order, and asks each
//      GetRenderInfo once. An exception escaping either call is logged as "fatal"; the pass then
//      counts as refusing, resp. asking for nothing.
//   2. When run.WantsFragments(): a FragmentStore of the frame's size and samples per pixel; the
//      workers call AddSample for every camera sample that hit a triangle.
//   3. run.Execute(frame, true) before the first row (render call 4, open flag on).
//   4. Rows are rendered into frame.rgba.
//   5. run.Execute(frame, false) after the last row (open flag off), also after a break, so passes
//      can free what the open call made (the thread then answers its break).
//   6. store.Finish(): fragments a pass did not free are counted and freed.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "cinema/cinema.h"
#include "cinema/video_post.h"

namespace cinema {
namespace render {

// The per-pixel hits of one frame, grouped by (object, polygon) in order of their first sample.
// AddSample may run on several threads at once for different rows (each row from one thread).
class FragmentStore {
 public:
  // `samplesPerPixel` is 1, 4 or 16; each sample counts 256 / samplesPerPixel, so a pixel whose
  // samples all hit sums to 256.
  FragmentStore(Int32 width, Int32 height, Int32 samplesPerPixel);
  ~FragmentStore();
  FragmentStore(const FragmentStore&) = delete;
  FragmentStore& operator=(const FragmentStore&) = delete;

  // One sample of pixel (x, y) hit polygon `polygon` of render object `object` at world point `p`.
  // Outside the frame: ignored.
  void AddSample(Int32 x, Int32 y, Int32 object, Int32 polygon, const Vector& p);
  // A whole fragment (the synthetic driver): `cnt` samples of 256 at mean position `p`.
  void AddFragment(Int32 x, Int32 y, Int32 object, Int32 polygon, const Vector& p, Int32 cnt);

  // VolumeData::GetFragments and FreeFragments of the frame.
  VPFragment** Get(Int32 x, Int32 y, Int32 cnt);
  void Free(VPFragment** fragments);
  // Lists handed out and not freed yet.
  Int32 Outstanding() const;
  // Counts the lists still out (log kind "fragmentsUnfreed", id = how many, when any), frees them
  // and returns the count. The destructor does the same.
  Int32 Finish();

 private:
  struct Entry {
    Int32 object = 0;
    Int32 polygon = 0;
    Vector sum;  // sum of the sample positions (AddSample) or mean x cnt (AddFragment)
    Int32 cnt = 0;
  };
  struct Handed;
  Int32 width_ = 0, height_ = 0, weight_ = 256;
  std::vector<std::vector<Entry>> pixels_;
  mutable std::mutex handedMutex_;
  std::unordered_map<VPFragment**, std::unique_ptr<Handed>> handed_;
};

// What a frame gives its passes. The buffer is width x height x 4 Float32 (RGBA, top row first),
// owned by the caller; the region is inclusive (the whole frame by default).
struct VideoPostFrame {
  BaseDocument* doc = nullptr;  // the document being rendered (the render copy)
  BaseThread* thread = nullptr;
  Int32 width = 0, height = 0;
  Float32* rgba = nullptr;
  Bool linearWorkflow = false;
  Int32 regionLeft = 0, regionTop = 0, regionRight = -1, regionBottom = -1;  // right < left: whole
  FragmentStore* fragments = nullptr;       // null: GetFragments answers null
  const std::vector<RayLight>* lights = nullptr;  // copied into the passes' VolumeData
  const RayCamera* camera = nullptr;
};

class VideoPostRun {
 public:
  // `first` is the first video post of the render settings' list (may be null); `engine` 5300.
  VideoPostRun(BaseVideoPost* first, Int32 engine);
  ~VideoPostRun();
  // True when a pass answered GetRenderInfo with VIDEOPOSTINFO_STOREFRAGMENTS.
  Bool WantsFragments() const { return wantsFragments_; }
  // The passes that run, in order.
  const std::vector<BaseVideoPost*>& Passes() const { return passes_; }
  // Render call 4 to every pass in order, open flag `open`. Returns 0, or the first pass's non-zero
  // answer (the later passes are not called). An exception escaping a pass is logged as "fatal"
  // and counts as answer VIDEOPOSTRESULT_EXCEPTION. Each call is logged as "videoPostCall" (text
  // "open" or "close", id the pass's type).
  Int32 Execute(VideoPostFrame& frame, Bool open);

 private:
  std::vector<BaseVideoPost*> passes_;
  Bool wantsFragments_ = false;
};

}  // namespace render
}  // namespace cinema
