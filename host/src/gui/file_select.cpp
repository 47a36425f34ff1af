// The host's file dialog: answered from the test's script (a path or a cancel), recorded with its
// mode, title, forced suffix and default name, and logged.
#include <deque>
#include <mutex>
#include <optional>

#include "core/host_state.h"

namespace cinema {
namespace host {
namespace {

// A file dialog call builds a record from its arguments, takes at most one scripted answer, turns
// it into a path, and then stores and logs the record. The mutex is taken twice, for the answer
// and for the finished record, and is free while the path is worked out. The Filename itself
// changes only when the dialog was accepted.
struct FileSelectState {
  std::mutex mutex;
  std::deque<std::optional<std::string>> answers;
  std::vector<cinema_test::FileSelectRecord> records;
};

FileSelectState& FileSelects() {
  static FileSelectState* state = new FileSelectState();  // never destroyed: module code may run at exit
  return *state;
}

// The whole value is compared, not single bits, so a combination of flags falls through to "load".
const char* ModeName(Int32 flags) {
  switch (flags) {
    case FILESELECT_SAVE: return "save";
    case FILESELECT_DIRECTORY: return "directory";
    default: return "load";
  }
}

}  // namespace

void ResetFileSelects() {
  FileSelectState& st = FileSelects();
  std::lock_guard lock(st.mutex);
  st.answers.clear();
  st.records.clear();
}

}  // namespace host

Bool Filename::FileSelect(Int32 type, Int32 flags, const String& title, const String& forceSuffix) {
  cinema_test::FileSelectRecord record;
  record.mode = host::ModeName(flags);
  record.type = type;
  record.title = title.ToUtf8();
  record.suffix = forceSuffix.ToUtf8();
  // The path held before the call is recorded as the default name.
  record.defaultName = path_;
  record.mainThread = GeIsMainThread();
  std::optional<std::string> answer;
  {
    host::FileSelectState& st = host::FileSelects();
    std::lock_guard lock(st.mutex);
    // Off the main thread the queue is not touched, so the answer stays for the next valid call.
    if (record.mainThread) {
      record.scripted = !st.answers.empty();
      if (record.scripted) {
        answer = st.answers.front();
        st.answers.pop_front();
      }
    }
  }
  if (answer) {
    Filename chosen(*answer);
    // The suffix is given without its dot and is appended, not swapped in: with "txt", "/tmp/a"
    // becomes "/tmp/a.txt" and "/tmp/a.doc" becomes "/tmp/a.doc.txt". Load and directory answers
    // are taken as scripted.
    if (flags == FILESELECT_SAVE && forceSuffix.IsPopulated() && !chosen.CheckSuffix(forceSuffix))
      chosen = Filename(*answer + "." + record.suffix);
    record.cancelled = false;
    record.path = chosen.GetPath();
  }
  {
    host::FileSelectState& st = host::FileSelects();
    std::lock_guard lock(st.mutex);
    st.records.push_back(record);
  }
  const std::string text = record.mode + "|" + record.title + "|" + record.suffix + "|" + record.defaultName;
  if (!record.mainThread) {
    host::LogEvent("threadViolation", "file dialog off the main thread: " + record.title);
  } else if (!record.scripted) {
    host::LogEvent("unexpectedModal", text);
  }
  host::LogEvent("fileSelect", text, record.cancelled ? 0 : 1);
  // Returning here leaves path_ as it was before the dialog.
  if (record.cancelled) return false;
  path_ = record.path;
  return true;
}

}  // namespace cinema

namespace cinema_test {

void Modals::ScriptFileSelect(const std::optional<std::string>& path) {
  auto& st = cinema::host::FileSelects();
  std::lock_guard lock(st.mutex);
  st.answers.push_back(path);
}

std::vector<FileSelectRecord> Modals::FileSelects() {
  auto& st = cinema::host::FileSelects();
  std::lock_guard lock(st.mutex);
  return st.records;
}

}  // namespace cinema_test
