// The host's console. Each "@" in a format takes the next argument's text once; an "@" inside an
// argument is not expanded; with too few arguments the "@" stays (and a format error is logged).
// Thread-safe.
#pragma once

#include <initializer_list>

#include "cinema/types.h"

namespace cinema {

// The text an argument gives a placeholder: strings as they are, integers in decimal, Floats as
// String::FloatToString.
struct ConsoleArg {
  String text;
  ConsoleArg(const String& s) : text(s) {}                     // NOLINT
  ConsoleArg(const char* s) : text(s) {}                       // NOLINT
  ConsoleArg(const std::string& s) : text(s) {}                // NOLINT
  ConsoleArg(const Filename& f) : text(f.GetString()) {}       // NOLINT
  ConsoleArg(Int32 v) : text(String::IntToString(v)) {}        // NOLINT
  ConsoleArg(Int64 v) : text(String::IntToString(v)) {}        // NOLINT
  ConsoleArg(UInt32 v) : text(String::IntToString(v)) {}       // NOLINT
  ConsoleArg(UInt64 v) : text(String::IntToString(static_cast<Int64>(v))) {}  // NOLINT
  ConsoleArg(Float v) : text(String::FloatToString(v)) {}      // NOLINT
};

// Writes one line to the console.
void ApplicationOutputLine(const String& format, std::initializer_list<ConsoleArg> args);
inline void ApplicationOutput(const String& format) { ApplicationOutputLine(format, {}); }
inline void ApplicationOutput(const String& format, const ConsoleArg& a) { ApplicationOutputLine(format, {a}); }
inline void ApplicationOutput(const String& format, const ConsoleArg& a, const ConsoleArg& b) {
  ApplicationOutputLine(format, {a, b});
}
inline void ApplicationOutput(const String& format, const ConsoleArg& a, const ConsoleArg& b, const ConsoleArg& c) {
  ApplicationOutputLine(format, {a, b, c});
}
// Writes a line as it is (no placeholders).
void GePrint(const String& text);

}  // namespace cinema
