// Command-line options of the timed tools: each tool takes only "--name N" integer options, read into
// caller-owned values that hold their defaults on entry.
#pragma once

#include <initializer_list>

struct IntOption {
  const char* name;       // as typed, e.g. "--rounds"
  const char* valueName;  // the value's name in the usage line, e.g. "N" or "PROJECTORS"
  int minimum;            // a smaller value given is raised to this
  int* value;             // the caller's value, holding the default on entry
};

// Reads "--name N" pairs into `options`. On anything else (an unknown name, a name without its value)
// prints "usage: <program> [--name VALUE]..." to stderr and returns false; the tool then exits with 2.
bool ParseIntOptions(int argc, char** argv, const char* program, std::initializer_list<IntOption> options);
