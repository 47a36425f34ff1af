// A view's display list and draw state, internal to host/src: the recording calls of BaseDraw
// write it, the test-control Viewport reads it, rasterises it and resets it.
#pragma once

#include <mutex>
#include <vector>

#include "cinema/cinema.h"
#include "host_control.h"

namespace cinema {

struct BaseDraw::Recording {
  std::mutex mutex;  // guards ops against a reader while the drawing thread appends
  std::vector<cinema_test::DrawOp> ops;
  // State in force.
  bool screen = false;
  Matrix matrix;
  UInt64 object = 0;
  Int32 depthOffset = 0;
  Vector pen{1, 1, 1};
  Int32 transparency = 0;
  Int32 textureMode = 0;
  Int32 depthOffsetParam = 0;
  bool depthTest = true;

  // Back to the start state with an empty list.
  void Reset();
};

namespace host {

// The recording level (test control Viewport::SetRecordLevel); any thread.
bool KeepPixelCopies();
void SetKeepPixelCopies(bool keep);

}  // namespace host

}  // namespace cinema
