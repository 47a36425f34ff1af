// Gobo pictures of the Redshift projection light: the slide's Test Pattern baked over the light's
// whole cone into a square picture, stored as a file in the texture RAM disk and reused as long as
// nothing that shaped it changed. Relies on BakeTestPattern and the texture RAM disk.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// What a Redshift build asks the gobo pictures of one machine for (only under that render engine).
struct GoboRequest {
  BaseObject* projector = nullptr;
  BaseDocument* document = nullptr;
  Int32 unitKey = 0;         // 0 unstacked, else row x 64 + column + 33
  Int32 resolutionH = 1920;  // 60010, 1920 when below 1
  Int32 renderMode = 0;      // 0 no Redshift, 1 viewport build, 2 render build
};

// The address of a gobo picture in the texture RAM disk, as the light's gobo file parameter (data
// type 131) takes it; empty means "no gobo".
using GoboAddress = Filename;

// The process's gobo pictures: the render list (at most kRenderCapacity, least recently used
// first), the viewport map (one picture per document, projector and unit), the file counter shared
// by both kinds and the once-per-run folder clean-up. A viewport picture stays while its light may
// show it: it goes only with its document or projector, or when its projector's latest build made
// no gobo for its unit; so the map holds the live units' pictures and, at most until the next
// request or build end, those of units that just went. Every operation is thread-safe; one mutex
// covers lookup, bake, clean-up, write and bookkeeping.
class GoboCache {
 public:
  static constexpr Int32 kRenderCapacity = 128;

  // The RAM-disk address of the gobo for the uv rectangle (uLeft, vTop)-(uRight, vBottom) of the
  // Test Pattern `shader`, `extent` (K, in image widths) and `size` pixels square: a cached
  // picture when parameters, rectangle, extent and size are unchanged and its file still exists,
  // else a new bake written as PNG (render mode 2) or TIFF (other modes). Empty when the bitmap,
  // the bake or the write fails; nothing is cached then, and the file counter stays advanced.
  // Viewport entries of documents or projectors that are gone are dropped with their files first.
  // Any thread; blocks while another request bakes.
  static GoboAddress AcquireGoboPicture(const GoboRequest& request, BaseShader* shader, Float uLeft, Float vTop,
                                        Float uRight, Float vBottom, Float extent, Int32 size);

  // A viewport build of `projector` in `document` starts: the requests until the matching
  // EndViewportBuild are the units this build shows. The two calls bracket one build on the
  // building thread; nothing for a null document or projector. Any thread.
  static void BeginViewportBuild(BaseDocument* document, BaseObject* projector);
  // The build has ended: the projector's viewport pictures that no request of this build asked for
  // (units it no longer has, or no Redshift light at all) go with their files, as do the entries of
  // documents and projectors that are gone. Nothing without a matching BeginViewportBuild. Any thread.
  static void EndViewportBuild(BaseDocument* document, BaseObject* projector);

  // Forgets every entry, resets the file counter and the clean-up flag: module end, and tests that
  // start a fresh run. Files stay: they go with the texture RAM disk, which is released before the
  // module ends, and removing one then would make the disk anew. Any thread.
  static void Reset();

  // Observers for tests and benchmarks: entry counts and the last number handed to a file name.
  static Int32 RenderEntryCount();
  static Int32 ViewportEntryCount();
  static Int32 FileCounter();
};

}  // namespace cinema
