// Test control of the stand-in renderer (RenderDocument): worker threads, scripted row time and
// the render calls' log. Include directly from render tests.
#pragma once

namespace cinema_test {

class RenderControl {
 public:
  // Back to one worker thread and no row time.
  static void Reset();
  // Rows are shared out to n worker threads (n below 1 counts as 1).
  static void SetThreads(int n);
  static int Threads();
  // Every rendered row advances the host clock by `ms` (GeSleep; fractions accumulate).
  static void SetRowTime(double ms);
};

}  // namespace cinema_test
