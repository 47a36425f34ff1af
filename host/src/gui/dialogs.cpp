// Modal message dialogs: answered from the test's script, recorded with their answers, logged; a
// call off the main thread is logged as a thread violation.
#include <deque>
#include <mutex>

#include "cinema/dialogs.h"
#include "core/host_state.h"

namespace cinema {
namespace host {
namespace {

struct ModalState {
  std::mutex mutex;
  std::deque<Int32> answers;
  std::vector<cinema_test::ModalRecord> records;
};

ModalState& Modals() {
  static ModalState* state = new ModalState();  // never destroyed: module code may still run at exit
  return *state;
}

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
    record.scripted = !st.answers.empty();
    if (record.scripted) {
      record.answer = st.answers.front();
      st.answers.pop_front();
    } else {
      record.answer = defaultAnswer;
    }
    st.records.push_back(record);
  }
  if (!record.scripted) LogEvent("unexpectedModal", record.text, record.answer);
  LogEvent("modal", record.text, record.answer);
  return record.answer;
}

}  // namespace

void ResetModals() {
  ModalState& st = Modals();
  std::lock_guard lock(st.mutex);
  st.answers.clear();
  st.records.clear();
}

}  // namespace host

Int32 MessageDialog(Int32 flags, const String& text) {
  return host::ShowModal("message", flags, text, host::DefaultAnswer(flags));
}

void MessageDialog(const String& text) { MessageDialog(MESSAGE_OK, text); }

Int32 GeOutString(const String& text, Int32 flags) { return MessageDialog(flags, text); }

Bool QuestionDialog(const String& text) {
  return host::ShowModal("question", MESSAGE_YESNO | MESSAGE_ICON_QUESTION, text, MESSAGE_ANSWER_NO) ==
         MESSAGE_ANSWER_YES;
}

}  // namespace cinema

namespace cinema_test {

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

void Modals::Clear() {
  cinema::host::ResetModals();
  cinema::host::ResetFileSelects();
}

}  // namespace cinema_test
