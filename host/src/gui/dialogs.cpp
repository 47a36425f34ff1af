// Modal message dialogs, the colour chooser and the rename dialog: answered from the test's
// script, recorded with their answers, logged; a call off the main thread is logged as a thread
// violation. Also opening a file with the system's application (recorded only) and the status bar's
// busy indicator.
#include <deque>
#include <mutex>
#include <optional>

#include "cinema/dialogs.h"
#include "cinema/status_bar.h"
#include "core/host_state.h"
#include "gui/modal_hosting.h"
#include "modal_control.h"

namespace cinema {
namespace host {
namespace {

// Two process-wide states, one for message boxes and one for the choosers and opened files, each
// pair queues of scripted answers or result lists with a mutex. A dialog call fills a local
// record, takes the front answer and stores the record under a single lock, then logs from its own
// copy once the lock is gone. Nothing waits for an answer, so a test must queue its script before
// the code that asks. The cinema_test methods at the end fill the queues and hand back copies of
// the records.
struct ModalState {
  std::mutex mutex;
  std::deque<Int32> answers;
  std::vector<cinema_test::ModalRecord> records;
};

ModalState& Modals() {
  static ModalState* state = new ModalState();  // never destroyed: module code may still run at exit
  return *state;
}

// Masking with 15 keeps the low four bits, so higher flag bits do not change the choice. An OK box
// is confirmed, a yes/no box is answered no, and any other button set is cancelled.
Int32 DefaultAnswer(Int32 flags) {
  switch (flags & 15) {
    case MESSAGE_OK:
      return MESSAGE_ANSWER_OK;
    case MESSAGE_YESNO:
      return MESSAGE_ANSWER_NO;
    default:
      return MESSAGE_ANSWER_CANCEL;
  }
}

// A call off the main thread is logged but otherwise runs as usual and still uses up a scripted
// answer, unlike the choosers, which leave their queue alone in that case.
Int32 ShowModal(const std::string& kind, Int32 flags, const String& text, Int32 defaultAnswer) {
  const bool mainThread = GeIsMainThread();
  if (!mainThread) LogEvent("threadViolation", "modal dialog off the main thread: " + text.ToUtf8());
  cinema_test::ModalRecord record;
  record.kind = kind;
  record.flags = flags;
  record.text = text.ToUtf8();
  record.mainThread = mainThread;
  {
    ModalState& st = Modals();
    std::lock_guard lock(st.mutex);
    // The emptiness test and the pop share one lock, so two threads cannot both claim the last
    // answer.
    record.scripted = !st.answers.empty();
    if (record.scripted) {
      record.answer = st.answers.front();
      st.answers.pop_front();
    } else {
      record.answer = defaultAnswer;
    }
    st.records.push_back(record);
  }
  // An unscripted dialog leaves two events. With no answers queued, QuestionDialog logs
  // "unexpectedModal" and then "modal", both with MESSAGE_ANSWER_NO, and returns false.
  if (!record.scripted) LogEvent("unexpectedModal", record.text, record.answer);
  LogEvent("modal", record.text, record.answer);
  return record.answer;
}

struct ChooserState {
  std::mutex mutex;
  // An entry without a value is a scripted cancel, which differs from an empty queue, where
  // nothing was scripted.
  std::deque<std::optional<Vector>> colours;
  std::deque<std::optional<std::string>> names;
  std::vector<cinema_test::ChooserRecord> records;
  std::vector<std::string> openedFiles;
};

ChooserState& Choosers() {
  static auto* state = new ChooserState();  // never destroyed: module code may still run at exit
  return *state;
}

// Takes the next scripted answer of a chooser; `record` says whether one was there and whether it
// was a cancel. Off the main thread nothing is taken (a thread violation is a cancel).
template <typename T>
std::optional<T> TakeAnswer(std::deque<std::optional<T>>& queue, cinema_test::ChooserRecord& record) {
  std::optional<T> answer;
  // The queue is read and popped without locking here, so the caller must hold the ChooserState
  // mutex.
  record.scripted = record.mainThread && !queue.empty();
  if (record.scripted) {
    answer = queue.front();
    queue.pop_front();
  }
  // Both a scripted cancel and a missing script end as cancelled; only `scripted` tells them
  // apart.
  record.cancelled = !answer.has_value();
  return answer;
}

// The thread case is tested first because such a call also has `scripted` false and would
// otherwise be reported as unexpected. The closing event is logged in every case, with 1 for
// accepted and 0 for cancelled.
void LogChooser(const cinema_test::ChooserRecord& record, const std::string& kind, const std::string& text) {
  if (!record.mainThread) {
    LogEvent("threadViolation", kind + " off the main thread");
  } else if (!record.scripted) {
    LogEvent("unexpectedModal", kind + ": " + text);
  }
  LogEvent(kind, text, record.cancelled ? 0 : 1);
}

}  // namespace

void ResetMessageBoxes() {
  ModalState& st = Modals();
  std::lock_guard lock(st.mutex);
  st.answers.clear();
  st.records.clear();
}

void ResetModals() {
  ResetMessageBoxes();
  ResetMenus();
  ResetChoosers();
  ResetModalScripts();
}

void ResetChoosers() {
  ChooserState& st = Choosers();
  std::lock_guard lock(st.mutex);
  st.colours.clear();
  st.names.clear();
  st.records.clear();
  st.openedFiles.clear();
}

}  // namespace host

Int32 MessageDialog(Int32 flags, const String& text) {
  return host::ShowModal("message", flags, text, host::DefaultAnswer(flags));
}

// The answer is dropped, but one scripted answer is still consumed, so a test's script has to
// count this box too.
void MessageDialog(const String& text) { MessageDialog(MESSAGE_OK, text); }

Int32 GeOutString(const String& text, Int32 flags) { return MessageDialog(flags, text); }

// Only MESSAGE_ANSWER_YES gives true; any other scripted value, cancel included, reads as false.
Bool QuestionDialog(const String& text) {
  return host::ShowModal("question", MESSAGE_YESNO | MESSAGE_ICON_QUESTION, text, MESSAGE_ANSWER_NO) ==
         MESSAGE_ANSWER_YES;
}

Bool GeChooseColor(Vector* colour, Int32 flags) {
  if (!colour) return false;
  cinema_test::ChooserRecord record;
  record.kind = "colour";
  record.mainThread = GeIsMainThread();
  // The output starts as the input, so the record and the log of a cancelled chooser show the
  // unchanged colour.
  record.colourIn = record.colourOut = *colour;
  {
    host::ChooserState& st = host::Choosers();
    std::lock_guard lock(st.mutex);
    if (auto answer = host::TakeAnswer(st.colours, record)) record.colourOut = *answer;
    st.records.push_back(record);
  }
  const Vector& c = record.colourOut;
  host::LogChooser(record, "colourChooser",
                   std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
  // The caller's colour is written only past this check, so it keeps its value when the answer is
  // false.
  if (record.cancelled) return false;
  *colour = record.colourOut;
  return true;
}

Bool RenameDialog(String* name) {
  if (!name) return false;
  cinema_test::ChooserRecord record;
  record.kind = "rename";
  record.mainThread = GeIsMainThread();
  record.textIn = record.textOut = name->ToUtf8();
  {
    host::ChooserState& st = host::Choosers();
    std::lock_guard lock(st.mutex);
    // A scripted empty string still holds a value, so it counts as accepted and renames to an
    // empty name.
    if (auto answer = host::TakeAnswer(st.names, record)) record.textOut = *answer;
    st.records.push_back(record);
  }
  host::LogChooser(record, "renameDialog", record.textOut);
  if (record.cancelled) return false;
  *name = String(record.textOut);
  return true;
}

Bool GeExecuteFile(const Filename& path) {
  if (!GeIsMainThread()) {
    host::LogEvent("threadViolation", "GeExecuteFile off the main thread");
    return false;
  }
  // The tests run left to right and stop at the first hit: an empty path never reaches the fault
  // check, and a fault applies even to a file that exists.
  if (path.IsEmpty() || host::FaultHit("GeExecuteFile") || !GeFExist(path)) {
    host::LogEvent("executeFile", "not opened: " + path.GetPath(), 0);
    return false;
  }
  {
    host::ChooserState& st = host::Choosers();
    std::lock_guard lock(st.mutex);
    // Reached only after every refusal has returned, so OpenedFiles lists just the successful
    // calls, in call order.
    st.openedFiles.push_back(path.GetPath());
  }
  host::LogEvent("executeFile", path.GetPath(), 1);
  return true;
}

void StatusSetSpin() { host::LogEvent("statusSpin", ""); }

}  // namespace cinema

namespace cinema_test {

void Choosers::ScriptColour(const std::optional<cinema::Vector>& colour) {
  auto& st = cinema::host::Choosers();
  std::lock_guard lock(st.mutex);
  st.colours.push_back(colour);
}

void Choosers::ScriptRename(const std::optional<std::string>& utf8) {
  auto& st = cinema::host::Choosers();
  std::lock_guard lock(st.mutex);
  st.names.push_back(utf8);
}

// Returns by value: the copy is made while the lock is held, so later dialogs do not change it.
std::vector<ChooserRecord> Choosers::Records() {
  auto& st = cinema::host::Choosers();
  std::lock_guard lock(st.mutex);
  return st.records;
}

std::vector<std::string> Choosers::OpenedFiles() {
  auto& st = cinema::host::Choosers();
  std::lock_guard lock(st.mutex);
  return st.openedFiles;
}

void Choosers::Clear() { cinema::host::ResetChoosers(); }

// Answers are appended, so repeated calls extend the script and dialogs take them first in, first
// out.
void Modals::ScriptAnswers(const std::vector<Int32>& answers) {
  auto& st = cinema::host::Modals();
  std::lock_guard lock(st.mutex);
  st.answers.insert(st.answers.end(), answers.begin(), answers.end());
}

std::vector<ModalRecord> Modals::Records() {
  auto& st = cinema::host::Modals();
  std::lock_guard lock(st.mutex);
  return st.records;
}

// Covers message boxes and the file dialog; scripted menus and choosers stay queued and have their
// own Clear.
void Modals::Clear() {
  cinema::host::ResetMessageBoxes();
  cinema::host::ResetFileSelects();
}

}  // namespace cinema_test
