// The runner's input script (--input FILE): what a person does in the dialog a menu command opened,
// one step per line, run on the host's virtual clock. The format is described in input_script.cpp
// and in the README's runner section.
#pragma once

#include <functional>
#include <string>

namespace runner {

// Runs the script at `path` against the latest open dialog and its first user area. `outputDir`
// receives snapshots (empty: a snapshot fails). `settle` runs after every step: the host's main
// loop (jobs, due timers, redraws) and printing what it showed. Prints each step; true when every
// line ran, otherwise false after printing "<path>:<line>: <reason>" to standard error (later lines
// do not run).
bool RunInputScript(const std::string& path, const std::string& outputDir, const std::function<void()>& settle);

}  // namespace runner
