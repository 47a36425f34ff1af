// The render cache's step: the first queued frame that still exists is sized from its rectangle,
// given its camera and projector switches and rendered; its picture replaces the older one, and the
// block's status time is set once its last queued frame is done.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/editor/rb_render_cache.h"
#include "report/editor/rb_render_frame.h"
#include "report/layout/report_frame_blocks.h"
#include "report/model/report_clock.h"

namespace cinema {

namespace {

// Works through the frame queue one picture at a time. RenderNext looks the queued block up in the
// report as it is now, turns the frame's rectangle into pixels and hands RenderFrame the camera
// and projector lists that belong to it. Queue entries that no longer fit the report are dropped
// within the same call, so a call attempts one render at most.
constexpr double kPixelsPerPoint = 2.5;
constexpr double kLongestSide = 2400;
constexpr int kShortestSide = 16;
constexpr double kViewportTimeoutSeconds = 120;

const RbBlock* FindBlock(const RbReport& report, int blockId) {
  for (const RbSection& section : report.sections)
    for (const RbBlock& block : section.blocks)
      if (block.id == blockId) return &block;
  return nullptr;
}

std::string LocalHoursMinutes() {
  const std::tm now = ReportLocalTime();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", now.tm_hour, now.tm_min);
  return text;
}

}  // namespace

RbPixelSize RbFramePixelSize(double widthPt, double heightPt) {
  double width = std::round(kPixelsPerPoint * widthPt);
  double height = std::round(kPixelsPerPoint * heightPt);
  const double larger = std::max(width, height);
  // A 1200 x 600 pt rectangle gives 3000 x 1500 pixels, which becomes 2400 x 1200 here.
  if (larger > kLongestSide) {
    width = std::round(width * kLongestSide / larger);
    height = std::round(height * kLongestSide / larger);
  }
  // The lower limit comes last and may change the proportions: 5000 x 25 is scaled to 2400 x 12
  // and ends as 2400 x 16.
  return {std::max(static_cast<int>(width), kShortestSide), std::max(static_cast<int>(height), kShortestSide)};
}

bool RbRenderCache::RenderNext(BaseDocument* document, const RbReport& report, const RbSceneData& scene,
                               std::string& status) {
  for (;;) {
    if (queue_.empty()) return false;
    // The entry is copied, because the erase on the next line would leave a reference dangling.
    // Removing it before the checks lets each `continue` move on to the next entry.
    const auto [blockId, frame] = queue_.front();
    queue_.erase(queue_.begin());
    const RbBlock* block = FindBlock(report, blockId);
    if (!block || !block->RendersFrames()) continue;
    const std::vector<RbRect> rects = FrameRectsPt(*block, scene);
    if (frame < 0 || frame >= static_cast<int>(rects.size())) continue;

    const RbRect& rect = rects[static_cast<size_t>(frame)];
    const RbPixelSize size = RbFramePixelSize(rect.w, rect.h);
    const std::string camera = block->FrameCamera(scene, frame);
    const bool solo = block->FrameSolo(scene, frame);
    const bool pattern = block->FramePattern(scene, frame);
    // Stays empty unless the camera is a projector. With solo it holds that projector alone,
    // otherwise all projectors of the scene.
    std::vector<std::string> lit;
    if (camera.size() > 4 && camera.rfind("proj:", 0) == 0) {
      if (solo) {
        lit.push_back(camera);
      } else {
        for (const RbSceneProjector& projector : scene.projectors) lit.push_back(projector.cameraId);
      }
    }
    const std::vector<std::string> none;
    const double timeout = block->quality == 0 ? kViewportTimeoutSeconds : 0;
    // `lit` goes to exactly one of the two lists: as test pattern, or as content. The -1 names no
    // render engine and leaves that choice to the quality.
    BaseBitmap* picture = RenderFrame(document, camera, size.width, size.height, block->quality, pattern ? lit : none,
                                      status, timeout, -1, solo ? camera : std::string(), pattern ? none : lit);
    // A failed render stores nothing, so it replaces no picture; its reason is in `status`. The
    // answer true therefore means that a render was attempted, not that it succeeded.
    if (picture) StorePicture(blockId, frame, picture);
    if (QueuedCount(blockId) == 0) SetStatus(blockId, LocalHoursMinutes());
    return true;
  }
}

}  // namespace cinema
