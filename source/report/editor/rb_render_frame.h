// Frame rendering of the report: one picture of a document from a camera-choice id ("top", "view",
// "cam:" or "proj:" with 16 hexadecimal digits) through the host's renderer, made on a copy of the
// document so that test-pattern, colour and solo switches never reach the user's scene; the top
// view's camera and light; and the picture size of a frame. RbRenderCache::RenderNext (the render
// step) is defined with it. Everything here runs on the host's main thread.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {

// The break test the renderer polls; never started. It answers true once the render has run over
// its time-out: `timeout` above 0 and the host's clock now minus `start` above it.
class RbRenderThread : public BaseThread {
 public:
  double timeout = 0;  // milliseconds; 0 or less means none
  double start = 0;    // GeGetMilliSeconds when the render began

  Bool TestBreak() override;
  const char* GetThreadName() const { return "Installation report render"; }
  // The thread's body: nothing, the thread only serves as the break test.
  void Main() {}
};

// Failure texts of RenderFrame, shown after "Installation report: " in the status bar.
inline constexpr const char* kRbRenderNothing = "Nothing to render.";
inline constexpr const char* kRbRenderNoProjectorCamera =
    "This projector has no camera yet: select it once so it is built.";
inline constexpr const char* kRbRenderCameraGone = "The camera of this frame is no longer in the scene.";
inline constexpr const char* kRbRenderOutOfMemory = "Out of memory.";

// Pixel size of a frame rectangle in PDF points: 2.5 pixels per point, each side to the nearest
// integer (halves away from zero); a longer side above 2400 scales both down so that it becomes
// 2400; each side at least 16. Pure.
struct RbPixelSize {
  int width = 0, height = 0;
};
RbPixelSize RbFramePixelSize(double widthPt, double heightPt);

// Renders `document` from the camera-choice id into a new width x height picture owned by the
// caller; null on failure, with the one failure text in `error` (written only then): "Nothing to
// render." (size not positive, no document, not the main thread), the projector without a camera
// yet, the camera no longer in the scene, "Out of memory." or the renderer's answer (time-out,
// cancel, code). Quality 0 (Viewport) uses the standard renderer with anti-aliasing 1 unless
// `renderEngine` (0 or more) names one; `timeoutSeconds` above 0 stops the render after that long.
// `patternIds` (test pattern), `contentIds` (a test pattern becomes flat white) and `soloId` (every
// other projector off) are "proj:" ids; they act on the copy only. The user's document never
// changes.
BaseBitmap* RenderFrame(BaseDocument* document, const std::string& cameraId, int width, int height, int quality,
                        const std::vector<std::string>& patternIds, std::string& error, double timeoutSeconds,
                        int renderEngine, const std::string& soloId, const std::vector<std::string>& contentIds);

// A copy of the diagnostic line of the last top-view render ("bounds ... looking along ..."), empty
// before the first.
std::string LastRenderDiagnostic();

// Pre-order from `start` along its siblings and into each one's children: the first object whose
// host object identifier (GetGUID) as ObjectHexId equals `hex`; null when none.
BaseObject* FindObjectByHexId(BaseObject* start, const std::string& hex);

// Extends the world box [`min`, `max`] by the bounding-box corners of every object from `start`,
// its siblings and all their children, leaving out lights, cameras and the endless scene elements
// (their children still count) and objects without a positive half-size. The first corner sets
// both points when `found` is false, and sets `found`.
void RenderSceneBounds(BaseObject* start, Vector& min, Vector& max, bool& found);

// A new top-view camera (type 5103, focal length 100, aperture 36) for a width x height picture,
// looking straight down on the document's projectors (in hierarchy order), else on its objects,
// else on the box of +-500; `matrix` receives its global matrix. Replaces the diagnostic line.
// Null when the camera cannot be allocated (the line then stays).
BaseObject* MakeTopViewCamera(BaseDocument* document, const std::vector<BaseObject*>& projectors, int width,
                              int height, Matrix& matrix);

// A new light for the top view: white, distant, brightness 1, no shadow, shining straight down from
// the origin. Null when it cannot be allocated.
BaseObject* MakeTopViewLight();

}  // namespace cinema
