/*
 * Walks the arguments in name and value pairs, writing each number straight to the caller's
 * variable, so pairs before a bad one have already taken effect.
 */
#include "bench_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

bool ParseIntOptions(int argc, char** argv, const char* program, std::initializer_list<IntOption> options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const IntOption* match = nullptr;
    for (const IntOption& option : options)
      if (arg == option.name) match = &option;
    if (!match || i + 1 >= argc) {
      std::string usage = std::string("usage: ") + program;
      for (const IntOption& option : options) usage += std::string(" [") + option.name + " " + option.valueName + "]";
      std::fprintf(stderr, "%s\n", usage.c_str());
      return false;
    }
    *match->value = std::max(match->minimum, std::atoi(argv[++i]));
  }
  return true;
}
