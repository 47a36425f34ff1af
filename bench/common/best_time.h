// Timing for the timed tools, in seconds: the best of several runs of one piece of work, so a busy
// machine's stalls do not count against the code, or the median of several numbered steps.
#pragma once

#include <functional>

double BestSeconds(const std::function<void()>& work, int repeats);

// The median time of `rounds` calls of `step` (given the round's number, 0 first); `rounds` >= 1.
double MedianSeconds(int rounds, const std::function<void(int)>& step);
