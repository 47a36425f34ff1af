// Timing for the timed tools: the best of several runs of one piece of work, in seconds, so a
// busy machine's stalls do not count against the code.
#pragma once

#include <functional>

double BestSeconds(const std::function<void()>& work, int repeats);
