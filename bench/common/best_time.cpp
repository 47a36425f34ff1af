/*
 * Times work on the steady clock, which never jumps back, and reduces the samples to a minimum or
 * a median.
 */
#include "best_time.h"

#include <algorithm>
#include <chrono>
#include <vector>

double BestSeconds(const std::function<void()>& work, int repeats) {
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

double MedianSeconds(int rounds, const std::function<void(int)>& step) {
  std::vector<double> times;
  times.reserve(rounds);
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    step(round);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With an even number of rounds this is the upper middle sample: index 2 of 4.
  return times[times.size() / 2];
}
