// The runner's input script (--input FILE): what a person does in the dialog a menu command opened,
// one step per line, run on the host's virtual clock. The format is described in input_script.cpp
// and in the README's runner section.
#pragma once

#include <functional>
#include <string>

namespace runner {

// Largest input script the runner reads (our bound): a script is a person's steps, one short line
// each, so even a long session with typed paragraphs stays within a few hundred kilobytes; a file past
// 1 MiB is not a script of steps (a device such as /dev/zero, a picture or a log named by mistake).
constexpr long long kMaxInputScriptBytes = 1 << 20;

// Reads the script at `path` whole into `text`: a regular file of at most kMaxInputScriptBytes bytes,
// with a UTF-8 byte-order mark at its start dropped. False with "<path>: <reason>" in `error` for a
// missing file, a folder, a FIFO or a device (refused at once, never waited on) or a larger file.
bool ReadInputScript(const std::string& path, std::string& text, std::string& error);

// Runs the script `text` read from `path` against the latest open dialog and its first user area.
// `outputDir` receives snapshots (empty: a snapshot fails); a snapshot's name is a path inside it.
// `settle` runs after every step: the host's main loop (jobs, due timers, redraws) and printing
// what it showed. Prints each step; true when every line ran, otherwise false after printing
// "<path>:<line>: <reason>" to standard error (later lines do not run).
bool RunInputScript(const std::string& path, const std::string& text, const std::string& outputDir,
                    const std::function<void()>& settle);

}  // namespace runner
