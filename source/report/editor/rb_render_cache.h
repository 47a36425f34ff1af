// The report editor's render cache: the queue of frames waiting to be rendered, the rendered
// pictures (owned host bitmaps) and a status time per block. The dialog owns one; the layout reads
// FrameState, the painters and the PDF export read Picture. Main thread only, no lock.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cinema/bitmaps.h"
#include "cinema/document.h"
#include "report/model/report_document.h"

namespace cinema {

class RbRenderCache {
 public:
  RbRenderCache() = default;
  // Clears: frees every picture.
  ~RbRenderCache();
  RbRenderCache(const RbRenderCache&) = delete;
  RbRenderCache& operator=(const RbRenderCache&) = delete;

  // Frees every picture and empties pictures, queue and statuses.
  void Clear();
  // Borrowed picture of a frame, valid until the next change of the cache; null when none.
  BaseBitmap* Picture(int blockId, int frameIndex) const;
  // 1 while the frame is queued, else 2 with a picture, else 0 (the layout's RbFrameState).
  int FrameState(int blockId, int frameIndex) const;
  // Moves the block's frames to the end of the queue, once each; pictures and statuses stay.
  void Enqueue(const RbBlock& block, const RbSceneData& scene);
  int QueuedCount(int blockId) const;
  // The block's status text ("HH:MM" of its last finished render), "" when none.
  std::string Status(int blockId) const;
  // Removes the block's queued frames, pictures and status; other blocks keep theirs.
  void Forget(int blockId);
  // The render step: renders at most one queued frame of the document; true when a frame was
  // attempted, false when the queue ran empty first; a failed render writes its message to
  // `status`. Declared here, defined with the frame renderer.
  bool RenderNext(BaseDocument* document, const RbReport& report, const RbSceneData& scene, std::string& status);

  // Read access for the render step and tests.
  const std::vector<std::pair<int, int>>& Queue() const { return queue_; }
  bool QueueEmpty() const { return queue_.empty(); }
  // Stores a picture for a frame, taking ownership and freeing the one it replaces.
  void StorePicture(int blockId, int frameIndex, BaseBitmap* picture);
  void SetStatus(int blockId, const std::string& status);

 private:
  std::map<std::pair<int, int>, BaseBitmap*> pictures_;
  std::vector<std::pair<int, int>> queue_;
  std::map<int, std::string> statuses_;
};

}  // namespace cinema
