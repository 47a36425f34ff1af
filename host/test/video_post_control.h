// Test control of video posts: the synthetic frame driver runs a document's passes over a picture
// and fragments a test supplies, exactly as a render runs them (VideoPostRun in
// host/src/render/video_post_hooks.h). Only tests include it.
//
// What renders and the driver record (Host::Log kinds):
//   "videoPostCall"    one per Execute: text "open" or "close", id the pass's type
//   "videoPostResult"  a pass's non-zero answer: text "open" or "close", id the answer
//   "vpBufferLine"     one per VPBuffer::GetLine/SetLine: text "get" or "set", " dither" appended
//                      when the call asked for dithering; id the row
//   "fragmentsUnfreed" at the end of a frame whose passes left fragment arrays: id how many
// Fault site: "MemAllocClear" (MemAllocClear, the passes' line buffers).
#pragma once

#include <vector>

#include "host_control.h"

namespace cinema_test {

// One fragment of a synthetic frame: `cnt` samples of 256 of pixel (x, y) on polygon `polygon` of
// object `object`, mean world position `p`. Fragments of one pixel keep the order given.
struct SyntheticFragment {
  Int32 x = 0, y = 0;
  Int32 object = 0, polygon = 0;
  cinema::Vector p;
  Int32 cnt = 256;
};

// One camera sample of a synthetic frame that hit polygon `polygon` of object `object` at `p`; the
// driver groups them into fragments as a render does (SyntheticFrame::samplesPerPixel).
struct SyntheticSample {
  Int32 x = 0, y = 0;
  Int32 object = 0, polygon = 0;
  cinema::Vector p;
};

struct SyntheticFrame {
  // The passes are the video posts of its active render data, under its engine (5300).
  cinema::BaseDocument* doc = nullptr;
  Int32 width = 0, height = 0;
  // RGBA, width x height x 4, top row first; resized to that (new values 0) before the frame runs,
  // and holding what the passes wrote afterwards.
  std::vector<float> rgba;
  // Inclusive render region; right < left means the whole frame.
  Int32 regionLeft = 0, regionTop = 0, regionRight = -1, regionBottom = -1;
  bool linearWorkflow = false;
  cinema::BaseThread* thread = nullptr;
  // Kept only when a pass asks for fragments (GetRenderInfo).
  std::vector<SyntheticFragment> fragments;
  // Samples grouped as a render groups them, each counting 256 / samplesPerPixel (1, 4 or 16).
  Int32 samplesPerPixel = 1;
  std::vector<SyntheticSample> samples;
};

struct SyntheticFrameResult {
  Int32 result = 0;              // 0, or the first failure of the open or the close call
  std::vector<Int32> passes;     // the types of the passes that ran, in order
  bool fragmentsKept = false;
  Int32 unfreedFragments = 0;    // fragment arrays the passes did not free
};

class VideoPosts {
 public:
  // Runs the frame: the open call, then (when it succeeded) the close call, then counts fragments
  // left unfreed. A document without render data runs no pass.
  static SyntheticFrameResult RunFrame(SyntheticFrame& frame);
};

}  // namespace cinema_test
