// Test control of the stand-in renderer (RenderDocument): worker threads, scripted row time, the
// render calls' log and why the last call failed. Include directly from render tests.
#pragma once

#include <string>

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
  // Why the last RenderDocument call did not render, in words: what failed, which object or value and
  // why ('the camera "Audience" has a matrix that is not finite: position (inf, 250, 2400)', 'the film
  // aspect 1e+308 (render setting 6006) gives a vertical picture scale that is not finite'). The same
  // text is logged as the call's "failure <reason>" render line. Empty after a call that rendered, and
  // after Reset.
  static std::string LastFailure();
};

}  // namespace cinema_test
